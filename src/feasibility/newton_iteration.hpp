// The Newton iterations of phase 0.
#pragma once

#include "feasibility/lap_timer.hpp"
#include "record/solver_record.hpp"

namespace xolner {

enum class Iteration_Outcome {
    unfinished,
    finished,             // the residuals are small, or a square system converges too slowly
    finished_after_step,  // as finished, at a point that a step has reached since the Jacobian was evaluated
    stopped,              // the record tells why
};

/// Takes a Newton step on the residuals of the core rows, logs it, and changes the basis if the step calls for that.
/// GRSL must be a copy of GRES, and is one again when the outcome is `unfinished`.
Iteration_Outcome newton_iteration(Xolner_Model_Information& XMI, Lap_Timer& timer);

/// Whether the Newton iterations have solved a square system: every residual is within RTNWMJ in the solver's units
/// and within RTNWTR in the caller's, which a row's scale factor can keep apart.
bool square_system_converged(const Xolner_Model_Information& XMI);

/// Moves the basic variables of the core by `step` times `direction` and projects them on their bounds. The critical
/// variable LJCLCR, if there is one, is put exactly on the bound RVBDCR.
void Xostpa(Xolner_Model_Information& XMI, Real_Vector& x, const Real_Vector& direction, double step);

}  // namespace xolner
