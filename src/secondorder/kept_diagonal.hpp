// The diagonal of the reduced Hessian, kept from one start of the SQP procedure to the next. A start uses it as the
// preconditioner HDIA, or as the curvature with which new superbasics join the reduced-Hessian factor.
//
// Element j of the diagonal is z'Hz for the tangent z of variable j: a forward solve with the factors and the Jacobian
// column of j, the entries of the solution above RTEPS0, and a pass over the stored Hessian (Xohdia). Between two
// starts, all that this reads is often exactly as it was: the constraints are linear, the objective is quadratic, and
// the basis has been factorized again without a change. The element is then taken as it was, bit for bit.
//
// The objective row is the exception that makes this worth while: its derivatives change at every point. They do not
// reach the element when the objective row is the last row of the forward solve, and feeds no other row, and its basic
// variable is its slack: the solution in that row is then the last one found and listed, and no other depends on it.
// Its entries in the factors and the Jacobian are then left out of the comparison. What such a row can still change is
// whether its entry is listed and kept, and that changes the order of the other entries, and so of the sums, only if
// another entry was too small to keep. An element for which that happened is computed again.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Xohdia for the superbasics at positions from some first one to LKNSUP, in that order. An element computed before
/// from the same inputs is taken as it was. The last one is always computed, so that the solve's list HLP1, LKNSOL,
/// RTMXUC, X1 and NWK2 are left as a loop of calls of Xohdia would leave them.
class Kept_Diagonal {
public:
    /// Forgets all the kept elements unless what they were computed from is as it was.
    explicit Kept_Diagonal(Xolner_Model_Information& record);

    /// The element of the superbasic at `position`. Positions are asked for in increasing order.
    double at(int position);

private:
    Xolner_Model_Information& XMI;
    int isolated_row_ = 0;        // a row whose values do not reach the elements, or 0
    bool work_is_clear_ = false;  // X1 and NWK2 are zero, since Xohdia has run in this loop
};

}  // namespace xolner
