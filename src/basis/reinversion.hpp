// A reinversion recomputes the numbers in the factors of an unchanged basis, row by row, in the pivot order and the
// pattern of the last inversion. It needs that pattern whole: no tiny element dropped or removed, and no update made.
//
// The first reinversion after an inversion builds these lists, and clears LSRILS:
//     OCBC(j)      the basis column of variable j; LJNROW + 1 when it is nonbasic or pre-triangular
//     SLCL(c)      the start of the L column of basis column c; LCL(c) counts its elements
//     LCOL         from SLRW(i) on, the LRL(i) basis columns with a multiplier in row i, by pivot step
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Reinverts, and returns whether that succeeded. It fails when a pivot has become much smaller, or an element of L or
/// U much larger, than in the inversion, or for lack of memory (LSSPAC); the factors are then ruined. Overwrites NWK1
/// and NWK2.
[[nodiscard]] bool Xorinv(Xolner_Model_Information& XMI);

/// Removes the lists of the reinversion, if there are any, and sets LSRILS.
void discard_reinversion_lists(Xolner_Model_Information& XMI);

/// Removes the tiny off-diagonal elements from both copies of U.
void Xormzu(Xolner_Model_Information& XMI);

/// Removes the tiny multipliers from L, and the columns that are then empty. There must be no updates in the L file.
void Xormzl(Xolner_Model_Information& XMI);

}  // namespace xolner
