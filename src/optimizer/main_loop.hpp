// The generalized reduced-gradient method.
//
// With a slack in every row the problem is: minimize f(x) subject to g(x) = b and l <= x <= u. The variables are split
// into m basic ones, which the constraints determine; superbasic ones, which move freely; and nonbasic ones, which rest
// at their bounds. With B and S the basic and superbasic columns of the Jacobian, the multipliers solve B'u = f_B, and
// f_S - S'u is the gradient of the objective as a function of the superbasics alone: the reduced gradient.
//
// Each iteration finds a direction for the superbasics, in one of four modes (optimizer/mode_switches.hpp), and
// searches along it while Newton iterations on the basic variables keep the constraints satisfied. A variable that
// reaches a bound leaves the basis or the superbasic set, and a nonbasic one with a promising reduced gradient joins
// that set. Phase 1 does this for the sum of the infeasibilities that the feasibility phase left, and phase 2 for the
// objective.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The verb OPTIMIZE. Starts an optimization, or resumes one that a limit interrupted, and leaves its outcome in
/// LJSTAT, LJPHAS and LBRANCH (record/codes.hpp).
void Xolner(Xolner_Model_Information& XMI);

}  // namespace xolner
