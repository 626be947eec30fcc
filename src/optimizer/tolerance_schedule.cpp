// The two tolerances that move during an optimization.
//
// RTNEW is the residual that the Newton iterations may leave, and moves between RTNWMJ and RTNWMB. RTOBJT is the error
// in the objective that those residuals may cause, and never falls below RTDFMN. Both are loose while the objective
// changes much, which makes the steps cheap, and are tightened when progress stops: no point is called optimal before
// it meets them at their floors.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "basis/optimality_test.hpp"
#include "basis/reduced_gradient.hpp"
#include "feasibility/post_triangular_adjustment.hpp"
#include "messages/random_numbers.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/variables.hpp"
#include "optimizer/accuracy_check.hpp"
#include "optimizer/final_status.hpp"
#include "optimizer/line_search.hpp"
#include "optimizer/mode_switches.hpp"
#include "optimizer/objective_phase.hpp"
#include "optimizer/optimizer.hpp"
#include "optimizer/relaxed_rows.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/reduced_hessian_tools.hpp"

namespace xolner {
namespace {

/// Whether the objective is below the level at which a tightening last lost feasibility.
bool past_target(const Xolner_Model_Information& XMI) {
    return (XMI.LJPHAS == Phase::infeasible && XMI.RVOBJO < XMI.RVINFS) ||
           (XMI.LJPHAS == Phase::feasible && XMI.RVOBJO < XMI.RVOBJS);
}

/// Whether each row that misses `tolerance` in the caller's units is the row of a slack beyond the range of the
/// variables. Such a row has run away: its value is held at the limit, or so large that its rounding is the miss. A
/// miss in any other row is a point that is not feasible, whatever a slack elsewhere does.
bool only_runaway_rows_miss(const Xolner_Model_Information& XMI, double tolerance) {
    const bool in_caller_units = XMI.LSSCAL && XMI.CSCL.defined();
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        const int slack = XMI.LJNSTR + row;
        const double miss = std::abs(XMI.GRES(row));
        if (in_caller_units ? holds_in_caller_units(XMI, miss, slack, tolerance) : miss <= tolerance) continue;
        if (std::abs(XMI.XSOL(slack)) < XMI.RTMAXU) return false;
    }
    return true;
}

void trace_tolerances(Xolner_Model_Information& XMI, const char* heading) {
    if (XMI.LOXLNR <= 0) return;
    to_document(XMI, Spacing::line, heading, XMI.RTNEW, " RTNWMJ=", XMI.RTNWMJ);
    to_document(XMI, Spacing::line, "       RTOBJT=", XMI.RTOBJT, " RTDFMN=", XMI.RTDFMN, " RTNWMB=", XMI.RTNWMB);
}

}  // namespace

void Optimizer::set_up_tolerances() {
    XMI.RTNWMJ = XMI.RTNWMI;
    XMI.RTNWMB = XMI.RTNWMA;
    XMI.RTNEW = std::max(std::min(XMI.RTNEW, XMI.RTNWMA), XMI.RTNWMI);
    XMI.RTNWMC = XMI.RTNWMD = XMI.RTNEW;
    XMI.RTBNDI = std::max(XMI.RTBND1 / XMI.RTNWAF, 16.0 * XMI.RTEPSM);
}

/// On a resume: the control program may have changed the options from which the tolerances derive.
void Optimizer::restart_tolerances() {
    XMI.RTNWMJ = XMI.RTNWMI * XMI.RTNWAF;
    XMI.RTNWMC = project(XMI.RTNWMC, XMI.RTNWMI, XMI.RTNWMA);
    XMI.RTNWMD = project(XMI.RTNWMD, XMI.RTNWMI, XMI.RTNWMA);
    XMI.RTNWMB = (XMI.LJPHAS == Phase::infeasible ? XMI.RTNWMD : XMI.RTNWMC) * XMI.RTNWAF;
    XMI.RTNEW = project(XMI.RTNEW, XMI.RTNWMJ, XMI.RTNWMB);

    to_document(XMI, Spacing::line, "Restart tolerances based on RTNWAF=", XMI.RTNWAF);
    to_document(XMI, Spacing::line, "RTNWMJ=", XMI.RTNWMJ);
    to_document(XMI, Spacing::line, "RTBNDI=", XMI.RTBNDI, " and RTNEW =", XMI.RTNEW);
    to_document(XMI, Spacing::line, "RTNWMA=", XMI.RTNWMA, " and RTNWMB=", XMI.RTNWMB);
    to_document(XMI, Spacing::line, "RTNWMC=", XMI.RTNWMC, " and RTNWMD=", XMI.RTNWMD);
    to_document(XMI, Spacing::blank_after, "LKSTOP=", XMI.LKSTOP);
}

void Optimizer::adapt_bound_tolerances() {
    if (XMI.RTNWMJ < XMI.RTBNDI) {
        XMI.RTBNDI = std::max(16.0 * XMI.RTEPSM, XMI.RTNWMJ);
        XMI.RTBND1 *= XMI.RTNWAF;
    }
    XMI.RTNWSL = std::max(XMI.RTBNDI, XMI.RTNWMJ);
}

void Optimizer::relax_tolerances_past_target() {
    if (!past_target(XMI)) return;
    if (XMI.LJPHAS == Phase::infeasible) {
        XMI.RTNWMD = XMI.RTNWMC;
    } else {
        XMI.RTNWMC = XMI.RTNWMA;
    }
}

/// Keeps the objective tolerance a small share of the change RVDOBM that the next step is expected to bring.
void Optimizer::update_objective_tolerance() {
    if (XMI.LJPHAS == Phase::feasible) XMI.RVDOBM = std::max(0.1 * XMI.RVDOBM, std::min(XMI.RVDOBM, -XMI.RVSLOP));
    if (is_first_order(XMI.LMSMOD) && XMI.LKNOON == 0 && past_target(XMI)) XMI.RTOBJT *= 2.0;
    XMI.RTOBJT = std::min(XMI.RTOBJT, std::max(XMI.RVDOBM * XMI.RTOBJN, XMI.RTDFMN));

    if (XMI.LOXLNR <= 0) return;
    trace_tolerances(XMI, "Before adjusting for RTOBJT-A. RTNEW=");
    trace(" The predicted change in objective in next iteration is", E(18, 10, XMI.RVDOBM));
    trace(" and the objective tolerance is therefore set to", X(7), E(18, 10, XMI.RTOBJT));
}

/// Makes the point meet the tolerances, and diverts the loop if that changed the phase or the basis.
Optimizer::Detour Optimizer::check_accuracy(const char* trace_line) {
    if (XMI.LOXLNR > 0 || XMI.LOTIGH > 0) to_document(XMI, Spacing::line, trace_line);
    const Phase_Change change = Xotidr(XMI);
    if (const Detour exit = evaluation_exit()) return exit;
    if (change.Toph2) return Stage::change_basis;
    if (XMI.LJSTAT == State::out_of_range) return Stage::finished;
    if (change.Toph0) return Stage::find_feasible_point;
    if (!XMI.LSTGOK) return Stage::choose_superbasics;
    return std::nullopt;
}

/// A line search has to start from a point that is at least as accurate as its own trial points will be.
Optimizer::Detour Optimizer::tighten_before_step() {
    const bool inaccurate = XMI.LSDOTI || XMI.RTOBJT < XMI.RTOBJE || XMI.RTNEW < XMI.RVGMAX;
    if (XMI.LSDEGI || !inaccurate) return std::nullopt;
    if (XMI.LSDOTI) XMI.RTNEW = std::max(0.5 * std::max(XMI.RTNEW, XMI.RVGMAX), XMI.RTNWMJ);
    return check_accuracy_once_more("Calling Xotigh from B");
}

/// The tightening of phase 2, before a step or at an optimum. Each failure starts the search for a feasible point
/// again, and that search may hand back the very point at which the tightening failed: where it fails there once more
/// at the floor of the Newton tolerance, it would fail without end, and the solve ends at the point.
Optimizer::Detour Optimizer::check_accuracy_once_more(const char* trace_line) {
    const Phase phase = XMI.LJPHAS;
    const Detour detour = check_accuracy(trace_line);
    if (detour == Stage::find_feasible_point && phase == Phase::feasible && lost_feasibility_again()) {
        end_short_of_caller_tolerance(XMI);
        return Stage::finished;
    }
    return detour;
}

/// The point passes the optimality test. The verdict stands only if the point is accurate and the reduced gradient is
/// its own. A small error in the objective is enough only while the rows also hold as tightly as the pre-triangular
/// equations must: a row with a zero multiplier adds nothing to that error, however far it misses. An optimum holds
/// every row to RTNWTR in the caller's units, also at the floor of the Newton tolerance, which is in the solver's units
/// and may exceed RTNWTR or be multiplied by a large scale factor.
Optimizer::Stage Optimizer::confirm_optimum() {
    const bool rows_hold = is_feasible_for_caller(XMI, XMI.RTNWTR);
    const bool tight = XMI.LSMINT || XMI.RVGMAX <= XMI.RTNWMJ;
    const bool accurate = XMI.LJPHAS == Phase::feasible ? rows_hold && (tight || XMI.RTOBJE <= XMI.RTDFMN)
                                                        : tight || (XMI.RTOBJE <= XMI.RTDFMN && rows_hold);
    if (!accurate) {
        if (const Detour detour = end_where_a_slack_runs_away()) return *detour;
    }
    if (!accurate && XMI.LSMINT) return tighten_for_caller();
    if (accurate) {
        if (XMI.LSDWGT) Xodual(XMI);
        if (XMI.failed()) return Stage::finished;
        if (!XMI.LSREDG) return take_null_step();
        if (const Detour detour = evaluate_optimum()) return *detour;
        if (const Detour detour = rescale_before_infeasibility()) return *detour;
        if (const Detour detour = relax_rows_that_pay()) return *detour;
        XMI.LJSTAT = XMI.LKNSUP == 0 ? State::optimal_vertex : State::optimal_interior;
        Xofsta(XMI, log_time_);
        return Stage::finished;
    }

    XMI.RTOBJT = std::max(std::min(std::sqrt(XMI.RTOBJE * XMI.RTDFMN), XMI.RTOBJE * XMI.RTOBJD), XMI.RTDFMN);
    XMI.RTNEW = std::max(0.1 * XMI.RTNEW, XMI.RTNWMJ);
    trace_tolerances(XMI, "Before adjusting for RTOBJT-B. RTNEW=");
    trace(" The solution satisfies the optimality conditions, but");
    trace(" the tolerances are not minimal.");
    if (const Detour detour = check_accuracy_once_more("Caling Xotigh from A")) return *detour;

    XMI.RTOBJT = std::max(XMI.RTDFMN, XMI.RTOBJE);
    XMI.RTNEW = std::max(XMI.RTNWMJ, XMI.RVGMAX);
    trace_tolerances(XMI, "Before adjusting for RTOBJT-C. RTNEW=");
    if (XMI.LSNWIN) return Stage::confirm_optimum;  // the point has not moved
    XMI.LSREDG = false;
    return take_null_step();
}

/// A slack that runs away with the objective ends the optimization however closely its row holds in the solver's units.
/// Its row's value is then so large that the rounding of the row's terms exceeds any residual the tolerances ask for,
/// and no Newton step on the basic variables, each below the rounding unit of its value, can reach one: tightening at
/// such a point fails every time, and each failure starts the search for a feasible point again at the same point. What
/// the verdict needs is that the point satisfies the rows and bounds as the caller gave them, where the value that a
/// row asks of its slack counts and not the slack's own rounding; the rows are evaluated once more to tell.
Optimizer::Detour Optimizer::end_where_a_slack_runs_away() {
    if (XMI.LJPHAS != Phase::feasible || !XMI.LSREDG || !a_slack_runs_away(XMI)) return std::nullopt;
    if (Xoptad(XMI, /*report=*/true).position != 0 || XMI.failed()) return evaluation_exit().value_or(Stage::finished);
    const Caller_Test test = test_for_caller(XMI, Final_Slacks::left);
    if (XMI.failed()) return Stage::finished;
    if (test != Caller_Test::holds) return std::nullopt;
    trace(" A slack runs away with the objective: the point is no optimum.");
    XMI.LJSTAT = State::optimal_interior;
    Xofsta(XMI, log_time_);
    return Stage::finished;
}

/// Whether the tightening in phase 2 has failed at the floor of the Newton tolerance, at the point at which it last
/// failed there. Each failure starts the search for a feasible point again, which gives back a point that passes its
/// own test (the residual has gone into a slack), or that its steps, lost to the rounding of the basic variables, can
/// only move by a unit of each. Here that was this very point, to a unit of each variable, at which the tightening
/// fails as before, and would again without end: a residual at the rounding of its row's terms, which no Newton step
/// can reduce, leaves the point as close to feasible as it can come.
bool Optimizer::lost_feasibility_again() {
    if (XMI.RTNEW > XMI.RTNWMJ) return false;
    std::vector<double>& lost_at = XMI.main_loop.feasibility_lost_at;
    bool again = lost_at.size() == static_cast<std::size_t>(XMI.LJNSTR);
    for (int j = 1; again && j <= XMI.LJNSTR; ++j) again = within_one_unit(XMI.XSOL(j), lost_at[j - 1]);
    lost_at.resize(XMI.LJNSTR);
    for (int j = 1; j <= XMI.LJNSTR; ++j) lost_at[j - 1] = XMI.XSOL(j);
    return again;
}

/// The Newton iterations have gone down to the floor of their tolerance at this point, and a row still misses by more
/// than RTNWTR in the caller's units. Once after each step they go further, to the residual that the largest scale
/// factor of a row allows; if the rows do not hold after that, the point is not called optimal.
Optimizer::Stage Optimizer::tighten_for_caller() {
    const double allowed = std::max(residual_allowed_for_caller(XMI, XMI.RTNWTR), 16.0 * XMI.RTEPSM);
    if (tightened_for_caller_ || !(allowed < XMI.RTNWMJ)) {
        // A slack that still gains beyond the range of the variables makes the model unbounded, and its row, of that
        // size, can miss by the rounding of its own value. Another row that misses says nothing of the sort.
        if (a_slack_runs_away(XMI) && only_runaway_rows_miss(XMI, XMI.RTNWTR)) {
            Xofsta(XMI, log_time_);
        } else {
            end_short_of_caller_tolerance(XMI);
        }
        return Stage::finished;
    }
    tightened_for_caller_ = true;
    XMI.RTNEW = allowed;
    XMI.LSMINT = false;
    const Detour detour = check_accuracy("Calling Xotigh for the tolerance in the caller's units");
    XMI.RTNEW = std::max(XMI.RTNWMJ, XMI.RVGMAX);
    if (detour) return *detour;
    XMI.LSMINT = true;
    if (XMI.LSNWIN) return Stage::confirm_optimum;  // the point has not moved
    XMI.LSREDG = false;
    return take_null_step();
}

/// The scale factors were taken where the variables may have been of quite another size. Rows scaled by right-hand
/// sides that their terms reach only far from there can leave every reduced gradient of the infeasibility below the
/// tolerance. So before a point is called infeasible the model is scaled at it, and the reduced gradient formed again;
/// that is done once in an iteration.
Optimizer::Detour Optimizer::rescale_before_infeasibility() {
    if (XMI.LJPHAS != Phase::infeasible || !XMI.LSSCAL || XMI.main_loop.rescaled_at == XMI.LKITER) return std::nullopt;
    XMI.main_loop.rescaled_at = XMI.LKITER;
    trace("Rescaling before the point is called infeasible.");
    XMI.LKSCAL = XMI.LFSCAL;
    XMI.LSINVN = false;
    XMI.LSREDG = false;
    // A line search that factorized at one of its points leaves LSONDI set, and with it the factorization would keep
    // the old scales, as the search needs, and would turn this refactorization into a search for a better basis.
    XMI.LSONDI = false;
    XMI.LBINVR = Reason::refactorize;
    XMI.LJCOLI = 0;
    return Stage::change_basis;
}

/// A point is called infeasible only where no small move reduces the violation of all rows, not only that of the rows
/// relaxed so far. Where violating another row would pay, it is relaxed as well, and phase 1 goes on; so that this
/// cannot go round in circles, it is done again only once the sum of infeasibilities has fallen.
Optimizer::Detour Optimizer::relax_rows_that_pay() {
    if (XMI.LJPHAS != Phase::infeasible || !(XMI.RVOBJO < XMI.main_loop.relaxed_more_at)) return std::nullopt;
    // A multiplier weighs a row against the unit cost of the others' violation, whatever the size of the sum.
    const double least_gain = XMI.LSSCAL ? infeasibility_gradient_tolerance(XMI) : XMI.RTREDI;
    const int relaxed = relax_rows_worth_violating(XMI, least_gain);
    if (XMI.failed()) return Stage::finished;
    if (relaxed == 0) return std::nullopt;
    XMI.main_loop.relaxed_more_at = XMI.RVOBJO;
    // The sum to be minimized has changed, and with it what counts as progress.
    XMI.RVINFM = XMI.RVOBJO;
    XMI.main_loop.best_residual = XMI.RVGMAX;
    XMI.LKSTL2 = 0;
    XMI.LKNICR = 0;
    trace("Rows relaxed before the point is called infeasible. Number of elements in ifsl=", XMI.LKNINF);
    XMI.LSREDG = false;
    XMI.LSONDI = false;
    XMI.LBINVR = Reason::refactorize;
    XMI.LJCOLI = 0;
    return Stage::change_basis;
}

/// The residuals in hand can flatter the point: a line search puts its critical variable on the bound after its last
/// evaluation, and passes over an error in the post-triangular rows. So an optimum is evaluated once more.
Optimizer::Detour Optimizer::evaluate_optimum() {
    if (XMI.LJPHAS != Phase::feasible) return std::nullopt;
    if (!XMI.LSMINT) {
        const double believed = std::max(XMI.RVGMAX, XMI.RTNWMJ);
        double objective_error = 0.0;
        XMI.LSGRES = false;
        if (const Detour exit = evaluate_residuals(objective_error)) return exit;
        if (XMI.RVGMAX > 2.0 * believed || !is_feasible_for_caller(XMI, XMI.RTNWTR)) {
            XMI.RTOBJE = std::abs(objective_error);
            return Stage::confirm_optimum;
        }
    }
    if (Xoptad(XMI, /*report=*/true).position == 0 && !XMI.failed()) return std::nullopt;
    return evaluation_exit().value_or(Stage::finished);
}

/// The line search found nothing better, although the reduced gradient is current.
Optimizer::Stage Optimizer::recover_from_no_progress() {
    double objective_error = 0.0;
    if (const Detour exit = evaluate_residuals(objective_error)) return *exit;
    trace("Before reducing tolerances: RTOBJT=", XMI.RTOBJT, " RTNEW=", XMI.RTNEW);
    trace("   LSREDG=", XMI.LSREDG, " LSNWIN=", XMI.LSNWIN, " RTDFMN=", XMI.RTDFMN, " RTNWMJ=", XMI.RTNWMJ);
    trace("   force=", near_floor_, " RVGMAX=", XMI.RVGMAX, " LSI15F=", XMI.LSI15F);

    const bool minimal = XMI.LSMINT || (XMI.RTOBJT <= XMI.RTDFMN && std::max(XMI.RTNEW, XMI.RVGMAX) <= XMI.RTNWMJ);
    if (XMI.LSNEWB) {  // an inversion gave up during the search, so the factors are not those of this point
        if (!minimal) reduce_tolerances();
        XMI.LSREDG = false;
        XMI.LBINVR = Reason::refactorize;
        return Stage::change_basis;
    }
    return minimal ? recover_at_minimal_tolerances() : retry_with_tighter_tolerances();
}

/// What is left to try: another basis, another mode, or the line search that goes by slopes.
Optimizer::Stage Optimizer::recover_at_minimal_tolerances() {
    if (XMI.LBINVR == Reason::enter_column) return Stage::change_basis;
    if (XMI.LMSMOD == Mode::slp) {
        Xoslsd(XMI);
        return Stage::choose_superbasics;
    }
    if (!XMI.LSONWL && (!XMI.LSI15F || XMI.LKONEB <= 3 * XMI.LFONEB / 2)) return propose_exchange();
    if (XMI.LSONWL && XMI.LKNOUI < XMI.LKITER) {
        if (XMI.LOXLNR > 0 || XMI.LORHES > 0) {
            to_document(XMI, Spacing::line, "Tolerance are minimal. Turn special linesearch on.");
        }
        return retry_with_tighter_tolerances();
    }
    end_without_progress(XMI);
    return Stage::finished;
}

Optimizer::Stage Optimizer::retry_with_tighter_tolerances() {
    reduce_tolerances();
    if (const Detour detour = check_accuracy("Caling Xotigh from C")) return *detour;
    trace("LSREDG=", XMI.LSREDG, " and Force=", near_floor_);
    if (!near_floor_ && !XMI.LSREDG) return Stage::change_basis;

    ++XMI.LKNOON;
    trace("LKNOON at jump=", XMI.LKNOON, " LKNSUP=", XMI.LKNSUP);
    if (XMI.LKNOON <= 1) return checkpoint(Resume_Point::optimality_test, Stage::test_optimality);
    if (is_second_order(XMI.LMSMOD)) Scale_Rhes(XMI);
    return propose_exchange();
}

Optimizer::Stage Optimizer::propose_exchange() {
    XMI.LJCJMP = jump::none;
    XMI.LBINVR = Reason::propose_exchange;
    return Stage::change_basis;
}

/// Also turns the special line search on for LFNOUI iterations, unless a failed inversion was the trouble.
void Optimizer::reduce_tolerances() {
    if (XMI.LSNEWB) {
        XMI.LKNOUI = XMI.LKITER - 2;
    } else {
        request_special_search(XMI);
    }
    XMI.RVDOBM *= XMI.RTOBJD;
    near_floor_ = XMI.RTOBJT <= 10.0 * XMI.RTDFMN || XMI.RTNEW <= 10.0 * XMI.RTNWMJ;
    XMI.RTNEW = std::max(0.1 * XMI.RTNEW, XMI.RTNWMJ);
    XMI.RTOBJT = std::max(XMI.RTOBJT * XMI.RTOBJD, XMI.RTDFMN);

    if (XMI.LOXLNR <= 0) return;
    trace_tolerances(XMI, "Before adjusting for RTOBJT-D. RTNEW=");
    trace(" The tolerance on the objective is decreased to", E(18, 10, XMI.RTOBJT));
    trace(" and the Newton tolerance to", X(19), E(18, 10, XMI.RTNEW));
    trace(" Xotigh is called.");
}

/// The line search asks for a tightening (LSDOTI) when a basic variable keeps running into its bound. A basis change
/// may have cured that; after several bad searches a coin decides whether to believe it, which breaks cycles.
void Optimizer::review_tightening_request() {
    if (!XMI.LSDOTI) return;
    if (XMI.LSMINT) {
        XMI.LSDOTI = false;
        return;
    }
    const double coin = Xorand(XMI);
    if (XMI.LKNBAS == basis_change::single && (coin <= 0.5 || XMI.LKONEB <= 4)) {
        XMI.LSDOTI = !is_on_bound(XMI, XMI.LJCLCR);
        trace(XMI.LSDOTI ? "LSDOTI remains true. Critical not at bound." : "LSDOTI turned off after basischange.");
    } else if (XMI.RTPIVN != 0.0 && XMI.LKNBAS == basis_change::none && XMI.LBINVR == Reason::refactorize &&
               XMI.RTNEW <= 10.0 * XMI.RTNWMJ) {
        XMI.LSDOTI = false;
        trace("LSDOTI turned off again. New tolerance for Xonwnt");
    }
}

}  // namespace xolner
