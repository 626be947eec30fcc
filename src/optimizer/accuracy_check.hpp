// What becomes of the current point once the main loop has tightened RTNEW and RTOBJT.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The changes of phase that the main loop has to follow.
struct Phase_Change {
    bool Toph0 = false;  // feasibility was lost: start again from the feasibility phase
    bool Toph2 = false;  // the last relaxed row became feasible, and phase 2 has been started
};

/// Makes the point meet the tolerances by the tightening iterations, unless they have already been run at this point
/// with minimal tolerances (LSMINT). LSNWIN tells that the point was left as it stood.
///
/// Callers test, in this order: XMI.failed(), LSFERR and Function_Error, LSSPAC, Toph2, State::out_of_range, Toph0, and
/// LSTGOK, which is false when the basis has changed and a new superbasic set is needed.
[[nodiscard]] Phase_Change Xotidr(Xolner_Model_Information& XMI);

}  // namespace xolner
