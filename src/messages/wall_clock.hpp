#pragma once

#include <string_view>

#include "record/solver_record.hpp"

namespace xolner {

/// Starts the wall clock.
void Xoclst(Xolner_Model_Information& XMI);

/// Seconds since the clock was started, corrected for wrap-arounds of the system's count.
double Xoclel(Xolner_Model_Information& XMI);

/// Whether more than RVTIME seconds have passed.
bool Xotlim(Xolner_Model_Information& XMI);

/// Times a routine for its trace. It reads the clock only when `running`, so it costs nothing while the trace is off.
class Stopwatch {
public:
    Stopwatch(Xolner_Model_Information& record, bool running)
        : XMI(record), running_(running), start_(running ? Xoclel(record) : 0.0) {}

    double seconds() const { return Xoclel(XMI) - start_; }

    /// Writes the label and the seconds so far to the document, if it is running.
    void report(std::string_view label) const;

private:
    Xolner_Model_Information& XMI;
    bool running_;
    double start_;
};

}  // namespace xolner
