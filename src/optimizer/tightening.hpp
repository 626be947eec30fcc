// The tightening iterations, which bring a point that was found with loose tolerances within tighter ones.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Runs Newton iterations on the basic variables until the residuals are within RTNEW and their effect on the
/// objective, RTOBJE, is within RTOBJT, and then recomputes RVOBJO. Unlike the iterations of the line search they may
/// refactorize and change the basis: then LSTGOK is cleared. LSNWIN is cleared when any iteration is made.
///
/// Returns false when the point could not be made feasible; RTNEW is then lowered. Callers first test
/// XMI.evaluation_failed(), LSSPAC and State::out_of_range.
[[nodiscard]] bool Xotigh(Xolner_Model_Information& XMI);

}  // namespace xolner
