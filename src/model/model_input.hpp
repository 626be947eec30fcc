// The verb INPUT: reads the model from the caller, checks it and brings it into the solver's own form.
//
// With n = LJNSTR variables and m = LJNROW rows, row i reads
//
//     g_i(x) + s_i = RHSV(i),
//
// where the slack s_i is column n + i. The type of a row lives only in the bounds of its slack. XMIN, XMAX, XSOL and
// BASC cover all n + m columns. +-RTMAXV stands for an infinite bound of a structural variable; a side of a row that
// has no bound, and the objective, get the true infinity +-RVINFI once the model is complete.
//
// The Jacobian is held by columns: the entries of column j are at positions STCL(j) to STCL(j + 1) - 1 of JACE (value),
// RNUM (row), CNUM (column) and, unless the model is linear, JACT (0 linear, 1 nonlinear). The structural entries come
// first, then one unit entry for each slack. All indices count from 1, whatever the caller's BASE is.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Reads the Option callback's options and the model, sets up the vectors of the optimization and evaluates the
/// starting point. The outcome is left in LBRANCH and LJSTAT. Model_Read_In tells whether the vectors exist; if they do
/// but the model must not be optimized, LSFERR is set.
void Xoiin(Xolner_Model_Information& XMI);

}  // namespace xolner
