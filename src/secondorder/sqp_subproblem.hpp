// The state of one call of the SQP procedure. It is private to the sqp_*.cpp files.
//
// The subproblem minimizes the quadratic model g'd + d'Hd / 2 over the tangent space of the superbasics, within the
// bounds. XSOL serves as the trial point and RGRA as the model's reduced gradient there, carried along by Hessian
// products; XSLP and RGLD keep the starting point and its true reduced gradient, both in the current basis. No function
// or first derivative is evaluated on the way.
//
// A superbasic that reaches a bound becomes inactive. It keeps its entries in RGFR, RGRA and RGLD, at a position
// between LKNSUP + 1 and Nsup0, so that it can come back and so that its move is part of the direction handed over.
#pragma once

#include <string_view>

#include "messages/line_store.hpp"
#include "record/solver_record.hpp"
#include "secondorder/hessian_product.hpp"
#include "secondorder/sqp_procedure.hpp"

namespace xolner {

class Sqp_Subproblem {
public:
    /// UBAS, XSLP, DELX and DHES must be defined.
    explicit Sqp_Subproblem(Xolner_Model_Information& record) : XMI(record) {}

    Sqp_Outcome solve();

private:
    enum class Stage {
        restart,               // the superbasic set is new, and nothing has moved yet
        iterate,               // form the tangent, run the ratio tests and choose a step
        degenerate_iteration,  // a bound allows no step at all
        move,                  // take the step, and change the basis if a basic variable ended it
        next_direction,        // adjust the superbasic set, form a direction and test for termination
        hand_over,
        done,
    };

    /// Sums over the reduced gradient of the active superbasics.
    struct Gradient_Size {
        double squared_norm = 0.0;
        double largest = 0.0;
    };

    // Start and end: sqp_procedure.cpp
    Stage run(Stage stage);
    Stage start();
    bool run_debugger();
    void choose_derivative_source();
    Stage restart();
    bool compute_hessian();
    bool set_up_diagonal_preconditioner();
    void set_up_new_factor_columns();
    void raise_change_limits();
    void trace_method();
    Stage hand_over();
    void form_overall_direction();
    void limit_overall_step();
    Stage end_with(Sqp_Outcome outcome);

    // One iteration: sqp_iteration.cpp
    Stage iterate();
    void correct_gradient();
    bool is_interrupted();
    void start_with_steepest_descent();
    void choose_step();
    void step_to_minimum(double curvature);
    void step_to_target(double curvature);
    void step_to_bound(double change);
    void update_preconditioner();
    Stage move();
    Stage next_direction();
    void form_conjugate_direction(bool start_afresh);
    [[nodiscard]] bool multiply_by_hessian(Real_Vector& direction);
    Gradient_Size gradient_size() const;
    double preconditioned_norm() const;
    double dot_with_direction(const Real_Vector& vector) const;

    // Changes of the basis and of the superbasic set: sqp_active_set.cpp
    Stage degenerate_iteration();
    Stage change_basis_and_restart();
    [[nodiscard]] bool change_basis();
    [[nodiscard]] bool exchange_critical_variable();
    [[nodiscard]] bool is_single_exchange();
    [[nodiscard]] bool adapt_factor_to_basis();
    void carry_gradient_to_new_basis();
    void renew_affected_diagonals();
    void release_pivot_row();
    void remove_critical_superbasic();
    [[nodiscard]] bool readd_inactive_superbasics();
    void readd_superbasic(int position);
    double joining_curvature(double own) const;

    // Termination: sqp_termination.cpp
    void test_termination();
    void test_predicted_change();
    void test_gradient_norm();
    double norm_limit();
    void finish_because(std::string_view reason);
    void write_closing_report();

    // Checks of the model for the trace: sqp_model_checks.cpp
    void Test_curve(const Real_Vector& Delx, bool compare);  // the predicted change
    void Test_Rgra();                                        // the reduced gradient

    bool tracing() const { return XMI.LOSQP > 0; }
    template <class... Items>
    void trace(const Items&... items) {
        if (tracing()) to_document(XMI, Spacing::line, items...);
    }

    Xolner_Model_Information& XMI;
    Sqp_Outcome outcome_ = Sqp_Outcome::Failure;

    Stored_Hessian stored_hessian_ = Stored_Hessian::stale;
    bool duals_changed_ = true;    // since the weights UBAS and the Hessian were formed
    double diagonal_floor_ = 0.0;  // of HDIA

    int Nsup0 = 0;             // the superbasics at the last restart, active or not
    int old_superbasics_ = 0;  // how many of the active ones were there before the latest additions

    // Squared norms of the reduced gradient.
    double Enorm0 = 0.0;  // at entry
    double Onorm0 = 0.0;  // at the starting point, on the subspace of the last restart
    double Onorm = 0.0;   // before this step
    double Sonorm = 0.0;  // before this step, scaled by HDIA
    double Nnorm = 0.0;   // after this step
    double Rmax = 0.0;    // the largest component after this step

    double Thetam = 0.0;  // the step to take
    double Thetao = 0.0;  // the step for the update of the factor: to the minimum, or else to the bound
    double Target = 0.0;  // the decrease that a step aims at when the model has no minimum along it

    bool Moved = false;                 // since the last restart
    bool FINAL = false;                 // this iteration is the last
    std::string_view reason_;           // why
    bool steepest_start_ = false;       // the next direction ignores what earlier ones have learnt
    bool basis_change_wanted_ = false;  // a basic variable has ended the step
    bool removal_wanted_ = false;       // the superbasic at LJCLSP has reached a bound
    int degenerate_iterations_ = 0;

    // Counts for the closing report.
    int Numbnd = 0;  // steps that ended at a bound,
    int Numcur = 0;  // at the minimum,
    int Numunb = 0;  // or at the target
    int Addsup = 0;  // superbasics that were new at the restart
    int Dlnsup = 0;  // new ones that were removed
    int Ressup = 0;  // inactive ones that came back
};

}  // namespace xolner
