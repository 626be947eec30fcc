/*
 * Turns the state of phase 0 into log lines, calls of Progress and traces. The functions for a
 * point or an iteration build their line through write_log_line, which first puts out the headers,
 * and then hand the same figures to Progress. They read the record as it stands, so RVGLCM, RVOBJO
 * and LKNINF must be up to date before the call.
 */
#include "feasibility/feasibility_log.hpp"

#include <algorithm>

#include "core/vector_printers.hpp"
#include "messages/error_reports.hpp"
#include "messages/iteration_log.hpp"
#include "messages/line_store.hpp"
#include "model/model_reports.hpp"

namespace xolner {
namespace {

// LFILOG must not be zero. With LFILOG at 10, iterations 0, 10 and 20 go to the screen.
bool due_on_screen(const Xolner_Model_Information& XMI) {
    return XMI.LKITER % XMI.LFILOG == 0;
}

/// One line of the log, under the headers that are due.
template <class... Items>
void write_log_line(Xolner_Model_Information& XMI, bool on_screen, const Items&... items) {
    Xohddc(XMI);
    if (on_screen) {
        Xohdsc(XMI);
        to_both(XMI, Spacing::line, I(7, XMI.LKITER), I(4, XMI.LJPHAS), items...);
    } else {
        to_document(XMI, Spacing::line, I(7, XMI.LKITER), I(4, XMI.LJPHAS), items...);
    }
}

void call_progress_with(Xolner_Model_Information& XMI, int relaxed_rows, double infeasibility) {
    Xoprog(XMI, {{XMI.LKITER, static_cast<int>(XMI.LJPHAS), relaxed_rows}, {infeasibility}}, XMI.XSOL);
}

void log_point(Xolner_Model_Information& XMI, bool on_screen, std::string_view label) {
    // Progress gets a fixed 0 for the relaxed rows and RVGLCM alone, without the slack residuals
    // in RVOBJO.
    write_log_line(XMI, on_screen, X(6), E(18, 10, XMI.RVGLCM), label);
    call_progress_with(XMI, 0, XMI.RVGLCM);
}

}  // namespace

void log_starting_point(Xolner_Model_Information& XMI) {
    log_point(XMI, due_on_screen(XMI), XMI.LKITER == 0 ? " (Input point)" : "");
}

void log_presolved_point(Xolner_Model_Information& XMI) {
    if (XMI.LSPRET || XMI.LSPOST) {
        // The count grows by one for each extra line that goes to the screen here.
        XMI.Screen_Header_Count += 2;
        to_both(XMI, Spacing::line, X(32), "Pre-triangular equations:", I(9, XMI.LKNPRE));
        to_both(XMI, Spacing::line, X(32), "Post-triangular equations:", I(8, XMI.LKPOST));
    }
    if (XMI.LSTCRS) {
        ++XMI.Screen_Header_Count;
        to_both(XMI, Spacing::line, X(32), "Crash-triangular equations:", I(7, XMI.LKCRSH));
    }
    log_point(XMI, /*on_screen=*/true, " (After pre-processing)");
}

void log_scaled_point(Xolner_Model_Information& XMI) {
    log_point(XMI, /*on_screen=*/true, " (After scaling)");
}

void log_newton_iteration(Xolner_Model_Information& XMI) {
    // A relaxed row has its violation in RVOBJO, so the sum covers both kinds: 3.0 in the core and
    // 0.5 on slacks show as 3.5.
    const double infeasibility = XMI.RVGLCM + XMI.RVOBJO;
    write_log_line(XMI, due_on_screen(XMI), I(6, XMI.LKNINF), E(18, 10, infeasibility), X(14), E(8, 1, XMI.RVTHMX),
                   X(4), L(3, XMI.LSMXST), L(3, XMI.LSONWL));
    call_progress_with(XMI, XMI.LKNINF, infeasibility);
}

void log_last_iteration(Xolner_Model_Information& XMI) {
    if (due_on_screen(XMI)) return;
    Xohdsc(XMI);
    // The ten blanks stand for the phase and the relaxed rows, 4 + 6 columns, so that the sum
    // lines up with the other lines.
    to_screen(XMI, Spacing::line, I(7, XMI.LKITER), X(10), E(18, 10, XMI.RVGLCM));
}

void trace_residuals(Xolner_Model_Information& XMI, std::string_view core_label, std::string_view slack_label) {
    if (XMI.LOFFS <= 0) return;
    to_document(XMI, Spacing::line, core_label, E(20, 10, XMI.RVGLCM));
    to_document(XMI, Spacing::line, slack_label, E(20, 10, XMI.RVOBJO), ", Number=", I(5, XMI.LKNINF));

    if (XMI.LOFFS <= 1) return;
    const auto worst = Xomxrs(XMI);
    // RTMINA keeps the divisor from zero when no residual is left. A worst residual of 2 in a sum
    // of 8 gives 25%.
    const double share = 100.0 * worst.residual / std::max(XMI.RVGLCM, XMI.RTMINA);
    to_document(XMI, Spacing::line, "Largest residual=", E(20, 10, worst.residual), " in row", I(6, worst.residual_row),
                " =", F(5, 1, share), "%");
    Xorwif(XMI, worst.residual_row, Row_Step::by_variable, XMI.X2);

    if (XMI.LOFFS <= 2) return;
    Xopvrl(XMI, XMI.XSOL);
    Xopvrl(XMI, XMI.GRES);
    Xopvjl(XMI, XMI.IFSL);
}

}  // namespace xolner
