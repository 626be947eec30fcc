/*
 * Recomputes the factors L and U row by row within a known pattern, and strips tiny elements from
 * them. A Reinversion object lives for one Xorinv call: it builds its index lists if LSRILS asks
 * for them, then takes each pivot step in turn, spreading the row of the basis over NWK1,
 * eliminating with earlier rows of U, and storing and testing the rest. Xormzu and Xormzl shrink
 * the files in place and thereby destroy the pattern that a reinversion relies on. The lists stay
 * in the record between calls until discard_reinversion_lists removes them.
 */
#include "basis/reinversion.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "basis/pretriangular_factors.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "lu/index_ranges.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"
#include "record/index_range.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int element_missing_in_column = 80;
constexpr int column_copy_out_of_order = 88;

// Works directly on the record's factor arrays, so a run that returns false has already
// overwritten part of them. LCL and CSTR serve as moving cursors during a run and hold their
// proper values again once the last step is done.
class Reinversion {
public:
    explicit Reinversion(Xolner_Model_Information& record)
        : XMI(record),
          steps_{record.LKNPRE + 1, record.LJNROW},
          Pivmin(std::max(0.1 * record.RTPIVI, record.RTPIVA)),
          Lmax(2.0 / record.RTPIIR),
          Umax(std::max(2.0 * record.RTUMAX, record.RTUMXF)) {}

    bool run();

private:
    bool build_lists();
    void locate_l_columns();
    void list_l_by_rows();
    void sort_l_columns();

    // The row in hand is in NWK1, by basis column.
    void scatter_row(int row);
    bool eliminate(int step, int row);
    bool store_row(int step, int row);
    bool row_is_stable(int step, int row, double largest);
    void report_misplaced_element(int step, int row, int position);

    Index_Range multipliers_in_row(int row) const { return {XMI.SLRW(row), XMI.SLRW(row) + XMI.LRL(row) - 1}; }

    template <class... Items>
    void trace(const Items&... items) {
        if (XMI.LOINVL > 0) to_document(XMI, Spacing::line, items...);
    }

    Xolner_Model_Information& XMI;
    const Index_Range steps_;  // all but the fixed pre-triangular ones
    // A tenth of RTPIVI, but at least RTPIVA: with 0.01 and 0.0001 the bound is 0.001.
    const double Pivmin;       // a pivot must be larger than this
    // Twice the reciprocal of RTPIIR, so a value of 0.1 there allows multipliers up to 20 in size.
    const double Lmax;         // the largest multiplier
    const double Umax;         // the largest ratio of an element of U to the pivot of its row
};

bool Reinversion::run() {
    Xolsck(XMI, /*refresh=*/true);
    if (XMI.failed()) return false;
    if (XMI.LOINVL > 1) {
        trace("Entering Xorinv. Pivmin=", E(16, 8, Pivmin), " Lmax=", E(16, 8, Lmax), " and Umax=", E(16, 8, Umax),
              " RTPIVI=", E(16, 8, XMI.RTPIVI));
    }
    if (XMI.LSRILS && !build_lists()) return false;

    // The columns of L are filled from their starts, and those of U from their ends, which brings CSTR back.
    XMI.LCL.fill(0);
    XMI.NWK1.fill(0.0, XMI.LJNROW);
    // A column with CSTR=10 and CLEN=3 starts at 13, and store_row then fills 12, 11 and 10. The
    // diagonal belongs to the column's last row in pivot order, so it ends up first.
    for (const int step : steps_) XMI.CSTR(XMI.CNTO(step)) += XMI.CLEN(XMI.CNTO(step));
    // NWK1 must be zero between rows. Elimination and storing clear the places they read, which
    // covers the row just as long as it has no element outside the pattern of L and U.
    for (const int step : steps_) {
        const int row = XMI.RNTO(step);
        scatter_row(row);
        if (!eliminate(step, row) || !store_row(step, row)) return false;
    }
    return true;
}

bool Reinversion::build_lists() {
    Temporary_Vectors lists(XMI);
    lists.define(XMI.OCBC, XMI.LJNCOL);
    for (Integer_Vector* list : {&XMI.SLRW, &XMI.SLCL, &XMI.LRL, &XMI.LCL}) lists.define(*list, XMI.LJNROW);
    lists.define(XMI.LCOL, XMI.LROW.length());
    if (XMI.failed()) return false;
    if (!XMI.LSSPAC) {
        trace(" Reinversion failed. Insufficient memory.");
        return false;
    }
    lists.keep();
    // Cleared after the tests for room, so that a failed attempt leaves the lists marked as still
    // to be built.
    XMI.LSRILS = false;

    // The order is fixed: the first call counts the multipliers per row, the second turns those
    // counts into starts, and the third walks the finished row lists.
    locate_l_columns();
    list_l_by_rows();
    sort_l_columns();
    XMI.OCBC.fill(XMI.LJNROW + 1);
    for (const int step : steps_) XMI.OCBC(XMI.CBTO(step)) = XMI.CNTO(step);
    return true;
}

/// Sets SLCL and LCL, and counts the multipliers of each row in LRL.
void Reinversion::locate_l_columns() {
    for (const Integer_Vector* list : {&XMI.SLCL, &XMI.LCL, &XMI.LRL}) list->fill(0);
    for (int l_column = XMI.LKLFCN + 1; l_column <= XMI.LKLORG; ++l_column) {
        const int start = XMI.LSOR(l_column);
        const int end = XMI.LSOR(l_column + 1);
        // An empty column has to be skipped before LPIV(start) is read, as that element belongs to
        // the column after it.
        if (start == end) continue;
        // From the column's pivot row to its step, and from the step to the basis column.
        const int column = XMI.CNTO(XMI.ROTN(XMI.LPIV(start)));
        XMI.SLCL(column) = start;
        XMI.LCL(column) = end - start;
        for (int t = start; t < end; ++t) ++XMI.LRL(XMI.LROW(t));
    }
}

// A counting sort. With LKLFPR=4 and rows of 2, 0 and 3 multipliers in pivot order, the starts are
// 5, 7 and 7. LRL is zeroed on the way, serves as the fill cursor, and so ends as the count again.
// Taking the columns in pivot order puts each row's entries in the order in which elimination
// needs them.
void Reinversion::list_l_by_rows() {
    int next = XMI.LKLFPR + 1;
    for (const int step : steps_) {
        const int row = XMI.RNTO(step);
        XMI.SLRW(row) = next;
        next += std::exchange(XMI.LRL(row), 0);
    }
    for (const int step : steps_) {
        const int column = XMI.CNTO(step);
        for (int t = XMI.SLCL(column); t < XMI.SLCL(column) + XMI.LCL(column); ++t) {
            const int row = XMI.LROW(t);
            XMI.LCOL(XMI.SLRW(row) + XMI.LRL(row)++) = column;
        }
    }
}

/// Puts the rows of each L column in pivot order, which is the order in which their multipliers are computed.
void Reinversion::sort_l_columns() {
    // LCL becomes a cursor and grows back to the count. Just LROW is rearranged: the values in
    // LMAT do not match it until eliminate has written them anew.
    XMI.LCL.fill(0);
    for (const int step : steps_) {
        const int row = XMI.RNTO(step);
        for (const int entry : multipliers_in_row(row)) {
            const int column = XMI.LCOL(entry);
            XMI.LROW(XMI.SLCL(column) + XMI.LCL(column)++) = row;
        }
    }
}

/// The elements of variables without a basis column land in NWK1(LJNROW + 1), which is never read.
void Reinversion::scatter_row(int row) {
    for (const int e : row_elements(XMI, row)) XMI.NWK1(XMI.OCBC(XMI.RCNU(e))) = XMI.RJAC(e);
    // The slack of this row has a single element, 1. If it has no basis column here, it lands in
    // the unread place too.
    XMI.NWK1(XMI.OCBC(XMI.LJNSTR + row)) = 1.0;
}

// Turns the row's elements below the diagonal into multipliers, earliest pivot first. Each is
// final when its turn comes, because the pivots before it have already made their subtractions.
// With 6 in the row, a pivot of 2 and a further element 4 in the pivot row, the multiplier is 3
// and 12 is taken off in that element's column.
bool Reinversion::eliminate(int step, int row) {
    const View<double> work = XMI.NWK1;
    const View<const double> u_value = XMI.AMAT;
    const View<const int> u_column = XMI.IC;
    for (const int entry : multipliers_in_row(row)) {
        const int column = XMI.LCOL(entry);
        const auto [diagonal, last] = lu::row_entries(XMI, XMI.RNTO(XMI.COTN(column)));
        const double multiplier = std::exchange(work(column), 0.0) / u_value(diagonal);
        // The cursor moves for tiny multipliers as well. They keep their place with the value
        // zero, or later values would fall beside the wrong rows of LROW.
        const int l_position = XMI.SLCL(column) + XMI.LCL(column)++;
        if (std::abs(multiplier) < XMI.RTMINA) {
            XMI.LMAT(l_position) = 0.0;
            continue;
        }
        // A large multiplier does no harm when the pivot row has nothing to add to this one.
        if (std::abs(multiplier) > Lmax && step > XMI.LKFIXR && last > diagonal) {
            trace(" Reinversion failed. L-factor too large.");
            return false;
        }
        XMI.LMAT(l_position) = multiplier;
        // Starts behind the diagonal, whose column was already cleared when the multiplier was
        // taken.
        for (int t = diagonal + 1; t <= last; ++t) work(u_column(t)) -= multiplier * u_value(t);
    }
    return true;
}

/// Moves what is left of the row to both copies of U, and tests it.
bool Reinversion::store_row(int step, int row) {
    double largest = 0.0;
    for (const int position : lu::row_entries(XMI, row)) {
        const int column = XMI.IC(position);
        const int copy = --XMI.CSTR(column);
        const double value = std::exchange(XMI.NWK1(column), 0.0);
        XMI.AMAT(position) = XMI.BMAT(copy) = value;
        largest = std::max(largest, std::abs(value));
        // Rows arrive in pivot order and the column copy is filled from its end, so it must list
        // its rows in reverse pivot order. Another row here means that the two copies of U
        // disagree.
        if (XMI.IR(copy) != row) {
            report_misplaced_element(step, row, position);
            return false;
        }
    }
    return row_is_stable(step, row, largest);
}

// The pivot is the first element of its row in U. Its absolute size is tested at each step, its
// size relative to the row just after step LKPPTR.
bool Reinversion::row_is_stable(int step, int row, double largest) {
    const double pivot = XMI.AMAT(XMI.RSTR(row));
    if (std::abs(pivot) <= Pivmin) {
        trace(" Reinversion failed. Pivot too small.");
        trace("Pivot=", pivot, " and Pivmin=", Pivmin, " Indx=", step, " Irow=", row);
        return false;
    }
    // With a pivot of 0.01 and Umax=100 the row may hold elements up to 1, so one of 5 fails.
    // Multiplying avoids a division by the pivot.
    if (step > XMI.LKPPTR && std::abs(pivot) * Umax < largest) {
        trace(" Reinversion failed. U-factor too large.");
        trace("Indx=", step, " Irowp=", row);
        trace("Umax=", largest, " Pivot=", pivot, " Uumax=", Umax);
        return false;
    }
    return true;
}

void Reinversion::report_misplaced_element(int step, int row, int position) {
    const int column = XMI.IC(position);
    const int copy = XMI.CSTR(column);
    to_document(XMI, Spacing::line, "Eliminating row", row, " Index=", step);
    to_document(XMI, Spacing::line, "Element", position, " with column", column, " not found in column copy.");
    to_document(XMI, Spacing::line, "Looking at element", copy, " but rowno=", XMI.IR(copy));
    // CSTR is printed while it still serves as a cursor, so some entries lie between the start and
    // the end of their column.
    to_document(XMI, Spacing::line, "** Note that CS is intermediate but wrong.");
    for (const Integer_Vector* vector : {&XMI.RSTR, &XMI.RLEN, &XMI.IC, &XMI.CSTR, &XMI.CLEN, &XMI.IR}) {
        Xopvjl(XMI, *vector);
    }
    Xosyse(XMI, column_copy_out_of_order);
}

/// Deletes an off-diagonal element from the column copy of U. That it is not there is a fatal system error.
void delete_from_u_column(Xolner_Model_Information& XMI, int row, int column) {
    // The last element fills the gap, so the diagonal stays first but the others lose their order,
    // which store_row depends on.
    const auto [diagonal, last] = lu::column_entries(XMI, column);
    for (int position = last; position > diagonal; --position) {
        if (XMI.IR(position) != row) continue;
        XMI.IR(position) = XMI.IR(last);
        XMI.BMAT(position) = XMI.BMAT(last);
        XMI.IR(last) = 0;
        --XMI.CLEN(column);
        return;
    }
    to_document(XMI, Spacing::line, "Irow=", row, " Istr=", diagonal, " Iend=", last);
    Xoppjl(XMI, XMI.IR, diagonal - 1, XMI.CLEN(column));
    Xosyse(XMI, element_missing_in_column);
}

}  // namespace

bool Xorinv(Xolner_Model_Information& XMI) {
    return Reinversion(XMI).run();
}

void discard_reinversion_lists(Xolner_Model_Information& XMI) {
    // LSRILS already set means that there are no lists to remove.
    if (std::exchange(XMI.LSRILS, true)) return;
    // The reverse of the order in which build_lists defined them.
    for (Integer_Vector* list : {&XMI.LCOL, &XMI.LCL, &XMI.LRL, &XMI.SLCL, &XMI.SLRW, &XMI.OCBC}) {
        Xorrem(XMI, *list, /*must_exist=*/false);
    }
    Xorupd(XMI);
}

void Xormzu(Xolner_Model_Information& XMI) {
    int removed = 0;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int diagonal = XMI.RSTR(row);
        // Runs backwards so that the element moved into a gap has been tested already. With the
        // diagonal at 20 and four elements, removing the one at 21 brings in the one from 23. The
        // diagonal itself is never a candidate.
        for (int position = diagonal + XMI.RLEN(row) - 1; position > diagonal; --position) {
            if (!(std::abs(XMI.AMAT(position)) <= XMI.RTMINA)) continue;
            // The column copy comes first, while IC(position) still names the column.
            delete_from_u_column(XMI, row, XMI.IC(position));
            if (XMI.failed()) return;
            --XMI.RLEN(row);
            const int last = diagonal + XMI.RLEN(row);
            XMI.IC(position) = XMI.IC(last);
            XMI.AMAT(position) = XMI.AMAT(last);
            XMI.IC(last) = 0;
            ++removed;
        }
    }
    XMI.LKUFIL -= removed;
    if (XMI.LOINVL > 0) {
        to_document(XMI, Spacing::line, "Removing small elements from U. Number removed=", I(6, removed));
        to_document(XMI, Spacing::line, "New number of elements in U=", I(6, XMI.LKUFIL));
    }
}

// Compacts the file in one pass: `to` never overtakes `from`, so nothing unread is overwritten.
// Take columns of 3, 2 and 2 elements from 11 on, where one element of the first and both of the
// second are tiny. The starts 11, 14, 16 with end 18 become 11, 13 with end 15; three elements and
// one column are gone.
void Xormzl(Xolner_Model_Information& XMI) {
    const double tolerance = std::max(XMI.RTMINA, XMI.RTEPSM);
    int columns_kept = XMI.LKLFCN;
    int from = XMI.LKLFPR + 1;
    int to = from;
    for (int l_column = XMI.LKLFCN + 1; l_column <= XMI.LKLORG; ++l_column) {
        const int start = to;
        // The old end is read before LSOR is rewritten. The entry written below has an index of at
        // most l_column + 1, so ends still to be read are intact.
        for (const int end = XMI.LSOR(l_column + 1); from < end; ++from) {
            if (!(std::abs(XMI.LMAT(from)) > tolerance)) continue;
            XMI.LMAT(to) = XMI.LMAT(from);
            XMI.LROW(to) = XMI.LROW(from);
            XMI.LPIV(to) = XMI.LPIV(from);
            ++to;
        }
        // An emptied column gets no entry in LSOR, and the next one that keeps an element takes
        // its number.
        if (to == start) continue;
        ++columns_kept;
        XMI.LSOR(columns_kept + 1) = to;
    }
    // After the last column `from` is one past the old end and `to` one past the new one.
    const int removed = from - to;
    XMI.LKLFIL -= removed;
    XMI.LKLORG = columns_kept;
    if (XMI.LOINVL > 0) {
        to_document(XMI, Spacing::line, "Removing small elements from L. Number removed=", I(6, removed));
        to_document(XMI, Spacing::line, "New number of elements in L=", I(6, XMI.LKLFIL));
        to_document(XMI, Spacing::line, "New number of columns  in L=", I(6, XMI.LKLORG));
    }
}

}  // namespace xolner
