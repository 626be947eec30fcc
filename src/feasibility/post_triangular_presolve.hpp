// The post-triangular part. A row with an implied free variable that occurs in no other remaining row can always be
// satisfied, so it is set aside to be solved last. That may leave more variables with a single row.
#pragma once

#include "feasibility/presolve_structure.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Puts the LKPOST post-triangular rows behind the pre-triangular ones: first those that do not reach the objective (up
/// to LKREDU), then those with constant multipliers (up to LKPOSL), then the rest. AMAT(RSTR(row)) is each row's pivot.
/// A variable that is left only in the objective, and linearly, is moved to its better bound. Test XMI.failed().
void Xopotr(Xolner_Model_Information& XMI, Presolve_Structure& structure);

}  // namespace xolner
