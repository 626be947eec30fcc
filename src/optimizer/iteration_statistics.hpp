// The trace that sums up one iteration of the main loop.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Writes a block of statistics on the iteration that has just been rated, when LOSTAT, LOXLNR or LORHES asks for it.
void Xoitst(Xolner_Model_Information& XMI);

}  // namespace xolner
