// The removal from the basis of variables that sit at a bound.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Exchanges basic variables that sit at a bound for nonbasic ones that lie between their bounds, without moving the
/// point, and returns the number of exchanges. Under LSANRM it computes the column norms ANRM on the way.
/// An exchange can fail: test XMI.failed(), LSFERR, LSNODU and LSSPAC.
int Xomxbs(Xolner_Model_Information& XMI);

}  // namespace xolner
