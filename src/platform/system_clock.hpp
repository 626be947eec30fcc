#pragma once

namespace xolner {

/// One reading of a counter that grows by `rate` each second and starts again from 0 after `max`.
struct Clock_Reading {
    int count;
    int rate;
    int max;
};

/// Reads the system's monotonic clock.
Clock_Reading read_system_clock();

}  // namespace xolner
