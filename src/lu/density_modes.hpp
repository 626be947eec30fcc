// How the factorization adapts as the active submatrix fills up.
//
// A line with more than LFDLM3 entries (LFDLM2 at the start) becomes dense and is left out of the pivot search. It
// becomes sparse again when it may have come down to LFDLM1 and, without duplicates, has at most LFDLM2. The limits
// double whenever the search needs Markowitz counts above LFMMAX. When keeping the keys costs more than the
// eliminations, the factorization goes on without keys and dense lines: the semi-dense mode.
#pragma once

#include "lu/bump.hpp"

namespace xolner::lu {

/// Sets the first limits, from LFDLM0 and the shortest lines of the bump.
void set_density_limits(Xolner_Model_Information& XMI);

/// Doubles the limits, and hands the lines that no longer count as dense back to the search.
void Redefine_Dense(Bump& bump);

/// Moves all active lines to the count lists and sets LSSEMI, which then holds for the rest of the bump.
void Switch_To_Semidense(Bump& bump);

/// Adds the last pivot to the statistics and writes the traces that are due. Lowers LKSWIX, the step at which the
/// semi-dense mode starts, when revising keys has dominated the work for two stretches of pivots in a row.
void Pivot_Progress(Bump& bump, bool final);

}  // namespace xolner::lu
