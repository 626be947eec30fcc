// The switches between the modes. The main loop decides when to try one (mode_control.cpp); a switch that is not
// allowed leaves LMSMOD as it was.
//
//     SLP  <-->  steepest descent  <-->  quasi-Newton  <-->  SQP
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// To SLP, if LSESLP allows it.
void Xosdsl(Xolner_Model_Information& XMI);
/// From SLP to steepest descent.
void Xoslsd(Xolner_Model_Information& XMI);
/// From quasi-Newton to steepest descent.
void Xoqnsd(Xolner_Model_Information& XMI);
/// From quasi-Newton to SQP, if LSESQP allows it and the caller offers second derivatives.
void Xoqnsq(Xolner_Model_Information& XMI);
/// From SQP to quasi-Newton.
void Xosqqn(Xolner_Model_Information& XMI);

/// From steepest descent to quasi-Newton, with a diagonal first estimate of the reduced Hessian under which the last
/// step has length 1. Refused after a very short step. With more than LFNSUP superbasics no estimate is kept, and the
/// switch is made only as the way to SQP. `start_time` is that of the optimization, for the trace. Test LSSPAC.
void Xorint(Xolner_Model_Information& XMI, double start_time);

}  // namespace xolner
