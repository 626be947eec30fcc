// The state in which every solve starts.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

inline constexpr float version_number = 3.11f;
inline constexpr char release_letter = 'C';

/// The default of RTREDG. A point is called infeasible only where the reduced gradient of the sum of infeasibilities
/// is below the smaller of this and RTREDG: that sum weighs every unit of violation alike, whatever the objective, and
/// a tolerance loosened to end the optimization sooner must not end the search for a feasible point.
inline constexpr double standard_gradient_tolerance = 9.034374752702698e-08;

/// Gives a newly created record the defaults of the control cells and its other starting values, and starts the clock.
/// The cells that depend on the model (RTMAXV, RTMAXJ, LFILOG, LFILOS) are left to the solve driver.
void set_defaults(Xolner_Model_Information& XMI);

}  // namespace xolner
