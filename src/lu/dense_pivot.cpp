/*
 * Factorizes what is left of the bump as a full square matrix in MMAT. The active rows and columns
 * are numbered from 1, their elements are moved out of the work files into the block, and the
 * block is eliminated with row interchanges. L and U are written to their files only after the
 * whole block is done, so until then these factors exist in MMAT alone. HLP1 and HLP3 map a line
 * to its number in the block, and LISR and LISC map back.
 */
#include "lu/dense_pivot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lu/pivot_steps.hpp"
#include "lu/work_matrix.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"

namespace xolner::lu {
namespace {

// System errors.
constexpr int mmat_too_short = 2001;
constexpr int markers_left_set = 2009;
constexpr int dense_row_left = 2013;
constexpr int dense_column_left = 2014;
constexpr int element_counts_differ = 2015;
constexpr int no_room_in_l = 2016;
constexpr int no_room_in_u = 2017;

/// Gaussian elimination with partial pivoting on a copy of the active submatrix in MMAT.
class Dense_Factorization {
public:
    explicit Dense_Factorization(Bump& bump)
        : XMI(bump.XMI),
          bump_(bump),
          pivot_(bump.pivot),
          order_(rows_left(XMI)),
          block_(XMI, {order_, order_}),
          first_singularity_(XMI.LKNSNG + 1) {}

    void run();

private:
    int collect_rows();
    int collect_columns();
    int gather_elements();
    bool eliminate();
    int largest_in_column(int j) const;
    bool has_room();
    void store_factors(int gathered);

    Xolner_Model_Information& XMI;
    Bump& bump_;
    Pivot& pivot_;
    // Fixed at construction, because rows_left falls as eliminate raises LKINDX.
    const int order_;
    Work_Matrix block_;
    const int first_singularity_;  // where in HLPZ the columns replaced here begin
};

void Dense_Factorization::run() {
    if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Final Dense Block has", order_, " Rows.");
    XMI.LJPIVR = XMI.LJPIVC = order_;
    pivot_.Mbst = count_product(XMI, order_, order_);

    const int in_rows = collect_rows();
    if (XMI.failed()) return;
    const int in_columns = collect_columns();
    if (XMI.failed()) return;
    const int gathered = gather_elements();
    // The row lengths, the column lengths and the elements found must agree; a difference means
    // that the two files no longer describe the same matrix.
    if (gathered != in_rows || gathered != in_columns) {
        to_document(XMI, Spacing::line, "Error in extracted data in Dense_Pivot.");
        return Xosyse(XMI, element_counts_differ);
    }

    const bool complete = eliminate();
    block_.clear_markers();
    if (!complete || !has_room()) return;
    store_factors(gathered);

    if (XMI.LKDUMM > 0) {
        const bool rows_marked = report_set_markers(XMI, XMI.HLP1, "DENSE_PIVOT: INDR(");
        const bool columns_marked = report_set_markers(XMI, XMI.HLP3, "DENSE_PIVOT: INDC(");
        if (rows_marked || columns_marked) Xosyse(XMI, markers_left_set);
    }
}

/// Numbers the active rows, the pivot row first, and takes them out of the chain and the lists. Returns their entries.
int Dense_Factorization::collect_rows() {
    int entries = 0;
    int last = 1;
    for (const int step : remaining_steps(XMI)) {
        const int row = XMI.RNTO(step);
        if (is_dense_row(XMI, row)) {
            to_document(XMI, Spacing::line, "Error. There are dense rows in Dense_Pivot");
            Xosyse(XMI, dense_row_left);
            break;
        }
        // Rows 7, 4 and 9 with pivot row 4 get the numbers 2, 1 and 3, so the pivot found by the
        // search stands at (1, 1).
        XMI.HLP1(row) = row == pivot_.row ? 1 : ++last;
        XMI.LISR(XMI.HLP1(row)) = row;
        Xoulk1(XMI, row);
        // The pivot row has left its list before DENSE_PIVOT is called, and must not be removed
        // twice.
        if (row != pivot_.row && XMI.RLEN(row) > 0) bump_.lists.Remove_Row_From_List(row, XMI.RLEN(row));
        entries += XMI.RLEN(row);
    }
    XMI.RVGTHR += entries;
    return entries;
}

/// The same for the columns.
int Dense_Factorization::collect_columns() {
    int entries = 0;
    int last = 1;
    for (const int step : remaining_steps(XMI)) {
        const int column = XMI.CNTO(step);
        if (is_dense_column(XMI, column)) {
            to_document(XMI, Spacing::line, "Error. There are dense columns in Dense_Pivot");
            Xosyse(XMI, dense_column_left);
            break;
        }
        XMI.HLP3(column) = column == pivot_.column ? 1 : ++last;
        XMI.LISC(XMI.HLP3(column)) = column;
        Xoulk2(XMI, column);
        if (column != pivot_.column && XMI.CLEN(column) > 0) bump_.lists.Remove_Col_From_List(column, XMI.CLEN(column));
        entries += XMI.CLEN(column);
    }
    XMI.RVGTHC += entries;
    XMI.RVMRGC += entries;
    return entries;
}

/// Empties the work files into the block, and returns the number of elements.
int Dense_Factorization::gather_elements() {
    XMI.MMAT.fill(0.0, order_ * order_);
    int gathered = 0;
    for (int j = 1; j <= order_; ++j) {
        const Index_Range entries = column_entries(XMI, XMI.LISC(j));
        // The range is fixed before the first deletion and walked from its end, so that changes at
        // or behind the deleted position do not disturb the entries still to be read.
        for (int position = entries.last; position >= entries.first; --position) {
            if (const int i = XMI.HLP1(XMI.IR(position))) {
                block_(i, j) = XMI.BMAT(position);
                ++gathered;
            }
            bump_.files.Delete_Element(position);
        }
    }
    return gathered;
}

/// Between the updates of the whole block, only the next column and the pivot row are brought up to date.
bool Dense_Factorization::eliminate() {
    for (int k = 1;; ++k) {
        block_.Npiv = k;
        Check_Pivot(bump_, /*row_maximum=*/0.0, block_(k, k));
        block_.form_multipliers();
        block_.update_row(k, order_);
        pivot_.Mbst = count_product(XMI, order_ - k, order_ - k);
        XMI.LKMMAX = std::max(XMI.LKMMAX, pivot_.Mbst);
        XMI.RVMSUM += pivot_.Mbst;

        if (pivot_.singular) {
            if (XMI.LSONDI || XMI.LSSQRS) return false;
            replace_column_by_slack(bump_, "Basis change in Xoinv3/Dense_Pivot:");
            if (XMI.failed()) return false;
            // A slack column has no multipliers, so the zeros keep step k from changing anything
            // in the later updates.
            for (int i = k + 1; i <= order_; ++i) block_(i, k) = 0.0;
        }
        block_.Block_Updt();
        // Leaves the last pivot to be recorded by the caller. With 3 rows left from step 98, the
        // loop records 98 and 99 and returns at 100.
        if (k == order_) return true;

        // The column has to be current before its largest element is sought, and the swap has to
        // come before LISR(k + 1) is read as the next pivot row.
        block_.update_column(k + 1);
        block_.swap_rows(k + 1, largest_in_column(k + 1));
        Record_Pivot(bump_);
        ++XMI.LKINDX;
        pivot_.row = XMI.LISR(k + 1);
        pivot_.column = XMI.LISC(k + 1);
    }
}

/// The first row from the diagonal down with the largest magnitude, or the diagonal if none is above RTPIVA.
int Dense_Factorization::largest_in_column(int j) const {
    int chosen = j;
    double largest = XMI.RTPIVA;
    for (int i = j; i <= order_; ++i) {
        // The strict comparison keeps the first of equals: 0.3, -0.8, 0.8 gives the second of
        // these rows. If the diagonal stays for want of anything larger than RTPIVA, Check_Pivot
        // judges it in the next step.
        if (std::abs(block_(i, j)) > largest) {
            largest = std::abs(block_(i, j));
            chosen = i;
        }
    }
    return chosen;
}

bool Dense_Factorization::has_room() {
    const std::int64_t l_elements = std::int64_t{order_} * (order_ - 1) / 2;
    // Both counts are full triangles: order 4 needs 6 positions in L and 10 in U. With LKLUF =
    // 100, U would take 90 to 99, so LKROWF may be 89 at most.
    const std::int64_t u_elements = l_elements + order_;
    if (XMI.LMAT.length() < XMI.LKLFIL + l_elements) {
        to_document(XMI, Spacing::line, "L_SPACE in Dense_Pivot: LKLFIL=", XMI.LKLFIL, " Nlele=", l_elements,
                    " LJLMAT=", XMI.LMAT.length(), " LKINDX=", XMI.LKINDX);
        to_document(XMI, Spacing::line, "Insufficient memory in L.");
        Xosyse(XMI, no_room_in_l);
    } else if (XMI.LKLUF - u_elements <= XMI.LKROWF) {
        to_document(XMI, Spacing::line, "U_SPACE in Dense_Pivot: LKLUF=", XMI.LKLUF, " Nuele=", u_elements,
                    " LkRowf=", XMI.LKROWF);
        to_document(XMI, Spacing::line, "Insufficient memory in U.");
        Xosyse(XMI, no_room_in_u);
    }
    return !XMI.failed();
}

void Dense_Factorization::store_factors(int gathered) {
    const int u_elements = block_.store_u_rows();
    int l_elements = 0;
    int singularity = first_singularity_;
    for (int k = 1; k < order_; ++k) {
        // Relies on HLPZ listing the replaced columns in the order of the steps, so that one index
        // can walk along with k. If LKNSNG was 2 and the column of step 2 was replaced, HLPZ(3)
        // matches at k = 2 and no L column is stored for it.
        if (singularity <= XMI.LKNSNG && XMI.HLPZ(singularity) == XMI.LISC(k)) {
            ++singularity;
        } else {
            l_elements += block_.store_l_column(k);
        }
    }
    XMI.LKNUGN += u_elements;
    XMI.LKNLGN += l_elements;
    // Fill is what the factors hold beyond the elements gathered: 10 in U and 6 in L from 12
    // gathered add 4.
    XMI.LKRFIL += u_elements + l_elements - gathered;
    XMI.LKNDNS += order_;
}

}  // namespace

void DENSE_PIVOT(Bump& bump) {
    Xolner_Model_Information& XMI = bump.XMI;
    // Held in 64 bits, since the square leaves the range of a 32-bit integer from order 46341 on.
    const std::int64_t order = rows_left(XMI);
    if (order * order > XMI.MMAT.length()) {
        to_document(XMI, Spacing::line, "Calling Dense_Pivot without space for Mmat.");
        to_document(XMI, Spacing::line, "Ljmmat=", XMI.MMAT.length(), " and Rowlft=", order);
        return Xosyse(XMI, mmat_too_short);
    }
    Dense_Factorization(bump).run();
}

}  // namespace xolner::lu
