// Small operations on the free list RGFR (basis/reduced_gradient.hpp).
#pragma once

#include <cmath>
#include <utility>

#include "record/solver_record.hpp"

namespace xolner {

/// Exchanges two entries of the free list, each with its reduced gradient. DIR is left alone.
inline void swap_free_entries(Xolner_Model_Information& XMI, int first, int second) {
    std::swap(XMI.RGFR(first), XMI.RGFR(second));
    std::swap(XMI.RGRA(first), XMI.RGRA(second));
}

/// The first position from `first` to `last` at which `variable` stands in the free list, or 0.
inline int find_in_free_list(const Xolner_Model_Information& XMI, int variable, int first, int last) {
    for (int k = first; k <= last; ++k) {
        if (XMI.RGFR(k) == variable) return k;
    }
    return 0;
}

/// How fast the objective falls, for a reduced gradient `gradient`, when a variable at `value` within `lower` and
/// `upper` moves the best way that its bounds allow. Negative for a variable that is better off on its bound.
inline double descent_rate(double gradient, double value, double lower, double upper) {
    return value == lower ? -gradient : value == upper ? gradient : std::abs(gradient);
}

/// The rate of descent of the variable at `position` of the free list.
inline double feasible_descent_rate(const Xolner_Model_Information& XMI, int position) {
    const int variable = XMI.RGFR(position);
    return descent_rate(XMI.RGRA(position), XMI.XSOL(variable), XMI.XMIN(variable), XMI.XMAX(variable));
}

}  // namespace xolner
