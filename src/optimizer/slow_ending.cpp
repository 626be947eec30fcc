#include "optimizer/slow_ending.hpp"

#include <cmath>

#include "secondorder/reduced_hessian.hpp"

namespace xolner {
namespace {

/// Whether every superbasic whose reduced gradient fails the optimality test sits, within its tolerance, on the bound
/// towards which the gradient would move it, so that no descent is possible along it.
bool gradient_is_blocked_by_bounds(const Xolner_Model_Information& XMI) {
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const int j = XMI.RGFR(k);
        const double gradient = XMI.RGRA(k);
        if (!(std::abs(gradient) > XMI.RTREDI)) continue;
        const double room = gradient > 0.0 ? XMI.XSOL(j) - XMI.XMIN(j) : XMI.XMAX(j) - XMI.XSOL(j);
        if (!(room <= XMI.CLMX(j))) return false;
    }
    return true;
}

/// Whether the reduced gradient has been tried at this level of the objective: the objective has changed by no more
/// than RTDFLV since. The objective of phase 2 does not rise, so no step since then has changed it significantly.
bool gradient_tried_here(const Xolner_Model_Information& XMI) {
    return std::abs(XMI.RVOBJO - XMI.main_loop.gradient_tried_at) <= XMI.RTDFLV;
}

/// Whether the last line search went along the scaled reduced gradient, moved, ended well, and was not cut short where
/// a variable reached a bound: the gradient found nothing to gain.
bool gradient_found_nothing(const Xolner_Model_Information& XMI) {
    return XMI.LMSMOD == Mode::steepest_descent && XMI.RVTHOP > 0.0 && XMI.LSONWL && !XMI.LSMXST;
}

}  // namespace

Slow_Ending judge_slow_ending(const Xolner_Model_Information& XMI, bool relaxed_optimal) {
    const bool estimate_speaks = has_hessian_factor(XMI) && !gradient_is_blocked_by_bounds(XMI);
    if (gradient_tried_here(XMI)) {
        if (gradient_found_nothing(XMI)) return Slow_Ending::optimal;
        return estimate_speaks ? Slow_Ending::not_optimal : Slow_Ending::as_tested;
    }
    return relaxed_optimal && estimate_speaks ? Slow_Ending::try_gradient : Slow_Ending::as_tested;
}

}  // namespace xolner
