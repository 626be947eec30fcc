#include "feasibility/feasibility_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/vector_services.hpp"
#include "feasibility/basis_renewal.hpp"
#include "feasibility/bound_basic_exchange.hpp"
#include "feasibility/feasibility_log.hpp"
#include "feasibility/initial_basis.hpp"
#include "feasibility/newton_iteration.hpp"
#include "feasibility/post_triangular_adjustment.hpp"
#include "feasibility/row_relaxation.hpp"
#include "feasibility/slack_placement.hpp"
#include "messages/iteration_log.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "messages/wall_clock.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/jacobian_evaluation.hpp"
#include "model/kept_point.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

enum class Stage { start, first_basis, first_factorization, relaxation, iterations, finish, finish_after_step, done };

/// Warns of a starting point at which many derivatives vanish, or at which their sizes spread very widely.
void warn_of_poor_starting_point(Xolner_Model_Information& XMI) {
    constexpr double smallest_size = 0.001f;
    constexpr double squared_log_of_smallest = 47.71708233810406;

    const int elements = structural_element_count(XMI);
    int zeros = 0;
    double spread = 0.0;
    for (int element = 1; element <= elements; ++element) {
        if (XMI.JACE(element) == 0.0) ++zeros;
        spread += square(std::log(std::max(std::abs(XMI.JACE(element)), smallest_size)));
    }
    spread -= zeros * squared_log_of_smallest;

    if (zeros > double{0.2f} * elements + 5.0) {
        const int percentage = static_cast<int>(std::int64_t{100} * zeros / elements);
        Xonmsg(XMI, Message::initial_zero_derivatives, Delivery::document_flushed, {.P3 = percentage});
    }
    const int nonzeros = elements - zeros;
    if (nonzeros > 100 && 16.0 * nonzeros < spread) {
        Xonmsg(XMI, Message::initial_derivative_variance, Delivery::document_flushed,
               {.P1 = std::sqrt(spread / nonzeros)});
    }
}

void announce_iteration_limit(Xolner_Model_Information& XMI, bool interrupted) {
    XMI.LBRANCH = branch::iteration_limit;
    to_both(XMI, Spacing::blank_before,
            interrupted ? " ** User Interrupt." : " ** The iteration limit has been reached.");
}

/// The post-triangular variables are adjusted before every stop, so that the point reported is consistent.
Stage stop_at_iteration_limit(Xolner_Model_Information& XMI) {
    const Time_Limit_Pause pause(XMI);
    Xoptad(XMI, /*report=*/true);
    if (!XMI.failed()) announce_iteration_limit(XMI, XMI.LSUSTP);
    return Stage::done;
}

void announce_time_limit(Xolner_Model_Information& XMI) {
    XMI.LJSTAT = State::feasibility_time_limit;
    XMI.LBRANCH = branch::time_limit;
    to_both(XMI, Spacing::blank_before, " ** The time limit has been reached.");
}

Stage stop_at_time_limit(Xolner_Model_Information& XMI) {
    const Time_Limit_Pause pause(XMI);
    Xoptad(XMI, /*report=*/true);
    if (!XMI.failed()) announce_time_limit(XMI);
    return Stage::done;
}

/// A limit or the caller may have stopped the phase before its first basis or its first factorization, and the
/// iterations begin only after both. The stage reached is kept for that: the iteration count tells it only in the
/// first phase 0 of a solve, and it is the guide only where the stage was not kept.
Stage resumed_stage(const Xolner_Model_Information& XMI) {
    switch (XMI.Feasibility_Stage_Reached) {
        case Feasibility_Stage::first_basis:
        case Feasibility_Stage::presolve_interrupted: return Stage::first_basis;
        case Feasibility_Stage::first_factorization: return Stage::first_factorization;
        case Feasibility_Stage::iterations: return Stage::iterations;
        case Feasibility_Stage::start_again: return Stage::start;
        case Feasibility_Stage::unknown: break;
    }
    if (XMI.LKITER == 0) return Stage::first_basis;
    return XMI.LKITER == 1 ? Stage::first_factorization : Stage::iterations;
}

/// Keeps the stage that the phase has reached, for a later OPTIMIZE that resumes it.
void record_stage(Xolner_Model_Information& XMI, Stage stage) {
    switch (stage) {
        case Stage::first_basis: XMI.Feasibility_Stage_Reached = Feasibility_Stage::first_basis; break;
        case Stage::first_factorization: XMI.Feasibility_Stage_Reached = Feasibility_Stage::first_factorization; break;
        case Stage::iterations: XMI.Feasibility_Stage_Reached = Feasibility_Stage::iterations; break;
        default: break;
    }
}

Stage entry_stage(Xolner_Model_Information& XMI) {
    switch (XMI.LJSTAT) {
        case State::model_read: return Stage::start;
        case State::feasibility_started:
        case State::feasibility_time_limit: return resumed_stage(XMI);
        default:
            XMI.LBRANCH = branch::major_error;
            to_document(XMI, Spacing::blank_before, " ** MAJOR ERROR **  Restart of the optimization from state no",
                        I(4, XMI.LJSTAT), " is illegal.");
            return Stage::done;
    }
}

Stage start(Xolner_Model_Information& XMI) {
    XMI.LJCLCR = 0;
    XMI.LSBDPT = false;
    XMI.LKNICR = 0;
    Set_Slacks_In_Bounds(XMI);
    measure_residuals(XMI);
    log_starting_point(XMI);
    return Stage::first_basis;
}

/// The presolve has solved the whole model or has met an error. Completes the point for the report, and tells whether
/// the phase goes on.
bool conclude_presolve(Xolner_Model_Information& XMI) {
    if (XMI.Function_Error) return false;
    Xonst3(XMI, /*full=*/true, XMI.LKPPTR + 1, XMI.LJNROW);
    if (XMI.failed()) return false;

    const bool evaluation_stopped = XMI.LSFERR;
    XMI.LSFERR = false;
    Xoptad(XMI, /*report=*/true);
    if (XMI.failed()) return false;
    XMI.LSFERR = XMI.LSFERR || evaluation_stopped;

    measure_residuals(XMI);
    if (!XMI.Feasibility_Stop && XMI.LKNINF > 0) {
        const bool all_solved = XMI.LKNPRE == XMI.LJNROW;
        Xonmsg(XMI, Message::artificials_in_recursive_model, all_solved ? Delivery::screen_flushed : Delivery::screen,
               {.P3 = XMI.LKNINF});
        XMI.Feasibility_Stop = true;
        if (!all_solved) Xonmsg(XMI, Message::hint_artificials, Delivery::document_flushed);
    }
    XMI.RVGLCM += XMI.RVARTS;
    return !XMI.LSFERR && !XMI.Feasibility_Stop && XMI.LJSTAT != State::out_of_range;
}

/// The presolve has put back the point that it started from. It starts again from there when the phase is resumed.
Stage stop_in_presolve(Xolner_Model_Information& XMI) {
    XMI.LSIBAS = false;
    announce_time_limit(XMI);
    XMI.Feasibility_Stage_Reached = Feasibility_Stage::presolve_interrupted;
    return Stage::done;
}

/// A presolve that the time limit stopped has left the derivatives of some rows at points that it has since left.
/// Those at the point are needed before anything reads them, the Newton tolerance first. False after an error.
bool renew_derivatives_after_presolve(Xolner_Model_Information& XMI) {
    const bool resumed = XMI.LJSTAT == State::feasibility_started || XMI.LJSTAT == State::feasibility_time_limit;
    if (!resumed || XMI.Feasibility_Stage_Reached != Feasibility_Stage::presolve_interrupted) return true;
    Xonst4(XMI, 1, XMI.LJNROW);
    return !XMI.evaluation_failed();
}

/// A stop before the basis is built is resumed there. In a later phase 0 of the solve the point has moved since the
/// presolve, so the post-triangular variables are brought up to it first, as at every other stop.
Stage stop_before_first_basis(Xolner_Model_Information& XMI, bool out_of_time) {
    if (!out_of_time) XMI.LJSTAT = State::feasibility_started;
    if (XMI.LSIBAS) return out_of_time ? stop_at_time_limit(XMI) : stop_at_iteration_limit(XMI);
    if (out_of_time) {
        announce_time_limit(XMI);
    } else {
        announce_iteration_limit(XMI, /*interrupted=*/true);
    }
    return Stage::done;
}

/// The time limit passed between two evaluations, and the solve ended at the last point whose rows were all
/// evaluated. The relaxed rows and the derivatives may be those of a later point, so the phase starts from this one
/// as when a later phase has lost feasibility: with the caller's row bounds, the rows and their derivatives evaluated
/// at the point, and the basis refactorized there. False after an error.
bool start_again_from_kept_point(Xolner_Model_Information& XMI) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        XMI.XMIN(XMI.LJNSTR + row) = XMI.OMIN(row);
        XMI.XMAX(XMI.LJNSTR + row) = XMI.OMAX(row);
    }
    if (XMI.IFSL.defined()) XMI.IFSL.fill(0);
    XMI.LKNINF = 0;
    XMI.Feasibility_Stage_Reached = Feasibility_Stage::unknown;
    XMI.LJPHAS = Phase::newton;  // a full evaluation then moves no slack
    Xonst3(XMI, /*full=*/true, 1, XMI.LJNROW);
    if (XMI.evaluation_failed()) return false;
    Xonst4(XMI, 1, XMI.LJNROW);
    return !XMI.evaluation_failed();
}

/// The verdict on a square or a recursive system, whose solve ends with this phase: by its Newton steps, or by the
/// presolve alone when it is recursive. It counts as solved only if none of its inequalities had to stay relaxed, and
/// every row holds in the caller's units too. The Newton steps hold their own rows to that. The rows that the presolve
/// solved, to a tolerance relative to their size, and the relaxed inequalities, whose test allows for the rounding of
/// large terms, are evaluated at the point, as at the other endings that say the rows hold. A system that misses ends
/// as one whose convergence became too slow, with the state slow_progress, and one whose rows cannot be evaluated there
/// ends on that function error. `solved_message` tells of success.
void report_system_solve(Xolner_Model_Information& XMI, Message solved_message) {
    bool solved = square_system_converged(XMI) && !relaxed_row_is_violated(XMI);
    if (solved && (XMI.LKNPRE > 0 || XMI.LKNINF > 0)) {
        const Caller_Test test = test_for_caller(XMI);
        if (XMI.failed()) return;
        if (test == Caller_Test::not_evaluated) {
            Xonmsg(XMI, Message::function_error_near_feasible_point, Delivery::screen_flushed);
            XMI.Function_Error = true;
            return;
        }
        solved = test == Caller_Test::holds;
    }
    if (!solved) XMI.LJSTAT = State::slow_progress;
    Xonmsg(XMI, solved ? solved_message : Message::square_slow_convergence, Delivery::screen_flushed);
}

Stage build_first_basis(Xolner_Model_Information& XMI) {
    if (XMI.LKITER == 0 && XMI.LFITER == 0) {
        announce_iteration_limit(XMI, /*interrupted=*/false);
        return Stage::done;
    }
    if (XMI.LSUSTP) return stop_before_first_basis(XMI, /*out_of_time=*/false);
    // The starting point has been evaluated, and the presolve evaluates the rows again, a slow model for long.
    keep_complete_point(XMI, State::feasibility_time_limit);
    if (Xotlim(XMI)) return stop_before_first_basis(XMI, /*out_of_time=*/true);

    XMI.LKNINF = 0;
    save_slack_bounds(XMI);
    if (XMI.LSIBAS) {
        XMI.LBINVR = Reason::refactorize;
        ++XMI.LKFFRE;
        return Stage::first_factorization;
    }

    XMI.LSIBAS = true;
    XMI.LSRGOK = false;
    XMI.LSUIN = false;
    warn_of_poor_starting_point(XMI);
    const Presolve_Result presolve = Xoinib(XMI);
    if (XMI.failed()) return Stage::done;
    if (presolve.out_of_time) return stop_in_presolve(XMI);
    keep_complete_point(XMI, State::feasibility_time_limit);  // the presolve has evaluated the rows where it moved
    XMI.LKTHER = XMI.LJNROW - XMI.LKPPTR;
    if (!XMI.LSSPAC) return Stage::done;

    if (XMI.LSNODU || XMI.LSTRIA || XMI.LSPRIN || XMI.LSFERR || XMI.Function_Error) {
        if (!conclude_presolve(XMI)) return Stage::done;
    } else {
        Set_Slacks_In_Bounds(XMI);
        measure_residuals(XMI);
    }
    if (!std::isfinite(XMI.RVGLCM)) {  // no Newton step leads away from an infinite residual
        Xonmsg(XMI, Message::function_error_after_pretriangular, Delivery::screen_flushed);
        XMI.Function_Error = true;
        return Stage::done;
    }

    ++XMI.LKITER;
    log_presolved_point(XMI);
    if (XMI.LSTRIA) {
        report_system_solve(XMI, Message::recursive_model_solved);
        return Stage::done;
    }
    XMI.LBINVR = Reason::rescale;
    return Stage::first_factorization;
}

Stage factorize_first_basis(Xolner_Model_Information& XMI) {
    if (XMI.LSUSTP || (XMI.LKITER == 1 && XMI.LFITER == 1)) {
        XMI.LJSTAT = State::feasibility_started;
        return stop_at_iteration_limit(XMI);
    }
    // Scaling evaluates the derivatives of every row.
    keep_complete_point(XMI, State::feasibility_time_limit);
    if (Xotlim(XMI)) return stop_at_time_limit(XMI);

    if (!renew_basis(XMI)) return Stage::done;
    measure_residuals(XMI);
    if (XMI.LKFFRE > 0) return Stage::relaxation;

    ++XMI.LKITER;
    log_scaled_point(XMI);
    if (XMI.LSMXBS && !XMI.LSSQRS) {
        Xomxbs(XMI);
        if (factorization_failed(XMI)) return Stage::done;
    }
    return Stage::relaxation;
}

Stage relax_rows(Xolner_Model_Information& XMI) {
    relax_rows_of_basic_slacks(XMI);
    measure_residuals(XMI);
    XMI.RVOBJO = Xorwvi(XMI);
    trace_residuals(XMI, "Initial sum of non-slack residuals=", "        And sum of slack residuals=");

    if (XMI.LSSQRS ? square_system_converged(XMI) : XMI.RVGMAX <= XMI.RTNEW) {
        Xoclmx(XMI);
        return Stage::finish;
    }
    Xorcop(XMI, XMI.GRES, XMI.GRSL);
    XMI.RVGLTS = XMI.RVGLCM;
    XMI.LKTEST = XMI.LFTEST + XMI.LKITER;
    XMI.LJSTAT = State::feasibility_started;
    return Stage::iterations;
}

Stage iterate(Xolner_Model_Information& XMI, Lap_Timer& timer) {
    if (XMI.LSUSTP || XMI.LKITER >= XMI.LFITER) return stop_at_iteration_limit(XMI);
    keep_complete_point(XMI, State::feasibility_time_limit);
    if (Xotlim(XMI)) return stop_at_time_limit(XMI);

    const Iteration_Outcome outcome = newton_iteration(XMI, timer);
    switch (outcome) {
        case Iteration_Outcome::unfinished: return Stage::iterations;
        case Iteration_Outcome::finished: return Stage::finish;
        case Iteration_Outcome::finished_after_step: return Stage::finish_after_step;
        case Iteration_Outcome::stopped: break;
    }
    return Stage::done;
}

/// `after_step`: the last step has moved the point since the Jacobian was evaluated.
Stage finish(Xolner_Model_Information& XMI, bool after_step) {
    XMI.LJPHAS = Phase::infeasible;
    const bool adjusted = Xoptad(XMI, /*report=*/true).position == 0;
    if (XMI.failed()) return Stage::done;

    // A square system has nothing after this phase: it ends solved or too slow, also where its residuals are only
    // within RTNEW.
    if (XMI.LSSQRS) {
        log_last_iteration(XMI);
        XMI.LSINVN = true;
        if (adjusted) report_system_solve(XMI, Message::square_system_solved);
        if (XMI.failed() || XMI.Function_Error) return Stage::done;
    } else if (adjusted && (XMI.LKPOST > 0 || !XMI.LSINVN) && !jacobian_is_constant(XMI)) {
        XMI.LSINVN = false;
        XMI.LBINVR = Reason::refactorize;
        if (!renew_basis(XMI)) return Stage::done;
    } else if (after_step && !jacobian_is_constant(XMI)) {
        // The factors that were fresh before the last step serve the next phase as they are, but the Jacobian is no
        // longer that of the point: the next factorization must evaluate it, and nothing may take them for fresh.
        XMI.LSINVN = false;
    }

    XMI.LSANIN = true;
    restore_satisfied_bounds(XMI);
    XMI.LSBDPT = false;
    return Stage::done;
}

}  // namespace

void Xoffs(Xolner_Model_Information& XMI) {
    Lap_Timer timer(XMI, XMI.LOFFS > 0);
    to_document(XMI, Spacing::blank_around, "Search for a first feasible solution");
    request_document_header(XMI);
    const bool afresh = XMI.Feasibility_Stage_Reached == Feasibility_Stage::start_again;
    if (afresh ? !start_again_from_kept_point(XMI) : !renew_derivatives_after_presolve(XMI)) return;
    Xonwtl(XMI);
    XMI.LJPHAS = Phase::newton;
    XMI.LSDEGI = false;
    XMI.LKNSUP = 0;

    Stage stage = afresh ? Stage::start : entry_stage(XMI);
    while (!XMI.failed()) {
        record_stage(XMI, stage);
        switch (stage) {
            case Stage::start: stage = start(XMI); break;
            case Stage::first_basis: stage = build_first_basis(XMI); break;
            case Stage::first_factorization: stage = factorize_first_basis(XMI); break;
            case Stage::relaxation: stage = relax_rows(XMI); break;
            case Stage::iterations: stage = iterate(XMI, timer); break;
            case Stage::finish: stage = finish(XMI, /*after_step=*/false); break;
            case Stage::finish_after_step: stage = finish(XMI, /*after_step=*/true); break;
            case Stage::done: return;
        }
    }
}

}  // namespace xolner
