// Diagnostic reports on the residuals, on single rows and on the sizes of the Jacobian's elements. They go to the
// document, and the callers test the print levels.
#pragma once

#include <string_view>

#include "record/solver_record.hpp"

namespace xolner {

struct Largest_Residuals {
    double residual = -1.0;  // the largest |GRES(i)|
    double error = -1.0;     // the largest |GRES(i) UM(i)|: its effect on the objective
    int residual_row = 0;    // 0 when no row has a residual that is a number
    int error_row = 0;
};

/// The worst of the rows that the presolve has left: positions LKPPTR + 1 to m of RNTO. The first wins a tie.
[[nodiscard]] Largest_Residuals Xomxrs(const Xolner_Model_Information& XMI);

/// Summarizes the residuals under `label` ("Initial", "Current" or blank), with the worst rows when LONEWT > 3.
void Xoresr(Xolner_Model_Information& XMI, std::string_view label, double objective_error);

/// Where Xorwif finds the Newton step of a basic variable.
enum class Row_Step : int {
    none = 0,         // show the values only
    by_variable = 1,  // in `steps`
    by_row = 2,       // in GRSL, negated, in the row in which the variable is basic
};

/// One row with its variables, and the change that their Newton steps from X1 should make in it. Prints nothing for a
/// row outside 1..m.
void Xorwif(Xolner_Model_Information& XMI, int row, Row_Step source, View<const double> steps = {});

/// One row with its variables' base point X1, values, tangent X2 and bounds. Prints nothing for a row outside 1..m.
void Xorwit(Xolner_Model_Information& XMI, int row, double step_length);

/// The distribution of the sizes of `jacobian`, which is laid out as JACE; and for an unscaled model those of its row
/// and column maxima. LW holds the flags of Xomkcl.
void Xojdst(Xolner_Model_Information& XMI, View<const double> jacobian);

}  // namespace xolner
