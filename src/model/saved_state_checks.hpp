// Checks of a state that RESTART has read back. A save file whose checksums hold can still have been changed on
// purpose, and a solve reads its sizes and indices without testing them again. These checks hold the words of the
// tables and the elements of the vectors that serve as sizes, counts, indices or positions to the ranges that the
// model's sizes and the vectors' lengths allow, so that a state that passes cannot send the solve outside a vector.
// They do not tell whether the state is one that a solve could have reached.
#pragma once

#include <string>

#include "record/solver_record.hpp"

namespace xolner {

/// What is wrong with the sizes, codes and counts of the tables that need no vector; empty when nothing is.
std::string flaw_in_tables(const Xolner_Model_Information& XMI);

/// What is wrong with the restored vectors, or with the words of the tables that point into them; empty when nothing
/// is.
std::string flaw_in_vectors(const Xolner_Model_Information& XMI);

}  // namespace xolner
