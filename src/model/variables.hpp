// Small questions about one variable, and the ranges for loops over the Jacobian.
//
// The variables 1..LJNSTR are the structural ones, and LJNSTR + i is the slack of row i.
//
// A side of a variable that has no bound holds one of two values. A structural variable's is the range of the
// variables, +-RTMAXV, and so is a side of a row while the row is relaxed: the variable is held there. A side of a row
// that has no bound, and a side of the column that carries the objective where the caller gave none, is the true
// infinity, +-RVINFI: a row's value, like the objective, may be as large as the model makes it. A fixed structural
// variable keeps its value even beyond the range, so its two equal bounds may be one of these values, which the tests
// of a single bound below then read as no bound; whether the variable can move is is_fixed. The rule lives here:
// - whether a bound is no bound is asked through is_no_lower_bound and is_no_upper_bound, which know both values, and
//   whether it is the true infinity through is_true_infinity;
// - a missing side becomes the true infinity through lower_or_infinity and upper_or_infinity, which free_slacks
//   applies once the model is complete and the caller's range of a row is read through;
// - a relaxed side of a row becomes the range of the variables through relax_slack_side;
// - scaling converts a bound only where scales_lower_bound and scales_upper_bound say, which keep a fixed variable
//   fixed;
// - the range of the variables is is_within_range and range_edge. The step tests meet a slack's true infinity at the
//   range of the variables, through the one step limit of basis/ratio_tests.hpp.
#pragma once

#include <algorithm>
#include <cmath>

#include "record/index_range.hpp"
#include "record/solver_record.hpp"

namespace xolner {

inline bool is_slack(const Xolner_Model_Information& XMI, int variable) {
    return variable > XMI.LJNSTR;
}

/// The basic variables of the pre- and post-triangular rows count too.
inline bool is_basic(const Xolner_Model_Information& XMI, int variable) {
    return XMI.BASC(variable) > status::nonbasic;
}

/// Searches the superbasic set, so it is not for inner loops.
inline bool is_superbasic(const Xolner_Model_Information& XMI, int variable) {
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        if (XMI.RGFR(k) == variable) return true;
    }
    return false;
}

/// The objective's own column: the objective variable, or the slack of the objective row. It carries the value of the
/// objective, which has no range of its own: a huge value is poor, not infinite.
inline bool is_objective(const Xolner_Model_Information& XMI, int variable) {
    return XMI.RPSOBJ != 0.0 && variable == XMI.LJOBJC;
}

/// Whether a bound is no bound at all: a free variable is held to the range of the variables, and a slack on a side of
/// its row that has no bound, like the column that carries the objective, to the true infinity.
inline bool is_no_lower_bound(const Xolner_Model_Information& XMI, double bound) {
    return bound == -XMI.RTMAXV || bound == -XMI.RVINFI;
}
inline bool is_no_upper_bound(const Xolner_Model_Information& XMI, double bound) {
    return bound == XMI.RTMAXV || bound == XMI.RVINFI;
}
inline bool is_no_bound(const Xolner_Model_Information& XMI, double bound) {
    return is_no_lower_bound(XMI, bound) || is_no_upper_bound(XMI, bound);
}

/// Whether scaling converts a bound with the values. A side that has no bound stays where it is, whatever the factor;
/// but the two bounds of a fixed variable are its value, whatever that is, and move together with it, so that the
/// variable stays fixed.
inline bool scales_lower_bound(const Xolner_Model_Information& XMI, double lower, double upper) {
    return lower == upper || !is_no_lower_bound(XMI, lower);
}
inline bool scales_upper_bound(const Xolner_Model_Information& XMI, double lower, double upper) {
    return lower == upper || !is_no_upper_bound(XMI, upper);
}

/// Whether a bound is the true infinity, where no variable is held and none is put.
inline bool is_true_infinity(const Xolner_Model_Information& XMI, double bound) {
    return std::abs(bound) == XMI.RVINFI;
}

/// A lower or an upper bound, with the true infinity where it is no bound.
inline double lower_or_infinity(const Xolner_Model_Information& XMI, double bound) {
    return is_no_lower_bound(XMI, bound) ? -XMI.RVINFI : bound;
}
inline double upper_or_infinity(const Xolner_Model_Information& XMI, double bound) {
    return is_no_upper_bound(XMI, bound) ? XMI.RVINFI : bound;
}

/// Whether a value lies within the range of the variables. A NaN does not.
inline bool is_within_range(const Xolner_Model_Information& XMI, double value) {
    return std::abs(value) <= XMI.RTMAXV;
}

/// The edge of the range of the variables on the side of `value`.
inline double range_edge(const Xolner_Model_Information& XMI, double value) {
    return std::copysign(XMI.RTMAXV, value);
}

/// Whether a variable may grow without limit in the direction of `value`: the objective row's slack, and a column
/// towards a side whose bound is the true infinity, a slack on a side of its row that has no bound or an objective
/// variable that carries the value of its row. Any other variable is held to the range of the variables.
inline bool is_unlimited_towards(const Xolner_Model_Information& XMI, int variable, double value) {
    if (is_objective(XMI, variable) && is_slack(XMI, variable)) return true;
    return value < 0.0 ? XMI.XMIN(variable) == -XMI.RVINFI : XMI.XMAX(variable) == XMI.RVINFI;
}

/// Whether a column only carries the value of the objective, which its row defines: the objective row's slack, or an
/// objective variable left without a bound on some side. Such a column has no range of its own, and its size says
/// nothing about whether the model is bounded.
inline bool carries_objective_value(const Xolner_Model_Information& XMI, int variable) {
    if (!is_objective(XMI, variable)) return false;
    return is_slack(XMI, variable) || XMI.XMIN(variable) == -XMI.RVINFI || XMI.XMAX(variable) == XMI.RVINFI;
}

/// The size at which a variable has reached "infinity": the true infinity where it is unlimited on the side of its
/// value.
inline double infinite_size(const Xolner_Model_Information& XMI, int variable) {
    return is_unlimited_towards(XMI, variable, XMI.XSOL(variable)) ? XMI.RVINFI : XMI.RTMAXU;
}

/// Takes one side of a slack's bounds to the range of the variables while its row is relaxed towards it. A side of the
/// row that has no bound keeps the true infinity.
inline void relax_slack_side(Xolner_Model_Information& XMI, int slack, bool upper) {
    if (upper) {
        XMI.XMAX(slack) = std::max(XMI.XMAX(slack), XMI.RTMAXV);
    } else {
        XMI.XMIN(slack) = std::min(XMI.XMIN(slack), -XMI.RTMAXV);
    }
}

/// The same for both sides.
inline void relax_slack_bounds(Xolner_Model_Information& XMI, int slack) {
    relax_slack_side(XMI, slack, /*upper=*/false);
    relax_slack_side(XMI, slack, /*upper=*/true);
}

/// Whether the two bounds are equal, whatever BASC says.
inline bool is_fixed(const Xolner_Model_Information& XMI, int variable) {
    return XMI.XMIN(variable) == XMI.XMAX(variable);
}

/// The test is exact: a nonbasic variable that reaches a bound is put on it.
inline bool is_on_bound(const Xolner_Model_Information& XMI, int variable) {
    return XMI.XSOL(variable) == XMI.XMIN(variable) || XMI.XSOL(variable) == XMI.XMAX(variable);
}

/// The distance to the nearer bound. It is negative outside the bounds.
inline double distance_to_bound(const Xolner_Model_Information& XMI, int variable) {
    return std::min(XMI.XMAX(variable) - XMI.XSOL(variable), XMI.XSOL(variable) - XMI.XMIN(variable));
}

/// Whether an element of the Jacobian depends on the point. A linear model has no JACT.
inline bool is_nonlinear_element(const Xolner_Model_Information& XMI, int element) {
    return !XMI.Linear_Model && XMI.JACT(element) != 0;
}

/// The positions of a variable's column in JACE, RNUM and CNUM.
inline Index_Range column_elements(const Xolner_Model_Information& XMI, int variable) {
    return {XMI.STCL(variable), XMI.STCL(variable + 1) - 1};
}

inline int column_length(const Xolner_Model_Information& XMI, int variable) {
    return XMI.STCL(variable + 1) - XMI.STCL(variable);
}

/// The row that carries the objective: the objective row, or the one row of an objective variable that appears in no
/// other. 0 when there is none. An inequality may bound such a variable on one side only, so whether the row also
/// fixes the variable's value is objective_is_defined_by_its_row.
inline int objective_row(const Xolner_Model_Information& XMI) {
    if (XMI.RPSOBJ == 0.0) return 0;
    if (XMI.LJOBJR != 0) return XMI.LJOBJR;
    if (is_slack(XMI, XMI.LJOBJC) || column_length(XMI, XMI.LJOBJC) != 1) return 0;
    return XMI.RNUM(XMI.STCL(XMI.LJOBJC));
}

/// Whether the objective's column takes its value from the row that defines it: the objective row's slack does, an
/// objective variable whose one row is an equality does, and so does one that an inequality holds linearly against the
/// direction in which the objective improves, as z >= f(y) holds a minimized z. Any other objective variable, such as x
/// in maximize x subject to log(x) >= 0, is bounded by its row on the other side only, and may run away like any other
/// variable. Asked while the bounds of the slacks are the caller's, before any row is relaxed.
inline bool objective_is_defined_by_its_row(const Xolner_Model_Information& XMI) {
    const int row = objective_row(XMI);
    if (row == 0) return false;
    const int slack = XMI.LJNSTR + row;
    if (is_slack(XMI, XMI.LJOBJC) || is_fixed(XMI, slack)) return true;
    const int element = XMI.STCL(XMI.LJOBJC);
    if (is_nonlinear_element(XMI, element)) return false;
    // The slack is the right-hand side less the row's value: it moves against the objective variable's term.
    const double slack_rate = -XMI.JACE(element) * XMI.RPSOBJ;
    return slack_rate > 0.0 ? !is_no_upper_bound(XMI, XMI.XMAX(slack)) : !is_no_lower_bound(XMI, XMI.XMIN(slack));
}

/// The size from which a derivative of a row is refused. The derivatives of the row that carries the objective are, or
/// grow with, its gradient, which may be as large as the objective, so only the true infinity is refused there.
inline double largest_derivative(const Xolner_Model_Information& XMI, int row) {
    return row == objective_row(XMI) ? XMI.RVINFI : XMI.RTMAXJ;
}

/// The positions of a row in RJAC, RCNU and LJNR. Its slack is not among them.
inline Index_Range row_elements(const Xolner_Model_Information& XMI, int row) {
    return {XMI.STLR(row), XMI.STLR(row + 1) - 1};
}

/// The number of elements of the Jacobian without those of the slacks, which come last.
inline int structural_element_count(const Xolner_Model_Information& XMI) {
    return XMI.CNUM.length() - XMI.LJNROW;
}

}  // namespace xolner
