/*
 * Carries out the steps that pivots share once one is chosen: bringing it to the front of its row,
 * testing its size, entering it in the row and column orders, and putting a slack in the basis
 * when it is too small. The steps communicate through the solver record and bump.pivot. The size
 * test raises LKNSNG and sets the singular mark; the slack replacement relies on that count and
 * clears the mark.
 */
#include "lu/pivot_steps.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/vector_printers.hpp"
#include "lu/basis_exchange.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"

namespace xolner::lu {
namespace {

constexpr int pivot_not_in_row = 63;  // system error

constexpr double growth_limit = 1.1e15;  // of RTUMAX, relative to RVJACM

void report_missing_pivot(Xolner_Model_Information& XMI, const Pivot& pivot) {
    const Index_Range row = row_entries(XMI, pivot.row);
    const Index_Range column = column_entries(XMI, pivot.column);
    to_document(XMI, Spacing::line, "Pivot row=", pivot.row, " with length=", XMI.RLEN(pivot.row));
    to_document(XMI, Spacing::line, "Pivot col=", pivot.column, " with length=", XMI.CLEN(pivot.column));
    to_document(XMI, Spacing::line, "The pivot row: Jstr=", row.first, " and jend=", row.last);
    Xoppjl(XMI, XMI.IC, row.first - 1, XMI.RLEN(pivot.row));
    to_document(XMI, Spacing::line, "The pivot col: Jstr=", column.first, " and jend=", column.last);
    Xoppjl(XMI, XMI.IR, column.first - 1, XMI.CLEN(pivot.column));
    Xosyse(XMI, pivot_not_in_row);
}

void move_to_step(const Integer_Vector& line_of_step, const Integer_Vector& step_of_line, int line, int step) {
    const int displaced = line_of_step(step);
    std::swap(line_of_step(step), line_of_step(step_of_line(line)));
    std::swap(step_of_line(displaced), step_of_line(line));
}

}  // namespace

void Pivot_To_Front(Bump& bump) {
    Xolner_Model_Information& XMI = bump.XMI;
    const Index_Range entries = row_entries(XMI, bump.pivot.row);
    for (const int position : entries) {
        if (XMI.IC(position) == bump.pivot.column) return bump.files.swap_row_entries(entries.first, position);
    }
    report_missing_pivot(XMI, bump.pivot);
}

void Check_Pivot(Bump& bump, double row_maximum, double& value) {
    Xolner_Model_Information& XMI = bump.XMI;
    Pivot& pivot = bump.pivot;
    if (XMI.LOINVL > 2) {
        to_document(XMI, Spacing::line, "Piv no.", I(7, XMI.LKINDX), " Row=", I(7, pivot.row),
                    " Col=", I(7, pivot.column), " and Pivot=", E(20, 10, value), " M=", I(8, pivot.Mbst),
                    " Cc=", I(7, XMI.LJPIVC), " Rc=", I(7, XMI.LJPIVR));
    }
    add_to_counter(XMI.LKACCL, XMI.LJPIVR - 1);
    add_to_counter(XMI.LKACRW, XMI.LJPIVC - 1);
    const double magnitude = std::abs(value);
    // A magnitude equal to RTPIVA passes; a NaN fails the comparison and is handled as too small.
    if (magnitude >= XMI.RTPIVA) {
        XMI.RTPIVI = std::min(XMI.RTPIVI, magnitude);
        return note_growth(XMI, row_maximum / magnitude);
    }
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "Pivot too small. Pivot=", E(15, 8, value),
                    " and Pivmin=", E(15, 8, XMI.RTPIVA));
    }
    // The sparse pivots pass the element of AMAT itself, so the 1 lands in U and Pivot_Col_To_L
    // divides by it.
    value = 1.0;
    pivot.singular = true;
    ++XMI.LKNSNG;
}

void note_growth(Xolner_Model_Information& XMI, double ratio) {
    XMI.RTUMAX = std::max(XMI.RTUMAX, ratio);
    // With RVJACM = 2, the flag needs a ratio above 2.2e15.
    XMI.LSGROW = XMI.RTUMAX > XMI.RVJACM * growth_limit;
}

void Record_Pivot(Bump& bump) {
    const Xolner_Model_Information& XMI = bump.XMI;
    move_to_step(XMI.RNTO, XMI.ROTN, bump.pivot.row, XMI.LKINDX);
    move_to_step(XMI.CNTO, XMI.COTN, bump.pivot.column, XMI.LKINDX);
}

void replace_column_by_slack(Bump& bump, const char* heading) {
    Xolner_Model_Information& XMI = bump.XMI;
    Pivot& pivot = bump.pivot;
    // With LJNSTR = 200, the slack of row 7 is 207.
    const int slack = XMI.LJNSTR + pivot.row;
    const int leaving = std::exchange(XMI.CBTO(pivot.column), slack);
    // Check_Pivot has already counted this singularity, so LKNSNG is the slot that belongs to it.
    XMI.HLPZ(XMI.LKNSNG) = pivot.column;
    pivot.singular = false;
    if (XMI.LOINVL > 2) {
        to_document(XMI, Spacing::line, heading);
        to_document(XMI, Spacing::line, "Leaving  column=", leaving);
        to_document(XMI, Spacing::line, "Entering column=", slack, " = Slack in row", pivot.row);
        to_document(XMI, Spacing::line, "LKLORG=", XMI.LKLORG);
    }
    Xobchn(XMI, slack, leaving);
}

}  // namespace xolner::lu
