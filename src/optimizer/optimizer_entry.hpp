// The start of the verb OPTIMIZE.
#pragma once

#include "messages/line_store.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// What every OPTIMIZE does first: checks that it may run, clamps the options, and derives from them what the control
/// program may have changed. Returns false, with the outcome reported, if the optimization cannot start.
[[nodiscard]] bool prepare_optimization(Xolner_Model_Information& XMI);

/// Dumps the work array under a heading, as LOOPTC asks.
void trace_work_array(Xolner_Model_Information& XMI, Spacing spacing, const char* heading);

}  // namespace xolner
