// The search direction of SQP mode: a truncated Newton method on the superbasic subspace, with exact curvature from
// the caller's second derivatives.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

enum class Sqp_Outcome {
    Direction,  // for the line search: DIR and X2, with the slope RVSLOP and the largest step RVTHE3
    Failure,    // no direction was found: restart with steepest descent
    Optimal,    // the point is optimal on its subspace: add superbasics
    Toslp,      // the reduced Hessian has no positive diagonal element: SLP suits the model better
};

/// Minimizes the quadratic model of the objective within the budgets LFSQPI and LFSQPB, and leaves XSOL where it was.
/// The basis may change. Of the superbasics, the first LKQPSP were still free to move at the end. The outcome counts
/// only if XMI.failed() and LSFERR are false and LSSPAC is true, so callers test those first.
[[nodiscard]] Sqp_Outcome Xosqp(Xolner_Model_Information& XMI);

}  // namespace xolner
