// The relaxation of infeasible rows in phase 1: its end, and the rows that it adds.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Gives every relaxed row whose slack has come back its bound again. When none is left it starts phase 2, through
/// Xosrch. Callers test XMI.evaluation_failed(), State::out_of_range and LJPHAS afterwards.
void Xoupsl(Xolner_Model_Information& XMI);

/// Phase 1 minimizes the violation of the relaxed rows while every other row holds. At a point where that is
/// stationary, the multiplier UM of another row tells how fast the sum would fall if the row were let go instead:
/// beyond 1, the row's own violation grows more slowly than the others fall, and the violation of all rows can still be
/// reduced. Relaxes each such row, towards the side that pays, if its slack is nonbasic on a bound and the presolve has
/// not solved the row; `tolerance` is the least gain per unit that counts. Needs UM of the current point. Returns the
/// number of rows relaxed.
int relax_rows_worth_violating(Xolner_Model_Information& XMI, double tolerance);

/// Whether relax_rows_worth_violating would relax a row.
bool a_row_is_worth_violating(const Xolner_Model_Information& XMI, double tolerance);

}  // namespace xolner
