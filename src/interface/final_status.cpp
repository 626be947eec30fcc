#include "interface/final_status.hpp"

#include <cmath>
#include <optional>

#include "feasibility/row_relaxation.hpp"
#include "messages/line_store.hpp"
#include "optimizer/final_status.hpp"

namespace xolner {
namespace {

struct Status_Pair {
    int solver;
    int model;
};

/// The statuses by the final state and the phase alone: the table that the adjustments below start from.
Status_Pair basic_statuses(const Xolner_Model_Information& XMI) {
    const bool feasible = XMI.LJPHAS == Phase::feasible;
    const int intermediate = feasible ? XOI_MODEL_INTERMEDIATE_FEASIBLE : XOI_MODEL_INTERMEDIATE_INFEASIBLE;
    switch (XMI.LJSTAT) {
        case State::model_read:
            return {XMI.LKITER == 0 ? XOI_SOLVER_ITERATION_LIMIT : XOI_SOLVER_EVALUATION_LIMIT,
                    XOI_MODEL_INTERMEDIATE_INFEASIBLE};
        case State::feasibility_started: return {XOI_SOLVER_ITERATION_LIMIT, XOI_MODEL_INTERMEDIATE_INFEASIBLE};
        case State::feasibility_time_limit: return {XOI_SOLVER_TIME_LIMIT, XOI_MODEL_INTERMEDIATE_INFEASIBLE};
        case State::optimizing:
        case State::iteration_limit: return {XOI_SOLVER_ITERATION_LIMIT, intermediate};
        case State::time_limit: return {XOI_SOLVER_TIME_LIMIT, intermediate};
        case State::slow_progress:
        case State::no_progress: return {XOI_SOLVER_TERMINATED, intermediate};
        case State::optimal_interior:
        case State::optimal_vertex:
            return {XOI_SOLVER_NORMAL, feasible ? XOI_MODEL_LOCALLY_OPTIMAL : XOI_MODEL_LOCALLY_INFEASIBLE};
        case State::out_of_memory:  // LSFERR: the point is not known to satisfy the rows
            return {XOI_SOLVER_OUT_OF_MEMORY, XMI.LSFERR ? XOI_MODEL_INTERMEDIATE_INFEASIBLE : intermediate};
        case State::unbounded: return {XOI_SOLVER_NORMAL, XOI_MODEL_UNBOUNDED};
        case State::function_errors: return {XOI_SOLVER_EVALUATION_LIMIT, XOI_MODEL_INTERMEDIATE_INFEASIBLE};
        case State::system_solved: return {XOI_SOLVER_NORMAL, XOI_MODEL_LOCALLY_OPTIMAL};
        case State::structural_error:
            // A model declared recursive that is not says nothing of whether it is feasible: it does not fit the
            // declaration, and the point is only the start of its recursive solve.
            if (XMI.LSTRIA) return {XOI_SOLVER_SETUP_FAILURE, XOI_MODEL_ERROR_NO_SOLUTION};
            return {XOI_SOLVER_NORMAL, XOI_MODEL_LOCALLY_INFEASIBLE};
        case State::presolve_infeasible:
        case State::out_of_range:
        case State::recursive_infeasible: return {XOI_SOLVER_NORMAL, XOI_MODEL_LOCALLY_INFEASIBLE};
        case State::no_model:
        case State::illegal_restart:
        case State::input_incomplete: break;
    }
    return {XOI_SOLVER_SETUP_FAILURE, XOI_MODEL_ERROR_NO_SOLUTION};
}

bool lacks_marginals(const Xolner_Model_Information& XMI) {
    const State state = XMI.LJSTAT;
    return XMI.LSNODU || state <= State::iteration_limit || state == State::out_of_memory ||
           state == State::input_incomplete || state == State::function_errors || state == State::out_of_range ||
           state == State::system_solved;
}

/// LSTA: one number for the cases that basic_statuses tells apart, as the trace shows it.
int case_number(const Xolner_Model_Information& XMI) {
    constexpr int feasible_offset = 22;
    constexpr int restarted = 32;
    constexpr int not_started = 33;
    const State state = XMI.LJSTAT;
    if (state == State::model_read) return XMI.LKITER != 0 ? restarted : not_started;
    const bool by_phase = state >= State::optimizing && state <= State::no_progress;
    return static_cast<int>(state) + (by_phase && XMI.LJPHAS == Phase::feasible ? feasible_offset : 0);
}

int refine_solver_status(const Xolner_Model_Information& XMI, int status) {
    if (status == XOI_SOLVER_ITERATION_LIMIT && XMI.LSUSTP) return XOI_SOLVER_USER_INTERRUPT;
    if (status == XOI_SOLVER_EVALUATION_LIMIT && (XMI.LSNAND || XMI.LSDOME)) return XOI_SOLVER_TERMINATED;
    return status;
}

/// Newton steps that met the solver's own tolerance, with no inequality clearly violated, and stopped only because a
/// row still missed RTNWTR in the caller's units (the rounding of its terms, or a tolerance relative to its size, can
/// keep it there): no verdict on the system.
bool stopped_by_rounding(const Xolner_Model_Information& XMI) {
    return XMI.LJSTAT == State::slow_progress && XMI.RVGMAX <= XMI.RTNWMJ && !relaxed_row_is_violated(XMI);
}

/// Whether the model is a system of equations to solve, square or recursive, with nothing to optimize.
bool solves_a_system(const Xolner_Model_Information& XMI) {
    return XMI.LSSQRS || XMI.LSTRIA;
}

int square_system_status(const Xolner_Model_Information& XMI, int status) {
    const bool linear = XMI.LSPRLN && XMI.LSLINR;
    switch (XMI.LJSTAT) {
        case State::system_solved: return linear ? XOI_MODEL_SOLVED_UNIQUE : XOI_MODEL_SOLVED;
        case State::structural_error:
            // A model not recursive as declared keeps the status of basic_statuses. A square system that failed is
            // satisfied all the same only where the caller's rows hold: see statuses_of_judged_point.
            if (XMI.LSTRIA) return status;
            return linear && XMI.LJSQRW == 0 && XMI.LJSQCL == 0 ? XOI_MODEL_INFEASIBLE : XOI_MODEL_LOCALLY_INFEASIBLE;
        case State::slow_progress:
            return stopped_by_rounding(XMI) ? XOI_MODEL_INTERMEDIATE_INFEASIBLE : XOI_MODEL_LOCALLY_INFEASIBLE;
        default: return status;
    }
}

/// A local conclusion holds globally when the rows that it rests on are linear.
int strengthen_for_linear_rows(const Xolner_Model_Information& XMI, int status) {
    // That a model is not square, recursive or regular, or has a redundant equation, does not make it infeasible.
    if (XMI.LJSTAT == State::structural_error || (XMI.LJSQRW > 0 && XMI.RVARTS <= XMI.RTNEW)) return status;
    if (XMI.LJSTAT == State::out_of_range) return status;  // nor does a value beyond RTMAXV
    // Nor do the Newton steps of a square system that became too slow, unless an inequality stays violated.
    if (solves_a_system(XMI) && XMI.LJSTAT == State::slow_progress && !relaxed_row_is_violated(XMI)) return status;
    if (XMI.LJSTAT == State::presolve_infeasible && XMI.LSPRLN) return XOI_MODEL_INFEASIBLE;
    const bool linear = XMI.LSLINR && XMI.LSPRLN;
    if (status == XOI_MODEL_LOCALLY_OPTIMAL && (XMI.Linear_Model || (linear && XMI.LSPRDN))) return XOI_MODEL_OPTIMAL;
    if (status == XOI_MODEL_LOCALLY_INFEASIBLE && (XMI.Linear_Model || linear)) return XOI_MODEL_INFEASIBLE;
    return status;
}

/// The statuses of an ending whose point judge_final_point has tested in the caller's units, where that test, and not
/// the state with its adjustments, decides them. `solver` is the solver status of the state.
std::optional<Status_Pair> statuses_of_judged_point(const Xolner_Model_Information& XMI, int solver) {
    const Final_Point point = XMI.main_loop.final_point;
    if (point == Final_Point::not_judged) return std::nullopt;
    const bool holds = point == Final_Point::holds;
    const State state = XMI.LJSTAT;
    if (state == State::model_read || state == State::feasibility_started || state == State::feasibility_time_limit ||
        state == State::iteration_limit || state == State::time_limit || state == State::function_errors ||
        state == State::out_of_memory) {
        // No verdict on the point: the solver status says why the solve stopped, the model status where.
        return Status_Pair{solver, holds ? XOI_MODEL_INTERMEDIATE_FEASIBLE : XOI_MODEL_INTERMEDIATE_INFEASIBLE};
    }
    if (state == State::unbounded) {  // nothing can be unbounded, or the rows miss at the limit: the solver stopped
        return Status_Pair{XOI_SOLVER_TERMINATED,
                           holds ? XOI_MODEL_INTERMEDIATE_FEASIBLE : XOI_MODEL_INTERMEDIATE_INFEASIBLE};
    }
    if (stopped_short_of_optimum(XMI)) {
        // No verdict either: the caller's rows and bounds tell whether the solver stopped at a feasible point.
        return Status_Pair{solver, holds ? XOI_MODEL_INTERMEDIATE_FEASIBLE : XOI_MODEL_INTERMEDIATE_INFEASIBLE};
    }
    if (!holds) return std::nullopt;  // the verdict stands
    if (square_system_failed(XMI)) {
        // A square system whose structure failed (unequal counts, an equation left without free variables, a singular
        // Jacobian, a bound in the way of its Newton steps) is satisfied all the same; any other failure is a stop.
        const bool structural =
            state == State::structural_error || (state == State::presolve_infeasible && XMI.LJSQRW > 0);
        if (structural) return Status_Pair{solver, XOI_MODEL_SOLVED_SINGULAR};
    } else if (!ended_as_infeasible(XMI) && state != State::presolve_infeasible && state != State::out_of_range) {
        return std::nullopt;
    }
    // A value beyond RTMAXV, or a verdict of infeasibility that only the solver's own feasibility tolerance still
    // gives: the solver stopped at a feasible point.
    return Status_Pair{XOI_SOLVER_TERMINATED, XOI_MODEL_INTERMEDIATE_FEASIBLE};
}

/// The adjustments of the table's model status by the kind of model.
int adjusted_model_status(const Xolner_Model_Information& XMI, int status) {
    if (XMI.LSSQRS) status = square_system_status(XMI, status);
    return strengthen_for_linear_rows(XMI, status);
}

/// While the dual option's weight is on, the new bounds have not been reached.
int weaken_for_unmet_bounds(int status) {
    switch (status) {
        case XOI_MODEL_OPTIMAL: return XOI_MODEL_INFEASIBLE;
        case XOI_MODEL_LOCALLY_OPTIMAL:
        case XOI_MODEL_UNBOUNDED: return XOI_MODEL_LOCALLY_INFEASIBLE;
        case XOI_MODEL_INTERMEDIATE_FEASIBLE: return XOI_MODEL_INTERMEDIATE_INFEASIBLE;
        default: return status;
    }
}

}  // namespace

Final_Status final_status(Xolner_Model_Information& XMI) {
    const Status_Pair table = basic_statuses(XMI);
    Final_Status status{
        .model = table.model,
        .solver = refine_solver_status(XMI, table.solver),
        .stationary = table.model == XOI_MODEL_LOCALLY_OPTIMAL || table.model == XOI_MODEL_LOCALLY_INFEASIBLE,
        .NODUAL = lacks_marginals(XMI)};
    if (XMI.LOVRKO >= 1) {
        to_document(XMI, Spacing::line, "The resulting value of LSTA=", I(7, case_number(XMI)),
                    " and NODUAL=", L(2, status.NODUAL));
    }
    if (solves_a_system(XMI) && XMI.LJSTAT == State::slow_progress) status.NODUAL = true;
    if (const std::optional<Status_Pair> judged = statuses_of_judged_point(XMI, status.solver)) {
        status.model = judged->model;
        status.solver = judged->solver;
    } else {
        status.model = adjusted_model_status(XMI, status.model);
    }
    if (XMI.LSDWGT) status.model = weaken_for_unmet_bounds(status.model);
    return status;
}

}  // namespace xolner
