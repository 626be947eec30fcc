// What phase 0 shows of its progress: its lines of the iteration log, the calls of Progress, and traces.
#pragma once

#include <string_view>

#include "record/solver_record.hpp"

namespace xolner {

// Each of these writes a line of the log and calls Progress.
void log_starting_point(Xolner_Model_Information& XMI);
void log_presolved_point(Xolner_Model_Information& XMI);
void log_scaled_point(Xolner_Model_Information& XMI);
void log_newton_iteration(Xolner_Model_Information& XMI);

/// Shows the last iteration on the screen, unless its own log line went there.
void log_last_iteration(Xolner_Model_Information& XMI);

/// Traces the sums of the residuals under the two labels; at higher levels also the worst row and the whole point.
void trace_residuals(Xolner_Model_Information& XMI, std::string_view core_label, std::string_view slack_label);

}  // namespace xolner
