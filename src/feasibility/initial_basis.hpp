// The first basis.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Runs the presolve and gives every row a basic column, in RWCL and BASC. FZSL marks the pre- and post-triangular
/// rows, and NLEQ and LNEQ list the others by kind. GRES and JACE are brought up to date if the presolve has moved the
/// point.
///
/// The basis is incomplete after a failure, which shows in XMI.evaluation_failed(), LSSPAC, LSPRIN or LSNODU.
void Xoinib(Xolner_Model_Information& XMI);

}  // namespace xolner
