// The reduced-gradient test of optimality.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

struct Optimality {
    bool Optim1 = false;  // the reduced gradient is within its tolerance
    bool Optim2 = false;  // that, or the search in this subspace has run long and has nothing more to gain
    // Optim2 with the gain judged against the objective's size without a constant term: what a verdict of optimality
    // may rest on. Optim2 itself steers the search.
    bool stationary = false;
};

/// The largest reduced gradient of the sum of infeasibilities at a point that is to be called infeasible: RTREDG, but
/// never more than its default.
double infeasibility_gradient_tolerance(const Xolner_Model_Information& XMI);

/// The tolerance of phase 1 on that reduced gradient, at which the sum of infeasibilities RVOBJO counts as
/// stationary: infeasibility_gradient_tolerance, times the sum where it is below 1. A first-order move then lowers the
/// sum by no more than that share of it.
double infeasibility_stationarity_tolerance(const Xolner_Model_Information& XMI);

/// Sets the tolerance RTREDI and tests RVRGRM, the size of the superbasics' reduced gradient, against it.
Optimality Xoptml(Xolner_Model_Information& XMI);

}  // namespace xolner
