// The codes that tell where a solve stands and what one layer asks of another. Their values show in traces and in the
// save file, so they never change.
#pragma once

namespace xolner {

/// LJSTAT: how far the solve has come, or how it ended. OPTIMIZE starts afresh up to `feasibility_time_limit`, resumes
/// from `optimizing` to `time_limit`, and refuses every later state. OUTPUT maps it to the caller's statuses.
enum class State : int {
    no_model = -1,
    model_read = 0,              // also: the feasibility phase has to start again
    feasibility_started = 1,     // phase 0 is under way, or was stopped by the iteration limit or the caller
    feasibility_time_limit = 2,  // phase 0 was stopped by the time limit
    optimizing = 3,
    iteration_limit = 4,  // or a stop requested through Progress
    time_limit = 5,
    slow_progress = 6,     // convergence is too slow while the reduced gradient is large
    optimal_interior = 7,  // optimal, with superbasic variables
    optimal_vertex = 8,    // optimal, without superbasic variables
    no_progress = 9,       // the tolerances are minimal and the objective no longer changes
    illegal_restart = 10,  // OPTIMIZE found a finished optimization
    out_of_memory = 11,
    input_incomplete = 12,  // INPUT has started and not completed
    unbounded = 13,
    function_errors = 14,
    presolve_infeasible = 18,   // the pre-triangular equations are infeasible or cannot be solved
    out_of_range = 19,          // a variable reached infinity before a feasible point was found
    system_solved = 20,         // a square or recursive model was solved by the feasibility phase alone
    structural_error = 21,      // a square or recursive model is not what it was declared to be
    recursive_infeasible = 22,  // a recursive model was solved only with artificial variables
};

/// Whether a code is one of those listed: for words that come from outside the solve, such as those of a save file.
template <class Code, class... Listed>
constexpr bool is_one_of(Code code, Listed... listed) {
    return ((code == listed) || ...);
}

/// Whether a word names a state. A new state joins this list.
constexpr bool is_known(State state) {
    using enum State;
    return is_one_of(state, no_model, model_read, feasibility_started, feasibility_time_limit, optimizing,
                     iteration_limit, time_limit, slow_progress, optimal_interior, optimal_vertex, no_progress,
                     illegal_restart, out_of_memory, input_incomplete, unbounded, function_errors, presolve_infeasible,
                     out_of_range, system_solved, structural_error, recursive_infeasible);
}

/// LJPHAS: what is being minimized.
enum class Phase : int {
    none = -1,       // LJSBPH before the first superbasic set
    newton = 0,      // phase 0: Newton iterations on the residuals look for a first feasible point
    infeasible = 1,  // phase 1: the sum of the infeasibilities of the relaxed rows
    feasible = 2,    // phase 2: the model's objective
};

/// LMSMOD: where search directions come from.
enum class Mode : int {
    none = 0,
    feasibility = 1,
    slp = 2,
    steepest_descent = 3,
    quasi_newton = 4,
    sqp = 5,
};

constexpr bool is_first_order(Mode mode) {
    return mode == Mode::slp || mode == Mode::steepest_descent;
}

/// The modes that keep an estimate of the reduced Hessian, unless it is too large (LSNOHS).
constexpr bool is_second_order(Mode mode) {
    return mode == Mode::quasi_newton || mode == Mode::sqp;
}

/// LKSTOP: the checkpoint of the main loop at which an interrupted optimization goes on.
enum class Resume_Point : int {
    none = 0,
    reduced_gradient = 1,
    superbasic_selection = 2,
    superbasic_removal = 3,
    optimality_test = 4,
    after_gradient = 5,
    after_log = 6,
};

/// Feasibility_Stage: how far phase 0 had come when a limit or the caller stopped it, and so where it goes on in
/// states `feasibility_started` and `feasibility_time_limit`. The iteration count cannot tell: it goes on from the
/// earlier phases when phase 0 starts again within a solve.
enum class Feasibility_Stage : int {
    unknown = 0,               // not recorded, as in a save file written before it was: the iteration count tells
    first_basis = 1,           // the initial basis and the presolve, or the fresh start of a basis built before
    first_factorization = 2,   // the factorization, with scaling, of that basis
    iterations = 3,            // the relaxation is done and the Newton iterations are under way
    presolve_interrupted = 4,  // the presolve stopped and put back its starting point; it starts again from there
    // The time limit passed between two evaluations, and the solve ended at the last point whose rows were all
    // evaluated. The phase starts again from there, as from a new start.
    start_again = 5,
};

/// Termination_Code while the time limit, passed between two callback calls, unwinds INPUT or OPTIMIZE as a fatal error
/// would. It is never a return code: the solve ends at its last complete point, and the code is cleared there.
inline constexpr int stopped_between_calls = -1;

/// LBINVR: why the factorization driver is called. In the `replace_` reasons the critical variable LJCLCR leaves the
/// basis and the driver finds a column to enter; in the `exchange_` reasons the caller has chosen LJCOLI as well.
enum class Reason : int {
    none = 0,
    refactorize = 2,            // same basis; may reuse the previous pivot order
    replace_and_invert = 3,     // never by an update
    replace_critical = 4,       // update allowed
    exchange_and_invert = 6,    // never by an update
    exchange = 7,               // update allowed
    replace_or_propose = 8,     // never by an update; a weak candidate goes to the exchange proposal
    rescale = 10,               // rescale, then refactorize
    exchange_after_step = 11,   // update allowed
    exchange_by_update = 12,    // a failed update turns it into `exchange`
    replace_by_update = 13,     // a failed update turns it into `replace_and_invert`
    invert = 14,                // full inversion, and no update of the column norms
    propose_exchange = 15,      // look for an exchange that improves the basis
    replace_newton_pivot = 16,  // with the Newton pivot tolerance RTPIVN; never by an update
    enter_column = 17,          // LJCOLI enters, and the driver picks the leaving variable
    superbasic_blocks = 100,    // no request: marks within SLP that a superbasic variable ended the step
};

/// Whether a word names a reason. A new reason joins this list.
constexpr bool is_known(Reason reason) {
    using enum Reason;
    return is_one_of(reason, none, refactorize, replace_and_invert, replace_critical, exchange_and_invert, exchange,
                     replace_or_propose, rescale, exchange_after_step, exchange_by_update, replace_by_update, invert,
                     propose_exchange, replace_newton_pivot, enter_column, superbasic_blocks);
}

/// LBRANCH: the position of the label that the next BRANCH of the control program takes. TEST leaves its own 1, 2 or 3.
namespace branch {
inline constexpr int normal = 1;
// Left by INPUT and RESTART.
inline constexpr int input_failed = 2;
inline constexpr int start_not_evaluable = 5;
// Left by OPTIMIZE.
inline constexpr int infeasible = 2;
inline constexpr int unbounded = 3;
inline constexpr int not_optimal = 4;
inline constexpr int iteration_limit = 5;
inline constexpr int time_limit = 6;
inline constexpr int aborted = 7;  // function errors or insufficient memory
inline constexpr int major_error = 8;
}  // namespace branch

/// The elements of BASC. A variable is basic when its status is positive.
namespace status {
inline constexpr int fixed = -1;      // nonbasic, with equal bounds
inline constexpr int nonbasic = 0;    // superbasic or at a bound
inline constexpr int triangular = 1;  // basic in the pre- or post-triangular part, and kept in the basis
inline constexpr int basic = 2;       // basic, and free to leave
}  // namespace status

}  // namespace xolner
