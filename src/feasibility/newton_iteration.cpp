#include "feasibility/newton_iteration.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "basis/basis_solves.hpp"
#include "basis/degeneracy.hpp"
#include "basis/ratio_tests.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_services.hpp"
#include "feasibility/bad_pivot_mode.hpp"
#include "feasibility/basis_renewal.hpp"
#include "feasibility/breakpoint_step_search.hpp"
#include "feasibility/entering_column_search.hpp"
#include "feasibility/feasibility_log.hpp"
#include "feasibility/slack_placement.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/model_measures.hpp"
#include "model/model_reports.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// An iteration of a square system that cuts its step this often counts as one without progress.
constexpr int cuts_of_slow_iteration = 6;

/// Besides its step length RVTHMX and its critical variable LJCLCR, an iteration is described by these flags:
///   LSMXST  the critical variable limits the step       LSSMPT  the point has not moved
///   LSFSSM  the residuals fell enough                   LSFAST  and the relaxed rows did not undo that gain
///   LSRVNL  the decrease was far from the predicted one
class Newton_Iteration {
public:
    Newton_Iteration(Xolner_Model_Information& record, Lap_Timer& timer) : XMI(record), timer_(timer) {}

    Iteration_Outcome run();

private:
    bool uses_breakpoint_search() const { return XMI.LMMXSF == breakpoint_search; }
    bool step_is_lost_to_rounding() const;

    void solve_for_direction();
    bool basis_is_nearly_singular() const;
    void refuse_step();
    void apply_ratio_test();
    void prepare_step();
    bool take_step();
    bool evaluate_trial_point();
    enum class Domain { inside, outside, unguarded };
    Domain check_post_triangular_rows();
    void halve_step();
    void return_to_last_point();
    void judge_trial_point();
    int choose_leaving_variable();
    int largest_mover_in_worst_row();
    int largest_mover_in_relaxed_rows() const;
    void undo_step_if_worse();
    void count_iteration();
    void watch_progress();
    Iteration_Outcome change_basis_or_stop();
    Iteration_Outcome test_full_step();
    Iteration_Outcome finish_at_new_point();
    Iteration_Outcome exchange_critical_variable();
    Iteration_Outcome report_blocked_square_system();
    Iteration_Outcome factorize();
    Iteration_Outcome test_convergence();
    void measure_point();

    Xolner_Model_Information& XMI;
    Lap_Timer& timer_;
    // RVGLCM, RVOBJO and RVGMAX before the step.
    double Glold = 0.0;
    double old_violation_ = 0.0;
    double old_largest_residual_ = 0.0;
    int cuts_ = 0;
    // What is known of the post-triangular rows at the point X1 that the step starts from. A trial point must leave
    // them defined unless they are not even defined at X1.
    enum class Start_Domain { untested, inside, outside };
    Start_Domain post_triangular_at_start_ = Start_Domain::untested;
};

Iteration_Outcome Newton_Iteration::run() {
    solve_for_direction();
    if (basis_is_nearly_singular()) {
        refuse_step();
    } else {
        if (uses_breakpoint_search()) {
            Xomxs0(XMI);
        } else {
            apply_ratio_test();
        }
        if (XMI.failed() || !XMI.LSSPAC) return Iteration_Outcome::stopped;
        prepare_step();
        if (!take_step()) return Iteration_Outcome::stopped;
    }

    count_iteration();
    if (XMI.failed()) return Iteration_Outcome::stopped;
    if (XMI.LSRANG) {
        XMI.LJPHAS = Phase::infeasible;
        return Iteration_Outcome::stopped;
    }
    watch_progress();
    Xorcop(XMI, XMI.GRES, XMI.GRSL);
    return change_basis_or_stop();
}

void Newton_Iteration::solve_for_direction() {
    for (int row = 1; row <= XMI.LJNROW; ++row) XMI.UM(row) = -XMI.GRSL(row);
    XMI.X2.fill(0.0, XMI.LJNCOL);
    Xosolf(XMI, XMI.UM, XMI.X2);
    Xoclmx(XMI);
}

bool Newton_Iteration::basis_is_nearly_singular() const {
    return !XMI.LSSQRS && XMI.RVGMAX / XMI.Root_Epsilon <= XMI.RTMXUC;
}

/// The direction is worthless. The variable that it would move most has to leave the basis.
void Newton_Iteration::refuse_step() {
    start_bad_pivot_mode(XMI);
    XMI.RVGLBP = XMI.RVGLCM * XMI.RTGLRD;
    XMI.RVTHMX = 0.0;

    double largest = 0.0;
    XMI.LJCLCR = 0;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int column = XMI.CBTO(position);
        if (std::abs(XMI.X2(column)) > largest) {
            largest = std::abs(XMI.X2(column));
            XMI.LJCLCR = column;
        }
    }
    if (XMI.LOFFS > 0) {
        to_document(XMI, Spacing::line, "Max. change too large. Variable", I(7, XMI.LJCLCR), " is critical.");
    }

    XMI.LSSTBC = false;
    XMI.LSMXST = false;
    XMI.LSONWL = true;
    XMI.LSFAST = false;
    XMI.LSSMPT = true;
}

/// Neither a post-triangular variable nor a slack that has only a small residual to remove may block the step.
void Newton_Iteration::apply_ratio_test() {
    for (int position = XMI.LKNPRE + 1; position <= XMI.LKPPTR; ++position) XMI.X2(XMI.CBTO(position)) = 0.0;
    XMI.LSSTBC = false;

    const double filter = std::min(0.1 * XMI.RVGMAX, 0.5 * XMI.RTNEW);
    if (XMI.LOFFS > 1) to_document(XMI, Spacing::line, "Filtering residuals less than", filter);
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int column = XMI.CBTO(position);
        if (is_slack(XMI, column) && std::abs(XMI.X2(column)) <= filter) XMI.X2(column) = 0.0;
    }

    // A square system has no other basis to turn to, and no list of degenerate variables.
    if (XMI.LSDEGI && !XMI.LSSQRS) {
        Xodegn(XMI);
    } else {
        Xomxsb(XMI, /*unit_step=*/true);
    }
}

void Newton_Iteration::prepare_step() {
    XMI.LSMXST = XMI.LJCLCR != 0;
    XMI.LSONWL = true;
    XMI.LSRVNL = false;
    Glold = XMI.RVGLCM;
    old_violation_ = XMI.RVOBJO;
    old_largest_residual_ = XMI.RVGMAX;
    // The variable that leaves in a slack exchange has no bound RVBDCR.
    if (XMI.LSMXST) XMI.LSRANG = !XMI.LSSTBC && std::abs(XMI.RVBDCR) >= XMI.RTMAXU;

    if (XMI.LOFFS > 2) Xopvrl(XMI, XMI.X2);
    if (XMI.LOFFS > 0) {
        to_document(XMI, Spacing::line, "Max. steplength", E(18, 10, XMI.RVTHMX), " and critical column",
                    I(6, XMI.LJCLCR));
    }
}

/// Moves to a new point, or stays. Returns false if the phase has to stop.
bool Newton_Iteration::take_step() {
    if (XMI.LSDEGI || XMI.RVTHMX <= 0.0) {
        XMI.LSFAST = true;
        XMI.LSFSSM = true;
        XMI.LSSMPT = true;
        XMI.RVTHMX = 0.0;
        return true;
    }

    Xorcop(XMI, XMI.XSOL, XMI.X1);
    while (true) {
        if (!evaluate_trial_point()) return false;
        judge_trial_point();
        if (XMI.LSFAST) return true;
        // A square system with a fresh Jacobian has no other remedy for a poor step than to shorten it.
        if (!XMI.LSINVN || !XMI.LSSQRS) break;

        halve_step();
        ++cuts_;
        if (XMI.LOFFS > 0) {
            to_document(XMI, Spacing::line, "High second order terms. Cut steplength to", E(15, 6, XMI.RVTHMX));
        }
    }

    // With an old Jacobian a poor step says nothing about the basis.
    const int blocking = XMI.LSMXST ? XMI.LJCLCR : 0;
    const int leaving = XMI.LSINVN ? choose_leaving_variable() : 0;
    undo_step_if_worse();
    // A variable that blocked the step on its bound, and is found to blame for it, stays critical when the step is
    // undone: the basis-change search is to exchange it, or every later direction meets the same block.
    if (leaving != 0 && leaving == blocking) XMI.LJCLCR = leaving;
    return true;
}

/// Takes the step, halved as often as is needed to evaluate the rows. Returns false if the phase has to stop, back at
/// X1 unless a callback has failed.
bool Newton_Iteration::evaluate_trial_point() {
    while (true) {
        Xostpa(XMI, XMI.XSOL, XMI.X2, XMI.RVTHMX);
        XMI.LSSMPT = false;
        Xonst3(XMI, /*full=*/true, XMI.LKPPTR + 1, XMI.LJNROW);
        if (XMI.failed()) return false;
        if (!XMI.evaluation_failed()) {
            const Domain domain = check_post_triangular_rows();
            if (XMI.failed()) return false;
            if (domain == Domain::unguarded) continue;
        }
        if (XMI.LSFERR) {
            return_to_last_point();
            return false;
        }
        if (!XMI.Function_Error) return true;

        if (XMI.RVTHMX <= XMI.RTEPS0) {
            Xonmsg(XMI, Message::function_error_phase_zero, Delivery::screen_flushed);
            return_to_last_point();
            return false;
        }
        halve_step();
        if (XMI.LOFFS > 0) {
            to_document(XMI, Spacing::line, "Function Evaluation Error. Cut steplength to", E(15, 6, XMI.RVTHMX));
        }
    }
}

/// The post-triangular rows take no part in the step, but the point must stay where they are defined, or the
/// objective (usually one of them) could not be evaluated when the phase ends. Their values are not needed here, so
/// GRES keeps what it had, and their errors do not count against the caller's limit. A trial point at which they fail
/// gets Function_Error, unless they fail at X1 as well: then there is nothing to keep, and the step is taken again,
/// from X1, without the guard.
Newton_Iteration::Domain Newton_Iteration::check_post_triangular_rows() {
    if (post_triangular_at_start_ == Start_Domain::outside || XMI.LKPOST == 0) return Domain::inside;
    const auto rows_fail = [this] {
        const int counted = std::exchange(XMI.Ignore_Errors, 1);
        Xonst3(XMI, /*full=*/true, XMI.LKNPRE + 1, XMI.LKPPTR);
        XMI.Ignore_Errors = counted;
        for (int position = XMI.LKNPRE + 1; position <= XMI.LKPPTR; ++position) {
            XMI.GRES(XMI.RNTO(position)) = XMI.GRSL(XMI.RNTO(position));
        }
        return XMI.Function_Error;
    };

    if (!rows_fail()) return Domain::inside;
    if (post_triangular_at_start_ == Start_Domain::untested && !XMI.failed()) {
        Xorcop(XMI, XMI.X1, XMI.XSOL);
        if (rows_fail()) {
            post_triangular_at_start_ = Start_Domain::outside;
            XMI.Function_Error = false;
            return Domain::unguarded;
        }
        post_triangular_at_start_ = Start_Domain::inside;
    }
    XMI.Function_Error = true;
    return Domain::outside;
}

/// Gives up the trial point.
void Newton_Iteration::return_to_last_point() {
    Xorcop(XMI, XMI.X1, XMI.XSOL);
    Xorcop(XMI, XMI.GRSL, XMI.GRES);
    XMI.RVGLCM = Glold;
    XMI.RVOBJO = old_violation_;
    XMI.RVGMAX = old_largest_residual_;
}

/// Goes back to the point X1, for a step of half the length that no variable blocks.
void Newton_Iteration::halve_step() {
    Xorcop(XMI, XMI.X1, XMI.XSOL);
    XMI.RVTHMX *= 0.5;
    if (uses_breakpoint_search()) XMI.RVEDGL *= 0.5;
    XMI.LSMXST = false;
    XMI.LSRANG = false;
    XMI.LJCLCR = 0;
}

void Newton_Iteration::judge_trial_point() {
    measure_point();
    if (!uses_breakpoint_search()) XMI.RVEDGL = -Glold * XMI.RVTHMX;

    const bool tiny_step = XMI.RVTHMX <= XMI.RTEPS0;
    const double required = 0.25 * XMI.RVEDGL + Glold + XMI.RTNWMJ;
    XMI.LSFSSM = XMI.RVGLCM <= required || tiny_step;
    XMI.LSFAST = XMI.LSFSSM && (XMI.RVOBJO + XMI.RVGLCM <= old_violation_ + Glold + XMI.RTNWMJ || tiny_step);
    if (XMI.LSFAST && !tiny_step) XMI.LSRVNL = std::abs((Glold - XMI.RVGLCM) / -XMI.RVEDGL - 1.0) > XMI.RVNLMX;

    if (XMI.LOFFS <= 0) return;
    if (!XMI.LSFSSM) {
        to_document(XMI, Spacing::line, "RVGLCM=  ", XMI.RVGLCM, " RVTHMX=", XMI.RVTHMX);
        to_document(XMI, Spacing::line, "Glold+..=", required, " RTEPS0=", XMI.RTEPS0);
    }
    to_document(XMI, Spacing::line, "LSFAST=", XMI.LSFAST, " LSINVN=", XMI.LSINVN, " LSFSSM=", XMI.LSFSSM);
}

/// A poor step with a fresh Jacobian: the variable that is most to blame becomes the critical one. Returns it, or 0
/// where none was found to blame and the critical variable stays the one it was.
int Newton_Iteration::choose_leaving_variable() {
    int column = 0;
    if (XMI.LJCLCR == 0 || !uses_breakpoint_search()) {
        column = XMI.LSFSSM ? largest_mover_in_relaxed_rows() : largest_mover_in_worst_row();
        if (column != 0) {
            XMI.LJCLCR = column;
            XMI.LJINCR = 0;
        }
    }
    if (XMI.LOFFS > 0) to_document(XMI, Spacing::line, "Variable", I(7, XMI.LJCLCR), " leaves the basis.");
    start_bad_pivot_mode(XMI);
    XMI.RVGLBP = Glold * XMI.RTGLRD;
    return column;
}

int Newton_Iteration::largest_mover_in_worst_row() {
    constexpr double nonlinear_weight = 10.0;
    const int row = Xomxrs(XMI).residual_row;
    if (row == 0) return 0;

    int best = 0;
    double largest = 0.0;
    for (const int entry : row_elements(XMI, row)) {
        const int column = XMI.RCNU(entry);
        if (XMI.BASC(column) != status::basic) continue;
        const double move = std::abs(XMI.X2(column)) * (XMI.VARI(column) != 0 ? nonlinear_weight : 1.0);
        if (move > largest) {
            largest = move;
            best = column;
        }
    }
    return best;
}

int Newton_Iteration::largest_mover_in_relaxed_rows() const {
    int best = 0;
    double largest = 0.0;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int column = XMI.CBTO(position);
        if (is_slack(XMI, column)) continue;
        double size = 0.0;
        for (const int element : column_elements(XMI, column)) {
            size += XMI.IFSL(XMI.RNUM(element)) * std::abs(XMI.JACE(element));
        }
        const double move = std::abs(XMI.X2(column)) * size;
        if (move > largest) {
            largest = move;
            best = column;
        }
    }
    return best;
}

void Newton_Iteration::undo_step_if_worse() {
    if (XMI.RVGLCM <= Glold && XMI.RVGLCM + XMI.RVOBJO <= Glold + old_violation_) return;

    return_to_last_point();
    if (XMI.LSBDPT) XMI.RVGLBP = Glold * XMI.RTGLRD;
    XMI.LSSMPT = true;
    XMI.LSMXST = false;
    XMI.LSONWL = false;
    XMI.LSRANG = false;
    XMI.LJCLCR = 0;
    XMI.RVTHMX = 0.0;
}

void Newton_Iteration::count_iteration() {
    XMI.LKNICR = cuts_ < cuts_of_slow_iteration ? 0 : XMI.LKNICR + 1;
    ++XMI.LKITER;
    ++XMI.LKITFS;
    log_newton_iteration(XMI);
    timer_.report("Iteration time:");
}

/// Ends bad-pivot mode when it has reached its target, and starts it when the iterations crawl or stall.
void Newton_Iteration::watch_progress() {
    const auto demand_better_pivots = [this] {
        if (XMI.LOFFS > 0 && !XMI.LSBDPT) to_document(XMI, Spacing::line, "LSBDPT set to .true.");
        start_bad_pivot_mode(XMI);
    };

    XMI.LSBDPT = XMI.LSBDPT && XMI.RVGLCM > XMI.RVGLBP;
    if (XMI.LKITER == XMI.LKTEST) {
        if (XMI.LOFFS > 0) {
            to_document(XMI, Spacing::line, "LKITER=LKTEST. RVGLCM=", XMI.RVGLCM, ", RVGLTS=", XMI.RVGLTS,
                        ", RTGLSL=", XMI.RTGLSL, ", and LSBDPT=", XMI.LSBDPT);
        }
        if (XMI.RVGLCM > XMI.RVGLTS * XMI.RTGLSL) {
            demand_better_pivots();
            XMI.RVGLBP = XMI.RVGLCM * XMI.RTGLRD;
        }
        XMI.LKTEST = XMI.LFTEST + XMI.LKITER;
        XMI.RVGLTS = XMI.RVGLCM;
    }
    if (XMI.LKDEGI > std::min(XMI.LJNROW, 100)) demand_better_pivots();
}

Iteration_Outcome Newton_Iteration::change_basis_or_stop() {
    if (XMI.LSSTBC) {
        count_exchange_pivot(XMI);
        return factorize();
    }

    if (XMI.LSFAST) {
        if (XMI.RVTHMX == 1.0 && XMI.LJCLCR == 0) return test_full_step();
    } else if (!XMI.LSINVN) {
        XMI.LBINVR = Reason::refactorize;
        return factorize();
    } else if (XMI.LKFFRE == 0 && XMI.RVGMAX < XMI.RTNEW) {
        return finish_at_new_point();
    }

    if (!XMI.LSSQRS) return exchange_critical_variable();
    if (XMI.LSINVN && XMI.RVTHMX <= 0.0) return report_blocked_square_system();
    XMI.LSINVN = false;
    XMI.LBINVR = Reason::refactorize;
    return factorize();
}

/// Once within RTNEW, the iterations go on only while they converge fast. A square system has to reach RTNWMJ, and
/// RTNWTR in the caller's units. A full step that moves no basic variable beyond the rounding unit of its value, and
/// takes nothing off the residuals with factors of the point it starts from, has met the rounding of the rows' terms,
/// however far that lies above RTNEW: every step after it would start from the same residuals, and none would end the
/// phase.
Iteration_Outcome Newton_Iteration::test_full_step() {
    const bool good_enough =
        XMI.RVGMAX < 0.1 * XMI.RTNEW || (XMI.RVGMAX < XMI.RTNEW && XMI.RVGLCM > double{0.2f} * Glold);
    if (!XMI.LSSQRS) {
        if (XMI.RVGMAX < XMI.RTNWMJ || good_enough) return finish_at_new_point();
        if (XMI.RVGLCM >= Glold && step_is_lost_to_rounding()) {
            if (!XMI.LSINVN && !jacobian_is_constant(XMI)) {
                XMI.LBINVR = Reason::refactorize;
                return factorize();
            }
            return finish_at_new_point();
        }
    } else if (XMI.RVGMAX < XMI.RTNWMJ) {
        if (is_feasible_for_caller(XMI, XMI.RTNWTR)) return finish_at_new_point();
        // Below RTNWMJ every step passes the test of its decrease. A step that no longer takes a third off the largest
        // residual has either used the Jacobian of an earlier point, which fresh factors mend, or met the rounding of
        // the rows' terms, which no further step can pass.
        constexpr double least_reduction = 1.0 - 1.0 / 3.0;
        if (XMI.RVGMAX > least_reduction * old_largest_residual_) {
            if (!XMI.LSINVN && !jacobian_is_constant(XMI)) {
                XMI.LBINVR = Reason::refactorize;
                return factorize();
            }
            XMI.LJSTAT = State::slow_progress;
            return finish_at_new_point();
        }
    }
    XMI.LSINVN = false;
    return Iteration_Outcome::unfinished;
}

bool Newton_Iteration::step_is_lost_to_rounding() const {
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int column = XMI.CBTO(position);
        if (!within_one_unit(XMI.XSOL(column), XMI.X1(column))) return false;
    }
    return true;
}

/// The phase ends without a basis change. If the step has moved the point, the factors and the Jacobian belong to the
/// point before it.
Iteration_Outcome Newton_Iteration::finish_at_new_point() {
    return XMI.LSSMPT ? Iteration_Outcome::finished : Iteration_Outcome::finished_after_step;
}

Iteration_Outcome Newton_Iteration::exchange_critical_variable() {
    Xobsch(XMI, XMI.LSFAST, /*fallback=*/true, XMI.LJCLCR == 0 ? 0.0 : -XMI.X2(XMI.LJCLCR));
    if (XMI.failed()) return Iteration_Outcome::stopped;

    if (XMI.LBINVR == Reason::none) {
        XMI.LSINVN = XMI.LSINVN && XMI.RVTHMX == 0.0;
        return test_convergence();
    }
    if (XMI.LBINVR == Reason::exchange_and_invert && !XMI.LSRVNL) XMI.LBINVR = Reason::exchange_by_update;
    return factorize();
}

Iteration_Outcome Newton_Iteration::report_blocked_square_system() {
    if (XMI.LOFFS > 0) to_document(XMI, Spacing::line, "Critical variable ", XMI.LJCLCR, " at bound");
    Xonmsg(XMI, Message::square_bound_exceeded, Delivery::screen_flushed);
    if (is_slack(XMI, XMI.LJCLCR)) {
        Xoerrw(XMI, XMI.LJCLCR - XMI.LJNSTR, "The slack tries to exceed its bound.");
    } else if (XMI.LJCLCR > 0) {
        Xoercl(XMI, XMI.LJCLCR, "The variable tries to exceed its bound.");
    }
    if (XMI.failed()) return Iteration_Outcome::stopped;

    XMI.LJSTAT = State::structural_error;
    XMI.LSNODU = true;
    XMI.Feasibility_Stop = true;
    XMI.LBRANCH = branch::infeasible;
    return Iteration_Outcome::stopped;
}

Iteration_Outcome Newton_Iteration::factorize() {
    XMI.LSINVN = XMI.LSINVN && XMI.LSSMPT;
    return renew_basis(XMI) ? test_convergence() : Iteration_Outcome::stopped;
}

Iteration_Outcome Newton_Iteration::test_convergence() {
    // A slack that was critical may move now. Undoing the next step must not bring back the residual that it took up.
    measure_point();
    Xorcop(XMI, XMI.GRES, XMI.GRSL);
    if (XMI.LOFFS > 0) {
        to_document(XMI, Spacing::line, "Stoptest Xoffs. RVGMAX=", XMI.RVGMAX, " LJCLCR=", XMI.LJCLCR);
        to_document(XMI, Spacing::line, "RTNEW=", XMI.RTNEW, " RTNWMJ=", XMI.RTNWMJ);
    }

    if (XMI.LSSQRS && XMI.LKNICR >= XMI.LFNICR) {
        XMI.LJSTAT = State::slow_progress;
        return Iteration_Outcome::finished;
    }
    const bool full_step = XMI.LJCLCR == 0 && XMI.RVTHMX >= 1.0;
    const bool converged =
        XMI.RVGMAX <= XMI.RTNEW && (XMI.LSSQRS ? square_system_converged(XMI) : XMI.RVGMAX <= XMI.RTNWMJ || full_step);
    return converged ? Iteration_Outcome::finished : Iteration_Outcome::unfinished;
}

void Newton_Iteration::measure_point() {
    Set_Slacks_In_Bounds(XMI);
    measure_residuals(XMI);
    XMI.RVOBJO = Xorwvi(XMI);
    trace_residuals(XMI, "Sum of non-slack residuals is", "And sum of slack residuals is");
}

}  // namespace

bool square_system_converged(const Xolner_Model_Information& XMI) {
    return XMI.RVGMAX <= XMI.RTNWMJ && is_feasible_for_caller(XMI, XMI.RTNWTR);
}

Iteration_Outcome newton_iteration(Xolner_Model_Information& XMI, Lap_Timer& timer) {
    return Newton_Iteration(XMI, timer).run();
}

void Xostpa(Xolner_Model_Information& XMI, Real_Vector& x, const Real_Vector& direction, double step) {
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int column = XMI.CBTO(position);
        x(column) = project(x(column) + step * direction(column), XMI.XMIN(column), XMI.XMAX(column));
    }
    if (XMI.LJCLCR != 0) x(XMI.LJCLCR) = XMI.RVBDCR;
}

}  // namespace xolner
