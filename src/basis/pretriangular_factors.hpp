// The part of the factors that belongs to the presolve's pre-triangular rows.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Computes the factors of the presolve's pre-triangular part from the current Jacobian: a row of U that holds the
/// pivot alone, and the multipliers of each column with further elements. The pivots are not tested. Unless it is a
/// `refresh` of the values, the rows are first laid out at the end of U, down to LKLUIN. Overwrites NWK2.
void Xolsck(Xolner_Model_Information& XMI, bool refresh);

}  // namespace xolner
