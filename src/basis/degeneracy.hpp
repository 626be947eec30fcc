// Degeneracy breaking by recursive random perturbation.
//
// The variables at a bound are listed in DCOL(1..LJDEGI), as +j at the upper bound and -j at the lower, each with a
// perturbed distance to that bound in DBND. The steps of a degenerate vertex are taken on these distances. When a
// perturbed step is itself degenerate, the entries at distance zero go to the end of the list and are perturbed again
// as a deeper level. Level l is the tail of the list from DSTK(l); the current one is LKDGLV and starts at LKDGFR.
// When even the deepest level that DSTK holds is degenerate, the ordinary ratio test takes the step, and the count of
// degenerate steps starts again.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The basic ratio test while LSDEGI is set, with the results of Xomxsb. The first LFDEGI degenerate steps in a row use
/// Xomxsb itself. Later ones use the perturbed distances, and also set LBINVR for the basis change.
void Xodegn(Xolner_Model_Information& XMI);

/// The basic ratio test that is due: Xodegn while LSDEGI is set, and else Xomxsb with `unit_step`.
void run_basic_ratio_test(Xolner_Model_Information& XMI, bool unit_step);

/// Lists `variable` for each bound that it is at, with distance zero if `exact` and else a random one. With `lookup`,
/// a variable that is listed already gets no new entry, and loses its entry if it has left its bounds.
void Xotsdg(Xolner_Model_Information& XMI, int variable, bool lookup, bool exact);

}  // namespace xolner
