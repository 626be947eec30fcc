// How the presolve, or one of its passes, ends.
#pragma once

namespace xolner {

/// The time limit is tested before each evaluation of the presolve. Where it has passed, the presolve stops with its
/// work unfinished, and its caller puts back the point where it began, so that it can start again from there.
struct Presolve_Result {
    bool moved = false;        // the point has moved
    bool out_of_time = false;  // the time limit stopped it before an evaluation
};

}  // namespace xolner
