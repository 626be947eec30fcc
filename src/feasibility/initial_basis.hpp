// The first basis.
#pragma once

#include "feasibility/presolve_result.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Runs the presolve and gives every row a basic column, in RWCL and BASC. FZSL marks the pre- and post-triangular
/// rows, and NLEQ and LNEQ list the others by kind. GRES and JACE are brought up to date if the presolve has moved the
/// point.
///
/// The basis is incomplete after a failure, which shows in XMI.evaluation_failed(), LSSPAC, LSPRIN or LSNODU, and
/// when the result tells that the presolve met the time limit. The point, the bounds, the residuals and the record of
/// the rows are then put back as they were, but not the derivatives of the rows that the presolve evaluated.
Presolve_Result Xoinib(Xolner_Model_Information& XMI);

/// Removes the row lists of the last first basis, so that Xoinib can build it afresh once LSIBAS is cleared.
void forget_first_basis(Xolner_Model_Information& XMI);

}  // namespace xolner
