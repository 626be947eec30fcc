// What the pre-triangular presolve tells the caller: the order of its assignments, and why it failed.
//
// After a failure the marginals X1 and UM show the rows and columns that led to it, numbered in the order in which they
// were solved. `pivots` is the number of rows assigned so far. Test XMI.failed() after each of these.
#pragma once

#include "messages/numbered_messages.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Tells TriOrd, if there is one, that a row has been solved for a column (0 for a row without free variables), or has
/// failed with this residual.
void Report_Assignment(Xolner_Model_Information& XMI, int row, int column, double value, double residual);

/// A row without free variables is violated, or is part of a square system.
void Report_Inconsistent_Row(Xolner_Model_Information& XMI, int row, Message message);

/// A row cannot be solved for its variable, for the reason that `message` gives.
void report_unsolvable_row(Xolner_Model_Information& XMI, int row, int column, Message message);

/// The last pivot has failed. Finds the rows on which it depends, and hands them to TriOrd.
void report_failing_chain(Xolner_Model_Information& XMI, int pivots);

/// No step on the element's variable, however short, reduces the residual of its row.
void report_discontinuity(Xolner_Model_Information& XMI, int element);

/// A model that was declared recursive has rows that must be solved together.
void report_not_recursive(Xolner_Model_Information& XMI, int pivots);

/// The next pivot of a recursive model is too small.
void report_small_recursive_pivot(Xolner_Model_Information& XMI, int element, int pivots);

}  // namespace xolner
