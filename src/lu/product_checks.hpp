// Consistency tests of the factors so far (see lu/work_file_checks.hpp).
#pragma once

#include "record/solver_record.hpp"

namespace xolner::lu {

/// RNTO and ROTN, and CNTO and COTN, are inverse permutations. `step` only shows in the report.
void Test_Permutations(Xolner_Model_Information& XMI, int step);

/// L times the rows of U and the active submatrix gives the basis, within RTLUPS. Overwrites NWK1.
void Test_LUeqB(Xolner_Model_Information& XMI);

}  // namespace xolner::lu
