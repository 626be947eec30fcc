#include "optimizer/main_loop.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "basis/optimality_test.hpp"
#include "basis/reduced_gradient.hpp"
#include "core/vector_printers.hpp"
#include "feasibility/feasibility_driver.hpp"
#include "feasibility/post_triangular_adjustment.hpp"
#include "messages/iteration_log.hpp"
#include "messages/wall_clock.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/kept_point.hpp"
#include "model/model_measures.hpp"
#include "model/model_reports.hpp"
#include "model/variables.hpp"
#include "optimizer/final_status.hpp"
#include "optimizer/iteration_statistics.hpp"
#include "optimizer/line_search.hpp"
#include "optimizer/line_search_rating.hpp"
#include "optimizer/mode_switches.hpp"
#include "optimizer/objective_phase.hpp"
#include "optimizer/optimizer.hpp"
#include "optimizer/optimizer_entry.hpp"
#include "optimizer/relaxed_rows.hpp"
#include "optimizer/slow_ending.hpp"
#include "optimizer/step_budgets.hpp"
#include "optimizer/step_kernels.hpp"
#include "secondorder/reduced_hessian_tools.hpp"
#include "secondorder/superbasic_addition.hpp"
#include "secondorder/superbasic_direction.hpp"
#include "secondorder/superbasic_removal.hpp"
#include "secondorder/superbasic_selection.hpp"

namespace xolner {
namespace {

void trace_relaxed_rows(Xolner_Model_Information& XMI) {
    if (XMI.LOXLNR > 0) to_document(XMI, Spacing::line, " Number of elements in ifsl=", I(6, XMI.LKNINF));
    if (XMI.LOXLNR > 2) {
        Xopvjl(XMI, XMI.IFSL);
        Xopprl(XMI, XMI.XMIN, XMI.LJNSTR, XMI.LJNROW);
        Xopprl(XMI, XMI.XMAX, XMI.LJNSTR, XMI.LJNROW);
    }
}

void trace_mode_flags(Xolner_Model_Information& XMI) {
    if (XMI.LORHES <= 0) return;
    to_document(XMI, Spacing::line, "LSRSTR=", XMI.LSRSTR, " LSNOON=", XMI.LSNOON, " LSONWL=", XMI.LSONWL,
                " LSOLDR=", XMI.LSOLDR, " LSNEWR=", XMI.LSNEWR);
    to_document(XMI, Spacing::line, "LKNBAS=", XMI.LKNBAS, " LKMXST=", XMI.LKMXST, " LKMIDL=", XMI.LKMIDL,
                " LMSMOD=", XMI.LMSMOD, " LKBSLP=", XMI.LKBSLP, " LFBSLP=", XMI.LFBSLP);
    to_document(XMI, Spacing::line, "LSMXST=", XMI.LSMXST, " LKNSUP=", XMI.LKNSUP, " LFMXQN=", XMI.LFMXQN,
                " LJRAGE=", XMI.LJRAGE);
}

}  // namespace

namespace {

void optimize_within_time_limit(Xolner_Model_Information& XMI, double start_time) {
    const Time_Limit_Watch watch(XMI);
    // The point is complete: INPUT, RESTART or the last OPTIMIZE has left it so, or it is the start, unevaluated.
    if (XMI.Model_Read_In) {
        keep_complete_point(XMI, XMI.LJSTAT >= State::optimizing ? State::time_limit : State::feasibility_time_limit);
    }
    if (!prepare_optimization(XMI)) {
        // An OPTIMIZE that ends before the search resumes, for lack of memory or refused, ends at the point that the
        // last one left, and judges it as its own ending: a lack of memory as one in the search itself.
        if (XMI.Model_Read_In && !XMI.failed()) judge_final_point(XMI);
        return;
    }
    // A stop that Progress asked for belongs to the OPTIMIZE in which it came, which has ended, at the stop or by its
    // own rules if the request came after its last test; this one goes on until Progress asks again.
    XMI.LSUSTP = false;
    Optimizer(XMI, start_time).run();
}

}  // namespace

void Xolner(Xolner_Model_Information& XMI) {
    const double start_time = Xoclel(XMI);
    // The verdict of the last OPTIMIZE is not this one's, however early this one ends.
    XMI.main_loop.final_point = Final_Point::not_judged;
    optimize_within_time_limit(XMI, start_time);
    if (!stopped_by_time_limit(XMI)) return;
    end_at_kept_point(XMI);
    if (!XMI.failed()) judge_final_point(XMI);
}

void Optimizer::run() {
    XMI.main_loop.final_point = Final_Point::not_judged;
    XMI.main_loop.unbounded_at_limit = false;
    XMI.main_loop.held_within_nonlinear_terms = false;
    XMI.main_loop.limit_before_feasible = Final_Point::not_judged;
    XMI.main_loop.gradient_tried_at = std::numeric_limits<double>::quiet_NaN();
    XMI.main_loop.feasibility_lost_at.clear();
    Stage stage = first_stage();
    while (stage != Stage::finished && !XMI.failed()) stage = run_stage(stage);
    if (!XMI.failed()) judge_final_point(XMI);
}

Optimizer::Stage Optimizer::run_stage(Stage stage) {
    switch (stage) {
        case Stage::find_feasible_point: return find_feasible_point();
        case Stage::start_optimizing: return start_optimizing();
        case Stage::compute_reduced_gradient: return compute_reduced_gradient();
        case Stage::choose_superbasics: return choose_superbasics();
        // One iteration, when all goes well:
        case Stage::add_superbasics: return add_superbasics();
        case Stage::test_optimality: return test_optimality();
        case Stage::take_step: return take_step();
        case Stage::log_step: return log_step();
        case Stage::test_convergence: return test_convergence();
        case Stage::assess_step: return assess_step();
        case Stage::change_basis: return change_basis();
        case Stage::choose_mode: return choose_mode();
        case Stage::drop_critical_superbasic: return drop_critical_superbasic();
        case Stage::prepare_direction: return prepare_direction();
        // The way out:
        case Stage::confirm_optimum: return confirm_optimum();
        case Stage::finished: break;
    }
    return Stage::finished;
}

Optimizer::Stage Optimizer::first_stage() {
    if (XMI.LJSTAT >= State::optimizing) {
        if (XMI.LMSMOD == Mode::slp && !XMI.LSESLP) XMI.LMSMOD = Mode::steepest_descent;
        if (XMI.LMSMOD == Mode::sqp && !XMI.LSESQP) XMI.LMSMOD = Mode::quasi_newton;
        restart_tolerances();
        to_document(XMI, Spacing::blank_after, "Search for an optimal solution.");
        request_document_header(XMI);
        switch (XMI.LKSTOP) {
            case Resume_Point::reduced_gradient: return Stage::compute_reduced_gradient;
            case Resume_Point::superbasic_selection: return Stage::choose_superbasics;
            case Resume_Point::superbasic_removal: return Stage::drop_critical_superbasic;
            case Resume_Point::optimality_test: return Stage::test_optimality;
            case Resume_Point::after_gradient: return Stage::choose_mode;
            case Resume_Point::after_log: return Stage::test_convergence;
            default: XMI.LJSTAT = State::model_read;  // interrupted before the first checkpoint
        }
    }
    set_up_tolerances();
    XMI.main_loop.Dlast = 1.0;
    // A resumed optimization keeps what its last line search found, which its ending may weigh before the next one.
    XMI.main_loop.limit_without_fall = false;
    return Stage::find_feasible_point;
}

// Getting started

Optimizer::Stage Optimizer::find_feasible_point() {
    XMI.LMSMOD = Mode::feasibility;
    Xoffs(XMI);
    if (const Detour exit = evaluation_exit()) return *exit;

    if (XMI.Feasibility_Stop) {
        XMI.LBRANCH = branch::infeasible;
        return Stage::finished;
    }
    if (XMI.LSTRIA) return XMI.LSIBAS ? end_of_system_solve() : Stage::finished;
    if (XMI.LSRANG) {
        Xofsta(XMI, log_time_);
        return Stage::finished;
    }
    if (XMI.LJPHAS == Phase::newton || XMI.LJSTAT == State::out_of_range) return Stage::finished;
    if (!XMI.LSSQRS) return Stage::start_optimizing;
    return end_of_system_solve();
}

/// A square or recursive system has nothing to optimize. It ends solved, unless the feasibility phase found that it was
/// not, or not to the caller's tolerance.
Optimizer::Stage Optimizer::end_of_system_solve() {
    if (XMI.LSNODU || XMI.LJSTAT == State::slow_progress) {
        XMI.LBRANCH = branch::infeasible;
        return Stage::finished;
    }
    XMI.LBRANCH = branch::normal;
    XMI.LJSTAT = State::system_solved;
    XMI.LJPHAS = Phase::feasible;
    return Stage::finished;
}

Optimizer::Stage Optimizer::start_optimizing() {
    if (XMI.LOOPTC > 0) log_time_ = Xoclel(XMI);
    trace_work_array(XMI, Spacing::blank_around, "The content of core after exit from Ffs:");
    adapt_bound_tolerances();
    XMI.LSGRES = true;  // unless a relaxed slack is put back on its bound below

    if (XMI.LKNINF > 0) {
        XMI.LJPHAS = Phase::infeasible;
        XMI.LKSTL2 = 0;
        XMI.main_loop.relaxed_more_at = 1e300;
        XMI.main_loop.rows_relaxed_at_bound.clear();
        // The optimality test sets it at each iteration, but the first choice of superbasics comes before that.
        XMI.RTREDI = std::min(XMI.RTREDI, infeasibility_gradient_tolerance(XMI));
        measure_phase_1_objective();
        if (XMI.failed()) return Stage::finished;
        XMI.RVDOBM = XMI.RVINFM = XMI.RVOBJO;
        XMI.main_loop.best_residual = XMI.RVGMAX;
        Xoirgr(XMI);
        if (const Detour exit = relax_fewer_rows()) return *exit;
    } else {
        Xosrch(XMI, XMI.XSOL(XMI.LJOBJC) * XMI.RVSOBJ);
        if (const Detour exit = evaluation_exit()) return *exit;
    }
    reset_objective_tolerances(XMI);
    reset_progress_counters(XMI);
    XMI.main_loop.N15 = 0;
    // A level of the objective before this phase 2 tells nothing about the points of this one.
    XMI.main_loop.gradient_tried_at = std::numeric_limits<double>::quiet_NaN();

    const bool first_start = XMI.LKFFRE == 0;
    if (XMI.LSESLP && first_start) {
        Xosdsl(XMI);
    } else {
        Xoslsd(XMI);
    }
    XMI.LSNEWR = false;
    XMI.LSRGOD = true;  // the factors of the feasibility phase will do
    XMI.LJSTAT = State::optimizing;
    return Stage::compute_reduced_gradient;
}

Optimizer::Stage Optimizer::compute_reduced_gradient() {
    XMI.LSONDI = XMI.LSREDG = false;
    Xordgr(XMI);
    if (const Detour exit = failure_exit()) return *exit;
    XMI.LSREDG = XMI.LSINVN;
    XMI.LSOLDR = XMI.LSNEWR;
    XMI.LSNEWR = XMI.LSINVN;
    return Stage::choose_superbasics;
}

/// Starts afresh with a new superbasic set, and the steepest-descent direction on it.
Optimizer::Stage Optimizer::choose_superbasics() {
    if (!Xostop(XMI, Resume_Point::superbasic_selection)) return Stage::finished;
    Xoclmx(XMI);
    Xosuin(XMI);  // it evaluates rows before it puts a variable on a bound
    if (XMI.failed()) return Stage::finished;
    XMI.LSRSTR = false;
    XMI.RVSUPL = XMI.RVSUPN;
    return Stage::add_superbasics;
}

// One iteration

Optimizer::Stage Optimizer::add_superbasics() {
    Xosuad(XMI);
    if (const Detour exit = failure_exit()) return *exit;
    XMI.LJCOLI = 0;
    relax_tolerances_past_target();

    if (const Detour exit = evaluate_residuals(XMI.RTOBJE)) return *exit;
    XMI.RTOBJE = XMI.RVGMAX > XMI.RTNWMJ ? std::abs(XMI.RTOBJE) : 0.0;
    return Stage::test_optimality;
}

Optimizer::Stage Optimizer::test_optimality() {
    Optimality verdict{.Optim1 = true, .Optim2 = true, .stationary = true};
    if (XMI.LKNSUP == 0) {
        XMI.LKASUP = 0;
    } else {
        update_objective_tolerance();
        verdict = Xoptml(XMI);
    }
    trace("Optim1=", verdict.Optim1, " Optim2=", verdict.Optim2, " and Lkslop=", XMI.LKSLOP);
    const bool flat = verdict.Optim2 && -XMI.RVSLOP <= XMI.RTDFMN;
    XMI.LKSLOP = flat ? XMI.LKSLOP + 1 : 0;

    if (dual_weight_is_due()) {
        Xodual(XMI);
        return take_null_step();
    }
    // A direction along which the objective is flat says that the point is optimal only as far as the reduced Hessian
    // that made it can be trusted: an estimate that has grown out of proportion makes every direction flat. So the
    // reduced gradient must also be small, relative to the size of the objective that is not a constant term.
    const bool flat_for_long = flat && XMI.LKSLOP > std::max(XMI.LKNSUP / 10 + 1, XMI.LFSLOP) &&
                               XMI.RVRGRM <= objective_size_for_stationarity(XMI) * XMI.RTREDI;
    if (verdict.Optim1 || flat_for_long) {
        if (slack_growth(XMI) != Slack_Growth::within_range) return Stage::confirm_optimum;
        // The reduced gradient is small only in the units of a large slack's row, and the objective still gains as the
        // slack grows: the search goes on with a step, which counts as an iteration. The SQP subproblem would end at
        // once on the same tolerance, without a step, so the step follows the quasi-Newton direction that came with the
        // superbasic set.
        trace(" A slack still improves the objective as it grows. The point is not optimal.");
        if (XMI.LMSMOD == Mode::sqp) Xosqqn(XMI);
    }
    return tighten_before_step().value_or(Stage::take_step);
}

Optimizer::Stage Optimizer::take_step() {
    if (const Detour detour = find_direction()) return *detour;

    begin_step();
    tightened_for_caller_ = false;
    Xonedm(XMI);
    if (const Detour exit = failure_exit()) return *exit;
    if (XMI.LMSMOD == Mode::slp) update_slp_budget(XMI);
    if (XMI.Sqp_Iteration) update_sqp_budget(XMI);

    if (XMI.LJPHAS == Phase::infeasible) {
        if (const Detour exit = relax_fewer_rows()) return *exit;
        if (XMI.LJPHAS == Phase::feasible) {
            XMI.LSREDG = false;
            return Stage::change_basis;
        }
    }
    return Stage::log_step;
}

Optimizer::Stage Optimizer::log_step() {
    XMI.RVDFLV = std::abs(XMI.RVOBJA - XMI.RVOBJO);
    XMI.main_loop.Ncall = XMI.Range_Evaluations - sweeps_before_step_;
    update_objective_size(XMI);
    update_objective_levels(XMI);
    renew_objective_change_base(XMI);
    log_iteration(/*on_screen=*/XMI.LKITER % std::max(XMI.LFILGC, 1) == 0);
    return Stage::test_convergence;
}

/// The stopping rules other than optimality.
Optimizer::Stage Optimizer::test_convergence() {
    if (!Xostop(XMI, Resume_Point::after_log)) return Stage::finished;
    if (XMI.LSRANG) {
        Xofsta(XMI, log_time_);
        return Stage::finished;
    }
    XMI.LJCJMP = jump::none;

    if (XMI.LKNICR >= XMI.LFNICR) return end_on_slow_progress();
    if (XMI.LFSTAL > 0 && (XMI.LKSTAL >= XMI.LFSTAL || XMI.LKSTL2 >= XMI.LFSTAL)) {
        end_without_progress(XMI);
        return Stage::finished;
    }
    return Stage::assess_step;
}

/// LFNICR iterations have changed the objective too little. A point that may be called optimal is evaluated once
/// more: the line search may have put its critical variable on a bound after its last evaluation, and it passes over
/// the errors of the post-triangular rows.
Optimizer::Stage Optimizer::end_on_slow_progress() {
    Xonwtl(XMI);
    XMI.LJSTAT = State::optimal_interior;
    log_iteration(/*on_screen=*/true);
    const Optimality verdict = Xoptml(XMI);
    if (XMI.failed()) return Stage::finished;
    bool optimal = verdict.stationary;
    if (XMI.LJPHAS == Phase::feasible && !verdict.Optim1 && !slow_end_is_stationary(XMI, false)) {
        // The reduced gradient is too large, and only the relaxed test may say that nothing is to be gained.
        switch (judge_slow_ending(XMI, optimal)) {
            case Slow_Ending::as_tested: break;
            case Slow_Ending::optimal: optimal = true; break;
            case Slow_Ending::not_optimal: optimal = false; break;
            case Slow_Ending::try_gradient: return try_reduced_gradient();
        }
    }
    if (XMI.LJPHAS == Phase::feasible && slow_end_is_stationary(XMI, optimal)) {
        double objective_error = 0.0;
        XMI.LSGRES = false;
        if (const Detour exit = evaluate_residuals(objective_error)) return *exit;
        if (Xoptad(XMI, /*report=*/true).position != 0 || XMI.failed())
            return evaluation_exit().value_or(Stage::finished);
    }
    end_on_slow_convergence(XMI, optimal);
    return Stage::finished;
}

/// Sets the reduced Hessian aside and goes on from a new reduced gradient with a new superbasic set, whose first
/// direction is the steepest descent. LKNICR goes on counting, so that the next step without a significant change
/// ends the optimization again, then with the verdict of both directions.
Optimizer::Stage Optimizer::try_reduced_gradient() {
    trace(" The reduced Hessian promises no gain, but the reduced gradient is not small: try the gradient.");
    XMI.main_loop.gradient_tried_at = XMI.RVOBJO;
    XMI.LJSTAT = State::optimizing;
    XMI.LBINVR = Reason::refactorize;
    XMI.LJCLCR = 0;
    XMI.LJCOLI = 0;
    return Stage::compute_reduced_gradient;
}

/// Decides what the step means for the basis.
Optimizer::Stage Optimizer::assess_step() {
    const bool moved = XMI.RVTHOP > 0.0;
    const bool rating_wants_change = XMI.LBINVR != Reason::refactorize && (XMI.LSDOTI || XMI.LKONEB % 2 == 0);
    if (rating_wants_change) return moved ? keep_old_gradient() : Stage::change_basis;

    const bool full_phase_1_slp_step = XMI.RVTHOP >= 0.99 && XMI.LJPHAS == Phase::infeasible && XMI.LMSMOD == Mode::slp;
    if (XMI.LSMXST || full_phase_1_slp_step) {
        XMI.LKMIDL = 0;
        if (moved) ++XMI.LKMXST;
    } else if (XMI.LSONWL) {
        XMI.LKMXST = 0;
    }

    if (!moved) return assess_fruitless_step();
    XMI.LKNOON = 0;
    request_change_after_step();
    return keep_old_gradient();
}

Optimizer::Stage Optimizer::assess_fruitless_step() {
    if (XMI.LSMXST) {  // degenerate: the critical variable was at its bound already
        if (XMI.LJCLCR != 0 && !is_basic(XMI, XMI.LJCLCR)) {
            XMI.LKNBAS = basis_change::none;
            return checkpoint(Resume_Point::superbasic_removal, Stage::drop_critical_superbasic);
        }
        XMI.LBINVR = XMI.LJCLCR == 0 ? Reason::refactorize : Reason::replace_critical;
        return keep_old_gradient();
    }

    trace(" The onedimensional search did not produce a better solution.");
    trace("LSBDIP=", XMI.LSBDIP, " and LSREDG=", XMI.LSREDG);
    if (XMI.LSREDG) return recover_from_no_progress();
    trace(" The reduced gradient does not correspond to the base point: Recompute it.");
    XMI.LBINVR = Reason::refactorize;
    XMI.LJCOLI = 0;
    return Stage::change_basis;
}

/// Saves the reduced gradient from before the step, for the quasi-Newton update.
Optimizer::Stage Optimizer::keep_old_gradient() {
    if (XMI.RVTHOP > 0.0) XMI.LSREDG = false;
    if (XMI.LSNEWR) {
        if (XMI.LORHES > 0) to_document(XMI, Spacing::line, "Saving Old Reduced Gradient");
        for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.RGLD(k) = XMI.RGRA(k);
    }
    XMI.LSNOON = false;
    return Stage::change_basis;
}

Optimizer::Stage Optimizer::change_basis() {
    if (const Detour exit = update_reduced_gradient()) return *exit;
    if (XMI.Sqp_Iteration) review_sqp_gradient(XMI);
    review_tightening_request();

    if (XMI.LKNBAS == basis_change::single && XMI.LKNOON > 0 && XMI.LBINVR == Reason::refactorize &&
        is_first_order(XMI.LMSMOD)) {
        XMI.LJCJMP = jump::optimality_test;
    }
    XMI.LSOLDR = XMI.LSNEWR;
    XMI.LSNEWR = XMI.LSREDG;
    if (XMI.LOXLNR > 0 || XMI.LORHES > 0) {
        to_document(XMI, Spacing::line, " Xordgr was called and there were", I(6, XMI.LKNBAS), " basis changes.");
    }
    return checkpoint(Resume_Point::after_gradient, Stage::choose_mode);
}

Optimizer::Stage Optimizer::choose_mode() {
    trace("LJCJMP=", XMI.LJCJMP, " LSNOON=", XMI.LSNOON, " LKNOON=", XMI.LKNOON, " LSMXST=", XMI.LSMXST);
    if (XMI.LJCJMP == jump::optimality_test) {
        if (XMI.LMSMOD != Mode::slp) return Stage::test_optimality;
        if (slp_is_exhausted()) Xoslsd(XMI);
        return Stage::choose_superbasics;
    }
    XMI.LKNOON = 0;

    const bool basis_changed = XMI.LKNBAS != basis_change::none;
    if (XMI.LJPHAS == Phase::infeasible) {
        trace_relaxed_rows(XMI);
        if (basis_changed) measure_phase_1_objective();
        if (basis_changed && XMI.LSMXST) XMI.RVDOBM = XMI.RVOBJO;
        if (basis_changed || XMI.LKNINF == 0) update_objective_levels(XMI);
        if (XMI.failed()) return Stage::finished;
    }
    trace_mode_flags(XMI);

    if (XMI.LSRSTR) return Stage::choose_superbasics;
    if (XMI.LSNOON) return basis_changed ? Stage::choose_superbasics : Stage::prepare_direction;
    return switch_modes().value_or(Stage::drop_critical_superbasic);
}

Optimizer::Stage Optimizer::drop_critical_superbasic() {
    if (XMI.LOXLNR > 1) {
        trace("At 353. LSMXST=", XMI.LSMXST, " and LKNBAS=", XMI.LKNBAS, " LBINVR=", XMI.LBINVR,
              " LJCLCR=", XMI.LJCLCR);
    }
    if (XMI.LSMXST && XMI.LKNBAS < basis_change::general) Xodlc1(XMI);
    if (XMI.LORHES > 3) Print_Rhes(XMI);
    return XMI.LKNBAS >= basis_change::general ? Stage::choose_superbasics : Stage::prepare_direction;
}

Optimizer::Stage Optimizer::prepare_direction() {
    if (XMI.LMSMOD == Mode::slp) return Stage::choose_superbasics;
    Xosudi(XMI);
    return Stage::add_superbasics;
}

// What the stages share

Optimizer::Stage Optimizer::checkpoint(Resume_Point point, Stage next) {
    return Xostop(XMI, point) ? next : Stage::finished;
}

/// Ends the optimization if the last call failed, ran into too many function errors or ran out of memory.
Optimizer::Detour Optimizer::failure_exit() {
    if (XMI.failed()) return Stage::finished;
    if (XMI.LSFERR) {
        end_on_function_errors(XMI);
    } else if (!XMI.LSSPAC) {
        end_out_of_memory(XMI);
    } else {
        return std::nullopt;
    }
    return Stage::finished;
}

/// As failure_exit, after a call that had to evaluate the current point: there a single function error is too many.
Optimizer::Detour Optimizer::evaluation_exit() {
    if (XMI.failed() || !XMI.Function_Error) return failure_exit();
    end_on_function_errors(XMI);
    return Stage::finished;
}

/// Gives the rows that have become feasible their bounds back, which may start phase 2.
Optimizer::Detour Optimizer::relax_fewer_rows() {
    Xoupsl(XMI);
    // Only the start of phase 2 evaluates anything; before it, Function_Error is that of a rejected trial point.
    if (const Detour exit = XMI.LKNINF == 0 ? evaluation_exit() : failure_exit()) return exit;
    if (XMI.LJSTAT == State::out_of_range) return Stage::finished;
    return std::nullopt;
}

/// Brings the residuals' measures up to date, and the residuals themselves if they are not.
Optimizer::Detour Optimizer::evaluate_residuals(double& objective_error) {
    if (XMI.LSGRES) {
        measure_residuals(XMI);
        objective_error = Xodotl(XMI);
        trace("In Xolner: after Xosume: RVGMAX=", XMI.RVGMAX, XMI.RTNEW, objective_error);
        return std::nullopt;
    }
    objective_error = Xonst3(XMI, /*full=*/true, XMI.LKPPTR + 1, XMI.LJNROW);
    if (XMI.failed()) return Stage::finished;
    trace("In Xolner: after Xonst3: RVGMAX=", XMI.RVGMAX, XMI.RTNEW, objective_error);
    if (XMI.Function_Error && !XMI.LSFERR) report_error_at_current_point(XMI);
    if (const Detour exit = evaluation_exit()) return exit;
    XMI.LSGRES = true;
    return std::nullopt;
}

void Optimizer::measure_phase_1_objective() {
    const double objective_error = measure_infeasibility(XMI);
    if (XMI.LOXLNR > 1) Xoresr(XMI, "Current", objective_error);
    update_objective_size(XMI);
}

/// Under the dual option, whether the dual variable has risen, so that it needs more weight, or has reached zero.
bool Optimizer::dual_weight_is_due() {
    if (!(XMI.LSDWGT && XMI.RVWEIG < 1.0)) return false;
    const double dual = dual_variable(XMI);
    const double last = std::exchange(XMI.main_loop.Dlast, dual);
    if (dual > last) trace("D increased from", last, " to", dual);
    return dual > last || dual <= XMI.RTBNDI;
}

void Optimizer::begin_step() {
    XMI.RVOBJA = XMI.RVOBJO;
    XMI.main_loop.full_step_as_bound = false;
    sweeps_before_step_ = XMI.Range_Evaluations;
}

/// An iteration that stays at the point, only to renew the factors and the reduced gradient.
Optimizer::Stage Optimizer::take_null_step() {
    trace(" Compute a new reduced gradient.");
    begin_step();
    XMI.LSNOON = true;
    XMI.LBINVR = Reason::refactorize;
    XMI.LJCLCR = 0;
    XMI.LSMXST = false;
    XMI.LSONWL = true;
    XMI.RVTHOP = 0.0;
    return Stage::log_step;
}

void Optimizer::log_iteration(bool on_screen) {
    Xoitlg(XMI, on_screen, XMI.XSOL, log_time_);
    Xolsev(XMI);
    Xoitst(XMI);
}

}  // namespace xolner
