#pragma once

#include <limits>
#include <vector>

namespace xolner {

/// What the main loop needs when an interrupted optimization is resumed within the same solve.
struct Main_Loop_Memory {
    double Dlast = 0.0;  // the dual variable at the last test of its weight
    int Ncall = 0;       // sweeps over the rows that the last step took
    int N15 = 0;         // successive requests for an exchange proposal
    // After an ending that is no verdict on the point (function errors in phase 2, RTMAXV, RTMAXJ at the start): the
    // rows were evaluated at the point once more, and held.
    bool final_point_holds = false;
    // "unbounded" though every variable has two finite bounds, only a slack reached the limit, or the objective did not
    // fall on the way there as its slope promised
    bool nothing_unbounded = false;
    // The last line search took a variable to the limit RTMAXV, but its values turned up before the end of the step.
    bool limit_without_fall = false;
    int rescaled_at = -1;  // the iteration in which phase 1 last rescaled the model before calling it infeasible
    // The sum of infeasibilities when phase 1 last relaxed rows that were worth violating: it does so again only below.
    double relaxed_more_at = 1e300;
    // The rows that phase 1 relaxed so, while their slacks still stand on the bounds: a line search that only changes
    // the basis leaves them relaxed, although their slacks are where the bounds would have them.
    std::vector<int> rows_relaxed_at_bound;
    // The objective RVOBJO when phase 2 last started, so that its change since then is known; NaN before that.
    double objective_at_phase_2_start = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace xolner
