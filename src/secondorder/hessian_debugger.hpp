// The second-derivative debugger: checks 2DLagr against differences of FDEval's first derivatives.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Checks the Hessian of each nonlinear row on its own at x, which is callback_point, and leaves x as it was. Writes a
/// table of all entries to the document. A wrong value, a second derivative that is not declared, or a declared one
/// that the differences do not show, sets LSFERR and Function_Error. Runs inside the SQP procedure, and uses its
/// vectors UBAS, DHES and XSLP, as well as HSVL, as scratch.
void Debug_2DLagr(Xolner_Model_Information& XMI, Real_Vector& x);

}  // namespace xolner
