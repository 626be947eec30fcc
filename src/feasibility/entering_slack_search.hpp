// The choice of a row to relax when no column can enter the basis.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The last resort of Xobsch: relaxes a row with a large residual and prepares the exchange that makes its slack basic.
/// LBINVR is Reason::none when the slack is basic already, or when no residual is left.
///
/// `has_pivot_row` tells that UM holds minus the critical variable's row of the basis inverse. A slack that can take
/// that variable's place is then preferred; otherwise a new LJCLCR is chosen.
void Xoffso(Xolner_Model_Information& XMI, bool has_pivot_row);

}  // namespace xolner
