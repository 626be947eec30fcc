// The nonlinear entries of the Jacobian, through the caller's FDEval.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Evaluates the derivatives of the rows at positions from..to of RNTO, and stores them, scaled, in JACE and RJAC. Runs
/// the derivative debugger when LKDEBG asks for it, and sets LSFERR for a derivative of RTMAXJ or more. Callers test
/// XMI.evaluation_failed() afterwards.
///
/// Under Nleq_List_Mode the rows that are scaled and copied are those of NLEQ, so the range must hold exactly these
/// nonlinear rows.
void Xonst4(Xolner_Model_Information& XMI, int from, int to);

/// After an evaluation of the derivatives that failed part of the way, puts back into JACE the nonlinear elements that
/// RJAC still holds, so that both describe the point of the last evaluation that succeeded again.
void restore_jacobian(Xolner_Model_Information& XMI);

}  // namespace xolner
