#pragma once

#include "lu/bump.hpp"

namespace xolner::lu {

/// Whether the active submatrix is large and full enough to be finished as a dense matrix.
bool remainder_is_dense(const Xolner_Model_Information& XMI);

/// Makes sure that the chosen pivot, or with `dense` the whole remainder, will find room in L, MMAT, U and the work
/// files, and compresses the files if need be. Otherwise it clears LSSPAC, and sets LSLSPC or LSMSPC if L or MMAT is
/// short. A dense remainder also turns the semi-dense mode on.
void LU_Space(Bump& bump, bool dense);

}  // namespace xolner::lu
