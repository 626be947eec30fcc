// What the SLP and SQP procedures have in common: both move XSOL away from the starting point XSLP through a model of
// the problem, and then hand the whole move to the line search as its direction.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// X2 := XSOL - XSLP, and XSOL goes back to XSLP.
void turn_move_into_tangent(Xolner_Model_Information& XMI);

/// Lists in HLP1, with their number in LKNSOL, all the rows that the presolve has left.
void list_all_rows(Xolner_Model_Information& XMI);

/// Prepares the basic ratio test for an X2 that no solve has produced: lists all rows, and sets RTMXUC.
void list_whole_tangent(Xolner_Model_Information& XMI);

/// Limits the line search's first step RVTHE3 to 1, the whole move. No variable is critical if that is a cut.
void cut_at_full_step(Xolner_Model_Information& XMI);

}  // namespace xolner
