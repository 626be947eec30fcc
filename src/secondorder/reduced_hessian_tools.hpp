// Printing and rescaling of the reduced-Hessian factor. Neither is done while there is none (LSNOHS).
#pragma once

#include <string>

#include "record/solver_record.hpp"

namespace xolner {

/// Writes the factor to the document, column by column. The caller tests the print level.
void Print_Rhes(Xolner_Model_Information& XMI);

/// Moves the estimate towards the identity: each diagonal element of R'R becomes its square root, and the off-diagonal
/// part of each column of R loses half its share of the column's squared norm.
void Scale_Rhes(Xolner_Model_Information& XMI);

/// A number as the traces of the BFGS updates show it: 18 characters, with a mantissa below 1, as in 0.1234567890E+03.
std::string with_fractional_mantissa(double value);

}  // namespace xolner
