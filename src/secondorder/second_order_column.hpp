// The column of the reduced-Hessian factor for a new superbasic. The caller has made room for it in RHES.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Sets a column of the factor so that its superbasic has this curvature and is not coupled to the earlier ones.
void set_diagonal_column(Xolner_Model_Information& XMI, int column, double curvature);

/// Builds column LKNSUP from the true second derivatives, which 2DDir gives along the tangent of the last superbasic.
/// Without them it builds the diagonal column of `curvature_guess`. Overwrites X1, X2 and the solve's list, and clears
/// LSUSEH. Callers test XMI.failed() afterwards.
void Xo2nd(Xolner_Model_Information& XMI, double curvature_guess);

}  // namespace xolner
