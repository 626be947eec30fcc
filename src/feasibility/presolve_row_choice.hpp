// The two choices of the triangular presolve and crash.
#pragma once

#include "feasibility/presolve_structure.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Of the rows whose only free variable is `column`, `row` among them, returns the one that is to determine it: the row
/// whose Newton step is the weighted median of theirs, which minimizes the sum of their linearized absolute residuals.
/// The result is 0 when there are several rows and none has an acceptable pivot. HLP2 is overwritten.
int Xospiv(Xolner_Model_Information& XMI, int column, int row, bool linear_only);

/// Every row has two or more free variables. Chooses a spike row among the shortest, and the variable to solve it for,
/// and fixes its other variables where they stand. Test XMI.failed() afterwards.
void Xosrow(Xolner_Model_Information& XMI, Presolve_Structure& structure);

}  // namespace xolner
