// The choice of a superbasic set from scratch.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Makes every nonbasic variable between its bounds superbasic, after putting those within CLMX of a bound on it.
/// Without second derivatives only the LFNSUP with the largest scaled reduced gradients are taken. The reduced-Hessian
/// estimate is given up, so a mode that has one becomes steepest descent, and DIR is the scaled steepest-descent
/// direction. Returns the condition estimate of that direction, which is 1. Callers test XMI.failed() afterwards.
double Xosuin(Xolner_Model_Information& XMI);

}  // namespace xolner
