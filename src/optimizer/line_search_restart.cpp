// New factors at a feasible point of the line search, and the restart of the search from there.

#include <algorithm>

#include "basis/factorization_driver.hpp"
#include "basis/pricing.hpp"
#include "basis/ratio_tests.hpp"
#include "basis/tangent.hpp"
#include "core/vector_services.hpp"
#include "core/vector_stack.hpp"
#include "model/model_measures.hpp"
#include "optimizer/line_searcher.hpp"
#include "optimizer/step_kernels.hpp"

namespace xolner {

/// After repeated failures beyond the base point.
Line_Searcher::Stage Line_Searcher::refactorize_at_base() {
    if (!begin_refactorization()) return end_badly();
    Xocpyl(XMI, XMI.X1, XMI.XSOL);
    Xostpe(XMI, XMI.XSOL, XMI.X1, XMI.DIR, XMI.RVTHE1);
    if (const auto end = refactorize(XMI.RVTHE1)) return *end;
    XMI.RVTHIN = XMI.RVTHE1;
    Thtrust = XMI.RVTHE3;
    return restart();
}

/// Before a step that the present factors would not reach.
Line_Searcher::Stage Line_Searcher::refactorize_at_trial() {
    if (!begin_refactorization()) return end_badly();
    if (const auto end = refactorize(XMI.RVTHE3)) return *end;
    Thtrust = XMI.RVTHE3 + trusted_distance();
    XMI.RVTHNW = std::min(Thtrust, XMI.RVTHNW);
    XMI.RVTHIN = XMI.RVTHE3;
    return restart();
}

/// In the special mode, after a failure with the factors of a point further out.
Line_Searcher::Stage Line_Searcher::refactorize_at_origin() {
    XMI.RVTHE3 = 0.0;
    Xorcop(XMI, XMI.X1, XMI.XSOL);
    if (!begin_refactorization()) return end_badly();
    if (const auto end = refactorize(0.0)) return *end;
    XMI.RVTHIN = 0.0;
    return restart();
}

/// Returns whether another refactorization is allowed. LSONDI stays set either way: it tells the main loop that the
/// basis has been holding the search back.
bool Line_Searcher::begin_refactorization() {
    XMI.LBINVR = Reason::refactorize;
    XMI.LSINVN = false;
    XMI.LSONDI = true;
    Maxopt = false;
    if (XMI.LSDOTI || XMI.LKRINV >= Maxrinv) return false;
    ++XMI.LKRINV;
    return true;
}

/// Factorizes the basis at XSOL. Returns the stage to end with if that fails.
std::optional<Line_Searcher::Stage> Line_Searcher::refactorize(double step) {
    trace(1, "Reinverting at steplength", step + XMI.RVTHAD);
    Nfail = 0;
    Xoinv1(XMI);
    if (XMI.failed() || !XMI.LSSPAC) return Stage::aborted;
    if (XMI.LSFERR) return Stage::finished;
    if (XMI.Function_Error) {
        reject_underivable_point(step);
        return end_badly();
    }
    if (XMI.LSNEWB) return end_badly();
    return std::nullopt;
}

/// Makes the point in XSOL, at which the basis was factorized, the new origin.
Line_Searcher::Stage Line_Searcher::restart() {
    refresh_tolerances();
    const double shift = XMI.RVTHIN;
    for (double* step : {&XMI.RVTHMA, &XMI.RVTHHI, &XMI.RVTHOP, &XMI.RVTHLI, &Thtrust}) *step -= shift;
    XMI.RVTHAD += shift;

    if (XMI.LSONDS) {
        trace(1, " RVTHNW=", XMI.RVTHNW, " RVTHE3=", XMI.RVTHE3, " RVTHIN=", XMI.RVTHIN);
        trace(1, "RVTHM1=", XMI.RVTHM1, " RVTHAD=", XMI.RVTHAD);
        XMI.RVTHE3 = XMI.RVTHNW - shift;
        Thtrust = 2.0 * XMI.RVTHE3;
    } else {
        const std::optional<double> slope = slope_at_point();
        if (!slope) return Stage::aborted;
        trace(1, "Restarting - new slope=", *slope, "old slope=", Slope0);
        if (*slope >= 0.3 * Slope0) {  // flat enough
            XMI.RVTHE3 = XMI.RVTHOP;
            return Stage::finished;
        }
        XMI.RVSLOP = *slope;
    }
    XMI.RVTHM1 = std::max(XMI.RVTHM1 - shift, 0.1 * XMI.RVTHAD);
    XMI.RVTHIN = 0.0;

    Xotang(XMI, /*all_rows=*/false);
    XMI.Tangent_Flag = true;
    Xomxsb(XMI, /*unit_step=*/false);
    if (XMI.failed()) return Stage::aborted;
    if (Thtrust < XMI.RVTHE3) {
        XMI.RVTHE3 = Thtrust;
        trace(1, "RVTHE3 adjusted to", XMI.RVTHE3 + XMI.RVTHAD);
    }
    if (!XMI.LSDEGI && XMI.RVTHMX > 0.0) return Stage::start;

    // A variable blocks the way right here.
    XMI.LSDEGI = false;
    Icolop = XMI.LJCLCR;
    Icindx = XMI.LJINCR;
    Bndop = XMI.RVBDCR;
    Maxopt = true;
    XMI.RVTHE3 = XMI.RVTHOP;
    return Stage::finished;
}

void Line_Searcher::refresh_tolerances() {
    Xoclmx(XMI);
    scale_tolerances(tolerance_widening);
}

/// The slope along DIR where the basis was last factorized; none when memory is short or the solve has failed.
std::optional<double> Line_Searcher::slope_at_point() {
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.RGRE, XMI.LJNCOL);
    if (!XMI.LSSPAC || XMI.failed()) return std::nullopt;
    const double slope = Xordgc(XMI, /*price=*/false);
    if (XMI.failed()) return std::nullopt;
    return slope;
}

}  // namespace xolner
