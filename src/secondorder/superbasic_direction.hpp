// The search direction DIR of the superbasic variables.
#pragma once

#include <utility>

#include "record/solver_record.hpp"

namespace xolner {

/// Forms the Newton direction of the reduced-Hessian estimate or, when none is in use, the scaled steepest-descent
/// direction, with its statistics (RVSLOP, RVDIRM, RVRGRM and their kin). In SLP and steepest-descent mode it first
/// drops the superbasics that would move out of their bounds. Returns a lower bound on the condition number of the
/// estimate: 1 without one, and 0 without superbasics.
double Xosudi(Xolner_Model_Information& XMI);

/// Sets DIR to the reduced gradient's opposite, scaled by the column norms, and computes its statistics.
void form_steepest_descent(Xolner_Model_Information& XMI);

/// Exchanges two entries of the free list RGFR, each with its reduced gradient. DIR is left alone.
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

}  // namespace xolner
