// The inside of the tightening iterations (optimizer/tightening.hpp).
//
// Each pass tests the point, solves for the Newton direction X2 with the present basis, and takes the longest step
// along it that the bounds allow. X1 holds the point before the step, and GRSL the right-hand side, which is minus the
// residuals of the Newton rows. A step that does not reduce the residuals enough is met by ever stronger remedies: new
// factors; then a slack in the basis for a row with a large dual, or a better conditioned basis; and at last shorter
// steps. A step that a basic variable stops at its bound hands that variable to the basis repair, which looks for a
// column to take its place. A rejected step hands each remedy what it knows of its trial point (`Trial`): a point where
// a row is undefined was not evaluated, so it is never kept, taken back or fitted by a cut.
//
//   tightening.cpp          the entry, the test of the point, the failure exits and the end
//   tightening_steps.cpp    the direction, the trial point, the tests of the step, the remedies of a rejected step
//                           with the factors it was taken with, and its cuts
//   tightening_basis.cpp    the basis repair and the basis change
#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "feasibility/breakpoint_step_search.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Every basic slack but the column `keep` takes up its row's residual, as far as its bounds allow.
void Xoslab(Xolner_Model_Information& XMI, int keep = 0);

/// Gives a variable another value until the end of the scope.
template <class T>
class Scoped_Value {
public:
    Scoped_Value(T& variable, T value) : variable_(variable), saved_(std::exchange(variable, value)) {}
    Scoped_Value(const Scoped_Value&) = delete;
    Scoped_Value& operator=(const Scoped_Value&) = delete;
    ~Scoped_Value() { variable_ = saved_; }

private:
    T& variable_;
    T saved_;
};

template <class Action>
void for_each_newton_row(const Xolner_Model_Information& XMI, Action action) {
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) action(XMI.RNTO(k));
}

class Tightener {
public:
    explicit Tightener(Xolner_Model_Information& record)
        : XMI(record), stopwatch_(record, record.LOTIGH > 0), long_steps_(record.LMMXST == breakpoint_search) {}

    bool run();

private:
    enum class Stage {
        test_point,
        find_step,
        try_step,
        change_basis,
        converged,
        // The ends.
        finished,
        interrupted,  // by a function error, a variable at infinity or lack of memory
        aborted,      // the solve has failed
    };

    /// What a rejected step knows of its trial point.
    enum class Trial {
        evaluated,  // GRES, RVGMAX and Errest are those of the trial point
        undefined,  // a row is undefined there, so the trial point was not evaluated
    };

    // The limits of the repeated remedies.
    static constexpr int Mcuts = 25;  // of all steps together
    static constexpr int max_cuts_of_step = 10;
    static constexpr int max_basis_failures = 5;
    static constexpr int max_dual_slacks = 10;
    static constexpr int max_partial_evaluations = 3;  // in one pass
    static constexpr int unlogged_inversions = 5;      // between two lines of the log

    // tightening.cpp: the entry, the test of the point, the failure exits and the end.
    void prepare();
    Stage run_stage(Stage stage);
    Stage test_point();
    Stage converged();
    void finish(Stage end);
    std::optional<Stage> evaluate(bool full, int keep = 0);
    void remeasure(int keep = 0);
    void assess_point();
    Stage run_out_of_memory();
    Stage fail_slowly() { return fail(" Failure - convergence too slow. RTNEW set to"); }
    Stage fail_because(const char* reason);
    Stage fail(const char* trace_text);
    void remember_entry_point();
    std::optional<Stage> hand_on_better_point();

    // tightening_steps.cpp: the direction, the trial point, the tests of the step, the remedies of a rejected step with
    // the factors it was taken with, and its cuts.
    Stage find_step();
    Stage try_step();
    bool trial_is_defined();
    Stage judge_step();
    bool residuals_fell_enough() const;
    Stage go_on_from_step();
    Stage end_partial_step();
    Stage accept_cut_step();
    Stage handle_slow_step(Trial trial);
    bool step_did_harm(Trial trial) const;
    std::optional<Stage> return_to_old_point();
    Stage cut_step(Trial trial);
    bool previous_cut_was_better() const;

    // tightening_basis.cpp: the basis repair and the basis change.
    void place_critical_on_bound();
    Stage find_entering_column(bool zero_step);
    Stage handle_missing_pivot(double Crchg);
    Stage improve_basis(std::optional<Trial> rejected);
    bool remove_large_dual();
    bool choose_leaving_for_slack();
    Stage request(Reason reason);
    Stage change_basis();
    void review_proposed_exchange();

    template <class... Items>
    void trace(int level, const Items&... items) const {
        if (XMI.LOTIGH >= level) to_document(XMI, Spacing::line, items...);
    }

    Xolner_Model_Information& XMI;
    const Stopwatch stopwatch_;
    const bool long_steps_;  // steps pass breakpoints, and are judged by the sum of the residuals, not by the largest
    bool gave_up_ = false;
    bool out_of_time_ = false;  // no row is evaluated again

    // In phase 1 the slacks of the relaxed rows are free to take up the Newton corrections, so the tests of a step do
    // not see their violations, which are what the phase minimizes. A tightening that gives up there hands on the
    // point where it began, evaluated, unless the point it has reached is the less infeasible. That is measured as the
    // search for a feasible point will meet it once the relaxed rows have their bounds again: the sum of the residuals
    // and of the violations that the relaxed rows' slacks hold.
    std::vector<double> entry_point_;
    double entry_infeasibility_ = 0.0;
    bool cuts_given_up_ = false;  // the point is again the one before the step

    bool FORCE = false;   // make one iteration even if the point passes the tests
    bool Moved = false;   // the point has moved enough, or was not asked to
    bool Moved0 = false;  // Moved at the last test of the point
    bool Infbad = false;  // a residual is too large
    bool Objbad = false;  // the effect of the residuals on the objective is too large
    double Errest = 0.0;  // that effect, at the last evaluation

    // The point before the step.
    double Glmold = 0.0;   // RVGMAX
    double Glsold = 0.0;   // RVGLCM
    double Ferold = 0.0;   // RTOBJE
    bool X1valid = false;  // X1 still holds it: a search for an entering column overwrites it

    // The cutting of steps.
    bool Cutmod = false;  // it is allowed
    bool Oldacc = false;  // the previous trial is being repeated, to be accepted
    int Ncut = 0;         // cuts of this step
    int Ncuts = 0;        // cuts of the earlier steps
    int Oldcr = 0;        // the critical variable of the uncut step
    double Thprv = 0.0;   // the previous trial's step
    double Gmxprv = 0.0;  // its largest residual
    double Ferprv = 0.0;  // its error in the objective

    bool Reinv_Done = false;  // the last search for a better basis found none
    int Nrefac = 0;           // the searches that did find one
    int Nbadin = 0;           // failed inversions and failed searches for a pivot
    int Nlog = 0;             // inversions since the last line of the log
    int ncon3 = 0;            // partial evaluations in a row

    int Nslack = 0;                             // the slacks that were made basic to remove large duals
    std::array<int, max_dual_slacks> Lslack{};  // those slacks
};

}  // namespace xolner
