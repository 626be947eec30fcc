// Phase 0: the search for a first feasible point.
//
// The presolve orders the rows, and RNTO lists them by position:
//
//     1 .. LKNPRE             pre-triangular: solved once and for all, one variable at a time
//     LKNPRE + 1 .. LKPPTR    post-triangular: each has a variable of its own, computed after all the others
//     LKPPTR + 1 .. m         the core, whose rows have to be solved together
//
// A crash gives each core row a basic variable. Newton steps B d = -GRES then reduce RVGLCM, the sum of the core's
// absolute residuals, and a basic variable that blocks a step leaves the basis. A row that the steps cannot repair is
// relaxed: its slack loses its bounds and carries the violation, IFSL marks it, and OMIN and OMAX keep the true bounds.
// The rows that are still violated at the end are left to phase 1.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Starts phase 0, or resumes it, as LJSTAT says. GRES and JACE must belong to the current point.
///
/// On success LJPHAS is Phase::infeasible and LKNINF counts the rows that are still relaxed. LJPHAS stays Phase::newton
/// after a limit (see LBRANCH), after the presolve has solved a recursive model, and after a failure, which shows in
/// XMI.evaluation_failed(), LSSPAC, Feasibility_Stop or LJSTAT. LSRANG tells that a variable has reached infinity.
void Xoffs(Xolner_Model_Information& XMI);

}  // namespace xolner
