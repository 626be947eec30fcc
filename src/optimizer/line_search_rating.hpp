// What the main loop learns from the outcome of a line search.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The values of LKLSCL: how a line search went, from best to worst.
enum class Search_Class : int {
    good_bounded = 1,
    good_curved,
    slow_newton,
    slow_bounded_basic,
    slow_no_convergence,
    degenerate,
    stalled_bad_objective,
    stalled_bounded_basic,
    stalled_no_convergence,
};

/// Rates the line search that has just ended and keeps the counts of good, bad, stalled and fruitless ones. A run of
/// good searches relaxes the Newton tolerance and a run without improvement tightens it. LBINVR is left at
/// Reason::refactorize unless a run of bad searches calls for a better basis.
void Xolsev(Xolner_Model_Information& XMI);

}  // namespace xolner
