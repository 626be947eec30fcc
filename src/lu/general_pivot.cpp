// The pivot rows and columns of a gather leave the work files and are held in full in MMAT. For the rest of the block
// MMAT holds only the sum of the updates, which is added to the work files once, at the end.
//
// The last column of MMAT is scratch space for a candidate pivot column, and its last row collects column maxima.
// RLOL and CLOL keep the counts under which the block's lines are filed. RLIN and CLIN estimate their counts during the
// search, and count their fill afterwards.
#include "lu/general_pivot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "lu/pivot_steps.hpp"
#include "lu/traces.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "record/arithmetic.hpp"

namespace xolner::lu {
namespace {

// System errors.
constexpr int markers_left_set = 2008;
constexpr int expanded_length_wrong = 2012;
constexpr int too_many_delayed_pivots = 2018;
constexpr int no_shape_fits = 2030;

constexpr int most_delayed_pivots = 7;

// In MMAT a block is stored by columns. These decide when its leading dimension is chosen to suit the caches.
constexpr int largest_unpadded_side = 24;
constexpr int widest_unaligned_margin = 10;

/// The lines that further pivots may add to a block that started with `first_size` of them.
int allowed_growth(int first_size) {
    return first_size / 5;
}

/// How many of the `entries` of a line lie in crossing lines that have no place in the block.
int entries_outside_block(const Integer_Vector& crossing_line, Index_Range entries, const Integer_Vector& place) {
    int count = 0;
    for (const int position : entries) count += place(crossing_line(position)) == 0;
    return count;
}

/// One pivot found by the search, and the further ones that are eliminated with it in the same block.
class Gather {
public:
    Gather(Bump& bump, Matrix_Shape shape)
        : XMI(bump.XMI),
          bump_(bump),
          files_(bump.files),
          lists_(bump.lists),
          pivot_(bump.pivot),
          block_(XMI, shape),
          Mr(shape.Mr),
          Mc(shape.Mc),
          rows_(XMI.LJPIVC),
          columns_(XMI.LJPIVR),
          first_rows_(rows_),
          first_columns_(columns_) {}

    void run();

private:
    struct Block_Position {
        int i;
        int j;
    };

    void gather_first_pivot();
    void enter_row(int row, int i);
    void enter_column(int column, int j);
    void eliminate();
    bool has_room_for_next_pivot();

    std::optional<Block_Position> find_next_pivot();
    int shortest_column(int limit);
    void expand_column(int j);
    int find_pivot_row(int j, int limit);
    int best_row(double threshold, int limit) const;
    void trace_next_pivot(Block_Position next);
    void gather_pivot_column(int j);
    void gather_pivot_row(int i);
    void advance_to_next_pivot();

    void Final_Updt();
    void store_factors();
    void Merge_Block();
    void merge_column(int j);
    void merge_row(int i, bool count_dropped);
    void merge_element(int position, int i, int j, bool count_dropped);
    int count_fill();
    void update_column_maxima();
    void insert_fill();
    void refile_lines();
    void check_markers();

    /// The rows and columns of the block that hold no pivot.
    Index_Range other_rows() const { return {block_.Npiv + 1, rows_}; }
    Index_Range other_columns() const { return {block_.Npiv + 1, columns_}; }
    double& column_maximum(int j) const { return block_(Mr, j); }

    Xolner_Model_Information& XMI;
    Bump& bump_;
    Work_Files& files_;
    Markowitz_Lists& lists_;
    Pivot& pivot_;
    Work_Matrix block_;
    const int Mr;  // the rows and columns that MMAT has room for
    const int Mc;
    int& rows_;  // the size of the block
    int& columns_;
    const int first_rows_;  // its size at the first pivot
    const int first_columns_;
    int taken_ = 0;  // elements that have left the work files
    double first_row_maximum_ = 0.0;
    bool meets_scanned_row_ = false;
};

void Gather::run() {
    ++XMI.LKNGPC;
    Pivot_To_Front(bump_);
    if (XMI.failed()) return;
    gather_first_pivot();
    eliminate();

    // A singular pivot stays alone, since the caller is going to discard the multipliers of the whole gather.
    while (!pivot_.singular && has_room_for_next_pivot()) {
        const std::optional<Block_Position> next = find_next_pivot();
        if (XMI.failed()) return;
        if (!next) break;
        gather_pivot_column(next->j);
        gather_pivot_row(next->i);
        advance_to_next_pivot();
        eliminate();
    }

    Final_Updt();
    if (XMI.failed()) return;
    store_factors();
    Merge_Block();
    const int fill = count_fill();
    XMI.LKRFIL += fill;
    update_column_maxima();
    block_.clear_markers();
    if (fill > 0) insert_fill();
    if (XMI.failed()) return;
    refile_lines();
    if (XMI.LKDUMM > 0) check_markers();
}

/// Moves the pivot's row and column from the work files into the block, and clears the rest of it.
void Gather::gather_first_pivot() {
    enter_row(pivot_.row, 1);
    Xoulk1(XMI, pivot_.row);
    XMI.RVGTHC -= rows_;
    for (int j = 1; j <= columns_; ++j) {
        const int position = XMI.RSTR(pivot_.row) + j - 1;
        const int column = XMI.IC(position);
        enter_column(column, j);
        block_(1, j) = row_file_value(XMI, position);
        first_row_maximum_ = std::max(first_row_maximum_, std::abs(block_(1, j)));
        XMI.RVGTHC += column_count_before_tail(XMI, column);
        files_.Delete_From_Col(position);
    }

    Xoulk2(XMI, pivot_.column);
    for (int i = 2; i <= rows_; ++i) {
        const int position = XMI.CSTR(pivot_.column) + i - 2;
        const int row = XMI.IR(position);
        enter_row(row, i);
        block_(i, 1) = XMI.BMAT(position);
        XMI.RVGTHR += row_count_before_tail(XMI, row);
        files_.Delete_From_Row(position);
    }
    XMI.CLEN(pivot_.column) = 0;
    taken_ = rows_ + columns_ - 1;

    block_.Npiv = 1;
    for (const int j : other_columns()) {
        for (const int i : other_rows()) block_(i, j) = 0.0;
    }
}

void Gather::enter_row(int row, int i) {
    XMI.LISR(i) = row;
    XMI.HLP1(row) = i;
    XMI.RLOL(i) = XMI.RLIN(i) = XMI.RLEN(row);
    if (XMI.MROW(row) > 0) meets_scanned_row_ = true;
}

void Gather::enter_column(int column, int j) {
    XMI.LISC(j) = column;
    XMI.HLP3(column) = j;
    XMI.CLOL(j) = XMI.CLIN(j) = XMI.CLEN(column);
}

void Gather::eliminate() {
    const int k = block_.Npiv;
    pivot_.Mbst = count_product(XMI, rows_ - k, columns_ - k);
    XMI.LKMMAX = std::max(XMI.LKMMAX, pivot_.Mbst);
    XMI.RVMSUM += pivot_.Mbst;
    Check_Pivot(bump_, first_row_maximum_, block_(k, k));
    ++XMI.LKNGEN;
    block_.form_multipliers();
    block_.Block_Updt();
}

/// LU_Space has vouched for the first pivot only, and nothing can be compressed before the factors are stored.
bool Gather::has_room_for_next_pivot() {
    const std::int64_t pivots = block_.Npiv + 1;
    const int extra_rows = allowed_growth(first_rows_);
    const int extra_columns = allowed_growth(first_columns_);
    const int order = rows_left(XMI);

    // Estimates for a block of average growth.
    const std::int64_t u_expected = (extra_columns + 2 * columns_ - pivots + 2) * pivots / 2;
    const std::int64_t l_expected = (extra_rows + 2 * rows_ - pivots + 1) * pivots / 2;
    const std::int64_t fill = order + std::int64_t{std::min({order, rows_ + extra_rows, Mr - block_.Npiv})} *
                                          std::min({order, columns_ + extra_columns, Mc - block_.Npiv});
    const int used = active_elements(XMI) - taken_;
    const int files_end = to_integer(static_cast<double>(used + fill) * XMI.RVLUFC);
    if (XMI.LOINVL > 3) {
        to_document(XMI, Spacing::line, "L: Used=Lklfil=", I(9, XMI.LKLFIL), " +needed=Nlele=", I(9, l_expected),
                    " and space=Ljlmat=", I(9, XMI.LMAT.length()));
        to_document(XMI, Spacing::line, "U/Amat Used=Numele=", I(9, used), " +fill=Nfele=", I(9, fill),
                    " high=", I(9, files_end));
        to_document(XMI, Spacing::line, "U/Umat Used=Lkluf =", I(9, XMI.LKLUF), " -newU=Nuele=", I(9, u_expected),
                    " low =", I(9, XMI.LKLUF - u_expected));
    }
    const bool Do_Increase_Lmat = XMI.LMAT.length() <= XMI.LKLFIL + l_expected;
    if (Do_Increase_Lmat || files_end >= XMI.LKLUF - u_expected) {
        to_document(XMI, Spacing::line, "Return from General_Pivot for space. Npiv=", block_.Npiv,
                    " Indx=", XMI.LKINDX);
        to_document(XMI, Spacing::line, "Do_Increase_Lmat=", Do_Increase_Lmat);
        return false;
    }

    // Bounds for the largest block that the search allows.
    const std::int64_t l_bound = pivots * (2 * (rows_ + extra_rows + 1) - pivots - 1) / 2;
    const std::int64_t u_bound = pivots * (2 * (columns_ + extra_columns + 1) - pivots + 1) / 2;
    return XMI.LKLFIL + l_bound <= XMI.LMAT.length() && XMI.LKLUF - u_bound > XMI.LKROWF;
}

// Further pivots

/// Looks for an acceptable element of the block whose row and column have few entries outside it. In all, the block
/// may grow by a fifth of its first size and by one line for each pivot. The column found is left in the scratch
/// column.
std::optional<Gather::Block_Position> Gather::find_next_pivot() {
    const auto size_limit = [this](int size, int first_size, int capacity) {
        return std::min(std::min(block_.Npiv - (size - first_size), 1) + allowed_growth(first_size) + size,
                        capacity - 1);
    };
    const auto any_within = [](const Integer_Vector& counts, Index_Range lines, int limit) {
        for (const int line : lines) {
            if (counts(line) <= limit) return true;
        }
        return false;
    };
    const int column_limit = size_limit(rows_, first_rows_, Mr);
    if (!any_within(XMI.CLIN, other_columns(), column_limit)) return std::nullopt;
    ++XMI.NPCLMX;
    const int row_limit = size_limit(columns_, first_columns_, Mc);
    if (!any_within(XMI.RLIN, other_rows(), row_limit)) return std::nullopt;
    ++XMI.NPRLMX;

    while (const int j = shortest_column(column_limit)) {
        add_to_counter(XMI.NCEXTR, 1);
        XMI.CLIN(j) = rows_ + entries_outside_block(XMI.IR, column_entries(XMI, XMI.LISC(j)), XMI.HLP1);
        if (XMI.CLIN(j) > column_limit) continue;

        expand_column(j);
        if (XMI.failed()) break;
        if (const int i = find_pivot_row(j, row_limit)) {
            ++XMI.NACCPT;
            if (XMI.LOINVL > 2) trace_next_pivot({i, j});
            return Block_Position{i, j};
        }
        XMI.CLIN(j) = column_limit + 1;
    }
    return std::nullopt;
}

/// The first sparse column with the least estimate within the limit, or 0.
int Gather::shortest_column(int limit) {
    for (;;) {
        int shortest = 0;
        for (const int j : other_columns()) {
            if (XMI.CLIN(j) < (shortest == 0 ? limit + 1 : XMI.CLIN(shortest))) shortest = j;
        }
        if (shortest == 0 || !is_dense_column(XMI, XMI.LISC(shortest))) return shortest;
        XMI.CLIN(shortest) = limit + 1;
    }
}

/// Forms the current values of a column in the scratch column. Its rows outside the block follow those inside.
void Gather::expand_column(int j) {
    for (int i = 1; i <= rows_; ++i) block_(i, Mc) = block_(i, j);
    int length = rows_;
    for (const int position : column_entries(XMI, XMI.LISC(j))) {
        if (const int i = XMI.HLP1(XMI.IR(position))) {
            block_(i, Mc) += XMI.BMAT(position);
        } else {
            block_(++length, Mc) = XMI.BMAT(position);
        }
    }
    if (length != XMI.CLIN(j)) {
        to_document(XMI, Spacing::line, "Expected length of column", XMI.LISC(j), " = internal", j, " was",
                    XMI.CLIN(j));
        to_document(XMI, Spacing::line, "Expanded length was", length);
        return Xosyse(XMI, expanded_length_wrong);
    }
    block_.update_column(Mc);
    add_to_counter(XMI.NEXTRC, 1);
}

/// The block row for a pivot in the expanded column `j`, or 0.
int Gather::find_pivot_row(int j, int limit) {
    double largest = 0.0;
    for (int i = block_.Npiv + 1; i <= XMI.CLIN(j); ++i) largest = std::max(largest, std::abs(block_(i, Mc)));
    const double threshold = pivot_tolerance(XMI, largest);

    while (const int i = best_row(threshold, limit)) {
        add_to_counter(XMI.NCEXTC, 1);
        XMI.RLIN(i) = columns_ + entries_outside_block(XMI.IC, row_entries(XMI, XMI.LISR(i)), XMI.HLP3);
        if (XMI.RLIN(i) <= limit) return i;
    }
    return 0;
}

/// The sparse row with the least estimate within the limit and, among those, the largest acceptable element.
int Gather::best_row(double threshold, int limit) const {
    int best = 0;
    for (const int i : other_rows()) {
        const double magnitude = std::abs(block_(i, Mc));
        if (!(magnitude >= threshold) || XMI.RLIN(i) > limit || is_dense_row(XMI, XMI.LISR(i))) continue;
        if (best == 0 || XMI.RLIN(i) < XMI.RLIN(best) ||
            (XMI.RLIN(i) == XMI.RLIN(best) && magnitude > std::abs(block_(best, Mc)))) {
            best = i;
        }
    }
    return best;
}

void Gather::trace_next_pivot(Block_Position next) {
    const auto [i, j] = next;
    to_document(XMI, Spacing::line, "Acceptable Pivot no", I(3, block_.Npiv + 1), " Found. Indx=", I(6, XMI.LKINDX + 1),
                " Row=", I(6, XMI.LISR(i)), " Col=", I(6, XMI.LISC(j)));
    to_document(XMI, Spacing::line, "    Internal row=", i, " with Rlen=", XMI.RLIN(i),
                " Extra=", XMI.RLIN(i) - columns_);
    to_document(XMI, Spacing::line, "    Internal col=", j, " with Clen=", XMI.CLIN(j), " Extra=", XMI.CLIN(j) - rows_);
}

/// Takes the expanded column `j` out of the work files and makes it the next pivot column.
void Gather::gather_pivot_column(int j) {
    const int column = XMI.LISC(j);
    for (const int position : column_entries(XMI, column)) {
        if (const int row = XMI.IR(position); XMI.HLP1(row) == 0) {
            enter_row(row, ++rows_);
            for (int other = 1; other <= columns_; ++other) block_(rows_, other) = 0.0;
        }
        files_.Delete_From_Row(position);
    }
    taken_ += std::exchange(XMI.CLEN(column), 0);

    const int next = block_.Npiv + 1;
    for (const Integer_Vector* vector : {&XMI.LISC, &XMI.CLOL, &XMI.CLIN}) std::swap((*vector)(j), (*vector)(next));
    XMI.HLP3(XMI.LISC(j)) = j;
    XMI.HLP3(column) = next;
    for (int i = 1; i <= rows_; ++i) {
        block_(i, j) = block_(i, next);
        block_(i, next) = block_(i, Mc);
    }
}

/// Makes block row `i` the next pivot row, takes it out of the work files and brings it up to date.
void Gather::gather_pivot_row(int i) {
    const int next = block_.Npiv + 1;
    block_.swap_rows(i, next);
    std::swap(XMI.RLOL(i), XMI.RLOL(next));
    std::swap(XMI.RLIN(i), XMI.RLIN(next));

    const int row = XMI.LISR(next);
    const int old_columns = columns_;
    for (const int position : row_entries(XMI, row)) {
        const int column = XMI.IC(position);
        if (XMI.HLP3(column) == 0) {
            enter_column(column, ++columns_);
            for (int other = 1; other <= rows_; ++other) block_(other, columns_) = 0.0;
        }
        block_(next, XMI.HLP3(column)) += row_file_value(XMI, position);
        files_.Delete_From_Col(position);
    }
    taken_ += XMI.RLEN(row);
    block_.update_row(next, old_columns);
}

void Gather::advance_to_next_pivot() {
    Record_Pivot(bump_);
    const int k = ++block_.Npiv;
    ++XMI.LKINDX;
    pivot_.row = XMI.LISR(k);
    pivot_.column = XMI.LISC(k);
    Xoulk1(XMI, pivot_.row);
    Xoulk2(XMI, pivot_.column);
    lists_.Remove_Row_From_List(pivot_.row, XMI.RLOL(k));
    lists_.Remove_Col_From_List(pivot_.column, XMI.CLOL(k));
}

// The end of a gather

/// Applies the pivots that are still delayed, and measures the growth in the rows of U.
void Gather::Final_Updt() {
    if (block_.Npiv - block_.Npused > most_delayed_pivots) {
        to_document(XMI, Spacing::line, "Final_Updt: Error in Npused and Npiv.");
        to_document(XMI, Spacing::line, "Npused=", block_.Npused, " and Npiv=", block_.Npiv);
        return Xosyse(XMI, too_many_delayed_pivots);
    }
    block_.apply_delayed_pivots();
    if (XMI.LOINVL > 4) {
        to_document(XMI, Spacing::line, "Mmat (after final update). Npiv=", block_.Npiv);
        Print_Mmat(XMI, block_, /*first=*/1);
    }
    for (int k = 1; k <= block_.Npiv; ++k) {
        double largest = 0.0;
        for (int j = k + 1; j <= columns_; ++j) largest = std::max(largest, std::abs(block_(k, j)));
        note_growth(XMI, largest / std::abs(block_(k, k)));
    }
}

void Gather::store_factors() {
    const int u_elements = block_.store_u_rows();
    int l_elements = 0;
    for (int k = 1; k <= block_.Npiv; ++k) l_elements += block_.store_l_column(k);
    XMI.LKRFIL += u_elements + l_elements - taken_;
    if (block_.Npiv >= 2) {
        XMI.LKNUGN += u_elements;
        XMI.LKNLGN += l_elements;
    }
}

/// Adds the updates to the elements that exist, and marks their places in the block with Jacobian_Unset. It finds them
/// by the shortest of three scans. The last of these leaves out what lies between dense lines: the tails take it as
/// fill.
void Gather::Merge_Block() {
    struct Entry_Sums {
        int sparse = 0;
        int all = 0;
        void add(int entries, bool dense) {
            all += entries;
            if (!dense) sparse += entries;
        }
    } in_rows, in_columns;
    for (const int i : other_rows()) {
        in_rows.add(row_count_before_tail(XMI, XMI.LISR(i)), is_dense_row(XMI, XMI.LISR(i)));
    }
    for (const int j : other_columns()) {
        in_columns.add(column_count_before_tail(XMI, XMI.LISC(j)), is_dense_column(XMI, XMI.LISC(j)));
        column_maximum(j) = 0.0;
    }

    const int in_sparse_lines = in_rows.sparse + in_columns.sparse;
    if (in_columns.all <= std::min(in_sparse_lines, in_rows.all)) {
        for (const int j : other_columns()) merge_column(j);
        XMI.RVMRGC += in_columns.all;
    } else if (in_rows.all <= in_sparse_lines) {
        for (const int i : other_rows()) merge_row(i, /*count_dropped=*/false);
        XMI.RVMRGR += in_rows.all;
    } else {
        for (const int j : other_columns()) {
            if (!is_dense_column(XMI, XMI.LISC(j))) merge_column(j);
        }
        for (const int i : other_rows()) {
            if (!is_dense_row(XMI, XMI.LISR(i))) merge_row(i, /*count_dropped=*/true);
        }
        XMI.RVMRGC += in_columns.sparse;
        XMI.RVMRGR += in_rows.sparse;
    }
}

/// The scans run backward, since a deletion fills its hole from the end.
void Gather::merge_column(int j) {
    const int start = XMI.CSTR(XMI.LISC(j));
    for (int position = start + column_count_before_tail(XMI, XMI.LISC(j)) - 1; position >= start; --position) {
        if (const int i = XMI.HLP1(XMI.IR(position))) merge_element(position, i, j, /*count_dropped=*/true);
    }
}

void Gather::merge_row(int i, bool count_dropped) {
    const int start = XMI.RSTR(XMI.LISR(i));
    for (int position = start + row_count_before_tail(XMI, XMI.LISR(i)) - 1; position >= start; --position) {
        const int j = XMI.HLP3(XMI.IC(position));
        if (j != 0 && block_(i, j) != XMI.Jacobian_Unset) merge_element(XMI.R2CP(position), i, j, count_dropped);
    }
}

/// `count_dropped` lets an element that is dropped raise the column maximum.
inline void Gather::merge_element(int position, int i, int j, bool count_dropped) {
    const double value = XMI.BMAT(position) + block_(i, j);
    XMI.BMAT(position) = value;
    block_(i, j) = XMI.Jacobian_Unset;
    const bool dropped = should_drop(XMI, value, XMI.LISC(j));
    if (!dropped || count_dropped) column_maximum(j) = std::max(column_maximum(j), std::abs(value));
    if (dropped) {
        files_.Delete_Element(position);
        --XMI.LKRFIL;
    }
}

/// What Merge_Block has left is fill. Drops what is negligible, and counts the rest by row, by column and in all.
int Gather::count_fill() {
    int fill = 0;
    for (const int i : other_rows()) XMI.RLIN(i) = 0;
    for (const int j : other_columns()) {
        const double negligible = XMI.CLMN(XMI.LISC(j));
        XMI.CLIN(j) = 0;
        for (const int i : other_rows()) {
            double& value = block_(i, j);
            if (value == XMI.Jacobian_Unset) continue;
            if (std::abs(value) >= negligible) {
                column_maximum(j) = std::max(column_maximum(j), std::abs(value));
            } else if (XMI.LSDROP) {
                value = XMI.Jacobian_Unset;
                continue;
            } else {
                value = 0.0;
            }
            ++XMI.RLIN(i);
            ++XMI.CLIN(j);
        }
        fill += XMI.CLIN(j);
    }
    return fill;
}

void Gather::update_column_maxima() {
    for (const int j : other_columns()) {
        const int column = XMI.LISC(j);
        if (XMI.CLOK(column) <= 0) continue;
        if (column_maximum(j) < XMI.CLMX(column)) {
            lists_.Clear_CLOK(column);
        } else {
            XMI.CLMX(column) = column_maximum(j);
        }
    }
}

void Gather::insert_fill() {
    for (const int i : other_rows()) {
        if (XMI.RLIN(i) > 0) files_.Make_Room_In_Row(XMI.LISR(i), XMI.RLIN(i));
        if (XMI.failed()) return;
    }
    for (const int i : other_rows()) XMI.RLEN(XMI.LISR(i)) -= XMI.RLIN(i);
    for (const int j : other_columns()) {
        if (XMI.CLIN(j) > 0) files_.Make_Room_In_Col(XMI.LISC(j), XMI.CLIN(j));
        if (XMI.failed()) return;
    }
    for (const int j : other_columns()) XMI.CLEN(XMI.LISC(j)) -= XMI.CLIN(j);

    for (const int j : other_columns()) {
        for (const int i : other_rows()) {
            if (block_(i, j) != XMI.Jacobian_Unset) files_.Add_Fill_Element(XMI.LISR(i), XMI.LISC(j), block_(i, j));
        }
    }
}

void Gather::refile_lines() {
    int shortest_row = XMI.LJNROW + 1;
    for (const int i : other_rows()) shortest_row = std::min(shortest_row, XMI.RLEN(XMI.LISR(i)));
    for (const int j : other_columns()) lists_.Refile_Col(XMI.LISC(j), XMI.CLOL(j), shortest_row, meets_scanned_row_);
    for (const int i : other_rows()) lists_.Refile_Row(XMI.LISR(i), XMI.RLOL(i), XMI.RLIN(i));
}

void Gather::check_markers() {
    const bool rows_marked = report_set_markers(XMI, XMI.HLP1, "GENERAL_PIVOT: INDR(");
    const bool columns_marked = report_set_markers(XMI, XMI.HLP3, "GENERAL_PIVOT: INDC(");
    if (rows_marked || columns_marked) Xosyse(XMI, markers_left_set);
}

}  // namespace

Matrix_Shape default_matrix_shape(const Xolner_Model_Information& XMI) {
    const int side = std::max(to_integer(std::sqrt(XMI.MMAT.length()) + 0.5), 1);
    const int Mr0 = side > largest_unpadded_side ? 4 * ((side + 2) / 4) + 1 : side;
    const int Mc0 = XMI.MMAT.length() / Mr0;
    return {Mr0, Mc0};
}

Matrix_Shape Assign_Mmat(Xolner_Model_Information& XMI, Matrix_Shape default_shape) {
    const int rows = XMI.LJPIVC;
    const int columns = XMI.LJPIVR;
    if (default_shape.Mr >= 2 * rows && default_shape.Mc >= 2 * columns) return default_shape;

    const int length = XMI.MMAT.length();
    const int largest_side = rows_left(XMI) + 1;
    const auto with_margin = [&](int margin) {
        return Matrix_Shape{std::min(rows + margin, largest_side), std::min(columns + margin, largest_side)};
    };
    const auto fits = [length](Matrix_Shape shape) { return std::int64_t{shape.Mr} * shape.Mc <= length; };

    // The root of (rows + x)(columns + x) = length. A wide margin can spare what it costs to align the columns.
    int Extra = to_integer(std::sqrt(length + square((columns - rows) * 0.5)) - (columns + rows) * 0.5);
    for (; Extra > widest_unaligned_margin; --Extra) {
        Matrix_Shape shape = with_margin(Extra);
        shape.Mr = (shape.Mr + 3) / 4 * 4;
        if (fits(shape)) return shape;
    }
    const Matrix_Shape shape = with_margin(Extra);
    if (!fits(shape)) {
        to_document(XMI, Spacing::line, "Error in the Assign logic. LJMMAT=", length, " LJPIVC=", rows,
                    " LJPIVR=", columns);
        to_document(XMI, Spacing::line, "Extra=", Extra, " Mc=", shape.Mc, " Mr=", shape.Mr);
        Xosyse(XMI, no_shape_fits);
    }
    return shape;
}

void GENERAL_PIVOT(Bump& bump, Matrix_Shape shape) {
    Gather(bump, shape).run();
}

}  // namespace xolner::lu
