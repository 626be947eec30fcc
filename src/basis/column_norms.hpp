// Steepest-edge weights, kept in ANRM under LSANRM: for a nonbasic variable j, 1 + |B^-1 a_j|^2.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Stands in ANRM for a weight that is not known. A true weight is at least 1.
inline constexpr double unknown_norm = 0.99;

constexpr bool is_known_norm(double weight) {
    return weight >= 1.0;
}

/// The weight of the column that the last forward solve has left in NWK2.
double weight_of_solved_column(const Xolner_Model_Information& XMI);

/// The weight of one variable, from a solve. `work_is_clear` promises that NWK2 is all zero; it is so on return.
double Xoancp(Xolner_Model_Information& XMI, int variable, bool work_is_clear);

/// When LSANIN asks for it, forgets all weights and computes those of the superbasics or (LSANFL) of all free columns.
void Xoanin(Xolner_Model_Information& XMI);

/// Computes the weights that are not known of the free columns after the superbasics, as a switch to SLP needs.
void Xoanir(Xolner_Model_Information& XMI);

/// Updates the weights for the exchange of LJCLCR for LJCOLI, while the factors are still those of the old basis.
/// `update_row` asks for the pivot row, in X1, of every free column. Returns `update_row`, or false when the weights
/// proved wrong and the update was abandoned.
[[nodiscard]] bool Xoanup(Xolner_Model_Information& XMI, bool update_row);

}  // namespace xolner
