// The values of the post-triangular variables, which follow from all the others.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

struct Post_Triangular_Adjustment {
    bool changed = false;  // a variable was moved
    // The first trouble met: 0 for none, the basis position of a variable that would pass RTMAXV, or minus the position
    // of a row that could not be evaluated.
    int position = 0;
    double value = 0.0;  // with a positive position: the value that the variable would have had
};

/// Brings the post-triangular variables up to date with the rest of the point. Test XMI.failed() afterwards.
///
/// A variable that would pass RTMAXV is held there, and the state becomes State::out_of_range. With `report` the
/// caller of the library is told of that, and a function error ends the optimization with State::function_errors once
/// the other rows are done. Without it the pass stops at a function error and leaves Function_Error set.
Post_Triangular_Adjustment Xoptad(Xolner_Model_Information& XMI, bool report);

}  // namespace xolner
