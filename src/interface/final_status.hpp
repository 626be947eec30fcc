// From the solver's final state to the two statuses that the caller is given. The state LJSTAT and the outcome of the
// last test of the point in the caller's units (main_loop.final_point, see judge_final_point) decide them together,
// here and nowhere else.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

struct Final_Status {
    int model;        // an XOI_MODEL_ constant
    int solver;       // an XOI_SOLVER_ constant
    bool stationary;  // the solver has converged, to an optimum or to a least infeasibility
    bool NODUAL;      // there are no marginals worth reporting
};

/// Needs a model that has been read, and a state other than State::illegal_restart.
Final_Status final_status(Xolner_Model_Information& XMI);

}  // namespace xolner
