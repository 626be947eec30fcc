#include "basis/optimality_test.hpp"

#include <algorithm>
#include <cmath>

#include "control/cell_defaults.hpp"
#include "messages/line_store.hpp"
#include "model/model_measures.hpp"

namespace xolner {
namespace {

/// The size of the reduced gradient, discounted for each time that the search has come back without moving. The main
/// loop changes the basis and restarts that count at the second time, so the discount stays small.
double gradient_measure(const Xolner_Model_Information& XMI) {
    if (XMI.LKNOON < 1) return XMI.RVRGRM;
    return XMI.RVRGRM / std::sqrt(std::ldexp(1.0, XMI.LKNOON));
}

/// Whether a superbasic variable is so large that, at its present slope, it makes up a real share of the objective.
bool objective_follows_superbasic(const Xolner_Model_Information& XMI) {
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        if (std::abs(XMI.RGRA(k) * XMI.XSOL(XMI.RGFR(k))) > 1e-3 * XMI.RVOBJB) return true;
    }
    return false;
}

double gradient_tolerance(const Xolner_Model_Information& XMI) {
    if (XMI.LSSCAL) {
        if (XMI.LJPHAS == Phase::feasible) return XMI.RTREDG;
        return XMI.LJPHAS == Phase::infeasible ? infeasibility_stationarity_tolerance(XMI)
                                               : infeasibility_gradient_tolerance(XMI);
    }
    if (XMI.LJPHAS != Phase::feasible) return std::min(XMI.RVOBJB * XMI.RTREDG, XMI.RTEPS0);
    // A large objective excuses a gradient, but not along an unbounded ray, where it would in the end excuse any, nor
    // by the size of a constant term.
    if (XMI.RTEPS0 * XMI.RVOBJB <= XMI.RTREDG || objective_follows_superbasic(XMI)) return XMI.RTREDG;
    const double noise = XMI.RTEPS0 * objective_size_for_stationarity(XMI);
    return noise > XMI.RTREDG ? noise : XMI.RTREDG;
}

/// Whether a mature estimate of the reduced Hessian promises no gain above `insignificant`, a change of the objective.
bool nothing_to_gain(const Xolner_Model_Information& XMI, double measure, double insignificant) {
    const bool stalling = XMI.LKNICR >= XMI.LFNICR - 2;
    const bool final_tolerances = XMI.RTOBJT <= XMI.RTDFMN && XMI.RTNEW <= XMI.RTNWMJ;
    if (!(stalling || final_tolerances) || XMI.LJRAGE <= XMI.LKNSUP / 2) return false;

    const bool flat = is_second_order(XMI.LMSMOD) && -XMI.RVSLOP < insignificant;
    return flat || measure <= std::sqrt(XMI.RVHSSM) * insignificant;
}

/// The change of the objective that is too small to matter to a verdict of optimality: the final objective tolerance,
/// without what a constant term adds to the objective's size.
double insignificant_change(const Xolner_Model_Information& XMI) {
    const double size = objective_size_for_stationarity(XMI);
    return size < XMI.RVOBJB ? size * XMI.RTOBJR : XMI.RTDFMN;
}

void trace_test(Xolner_Model_Information& XMI, double measure, Optimality verdict) {
    to_document(XMI, Spacing::line, "In Xoptml. LKNICR=", XMI.LKNICR, " LFNICR=", XMI.LFNICR, " RTDFMN=", XMI.RTDFMN);
    to_document(XMI, Spacing::line, "RTNEW=", XMI.RTNEW, " RTNWMJ=", XMI.RTNWMJ, " LJRAGE=", XMI.LJRAGE);
    to_document(XMI, Spacing::line, "LKNSUP=", XMI.LKNSUP, " RVHSSM=", XMI.RVHSSM, " Dirtst=", measure);
    to_document(XMI, Spacing::line, "RVSLOP=", XMI.RVSLOP, " RTREDG=", XMI.RTREDG, " RTREDI=", XMI.RTREDI);
    to_document(XMI, Spacing::line, "Optim1=", verdict.Optim1, " Optim2=", verdict.Optim2, " LKSLOP=", XMI.LKSLOP,
                " LFSLOP=", XMI.LFSLOP);
}

}  // namespace

double infeasibility_gradient_tolerance(const Xolner_Model_Information& XMI) {
    return std::min(XMI.RTREDG, standard_gradient_tolerance);
}

double infeasibility_stationarity_tolerance(const Xolner_Model_Information& XMI) {
    // The sum is that of the relaxed rows' misses, each weighed by its row's factor, and its reduced gradient carries
    // the same factors: against a fixed tolerance a row that scaling weighs lightly looks stationary wherever its slope
    // is small, though the violation still falls by a real share of itself. Below 1 the gradient is measured against
    // the sum, a ratio that a factor common to both does not change. Near a feasible point, where the sum is small and
    // the slope need not be, that test is harder to pass, not easier.
    return infeasibility_gradient_tolerance(XMI) * std::min(XMI.RVOBJO, 1.0);
}

Optimality Xoptml(Xolner_Model_Information& XMI) {
    const double measure = gradient_measure(XMI);
    XMI.RTREDI = gradient_tolerance(XMI);

    Optimality verdict;
    verdict.Optim1 = measure <= XMI.RTREDI;
    verdict.Optim2 = verdict.Optim1 || nothing_to_gain(XMI, measure, XMI.RTDFMN);
    verdict.stationary = verdict.Optim1 || (verdict.Optim2 && nothing_to_gain(XMI, measure, insignificant_change(XMI)));
    if (XMI.LORHES > 1) trace_test(XMI, measure, verdict);
    return verdict;
}

}  // namespace xolner
