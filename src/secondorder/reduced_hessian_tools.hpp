// Operations on the whole reduced-Hessian factor. Neither does anything while there is none (LSNOHS).
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Writes the factor to the document, column by column. The caller tests the print level.
void Print_Rhes(Xolner_Model_Information& XMI);

/// Moves the estimate towards the identity: each diagonal element of R'R becomes its square root, and the off-diagonal
/// part of each column of R loses half its share of the column's squared norm.
void Scale_Rhes(Xolner_Model_Information& XMI);

}  // namespace xolner
