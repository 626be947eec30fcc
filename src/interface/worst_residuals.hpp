// A diagnosis that OUTPUT gives on request.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Reports up to LFLERR rows with the largest scaled residuals above RTNWMA, to ErrMsg and in the document. Clears
/// LSSPAC if there is no room for the list.
void report_worst_residuals(Xolner_Model_Information& XMI);

}  // namespace xolner
