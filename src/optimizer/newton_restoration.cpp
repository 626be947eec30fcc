#include "optimizer/newton_restoration.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_services.hpp"
#include "feasibility/post_triangular_adjustment.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/model_measures.hpp"
#include "model/model_reports.hpp"
#include "model/variables.hpp"
#include "optimizer/newton_bounds.hpp"
#include "optimizer/step_kernels.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

constexpr int basic_without_row = 120;  // system error

// Ratios by which one iteration reduces the residual or the error.
constexpr double fast_rate = 0.275;     // always good enough
constexpr double patient_rate = 0.66;   // good enough at a bound and with tight tolerances
constexpr double impatient_rate = 0.1;  // the least that is allowed otherwise
constexpr double hopeless_rate = 10.0;  // tells the line search that only a tightening will help

constexpr int max_cut_backs = 2;
constexpr int max_rescans = 10;
constexpr int max_extensions = 5;
constexpr int blocked_failures_before_tightening = 3;

class Newton_Restoration {
public:
    Newton_Restoration(Xolner_Model_Information& record, bool force)
        : XMI(record),
          stopwatch_(record, record.LONEWT >= 1),
          entry_step_(record.RVTHE3),
          entry_max_step_(record.RVTHMX),
          Force(force),
          Sbatbn(record.RVTHMA == record.RVTHE3),
          Atbnd(record.RVTHMX == record.RVTHE3) {}

    std::optional<Objective_Estimate> run();

private:
    enum class Stage {
        start,
        solve,
        find_blocking_variable,
        change_step,
        check_bounds,
        test_convergence,
        follow_critical_variable,
        estimate_objective,
        // The ends.
        restored,
        failed,
        aborted,
    };

    Stage run_stage(Stage stage);
    Stage start();
    Stage solve();
    Stage find_blocking_variable();
    Stage change_step();
    Stage check_bounds();
    Stage test_convergence();
    Stage follow_critical_variable();
    Stage estimate_objective();

    void prepare();
    std::optional<Stage> evaluate(int critical_column, const char* label);
    bool converges_fast_enough(double ratio, double reduction_needed, bool patient) const;
    void interpolate_basics();
    void predict_basics_anew();
    Stage shorten_for_post_triangular(const Post_Triangular_Adjustment& adjustment);
    bool objective_runs_away() const;
    Stage shorten_for_objective();
    Stage shorten(double Thetaf);
    Stage extend(Blocking_Variable blocking);
    Stage give_up();
    Stage fail(const char* reason);
    Stage fail_on_count() { return fail("Xonwtn failed - The iteration count was exceeded"); }
    Stage fail_on_evaluation() { return fail(" Xonwtn failed - Function Evaluation Error."); }
    void request_tightening(const char* trace_text);
    void undo_step_changes();
    bool at_bound() const { return Atbnd || Sbatbn; }

    template <class... Items>
    void trace(int level, const Items&... items) const {
        if (XMI.LONEWT >= level) to_document(XMI, Spacing::line, items...);
    }
    void trace_give_up() const;
    void trace_end() const;

    Xolner_Model_Information& XMI;
    const Stopwatch stopwatch_;
    const double entry_step_;
    const double entry_max_step_;
    const bool Force;     // make at least one iteration, and put up with slower convergence
    const bool Sbatbn;    // the trial step is the largest that the superbasics allow
    bool Atbnd;           // the step is limited by a variable that reaches a bound
    bool Updatd = false;  // the correction in GRES has been applied
    bool Linear = false;  // the next evaluation must include the linear rows
    Blocking_Variable blocking_;
    double error_ = 0.0;  // the effect of the residuals on the objective
    double previous_residual_ = 0.0;
    double previous_error_ = 0.0;
    int rescans_ = 0;  // for a blocking variable, within one Newton iteration
    int cut_backs_ = 0;
    int extensions_ = 0;  // changes of the step after convergence
    Objective_Estimate objective_;
};

std::optional<Objective_Estimate> Newton_Restoration::run() {
    prepare();
    Stage stage = Stage::start;
    while (stage < Stage::restored) stage = run_stage(stage);
    if (stage == Stage::aborted) return std::nullopt;
    if (stage == Stage::failed) undo_step_changes();

    XMI.RVTHLN = XMI.RVTHE3;
    XMI.LKNWLS += XMI.LKNWIT;
    XMI.LSRSOK = XMI.Partial_Evaluations == 0;
    trace_end();
    if (stage == Stage::failed) return std::nullopt;
    return objective_;
}

Newton_Restoration::Stage Newton_Restoration::run_stage(Stage stage) {
    switch (stage) {
        case Stage::start: return start();
        case Stage::solve: return solve();
        case Stage::find_blocking_variable: return find_blocking_variable();
        case Stage::change_step: return change_step();
        case Stage::check_bounds: return check_bounds();
        case Stage::test_convergence: return test_convergence();
        case Stage::follow_critical_variable: return follow_critical_variable();
        case Stage::estimate_objective: return estimate_objective();
        default: return stage;
    }
}

void Newton_Restoration::prepare() {
    // A long step may well leave the domain of a function. That is no fault of the model, so it is not counted.
    XMI.Ignore_Errors = std::abs(XMI.RVDOBE) > 100.0 * XMI.RTDFLV ? 1 : 0;
    XMI.LSTGOK = XMI.LSX1AB = XMI.LSSTLN = false;
    XMI.LSNWIN = true;
    if (XMI.LKITER >= XMI.LKNWMJ) Xonwtl(XMI);

    trace(1, "Xonwtn called with atbnd=", Atbnd, " Sbatbn=", Sbatbn, " Force=", int{Force},
          " and Step=", XMI.RVTHE3 + XMI.RVTHAD);
    trace(2, "Xonwtn: Target tolerance on objective:", XMI.RTOBJT);
    trace(2, "Max. absolute residual per row:", XMI.RTNEW);
    if (XMI.LONEWT >= 5) Xopvrl(XMI, XMI.XSOL);
}

/// Forms the residuals. Returns the stage to end with if that fails.
std::optional<Newton_Restoration::Stage> Newton_Restoration::evaluate(int critical_column, const char* label) {
    error_ = Xonst3(XMI, Linear, XMI.LKPPTR + 1, XMI.LJNROW, critical_column);
    if (XMI.failed() || XMI.LSFERR) return Stage::aborted;
    if (XMI.Function_Error) return fail_on_evaluation();
    if (XMI.LONEWT >= 2) Xoresr(XMI, label, error_);
    return std::nullopt;
}

Newton_Restoration::Stage Newton_Restoration::start() {
    XMI.LKNWIT = 0;
    XMI.RVMRAT = 0.001;
    // The prediction satisfies the linear rows, unless it was projected or reaches far beyond the last full check.
    Linear = at_bound() || Force || XMI.RVTHLI * 1.01f * XMI.RVSTLM < XMI.RVTHE3 || XMI.RTNEW <= 100.0 * XMI.RTNWMJ;
    if (Linear) XMI.RVTHLI = std::max(XMI.RVTHLI, XMI.RVTHE3);
    if (const auto end = evaluate(XMI.LJCLCR, "Initial")) return *end;

    if (!Force && XMI.RVGMAX <= XMI.RTNEW) {
        Updatd = true;
        previous_residual_ = XMI.RTNEW;
        previous_error_ = std::max(std::abs(error_), XMI.RTOBJT);
        if (std::abs(error_) <= XMI.RTOBJT || (XMI.RVGMAX <= XMI.RTNWMJ && 10.0 * XMI.RTDFMN <= XMI.RTOBJT)) {
            return Stage::follow_critical_variable;
        }
    }
    XMI.LSNWIN = false;
    return Stage::solve;
}

Newton_Restoration::Stage Newton_Restoration::solve() {
    ++XMI.LKNWIT;
    if (XMI.RVGMAX > XMI.RTNWMB && XMI.RVMRAT >= fast_rate && !at_bound() && XMI.LKNWIT > XMI.LFNWIT) {
        return fail_on_count();
    }

    previous_residual_ = std::max(XMI.RVGMAX, XMI.RTNEW);
    previous_error_ = std::max(std::abs(error_), XMI.RTOBJT);
    Xosolc(XMI, XMI.GRES);
    if (XMI.LONEWT >= 5) {
        Xopvrl(XMI, XMI.GRES);
        Xopsjl(XMI, XMI.HLP1, XMI.LKNSOL);
    }
    Updatd = false;
    Linear = XMI.RTNEW <= 0.001 * XMI.RTNWMJ;
    return Stage::find_blocking_variable;
}

Newton_Restoration::Stage Newton_Restoration::find_blocking_variable() {
    blocking_ = {};
    if (Updatd) XMI.GRES.fill(0.0, XMI.LJNROW);
    if (at_bound()) {
        blocking_ = Xonwta(XMI);
        if (XMI.failed()) return Stage::aborted;
        Atbnd = blocking_.column != 0;
        Updatd = true;
    }
    return Atbnd ? Stage::change_step : Stage::check_bounds;
}

/// Scales the step so that the blocking variable lands on its bound.
Newton_Restoration::Stage Newton_Restoration::change_step() {
    const double Thetaf = blocking_.Thetaf;
    Linear = true;
    XMI.LJCLCR = blocking_.column;
    XMI.LJINCR = blocking_.position;
    // A factor of 1 must leave the step as it is, to the last bit: the line search compares it with RVTHMA.
    if (Thetaf != 1.0) XMI.RVTHE3 = XMI.RVTHE1 + Thetaf * (XMI.RVTHE3 - XMI.RVTHE1);
    XMI.RVTHMX = XMI.RVTHE3;
    if (Thetaf == 1.0) return Stage::check_bounds;

    trace(2, "Steplength change factor=", Thetaf);
    trace(2, "New steplength=", XMI.RVTHE3 + XMI.RVTHAD);
    trace(2, "Critical column=", XMI.LJCLCR, " with value=", XMI.RVBDCR);
    Xostpe(XMI, XMI.XSOL, XMI.X1, XMI.DIR, XMI.RVTHE3);

    const bool small_change = std::abs(Thetaf - 1.0) <= 0.1;
    const int forced_iterations = Force ? 1 : 0;
    if (!small_change && XMI.LKNWIT > forced_iterations) {
        if (blocking_.column != 0 && Thetaf <= 0.8) return give_up();
        if (cut_backs_ < max_cut_backs) {
            ++cut_backs_;
            predict_basics_anew();
            return Stage::start;
        }
        to_document(XMI, Spacing::line, "Simple interpolation and projection.");
    }
    interpolate_basics();
    return Stage::test_convergence;
}

void Newton_Restoration::interpolate_basics() {
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const int j = XMI.CBTO(k);
        XMI.XSOL(j) = project(XMI.X1(j) + blocking_.Thetaf * (XMI.XSOL(j) - XMI.X1(j)), XMI.XMIN(j), XMI.XMAX(j));
    }
    if (blocking_.column != 0) XMI.XSOL(blocking_.column) = XMI.RVBDCR;
}

void Newton_Restoration::predict_basics_anew() {
    if (XMI.Tangent_Flag) {
        trace(1, "Cutting back using X1 and Tangent Critical=", XMI.LJCLCR);
        Xostpb(XMI, XMI.XSOL, XMI.X1, XMI.X2, XMI.RVTHE3);
    } else {
        trace(1, "Cutting back interpolating X1 and X2 Critical=", XMI.LJCLCR);
        const double span = XMI.RVTHE2 - XMI.RVTHE1;
        Xostpc(XMI, XMI.XSOL, XMI.X1, XMI.X2, (XMI.RVTHE2 - XMI.RVTHE3) / span, (XMI.RVTHE3 - XMI.RVTHE1) / span);
    }
}

Newton_Restoration::Stage Newton_Restoration::check_bounds() {
    if (blocking_.column != 0) XMI.XSOL(blocking_.column) = XMI.RVBDCR;
    blocking_ = Xonwtb(XMI, Updatd, Linear);
    Updatd = true;
    if (blocking_.column == 0) return Stage::test_convergence;
    // Where a tolerance is below the rounding error of its bound, the two scans can disagree for ever on what blocks.
    if (++rescans_ > max_rescans) return fail_on_count();
    Atbnd = true;
    return Stage::find_blocking_variable;
}

Newton_Restoration::Stage Newton_Restoration::test_convergence() {
    rescans_ = 0;
    if (XMI.LONEWT >= 5) Xopvrl(XMI, XMI.XSOL);
    if (XMI.LONEWT >= 4) Xorcop(XMI, XMI.GRES, XMI.GRSL);
    if (const auto end = evaluate(blocking_.column, "Current")) return *end;

    const double Rgl = XMI.RVGMAX / previous_residual_;
    XMI.RVMRAT = std::max(XMI.RVMRAT, Rgl);
    trace(1, "Rgl =", Rgl, " Atbnd=", Atbnd, " Sbatbn=", Sbatbn);
    if (XMI.RVGMAX > XMI.RTNEW) {
        if (converges_fast_enough(Rgl, XMI.RTNEW / XMI.RVGMAX, at_bound() || XMI.RVGMAX <= XMI.RTNWMB)) {
            return Stage::solve;
        }
        const Stage end = fail("Xonwtn failed - The residual convergence is too slow");
        if (XMI.RTNEW == XMI.RTNWMJ && XMI.RVGMAX <= 10.0 * XMI.RTNEW) trace(1, "Minimum tolerance perhaps too small.");
        return end;
    }
    if (XMI.RVGMAX <= XMI.RTNWMJ || std::abs(error_) <= XMI.RTOBJT) return Stage::follow_critical_variable;

    const double Redf = std::abs(error_ / previous_error_);
    XMI.RVMRAT = std::max(XMI.RVMRAT, Redf);
    trace(1, "Redf=", Redf, " Atbnd=", Atbnd, " Sbatbn=", Sbatbn);
    if (converges_fast_enough(Redf, XMI.RTOBJT / std::abs(error_), at_bound())) return Stage::solve;
    return fail("Xonwtn failed - The error convergence is too slow");
}

/// A slow rate will do if it still achieves the reduction needed in half of the iterations that are left.
bool Newton_Restoration::converges_fast_enough(double ratio, double reduction_needed, bool patient) const {
    if (ratio <= fast_rate) return true;
    double allowed = patient || Force ? patient_rate : impatient_rate;
    if (XMI.LKNWIT <= XMI.LFNWIT) {
        allowed = std::max(allowed, std::pow(reduction_needed, 2.0 / (XMI.LFNWIT - XMI.LKNWIT + 1)));
    }
    return ratio <= allowed;
}

/// The iterations have converged. If they have pulled the critical variable a little way off its bound, the step is
/// lengthened to take it back there.
Newton_Restoration::Stage Newton_Restoration::follow_critical_variable() {
    trace(2, "The iterations have converged");
    if (XMI.LONEWT >= 6) Xopvrl(XMI, XMI.GRES);
    if (!Atbnd) return Stage::estimate_objective;

    if (const int j = XMI.LJCLCR; j != 0) {
        const double move = XMI.XSOL(j) - XMI.X1(j);
        const bool off_bound = (move > 0.0 && XMI.XSOL(j) < XMI.XMAX(j) - XMI.CLMX(j)) ||
                               (move < 0.0 && XMI.XSOL(j) > XMI.XMIN(j) + XMI.CLMX(j));
        if (!off_bound) return Stage::estimate_objective;

        const double Thetaf = ((move > 0.0 ? XMI.XMAX(j) : XMI.XMIN(j)) - XMI.X1(j)) / move;
        trace(2, "At 172. Thetaf=", Thetaf);
        if (Thetaf <= std::min(XMI.RVTHMA / XMI.RVTHE3, step_stretch_limit)) return extend({j, XMI.LJINCR, Thetaf});
    }
    XMI.RVTHMX = 1.01f * XMI.RVTHE3;
    return Stage::estimate_objective;
}

Newton_Restoration::Stage Newton_Restoration::extend(Blocking_Variable blocking) {
    blocking_ = blocking;
    ++extensions_;
    return extensions_ < max_extensions ? Stage::change_step : fail_on_count();
}

Newton_Restoration::Stage Newton_Restoration::estimate_objective() {
    const auto state = XMI.LJSTAT;
    const auto branch = XMI.LBRANCH;
    const Post_Triangular_Adjustment adjustment = Xoptad(XMI, /*report=*/false);
    if (XMI.failed()) return Stage::aborted;
    double computed = 0.0;
    double correction = error_;
    if (XMI.LJPHAS == Phase::infeasible) {
        // The objective is not minimized yet, but it must be defined at the point, where the next phase starts. A
        // post-triangular variable beyond the range is dealt with when the phase ends.
        if (adjustment.position < 0 || XMI.Function_Error) return fail_on_evaluation();
        XMI.LJSTAT = state;
        XMI.LBRANCH = branch;
        computed = Xosinf(XMI);
        if (XMI.failed()) return Stage::aborted;
    } else {
        if (adjustment.position > 0) return shorten_for_post_triangular(adjustment);
        if (adjustment.position < 0) return fail_on_evaluation();
        if (objective_runs_away()) return shorten_for_objective();
        computed = -XMI.XSOL(XMI.LJOBJC) * XMI.RVSOBJ * XMI.RPSOBJ;
        correction *= XMI.RPSOBJ;
    }
    double value = computed + correction;
    // An objective that is not a number is taken for a failed evaluation: every comparison of the search is false
    // for it, so no branch would otherwise shorten the step or end the search.
    if (std::isnan(value)) return fail_on_evaluation();
    if (XMI.LJPHAS == Phase::infeasible) value = std::max(0.0, value);
    trace(1, " Computed objective value", computed);
    trace(1, "Estimated error", correction);
    trace(1, "Estimated objective", value);

    objective_ = {value, std::min(std::abs(correction), XMI.RTOBJT)};
    XMI.LSTGOK = true;
    XMI.LKNWIX = std::max(XMI.LKNWIX, XMI.LKNWIT);
    ++XMI.LKLSGD;
    return Stage::restored;
}

/// A post-triangular variable would pass infinity. At a trial point that only means that the step is too long.
Newton_Restoration::Stage Newton_Restoration::shorten_for_post_triangular(
    const Post_Triangular_Adjustment& adjustment) {
    XMI.LJSTAT = State::model_read;
    const int j = XMI.CBTO(adjustment.position);
    return shorten((XMI.XSOL(j) - XMI.X1(j)) / (adjustment.value - XMI.X1(j)));
}

/// Whether the trial point takes the objective from within the range of the variables to beyond it, for the worse.
/// The objective may be that large, but a value so far out of scale says little about the step other than that it is
/// too long, and it would spoil the line search's fit of the objective.
bool Newton_Restoration::objective_runs_away() const {
    const int j = XMI.LJOBJC;
    if (!is_objective(XMI, j)) return false;
    const double value = XMI.XSOL(j);
    const double base = XMI.X1(j);
    if (is_within_range(XMI, value) || !is_within_range(XMI, base)) return false;
    return -(value - base) * XMI.RVSOBJ * XMI.RPSOBJ > 0.0;
}

/// Shortens the step to where the objective, taken as linear along it, reaches the edge of the range.
Newton_Restoration::Stage Newton_Restoration::shorten_for_objective() {
    const int j = XMI.LJOBJC;
    const double value = XMI.XSOL(j);
    return shorten((range_edge(XMI, value) - XMI.X1(j)) / (value - XMI.X1(j)));
}

Newton_Restoration::Stage Newton_Restoration::shorten(double Thetaf) {
    XMI.RVTHHI = std::min(XMI.RVTHHI, XMI.RVTHE3);
    Atbnd = true;
    if (is_first_order(XMI.LMSMOD)) XMI.LKMIDL = std::max(XMI.LKMIDL, XMI.LFMIDL);
    return extend({.Thetaf = std::max(0.01, Thetaf)});
}

/// The iterations have driven a variable far across its bound. If it started on that bound, the residuals of the base
/// point may be to blame, and no shorter step will help.
Newton_Restoration::Stage Newton_Restoration::give_up() {
    if (XMI.LONEWT >= 1) trace_give_up();
    if (XMI.failed()) return Stage::aborted;

    const int j = XMI.LJCLCR;
    XMI.LSX1AB = std::abs(XMI.X1(j) - XMI.RVBDCR) <= XMI.CLMX(j);
    if (XMI.LSX1AB) {
        XMI.RTPIVB = std::abs(XMI.XSOL(j) - XMI.X1(j));
        XMI.LJDOTI = j;
        if (++XMI.LKX1AB >= blocked_failures_before_tightening) {
            request_tightening("LKX1AB: LSDOTI changed to .true. LJDOTI=");
        }
    }
    return fail_on_count();
}

Newton_Restoration::Stage Newton_Restoration::fail(const char* reason) {
    trace(1, reason);
    return Stage::failed;
}

void Newton_Restoration::request_tightening(const char* trace_text) {
    XMI.LJDOTI = XMI.LJCLCR;
    XMI.LSDOTI = true;
    XMI.RVMRAT = hopeless_rate;
    if (XMI.LOONED >= 1) to_document(XMI, Spacing::line, trace_text, XMI.LJDOTI);
}

void Newton_Restoration::undo_step_changes() {
    XMI.RVTHE3 = entry_step_;
    XMI.RVTHMX = entry_max_step_;
    XMI.RVTHLI = 0.0;
    ++XMI.LKLSBD;
    XMI.LKSTLN = XMI.LSSTLN ? XMI.LKSTLN + 1 : 0;
    if (XMI.LKSTLN >= blocked_failures_before_tightening) {
        request_tightening("LKSTLN: LSDOTI changed to .true. LJDOTI=");
    }
    if (!XMI.LSX1AB) XMI.LKX1AB = 0;
}

void Newton_Restoration::trace_give_up() const {
    const int j = XMI.LJCLCR;
    trace(1, "Give up in Xonwtn. Variable", j, " Thetaf=", blocking_.Thetaf, " Step=", XMI.RVTHE3 + XMI.RVTHAD);
    trace(1, "X1=", XMI.X1(j), " Xsol=", XMI.XSOL(j), " Bound=", XMI.RVBDCR, " Clmx=", XMI.CLMX(j));
    if (!is_basic(XMI, j)) return;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.RWCL(row) == j) return Xorwit(XMI, row, XMI.RVTHE3);
    }
    trace(1, "Basic variable", j, " was not found in Rwcl.");
    Xopvjl(XMI, XMI.RWCL);
    Xosyse(XMI, basic_without_row);
}

void Newton_Restoration::trace_end() const {
    if (XMI.LOONED >= 1) {
        const double origin = XMI.RVTHAD;
        if (XMI.LSTGOK) {
            to_document(XMI, Spacing::line, "Objective=", objective_.value, " step=", XMI.RVTHE3 + origin);
        } else {
            to_document(XMI, Spacing::line, "Objective= Not Converged", " step=", XMI.RVTHE3 + origin);
        }
        to_document(XMI, Spacing::line, "Min step=", XMI.RVTHM1 + origin, "Max step=", XMI.RVTHMX + origin,
                    "Abs max=", XMI.RVTHHI + origin);
        if (XMI.LOONED >= 3 && XMI.LSTGOK) Xopvrl(XMI, XMI.XSOL);
    }
    stopwatch_.report("Time in Xonwtn:");
    trace(1, "End of Xonwtn. RVMRAT=", XMI.RVMRAT, " LKNWIT=", XMI.LKNWIT);
}

}  // namespace

std::optional<Objective_Estimate> Xonwtn(Xolner_Model_Information& XMI, bool Force) {
    return Newton_Restoration(XMI, Force).run();
}

}  // namespace xolner
