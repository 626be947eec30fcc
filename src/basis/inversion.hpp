// The full inversion of the basis.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Inverts the basis that BASC describes: chooses a new pivot order and computes the factors of basis/basis_solves.hpp,
/// growing their vectors as needed. A singular column is exchanged for a slack, which sets LSNEWB; LKNSNG counts those
/// of the bump. Needs the work vector LW, and overwrites CLMX(1..LJNROW).
///
/// The factors are complete unless the solve has failed or:
///   - LSSPAC is false: there is not enough memory.
///   - LSNODU is set: a square system is singular, which has been reported.
///   - LSONDI is set and LKNSNG > 0: the basis is singular and was left as it is. LSNEWB and LSNOUP are set.
void Xoinv2(Xolner_Model_Information& XMI);

}  // namespace xolner
