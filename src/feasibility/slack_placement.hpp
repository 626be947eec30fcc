// How slacks take up the residuals of their rows.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Lets the slack of a row take up its residual as far as its bounds allow.
void absorb_residual(Xolner_Model_Information& XMI, int row);

/// Lets every slack, basic or not, take up its row's residual as far as its bounds allow. The critical variable LJCLCR
/// stays where it is. In phase 0 the residuals of the post-triangular rows are dropped, for Xoptad will remove them.
void Set_Slacks_In_Bounds(Xolner_Model_Information& XMI);

}  // namespace xolner
