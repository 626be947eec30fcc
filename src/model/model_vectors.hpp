// The vectors that the optimization works with, and their first values.
//
// Among them is a second copy of the structural part of the Jacobian, by rows: the entries of row i are at positions
// STLR(i) to STLR(i + 1) - 1 of RJAC (value), RCNU (column) and LJNR (position in JACE). The LNLR(i) linear entries
// come first and the FUNC(i) nonlinear ones after them, each group by ascending column.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/vector_stack.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// The length of DSTK, and so the most levels that the resolution of degeneracy can nest.
inline constexpr int degeneracy_levels = 10;

/// Defines the vectors on top of the model that INPUT has read, sets Model_Read_In, and evaluates the rows and the
/// Jacobian at the starting point. Clears LSSPAC, and does no more, if the vectors do not fit; sets LSFERR if the
/// starting point cannot be evaluated.
void Xosetp(Xolner_Model_Information& XMI);

/// Fills CFNV with the powers of RVCFNB, from 1. Does nothing while CFNV is undefined.
void Xocfnv(Xolner_Model_Information& XMI);

/// Xordef for a vector that lasts, and so may reach the caller or the save file before all of it has been written.
template <class T>
void define_zeroed(Xolner_Model_Information& XMI, Vector<T>& vector, std::int64_t length) {
    if (XMI.failed()) return;
    Xordef(XMI, vector, length);
    if (!XMI.failed()) vector.fill(T{});
}
template <class T>
void define_zeroed(Xolner_Model_Information& XMI, Watched_Vector<T>& vector, std::int64_t length) {
    if (XMI.failed()) return;
    Xordef(XMI, vector, length);
    if (!XMI.failed()) std::ranges::fill(vector.write(), T{});
}

}  // namespace xolner
