// The iteration log: one line for each iteration, under column headers that repeat.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Counts a line for the screen, and writes the headers before every tenth.
void Xohdsc(Xolner_Model_Information& XMI);
/// Counts a line for the document, and writes the headers before every twentieth.
void Xohddc(Xolner_Model_Information& XMI);

/// Has the next line of the log preceded by the headers, on the screen and in the document.
void request_log_headers(Xolner_Model_Information& XMI);
/// Likewise, in the document only.
void request_document_header(Xolner_Model_Information& XMI);

/// Counts the iteration in LKITER, logs it to the document and, if `on_screen`, to the screen, and reports it to
/// Progress with `point`. `last_time` is the clock's reading at the last "Iteration time" line, which the caller keeps.
void Xoitlg(Xolner_Model_Information& XMI, bool on_screen, View<const double> point, double& last_time);

}  // namespace xolner
