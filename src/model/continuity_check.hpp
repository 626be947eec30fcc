// Tells a wrong derivative from a function that is not smooth, for the derivative debugger.
#pragma once

#include "model/fdeval_calls.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// What a run of the debugger shares with the continuity test.
struct Debugger_Run {
    Debugger_Run(Xolner_Model_Information& record, Real_Vector& point, bool point_is_unscaled_copy)
        : XMI(record), x(point), scaled(point_is_unscaled_copy), calls{record, point} {}

    /// The value of the row under test, at x as it stands.
    double evaluate();
    /// Sends the heading of significant errors, unless that has been done.
    void send_heading();

    Xolner_Model_Information& XMI;
    Real_Vector& x;  // in the caller's units
    bool scaled;     // x is XUNS; otherwise it is XSOL itself
    FDEval_Calls calls;
    int row = 0;           // under test
    int column_count = 0;  // of its nonlinear variables, which are listed in JCNM
    int errors = 0;        // counted against LFDERR
    bool heading_sent = false;
};

/// Samples the row under test at 11 close values of one variable, and looks for a jump in the function or in its
/// derivative. Reports and counts what it finds, and returns whether there was anything. x is left as it was.
bool Xocont(Debugger_Run& run, int column, int position);

}  // namespace xolner
