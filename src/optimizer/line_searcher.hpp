// The inside of the line search (optimizer/line_search.hpp).
//
// The first phase knows the origin with its slope and one trial point, and fits a parabola to those; the second fits
// parabolas through three points. The Newton iterations use the factors of the point where the basis was last
// factorized (step RVTHIN). When they would converge too slowly further out, the search refactorizes and restarts with
// that point as its origin. All steps are measured from the current origin, which lies RVTHAD from the start.
//
//               step     objective   basic variables
//   trial       RVTHE3   F3          XSOL
//   base        RVTHE1   F1          X1    (the origin in the first phase)
//   third       RVTHE2   F2          X2    (the tangent at the origin in the first phase: Tangent_Flag)
//
// The superbasic variables of X1 are always those of the origin. The best point is at RVTHOP, the next trial at RVTHNW,
// and the minimum is thought to lie between RVTHM1 and RVTHHI. A step equals RVTHMX exactly, by copy, when the critical
// variable LJCLCR is at its bound RVBDCR there.
//
// Where changes of the objective drown in its rounding errors, the special mode (LSONDS) refactorizes at every trial
// point and goes by the slope there.
#pragma once

#include <optional>

#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "record/solver_record.hpp"

namespace xolner {

class Line_Searcher {
public:
    explicit Line_Searcher(Xolner_Model_Information& record)
        : XMI(record), stopwatch_(record, record.LOONED >= 1), Slope0(record.RVSLOP) {}

    void run();

private:
    enum class Stage {
        start,        // begin the first phase at the point in XSOL
        trial,        // the basic variables are predicted: complete the point at RVTHE3, restore it and judge it
        judge_first,  // judge the trial point of the first phase
        finished,
        aborted,  // by an error or by lack of memory
    };

    /// What the slope at a trial point of the special mode says. `underivable`: the derivatives failed there, so the
    /// point must not be kept.
    enum class Slope_Verdict { stop, extrapolate, interpolate, failure, underivable };

    /// The numbers of the system errors for a critical variable that is missing, and for one whose bound is wrong.
    struct Critical_Errors {
        int missing;
        int wrong_bound;
    };
    static constexpr Critical_Errors first_phase_errors{7, 150};
    static constexpr Critical_Errors second_phase_errors{8, 151};
    static constexpr Critical_Errors next_step_errors{4, 152};

    /// The tolerances CLMX are this many times wider while the search runs.
    static constexpr double tolerance_widening = 8.0;
    /// The rate of convergence that the Newton iterations should have at the next trial point.
    static constexpr double target_rate = 0.24;

    // line_search.cpp: the first phase, and the tests that both phases share.
    bool is_skipped();
    void set_up();
    Stage run_stage(Stage stage);
    Stage start();
    void choose_first_step();
    Stage try_along_tangent();
    Stage try_step();
    Stage judge_first();
    Stage judge_minimal_step();
    Stage fit_slope_parabola();
    Stage retreat_from_worse_point();
    Stage try_shorter_step();
    Stage recover_first();
    Stage extrapolate();
    Stage test_next_step();
    Stage enter_second_phase();
    void take_trial_point();
    std::optional<Stage> record_improvement(Critical_Errors errors);
    std::optional<Stage> confirm_critical(Critical_Errors errors);
    std::optional<Stage> settle_critical(Critical_Errors errors);
    bool heads_for_bound();
    bool is_good_enough();
    bool trusts_next_step();
    bool objective_recovers() const;
    bool superbasic_overshoots() const;
    double minimal_step() const { return 0.1f * XMI.RTOBJT / -XMI.RVSLOP; }
    /// The first upper end of the bracket: the step that takes a direction as long as sqrt(-RVSLOP), as a steepest
    /// descent is, across the range of what it moves from `origin`.
    double largest_step(const Real_Vector& origin) const;
    double initial_expansion() const { return XMI.LSLINR ? 100.0 * XMI.RVSTLM : XMI.RVSTLM; }
    bool is_maximal(double step) const;
    bool critical_is_near_bound() const;
    bool place_basic_critical_on_bound();
    void scale_tolerances(double factor);
    Stage end_badly();

    // slope_evaluation.cpp: the special mode.
    Stage judge_special();
    Stage judge_by_slope();
    Stage abandon_slopes();
    Slope_Verdict Xoneds();  // judges the slope at the trial point
    std::optional<Slope_Verdict> refactorize_for_slope();
    void reject_underivable_point(double step);
    void save_descending_point();
    bool bracket_is_exhausted();
    Slope_Verdict propose_secant_step(double slope);
    void Xonedp() const;  // traces the proposed step

    // line_search_interpolation.cpp: the second phase.
    Stage recover_second();
    Stage judge_second();
    void sort_points();
    void set_step_differences();
    bool fit_three_points();
    Stage try_interpolated_step();

    // line_search_restart.cpp
    Stage refactorize_at_base();
    Stage refactorize_at_trial();
    Stage refactorize_at_origin();
    bool begin_refactorization();
    std::optional<Stage> refactorize(double step);
    Stage restart();
    void refresh_tolerances();
    std::optional<double> slope_at_point();
    double trusted_distance() const;

    // line_search_finish.cpp
    void finish();
    void restore_best_point();
    bool place_critical_on_bound();
    void choose_leaving_variable();
    void find_most_changing_column();
    void find_infinite_post_triangular();
    void leave();
    void final_checks();

    template <class... Items>
    void trace(int level, const Items&... items) const {
        if (XMI.LOONED >= level) to_document(XMI, Spacing::line, items...);
    }

    Xolner_Model_Information& XMI;
    const Stopwatch stopwatch_;
    const double Slope0;  // the slope at the start of the search

    double F1 = 0.0;       // the objective at the base point
    double F2 = 0.0;       // at the third point
    double F3 = 0.0;       // at the trial point
    double E1 = 0.0;       // the estimated error of F1
    double E3 = 0.0;       // that of F3
    double Fprev = 0.0;    // the objective at the previous trial of the first phase
    double Stprev = 0.0;   // its step, or 0
    double Expfac = 0.0;   // no trial step is more than this many times the one before
    double Thtrust = 0.0;  // how far out the Newton iterations are expected to converge

    // The critical variable of the best point.
    int Icolop = 0;       // the variable, or 0
    int Icindx = 0;       // its basis position
    double Bndop = 0.0;   // its bound
    bool Maxopt = false;  // it is at that bound

    bool Improved = false;  // some trial point has been better than the start
    bool Firstfit = true;   // no parabola has been fitted yet
    bool Force = false;     // every trial point gets a full evaluation and a Newton iteration
    int Maxrinv = 0;        // the refactorizations allowed
    int Ninc = 0;           // inward steps for lack of a convex parabola
    int Nfail = 0;          // failed restorations of the second phase since the last factorization
    int Nretry = 0;         // trials below the minimal step
};

}  // namespace xolner
