/*
 * Picks the column that takes over from a blocked basic variable. Xobsch sets the least pivot
 * size, has the critical variable's tableau row computed into X1, and lets choose_candidate scan
 * it over the columns listed in RGFR. The outcome is left in the shared record: the column, the
 * size of its pivot and the kind of refactorization. If no column is accepted, a caller that asked
 * for the fallback gets the slack search of Xoffso, which reads UM, so UM must stay untouched in
 * between.
 */
#include "feasibility/entering_column_search.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "basis/pricing.hpp"
#include "basis/reduced_gradient.hpp"
#include "core/vector_printers.hpp"
#include "feasibility/bad_pivot_mode.hpp"
#include "feasibility/breakpoint_step_search.hpp"
#include "feasibility/entering_slack_search.hpp"
#include "messages/line_store.hpp"

namespace xolner {
namespace {

// RVLPIV is on a logarithmic scale. Under LSBDPT the limit rises to exp(-RVLPIV) if that is
// larger: -3 gives about 20.1. The cap of 80 keeps the exponential finite.
double minimum_pivot(const Xolner_Model_Information& XMI, bool fast) {
    const double pivot = fast ? XMI.RTPIVA : 1.01;
    return XMI.LSBDPT ? std::max(pivot, std::exp(std::min(80.0, -XMI.RVLPIV))) : pivot;
}

void trace_entry(Xolner_Model_Information& XMI, double Wwmin, double change) {
    to_document(XMI, Spacing::line, " Search for a basis change. Minimum pivot=", Wwmin);
    to_document(XMI, Spacing::line, "DXB=", change);
    to_document(XMI, Spacing::line, "LJCLCR=", XMI.LJCLCR, " LJINCR=", XMI.LJINCR);
    if (XMI.LJINCR != 0) to_document(XMI, Spacing::line, "Cbto=", XMI.CBTO(XMI.LJINCR));
    // These two conditions mirror `has_pivot_row` in Xobsch and have to change with it.
    if (Wwmin > XMI.RTMAXV) {
        to_document(XMI, Spacing::line, "Skipping search for suitable pivot. Wwmin too large");
    } else if (XMI.LJCLCR < 1) {
        to_document(XMI, Spacing::line, "Skipping search for suitable pivot. LJCLCR=0");
    }
}

/// Leaves minus the critical variable's row of the basis inverse in UM, and its row of the tableau in X1.
void compute_pivot_row(Xolner_Model_Information& XMI, bool rebuild_candidates) {
    // The sign passes through UM into X1, where choose_candidate uses it to tell which bound a
    // column moves towards.
    XMI.X1(XMI.LJCLCR) = -1.0;
    Xobtrl(XMI, XMI.X1, XMI.UM, XMI.LJCLCR);
    if (XMI.failed()) return;
    if (rebuild_candidates) Xoirgr(XMI);
    Xoprc1(XMI, XMI.X1, XMI.UM, XMI.RGFR, 1, XMI.LKNNFX);
    if (XMI.LOFFS >= 3) {
        to_document(XMI, Spacing::line, " The vector of possible pivot elements:");
        Xopvrl(XMI, XMI.X1);
    }
}

/// Whether the column sits on an unshifted bound at the current level of the degeneracy breaking.
bool is_degenerate(Xolner_Model_Information& XMI, int column) {
    // Entries before LKDGFR are left out. DCOL can be negative, hence the absolute value.
    for (int k = std::max(XMI.LKDGFR, 1); k <= XMI.LJDEGI; ++k) {
        if (std::abs(XMI.DCOL(k)) != column || XMI.DBND(k) != 0.0) continue;
        if (XMI.LODEGI >= 2) {
            to_document(XMI, Spacing::line, "Basis candidate", column, " is degenerate and is therefore dropped.");
        }
        return true;
    }
    return false;
}

/// Sets LJCOLI to the best candidate with a pivot above `Wwmin`, and returns the size of that pivot. A column with room
/// for the whole change beats those with room for a part; among the former, a large pivot far from the bounds is best.
double choose_candidate(Xolner_Model_Information& XMI, double Wwmin, double change, bool skip_degenerate) {
    constexpr double fair_pivot = 0.1;
    const double tolerance = std::max(XMI.RTPIVA, XMI.RTPIIR);
    double best = 0.0;
    double best_score = 0.0;
    double carried = 0.0;  // the largest part of the change that a candidate can carry

    for (int k = 1; k <= XMI.LKNNFX; ++k) {
        const int column = XMI.RGFR(k);
        const double pivot = std::abs(XMI.X1(column));
        // Written as a negation so that a NaN pivot is rejected too.
        if (!(pivot > Wwmin)) continue;
        // Below the tolerance only size counts, so such a pivot never displaces one that reached
        // the tolerance.
        if (pivot < tolerance && pivot <= best) continue;
        if (pivot < fair_pivot && carried == 1.0 && pivot < best) continue;
        if (skip_degenerate && is_degenerate(XMI, column)) continue;

        const double room_up = XMI.XMAX(column) - XMI.XSOL(column);
        const double room_down = XMI.XSOL(column) - XMI.XMIN(column);
        const double room = XMI.X1(column) * change < 0.0 ? room_up : room_down;
        if (room <= XMI.CLMX(column)) continue;

        const double score = std::min(room_down, room_up) * pivot;
        if (pivot >= tolerance) {
            const double move = std::abs(change) / pivot;
            if (move > room) {
                // Compares the fractions room / move without dividing. With a change of 2 and a
                // pivot of 0.5 the move is 4; room for 1 carries 0.25, and a later column with
                // room for 0.5 carries 0.125 and is passed over.
                if (move * carried > room) continue;
                carried = room / move;
            } else {
                carried = 1.0;
                if (best >= fair_pivot && pivot >= fair_pivot && score <= best_score) continue;
            }
        }
        XMI.LJCOLI = column;
        best = pivot;
        best_score = score;
    }

    if (XMI.LOFFS >= 1) {
        to_document(XMI, Spacing::line, " The best pivot element with size", best, " was found in column", XMI.LJCOLI);
    }
    return best;
}

}  // namespace

void Xobsch(Xolner_Model_Information& XMI, bool fast, bool fallback, double change) {
    const double Wwmin = minimum_pivot(XMI, fast);
    if (XMI.LOFFS >= 1) trace_entry(XMI, Wwmin, change);
    XMI.LJCOLI = 0;
    XMI.LJNIRG = 0;

    const bool has_pivot_row = Wwmin <= XMI.RTMAXV && XMI.LJCLCR >= 1;
    double best = 0.0;
    if (has_pivot_row) {
        compute_pivot_row(XMI, fallback || XMI.LMMXSF == breakpoint_search);
        if (XMI.failed()) return;
        best = choose_candidate(XMI, Wwmin, change, XMI.LSDEGI && !fallback);
    }

    const bool small = best <= 1.01f;
    // `small` is tested first, which keeps the logarithm away from a `best` of 0 when no column
    // was found.
    const bool bad = XMI.LSBDPT && fallback && (small || std::log(best) <= -XMI.RVLPIV);
    const bool good = XMI.LJCOLI != 0 && !bad && (fast || !small);
    if (good || (!fallback && best > XMI.RTPIVA)) {
        XMI.RVFPIV = best;
        XMI.LBINVR = XMI.LSSMPT ? Reason::exchange : Reason::exchange_and_invert;
    } else if (fallback) {
        // Without a pivot row UM holds nothing usable for this variable, and Xoffso must be told
        // so.
        Xoffso(XMI, has_pivot_row);
        if (XMI.failed()) return;
    } else {
        XMI.LJCOLI = 0;
    }

    // Xoffso can succeed with LJCOLI still 0, when the relaxed row's slack is already basic; there
    // is then no exchange to count.
    if (XMI.LJCOLI != 0) count_exchange_pivot(XMI);
}

}  // namespace xolner
