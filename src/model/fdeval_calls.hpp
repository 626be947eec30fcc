// Single calls of FDEval, as the evaluation routines and the debugger make them.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Whether FDEval is asked for the value of this row. The rows that the dual option adds do not exist for the caller.
inline bool caller_evaluates(const Xolner_Model_Information& XMI, int row) {
    return XMI.FUNC(row) != 0 || (XMI.FV_For_All && row <= XMI.LJOROW);
}

/// Whether FDEval is given XUNS, formed anew, in place of XSOL.
inline bool point_needs_unscaling(const Xolner_Model_Information& XMI) {
    return XMI.LSSCAL && !XMI.Keep_Point;
}

/// A series of calls at the point `x` that share one error count. A result that is NaN counts as an error. A callback
/// that fails is reported, and leaves XMI.failed() set. So does the time limit, once it has passed before a call, which
/// is then not made.
struct FDEval_Calls {
    /// The value of a row. `columns` and `column_count` are passed on, although FDEval has no use for them.
    void value(int row, double& g, const int* columns, int column_count);
    /// The derivatives of a row into JACR, for the `column_count` variables that Xojcol has listed in JCNM.
    void derivatives(int row, int column_count);

    /// Whether the series has to end.
    bool stopped() const { return error_count != 0 || XMI.failed(); }

    Xolner_Model_Information& XMI;
    const Real_Vector& x;
    int ignore_errors = 0;
    bool new_point = true;
    int error_count = 0;
    double discarded_value = 1.0;  // G of the derivative calls, which need not set it
};

}  // namespace xolner
