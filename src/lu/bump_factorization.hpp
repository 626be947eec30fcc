// Sparse LU factorization of the bump: the square part of a basis that is left when the triangular pivots are taken.
//
// Pivots are chosen by least Markowitz count (r - 1)(c - 1) among the elements that are at least RTPIIR times the
// largest of their column. Step k of the elimination pivots on row RNTO(k) and basis column CNTO(k); the bump takes
// steps LKFIXR + 1 to LJNROW. Each step writes a row of U, pivot first, downward from LKLUF in AMAT and IC, and appends
// a column of multipliers to LMAT, LROW and LPIV.
//
// The caller lays the bump out twice, in the work files:
//
//                 start  count  index  cross pointer  value  storage order                 last reserved position
//   column file   CSTR   CLEN   IR     C2RP           BMAT   CPNX, CPPR, CPFRST, CPLAST    LKCOLF
//   row file      RSTR   RLEN   IC     R2CP                  RPNX, RPPR, RPFRST, RPLAST    LKROWF
//
// The row file grows upward in IC towards U, which grows downward.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The relative pivot tolerance RTPIIR rises no further than this, however much the elements grow.
inline constexpr double largest_relative_tolerance = 0.9;

/// Factorizes the bump. A column without an acceptable pivot is replaced by the slack of the pivot row: it is counted
/// in LKNSNG and listed in HLPZ, and CBTO (which is indexed by basis column here) and BASC are updated. Its entries in
/// earlier rows of U are left for the caller to strip.
///
/// Unless the solve has failed, the outcomes are:
///   - LKINDX > LJNROW: the factors are complete.
///   - LSSPAC is false: memory ran short before step LKINDX. LSMSPC asks for a longer STMC and MMAT, and LSLSPC for a
///     longer L file; with neither, it is AMAT and its companions. Grow them, move U to the new end of AMAT, reset the
///     three flags and call again with `restart`.
///   - LSGROW: the elements grew too much, and the caller should start afresh with a larger RTPIIR.
///   - LKNSNG > 0 with LSONDI, or LSNODU with LSSQRS: the basis is singular and was not to be repaired.
void Xoinv3(Xolner_Model_Information& XMI, bool restart);

}  // namespace xolner
