// The free list and its reduced gradient.
//
// RGFR holds each of the n nonbasic variables once: the superbasics at positions 1 to LKNSUP, the others that can move
// up to LKNNFX, and the fixed ones after them. RGRA(k) is the reduced gradient of variable RGFR(k).
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The values of LKNBAS: what the last basis operation did to the superbasic set.
namespace basis_change {
inline constexpr int none = 0;
inline constexpr int single = 1;   // the leaving variable took the place of a superbasic, at position LJNIRG
inline constexpr int general = 2;  // any other change: what was known of the superbasics is lost
}  // namespace basis_change

/// Carries out the basis operation LBINVR through Xoinv1, and brings RGFR, RGRA, UM and LKNBAS up to date. Callers test
/// XMI.failed(), LSFERR and LSSPAC afterwards.
void Xordgr(Xolner_Model_Information& XMI);

/// After an exchange, adds `weight` times the pivot row in X1 to RGRA. The variable that has left the basis, at
/// position LJNIRG, gets `weight` itself.
void add_pivot_row_to_gradient(Xolner_Model_Information& XMI, double weight);

/// Rebuilds the free list, and the status of the nonbasic variables, from BASC and the bounds. No superbasic remains.
void Xoirgr(Xolner_Model_Information& XMI);

}  // namespace xolner
