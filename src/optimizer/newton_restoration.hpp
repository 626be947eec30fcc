// The restoration of feasibility at a trial point of the line search.
#pragma once

#include <optional>

#include "record/solver_record.hpp"

namespace xolner {

struct Objective_Estimate {
    double value = 0.0;  // corrected, to first order, for the residuals that remain
    double error = 0.0;  // the size of that correction, at most RTOBJT
};

/// Moves the basic variables of XSOL, the point at step RVTHE3, by Newton iterations with the factors at hand, until
/// the residuals are within RTNEW and their effect on the objective is within RTOBJT. A variable that meets a bound
/// changes the step so that it lands there: then RVTHE3 = RVTHMX, and LJCLCR, LJINCR and RVBDCR describe it. X1 is the
/// point at step RVTHE1, and X2 its tangent (Tangent_Flag) or the point at step RVTHE2. `Force` asks for at least one
/// iteration and puts up with slower convergence.
///
/// When the iterations fail there is no result, LSTGOK is false, and RVTHE3 and RVTHMX are as they were. RVMRAT is the
/// worst rate of convergence seen. Test XMI.failed() and LSFERR afterwards.
[[nodiscard]] std::optional<Objective_Estimate> Xonwtn(Xolner_Model_Information& XMI, bool Force);

}  // namespace xolner
