// Consistency tests of a factorization in progress, for debugging. The cells LKDUMM, LKDUM1 and LKDUMI say when they
// run. Each test writes all the violations that it finds and then raises one fatal system error. They change nothing.
#pragma once

#include "record/solver_record.hpp"

namespace xolner::lu {

/// Runs all tests before pivot step LKINDX, until one fails. LKDUMP adds the costly test of the product.
void Xocstp(Xolner_Model_Information& XMI);

/// Where Xocstr was called from. The number shows in its reports.
enum class Check_Site { before_pivot = 1, entry = 2 };

/// Tests that the two work files hold the same elements and point at each other.
void Xocstr(Xolner_Model_Information& XMI, Check_Site site);

}  // namespace xolner::lu
