// Implied free variables. The bounds of the other variables in a row imply bounds on one that enters it linearly. If
// these lie within the variable's own, the row can always be solved for it, as if it were free.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Goes through the rows that are not pre-triangular. JPIV marks each element whose variable is implied free in its
/// row, and CCOL and CROW count these by column and by row. A starting value outside its implied bounds is moved onto
/// them; the result tells whether any was. FDInterval, if there is one, bounds the nonlinear terms: test XMI.failed().
bool Xoimfv(Xolner_Model_Information& XMI);

}  // namespace xolner
