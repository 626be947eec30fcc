// The call statistics of the reduced-Hessian kernels.
#pragma once

#include "messages/wall_clock.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// While LORHES > 0, counts its scope as one call and adds the time spent in it to a total.
class Kernel_Timer {
public:
    Kernel_Timer(Xolner_Model_Information& XMI, int& calls, double& seconds, bool wanted = true)
        : running_(wanted && XMI.LORHES > 0), stopwatch_(XMI, running_), calls_(calls), seconds_(seconds) {}
    Kernel_Timer(const Kernel_Timer&) = delete;
    Kernel_Timer& operator=(const Kernel_Timer&) = delete;

    ~Kernel_Timer() {
        if (!running_) return;
        ++calls_;
        seconds_ += stopwatch_.seconds();
    }

private:
    bool running_;
    Stopwatch stopwatch_;
    int& calls_;
    double& seconds_;
};

}  // namespace xolner
