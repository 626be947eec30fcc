#include "feasibility/post_triangular_adjustment.hpp"

#include <algorithm>
#include <cmath>

#include "core/vector_printers.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

/// The largest absolute value that a post-triangular variable may take towards `value`: the range of the variables, or
/// the true infinity for the objective and for a slack on a side of its row that has no bound.
double allowed_size(const Xolner_Model_Information& XMI, int column, double value) {
    return is_unlimited_towards(XMI, column, value) ? XMI.RVINFI : XMI.RTMAXV;
}

/// The variable enters its row linearly, so one Newton step removes the residual. The pivot is the row's first element
/// in the row file of the factors.
void solve_row(Xolner_Model_Information& XMI, int position, bool report, Post_Triangular_Adjustment& result) {
    const int row = XMI.RNTO(position);
    const int column = XMI.CBTO(position);
    const double pivot = XMI.AMAT(XMI.RSTR(row));
    const double value = XMI.XSOL(column) - XMI.GRES(row) / pivot;
    result.changed = true;
    XMI.XSOL(column) = value;
    XMI.GRES(row) = 0.0;

    const double limit = allowed_size(XMI, column, value);
    if (std::abs(value) > limit) {
        XMI.XSOL(column) = std::copysign(limit, value);
        if (report) XMI.GRES(row) = (XMI.XSOL(column) - value) * pivot;
        if (result.position == 0) {
            result.position = position;
            result.value = value;
        }
    }
    if (XMI.LSSCAL && !is_slack(XMI, column)) XMI.XUNS(column) = XMI.XSOL(column) * XMI.CSCL(column);
}

void set_value(Xolner_Model_Information& XMI, int column, double value) {
    XMI.XSOL(column) = value;
    if (XMI.LSSCAL && !is_slack(XMI, column)) XMI.XUNS(column) = value * XMI.CSCL(column);
}

/// Forms the residual of the row of a basis position. An objective, or a slack, beyond the range of the variables would
/// swamp the value of its row in the residual, and with it the value that follows, so that row is evaluated with the
/// variable at 0; it is put back if the row cannot be evaluated.
void evaluate_row(Xolner_Model_Information& XMI, int position) {
    const int column = XMI.CBTO(position);
    const double value = XMI.XSOL(column);
    const bool set_aside = is_unlimited_towards(XMI, column, value) && std::abs(value) > XMI.RTMAXV;
    if (set_aside) set_value(XMI, column, 0.0);
    Xorowv(XMI, XMI.RNTO(position));
    if (XMI.failed()) return;
    // The first row has formed the unscaled point, and solve_row keeps it current.
    XMI.Keep_Point = true;
    if (set_aside && XMI.Function_Error) set_value(XMI, column, value);
}

/// The residual beyond which a row is solved: the floor of the Newton tolerance, or less where that would leave more
/// than RTNWTR in the caller's units. The variable enters its row linearly, so the exact solution costs no more.
double largest_residual_kept(const Xolner_Model_Information& XMI, int row) {
    const double scale = XMI.LSSCAL && XMI.CSCL.defined() ? XMI.CSCL(XMI.LJNSTR + row) : 1.0;
    return std::min(XMI.RTNWMJ, XMI.RTNWTR / scale);
}

/// Returns false if the pass had to be given up.
bool solve_rows(Xolner_Model_Information& XMI, bool report, Post_Triangular_Adjustment& result) {
    for (int position = XMI.LKPPTR; position > XMI.LKNPRE; --position) {
        const int row = XMI.RNTO(position);
        XMI.Function_Error = false;
        evaluate_row(XMI, position);
        if (XMI.failed()) return false;

        if (XMI.Function_Error) {
            if (result.position == 0) result.position = -position;
            if (!report) return false;
            XMI.Function_Error = false;
        } else if (std::abs(XMI.GRES(row)) > largest_residual_kept(XMI, row)) {
            solve_row(XMI, position, report, result);
        }
    }
    return true;
}

void report_out_of_range(Xolner_Model_Information& XMI, int column, double value) {
    const double limit = allowed_size(XMI, column, value);
    if (is_slack(XMI, column)) {
        Xoerrw(XMI, column - XMI.LJNSTR, "Free slack becomes too large");
    } else {
        Xoercl(XMI, column, "Free variable becomes too large");
    }
    if (XMI.failed()) return;
    Xonmsg(XMI, Message::free_variable_out_of_range, Delivery::screen, {.P1 = limit, .P2 = value});
    Xonmsg(XMI, Message::hint_change_rtmaxv, Delivery::document_flushed);
}

void trace_adjustment(Xolner_Model_Information& XMI, bool changed) {
    to_document(XMI, Spacing::line, "Adjusting post triangular variables. change=", L(2, changed));
    if (XMI.LOFFS <= 2) return;
    Xopvrl(XMI, XMI.XSOL);
    Xopvrl(XMI, XMI.GRES);
}

}  // namespace

Post_Triangular_Adjustment Xoptad(Xolner_Model_Information& XMI, bool report) {
    Post_Triangular_Adjustment result;
    const bool earlier_error = XMI.Function_Error;
    XMI.Keep_Point = false;
    const bool completed = solve_rows(XMI, report, result);
    XMI.Keep_Point = false;
    if (!completed) return result;
    XMI.Function_Error = earlier_error;

    if (result.position > 0) {
        XMI.LJSTAT = State::out_of_range;
        XMI.LBRANCH = branch::unbounded;
        if (report) report_out_of_range(XMI, XMI.CBTO(result.position), result.value);
    } else if (result.position < 0 && !XMI.LSFERR) {
        if (!earlier_error) {
            Xonmsg(XMI, Message::function_error_posttriangular, Delivery::screen);
            Xonmsg(XMI, Message::hint_turn_off_lspost, Delivery::document_flushed);
        }
        XMI.Function_Error = true;
        XMI.LJSTAT = State::function_errors;
        XMI.LBRANCH = branch::unbounded;
    }

    if (XMI.LOFFS > 0 && XMI.LJPHAS < Phase::feasible && !XMI.failed()) trace_adjustment(XMI, result.changed);
    return result;
}

}  // namespace xolner
