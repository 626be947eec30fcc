// Putting a variable on a bound that it has only come near.
//
// A variable that stands within its tolerance CLMX of a bound is put on the bound: by the ratio tests when it blocks a
// step of length zero, by the line search and the tightening when a step ends there, and by the choice of the
// superbasic set. Its rows were evaluated where it stands, and a bound may lie where a row is undefined, as 0 does for
// x log x. So where the variable enters rows nonlinearly, they are evaluated on the bound first, and where one of them
// is undefined there the variable stays where it stands. Every such move goes through here.
//
// The SLP and SQP procedures work on models of the rows, and their points need not lie where the rows are defined, so
// while either runs (LSINSL, LSISQP) nothing is evaluated: the SQP procedure also keeps in XUNS the point at which the
// caller computes second derivatives, which an evaluation would overwrite. Nor is anything evaluated for a linear
// model.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "record/solver_record.hpp"

namespace xolner {

/// Whether the variable stands within its tolerance CLMX of `bound`, and whether it stands beyond it. Where the value
/// or the tolerance is NaN both are false: a test for the one is not the negation of a test for the other.
bool is_within_tolerance(const Xolner_Model_Information& XMI, int variable, double bound);
bool is_beyond_tolerance(const Xolner_Model_Information& XMI, int variable, double bound);

/// The bound within the tolerance of which the variable stands, the lower one first, if there is one.
std::optional<double> bound_within_tolerance(const Xolner_Model_Information& XMI, int variable);

/// The rows that `variables` enter nonlinearly, each once, in increasing order.
std::vector<int> nonlinear_rows(const Xolner_Model_Information& XMI, std::span<const int> variables);

/// Puts the variable on `bound`, unless a row that it enters nonlinearly is undefined there: it then stays where it
/// stands, and false is returned. Neither GRES nor the flags of what the move makes out of date change: that is the
/// caller's. After a fatal error the variable stays too.
bool put_on_bound_where_defined(Xolner_Model_Information& XMI, int variable, double bound);

/// A variable and the bound that it is to be put on.
struct Bound_Placement {
    int variable;
    double bound;
};

/// Puts every variable of `placements` on its bound, except those that enter nonlinearly a row that is undefined with
/// the others there: they stay where they stand, and are returned, sorted. The rows are evaluated once with all of
/// them on their bounds, and again while a row fails, without the variables of the rows that failed. After a fatal
/// error every variable stays where it stood.
std::vector<int> put_on_bounds_where_defined(Xolner_Model_Information& XMI,
                                             std::span<const Bound_Placement> placements);

}  // namespace xolner
