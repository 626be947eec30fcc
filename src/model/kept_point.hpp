// The time limit between the calls of FDEval, and the last complete point at which a solve that meets it ends.
//
// A call of FDEval may take long, and a pass over the rows makes thousands of them, so the limit is tested before each
// call while INPUT evaluates the starting point and while OPTIMIZE runs. Once it has passed, no call is made: the
// routines unwind as after a fatal error, because Termination_Code is `stopped_between_calls` and XMI.failed() holds.
// The point where they stop is a trial point, or one whose rows are only partly evaluated. The solve ends instead at
// the last point whose rows were all evaluated, which the phases keep at their checkpoints: the start, the stages of
// phase 0 and each test of the limits in the main loop.
#pragma once

#include "messages/wall_clock.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Reads the clock for time_limit_passed.
bool read_clock_before_call(Xolner_Model_Information& XMI);

/// Whether the time limit has passed, tested before a call of FDEval while the test is armed. Once it has passed it
/// stays so, and the clock is not read again. A call that takes long has a reading of its own. Cheap calls share one,
/// up to 16 of them within a millisecond, so that the clock costs next to nothing even then.
inline bool time_limit_passed(Xolner_Model_Information& XMI) {
    Time_Limit_Memory& limit = XMI.time_limit;
    if (limit.passed) return true;
    if (!limit.armed || --limit.calls_to_next_reading > 0) return false;
    return read_clock_before_call(XMI);
}

/// Turns the test of the time limit before each call of FDEval on or off for its lifetime, and then back to what it
/// was.
class Time_Limit_Setting {
public:
    Time_Limit_Setting(Xolner_Model_Information& record, bool armed)
        : XMI(record), was_armed_(record.time_limit.armed) {
        XMI.time_limit.armed = armed;
        if (armed) XMI.time_limit.calls_to_next_reading = 0;  // the first call has a reading
    }
    ~Time_Limit_Setting() { XMI.time_limit.armed = was_armed_; }
    Time_Limit_Setting(const Time_Limit_Setting&) = delete;
    Time_Limit_Setting& operator=(const Time_Limit_Setting&) = delete;

private:
    Xolner_Model_Information& XMI;
    bool was_armed_;
};

/// Arms the test of the time limit before each call of FDEval, for its lifetime.
class Time_Limit_Watch : public Time_Limit_Setting {
public:
    explicit Time_Limit_Watch(Xolner_Model_Information& record) : Time_Limit_Setting(record, /*armed=*/true) {}
};

/// Suspends the test for its lifetime. An ending that a limit or a stop has brought between two steps completes its
/// point by a few calls, as the ending at the kept point does; cut short, it would end at an older point instead.
class Time_Limit_Pause : public Time_Limit_Setting {
public:
    explicit Time_Limit_Pause(Xolner_Model_Information& record) : Time_Limit_Setting(record, /*armed=*/false) {}
};

/// Whether the time limit has passed between two calls and unwinds the routines.
inline bool stopped_by_time_limit(const Xolner_Model_Information& XMI) {
    return XMI.Termination_Code == stopped_between_calls;
}

/// Ends the unwinding: the routines go on, and meet the limit again at their next call of FDEval.
inline void end_unwinding(Xolner_Model_Information& XMI) {
    XMI.time_limit.passed = false;
    if (stopped_by_time_limit(XMI)) XMI.Termination_Code = 0;
}

/// Keeps XSOL and GRES, whose rows have all been evaluated there, and the state with which a solve that meets the
/// limit before the next checkpoint ends.
void keep_complete_point(Xolner_Model_Information& XMI, State state);

/// Keeps the starting point before any of its rows has been evaluated: their residuals are not known.
void keep_unevaluated_start(Xolner_Model_Information& XMI);

/// Ends the unwinding after the limit has passed between two calls, and puts back the kept point and its phase, and
/// after the first phase whether its residuals were the point's own (LSGRES), which a checkpoint may keep when a move
/// has made them out of date. The next OPTIMIZE, also after SAVE and RESTART, starts the search for a feasible point
/// afresh from there. Returns the state with which the solve ends.
State return_to_kept_point(Xolner_Model_Information& XMI);

}  // namespace xolner
