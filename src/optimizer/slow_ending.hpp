// The slow ending of phase 2 where the reduced gradient is not small. Only the relaxed optimality test can then call
// the point optimal, and in a quasi-Newton or SQP mode it may do so on the word of the reduced Hessian alone: a
// direction that vanishes because the estimate is far too steep along some superbasic. Such a verdict is checked once
// by a step along the reduced gradient itself, from a new superbasic set, before it is given; at most once for each
// level of the objective, so the check cannot repeat without a significant fall of the objective in between.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

enum class Slow_Ending : unsigned char {
    as_tested,     // the optimality test's verdict stands
    optimal,       // the estimate and then the reduced gradient found nothing: optimal
    not_optimal,   // the estimate's word has been doubted at this level already, and the gradient did not confirm it
    try_gradient,  // set the estimate aside and take a step along the reduced gradient first
};

/// What the slow ending makes of a point of phase 2 that fails the strict test, with a reduced gradient that is not
/// small. `relaxed_optimal` is the relaxed test's verdict.
Slow_Ending judge_slow_ending(const Xolner_Model_Information& XMI, bool relaxed_optimal);

}  // namespace xolner
