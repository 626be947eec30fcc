#pragma once

#include <string_view>

#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"

namespace xolner {

/// Times successive stages for the traces, each from the end of the one before. It reads the clock only when `running`.
class Lap_Timer {
public:
    Lap_Timer(Xolner_Model_Information& record, bool running) : XMI(record), running_(running) { restart(); }

    void restart() {
        if (running_) mark_ = Xoclel(XMI);
    }

    /// Writes the time of the stage that has just ended, and starts the next.
    void report(std::string_view label) {
        if (!running_) return;
        const double now = Xoclel(XMI);
        to_document(XMI, Spacing::line, label, F(8, 3, now - mark_), " Seconds");
        mark_ = now;
    }

private:
    Xolner_Model_Information& XMI;
    bool running_;
    double mark_ = 0.0;
};

}  // namespace xolner
