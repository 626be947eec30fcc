// The factors of the basis B, and the solves with them.
//
// B is held as a lower factor L, a file of row operations that the updates have appended, and a factor U that is upper
// triangular in the order of the pivot steps. Step k = 1..m has the row RNTO(k), the basis column CNTO(k) and the basic
// variable CBTO(k). ROTN and COTN are the inverse orders, and RWCL(i) is the variable that is basic in row i. The first
// LKNPRE steps are the presolve's pre-triangular part, and those up to LKPPTR its post-triangular part.
//
// U is stored twice, each row and column with its diagonal first:
//     row i       positions RSTR(i) .. RSTR(i) + RLEN(i) - 1 of IC (basis column) and AMAT
//     column c    positions CSTR(c) .. CSTR(c) + CLEN(c) - 1 of IR (row) and BMAT
//
// Position t of the L file is the operation x(LROW(t)) -= LMAT(t) * x(LPIV(t)). The file holds LKLORG columns, of which
// column k starts at LSOR(k) and shares LPIV; the first LKLFCN, up to position LKLFPR, are the presolve's. The updates'
// operations follow, up to LKLFIL, in LKLSTR groups, of which group g starts at LSTR(g) and shares LROW.
//
// The solves trust all this and change none of it. Solutions are indexed by row.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The pivot step of a basic variable, or 0 for another. LJINCR is tried first.
int find_pivot_step(const Xolner_Model_Information& XMI, int variable);

/// Whether the column of every step that a forward solve solves holds its pivot first, as every complete factorization
/// and every update leaves it. A factorization that gave up at a singular pivot, as one asked for by the line search
/// does (LSONDI), leaves only the work files of its bump, whose pivoted columns are empty: no solve may use them until
/// the basis has been factorized again.
bool factors_are_whole(const Xolner_Model_Information& XMI);

// A forward solve lists the rows in which its solution is nonzero, by falling pivot step, in HLP1(1..LKNSOL) or in the
// `list` given, and leaves the largest magnitude in RTMXUC. It never solves the pre-triangular rows.

/// Solves B x = the Jacobian column of `variable`. `x_is_clear` promises that x is all zero.
void Xosolj(Xolner_Model_Information& XMI, int variable, View<double> x, View<int> list, bool x_is_clear);
inline void Xosolj(Xolner_Model_Information& XMI, int variable, View<double> x, bool x_is_clear) {
    Xosolj(XMI, variable, x, XMI.HLP1, x_is_clear);
}

/// Solves B x = r, with r in x. Without `all_rows` the post-triangular rows are not solved, and keep partial sums.
void Xosolc(Xolner_Model_Information& XMI, View<double> x, bool all_rows = false);

/// As Xosolc, and also stores the solution of every row in its basic variable's element of `by_variable`.
void Xosolf(Xolner_Model_Information& XMI, View<double> x, View<double> by_variable, bool all_rows = false);

/// Solves B'y = the basic elements of `costs`, which goes by variable. With a `critical` variable other than 0 only
/// that element counts, so y is costs(critical) times its row of the inverse; LJINCR is a hint at its pivot step, and
/// is left right. That the variable is not basic is a fatal system error. Overwrites NWK1.
void Xobtrl(Xolner_Model_Information& XMI, View<const double> costs, View<double> y, int critical);

/// Applies L and the updates to a sparse x, whose `count` nonzero rows are in `list` and have the mark 1. Rows that
/// fill in are listed and marked too. Returns the new count.
[[nodiscard]] int Xospup(const Xolner_Model_Information& XMI, View<double> x, View<int> list, View<int> marks,
                         int count);

/// The first half of a transposed solve: U'y = w, with w by basis column. Destroys w. `start` tells where w is nonzero:
///     0    anywhere
///     k    only at pivot step k
///     -q   at the q steps in HEAP(1..q), whose basis columns have the mark 1 in HLPZ
/// In the last two cases y must be zero. HLPZ is all zero afterwards.
void Xobtr1(const Xolner_Model_Information& XMI, View<double> y, View<double> w, int start);

/// The second half of a transposed solve: the updates and L.
void Xobtr2(const Xolner_Model_Information& XMI, View<double> y);

}  // namespace xolner
