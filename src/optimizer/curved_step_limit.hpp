// The ratio test along the curved path of the line search.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// What is known of the path, besides the point XSOL at step RVTHE3.
enum class Path_Data {
    origin_and_tangent = 1,  // X1 at step RVTHE1 = 0, and its tangent X2
    three_points = 2,        // X1 at RVTHE1 and X2 at RVTHE2; RVTD12, RVTD23, RVTD31 and RVTDPR must be set
};

/// Models every basic variable by a quadratic in the step, and finds the first step up to a little beyond the proposed
/// RVTHNW at which a basic or superbasic variable reaches a bound. Leaves that step in RVTHMX, the variable in LJCLCR
/// (0 for none), LJINCR and RVBDCR, and caps RVTHNW. Test XMI.failed() afterwards.
void Xomxst(Xolner_Model_Information& XMI, Path_Data data);

}  // namespace xolner
