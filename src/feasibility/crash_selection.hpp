// The crash: a matching of rows with columns through elements that are large enough for pivots.
//
// Columns are offered in order of merit: implied free ones, then those far from their bounds, linear before nonlinear;
// or, when the caller supplied a basis, its columns, short ones first. A column takes a free row if it has one, and
// else looks for an augmenting path that moves other columns to other rows.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Gives a basic column to each row whose RWCL is 0; `assigned` rows have one already. Rows with a negative RWCL are
/// closed. BASI, which holds the caller's basis statuses, is overwritten. Test LSSPAC afterwards.
void Xoinib_Crash(Xolner_Model_Information& XMI, int assigned);

}  // namespace xolner
