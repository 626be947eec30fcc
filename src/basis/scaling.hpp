// Scaling of the model.
//
// Every variable, structural or slack, has a factor in CSCL, and its internal value is the caller's divided by it. The
// factor of a slack scales its row. Factors are powers of two, so scaling and unscaling lose no digit.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Computes new factors by the method LMSCAL, and converts all that is held in scaled units to them. It needs LW, with
/// n + m elements, and overwrites it. It uses AMAT as scratch, so the basis has to be factorized afterwards. Without
/// room for its work vector it changes nothing and leaves LSSPAC false.
void Xoscal(Xolner_Model_Information& XMI);

}  // namespace xolner
