// The bump is upper Hessenberg: the spike is its last column, and every other column has its old diagonal in the row of
// the next step. The passes here change only RNTO and CNTO of the permutations.

#include <algorithm>
#include <cmath>
#include <utility>

#include "basis/lu_updater.hpp"
#include "core/vector_printers.hpp"
#include "messages/error_reports.hpp"

namespace xolner {
namespace {

// System errors: the entry of a singleton is not where the Hessenberg form puts it.
constexpr int column_singleton_not_in_row = 73;
constexpr int row_singleton_not_in_row = 83;
constexpr int column_singleton_not_in_column = 84;
constexpr int row_singleton_not_in_column = 85;

// Counts the entries of a row or column whose index is marked and stops at the second. Entries
// outside the bump are unmarked and do not count, so a long line can still be a singleton. A line
// without marked entries gives false too.
bool has_one_marked_entry(const U_File& file, int line, View<const int> marks) {
    int count = 0;
    for (int t = file.start(line), end = file.end(line); t < end && count < 2; ++t) count += marks(file.index(t)) != 0;
    return count == 1;
}

void report_extent(Xolner_Model_Information& XMI, const U_File& file, int line) {
    to_document(XMI, Spacing::line, "Istr=", file.start(line), " and Iend=", file.end(line) - 1);
}

/// Moves the last `count` of the steps first..last to the front, in reverse order.
void reverse_to_front(const Integer_Vector& order, int first, int last, int count) {
    int* const begin = &order(first);
    int* const end = begin + (last - first + 1);
    // With steps a b c d e and a count of 2, the rotation gives d e a b c and the reversal e d a b
    // c. The step taken first thus ends up foremost.
    std::rotate(begin, end - count, end);
    std::reverse(begin, begin + count);
}

/// Moves the first `count` of the steps first..last to the end, in reverse order.
void reverse_to_end(const Integer_Vector& order, int first, int last, int count) {
    int* const begin = &order(first);
    int* const end = begin + (last - first + 1);
    // With steps a b c d e and a count of 2, the rotation gives c d e a b and the reversal c d e b
    // a, so the step taken first ends up last.
    std::rotate(begin, begin + count, end);
    std::reverse(end - count, end);
}

}  // namespace

/// Takes columns with a single entry in the bump from its end to its front. Leaves the bump's rows marked in HLPZ.
bool Lu_Updater::Hess_Col_Singletons() {
    for (int step = first_; step <= last_; ++step) XMI.HLPZ(XMI.RNTO(step)) = 1;

    int found = 0;
    // The scan stops at the first column that is no singleton, so the columns taken are the
    // unbroken run at the end of the bump that the reordering below relies on.
    for (int step = last_; step >= first_ && has_one_marked_entry(columns_, XMI.CNTO(step), XMI.HLPZ); --step) {
        const int row = XMI.RNTO(step);
        const int column = XMI.CNTO(step);
        // The column one step earlier has its old diagonal in this row. Without the mark that
        // entry no longer counts, so taking one column can make its neighbour a singleton.
        XMI.HLPZ(row) = 0;
        const bool in_column = columns_.make_first(column, row);
        // The pivot must lead both copies of U, since the diagonal is read from the first place.
        // The row copy is tried only if the column copy had the entry, so in_column tells which
        // copy to report.
        if (!in_column || !rows_.make_first(row, column)) {
            to_document(XMI, Spacing::line, "Singular column", column, " not found in row", row,
                        in_column ? " in row copy." : " in column copy.");
            report_extent(XMI, in_column ? rows_ : columns_, in_column ? row : column);
            Xosyse(XMI, in_column ? column_singleton_not_in_row : column_singleton_not_in_column);
            return false;
        }
        // This must follow make_first on the row, because the test reads the pivot as the row's
        // diagonal.
        if (!singleton_is_acceptable(row, column, /*is_column_singleton=*/true)) return false;
        ++found;
    }
    if (found > 0) {
        // Rows and columns get the same reordering, so each pivot stays on the diagonal. A column
        // taken later may have entries in rows taken earlier, and these now stand above its
        // diagonal. With steps 4 to 9 and two found, the bump becomes 6 to 9.
        reverse_to_front(XMI.RNTO, first_, last_, found);
        reverse_to_front(XMI.CNTO, first_, last_, found);
        first_ += found;
    }
    trace_update(XMI, 1, "Number of Hessenberg single col=", found);
    return true;
}

/// Takes rows with a single entry in the bump from its front to its end. HLPZ marks the bump's columns.
bool Lu_Updater::Hess_Row_Singletons() {
    int found = 0;
    // The last step is never taken here, so a bump that enters with at least one step keeps at
    // least one.
    for (int step = first_; step < last_ && has_one_marked_entry(rows_, XMI.RNTO(step), XMI.HLPZ); ++step) {
        const int row = XMI.RNTO(step);
        const int column = XMI.CNTO(step);
        // The row of the next step has its old diagonal in this column, and from now on that entry
        // does not count.
        XMI.HLPZ(column) = 0;
        const bool in_row = rows_.make_first(row, column);
        if (in_row && !singleton_is_acceptable(row, column, /*is_column_singleton=*/false)) return false;
        if (!in_row || !columns_.make_first(column, row)) {
            to_document(XMI, Spacing::line, "Singular column", column, " not found in row", row,
                        in_row ? " in column structure." : " in row structure.");
            report_extent(XMI, in_row ? columns_ : rows_, in_row ? column : row);
            if (!in_row) Xoppjl(XMI, XMI.IC, rows_.start(row) - 1, rows_.length(row));
            Xosyse(XMI, in_row ? row_singleton_not_in_column : row_singleton_not_in_row);
            return false;
        }
        ++found;
    }
    if (found > 0) {
        // A row taken later may still have entries in columns taken earlier. As those columns go
        // behind it, the entries lie right of its diagonal and no elimination is needed.
        reverse_to_end(XMI.RNTO, first_, last_, found);
        reverse_to_end(XMI.CNTO, first_, last_, found);
        last_ -= found;
    }
    trace_update(XMI, 1, "Number of Hessenberg single row=", found);
    return true;
}

// Tests a pivot that make_first has already put at the head of its row: first its own size, where
// a value equal to Pivmin is rejected, then its size against the other elements of the row.
bool Lu_Updater::singleton_is_acceptable(int row, int column, bool is_column_singleton) {
    const double pivot = rows_.diagonal(row);
    if (std::abs(pivot) <= Pivmin) {
        trace_update(XMI, 1, "Hessenberg switch singular.");
        if (is_column_singleton) {
            trace_update(XMI, 1, "Singular column", column, " in row", row);
        } else {
            trace_update(XMI, 1, "Singular row", row, " in column", column);
        }
        trace_update(XMI, 1, "Pivot=", pivot);
        return fail(Failure::pivot);
    }
    return growth_is_tolerable(is_column_singleton ? "Position 2: Umax=" : "Position 6: Umax=",
                               rows_.largest_off_diagonal(row), std::abs(pivot));
}

/// The first row goes to the end, which puts the others on their diagonals, and is eliminated against them.
bool Lu_Updater::Hess_Elimination() {
    // The row pass has unmarked the columns it took, so clearing the remaining steps leaves no
    // bump column marked in HLPZ.
    for (int step = first_; step <= last_; ++step) XMI.HLPZ(XMI.CNTO(step)) = 0;
    // Rows r1 r2 r3 r4 against columns c1 to c4 become r2 r3 r4 r1. Row r2 now meets its old
    // diagonal in c1, and r1 is the spike row.
    reverse_to_end(XMI.RNTO, first_, last_, 1);
    if (!choose_first_pivot_row()) return false;

    Spike_Row spike(XMI);
    spike.Load_Spike_Row(XMI.RNTO(last_));
    for (int step = first_; step < last_; ++step) {
        if (!eliminate_step(spike, step)) return false;
    }
    return finish_last_step(spike);
}

// Takes the magnitudes of the two possible pivots of a step. Only the larger must lie from Pivmin
// to Uumax, because a tiny or absent one can be passed over in favour of the other.
bool Lu_Updater::candidates_are_acceptable(double diagonal, double entry, const char* small_label,
                                           const char* large_label) {
    const double larger = std::max(diagonal, entry);
    if (larger < Pivmin) {
        trace_update(XMI, 1, small_label, larger, " and pivmin=", Pivmin);
        return fail(Failure::pivot);
    }
    if (larger > Uumax) {
        trace_update(XMI, 1, large_label, larger, " and Uumax=", Uumax);
        return fail(Failure::growth);
    }
    return true;
}

/// An interchange at the first step is made before the spike row is loaded, where it costs nothing.
bool Lu_Updater::choose_first_pivot_row() {
    const int column = XMI.CNTO(first_);
    const int row = XMI.RNTO(first_);
    const int spike_row = XMI.RNTO(last_);
    const int position = rows_.find(spike_row, column);
    const double diagonal = rows_.length(row) == 0 ? 0.0 : std::abs(rows_.diagonal(row));
    const double entry = position == 0 ? 0.0 : std::abs(rows_.value(position));
    if (!candidates_are_acceptable(diagonal, entry, "1: Pivot=", "5: Largest element=")) return false;

    // The shorter row makes less fill, so it is the pivot row unless its element is much the smaller.
    bool interchange = diagonal < entry;
    // If either element is below Pivmin, the larger one wins whatever the row lengths. Otherwise,
    // with RTPIIR at 0.1, a diagonal of 2 and an entry of 5, a shorter diagonal row stays because
    // 2 is not below 0.5, while a shorter spike row takes over because 0.2 is below 5. Rows of
    // equal length go by size alone.
    if (diagonal >= Pivmin && entry >= Pivmin) {
        if (rows_.length(row) < rows_.length(spike_row)) interchange = diagonal < XMI.RTPIIR * entry;
        if (rows_.length(row) > rows_.length(spike_row)) interchange = XMI.RTPIIR * diagonal < entry;
    }
    if (!interchange) return true;

    trace_update(XMI, 2, "A priori swap.");
    trace_update(XMI, 2, "Pivot1: Row=", row, " Value=", diagonal, " Rl=", rows_.length(row));
    trace_update(XMI, 2, "Pivot2: Row=", spike_row, " Value=", entry, " Rl=", rows_.length(spike_row));
    // The entry has to lead its row before the growth test, which compares it with the
    // off-diagonal elements.
    if (!rows_.make_first(spike_row, column)) return fail(Failure::pivot);
    if (!growth_is_tolerable("Position 7: Umax=", rows_.largest_off_diagonal(spike_row), entry)) return false;
    const bool after_first = columns_.find(column, spike_row) > columns_.start(column);
    if (!after_first || !columns_.make_first(column, spike_row)) return fail(Failure::pivot);
    std::swap(XMI.RNTO(first_), XMI.RNTO(last_));
    return true;
}

// Chooses between the row on the diagonal and the loaded spike row as pivot row of this step, then
// removes the spike row's entry in the step's column. The steps must run in rising order, as each
// changes the spike row that the next one reads.
bool Lu_Updater::eliminate_step(Spike_Row& spike, int step) {
    const int column = XMI.CNTO(step);
    const int row = XMI.RNTO(step);
    const double diagonal = std::abs(rows_.diagonal(row));
    const double entry = std::abs(spike(column));
    if (XMI.LOUPDT > 1) {
        trace_update(XMI, 2, "Eliminating in column", column, " LKLFIL=", XMI.LKLFIL);
        trace_update(XMI, 2, "LKROWF=", XMI.LKROWF, " LKCOLF=", XMI.LKCOLF, " and indx=", step);
        trace_update(XMI, 2, "Pivot1: Row=", row, " Value=", diagonal, " Rl=", rows_.length(row));
        if (XMI.LOUPDT > 2) Print_U_Row(XMI, row);
        trace_update(XMI, 2, "Pivot2: Row=", XMI.RNTO(last_), " Value=", entry, " Rl=", spike.length());
        if (XMI.LOUPDT > 2) spike.Print_Spike_Row();
    }
    // The diagonal is taken from the first place of the row, so a row led by another column would
    // give a wrong pivot.
    if (const int start = rows_.start(row); rows_.index(start) != column) {
        to_document(XMI, Spacing::line, "Error. Icolp=", column, " Irowp=", row, " Rs=", start,
                    " Ic=", rows_.index(start));
        return fail(Failure::pivot);
    }
    if (!candidates_are_acceptable(diagonal, entry, "2: Pivot=", "6: Largest element=")) return false;

    bool interchange = diagonal < entry;
    if (diagonal >= Pivmin && entry >= Pivmin) {
        // Unlike at the first step, rows of equal length favour the row already in place, since an
        // interchange here means storing one spike row and loading another.
        interchange =
            rows_.length(row) > spike.length() ? XMI.RTPIIR * diagonal < entry : diagonal < XMI.RTPIIR * entry;
    }
    if (interchange && !interchange_rows(spike, step)) return false;
    return eliminate_entry(spike, step);
}

/// The spike row takes the step, and the row that had it is eliminated from here on.
bool Lu_Updater::interchange_rows(Spike_Row& spike, int step) {
    const int column = XMI.CNTO(step);
    if (!growth_is_tolerable("Position 3: Umax=", spike.largest_other_than(column), std::abs(spike(column)))) {
        return false;
    }
    // The spike row must be stored before the next one is loaded, with this column as its pivot.
    if (!spike.Store_Spike_Row(column)) return fail(Failure::memory);
    if (XMI.failed()) return false;
    // The swap comes before the load, so that RNTO(last_) already names the displaced row.
    std::swap(XMI.RNTO(step), XMI.RNTO(last_));
    spike.Load_Spike_Row(XMI.RNTO(last_));
    if (XMI.LOUPDT > 2) {
        trace_update(XMI, 3, "Swap of rows");
        spike.Print_Spike_Row();
        Print_U_Row(XMI, XMI.RNTO(step));
    }
    return true;
}

// Reads the pivot row afresh from RNTO, as an interchange may just have changed it.
bool Lu_Updater::eliminate_entry(Spike_Row& spike, int step) {
    const int column = XMI.CNTO(step);
    const int pivot_row = XMI.RNTO(step);
    if (!spike.has(column)) {
        trace_update(XMI, 3, "Pivot in Row", pivot_row, " L=structural zero");
        return true;
    }
    // An entry of 3 over a diagonal of 4 gives 0.75, and 0.75 times the pivot row is subtracted
    // from the spike row.
    const double multiplier = spike(column) / rows_.diagonal(pivot_row);
    trace_update(XMI, 3, "Pivot in Row", pivot_row, " L=", multiplier);
    // For a negligible multiplier the entry is simply dropped. Neither L nor the rest of the spike
    // row changes, so the two stay in step.
    if (std::abs(multiplier) <= std::max(XMI.RTMINA, XMI.RTEPSM)) {
        trace_update(XMI, 3, "L element not stored - too small.");
    } else {
        if (!record_row_operation(multiplier, XMI.RNTO(last_), pivot_row)) return fail(Failure::memory);
        spike.subtract(multiplier, pivot_row);
    }
    if (!XMI.failed()) spike.Remove_From_Spike_Row(column);
    return !XMI.failed();
}

/// Appends to the L file, or returns false for lack of room.
bool Lu_Updater::record_row_operation(double multiplier, int target_row, int pivot_row) {
    // The last position of LMAT stays unused: with a length of 100, position 99 is the last one
    // filled.
    if (XMI.LKLFIL + 1 >= XMI.LMAT.length()) {
        trace_update(XMI, 1, "Insufficient memory to save in L");
        return false;
    }
    const int position = ++XMI.LKLFIL;
    XMI.LMAT(position) = multiplier;
    XMI.LROW(position) = target_row;
    XMI.LPIV(position) = pivot_row;
    // Successive operations on one target row form a group, and LSTR holds where each group
    // starts. If positions 41 and 42 change row 7 and position 43 changes row 3, LSTR receives 41
    // and 43. An interchange changes the target row and so opens a new group.
    if (target_row == open_group_row_) return true;

    // Stopping one short keeps a place in LSTR for the end mark that finish_last_step writes
    // behind the last group.
    if (XMI.LKLSTR + 1 >= XMI.LSTR.length()) {
        trace_update(XMI, 1, "Insufficient memory in Lstr");
        return false;
    }
    XMI.LSTR(++XMI.LKLSTR) = position;
    open_group_row_ = target_row;
    return true;
}

// Only the spike row is left, so there is no second candidate and its element in the last column
// must pass every test itself.
bool Lu_Updater::finish_last_step(Spike_Row& spike) {
    const int column = XMI.CNTO(last_);
    const double pivot = std::abs(spike(column));
    trace_update(XMI, 2, "Processing last row=", XMI.RNTO(last_), " col=", column, " indx=", last_,
                 " and ele=", spike(column));
    if (XMI.LOUPDT > 2) spike.Print_Spike_Row();

    // Written as a negation so that a pivot that is not a number fails as well.
    if (!(pivot >= Pivmin)) {
        trace_update(XMI, 1, "3: Pivot=", pivot, " and pivmin=", Pivmin);
        return fail(Failure::pivot);
    }
    if (pivot > Uumax) {
        trace_update(XMI, 1, "4: Pivot=", pivot, " and Uumax=", Uumax);
        return fail(Failure::growth);
    }
    if (!growth_is_tolerable("Position 5: Umax=", spike.largest_other_than(column), pivot)) return false;
    if (!spike.Store_Spike_Row(column)) return fail(Failure::memory);
    // Marks the end of the last group. LKLSTR is not raised, so the next group to be opened takes
    // over this place.
    XMI.LSTR(XMI.LKLSTR + 1) = XMI.LKLFIL + 1;
    return !XMI.failed();
}

}  // namespace xolner
