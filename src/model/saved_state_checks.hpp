// Checks of a state that RESTART has read back. A save file whose checksums hold can still have been changed on
// purpose, and a solve reads its sizes and indices without testing them again. These checks hold the words of the
// tables and the elements of the vectors that serve as sizes, counts, indices or positions to the ranges that the
// model's sizes and the vectors' lengths allow, so that a state that passes cannot send the solve outside a vector.
// They do not tell whether the state is one that a solve could have reached. Each layer checks its own vectors: these
// are the model's; lu/saved_factor_checks.hpp and basis/saved_basis_checks.hpp hold the others.
#pragma once

#include <string>

#include "core/range_checks.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// What is wrong with the sizes, codes and counts of the tables that need no vector; empty when nothing is.
std::string flaw_in_tables(const Xolner_Model_Information& XMI);

/// The words from which the tolerances come, and the vectors of the model: its Jacobian, bounds, scaling, Hessian and
/// lists of rows.
class Saved_Model_Checks : public Range_Checks {
public:
    using Range_Checks::Range_Checks;

    bool sizes();
    bool codes_and_words();
    bool tolerances();
    bool model_vectors();

private:
    bool jacobian_vectors();
    bool row_copy_vectors();
    bool work_vectors();
    bool mode_vectors();
    bool scaling_vectors();
    bool hessian_vectors();
    bool dual_and_row_lists();
};

}  // namespace xolner
