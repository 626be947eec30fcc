// The basis repair of the tightening iterations: a column to replace a basic variable that stops a step, a slack for
// a row with a large dual, and the change of the basis that either asks for.

#include <algorithm>
#include <cmath>
#include <optional>

#include "basis/basis_solves.hpp"
#include "basis/column_norms.hpp"
#include "basis/factorization_driver.hpp"
#include "basis/free_list.hpp"
#include "basis/reduced_gradient.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_services.hpp"
#include "feasibility/entering_column_search.hpp"
#include "messages/error_reports.hpp"
#include "messages/iteration_log.hpp"
#include "model/bound_placement.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"
#include "optimizer/step_kernels.hpp"
#include "optimizer/tightener.hpp"
#include "secondorder/quasi_newton_update.hpp"
#include "secondorder/superbasic_removal.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int no_critical_variable = 19;
constexpr int fixed_slack_not_listed = 155;

/// Whether the basis change that has been asked for can be made without a refactorization.
bool update_is_possible(const Xolner_Model_Information& XMI) {
    return allows_update(XMI.LBINVR) && XMI.LJCOLI > 0 && has_room_for_update(XMI);
}

/// Counts, logs and reports an iteration in the style of phase 0.
void log_iteration(Xolner_Model_Information& XMI) {
    ++XMI.LKITER;
    ++XMI.LKITFS;
    Xoslab(XMI);
    measure_residuals(XMI);
    const bool phase_one = XMI.LJPHAS == Phase::infeasible;
    const double infeasibility = (phase_one ? Xosinf(XMI) : 0.0) + XMI.RVGLCM;
    if (XMI.failed()) return;

    Xohddc(XMI);
    set_line_buffer(
        XMI, {I(7, XMI.LKITER), I(4, Phase::newton), X(6), E(18, 10, infeasibility), X(13), E(9, 1, XMI.RVTHMX)});
    if (XMI.LKITER % XMI.LFILOG == 0) {
        Xoprbt(XMI, Spacing::line);
    } else {
        Xoprdc(XMI, Spacing::line);
    }
    const int relaxed_rows = phase_one ? XMI.LKNINF : 0;
    Xoprog(XMI, {{XMI.LKITER, static_cast<int>(Phase::newton), relaxed_rows, 0, 0}, {infeasibility, 0.0, 0.0}},
           XMI.XSOL);
}

/// The Newton row whose residual has the largest effect on the objective, if that exceeds RTOBJT; else 0.
int row_with_large_dual(const Xolner_Model_Information& XMI) {
    int Irowcr = 0;
    double Dfmax = XMI.RTOBJT;
    for_each_newton_row(XMI, [&](int row) {
        if (const double effect = std::abs(XMI.GRES(row) * XMI.UM(row)); effect > Dfmax) {
            Dfmax = effect;
            Irowcr = row;
        }
    });
    return Irowcr;
}

/// Moves a fixed slack into the free list, from where it can enter the basis.
void free_fixed_slack(Xolner_Model_Information& XMI, int slack) {
    XMI.BASC(slack) = status::nonbasic;
    const int last = ++XMI.LKNNFX;
    const int position = find_in_free_list(XMI, slack, last, XMI.RGFR.length());
    if (position == 0) {
        to_document(XMI, Spacing::line, "Fixed slack", slack, " not found in Rgfr. LKNNFX=", XMI.LKNNFX);
        Xopvjl(XMI, XMI.RGFR);
        return Xosyse(XMI, fixed_slack_not_listed);
    }
    swap_free_entries(XMI, position, last);
    XMI.ANRM(slack) = unknown_norm;
}

}  // namespace

/// Puts the critical variable, which stands within its tolerance of the bound, on the bound, unless a row that it
/// enters nonlinearly is undefined there: it then stays where it stands.
void Tightener::place_critical_on_bound() {
    const int j = XMI.LJCLCR;
    if (put_on_bound_where_defined(XMI, j, XMI.RVBDCR) || XMI.failed()) return;
    trace(1, "The rows are undefined at the bound. The critical variable stays at ", XMI.XSOL(j));
}

/// Looks for a column to replace the basic variable that has stopped the step.
Tightener::Stage Tightener::find_entering_column(bool zero_step) {
    if (XMI.LJCLCR == 0) {
        Xosyse(XMI, no_critical_variable);
        return Stage::aborted;
    }
    if (zero_step) {
        XMI.RVTHMX = 0.0;
        place_critical_on_bound();
        if (XMI.failed()) return Stage::aborted;
    }
    XMI.LSSMPT = zero_step;
    const double Crchg = -(1.0 - XMI.RVTHMX) * XMI.X2(XMI.LJCLCR);
    {
        const Scoped_Value phase(XMI.LJPHAS, Phase::newton);
        Xorcop(XMI, XMI.UM, XMI.GRSL);
        Xobsch(XMI, /*fast=*/true, /*fallback=*/false, Crchg);
        Xorcop(XMI, XMI.GRSL, XMI.UM);
    }
    X1valid = false;
    if (XMI.failed()) return Stage::aborted;
    return XMI.LJCOLI != 0 ? Stage::change_basis : handle_missing_pivot(Crchg);
}

Tightener::Stage Tightener::handle_missing_pivot(double Crchg) {
    if (!XMI.LSREDG) {
        XMI.LJCLCR = XMI.LJINCR = 0;
        return request(Reason::refactorize);
    }
    ++Nbadin;
    trace(1, "Increasing Nbadin to", Nbadin);
    if (Nbadin <= max_basis_failures) {
        if (XMI.RVTHMX == 0.0 && !long_steps_) {  // have the ratio test pass over this pivot
            XMI.LSDEGI = true;
            XMI.LKDEGI = 0;
            XMI.RTPIVM = 2.0 * std::abs(Crchg);
            trace(1, "Update RTPIVM to=", XMI.RTPIVM);
            return Stage::test_point;
        }
        if (XMI.RVTHMX != 0.0 && Glmold <= XMI.RTNEW) return improve_basis(/*rejected=*/std::nullopt);
    }
    return fail_because(" An inversion is needed, but there is no suitable incoming variable.");
}

/// The step was slow although the factors are fresh, so the basis itself is to blame. `rejected` tells what is known of
/// the trial point of a step that the tests rejected; there is none when no column could replace a blocking variable.
Tightener::Stage Tightener::improve_basis(std::optional<Trial> rejected) {
    trace(1, "Slow with LSREDG .true. GLMOLD=", Glmold);
    if (X1valid && rejected && step_did_harm(*rejected)) {
        if (const auto end = return_to_old_point()) return *end;
        Errest = Ferold;
        assess_point();
        trace(2, " The previous point was restored.");
    }
    if (remove_large_dual()) return request(Reason::exchange);
    if (Glmold <= XMI.RTNWMJ || !Reinv_Done) return request(Reason::propose_exchange);

    trace(1, "Slow convergence B");
    if (!Infbad && !Objbad) return Stage::converged;
    const bool error_stayed = std::abs(XMI.RTOBJE) > (1.0 - 0.25 * XMI.RVTHMX) * std::abs(Ferold);
    if (XMI.RVGMAX > Glmold && (Infbad || error_stayed)) return fail_slowly();
    XMI.LSREDG = false;
    return request(Reason::refactorize);
}

/// A row whose slack is basic has the dual 0. Returns whether an exchange to that end has been prepared.
bool Tightener::remove_large_dual() {
    if (Nslack >= max_dual_slacks) return false;
    trace(3, "Trying to remove large duals. Nslack=", Nslack);
    const int Irowcr = row_with_large_dual(XMI);
    trace(3, "Irowcr=", Irowcr);
    const int slack = XMI.LJNSTR + Irowcr;
    if (Irowcr == 0 || is_basic(XMI, slack)) return false;

    XMI.LJCOLI = slack;
    if (!choose_leaving_for_slack()) return false;
    if (XMI.BASC(slack) == status::fixed) free_fixed_slack(XMI, slack);
    Lslack[Nslack++] = slack;
    XMI.LJNIRG = XMI.LKDEGI = 0;
    Moved = false;
    return true;
}

/// Among the basic variables with a large pivot in the column LJCOLI, takes the one that the Newton step moves most.
bool Tightener::choose_leaving_for_slack() {
    Xosolj(XMI, XMI.LJCOLI, XMI.X1, /*x_is_clear=*/false);
    double maxpiv = 0.0;
    for_each_newton_row(XMI, [&](int row) { maxpiv = std::max(maxpiv, std::abs(XMI.X1(row))); });
    const double Dxmax = maxpiv > 1.0 ? std::sqrt(maxpiv) : std::max(0.9 * maxpiv, XMI.RTPIVA);

    XMI.RVFPIV = 0.0;
    XMI.LJCLCR = 0;
    double largest_move = 0.0;
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const double pivot = std::abs(XMI.X1(XMI.RNTO(k)));
        const double move = std::abs(XMI.X2(XMI.CBTO(k)));
        if (pivot > Dxmax && move > largest_move) {
            largest_move = move;
            XMI.LJCLCR = XMI.CBTO(k);
            XMI.LJINCR = k;
            XMI.RVFPIV = pivot;
        }
    }
    trace(3, "LJCOLI=", XMI.LJCOLI, " LJCLCR=", XMI.LJCLCR, " maxpiv=", maxpiv, " Dxmax=", Dxmax,
          " RVFPIV=", XMI.RVFPIV);
    return XMI.LJCLCR != 0;
}

Tightener::Stage Tightener::request(Reason reason) {
    XMI.LBINVR = reason;
    return Stage::change_basis;
}

Tightener::Stage Tightener::change_basis() {
    if (XMI.LBINVR == Reason::exchange_and_invert && XMI.LSRVNL) XMI.LBINVR = Reason::exchange_by_update;
    const bool Updok = update_is_possible(XMI);
    const bool proposal = XMI.LBINVR == Reason::propose_exchange;
    if (proposal) {
        XMI.LSBDPT = true;
        trace(1, "LSBDPT set to .true.");
    }
    XMI.LSINVN = XMI.LSREDG;
    XMI.LSONDI = false;
    Xordgr(XMI);
    if (XMI.failed()) return Stage::aborted;
    if (XMI.LSFERR || !XMI.LSSPAC) return Stage::finished;

    if (XMI.LBINVR == Reason::propose_exchange) XMI.LKMAXP = 0;
    if (XMI.LSNEWB || XMI.LKNBAS > basis_change::single) {
        XMI.LSTGOK = false;
        ++Nbadin;
        trace(1, "Inversion failure. Nbadin=", Nbadin);
        if (Nbadin > max_basis_failures) return fail_because(" Several inversions have failed.");
    }
    if (XMI.LKNBAS != basis_change::none) XMI.LKNSDR = XMI.LKNSUP;
    if (XMI.LKNBAS == basis_change::single) {
        XMI.LSTGOK = false;
        if (is_second_order(XMI.LMSMOD)) Update_Rhes(XMI);
        if (XMI.failed()) return Stage::aborted;
        Xodlc1(XMI);
    }
    XMI.LSREDG = XMI.LSINVN;

    if (!Updok && ++Nlog > unlogged_inversions) {
        log_iteration(XMI);
        Nlog = 0;
        if (Xotlim(XMI)) {  // the caller then meets the time limit
            out_of_time_ = true;
            return fail_slowly();
        }
    }
    if (proposal) review_proposed_exchange();
    return Stage::test_point;
}

/// Once the search for a better basis finds none, or has found three, steps may be cut.
void Tightener::review_proposed_exchange() {
    Reinv_Done = XMI.LKNBAS == basis_change::none;
    if (!Reinv_Done) {
        Nbadin = std::max(Nbadin - 1, 0);
        if (++Nrefac <= 5) Ncuts = 0;
    }
    if (Cutmod || (Nrefac < 3 && !Reinv_Done)) return;
    trace(1, "** We will now try to cut the step.");
    trace(1, "LSGRES=", XMI.LSGRES);
    Cutmod = true;
}

}  // namespace xolner
