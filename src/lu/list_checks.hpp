// Consistency tests of the count and Markowitz lists before pivot step LKINDX (see lu/work_file_checks.hpp).
#pragma once

#include "record/solver_record.hpp"

namespace xolner::lu {

/// No column maximum that is marked as valid is too large.
void test_column_maxima(Xolner_Model_Information& XMI);

/// Every active line is in exactly one list, the one that its marks and count name, and the links are sound.
void Xocmst(Xolner_Model_Information& XMI);

/// Keys and bounds are no larger than the Markowitz counts that they stand for.
void Xocmct(Xolner_Model_Information& XMI);

}  // namespace xolner::lu
