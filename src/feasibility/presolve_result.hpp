// How the presolve, or one of its passes, ends.
#pragma once

namespace xolner {

/// The time limit is tested before each evaluation of the presolve, and once more when the first basis is done, since
/// it may also pass between two evaluations. Where it has passed, the presolve stops with its work unfinished, and the
/// first basis puts back the point where it began, so that it can start again from there. A caller must look at it.
struct [[nodiscard]] Presolve_Result {
    bool moved = false;        // the point has moved
    bool out_of_time = false;  // the time limit stopped it
};

}  // namespace xolner
