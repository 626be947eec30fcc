// The special mode of the line search, which judges trial points by their slopes.

#include <algorithm>
#include <cmath>

#include "basis/factorization_driver.hpp"
#include "basis/ratio_tests.hpp"
#include "core/vector_services.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/jacobian_evaluation.hpp"
#include "model/variables.hpp"
#include "optimizer/line_searcher.hpp"
#include "record/arithmetic.hpp"

namespace xolner {

Line_Searcher::Stage Line_Searcher::judge_special() {
    const bool negligible = XMI.RVTHE3 < 1e-5 * XMI.RVTHM1;
    // The limit +-RTMAXV of a free variable is no bound: a lower value there is no sign that the objective falls
    // without end, so the slope judges that point as any other, and the search goes on unless it still falls. Nor is a
    // bound that has moved off the edge of a function's domain: the function's slope grows without limit towards the
    // edge, as that of x log x does towards 0, so its minimum may well lie inside, where the values cannot tell, and a
    // point taken on the bound would be left again at once, for ever.
    const bool at_limit = XMI.LJCLCR != 0 && std::abs(XMI.RVBDCR) >= infinite_size(XMI, XMI.LJCLCR);
    const bool at_edge = XMI.LJCLCR != 0 && is_moved_bound(XMI, XMI.LJCLCR, XMI.RVBDCR);
    const bool at_bound = XMI.RVTHE3 == XMI.RVTHMX && !at_limit && !at_edge && F3 < XMI.RVOBJO + XMI.RTOBJT;
    if (!negligible && !at_bound) return fit_slope_parabola();

    take_trial_point();
    Maxopt = XMI.LJCLCR != 0;
    XMI.LSONWL = !negligible;
    trace(1, "Point accepted. Obj=", F3, " Step=", XMI.RVTHE3 + XMI.RVTHAD);
    return Stage::finished;
}

Line_Searcher::Stage Line_Searcher::judge_by_slope() {
    trace(1, "Calling Xoneds from A.");
    const Slope_Verdict verdict = Xoneds();
    if (XMI.failed()) return Stage::aborted;
    if (XMI.LSFERR) return Stage::finished;
    if (!XMI.LSSPAC) return Stage::aborted;
    switch (verdict) {
        // As where the Newton iterations fail: the point is not kept, and a shorter step is tried.
        case Slope_Verdict::underivable: return recover_first();
        case Slope_Verdict::extrapolate: return extrapolate();
        case Slope_Verdict::interpolate:
            // The first phase keeps only the origin and the tangent, so a point saved at this trial lives in XSOL
            // alone: a shorter trial would overwrite it, and the end could not rebuild it. It is kept, and the search
            // ends there, as when the slope says stop.
            if (XMI.RVTHOP == XMI.RVTHE3) return Stage::finished;
            return try_shorter_step();
        case Slope_Verdict::failure: return abandon_slopes();
        case Slope_Verdict::stop: break;
    }
    return Stage::finished;
}

/// The basis is singular at the trial point. Ends there if its value allows, and otherwise at the origin.
Line_Searcher::Stage Line_Searcher::abandon_slopes() {
    XMI.RVTHM1 = minimal_step();
    trace(1, "Xoneds failed. F3=", F3, " RVOBJO=", XMI.RVOBJO, " RVTHE3=", XMI.RVTHE3, " RVTHM1=", XMI.RVTHM1);
    XMI.LSONWL = false;
    if (XMI.RVTHOP == 0.0 && (XMI.RVTHE3 <= XMI.RVTHM1 || F3 < XMI.RVOBJO)) {
        take_trial_point();
        return settle_critical(first_phase_errors).value_or(Stage::finished);
    }
    Xorcop(XMI, XMI.X1, XMI.XSOL);
    XMI.RVTHE3 = 0.0;
    return Stage::finished;
}

/// The derivatives failed at the point in XSOL, so the basis was not factorized there: the factors and, once JACE holds
/// its elements again, the Jacobian still belong to the point of the last factorization.
void Line_Searcher::reject_underivable_point(double step) {
    trace(1, "The derivatives cannot be evaluated at steplength", step + XMI.RVTHAD);
    restore_jacobian(XMI);
    XMI.Function_Error = false;
}

/// Finds the slope at the trial point, keeps the point if the slope speaks for it, and proposes the next step RVTHNW.
Line_Searcher::Slope_Verdict Line_Searcher::Xoneds() {
    if (const std::optional<Slope_Verdict> verdict = refactorize_for_slope()) return *verdict;
    std::optional<double> slope = slope_at_point();
    if (!slope) return Slope_Verdict::failure;
    trace(1, "Old slope=", XMI.RVSLOP, " New slope=", *slope);

    // Slopes stand in for values that noise has spoilt. A rise far beyond any noise shows that the step has crossed a
    // ridge, whatever the slope on its other side: halve the step.
    const double noise = XMI.RTOBJF * XMI.RVOBJB + std::abs(XMI.RTOBJE) + std::abs(E3);
    if (F3 > XMI.RVOBJO + noise) slope = std::max(*slope, -XMI.RVSLOP);

    const bool flat = std::abs(*slope) <= 0.3 * std::abs(Slope0);
    if (*slope < 0.0 || flat) save_descending_point();
    if (XMI.failed()) return Slope_Verdict::failure;
    if (flat) {
        trace(1, "Return Optimal because Slope is smaller (<30%)");
        return Slope_Verdict::stop;
    }
    if (Improved && bracket_is_exhausted()) return Slope_Verdict::stop;
    return propose_secant_step(*slope);
}

/// Refactorizes at the trial point. Returns nothing if the slope can be found there, and otherwise why not.
std::optional<Line_Searcher::Slope_Verdict> Line_Searcher::refactorize_for_slope() {
    ++XMI.LKRINV;
    XMI.LBINVR = Reason::refactorize;
    XMI.LSINVN = false;
    XMI.LSONDI = true;
    trace(1, "XONEDS: Reinverting at steplength", XMI.RVTHE3 + XMI.RVTHAD);
    Xoinv1(XMI);
    if (XMI.failed() || XMI.LSFERR) return Slope_Verdict::failure;
    XMI.LSONDI = false;
    if (XMI.Function_Error) {
        reject_underivable_point(XMI.RVTHE3);
        return Slope_Verdict::underivable;
    }
    if (!XMI.LSSPAC || XMI.LSNEWB || XMI.LSNOUP) return Slope_Verdict::failure;

    refresh_tolerances();
    XMI.RVTHIN = XMI.RVTHE3;
    XMI.RVMRAT = 0.0;
    return std::nullopt;
}

void Line_Searcher::save_descending_point() {
    trace(1, "Solution saved. RVTHOP=", XMI.RVTHAD + XMI.RVTHE3);
    take_trial_point();
    if (!Improved) XMI.RVTHM1 = XMI.RVTHE3 / Expfac;
    Improved = true;
    if (XMI.RVTHOP != XMI.RVTHMX) return;

    const int j = XMI.LJCLCR;
    if (j != 0 && !is_basic(XMI, j)) {
        Maxopt = true;
    } else if (!confirm_critical(first_phase_errors)) {
        Maxopt = XMI.XMAX(j) - XMI.XSOL(j) <= XMI.CLMX(j) || XMI.XSOL(j) - XMI.XMIN(j) <= XMI.CLMX(j);
    }
}

/// With a better point in hand: is there too little left to gain from going on?
bool Line_Searcher::bracket_is_exhausted() {
    if (XMI.RVTHHI + XMI.RVTHAD <= 1.2 * (XMI.RVTHM1 + XMI.RVTHAD)) {
        trace(1, "Return Optimal because better solution found and Interval is small (<20%)");
        return true;
    }
    if (XMI.RVTHE3 * Expfac <= 0.2 * XMI.RVTHAD) {
        XMI.LSONWL = false;
        trace(1, "Return Failure from inversion");
        trace(1, "Rvthe3=", XMI.RVTHE3);
        trace(1, "Rvthad=", XMI.RVTHAD);
        trace(1, "Alfa  =", Expfac);
        return true;
    }
    if (XMI.LKRINV > Maxrinv) {
        trace(1, "Return Optimal because better solution found and too many steps");
        return true;
    }
    return false;
}

/// Aims at the zero of the secant through the slopes at the origin and at the trial point, within the bracket.
Line_Searcher::Slope_Verdict Line_Searcher::propose_secant_step(double slope) {
    const double step = XMI.RVTHE3;
    double factor = Expfac;
    if ((Expfac - 1.0) / Expfac * XMI.RVSLOP < slope) {
        factor = std::max(XMI.RVSLOP / (XMI.RVSLOP - slope), 1.0 / square(XMI.RVSTLM));
    }
    trace(1, "Factor =", factor, " and RVTHE3=", step + XMI.RVTHAD);

    XMI.RVTHNW = std::min(factor * step, std::sqrt(step * XMI.RVTHHI));
    if (Improved) XMI.RVTHNW = std::max(std::sqrt(XMI.RVTHM1 * step), XMI.RVTHNW);
    factor = XMI.RVTHNW / step;
    if (factor > 0.99 * Expfac) --XMI.LKRINV;  // a full expansion does not count against the allowance
    trace(1, "Factor =", factor, " and step=", XMI.RVTHNW + XMI.RVTHAD);

    if (factor <= 1.0) {
        XMI.RVTHHI = step;
        XMI.LJCLCR = 0;
        return Slope_Verdict::interpolate;
    }
    // Only the floor of the bracket leads beyond a point where the objective rises, and that point has not been saved.
    if (slope > 0.0) return Slope_Verdict::stop;
    XMI.RVSLOP = slope;
    XMI.RVTHM1 = step;
    return Slope_Verdict::extrapolate;
}

/// Prints the data of the proposed step.
void Line_Searcher::Xonedp() const {
    to_document(XMI, Spacing::line, "Expected change=", E(20, 10, XMI.RVDOBE),
                " Change so far=", E(20, 10, XMI.RVOBJA - XMI.RVOBJO));
    to_document(XMI, Spacing::line, "    Suggested steplength=", E(18, 10, XMI.RVTHNW + XMI.RVTHAD));
    to_document(XMI, Spacing::line, "      Maximal steplength=", E(18, 10, XMI.RVTHMX + XMI.RVTHAD));
    if (XMI.LJCLCR != 0) {
        to_document(XMI, Spacing::line, critical_is_basic(XMI) ? "Basie variable" : "Nonbasic variable",
                    I(6, XMI.LJCLCR), " is close to a bound.");
    }
}

}  // namespace xolner
