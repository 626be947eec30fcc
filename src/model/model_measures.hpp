// Measures of the current point and Jacobian, and the tolerances derived from them.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

struct Residual_Measures {
    double sum = 0.0;
    double largest = 0.0;
};

/// The absolute residuals of the rows that the presolve has left: positions LKPPTR + 1 to m of RNTO.
[[nodiscard]] Residual_Measures Xosume(Xolner_Model_Information& XMI);

/// Stores the result of Xosume in RVGLCM and RVGMAX.
void measure_residuals(Xolner_Model_Information& XMI);

/// Whether every residual is within `tolerance` in the caller's own units. A small error in the objective says nothing
/// about a row whose multiplier is zero, and a row's scale factor, which may date from a distant point, must not hide a
/// large residual either.
bool is_feasible_for_caller(const Xolner_Model_Information& XMI, double tolerance);

/// The largest residual in the solver's units that leaves every row within `tolerance` in the caller's units: the
/// tolerance divided by the largest scale factor of a row.
double residual_allowed_for_caller(const Xolner_Model_Information& XMI, double tolerance);

/// The total by which the slacks of the relaxed rows (IFSL nonzero) violate their true bounds, OMIN and OMAX.
[[nodiscard]] double Xorwvi(Xolner_Model_Information& XMI);

/// Sets the n + m flags to 1, except for fixed variables and for the variables and slacks of the presolved rows.
void Xomkcl(Xolner_Model_Information& XMI, Integer_Vector& flags);

/// Which variables the objective's size for stationarity counts as keeping their value.
enum class Held_Terms : unsigned char {
    in_subspace,  // every variable that keeps its value while the search goes on in the present subspace
    on_bounds,    // only a fixed one, a nonbasic one on a bound and a pre-triangular one
};

/// The size of the objective on which a test of stationarity may rest. In phase 2 it is RVOBJB, but never more than the
/// larger of 1, the objective's change, and the sum of the first-order terms of the row that carries the objective,
/// |derivative * value| in the caller's units over its variables that can move, divided by the row's coefficient of the
/// objective variable if there is one (the objective's own derivatives). A constant term adds to the value of the
/// objective and so to RVOBJB, but changes neither its derivatives nor whether a point is stationary; so does the term
/// of a variable that keeps its value while the search goes on in the present subspace: a fixed one, a nonbasic one on
/// a bound, a pre-triangular one, which the presolve computed from fixed values, and a basic one that no superbasic
/// moves, which rows hold with such variables alone. What such a variable gained on its way there is a constant too, so
/// the change is measured since phase 2 started, or since a later point at which every such variable had its present
/// value (renew_objective_change_base), whichever is less; it is 0 while one has moved since that point. The change and
/// the terms measure how much the objective varies: for a linear objective the terms bound its value less its
/// constant, and near the minimum of a quadratic one the change since a distant start does. In phase 1, and without a
/// row that carries the objective, it is RVOBJB.
/// With `terms_held` on_bounds only a fixed variable, a nonbasic one on a bound and a pre-triangular one count as held,
/// and the change is measured since phase 2 started: a size never smaller, for a test that a smaller one would make
/// looser.
[[nodiscard]] double objective_size_for_stationarity(const Xolner_Model_Information& XMI,
                                                     Held_Terms terms_held = Held_Terms::in_subspace);

/// Measures the objective's change for the tests of stationarity from the present point, as phase 2 starts.
void measure_objective_change_from_here(Xolner_Model_Information& XMI);

/// In phase 2, measures the change from the present point where a variable of the row that carries the objective that
/// now keeps its value has moved since the point from which it is measured. Called once a step.
void renew_objective_change_base(Xolner_Model_Information& XMI);

/// Fills CLMX with the change in each column that is too small to matter to the rows or, when the Newton tolerance is
/// loose, to the objective.
void Xoclmx(Xolner_Model_Information& XMI);

/// Adapts the Newton and bound tolerances of an unscaled model to the size of its Jacobian, and sets LKNWMJ to the
/// iteration at which that is due again.
void Xonwtl(Xolner_Model_Information& XMI);

/// The factor RTNWAF that the measured sizes RVJACM and RVJACX give: 1 unless the derivatives are large.
double newton_tolerance_factor(const Xolner_Model_Information& XMI);

/// The smallest Newton tolerance that a Jacobian whose largest entry and largest term |entry * value| have these sizes,
/// each at least 1, gives an unscaled model: RTNWMI loosened by their factor, and never below the rounding of the
/// larger. RTNWMJ is this for the sizes RVJACM and RVJACX of the whole model.
double smallest_newton_tolerance(const Xolner_Model_Information& XMI, double largest_entry, double largest_term);

}  // namespace xolner
