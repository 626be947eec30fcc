// The main loop as a class, private to this layer. Its outline is in main_loop.cpp; the decisions on the tolerances
// are in tolerance_schedule.cpp, and those on directions, modes and basis changes in mode_control.cpp.
#pragma once

#include <optional>

#include "messages/line_store.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// The values of LJCJMP: where the loop goes on after a basis change.
namespace jump {
inline constexpr int none = 0;
inline constexpr int optimality_test = 3;
}  // namespace jump

/// What the main loop puts into LBINVR when a superbasic has reached its bound and the basis and the reduced gradient
/// are kept as they are. It does not call the factorization driver then.
inline constexpr Reason keep_basis = Reason::invert;

class Optimizer {
public:
    Optimizer(Xolner_Model_Information& record, double start_time)
        : XMI(record), start_time_(start_time), log_time_(start_time) {}

    void run();

private:
    /// Each stage is the method of the same name, which returns the next.
    enum class Stage {
        find_feasible_point,
        start_optimizing,
        compute_reduced_gradient,
        choose_superbasics,
        add_superbasics,
        test_optimality,
        confirm_optimum,
        take_step,
        log_step,
        test_convergence,
        assess_step,
        change_basis,
        choose_mode,
        drop_critical_superbasic,
        prepare_direction,
        finished,
    };
    /// The stage to which a part of a stage diverts the loop, or nothing if that stage goes on.
    using Detour = std::optional<Stage>;

    // main_loop.cpp
    Stage first_stage();
    Stage run_stage(Stage stage);
    Stage find_feasible_point();
    Stage start_optimizing();
    Stage compute_reduced_gradient();
    Stage choose_superbasics();
    Stage add_superbasics();
    Stage test_optimality();
    Stage take_step();
    Stage log_step();
    Stage test_convergence();
    Stage end_on_slow_progress();
    Stage try_reduced_gradient();
    Stage assess_step();
    Stage change_basis();
    Stage choose_mode();
    Stage drop_critical_superbasic();
    Stage prepare_direction();

    Stage end_of_system_solve();
    Stage assess_fruitless_step();
    Stage keep_old_gradient();
    Stage take_null_step();
    Stage checkpoint(Resume_Point point, Stage next);
    Detour failure_exit();
    Detour evaluation_exit();
    Detour relax_fewer_rows();
    Detour evaluate_residuals(double& objective_error);
    bool dual_weight_is_due();
    void measure_phase_1_objective();
    void begin_step();
    void log_iteration(bool on_screen);

    // tolerance_schedule.cpp
    void set_up_tolerances();
    void restart_tolerances();
    void adapt_bound_tolerances();
    void relax_tolerances_past_target();
    void update_objective_tolerance();
    Detour tighten_before_step();
    Detour check_accuracy_once_more(const char* trace_line);
    Stage confirm_optimum();
    Detour end_where_a_slack_runs_away();
    bool lost_feasibility_again();
    Stage tighten_for_caller();
    Detour evaluate_optimum();
    Detour rescale_before_infeasibility();
    Detour relax_rows_that_pay();
    Stage recover_from_no_progress();
    Stage recover_at_minimal_tolerances();
    Stage retry_with_tighter_tolerances();
    Stage propose_exchange();
    void reduce_tolerances();
    Detour check_accuracy(const char* trace_line);
    void review_tightening_request();

    // mode_control.cpp
    Detour find_direction();
    Detour find_sqp_direction();
    Detour find_slp_direction();
    void limit_step();
    void request_change_after_step();
    Detour request_better_basis();
    Detour update_reduced_gradient();
    Detour switch_modes();
    void review_steepest_descent();
    void review_quasi_newton();
    bool slp_is_exhausted() const;

    /// A line of the main loop's own trace.
    template <class... Items>
    void trace(const Items&... items) {
        if (XMI.LOXLNR > 0) to_document(XMI, Spacing::line, items...);
    }

    Xolner_Model_Information& XMI;
    double start_time_;
    double log_time_;                    // the clock's reading at the iteration log's last time line
    int sweeps_before_step_ = 0;         // Range_Evaluations when the step began
    bool near_floor_ = false;            // a tolerance was within a factor 10 of its floor when they were last reduced
    bool tightened_for_caller_ = false;  // the Newton iterations went below their floor since the last step
};

}  // namespace xolner
