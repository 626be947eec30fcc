/*
 * Keeps the record consistent while rows are let go from their bounds and brought back in phase 1.
 * The state of a row is spread over its entry in IFSL, the count LKNINF, the bounds and value of
 * its slack, and the slack's place in the free list RGFR, and these have to change together. Rows
 * enter through relax_rows_worth_violating and leave through Xoupsl, which turns to phase 2 when
 * LKNINF reaches 0. The two share the list rows_relaxed_at_bound, which keeps a row from being
 * taken back before a step has been made.
 */
#include "optimizer/relaxed_rows.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "basis/free_list.hpp"
#include "basis/reduced_gradient.hpp"
#include "core/vector_printers.hpp"
#include "feasibility/post_triangular_adjustment.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"
#include "optimizer/objective_phase.hpp"
#include "secondorder/superbasic_removal.hpp"

namespace xolner {
namespace {

constexpr int slack_not_listed = 148;  // system error

bool tracing_slacks(const Xolner_Model_Information& XMI) {
    return XMI.LOSLP > 0 || XMI.LORHES > 0;
}

void trace_restored_row(Xolner_Model_Information& XMI, int row, double bound) {
    const int slack = XMI.LJNSTR + row;
    to_document(XMI, Spacing::line, "LKSLRS reduced to", XMI.LKNINF, " Icol=", slack, " Xsol=", XMI.XSOL(slack),
                " Xmax=", bound);
    to_document(XMI, Spacing::line, "   Clmx=", XMI.CLMX(slack), " RTNWSL=", XMI.RTNWSL, " Gres=", XMI.GRES(row));
    to_document(XMI, Spacing::line, "   RTNEW=", XMI.RTNEW, " U=", XMI.UM(row),
                " Error=", std::abs(XMI.UM(row) * XMI.GRES(row)));
}

/// Whether the slack of a relaxed row is back at its true bound, within a tolerance.
bool has_come_back(const Xolner_Model_Information& XMI, int row) {
    const int slack = XMI.LJNSTR + row;
    // CLMX caps RTNEW, and RTNWSL is the floor of the result. With RTNEW 1e-4, CLMX 1e-6 and
    // RTNWSL 1e-9 the tolerance is 1e-6. The test is one-sided, so a slack that has moved past its
    // bound into the feasible side also counts as back.
    const double tolerance = std::max(std::min(XMI.RTNEW, XMI.CLMX(slack)), XMI.RTNWSL);
    return XMI.IFSL(row) > 0 ? XMI.XSOL(slack) <= XMI.OMAX(row) + tolerance
                             : XMI.XSOL(slack) >= XMI.OMIN(row) - tolerance;
}

void restore_bound(Xolner_Model_Information& XMI, int row) {
    const int slack = XMI.LJNSTR + row;
    // The side must be read before IFSL is cleared, since the sign of IFSL is the record of which
    // bound was given up.
    const bool upper = XMI.IFSL(row) > 0;
    const double bound = upper ? XMI.OMAX(row) : XMI.OMIN(row);
    XMI.IFSL(row) = 0;
    --XMI.LKNINF;
    if (tracing_slacks(XMI)) trace_restored_row(XMI, row, bound);

    Real_Vector& bounds = upper ? XMI.XMAX : XMI.XMIN;
    bounds(slack) = bound;
    if (upper ? XMI.XSOL(slack) > bound : XMI.XSOL(slack) < bound) {
        XMI.XSOL(slack) = bound;
        // The slack was moved by up to the tolerance, so the residuals no longer belong to the
        // point. Xoupsl sees the cleared flag and measures the infeasibility again after its loop.
        XMI.LSGRES = false;
    }
}

/// A nonbasic slack that its bound has made fixed leaves the free list, unless it is superbasic.
void update_free_list(Xolner_Model_Information& XMI, int row) {
    const int slack = XMI.LJNSTR + row;
    if (XMI.BASC(slack) != status::nonbasic) {
        if (tracing_slacks(XMI)) {
            to_document(XMI, Spacing::line, "Xoupsl: Slack", slack, " in row", row,
                        " reaches its bound. Remains basic.");
        }
        return;
    }

    const int position = find_in_free_list(XMI, slack, 1, XMI.LKNNFX);
    if (position == 0) {
        to_document(XMI, Spacing::line, "Searching for Column", slack, " to have bound updated.");
        Xopvjl(XMI, XMI.RGFR);
        Xosyse(XMI, slack_not_listed);
    } else if (is_fixed(XMI, slack)) {
        // The superbasics fill the first LKNSUP places of the list. A slack found there keeps its
        // place, and only one behind them is taken out.
        if (position > XMI.LKNSUP) Xosbrm(XMI, position);
        if (tracing_slacks(XMI)) {
            to_document(XMI, Spacing::line, "Xoupsl: Icol=", slack, " fixed. Irg=", position,
                        " removed. LKNSUP=", XMI.LKNSUP, " LKNNFX=", XMI.LKNNFX);
        }
    } else if (XMI.LOSLP > 0) {
        to_document(XMI, Spacing::line, "Xoupsl: Slack", slack, " in row", row);
    }
}

/// Turns to the model's objective, and forgets what was learnt about the sum of infeasibilities.
void leave_phase_one(Xolner_Model_Information& XMI) {
    XMI.LSRSTR = true;
    // If this fails or reports a position, phase 2 is not started and the counters and flags below
    // keep their values. LSRSTR has been set by then.
    if (Xoptad(XMI, /*report=*/true).position != 0 || XMI.failed()) return;
    Xosrch(XMI, XMI.XSOL(XMI.LJOBJC) * XMI.RVSOBJ);
    if (XMI.failed()) return;

    reset_objective_tolerances(XMI);
    XMI.LKONEB = XMI.LKMIDL = XMI.LKMAXP = XMI.LKBSLP = 0;
    XMI.LSDEGI = XMI.LSONDI = XMI.LSMXST = XMI.LSTGOK = false;
    XMI.LSONWL = true;
    XMI.LJCLCR = 0;
    XMI.LKNBAS = basis_change::general;
    // Asks for a new factorization, as the other state of the search is started afresh above.
    XMI.LBINVR = Reason::refactorize;
}

/// Lets the slack of `row` leave its bound towards `side` (+1 up, -1 down), with the unit cost of a violation.
void relax_towards(Xolner_Model_Information& XMI, int row, int side) {
    const int slack = XMI.LJNSTR + row;
    XMI.IFSL(row) = side;
    ++XMI.LKNINF;
    relax_slack_side(XMI, slack, /*upper=*/side > 0);
    // A basic slack, or a nonbasic one that was not fixed, needs no new place in the list. Only a
    // fixed slack, as in a row whose two bounds are equal, has to be moved.
    if (XMI.BASC(slack) != status::fixed) return;
    // A fixed slack stands behind the free variables in the free list; it becomes the last of them.
    XMI.BASC(slack) = status::nonbasic;
    const int position = find_in_free_list(XMI, slack, XMI.LKNNFX + 1, XMI.RGFR.length());
    if (position == 0) {
        to_document(XMI, Spacing::line, "Searching for Column", slack, " to be relaxed.");
        Xosyse(XMI, slack_not_listed);
        return;
    }
    // LKNNFX grows first, so the slack lands on the new last free place. With LKNNFX 7 and the
    // slack at position 10, LKNNFX becomes 8 and the entries 10 and 8 change places.
    swap_free_entries(XMI, position, ++XMI.LKNNFX);
}

/// The side towards which violating a row that holds would pay (+1 up, -1 down), or 0.
int side_worth_violating(const Xolner_Model_Information& XMI, int row, double tolerance) {
    const int slack = XMI.LJNSTR + row;
    if (XMI.IFSL(row) != 0 || XMI.FZSL(row) != 0 || row == XMI.LJOBJR || is_basic(XMI, slack)) return 0;
    const double multiplier = XMI.UM(row);
    // The comparison is exact because it asks for a slack lying on its bound, not near it. With a
    // tolerance of 0.1, a multiplier of 1.2 at XMAX gives 1, as 0.2 exceeds 0.1; -1.2 at XMIN
    // gives -1, and 1.05 gives 0. Where both bounds coincide, the sign of the multiplier picks the
    // side.
    if (XMI.XSOL(slack) == XMI.XMAX(slack) && multiplier - 1.0 > tolerance) return 1;
    if (XMI.XSOL(slack) == XMI.XMIN(slack) && -multiplier - 1.0 > tolerance) return -1;
    return 0;
}

}  // namespace

int relax_rows_worth_violating(Xolner_Model_Information& XMI, double tolerance) {
    int relaxed = 0;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW && !XMI.failed(); ++position) {
        const int row = XMI.RNTO(position);
        const int side = side_worth_violating(XMI, row, tolerance);
        if (side == 0) continue;
        if (tracing_slacks(XMI) || XMI.LOXLNR > 0) {
            to_document(XMI, Spacing::line, "Row", row, " relaxed: its multiplier", XMI.UM(row), " exceeds 1.");
        }
        relax_towards(XMI, row, side);
        // The slack still lies on its true bound, so has_come_back would accept it at once. The
        // list lets Xoupsl pass over it until a step has moved the point.
        XMI.main_loop.rows_relaxed_at_bound.push_back(row);
        ++relaxed;
    }
    return relaxed;
}

// Makes the same pass with the same test as relax_rows_worth_violating, but stops at the first hit
// and changes nothing.
bool a_row_is_worth_violating(const Xolner_Model_Information& XMI, double tolerance) {
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        if (side_worth_violating(XMI, XMI.RNTO(position), tolerance) != 0) return true;
    }
    return false;
}

void Xoupsl(Xolner_Model_Information& XMI) {
    if (tracing_slacks(XMI)) to_document(XMI, Spacing::line, "Xoupsl: Rtnew=", XMI.RTNEW, " Rtnwsl=", XMI.RTNWSL);
    std::vector<int>& just_relaxed = XMI.main_loop.rows_relaxed_at_bound;
    const bool moved = XMI.RVTHOP > 0.0;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.IFSL(row) == 0 || !has_come_back(XMI, row)) continue;
        // After a step of length zero the rows just relaxed are skipped, or they would be restored
        // where they stand and could be relaxed again without progress. After a real step they are
        // judged like the others, and the list is emptied below.
        if (!moved && std::ranges::find(just_relaxed, row) != just_relaxed.end()) continue;
        restore_bound(XMI, row);
        update_free_list(XMI, row);
        if (XMI.failed()) return;
    }
    if (moved) just_relaxed.clear();
    if (!XMI.LSGRES) measure_infeasibility(XMI);
    // Tested after the loop and the new measurement, so phase 2 starts only when the last relaxed
    // row is back and nothing has failed.
    if (XMI.LKNINF == 0 && !XMI.failed()) leave_phase_one(XMI);
}

}  // namespace xolner
