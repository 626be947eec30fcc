// The function and derivative debugger: checks FDEval against the declared structure and against differences.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Checks every nonlinear row at the unscaled point x, which is XUNS if `scaled` and otherwise XSOL itself, and leaves
/// x as it was. Findings go to ErrMsg; a significant one sets LSFERR and Function_Error.
void Xodebg(Xolner_Model_Information& XMI, Real_Vector& x, bool scaled);

/// A variable moved for a finite difference. Both numbers are in the units of the point.
struct Perturbation {
    double saved;  // the value to put back
    double step;   // negative for a backward difference
};

/// Moves x(column) by a small step that stays within the bounds. With `scaled`, x is the unscaled copy of XSOL.
Perturbation Xofdst(Xolner_Model_Information& XMI, Real_Vector& x, int column, bool scaled);

}  // namespace xolner
