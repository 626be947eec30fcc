#include "lu/sparse_pivots.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lu/pivot_steps.hpp"
#include "messages/error_reports.hpp"

namespace xolner::lu {
namespace {

// System errors.
constexpr int row_markers_left_set = 2006;
constexpr int column_markers_left_set = 2007;

}  // namespace

/// The crossing lines that an update has yet to reach, each with a value. Any of them is found and removed at once.
class Sparse_Pivots::Pending_Updates {
public:
    /// Starts with the first `count` of `lines`, whose values the caller puts in `values`.
    Pending_Updates(const Integer_Vector& lines, const Integer_Vector& slots, const Real_Vector& values, int count)
        : lines_(lines), slots_(slots), values_(values), count_(count) {
        for (int slot = 1; slot <= count; ++slot) slots(lines(slot)) = slot;
    }

    int count() const { return count_; }
    bool contains(int line) const { return slots_(line) != 0; }

    /// Removes a line and returns its value.
    double take(int line) {
        const int slot = slots_(line);
        const double value = values_(slot);
        lines_(slot) = lines_(count_);
        values_(slot) = values_(count_);
        slots_(lines_(slot)) = slot;
        slots_(line) = 0;
        --count_;
        return value;
    }

    /// Leaves the remaining lines and values in their vectors, and frees the markers for other use.
    void clear_markers() const {
        for (int slot = 1; slot <= count_; ++slot) slots_(lines_(slot)) = 0;
    }

private:
    const Integer_Vector& lines_;
    const Integer_Vector& slots_;
    const Real_Vector& values_;
    int count_;
};

/// What PIV_P_BY_2 learns of the column that it updates.
struct Sparse_Pivots::Column_Update {
    int column;
    int old_count;
    double old_maximum;  // of the elements that were changed or removed
    double new_maximum;  // of the elements that were changed or created
    int shortest_row;    // the least count of its sparse rows

    void note_row(const Xolner_Model_Information& record, int row) {
        if (record.RLEN(row) > 0 && !is_dense_row(record, row)) shortest_row = std::min(shortest_row, record.RLEN(row));
    }
};

// From the work files to the factors

/// Gives the pivot row its place in U, and returns its old start in the row file.
int Sparse_Pivots::open_u_row() {
    Xoulk1(XMI, pivot_.row);
    XMI.LKLUF -= XMI.LJPIVR;
    return std::exchange(XMI.RSTR(pivot_.row), XMI.LKLUF);
}

/// Moves an element of the pivot row from its column to U, and returns its magnitude.
double Sparse_Pivots::move_to_u(int position, int offset) {
    const double value = row_file_value(XMI, position);
    XMI.AMAT(XMI.LKLUF + offset) = value;
    XMI.IC(XMI.LKLUF + offset) = XMI.IC(position);
    files_.Delete_From_Col(position);
    return std::abs(value);
}

/// Writes the row of U and tests its pivot, which must be the first entry of the row.
void Sparse_Pivots::Pivot_Row_To_U() {
    const int start = open_u_row();
    XMI.RVMRGR += XMI.LJPIVR;
    double largest = 0.0;
    for (int offset = 0; offset < XMI.LJPIVR; ++offset) {
        XMI.RVGTHC += XMI.CLEN(XMI.IC(start + offset));
        largest = std::max(largest, move_to_u(start + offset, offset));
    }
    Check_Pivot(bump_, largest, XMI.AMAT(XMI.LKLUF));
}

/// Writes the column of L and lists its rows in LISR. Returns the last multiplier as stored, or 0 if it was dropped.
double Sparse_Pivots::Pivot_Col_To_L() {
    Xoulk2(XMI, pivot_.column);
    const double pivot_value = XMI.AMAT(XMI.LKLUF);
    int listed = 0;
    bool stored = false;
    for (const int position : column_entries(XMI, pivot_.column)) {
        const int row = XMI.IR(position);
        XMI.LISR(++listed) = row;
        XMI.RVGTHR += XMI.RLEN(row);
        stored = store_multiplier(XMI, pivot_.row, row, XMI.BMAT(position) / pivot_value);
        if (!stored) --XMI.LKRFIL;
        files_.Delete_From_Row(position);
    }
    XMI.CLEN(pivot_.column) = 0;
    XMI.RVMRGC += listed;
    if (stored || listed > 1) close_l_column(XMI);
    return stored ? XMI.LMAT(XMI.LKLFIL) : 0.0;
}

// Single elements

/// Whether an element with this value is to be stored. A negligible one that is stored becomes exactly zero.
bool Sparse_Pivots::survives(double& value, int column) const {
    if (std::abs(value) <= XMI.CLMN(column)) {
        value = 0.0;
        return !XMI.LSDROP;
    }
    return true;
}

void Sparse_Pivots::update_element(int position, int column, double value) {
    if (survives(value, column)) {
        XMI.BMAT(position) = value;
    } else {
        files_.Delete_Element(position);
        --XMI.LKRFIL;
    }
}

bool Sparse_Pivots::add_fill(int row, int column, double value) {
    if (!survives(value, column)) return false;
    files_.Add_Fill_Element(row, column, value);
    ++XMI.LKRFIL;
    return true;
}

/// Keeps CLMX of a column that gains `value` and loses an element of magnitude `removed`.
void Sparse_Pivots::update_maximum(int column, double value, double removed) {
    if (XMI.CLOK(column) == 0) return;
    if (std::abs(value) >= XMI.CLMX(column)) {
        XMI.CLMX(column) = std::abs(value);
    } else if (XMI.RTCLMX * XMI.CLMX(column) <= removed) {
        lists_.Clear_CLOK(column);
    }
}

// Singletons

void Sparse_Pivots::PIV_P_BY_1() {
    ++XMI.LKPRC1;
    move_to_u(open_u_row(), /*offset=*/0);
    Check_Pivot(bump_, /*row_maximum=*/0.0, XMI.AMAT(XMI.LKLUF));
    Pivot_Col_To_L();
    for (int k = 1; k < XMI.LJPIVC; ++k) lists_.Refile_Row(XMI.LISR(k), XMI.RLEN(XMI.LISR(k)) + 1);
}

void Sparse_Pivots::PIV_1_BY_P() {
    ++XMI.LKPCC1;
    Xoulk2(XMI, pivot_.column);
    Pivot_To_Front(bump_);
    if (XMI.failed()) return;
    const int start = open_u_row();
    double largest = 0.0;
    for (int offset = 0; offset < XMI.LJPIVR; ++offset) {
        const int column = XMI.IC(start + offset);
        const double magnitude = move_to_u(start + offset, offset);
        largest = std::max(largest, magnitude);
        if (XMI.CLOK(column) != 0 && XMI.RTCLMX * XMI.CLMX(column) <= magnitude) lists_.Clear_CLOK(column);
        if (offset > 0) lists_.Refile_Col(column, XMI.CLEN(column) + 1, XMI.LJNROW + 1, /*rescan=*/false);
    }
    Check_Pivot(bump_, largest, XMI.AMAT(XMI.LKLUF));
}

// Two by two

void Sparse_Pivots::PIV_2_BY_2() {
    ++XMI.LKP2X2;
    Pivot_To_Front(bump_);
    if (XMI.failed()) return;
    Pivot_Row_To_U();
    const double u_value = XMI.AMAT(XMI.LKLUF + 1);
    const int column = XMI.IC(XMI.LKLUF + 1);
    const int row = XMI.IR(XMI.CSTR(pivot_.column));
    const int old_column_count = XMI.CLEN(column) + 1;
    const int old_row_count = XMI.RLEN(row);
    const double change = -(Pivot_Col_To_L() * u_value);
    XMI.RVGTHC += XMI.CLEN(column);
    XMI.RVGTHR += XMI.RLEN(row);

    if (const int position = find_element(row, column)) {
        const double old_value = XMI.BMAT(position);
        update_maximum(column, old_value + change, std::max(std::abs(old_value), std::abs(u_value)));
        update_element(position, column, old_value + change);
    } else {
        // The fill takes the positions that the row and the column have just given up.
        const bool filled = add_fill(row, column, change);
        update_maximum(column, change, std::abs(u_value));
        if (filled && !XMI.LSSEMI) revise_key_for_fill(row, column, old_column_count);
    }
    lists_.Refile_Col(column, old_column_count, XMI.RLEN(row), XMI.MROW(row) > 0);
    lists_.Refile_Row(row, old_row_count, /*fill=*/0, column);
}

/// The position of an element in the column file, or 0. Between two dense lines there is no search: the tails take it.
int Sparse_Pivots::find_element(int row, int column) {
    if (is_dense_row(XMI, row) && is_dense_column(XMI, column)) return 0;
    if (XMI.CLEN(column) <= XMI.RLEN(row) || is_dense_row(XMI, row)) {
        XMI.RVMRGC += XMI.CLEN(column);
        for (const int position : column_entries(XMI, column)) {
            if (XMI.IR(position) == row) return position;
        }
    } else {
        XMI.RVMRGR += XMI.RLEN(row);
        for (const int position : row_entries(XMI, row)) {
            if (XMI.IC(position) == column) return XMI.R2CP(position);
        }
    }
    return 0;
}

void Sparse_Pivots::revise_key_for_fill(int row, int column, int old_count) {
    if (XMI.MACT(column) == 0 && XMI.MROW(row) > 0) {
        lists_.Remove_Col_From_List(column, old_count);
        lists_.file_by_scan(column);
    } else if (XMI.MACT(column) > 0) {
        const int key = XMI.CLOK(column) == 0 ? XMI.MLOW(column) : markowitz_count(XMI, row, column);
        XMI.MLOW(column) = std::min(XMI.MLOW(column), key);
        if (key < XMI.MACT(column)) lists_.lower_key(column, key);
    }
}

// Two entries in the pivot row: one column is updated

void Sparse_Pivots::PIV_P_BY_2() {
    ++XMI.LKPRC2;
    Pivot_To_Front(bump_);
    if (XMI.failed()) return;
    const int column = XMI.IC(XMI.RSTR(pivot_.row) + 1);
    const int old_count = XMI.CLEN(column);
    XMI.RVMRGC += old_count;
    XMI.RVGTHC += old_count;
    Pivot_Row_To_U();
    Pivot_Col_To_L();

    const double u_value = XMI.AMAT(XMI.LKLUF + 1);
    Pending_Updates pending(XMI.LISR, XMI.HLP1, XMI.MMAT, XMI.LJPIVC - 1);
    XMI.MMAT.fill(0.0, pending.count());
    for (int position = XMI.LSOR(XMI.LKLORG); position <= XMI.LKLFIL; ++position) {
        XMI.MMAT(XMI.HLP1(XMI.LROW(position))) = -(u_value * XMI.LMAT(position));
    }

    Column_Update update{.column = column,
                         .old_count = old_count,
                         .old_maximum = std::abs(u_value),
                         .new_maximum = 0.0,
                         .shortest_row = XMI.LJNROW + 1};
    update_column(update, pending);
    if (pending.count() > 0) fill_column(update, pending);
    if (XMI.failed()) return;
    update_maximum(column, update.new_maximum, update.old_maximum);
    refile_updated_column(update);
    if (XMI.LKDUMM > 0 && report_set_markers(XMI, XMI.HLP1, "PIV_P_BY_2: INDR(")) Xosyse(XMI, row_markers_left_set);
}

/// Updates the elements that the column has in pending rows. The walk runs backward, since a deletion fills its hole
/// from the end.
void Sparse_Pivots::update_column(Column_Update& update, Pending_Updates& pending) {
    const Index_Range entries = column_entries(XMI, update.column);
    for (int position = entries.last; position >= entries.first; --position) {
        const int row = XMI.IR(position);
        XMI.RVGTHR += XMI.RLEN(row);
        if (pending.contains(row)) {
            const int old_row_count = XMI.RLEN(row) + 1;
            const double value = XMI.BMAT(position) + pending.take(row);
            update.old_maximum = std::max(update.old_maximum, std::abs(XMI.BMAT(position)));
            update.new_maximum = std::max(update.new_maximum, std::abs(value));
            update_element(position, update.column, value);
            lists_.Refile_Row(row, old_row_count, /*fill=*/0, update.column);
            if (should_drop(XMI, value, update.column)) continue;
        }
        update.note_row(XMI, row);
    }
}

/// In each row the fill takes the position that the pivot column has given up, so the row keeps its count.
void Sparse_Pivots::fill_column(Column_Update& update, Pending_Updates& pending) {
    pending.clear_markers();
    files_.Make_Room_In_Col(update.column, pending.count());
    if (XMI.failed()) return;
    XMI.CLEN(update.column) -= pending.count();
    for (int slot = 1; slot <= pending.count(); ++slot) {
        const int row = XMI.LISR(slot);
        if (add_fill(row, update.column, XMI.MMAT(slot))) {
            update.new_maximum = std::max(update.new_maximum, std::abs(XMI.MMAT(slot)));
        } else {
            lists_.Refile_Row(row, XMI.RLEN(row) + 1, /*fill=*/0, update.column);
        }
        update.note_row(XMI, row);
    }
}

void Sparse_Pivots::refile_updated_column(const Column_Update& update) {
    const int column = update.column;
    if (XMI.LSSEMI) {
        lists_.Refile_Col(column, update.old_count, update.shortest_row, /*rescan=*/false);
    } else if (update.shortest_row < 2 || XMI.CLEN(column) < 2 || update.shortest_row > XMI.LJNROW) {
        lists_.Remove_Col_From_List(column, update.old_count);
        lists_.file_by_scan(column);
    } else {
        const int key = count_product(XMI, XMI.CLEN(column) - 1, update.shortest_row - 1);
        XMI.MLOW(column) = key == XMI.MACT(column) ? key : lists_.move_column_to_m_list(column, update.old_count, key);
    }
}

// Two entries in the pivot column: one row is updated

void Sparse_Pivots::PIV_2_BY_P() {
    ++XMI.LKPCC2;
    Pivot_To_Front(bump_);
    if (XMI.failed()) return;
    Pivot_Row_To_U();
    const int row = XMI.IR(XMI.CSTR(pivot_.column));
    const int old_count = XMI.RLEN(row);
    const double multiplier = Pivot_Col_To_L();

    for (int slot = 1; slot < XMI.LJPIVR; ++slot) {
        XMI.LISC(slot) = XMI.IC(XMI.LKLUF + slot);
        XMI.MMAT(slot) = XMI.AMAT(XMI.LKLUF + slot);
    }
    Pending_Updates pending(XMI.LISC, XMI.HLP3, XMI.MMAT, XMI.LJPIVR - 1);
    update_row(row, multiplier, pending);
    if (pending.count() > 0) fill_row(row, multiplier, pending);
    if (XMI.failed()) return;
    refile_updated_row(row, old_count);
    if (XMI.LKDUMM != 0 && report_set_markers(XMI, XMI.HLP3, "PIV_2_BY_P: INDC(")) Xosyse(XMI, column_markers_left_set);
}

void Sparse_Pivots::update_row(int row, double multiplier, Pending_Updates& pending) {
    const Index_Range entries = row_entries(XMI, row);
    for (int position = entries.last; position >= entries.first && pending.count() > 0; --position) {
        const int column = XMI.IC(position);
        XMI.RVGTHC += XMI.CLEN(column);
        if (!pending.contains(column)) continue;
        const int old_count = XMI.CLEN(column) + 1;
        const double u_value = pending.take(column);
        const double old_value = row_file_value(XMI, position);
        const double value = old_value - multiplier * u_value;
        update_maximum(column, value, std::max(std::abs(old_value), std::abs(u_value)));
        update_element(XMI.R2CP(position), column, value);
        refile_shortened_column(column, old_count, /*always_move=*/false);
    }
}

/// In each column the fill takes the position that the pivot row has given up, so the column keeps its count.
void Sparse_Pivots::fill_row(int row, double multiplier, Pending_Updates& pending) {
    pending.clear_markers();
    files_.Make_Room_In_Row(row, pending.count());
    if (XMI.failed()) return;
    XMI.RLEN(row) -= pending.count();
    for (int slot = 1; slot <= pending.count(); ++slot) {
        const int column = XMI.LISC(slot);
        const double value = -multiplier * XMI.MMAT(slot);
        update_maximum(column, value, std::abs(XMI.MMAT(slot)));
        if (!add_fill(row, column, value)) {
            refile_shortened_column(column, XMI.CLEN(column) + 1, /*always_move=*/true);
        } else if (XMI.LSSEMI) {
            XMI.MACT(column) = XMI.MLOW(column) = 0;
        }
    }
}

/// The count of the updated row is not final yet; refile_updated_row brings it into the keys.
void Sparse_Pivots::refile_shortened_column(int column, int old_count, bool always_move) {
    if (XMI.LSSEMI || is_dense_column(XMI, column)) {
        lists_.Refile_Col(column, old_count, /*row_count=*/0, /*rescan=*/false);
    } else if (XMI.MACT(column) == 0 || XMI.CLEN(column) < 2) {
        lists_.move_column_to_count_list(column, old_count);
    } else {
        const int key = lists_.rescale_key(column, old_count, XMI.Integer_Limit);
        if (always_move || key != XMI.MACT(column)) lists_.move_column_to_m_list(column, old_count, key);
    }
}

void Sparse_Pivots::refile_updated_row(int row, int old_count) {
    const int count = XMI.RLEN(row);
    // In semi-dense mode the row's unkeyed columns stay in their count lists: the search of that mode visits only
    // the count lists, so a column moved to an M-list there could no longer be found.
    if (XMI.LSSEMI || count < 2) return lists_.Refile_Row(row, old_count);
    if (XMI.MROW(row) != 0) {
        lists_.key_unkeyed_columns(row);
    } else if (count <= XMI.LKCRRC) {
        return lists_.Refile_Row(row, old_count);  // scans it
    } else if (count != old_count) {
        lists_.move_row_to_count_list(row, old_count);
    }
    revise_keys_in_row(row);
}

void Sparse_Pivots::revise_keys_in_row(int row) {
    ++lists_.scans.updated_rows;
    XMI.RVREV2 += XMI.RLEN(row);
    for (const int position : row_entries(XMI, row)) {
        const int column = XMI.IC(position);
        if (XMI.MACT(column) <= 0) continue;
        const int count = markowitz_count(XMI, row, column);
        XMI.MLOW(column) = std::min(XMI.MLOW(column), count);
        const int key = XMI.CLOK(column) == 0 ? XMI.MLOW(column) : count;
        if (key < XMI.MACT(column) && lists_.may_be_acceptable(position)) lists_.lower_key(column, key);
    }
}

}  // namespace xolner::lu
