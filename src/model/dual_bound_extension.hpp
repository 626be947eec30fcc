// The dual option: new bounds that the starting point violates are brought in gradually, from a feasible start.
//
// The K updates from DualBnd leave the bounds of the variables alone. For an update of variable x to the bound b, which
// is violated by v, the model gains a column S that starts at v, and two rows:
//
//     x + S >= b  or  x - S <= b      the X-S row
//     S - v D <= 0                    the S-D row
//
// The column D is common to all updates and starts at 1; at D = 0 every new bound holds. A last row becomes the
// objective: 1 - RVWEIG times the caller's objective, plus RVWEIG times a penalty on D. The optimizer raises the weight
// until D reaches 0, and then drops the penalty. An objective that is a row is first equated to a column Z of its own.
//
//     columns   the caller's LJOSTR, [Z], K times S, D
//     rows      the caller's LJOROW, K times X-S, K times S-D, the objective
//
// LBND, UBND and COLS keep the updates in order of their variables. COLS is negative where the lower bound is violated.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Checks that the option can be used and enlarges the sizes of the model, before its vectors are defined. Returns
/// false when the input cannot go on; LSSPAC is then clear if the sizes are the reason. Clears LSDUAL if there are no
/// updates.
bool prepare_dual_option(Xolner_Model_Information& XMI);

/// Asks DualBnd for the updates, and checks and sorts them. Returns whether they are sound.
bool read_bound_updates(Xolner_Model_Information& XMI);

/// Adds the rows, the columns and their entries to the caller's model; the slack entries come afterwards. Returns
/// whether the entries have filled their room exactly.
bool extend_model(Xolner_Model_Information& XMI);

/// The column Z, or 0 when the model has none.
inline int dual_objective_column(const Xolner_Model_Information& XMI) {
    const bool exists = XMI.COLS.defined() && XMI.LJNSTR == XMI.LJOSTR + XMI.COLS.length() + 2;
    return exists ? XMI.LJOSTR + 1 : 0;
}

}  // namespace xolner
