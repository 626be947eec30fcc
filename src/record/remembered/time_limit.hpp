#pragma once

#include <vector>

#include "record/codes.hpp"

namespace xolner {

/// The time limit between the calls of FDEval. While INPUT evaluates the starting point and while OPTIMIZE runs, the
/// clock is read before the calls; once the limit has passed, no further call is made, and Termination_Code becomes
/// `stopped_between_calls`, so that the solve unwinds as after a fatal error. It then ends at the last point whose rows
/// were all evaluated, which is kept here at every checkpoint: the start, the stages of phase 0 and each test of the
/// limits in the main loop.
struct Time_Limit_Memory {
    bool armed = false;   // the limit is tested before each call
    bool passed = false;  // the limit has passed between two calls
    // The clock is read before each call that takes long. Calls that are cheap share a reading, a few at a time.
    int calls_between_readings = 1;
    int calls_to_next_reading = 0;
    double last_reading = 0.0;                    // the elapsed seconds that the clock last showed here
    State state = State::feasibility_time_limit;  // with which the solve ends at the kept point
    Phase phase{};                                // LJPHAS there
    int iteration = -1;                           // LKITER there
    std::vector<double> point;                    // XSOL
    std::vector<double> residuals;                // GRES; NaN for rows that were never evaluated
    bool residuals_current = false;               // after the first phase: LSGRES there
    std::vector<double> factors;                  // the scale factors of the columns, by which both were divided
};

}  // namespace xolner
