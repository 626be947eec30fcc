// The state in which every solve starts.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

inline constexpr float version_number = 3.11f;
inline constexpr char release_letter = 'C';

/// Gives a newly created record the defaults of the control cells and its other starting values, and starts the clock.
/// The cells that depend on the model (RTMAXV, RTMAXJ, LFILOG, LFILOS) are left to the solve driver.
void set_defaults(Xolner_Model_Information& XMI);

}  // namespace xolner
