/*
 * Turns the state in which a solve stopped into the two callbacks Status and Solution. OUTPUT
 * first makes sure of work space, then lets Solution_Values convert the solver record in place.
 * The callbacks are handed that record's own vectors, so they must run between convert and
 * restore. A failure along the way skips the callbacks still to come, but not the restore.
 */
#include "interface/solution_report.hpp"

#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "interface/final_status.hpp"
#include "interface/solution_values.hpp"
#include "interface/worst_residuals.hpp"
#include "messages/callback_calls.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

void trace_entry(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::blank_around, "On entry to OUTPUT. Ljstat=", I(4, XMI.LJSTAT),
                " Ljphas=", I(4, XMI.LJPHAS));
    if (!XMI.Model_Read_In) return;
    for (const Real_Vector* vector : {&XMI.GRSL, &XMI.GRES, &XMI.XSOL, &XMI.RHSV}) Xopvrl(XMI, *vector);
}

/// After the work array has run full, the basis factors give up their room, so that the point reached can be reported.
void recover_memory(Xolner_Model_Information& XMI) {
    // Raised before the vectors shrink, because has_room reads this flag afterwards and would
    // otherwise still report the old shortage.
    XMI.LSSPAC = true;
    for (Any_Vector* file : std::initializer_list<Any_Vector*>{&XMI.AMAT, &XMI.BMAT, &XMI.IR, &XMI.IC}) {
        // The change in length is negative: with 120 rows, a vector of 500 elements is changed by
        // -380 and keeps 120.
        if (file->length() > XMI.LJNROW) Xorcha(XMI, *file, XMI.LJNROW - file->length());
    }
    Xorupd(XMI);
}

bool has_room(Xolner_Model_Information& XMI) {
    if (XMI.failed()) return false;
    if (XMI.LSSPAC) return true;
    report_lack_of_memory(XMI, Message::no_memory_for_output);
    return false;
}

/// The slack of an objective row has the opposite sign of the objective.
double objective_value(const Xolner_Model_Information& XMI) {
    if (XMI.RPSOBJ == 0.0) return 0.0;
    // A slack of -42 in the objective row thus gives an objective of 42, while an objective that
    // is a column is taken as it stands.
    return is_slack(XMI, XMI.LJOBJC) ? -XMI.XSOL(XMI.LJOBJC) : XMI.XSOL(XMI.LJOBJC);
}

void send_status(Xolner_Model_Information& XMI, const Final_Status& status, double objective) {
    if (XMI.LOVRKO >= 1) {
        to_document(XMI, Spacing::blank_before, "Status Values from OUTPUT:");
        to_document(XMI, Spacing::line, "Model Status    =", I(10, status.model),
                    " Solver Status=", I(10, status.solver));
        to_document(XMI, Spacing::line, "Iteration Count =", I(10, XMI.LKITER),
                    " Objective Value=", E(20, 12, objective));
    }
    Xomflu(XMI);
    if (XMI.failed()) return;
    const int result = call_status(XMI, status.model, status.solver, XMI.LKITER, objective);
    if (result != 0) Xonmsg(XMI, Message::status_failed, Delivery::screen_flushed, {.P3 = result});
    // Asked again because the message for a nonzero result may itself have put the solve into the
    // failed state.
    if (!XMI.failed()) XMI.Output_Done = true;
}

void send_solution(Xolner_Model_Information& XMI) {
    if (XMI.LOVRKO >= 1) {
        to_document(XMI, Spacing::line, "Solution Values from OUTPUT:");
        Xopvrl(XMI, XMI.XSOL);
        Xopvrl(XMI, XMI.NWK2);
        Xopvjl(XMI, XMI.BSTA);
        Xopvjl(XMI, XMI.ESTA);
    }
    Xomflu(XMI);
    if (XMI.failed()) return;
    // Columns and rows share these vectors, the rows behind the LJNSTR columns: with 5 columns,
    // row 1 is at element 6.
    const int first_slack = XMI.LJNSTR + 1;
    const int result =
        call_solution(XMI, XMI.XSOL.data(), XMI.X1.data(), XMI.BSTA.data(), XMI.ESTA.data(), XMI.NWK2.data(),
                      &XMI.X1(first_slack), &XMI.BSTA(first_slack), &XMI.ESTA(first_slack), XMI.LJOSTR, XMI.LJOROW);
    if (result != 0) Xonmsg(XMI, Message::solution_failed, Delivery::screen_flushed, {.P3 = result});
}

}  // namespace

void OUTPUT(Xolner_Model_Information& XMI) {
    if (XMI.LOVRKO >= 1) trace_entry(XMI);
    if (XMI.LJSTAT == State::no_model || !XMI.Model_Read_In) {
        Xonmsg(XMI, Message::output_before_optimize, Delivery::screen_flushed);
        return;
    }
    if (XMI.LJSTAT == State::illegal_restart) return;
    const Final_Status status = final_status(XMI);

    if (!XMI.LSSPAC) recover_memory(XMI);
    if (XMI.LFLERR > 0) report_worst_residuals(XMI);
    if (!has_room(XMI)) return;
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.BSTA, XMI.LJNCOL);
    temporaries.define(XMI.ESTA, XMI.LJNCOL);
    // The first check covers the recovery, this one the two vectors just defined; nothing has been
    // converted yet, so returning needs no restore.
    if (!has_room(XMI)) return;
    XMI.Solver_Status = status.solver;

    Solution_Values values(XMI, status.stationary, status.NODUAL);
    values.convert();
    if (!XMI.failed()) {
        // Read after the conversion, so in the caller's units, and before the folding, which may
        // move elements of XSOL to their bounds.
        const double objective = objective_value(XMI);
        if (XMI.LJNROW > XMI.LJOROW) values.fold_dual_extension();
        send_status(XMI, status, objective);
    }
    if (!XMI.failed()) send_solution(XMI);
    // Needed after a failed callback too, since scaling and exchanged row bounds would otherwise
    // stay in the record.
    values.restore();
}

}  // namespace xolner
