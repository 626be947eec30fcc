#pragma once

#include "lu/bump.hpp"
#include "lu/work_matrix.hpp"

namespace xolner::lu {

/// A nearly square shape that fills MMAT. Its leading dimension is odd unless it is small, which suits the caches.
Matrix_Shape default_matrix_shape(const Xolner_Model_Information& XMI);

/// The shape of MMAT for a pivot with counts LJPIVC and LJPIVR: the default one if it leaves the block room to double,
/// else one that leaves equal room in both directions. Test XMI.failed() afterwards.
Matrix_Shape Assign_Mmat(Xolner_Model_Information& XMI, Matrix_Shape default_shape);

/// Eliminates the bump's pivot in MMAT, and with it as many further pivots as the block offers at little extra fill.
/// On return the bump's pivot is the last of them, at step LKINDX, and has yet to be recorded.
void GENERAL_PIVOT(Bump& bump, Matrix_Shape shape);

}  // namespace xolner::lu
