// The search direction DIR of the superbasic variables.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Forms the Newton direction of the reduced-Hessian estimate or, when none is in use, the scaled steepest-descent
/// direction, with its statistics (RVSLOP, RVDIRM, RVRGRM and their kin). In SLP and steepest-descent mode it first
/// drops the superbasics that would move out of their bounds. Returns a lower bound on the condition number of the
/// estimate: 1 without one, and 0 without superbasics.
double Xosudi(Xolner_Model_Information& XMI);

/// Sets DIR to the reduced gradient's opposite, scaled by the column norms, and computes its statistics.
void form_steepest_descent(Xolner_Model_Information& XMI);

}  // namespace xolner
