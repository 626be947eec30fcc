#include "optimizer/line_search.hpp"

#include <algorithm>
#include <cmath>

#include "basis/ratio_tests.hpp"
#include "core/vector_services.hpp"
#include "messages/error_reports.hpp"
#include "model/bound_placement.hpp"
#include "model/constraint_evaluation.hpp"
#include "optimizer/curved_step_limit.hpp"
#include "optimizer/line_searcher.hpp"
#include "optimizer/newton_restoration.hpp"
#include "optimizer/step_kernels.hpp"
#include "record/arithmetic.hpp"

namespace xolner {

void Xonedm(Xolner_Model_Information& XMI) {
    Line_Searcher(XMI).run();
}

void Line_Searcher::run() {
    XMI.LKRINV = XMI.LKNWIX = XMI.LKNWLS = XMI.LKLSGD = XMI.LKLSBD = XMI.LJDOTI = 0;
    XMI.LSONDI = false;
    XMI.RVTHOP = 0.0;
    if (!is_skipped()) {
        set_up();
        Stage stage = Stage::start;
        while (stage < Stage::finished) stage = run_stage(stage);
        if (stage == Stage::finished) finish();
        leave();
        if (stage == Stage::aborted || XMI.failed()) return;
    }
    final_checks();
}

Line_Searcher::Stage Line_Searcher::run_stage(Stage stage) {
    switch (stage) {
        case Stage::start: return start();
        case Stage::trial: return try_step();
        case Stage::judge_first: return judge_first();
        default: return stage;
    }
}

bool Line_Searcher::is_skipped() {
    if (XMI.LSDEGI || (XMI.LJCLCR != 0 && XMI.RVTHMX == 0.0)) {
        trace(1, XMI.LSDEGI ? "Skipping Xonedm. LSDEGI=.true." : "Skipping Xonedm. Critical variable at bound.");
        XMI.LSMXST = XMI.LSONWL = true;
        return true;
    }
    if (!(XMI.RVSLOP < 0.0)) {
        trace(1, "Skipping Xonedm. Initial slope non-negative=", XMI.RVSLOP);
        XMI.LSMXST = XMI.LSONWL = false;
        return true;
    }
    // A direction whose slope has overflowed promises nothing: its minimal step would be 0, and its tangent, whose
    // components have overflowed with it, makes no trial point that can be restored.
    if (std::isinf(XMI.RVSLOP)) {
        trace(1, "Skipping Xonedm. Initial slope infinite=", XMI.RVSLOP);
        XMI.LSMXST = XMI.LSONWL = false;
        return true;
    }
    return false;
}

void Line_Searcher::set_up() {
    XMI.LSONDS = (XMI.LKITER <= XMI.LKNOUI && XMI.LMSMOD != Mode::slp) || objective_has_stagnated(XMI);
    if (XMI.LSONDS) XMI.RVTHM1 = minimal_step();
    XMI.LSINLS = XMI.LSONWL = XMI.Tangent_Flag = true;
    XMI.LSBDIP = false;
    XMI.LKSTLN = XMI.LKX1AB = 0;
    XMI.RTPIVB = XMI.RVTHAD = XMI.RVTHLI = 0.0;
    Force = XMI.RTOBJT <= 2.0 * XMI.RTDFMN;

    Maxrinv = XMI.LFRINQ;
    if (!XMI.LSONDS && XMI.LMSMOD == Mode::slp) Maxrinv = XMI.LFRINL;
    if (!XMI.LSONDS && XMI.LMSMOD == Mode::steepest_descent) Maxrinv = std::max(XMI.LKONEB - 1, 0) + XMI.LFRINS;

    trace(1, "Start of Xonedm. Objective=", XMI.RVOBJO, "Slope=", XMI.RVSLOP, "Accuracy=", XMI.RTOBJT);
    trace(1, "LKITER=", XMI.LKITER, " LKNOUI=", XMI.LKNOUI, " LKNICR=", XMI.LKNICR, " LFNICR=", XMI.LFNICR,
          " LMSMOD=", XMI.LMSMOD, " LSONDS=", XMI.LSONDS);
    scale_tolerances(tolerance_widening);
    XMI.RVTHIN = XMI.LSINVN ? 0.0 : -0.1;
    XMI.RVTHHI = largest_step(XMI.XSOL);
}

Line_Searcher::Stage Line_Searcher::start() {
    Xorcop(XMI, XMI.XSOL, XMI.X1);
    Expfac = initial_expansion();
    F1 = XMI.RVOBJO;
    E1 = XMI.RTOBJE;
    Stprev = XMI.RVTHOP = XMI.RVTHE1 = 0.0;
    XMI.RVTHE2 = XMI.RVTHHI;
    XMI.LSRSOK = false;

    if (!Improved && !XMI.LSONDS) XMI.RVTHM1 = minimal_step();
    // A Newton direction has the natural step 1. If that gains no more than the tolerance, only slopes can be trusted.
    if (XMI.RVTHM1 > 0.1 && XMI.RVTHAD == 0.0 && is_second_order(XMI.LMSMOD)) XMI.LSONDS = true;

    choose_first_step();
    XMI.RVTHNW = XMI.RVTHE3;
    XMI.RVDOBE = -XMI.RVTHE3 * XMI.RVSLOP;
    if (XMI.LOONED >= 2) Xonedp();
    return try_along_tangent();
}

void Line_Searcher::choose_first_step() {
    if (XMI.LSONDS) {
        if (!Improved) XMI.RVTHM1 = std::min(1e-7 * XMI.RVTHM1, 0.1);
        if (XMI.RVTHAD == 0.0) {
            XMI.RVTHE3 = std::min(XMI.RVTHMA, 1.0);
            if (XMI.LJCLCR != 0) XMI.RVTHE3 = std::min(XMI.RVTHE3, XMI.RVTHMX);
        }
    } else if (const double shortest = 10.0 * XMI.RVTHM1; XMI.RVTHE3 < shortest) {
        if (XMI.LJCLCR == 0 && XMI.LJCLSB != 0 && !superbasic_meets_no_bound(XMI) &&
            XMI.RVTHMA <= shortest) {  // the path ends sooner
            XMI.RVTHMX = XMI.RVTHMA;
            XMI.LJCLCR = XMI.LJCLSB;
            XMI.LJINCR = 0;
            XMI.RVBDCR = XMI.RVBDSB;
        }
        if (XMI.LJCLCR == 0) XMI.RVTHMX = 2.0 * shortest;
        XMI.RVTHE3 = std::min(shortest, XMI.RVTHMX);
    }
    if (XMI.RVTHE3 < XMI.RVTHMX) XMI.LJCLCR = 0;
    // A step that only an infinite bound has limited has no critical variable, so it must not count as maximal.
    if (XMI.LJCLCR == 0 && XMI.RVTHE3 == XMI.RVTHMX) XMI.RVTHMX *= 1.01f;
}

Line_Searcher::Stage Line_Searcher::try_along_tangent() {
    Xostpb(XMI, XMI.XSOL, XMI.X1, XMI.X2, XMI.RVTHE3);
    return Stage::trial;
}

Line_Searcher::Stage Line_Searcher::try_step() {
    // Each trial costs a restoration, so the time limit is tested before each; the main loop then ends the solve. The
    // end puts the best point back, which it can do only from another step than this one.
    if (XMI.RVTHE3 != XMI.RVTHOP && Xotlim(XMI)) {
        trace(1, "Time limit reached in Xonedm.");
        return end_badly();
    }
    Xostpe(XMI, XMI.XSOL, XMI.X1, XMI.DIR, XMI.RVTHE3);
    // A superbasic stays on its line when the step has been shortened, so that the step alone determines the point.
    if (!critical_is_basic(XMI) && !is_maximal(XMI.RVTHE3)) XMI.LJCLCR = 0;
    if (XMI.LJCLCR != 0) XMI.XSOL(XMI.LJCLCR) = XMI.RVBDCR;
    // The predictions satisfy the linear rows only as long as the superbasics have kept to a straight line.
    Force = Force || superbasic_overshoots();
    const std::optional<Objective_Estimate> objective = Xonwtn(XMI, Force);
    if (XMI.failed()) return Stage::aborted;
    if (XMI.LSFERR) return Stage::finished;

    const bool first_phase = XMI.Tangent_Flag;
    if (!objective) return first_phase ? recover_first() : recover_second();
    F3 = objective->value;
    E3 = objective->error;
    return first_phase ? Stage::judge_first : judge_second();
}

/// Whether the trial step had to be projected. After SQP, RVTHMA knows only of the bounds near the full step.
bool Line_Searcher::superbasic_overshoots() const {
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const int j = XMI.RGFR(k);
        const double value = XMI.X1(j) + XMI.RVTHE3 * XMI.DIR(k);
        if (value > XMI.XMAX(j) + XMI.CLMX(j) || value < XMI.XMIN(j) - XMI.CLMX(j)) return true;
    }
    return false;
}

Line_Searcher::Stage Line_Searcher::judge_first() {
    if (XMI.LSONDS) return judge_special();
    if (F3 < XMI.RVOBJO) {
        if (const auto end = record_improvement(first_phase_errors)) return *end;
    } else if (XMI.RVTHE3 <= XMI.RVTHM1) {
        if (!objective_recovers()) return judge_minimal_step();
        trace(1, "Waiting for recovery.");
    }
    return fit_slope_parabola();
}

/// Between the last two trials, both worse than the origin, the objective falls much as the slope says it should.
bool Line_Searcher::objective_recovers() const {
    return Stprev > 0.0 && XMI.RVTHOP == 0.0 && F3 + 0.5 * XMI.RVSLOP * (Stprev - XMI.RVTHE3) > Fprev;
}

/// Not even the minimal step improves. A point that is no worse, within the tolerance, is still taken.
Line_Searcher::Stage Line_Searcher::judge_minimal_step() {
    if (!(F3 < XMI.RVOBJO + XMI.RTOBJT)) {
        trace(1, " Objective increases for minimal steplength. Xonedm fails.");
        Maxopt = false;
        Icolop = Icindx = 0;
        XMI.LSBDIP = true;
        return Stage::finished;
    }
    take_trial_point();
    Maxopt = XMI.LJCLCR != 0;
    trace(1, "Point accepted. Obj=", F3, " Step=", XMI.RVTHE3 + XMI.RVTHAD);
    if (!Maxopt) {
        request_special_search(XMI);
        trace(1, "Turning Special Linesearch on.");
    }
    return end_badly();
}

/// Makes the trial point the best one.
void Line_Searcher::take_trial_point() {
    XMI.RVOBJO = F3;
    XMI.RTOBJE = E3;
    XMI.RVTHOP = XMI.RVTHE3;
    Icolop = XMI.LJCLCR;
    Icindx = XMI.LJINCR;
    Bndop = XMI.RVBDCR;
    Maxopt = false;
}

/// Returns the stage to end with, if the improvement ends the search.
std::optional<Line_Searcher::Stage> Line_Searcher::record_improvement(Critical_Errors errors) {
    take_trial_point();
    Improved = true;
    trace(1, "Improved point. Obj=", F3, " Step=", XMI.RVTHE3 + XMI.RVTHAD);
    if (const auto end = settle_critical(errors)) return end;
    if (XMI.LJPHAS == Phase::infeasible && XMI.RVOBJO <= XMI.RTOBJT) return Stage::finished;
    return std::nullopt;
}

/// When the best point lies at the maximal step, decides whether its critical variable has arrived at the bound.
std::optional<Line_Searcher::Stage> Line_Searcher::settle_critical(Critical_Errors errors) {
    if (XMI.RVTHOP != XMI.RVTHMX) return std::nullopt;
    if (XMI.LJCLCR != 0 && !critical_is_basic(XMI)) {
        Maxopt = true;
        return std::nullopt;
    }
    if (const auto end = confirm_critical(errors)) return end;
    Maxopt = critical_is_near_bound() && place_basic_critical_on_bound();
    if (XMI.failed()) return Stage::aborted;
    return std::nullopt;
}

/// A maximal step must have a critical variable, and RVBDCR must be one of its bounds. Ends the search if not.
std::optional<Line_Searcher::Stage> Line_Searcher::confirm_critical(Critical_Errors errors) {
    const int j = XMI.LJCLCR;
    if (j == 0) {
        // After SQP no distant bound is known, and RVTHMA is merely the step that takes a superbasic past infinity.
        const bool past_infinity = XMI.LJCLSB == 0 && is_maximal(XMI.RVTHMA);
        if (!past_infinity) Xosyse(XMI, errors.missing, Severity::warning);
        Maxopt = false;
        // The warning ends the search as an ordinary end does, not by a bare return: the best point is put back and
        // the search's own widening of CLMX and offset of the steps are undone on every way out.
        return XMI.failed() ? Stage::aborted : Stage::finished;
    }
    if (XMI.RVBDCR != XMI.XMIN(j) && XMI.RVBDCR != XMI.XMAX(j)) {
        Xosyse(XMI, errors.wrong_bound);
        return Stage::aborted;
    }
    return std::nullopt;
}

bool Line_Searcher::is_maximal(double step) const {
    return std::abs(step - XMI.RVTHMX) <= XMI.RTEPS0 * XMI.RVTHMX;
}

bool Line_Searcher::critical_is_near_bound() const {
    return is_within_tolerance(XMI, XMI.LJCLCR, XMI.RVBDCR);
}

/// Puts the basic critical variable, which has arrived within its tolerance of the bound, on the bound. Its rows were
/// evaluated where it arrived; where it enters them nonlinearly they are evaluated on the bound too, and if one of them
/// is undefined there, the variable stays where it arrived and false is returned.
bool Line_Searcher::place_basic_critical_on_bound() {
    return put_on_bound_where_defined(XMI, XMI.LJCLCR, XMI.RVBDCR);
}

/// Proposes the minimum of the parabola that has the origin's value and slope and passes through the trial point.
Line_Searcher::Stage Line_Searcher::fit_slope_parabola() {
    const double step = XMI.RVTHE3;
    const double denominator = 2.0 * (F1 - F3 + XMI.RVSLOP * step);  // negative for a convex parabola
    const double numerator = XMI.RVSLOP * square(step);
    XMI.RVTHMX *= 0.9f;
    XMI.RVTHNW = std::min(Expfac * step, std::sqrt(step * XMI.RVTHHI));

    // The special mode believes the values only if they say at once that the step is far too long.
    const bool far_too_long =
        Firstfit && denominator < 0.0 && 0.04f * step * denominator < numerator && -XMI.RVSLOP * step > XMI.RTOBJT;
    Firstfit = false;
    if (XMI.LSONDS && !far_too_long) return judge_by_slope();

    // In the special mode an extrapolation makes the trial point the origin, and here that is a far worse point.
    const bool may_extrapolate = !XMI.LSONDS;
    if (may_extrapolate && XMI.RVTHNW * denominator >= numerator) return extrapolate();
    XMI.RVTHNW = numerator / denominator;
    if (may_extrapolate && (XMI.RVTHNW >= step || XMI.RVTHNW >= XMI.RVTHMX)) return extrapolate();

    XMI.LJCLCR = 0;
    if (step > 101.0 * XMI.RVTHM1) {
        XMI.RVTHNW = std::max(std::min(0.01f * step, std::sqrt(100.0 * XMI.RVTHM1 * step)), XMI.RVTHNW);
    }
    trace(2, "Suggested steplength=", XMI.RVTHNW + XMI.RVTHAD);
    trace(2, "Abs. minimal steplength=", XMI.RVTHM1 + XMI.RVTHAD);
    return F3 <= F1 ? test_next_step() : retreat_from_worse_point();
}

Line_Searcher::Stage Line_Searcher::retreat_from_worse_point() {
    if (objective_recovers() && std::abs(F3 - XMI.RVOBJO) <= std::max(E1, XMI.RTOBJT)) {
        // It is the value at the origin that is wrong. Infer it from the trial point, which then is an improvement.
        trace(1, "Error case in Xonedm. Old RVOBJO=", XMI.RVOBJO);
        trace(1, "Fprev=", Fprev, " Stprev=", Stprev);
        trace(1, "F3   =", F3, " RVTHE3=", XMI.RVTHE3);
        XMI.RVOBJO = XMI.RVOBJA = F1 = F3 - XMI.RVSLOP * XMI.RVTHE3;
        trace(1, "New RVOBJO=", XMI.RVOBJO);
        XMI.RVTHHI = largest_step(XMI.X1);  // XSOL holds the trial point
        return Stage::judge_first;
    }
    Fprev = F3;
    Stprev = XMI.RVTHE3;
    return try_shorter_step();
}

/// Goes to RVTHNW on the parabola that leaves the origin along the tangent and passes through the trial point.
Line_Searcher::Stage Line_Searcher::try_shorter_step() {
    Force = Force || 10.0 * XMI.RTNWMJ >= XMI.RTNEW || 10.0 * XMI.RTDFMN >= XMI.RTOBJT;
    const double ratio = XMI.RVTHNW / XMI.RVTHE3;
    XMI.RVTHE2 = XMI.RVTHHI = XMI.RVTHE3;
    XMI.RVTHE3 = XMI.RVTHNW;
    Xostpd(XMI, XMI.XSOL, XMI.X1, XMI.X2, 1.0 - square(ratio), (1.0 - ratio) * XMI.RVTHNW, square(ratio));
    return Stage::trial;
}

/// Shortens a step of the first phase at which the Newton iterations have failed.
Line_Searcher::Stage Line_Searcher::recover_first() {
    const double step = XMI.RVTHE3;
    const double shortened = step / XMI.RVSTLM;
    XMI.LJCLCR = 0;
    XMI.RVTHMX = 0.99 * step;
    if (XMI.LSONDS && XMI.RVTHIN > step) {  // the factors belong to a point further out
        Thtrust = XMI.RVTHNW = shortened;
        return refactorize_at_origin();
    }

    XMI.RVTHNW = std::max({std::sqrt(XMI.RVTHM1 * step), target_rate * step / XMI.RVMRAT, shortened / XMI.RVSTLM});
    if (XMI.RVTHNW < shortened) {
        XMI.RVTHE3 = XMI.RVTHNW;
    } else {
        XMI.RVTHE3 = shortened;
        Expfac = std::sqrt(initial_expansion());
    }

    // A step that has shrunk to nothing moves no variable, and trying it again would repeat the failure for ever.
    if (!(XMI.RVTHE3 > 0.0)) return end_badly();
    if (1.01f * XMI.RVTHM1 / XMI.RVSTLM <= XMI.RVTHE3) {
        XMI.RVTHE3 = std::max(XMI.RVTHE3, XMI.RVTHM1);
    } else if (XMI.LSMINT && XMI.RVTHAD == 0.0 && Nretry < 3) {
        ++Nretry;
    } else {
        return end_badly();
    }
    return try_along_tangent();
}

Line_Searcher::Stage Line_Searcher::extrapolate() {
    if (XMI.LMSMOD == Mode::slp && XMI.LJPHAS == Phase::infeasible) {
        if (XMI.RVTHE3 >= 1.0) {  // the full step of SLP stands
            Maxopt = false;
            XMI.LSONWL = true;
            return Stage::finished;
        }
        XMI.RVTHNW = std::max(XMI.RVTHNW, 1.0);
    }
    if (XMI.LSDOTI && !XMI.LSONDS) {
        Maxopt = false;
        return end_badly();
    }
    Xomxst(XMI, Path_Data::origin_and_tangent);
    return XMI.failed() ? Stage::aborted : test_next_step();
}

/// Decides whether the step RVTHNW that the first phase proposes is worth a trial.
Line_Searcher::Stage Line_Searcher::test_next_step() {
    const double step = XMI.RVTHE3;
    const double next = XMI.RVTHNW;
    XMI.RVDOBE = (F1 - F3) * (square(next) - square(step)) / square(step) + XMI.RVSLOP * next * (next - step) / step;
    if (XMI.LOONED >= 2) Xonedp();

    bool must_go_on = false;
    if (next == XMI.RVTHMX) {
        if (const auto end = confirm_critical(next_step_errors)) return *end;
        must_go_on = heads_for_bound();
        if (XMI.failed()) return Stage::aborted;
    } else if (next > XMI.RVTHOP) {
        Maxopt = false;
        Icolop = Icindx = 0;
    }

    if (XMI.LSONDS) return !must_go_on && Maxopt ? Stage::finished : restart();
    if (!must_go_on && is_good_enough()) return Stage::finished;
    return trusts_next_step() ? enter_second_phase() : refactorize_at_trial();
}

/// The next step is the maximal one. Returns whether the critical variable has yet to get to its bound; if it has
/// arrived, it is put there exactly.
bool Line_Searcher::heads_for_bound() {
    const bool arrived = critical_is_near_bound();
    if (!arrived && XMI.RVTHNW - XMI.RVTHE3 > XMI.RTEPS0 * XMI.RVTHNW) return true;
    Maxopt = arrived && (!critical_is_basic(XMI) || place_basic_critical_on_bound());
    if (Maxopt) {
        XMI.XSOL(XMI.LJCLCR) = Bndop = XMI.RVBDCR;
        Icolop = XMI.LJCLCR;
        Icindx = XMI.LJINCR;
    }
    return false;
}

/// The search may stop when the expected gain RVDOBE is small beside the gain made, or when the bracket is short.
bool Line_Searcher::is_good_enough() {
    if (Maxopt && 0.95 * XMI.RVTHOP >= XMI.RVTHNW) return false;  // the minimum lies well inside the bound
    if (XMI.RVTHNW <= std::sqrt(Expfac) * XMI.RVTHOP) {
        double gain = XMI.RVOBJA - XMI.RVOBJO;
        if (XMI.LJPHAS != Phase::feasible) {  // a sum of infeasibilities cannot fall below zero
            XMI.RVDOBE = std::min(XMI.RVDOBE, XMI.RVOBJO);
            gain = std::max(std::min(gain, XMI.RVOBJO), XMI.RTOBJT);
        }
        if (gain * XMI.RTONED >= XMI.RVDOBE) {
            XMI.LSONWL = true;
            return true;
        }
    }
    return !Maxopt && XMI.RVTHHI <= (1.0 + XMI.RTONED) * XMI.RVTHM1;
}

/// The Newton iterations slow down in proportion to the distance from the point of the factorization. Shortens RVTHNW
/// to where they should still converge, or returns false when that is too near and new factors are the better buy.
bool Line_Searcher::trusts_next_step() {
    const double step = XMI.RVTHE3;
    Thtrust = XMI.RVMRAT > 0.01f ? XMI.RVTHIN + trusted_distance() : Expfac * step;
    if (std::sqrt(Expfac) * step < Thtrust) {
        XMI.RVTHNW = std::min(Thtrust, XMI.RVTHNW);
        return true;
    }
    const double growth = (XMI.RVTHNW - XMI.RVTHIN) / (step - XMI.RVTHIN);
    return !(growth > 1.05 && (XMI.RVMRAT * growth > target_rate || (Nfail > 0 && step != XMI.RVTHIN)));
}

double Line_Searcher::trusted_distance() const {
    return std::max(target_rate / XMI.RVMRAT, 1.1) * (XMI.RVTHE3 - XMI.RVTHIN);
}

/// The trial point becomes the base point and the origin the third. The tangent is used for one last prediction.
Line_Searcher::Stage Line_Searcher::enter_second_phase() {
    XMI.RVTHE2 = XMI.RVTHE1;
    XMI.RVTHE1 = XMI.RVTHE3;
    XMI.RVTHE3 = XMI.RVTHNW;
    F2 = F1;
    F1 = F3;
    XMI.Tangent_Flag = false;
    Xorotl(XMI, XMI.X2, XMI.X1, XMI.XSOL);
    const double ratio = XMI.RVTHE3 / XMI.RVTHE1;
    Xostpd(XMI, XMI.XSOL, XMI.X1, XMI.X2, square(ratio), 1.0 - square(ratio), (1.0 - ratio) * XMI.RVTHE3);
    return Stage::trial;
}

double Line_Searcher::largest_step(const Real_Vector& origin) const {
    return range_of_moves(XMI, origin) / std::sqrt(-XMI.RVSLOP);
}

void Line_Searcher::scale_tolerances(double factor) {
    const View<double> tolerances = XMI.CLMX;
    for (int j = 1, last = XMI.LJNCOL; j <= last; ++j) tolerances(j) *= factor;
}

Line_Searcher::Stage Line_Searcher::end_badly() {
    XMI.LSONWL = false;
    return Stage::finished;
}

}  // namespace xolner
