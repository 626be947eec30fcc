// The end of the relaxation of infeasible rows.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Gives every relaxed row whose slack has come back its bound again. When none is left it starts phase 2, through
/// Xosrch. Callers test XMI.evaluation_failed(), State::out_of_range and LJPHAS afterwards.
void Xoupsl(Xolner_Model_Information& XMI);

}  // namespace xolner
