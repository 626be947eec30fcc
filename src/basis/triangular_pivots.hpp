// The pivots of an inversion that need no choice. They take the first steps, in this order:
//
//     the presolve's pre-triangular part       up to step LKNPRE
//     the presolve's post-triangular part      up to step LKPPTR
//     the basic slacks
//     column singletons                        the variable post-triangular part
//     row singletons                           the variable pre-triangular part, up to step LKFIXR
//
// What is left is the bump, in the work files that lu/bump_factorization.hpp describes.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

struct Triangular_Result {
    bool complete = false;       // false when the solve has failed, or a square system has been reported singular
    int dropped_elements = 0;    // tiny Jacobian elements that were left out of the work files
    int column_file_length = 0;  // LKCOLF before the first pivot
};

/// Lists the basic variables in CBTO, by basis column, builds the work files and takes the triangular pivots. Needs LW
/// and the work vectors of the bump, and overwrites HLP1 and NWK2.
///
/// A singleton of at most RTPIVA is counted in LKNSNG and, unless LSONDI is set, exchanged in BASC for the slack of its
/// row. The factors are then of no use, and the inversion has to start again.
[[nodiscard]] Triangular_Result take_triangular_pivots(Xolner_Model_Information& XMI);

}  // namespace xolner
