// The two preconditioners of the SQP procedure: the reduced-Hessian factor, which it keeps up to date with BFGS updates
// from exact products, and the diagonal of the reduced Hessian.
//
// For the updates, DHES holds the reduced Hessian times DIR. They return false when the factor could not follow, for
// lack of memory or because the downdate was refused. An update that is skipped for want of curvature is no failure.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The update for a direction that solved R'R DIR = -RGRA, with the slope RVSLOP.
[[nodiscard]] bool Xosqpu(Xolner_Model_Information& XMI);

/// The update for the step `theta` along any direction. Destroys DIR.
[[nodiscard]] bool Xosqpv(Xolner_Model_Information& XMI, double theta);

/// The diagonal element of the reduced Hessian for a nonbasic variable, from the stored Hessian. `work_is_clear`
/// promises that NWK2 and X1 are zero; they are so on return. Overwrites the solve's list HLP1.
double Xohdia(Xolner_Model_Information& XMI, int variable, bool work_is_clear);
/// As Xohdia, and tells whether the solve had an entry too small to count in a row other than `ignored_row`.
double Xohdia(Xolner_Model_Information& XMI, int variable, bool work_is_clear, int ignored_row, bool& dropped_another);

}  // namespace xolner
