/*
 * Keeps the free columns, the row lists and the rows sorted by count in step while the presolve
 * takes rows and columns away. build sets everything up from LW; after that a free column leaves
 * the lists through Xormcl, which unlinks each element and moves its row down one bucket, so
 * nothing is sorted again. Assign_Pivot and append_pivot record pivots in RNTO and CBTO but leave
 * the lists alone, so the row and the column have to be taken out by separate calls. Apart from
 * Ktri and `previous_`, the state lives in XMI.
 */
#include "feasibility/presolve_structure.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/vector_printers.hpp"
#include "messages/line_store.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

/// Puts a row at a position of a permutation, in exchange for the row that is there.
void exchange_into(Integer_Vector& row_at, Integer_Vector& position_of, int row, int position) {
    // Both arrays have to be swapped together to stay inverse to each other. With rows 1, 2, 3 in
    // order, putting row 3 at position 1 gives 3, 2, 1. If the row is already there, both swaps do
    // nothing.
    const int displaced = row_at(position);
    std::swap(row_at(position), row_at(position_of(row)));
    std::swap(position_of(row), position_of(displaced));
}

}  // namespace

double Row_Scale(const Xolner_Model_Information& XMI, int row) {
    double scale = std::max({1.0, std::abs(XMI.RHSV(row)), std::abs(XMI.XSOL(XMI.LJNSTR + row))});
    for (const int entry : row_elements(XMI, row)) {
        scale = std::max(scale, std::abs(XMI.RJAC(entry) * XMI.XSOL(XMI.RCNU(entry))));
    }
    return scale;
}

// Leaves RNTO and ROTN as they are. They must already be inverse permutations, since pivots are
// placed by exchanges.
void Presolve_Structure::build() {
    Ktri = 0;
    XMI.RCNT.fill(0);
    XMI.STRW.fill(0);
    XMI.RLNK.fill(0);
    previous_.assign(static_cast<std::size_t>(XMI.RLNK.length()) + 1, 0);
    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        if (XMI.LW(column) == 0) continue;
        for (const int element : column_elements(XMI, column)) {
            const int row = XMI.RNUM(element);
            // Each element goes to the front of its row's list. Because the columns are visited in
            // ascending order, the lists run from the highest column to the lowest.
            const int next = std::exchange(XMI.STRW(row), element);
            XMI.RLNK(element) = next;
            if (next > 0) previous_[next] = element;
            ++XMI.RCNT(row);
        }
    }
    sort_rows_by_count();
}

/// Rows with equal counts come in decreasing order. HLP2 links them on the way.
void Presolve_Structure::sort_rows_by_count() {
    // In the first pass PSTR(c + 1) heads a chain of the rows with count c. The second reads each
    // head just as it replaces it with the bucket's first position. Counts 2, 1, 2 for rows 1 to 3
    // give PROW = 2, 3, 1 with PSTR(2) = 1 and PSTR(3) = 2. An empty bucket gets the start of the
    // next one.
    XMI.PSTR.fill(0);
    for (int row = 1; row <= XMI.LJNROW; ++row) XMI.HLP2(row) = std::exchange(XMI.PSTR(XMI.RCNT(row) + 1), row);

    int position = 1;
    for (int bucket = 1; bucket <= XMI.PSTR.length(); ++bucket) {
        for (int row = std::exchange(XMI.PSTR(bucket), position); row != 0; row = XMI.HLP2(row)) {
            XMI.PROW(position) = row;
            XMI.PINV(row) = position++;
        }
    }
}

/// The row becomes the first of its bucket, and then the last of the bucket below.
void Presolve_Structure::Move_Row_Down(int row) {
    // The increment hands the bucket's first place to the bucket below, so one exchange is enough.
    // The count must be at least 0 here. From 0 it is PSTR(1) that advances, which puts the row
    // among those that have left.
    exchange_into(XMI.PROW, XMI.PINV, row, XMI.PSTR(XMI.RCNT(row) + 1)++);
    --XMI.RCNT(row);
}

// A row with count c makes c + 1 moves, one through each bucket below it. Its list stays linked
// and can still be walked.
void Presolve_Structure::drop_row(int row) {
    while (XMI.RCNT(row) >= 0) Move_Row_Down(row);
}

/// The element keeps its own link, so that a walk along the list can go on from it.
void Presolve_Structure::unlink(int row, int element) {
    const int before = previous_[element];
    const int next = XMI.RLNK(element);
    (before > 0 ? XMI.RLNK(before) : XMI.STRW(row)) = next;
    // Without this, a later removal of `next` would write its link into an element that has
    // already left.
    if (next > 0) previous_[next] = before;
}

void Presolve_Structure::Xormcl(int column, int pivot_row, bool store) {
    XMI.LW(column) = 0;
    const int entries_before = XMI.LKLFPR;
    for (const int element : column_elements(XMI, column)) {
        const int row = XMI.RNUM(element);
        // Entries are stored for rows that have left as well; just the count and the list below
        // depend on RCNT.
        if (store && row != pivot_row) {
            ++XMI.LKLFPR;
            XMI.LROW(XMI.LKLFPR) = row;
            XMI.LPIV(XMI.LKLFPR) = pivot_row;
        }
        if (XMI.RCNT(row) >= 0) {
            Move_Row_Down(row);
            unlink(row, element);
        }
    }
    // A column without stored entries is not counted. LSOR(LKLFCN + 1) is one past the last entry,
    // and so the start of the next column.
    if (XMI.LKLFPR > entries_before) {
        ++XMI.LKLFCN;
        XMI.LSOR(XMI.LKLFCN + 1) = XMI.LKLFPR + 1;
    }

    if (XMI.LOTRIA > 2) {
        to_document(XMI, Spacing::line, " New row-representation of the Jacobian:");
        Xopvjl(XMI, XMI.STRW);
        Xopvjl(XMI, XMI.RLNK);
    }
}

void Presolve_Structure::Xormrw(int row, int keep) {
    if (XMI.LOTRIA > 1) to_document(XMI, Spacing::line, "Calling Xormrw with row", row, " and critical column", keep);
    // Must come first. Otherwise RWCL would go on naming a column that the loop fixes, and a later
    // release would set it free again.
    release(row);
    // An element keeps its link when it leaves the list.
    for (int element = XMI.STRW(row); element > 0; element = XMI.RLNK(element)) {
        const int column = XMI.CNUM(element);
        if (column == keep) continue;
        if (XMI.LOTRIA > 1) {
            to_document(XMI, Spacing::line, "Calling Xormcl to remove column", column, " from row", row);
        }
        Xormcl(column, row, /*store=*/false);
    }
}

// The column stays in the row lists, so no count changes. RWCL has room for one column: an earlier
// reservation has to be released first, or its column stays at LW = 0 with no row to free it.
void Presolve_Structure::reserve(int row, int column) {
    XMI.LW(column) = 0;
    XMI.RWCL(row) = column;
}

// RWCL also holds assigned columns, so a call for a row that already has its pivot would free that
// pivot's column.
void Presolve_Structure::release(int row) {
    if (XMI.RWCL(row) <= 0) return;
    XMI.LW(XMI.RWCL(row)) = 1;
    XMI.RWCL(row) = 0;
}

void Presolve_Structure::move_to_position(int row, int position) {
    exchange_into(XMI.RNTO, XMI.ROTN, row, position);
}

// The row must not be a pivot yet; the exchange would put another row in its old place among the
// first Ktri.
int Presolve_Structure::append_pivot(int row, int column) {
    move_to_position(row, ++Ktri);
    XMI.RWCL(row) = column;
    XMI.CBTO(Ktri) = column;
    return Ktri;
}

void Presolve_Structure::Assign_Pivot(int row, int column, bool pre_triangular) {
    const int position = append_pivot(row, column);
    // This is where Xormcl will store the column's first entry if it runs next; afterwards LKLFPR
    // has moved past it. The length leaves out the pivot element, which Xormcl does not store
    // either.
    XMI.CSTR(position) = XMI.LKLFPR + 1;
    XMI.CLEN(position) = column_length(XMI, column) - 1;
    XMI.RLEN(row) = 1;
    XMI.LW(column) = 0;
    XMI.LW(XMI.LJNSTR + row) = 0;
    XMI.BASC(column) = pre_triangular ? status::triangular : status::basic;
    // XSOL must hold the final value by now, because all four bounds collapse onto it.
    if (pre_triangular) XMI.IMIN(column) = XMI.TMIN(column) = XMI.IMAX(column) = XMI.TMAX(column) = XMI.XSOL(column);
}

void Presolve_Structure::mark_rows_of(int column) {
    for (const int element : column_elements(XMI, column)) XMI.HLP1(XMI.RNUM(element)) = 1;
}

int Presolve_Structure::evaluate_marked_rows(int least, int most) {
    int last = Ktri;
    // The moves change RNTO and not PROW, so the range being walked stays put. With Ktri = 4 and
    // three marked rows, positions 5 to 7 are evaluated; with none marked, the range is empty and
    // the result is Ktri. Marks on rows with other counts remain for a later call.
    for (int place = begin(least); place < end(most); ++place) {
        const int row = XMI.PROW(place);
        if (std::exchange(XMI.HLP1(row), 0) > 0) move_to_position(row, ++last);
    }
    if (XMI.LOTRIA > 1) to_document(XMI, Spacing::line, "Calling Xonst3(", Ktri + 1, ",", last, ")");
    Xonst3(XMI, /*full=*/true, Ktri + 1, last);
    return last;
}

}  // namespace xolner
