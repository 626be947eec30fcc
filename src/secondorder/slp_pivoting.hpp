// The working pieces of the SLP procedure (secondorder/slp_procedure.hpp).
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Looks for basic variables with a small pivot in U that a superbasic would replace well. Many updates in a row, which
/// choose their pivots by the ratio test, let such pivots build up.
class Small_Pivot_Scan {
public:
    /// Small pivots are traced when LOSLP exceeds `quiet_level`.
    Small_Pivot_Scan(Xolner_Model_Information& record, int quiet_level)
        : XMI(record), position_(record.LKPPTR), quiet_level_(quiet_level) {}

    /// Goes once round the rows that the presolve has left, from where it last stopped. At the first good exchange it
    /// stops, sets up the request for Xordgr and returns true.
    [[nodiscard]] bool propose_exchange();

private:
    Xolner_Model_Information& XMI;
    int position_;
    int quiet_level_;
};

/// Takes the component of the former superbasic LJCLCR, at `position` of the free list, out of the direction: out of
/// DIR, the tangent X2 and the slope. The tangent's row list in HLP1 stays valid. Needs HLP2, and overwrites X1.
void Xoslpr(Xolner_Model_Information& XMI, int position);

// In phase 1 the slack of a violated row has relaxed bounds. For one pass of SLP it may come back to the bound that it
// violates but not cross it, and once there it is held to its true bounds. The pass is only a trial, so all of this is
// undone at its end, from the copies in SMIN, SMAX and IFSI.

/// Saves the slacks' bounds and flags, and makes each violated bound a barrier.
void set_barriers_for_relaxed_rows(Xolner_Model_Information& XMI);

/// Gives their true bounds back to the rows that a move has made feasible. Returns whether one of them has a basic
/// slack, which changes the reduced gradient of the sum of infeasibilities. Callers test XMI.failed() afterwards.
[[nodiscard]] bool Xoups1(Xolner_Model_Information& XMI);

/// Puts the saved bounds and flags back.
void restore_relaxed_rows(Xolner_Model_Information& XMI);

/// Fixes and frees nonbasic slacks, in BASC and in the free list, as their restored bounds require. Callers test
/// XMI.failed() afterwards.
void restore_slack_statuses(Xolner_Model_Information& XMI);

}  // namespace xolner
