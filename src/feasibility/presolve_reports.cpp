/*
 * Turns the outcome of the triangular presolve into messages, TriOrd calls and marginals. The
 * reports that number pivots read RNTO and CBTO, which must hold the assigned rows and their
 * columns in order of assignment, and write the numbers to UM for rows and X1 for columns. X1 and
 * UM also serve as scratch marks on the way, so the order of clearing, marking and numbering
 * matters. Callbacks and error reports can themselves fail, which is why several functions test
 * XMI.failed() halfway and leave the rest undone.
 */
#include "feasibility/presolve_reports.hpp"

#include <algorithm>
#include <cmath>

#include "core/vector_printers.hpp"
#include "messages/callback_calls.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

constexpr std::string_view inconsistency = "Inconsistency in pre-triangular part of model.";

/// TriOrd's STAT: the sign of a value of a column (0 for a row without one) that has reached infinity, else 0.
int infinity_sign(const Xolner_Model_Information& XMI, int column, double value) {
    // Column 0 has no bounds to look up, so it is tested first and falls under the RTMAXU limit.
    const bool unlimited = column != 0 && is_unlimited_towards(XMI, column, value);
    if (std::abs(value) < (unlimited ? XMI.RVINFI : XMI.RTMAXU)) return 0;
    return value > 0.0 ? 1 : -1;
}

/// The dual option's rows and columns do not exist for the caller, whose slacks follow its own columns.
void tell_triord(Xolner_Model_Information& XMI, Order_Report mode, int row, int column, double value, double residual,
                 int infinite) {
    // The added columns lie between the caller's last column, LJOSTR, and the first slack, which
    // comes after LJNSTR.
    const bool added = row > XMI.LJOROW || (column > XMI.LJOSTR && column <= XMI.LJNSTR);
    if (!XMI.slots.TriOrd || added) return;
    // Closes the gap left by the added columns. With LJOSTR = 10 and LJNSTR = 12, slack column 13
    // becomes 11, the first one after the caller's own columns.
    if (is_slack(XMI, column)) column -= XMI.LJNSTR - XMI.LJOSTR;

    Xomflu(XMI);
    const int result =
        call_triord(XMI, mode, to_caller_base(XMI, row), to_caller_base(XMI, column), value, residual, infinite);
    if (result != 0) Xonmsg(XMI, Message::triord_failed, Delivery::screen_flushed, {.P3 = result});
}

/// Shows the residual beside the tolerance and, if `suggest_tolerance` and the residual is small, how to accept it.
void explain_residual(Xolner_Model_Information& XMI, int row, bool suggest_tolerance) {
    const double residual = std::abs(XMI.GRES(row));
    // The hint is held back for a residual of RTNWMA or more. When it does follow, the flush is
    // left to it, so that both messages go out together.
    const bool with_hint = suggest_tolerance && residual < XMI.RTNWMA;
    Xonmsg(XMI, Message::pretriangular_residual, with_hint ? Delivery::document : Delivery::document_flushed,
           {.P1 = residual, .P2 = XMI.RTNWTR});
    if (with_hint) Xonmsg(XMI, Message::hint_relax_rtnwtr, Delivery::document_flushed);
}

// Gives a row and its column the same number. Entries of rows and columns without a pivot keep
// what they held, so the caller must clear or fill the vectors first.
void number_all_pivots(Xolner_Model_Information& XMI, int pivots) {
    for (int position = 1; position <= pivots; ++position) {
        XMI.UM(XMI.RNTO(position)) = position;
        XMI.X1(XMI.CBTO(position)) = position;
    }
}

/// Sets UM to 1 for the last pivot's row and for every row that determined a variable of a row so marked.
void mark_ancestors(Xolner_Model_Information& XMI, int pivots) {
    // One backward sweep is enough, because the other variables of a pivot row were determined by
    // earlier pivots. Suppose pivots 1, 2 and 3 determine x, y and z, and row 3 contains x and z.
    // The sweep starts with z marked, row 3 then marks x, pivot 2 is passed over since y is
    // unmarked, and pivot 1 is marked through x.
    if (pivots > 0) XMI.X1(XMI.CBTO(pivots)) = 1.0;
    for (int position = pivots; position >= 1; --position) {
        if (XMI.X1(XMI.CBTO(position)) == 0.0) continue;
        const int row = XMI.RNTO(position);
        XMI.UM(row) = 1.0;
        for (const int entry : row_elements(XMI, row)) XMI.X1(XMI.RCNU(entry)) = 1.0;
    }
    // The column marks have done their work. They are cleared so that the order numbers can be
    // written to X1, while the row marks stay in UM.
    XMI.X1.fill(0.0);
}

/// Minus the number of free variables left in each row, and minus the number of such rows for each free variable.
void show_remaining_counts(Xolner_Model_Information& XMI) {
    // A count below zero is shown as 0, so that a positive marginal can mean nothing but a place
    // in the order.
    for (int row = 1; row <= XMI.LJNROW; ++row) XMI.UM(row) = -std::max(XMI.RCNT(row), 0);
    XMI.X1.fill(0.0);
    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        if (XMI.LW(column) == 0) continue;
        for (const int element : column_elements(XMI, column)) {
            // A free variable in three rows with counts 2, 3 and 0 ends at -2.
            if (XMI.RCNT(XMI.RNUM(element)) > 0) XMI.X1(column) -= 1.0;
        }
    }
}

void print_marginals(Xolner_Model_Information& XMI) {
    Xopvrl(XMI, XMI.X1);
    Xopvrl(XMI, XMI.UM);
}

}  // namespace

void Report_Assignment(Xolner_Model_Information& XMI, int row, int column, double value, double residual) {
    tell_triord(XMI, Order_Report::assignment, row, column, value, residual, infinity_sign(XMI, column, value));
}

void Report_Inconsistent_Row(Xolner_Model_Information& XMI, int row, Message message) {
    // The message also decides whether relaxing the tolerance may be suggested: for a violated row
    // it may, for a row of a square system it would not help.
    const bool violated = message == Message::pretriangular_inconsistent;
    Xonmsg(XMI, message, Delivery::screen);
    XMI.Feasibility_Stop = true;
    explain_residual(XMI, row, violated);
    Xoerrw(XMI, row, violated ? inconsistency : "Equation has no non-fixed variables left.");
}

void report_unsolvable_row(Xolner_Model_Information& XMI, int row, int column, Message message) {
    // TriOrd hears of the failed row before any message is written. If that call fails, the
    // function leaves with Feasibility_Stop untouched.
    Report_Assignment(XMI, row, column, XMI.XSOL(column), XMI.GRES(row));
    if (XMI.failed()) return;

    XMI.Feasibility_Stop = true;
    // For a variable or slack that became too large the limit RTMAXV is what matters, so it is
    // shown in place of the residual.
    if (message == Message::pretriangular_variable_infinite || message == Message::pretriangular_slack_infinite) {
        Xonmsg(XMI, message, Delivery::screen, {.P1 = XMI.RTMAXV});
        Xonmsg(XMI, Message::hint_change_rtmaxv, Delivery::document_flushed);
    } else {
        Xonmsg(XMI, message, Delivery::screen);
        explain_residual(XMI, row, /*suggest_tolerance=*/true);
    }
    Xoerrw(XMI, row, inconsistency);
    if (!is_slack(XMI, column) && !XMI.failed()) Xoercl(XMI, column, inconsistency);
}

void report_failing_chain(Xolner_Model_Information& XMI, int pivots) {
    XMI.LJSTAT = State::presolve_infeasible;
    XMI.X1.fill(0.0);
    XMI.UM.fill(0.0);
    // A recursive model gets its whole order numbered, without a search for the rows behind the
    // failure and without TriOrd calls.
    if (XMI.LSTRIA) return number_all_pivots(XMI, pivots);

    mark_ancestors(XMI, pivots);
    int order = 0;
    for (int position = 1; position <= pivots && !XMI.failed(); ++position) {
        const int row = XMI.RNTO(position);
        const int column = XMI.CBTO(position);
        if (XMI.UM(row) == 0.0) continue;
        // Replaces the mark by a consecutive number within the chain: if pivots 1 and 3 are
        // marked, they get 1 and 2.
        XMI.UM(row) = XMI.X1(column) = ++order;

        const bool last = position == pivots;
        // The earlier rows of the chain count as solved, so what is left of their residuals is
        // dropped from GRES. The last row keeps the residual with which it failed.
        if (!last) XMI.GRES(row) = 0.0;
        // A fixed slack is no free variable, so its row is reported with column 0, like a row
        // without one.
        const bool fixed_slack = is_slack(XMI, column) && is_fixed(XMI, column);
        const double value = XMI.XSOL(column);
        tell_triord(XMI, Order_Report::final_order, row, fixed_slack ? 0 : column, value, XMI.GRES(row),
                    last ? infinity_sign(XMI, column, value) : 0);
    }
}

void report_discontinuity(Xolner_Model_Information& XMI, int element) {
    Xonmsg(XMI, Message::pretriangular_discontinuous, Delivery::screen_flushed);
    XMI.Feasibility_Stop = true;
    Xoerel(XMI, XMI.CNUM(element), XMI.RNUM(element), element, "Equation or derivative appear to be discontinuous");
    if (XMI.failed()) return;
    XMI.LJSTAT = State::presolve_infeasible;
    XMI.X1.fill(0.0);
}

void report_not_recursive(Xolner_Model_Information& XMI, int pivots) {
    XMI.LJSTAT = State::structural_error;
    XMI.Feasibility_Stop = true;
    Xonmsg(XMI, Message::not_recursive, Delivery::screen);
    Xonmsg(XMI, Message::hint_recursive_order, Delivery::document, {.P3 = pivots});
    Xonmsg(XMI, Message::hint_make_model_recursive, Delivery::document_flushed);
    show_remaining_counts(XMI);
    print_marginals(XMI);
    // Overwrites the entries of the assigned rows and columns and leaves the negative counts of
    // the others, so the second printout shows the order found and the part still unsolved side by
    // side.
    number_all_pivots(XMI, pivots);
    print_marginals(XMI);
}

void report_small_recursive_pivot(Xolner_Model_Information& XMI, int element, int pivots) {
    Xoerel(XMI, XMI.CNUM(element), XMI.RNUM(element), element,
           "Pivot too small for triangular model. Value=" + Xogtxt(std::abs(XMI.JACE(element)), 10, 3));
    // The status and the numbering are set only if the element's error report went through.
    if (XMI.failed()) return;
    XMI.LJSTAT = State::structural_error;
    XMI.Feasibility_Stop = true;
    Xonmsg(XMI, Message::not_recursive_small_pivot, Delivery::screen);
    Xonmsg(XMI, Message::hint_recursive_order, Delivery::document_flushed, {.P3 = pivots});
    XMI.X1.fill(0.0);
    number_all_pivots(XMI, pivots);
}

}  // namespace xolner
