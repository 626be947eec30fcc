// Checks of the basis in a state that RESTART has read back (see model/saved_state_checks.hpp): the basic variables,
// the order of the basis's steps, the pivots that the presolve fixed, and the vectors of the reduced gradient.
#pragma once

#include <vector>

#include "core/range_checks.hpp"

namespace xolner {

class Saved_Basis_Checks : public Range_Checks {
public:
    using Range_Checks::Range_Checks;

    /// The basic variable of each row, which the building of the first basis sets and every solve with it reads.
    bool basic_variables() { return elements_within(XMI.RWCL, 1, columns); }
    /// The order of the basis's steps by variable and by row, which each factorization sets.
    bool basis_steps() {
        return elements_within(XMI.CBTO, 1, columns) && elements_within(XMI.CNTO, 1, m) &&
               elements_within(XMI.COTN, 1, m);
    }
    bool basis_vectors();
    bool fixed_pivots();

private:
    bool pre_triangular_l_columns();
    bool fixed_steps(std::vector<int>& step_of_row);
    bool fixed_variables(std::vector<char>& in_fixed_part);
    bool later_columns_and_singletons(const std::vector<int>& step_of_row, const std::vector<char>& in_fixed_part);
};

}  // namespace xolner
