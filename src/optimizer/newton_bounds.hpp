// The bounds of the basic variables during the Newton iterations of a trial point.
//
// Both routines look along the chord from the base point X1 to XSOL for the first variable to cross a bound widened by
// its tolerance CLMX, and leave that bound, not widened, in RVBDCR. The Newton correction is in GRES, by row.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The variable that blocks the step.
struct Blocking_Variable {
    int column = 0;       // 0 for none
    int position = 0;     // its basis position; 0 for a superbasic
    double Thetaf = 1.0;  // the factor on the step from the base point at which it meets its bound
};

/// A bound up to this factor beyond the trial step lengthens the step.
inline constexpr double step_stretch_limit = 1.1;

/// For a step that is known to be limited by a bound: subtracts the correction and finds the blocking variable, which
/// may be the critical superbasic LJCLSB. A factor below RVSTLN is raised to it and sets LSSTLN. When nothing blocks,
/// RVTHMX is moved beyond the step. Test XMI.failed() afterwards.
[[nodiscard]] Blocking_Variable Xonwta(Xolner_Model_Information& XMI);

/// The check after every correction, which it subtracts unless it is `corrected` already. Small violations are
/// projected away, and only a large one blocks. Sets `Linear` when a violation is large enough to matter to the linear
/// rows.
[[nodiscard]] Blocking_Variable Xonwtb(Xolner_Model_Information& XMI, bool corrected, bool& Linear);

}  // namespace xolner
