// Relaxed rows. A row that phase 0 cannot satisfy keeps a zero residual, and its slack, freed of its bounds, carries
// the violation. IFSL marks the row, LKNINF counts it, and OMIN and OMAX hold the slack's true bounds.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Copies the bounds of all slacks to OMIN and OMAX.
void save_slack_bounds(Xolner_Model_Information& XMI);

/// Moves the residual of every row with a basic slack into that slack, and relaxes the row if that violates a bound.
void relax_rows_of_basic_slacks(Xolner_Model_Information& XMI);

/// Relaxes a row during the iterations. The caller sees to it that the slack becomes basic.
void relax_row(Xolner_Model_Information& XMI, int row);

/// Chooses the structural variable that gives way to a slack: the one with the largest pivot. Sets LJCLCR (0 if there
/// is none), LJINCR and RVFPIV, and leaves the pivot of each candidate in X2. UM must hold the slack's solved column.
void choose_structural_to_leave(Xolner_Model_Information& XMI);

/// Whether the slack of a relaxed row lies outside its true bounds by more than the bound tolerance.
bool relaxed_row_is_violated(const Xolner_Model_Information& XMI);

/// Gives back every bound that the slack of a relaxed row now satisfies. IFSL becomes +1 for a slack above its upper
/// bound, -1 for one below its lower bound and otherwise 0, which is what phase 1 expects.
void restore_satisfied_bounds(Xolner_Model_Information& XMI);

}  // namespace xolner
