/*
 * Supports a pass of the SLP procedure: it exchanges basic variables with small pivots, takes one
 * superbasic out of a direction, and manages the slacks of violated rows in phase 1. The slack
 * code relies on the layout of RGFR: superbasics up to LKNSUP, other free nonbasics up to LKNNFX,
 * then the fixed ones. In phase 1 the barriers are set first, Xoups1 follows each move, and
 * restore_relaxed_rows must come before restore_slack_statuses, which compares the restored
 * bounds.
 */
#include "secondorder/slp_pivoting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "basis/basis_solves.hpp"
#include "basis/column_norms.hpp"
#include "basis/free_list.hpp"
#include "basis/pricing.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/superbasic_removal.hpp"
#include "secondorder/trial_move.hpp"

namespace xolner {
namespace {

// System errors: the free list disagrees with BASC.
constexpr int feasible_slack_not_listed = 147;
constexpr int free_slack_not_listed = 149;
constexpr int fixed_slack_not_listed = 150;

/// Proposes the superbasic with the largest pivot to replace the basic variable of `row`, in LJCOLI, LJNIRG, LJCLCR and
/// LJINCR. Returns the size of that pivot, or 0.
double Xoslps(Xolner_Model_Information& XMI, int row) {
    // Cleared first, so that a return of 0 leaves no entering column proposed.
    XMI.LJCOLI = XMI.LJNIRG = 0;
    XMI.LJCLCR = XMI.RWCL(row);
    XMI.LJINCR = XMI.ROTN(row);
    if (is_slack(XMI, XMI.LJCLCR)) {
        if (XMI.LOSLP > 0) to_document(XMI, Spacing::line, "XOSLPS: The leaving column would be a slack. Drop it");
        return 0.0;
    }

    double best = 0.0;
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.XHL1, XMI.LJNROW);
    if (XMI.LSSPAC) {
        // The transposed solve turns this unit vector into the leaving variable's row of the basis
        // inverse. Its product with a superbasic's column is then the pivot which that exchange
        // would have.
        XMI.X1(XMI.LJCLCR) = 1.0;
        Xobtrl(XMI, XMI.X1, XMI.XHL1, XMI.LJCLCR);
        if (XMI.failed()) return 0.0;
        for (int k = 1; k <= XMI.LKNSUP; ++k) {
            const double pivot = std::abs(column_product(XMI, XMI.XHL1, XMI.RGFR(k)));
            // The strict test keeps the earliest of equal pivots and never picks a zero one.
            if (pivot > best) {
                best = pivot;
                XMI.LJCOLI = XMI.RGFR(k);
                XMI.LJNIRG = k;
            }
        }
    }
    if (XMI.LOSLP > 1) {
        to_document(XMI, Spacing::line, " Best Pivot=", E(12, 4, best), " in column", I(6, XMI.LJCOLI),
                    " Leaving column=", I(6, XMI.LJCLCR));
    }
    return best;
}

/// HLP1 := the union of HLP1 and HLP2, which both run by falling position in the row order.
void merge_row_lists(Xolner_Model_Information& XMI, int old_count, int new_count) {
    int merged = 0;
    for (int old_entry = 1, new_entry = 1; old_entry <= old_count || new_entry <= new_count;) {
        // An exhausted list yields -1, below every real position, so the other list wins the
        // maximum. Positions 9, 5 and 9, 7 merge into 9, 7, 5: the shared 9 advances both lists
        // and is written once.
        const int old_position = old_entry <= old_count ? XMI.ROTN(XMI.HLP1(old_entry)) : -1;
        const int new_position = new_entry <= new_count ? XMI.ROTN(XMI.HLP2(new_entry)) : -1;
        const int position = std::max(old_position, new_position);
        XMI.HLPZ(++merged) = XMI.RNTO(position);
        if (old_position == position) ++old_entry;
        if (new_position == position) ++new_entry;
    }
    // The exchange also zeroes the part of HLPZ that was used, so the work vector is left clear.
    for (int k = 1; k <= merged; ++k) XMI.HLP1(k) = std::exchange(XMI.HLPZ(k), 0);
    XMI.LKNSOL = merged;
}

/// Adds the rows of the last solve, in HLP2, to the `old_count` rows of the tangent in HLP1.
void extend_row_list(Xolner_Model_Information& XMI, int old_count) {
    const int new_count = XMI.LKNSOL;
    const int row_count = XMI.LJNROW - XMI.LKPPTR;
    XMI.LKNSOL = old_count;
    // Merging pays only while the lists are short against the rows. With 100 rows, 80 entries give
    // 5*80/4=100 and are merged, while 81 give 101 and all rows are listed instead. The 64-bit
    // product cannot overflow.
    if (row_count < 5 * (std::int64_t{old_count} + new_count) / 4) {
        // A solve lists post-triangular rows too, at the end; with one of them the count proves nothing.
        const bool is_complete =
            old_count == row_count && (old_count == 0 || XMI.ROTN(XMI.HLP1(old_count)) > XMI.LKPPTR);
        if (!is_complete) list_all_rows(XMI);
    } else if (new_count > 0) {
        merge_row_lists(XMI, old_count, new_count);
    }
}

bool is_back_at_bound(const Xolner_Model_Information& XMI, int row) {
    const double slack = XMI.XSOL(XMI.LJNSTR + row);
    // RTNWSL lets a slack count as back slightly before it reaches the bound; Xoups1 then puts it
    // exactly there.
    return XMI.IFSL(row) > 0 ? slack <= XMI.OMAX(row) + XMI.RTNWSL : slack >= XMI.OMIN(row) - XMI.RTNWSL;
}

/// A nonbasic slack has got its true bounds back: if they are equal it leaves the free list, unless it is superbasic.
void update_nonbasic_slack(Xolner_Model_Information& XMI, int row) {
    const int slack = XMI.LJNSTR + row;
    const int position = find_in_free_list(XMI, slack, 1, XMI.LKNNFX);
    if (position == 0) {
        to_document(XMI, Spacing::line, "XOUPS1: Did not find Column", slack, " to be fixed");
        Xopvjl(XMI, XMI.RGFR);
        Xosyse(XMI, feasible_slack_not_listed);
        return;
    }

    const bool tracing = XMI.LOSLP > 0;
    if (!is_fixed(XMI, slack)) {
        if (tracing) to_document(XMI, Spacing::line, "Xoups1: Slack", slack, " in row", row);
    } else if (position <= XMI.LKNSUP) {
        if (tracing) to_document(XMI, Spacing::line, "Xoups1: Slack", slack, " in row", row, " remains superbasic.");
    } else {
        Xosbrm(XMI, position);
        if (tracing) {
            to_document(XMI, Spacing::line, "Xoups1: Slack", slack, " in row", row, " fixed. Irg=", position,
                        " removed.");
            to_document(XMI, Spacing::line, "        LKNNFX reduced to", XMI.LKNNFX);
        }
    }
}

void fix_slack(Xolner_Model_Information& XMI, int slack) {
    XMI.BASC(slack) = status::fixed;
    const int position = find_in_free_list(XMI, slack, 1, XMI.LKNNFX);
    if (position == 0) {
        to_document(XMI, Spacing::line, "Fixed nonbasic column", slack, " not found in RGFR.");
        to_document(XMI, Spacing::line, "LKNSUP=", XMI.LKNSUP, " LKNNFX=", XMI.LKNNFX);
        Xopvjl(XMI, XMI.RGFR);
        Xosyse(XMI, free_slack_not_listed);
        return;
    }
    // The slack trades places with the last free entry and the count drops past it: with LKNNFX=8
    // and position 3, entries 3 and 8 swap and 7 remain. LKNSUP is not adjusted, even if the slack
    // was superbasic, so the superbasics have to be rebuilt afterwards, as end_pass does.
    swap_free_entries(XMI, position, XMI.LKNNFX--);
    to_document(XMI, Spacing::line, "Icol=", slack, " fixed. LKNNFX reduced to", XMI.LKNNFX);
    to_document(XMI, Spacing::line, "Min=", XMI.XMIN(slack), " Max=", XMI.XMAX(slack));
}

void free_slack(Xolner_Model_Information& XMI, int slack) {
    XMI.BASC(slack) = status::nonbasic;
    const int position = find_in_free_list(XMI, slack, XMI.LKNNFX + 1, XMI.RGFR.length());
    if (position == 0) {
        Xosyse(XMI, fixed_slack_not_listed);
        return;
    }
    // The reverse of fix_slack: the free part grows by one and the slack takes the new place. With
    // LKNNFX=7 and position 10, entries 8 and 10 swap.
    const int last = ++XMI.LKNNFX;
    std::swap(XMI.RGFR(position), XMI.RGFR(last));
    // The freed slack's reduced gradient is not known yet: the 0 put in its place must not be read as that of the
    // current point, or an optimality test would accept a point whose freed slack could still improve it.
    XMI.RGRA(last) = 0.0;
    XMI.LSREDG = false;
    XMI.ANRM(slack) = unknown_norm;
}

}  // namespace

bool Small_Pivot_Scan::propose_exchange() {
    for (int remaining = XMI.LJNROW - XMI.LKPPTR; remaining > 0; --remaining) {
        // Wraps to the first row after the presolved ones. As the position outlives the call, the
        // scan goes on behind the last exchange instead of testing the same rows again.
        position_ = position_ < XMI.LJNROW ? position_ + 1 : XMI.LKPPTR + 1;
        const int row = XMI.RNTO(position_);
        const double pivot = std::abs(XMI.AMAT(XMI.RSTR(row)));
        if (pivot > XMI.RVULIM) continue;

        if (XMI.LOSLP > quiet_level_) to_document(XMI, Spacing::line, "Small U-pivot=", pivot, " in row", row);
        const double best = Xoslps(XMI, row);
        if (XMI.failed()) return false;
        if (best >= XMI.RVPLIM) {
            if (Xotlim(XMI)) return false;  // an inversion may undo the same exchange again and again
            XMI.LBINVR = Reason::exchange;
            XMI.RVFPIV = best;
            return true;
        }
    }
    // False can also mean an error or the time limit, so callers must still test XMI.failed().
    return false;
}

void Xoslpr(Xolner_Model_Information& XMI, int position) {
    const double component = XMI.DIR(position);
    const int old_count = XMI.LKNSOL;
    const double old_largest = XMI.RTMXUC;

    // The solve replaces LKNSOL and RTMXUC, hence the copies above, and its rows go to HLP2
    // because HLP1 still lists the tangent.
    Xosolj(XMI, XMI.LJCLCR, XMI.X1, XMI.HLP2, /*x_is_clear=*/false);
    XMI.RTMXUC = std::max(old_largest, std::abs(component) * XMI.RTMXUC);
    for (int k = 1; k <= XMI.LKNSOL; ++k) {
        const int row = XMI.HLP2(k);
        // The tangent holds minus the solve times the component, so adding it back cancels it.
        // With a component of 2 and X1(row)=3, the superbasic had contributed -6.
        XMI.X2(XMI.RWCL(row)) += component * XMI.X1(row);
    }
    extend_row_list(XMI, old_count);

    // Slope and squared length are sums over the superbasics, so one term is subtracted from each
    // and no other superbasic needs a visit.
    XMI.RVSLOP -= component * XMI.RGRA(position);
    XMI.RVDRS2 -= square(component);
    XMI.RVDRSQ = XMI.RVDRS2;
    XMI.DIR(position) = 0.0;
    XMI.X2(XMI.LJCLCR) = 0.0;
}

void set_barriers_for_relaxed_rows(Xolner_Model_Information& XMI) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int slack = XMI.LJNSTR + row;
        // Feasible rows are saved too, because restore_relaxed_rows writes back every row. The
        // copies must be taken before the barriers overwrite the bounds.
        XMI.SMIN(row) = XMI.XMIN(slack);
        XMI.SMAX(row) = XMI.XMAX(slack);
        XMI.IFSI(row) = XMI.IFSL(row);
        // Every finite bound of a slack is 0.
        if (XMI.IFSL(row) < 0) XMI.XMAX(slack) = 0.0;
        // A slack above its upper bound has a positive flag: at 3 it may fall to 0 but not below.
        // A negative flag mirrors this.
        if (XMI.IFSL(row) > 0) XMI.XMIN(slack) = 0.0;
    }
}

bool Xoups1(Xolner_Model_Information& XMI) {
    bool gradient_changed = false;
    for (int row = 1; row <= XMI.LJNROW && !XMI.failed(); ++row) {
        if (XMI.IFSL(row) == 0 || !is_back_at_bound(XMI, row)) continue;
        const int slack = XMI.LJNSTR + row;
        XMI.XMIN(slack) = XMI.OMIN(row);
        XMI.XMAX(slack) = XMI.OMAX(row);
        // Removes what the tolerance let through: with an upper bound of 0, a slack of 0.0000005
        // becomes 0. The flag chooses the side, so it is cleared only afterwards.
        XMI.XSOL(slack) =
            XMI.IFSL(row) > 0 ? std::min(XMI.XSOL(slack), XMI.OMAX(row)) : std::max(XMI.XSOL(slack), XMI.OMIN(row));
        XMI.IFSL(row) = 0;
        --XMI.LKNINF;

        if (XMI.BASC(slack) == status::nonbasic) {
            update_nonbasic_slack(XMI, row);
            continue;
        }
        gradient_changed = true;
        if (XMI.LOSLP > 0) {
            to_document(XMI, Spacing::line, "Xoups1: Slack", slack, " in row", row,
                        " reaches its bound. Remains basic.");
            to_document(XMI, Spacing::line, "         Bounds updated to", XMI.XMIN(slack), " and", XMI.XMAX(slack));
        }
    }
    return gradient_changed;
}

void restore_relaxed_rows(Xolner_Model_Information& XMI) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        XMI.XMIN(XMI.LJNSTR + row) = XMI.SMIN(row);
        XMI.XMAX(XMI.LJNSTR + row) = XMI.SMAX(row);
        // Only bounds and flags return here. LKNINF, which Xoups1 has lowered, is put back by the
        // caller, and the statuses by restore_slack_statuses.
        XMI.IFSL(row) = XMI.IFSI(row);
    }
}

void restore_slack_statuses(Xolner_Model_Information& XMI) {
    for (int slack = XMI.LJNSTR + 1; slack <= XMI.LJNCOL && !XMI.failed(); ++slack) {
        // Basic slacks match neither case and stay as they are. A slack that the pass left fixed,
        // but whose restored bounds differ, goes back to the free part of the list.
        const bool has_equal_bounds = is_fixed(XMI, slack);
        if (XMI.BASC(slack) == status::nonbasic && has_equal_bounds) {
            fix_slack(XMI, slack);
        } else if (XMI.BASC(slack) == status::fixed && !has_equal_bounds) {
            free_slack(XMI, slack);
        }
    }
}

}  // namespace xolner
