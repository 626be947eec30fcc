// The checks of what ReadMatrix has supplied. Each check reports all its findings, in the caller's numbering.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// A `flawed` model is set up, so that more can be found and reported, but not optimized.
enum class Verdict { sound, flawed, refused };

/// The number of Jacobian entries that the caller has declared.
inline int caller_entries(const Xolner_Model_Information& XMI) {
    return XMI.Caller_Elements - XMI.LJOROW;
}

/// Marks a row type or a nonlinearity flag that ReadMatrix has not written.
inline constexpr int undefined_code = -1;

/// Gives the slack of a row the bounds that express an XOI_ROW_ type, and the value 0.
void set_row_type(Xolner_Model_Information& XMI, int row, int type);

/// Makes the bounds of the variables finite and moves the starting point inside them.
Verdict check_bounds(Xolner_Model_Information& XMI);

/// Checks the pattern of the Jacobian and the rows, makes the indices count from 1, and turns the row types in ROWT
/// into bounds on the slacks. Stops after the first kind of error, and returns whether there was none. Uses HLP1.
bool check_structure(Xolner_Model_Information& XMI);

/// Takes the range of the variables from the slacks on the sides of their rows that have no bound, and from the column
/// that carries the objective where the caller gave it none and its row defines it: a row's value, like the objective,
/// may be as large as the model makes it. Once the model is complete, since the dual extension adds rows and moves the
/// objective.
void free_slacks(Xolner_Model_Information& XMI);

/// Checks the coefficients of the linear entries; CNUM must be set. A NaN sets LSNAND, and a value that is too large
/// sets LSDOME.
Verdict check_linear_entries(Xolner_Model_Information& XMI);

}  // namespace xolner
