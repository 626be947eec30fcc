// Bad-pivot mode (LSBDPT) repairs a basis on which phase 0 makes poor progress. RVLPIV sums the logarithms of the
// pivots of its exchanges, and each pivot has to make up for those before it, so that the determinant of the basis
// grows. The mode ends when the sum of the residuals has fallen to RVGLBP.
#pragma once

#include <algorithm>
#include <cmath>

#include "record/solver_record.hpp"

namespace xolner {

/// The ceiling of RVLPIV: large pivots earn no credit for later ones.
inline constexpr double largest_log_pivot_sum = -0.05;

/// Does nothing while the mode is on.
inline void start_bad_pivot_mode(Xolner_Model_Information& XMI) {
    if (XMI.LSBDPT) return;
    XMI.RVLPIV = largest_log_pivot_sum;
    XMI.LSBDPT = true;
}

/// Accounts for an exchange with the pivot RVFPIV.
inline void count_exchange_pivot(Xolner_Model_Information& XMI) {
    if (XMI.LSBDPT) XMI.RVLPIV = std::min(XMI.RVLPIV + std::log(XMI.RVFPIV), largest_log_pivot_sum);
}

}  // namespace xolner
