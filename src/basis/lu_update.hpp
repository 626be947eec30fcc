// The update of the factors when one column of the basis is replaced.
//
// The entering column, transformed by L, replaces the leaving one in U as a spike, which reaches below the diagonal
// from its own pivot step p to some step q. Rows and columns of this bump that are singletons are permuted out of it.
// The spike then goes to the end of what is left, which makes that upper Hessenberg, and row operations with
// interchanges make it triangular again. They are appended to the L file.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Replaces the column of the basic variable `leaving` by that of `entering`. Returns false, and leaves the factors
/// unusable, when a pivot is too small, U grows too much or there is no room. NWKZ and HLPZ are zero before and after.
[[nodiscard]] bool Xoupin(Xolner_Model_Information& XMI, int entering, int leaving);

}  // namespace xolner
