#pragma once

#include "lu/bump.hpp"

namespace xolner::lu {

/// Factorizes the whole active submatrix in MMAT with partial pivoting, starting with the bump's pivot. On return that
/// is the last pivot, at step LKINDX, and has yet to be recorded. With LSONDI or LSSQRS it ends at a singular pivot.
void DENSE_PIVOT(Bump& bump);

}  // namespace xolner::lu
