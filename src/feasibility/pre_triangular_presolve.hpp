// The pre-triangular presolve and the triangular crash.
//
// A row with one free variable determines it. The variable is computed by Newton's method and fixed, which may leave
// more rows with one free variable. All such rows iterate side by side, so that one call evaluates them together.
#pragma once

#include "feasibility/presolve_result.hpp"
#include "feasibility/presolve_structure.hpp"
#include "record/solver_record.hpp"

namespace xolner {

enum class Triangular_Pass {
    // Ends when every row has two or more free variables. A row that cannot be solved ends the optimization.
    presolve,
    // Goes on from there by fixing variables where they stand. A row that cannot be solved gets its slack.
    crash,
};

/// Sets LKNPRE or LKCRSH to the number of rows that the pass has assigned, and returns whether it has moved the point,
/// or stopped at the time limit before an evaluation with its work unfinished. LSPRIN tells that the presolve has
/// failed, and LJSTAT how. Test XMI.evaluation_failed() too.
Presolve_Result Xoprtr(Xolner_Model_Information& XMI, Presolve_Structure& structure, Triangular_Pass pass);

}  // namespace xolner
