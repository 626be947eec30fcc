/*
 * Builds the iteration line from the solver's current state and sends it to the document, and to
 * the screen on request. Before each line a counter for that destination decides whether headers
 * are due, and the elapsed time may go above them. Xoitlg drives all this, then passes the same
 * figures to Progress.
 */
#include "messages/iteration_log.hpp"

#include <string>

#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"

namespace xolner {
namespace {

// Lines from one header to the next.
constexpr int screen_page = 10;
constexpr int document_page = 20;

constexpr double seconds_between_times = 30.0;
constexpr double nearly_full_step = 0.99;

const char* header_text(const Xolner_Model_Information& XMI) {
    if (XMI.LJPHAS == Phase::feasible) {
        return XMI.LSDWGT ? "   Iter Phase Ninf     Objective     RGmax    NSB   Step InItr MX OK Dualw"
                          : "   Iter Phase Ninf     Objective     RGmax    NSB   Step InItr MX OK";
    }
    return XMI.LSDWGT ? "   Iter Phase Ninf   Infeasibility   RGmax    NSB   Step InItr MX OK Dualw"
                      : "   Iter Phase Ninf   Infeasibility   RGmax    NSB   Step InItr MX OK";
}

using Line_Writer = void (*)(Xolner_Model_Information&, Spacing);

void write_header_when_due(Xolner_Model_Information& XMI, Line_Writer write, int page, int& count, double& time_shown) {
    // A header resets the count to 0, so with a page of 10 the next nine lines return here and the
    // tenth gets headers.
    if (++count < page) return;
    count = 0;

    const double seconds = Xoclel(XMI);
    // Time is checked only when headers are due. If it was last shown at 100 seconds, headers at
    // 125 omit it and headers at 131 show it.
    if (time_shown + seconds_between_times < seconds) {
        set_line_buffer(XMI, {"   Elapsed time", F(11, 1, seconds), " seconds."});
        write(XMI, Spacing::line);
        time_shown = seconds;
    }
    set_line_buffer(XMI, {header_text(XMI)});
    write(XMI, Spacing::blank_before);
}

/// Phases 1 and 2 show as 1 and 3 with a first-order direction, and else as 2 and 4.
int displayed_phase(const Xolner_Model_Information& XMI) {
    return 2 * static_cast<int>(XMI.LJPHAS) - (is_first_order(XMI.LMSMOD) ? 1 : 0);
}

/// The columns Step, InItr, MX and OK.
std::string step_columns(const Xolner_Model_Information& XMI) {
    // The 18 blanks equal the widths 8 + 5 + 2 + 3 of the columns below, which keeps a following
    // Dualw in place.
    if (XMI.LJSTAT >= State::slow_progress) return format_text(X(18));  // the optimization has ended: no step

    const bool slp = XMI.LMSMOD == Mode::slp;
    // The SLP count takes precedence, and the field stays blank when neither method is in use.
    const Field inner_iterations = slp || XMI.Sqp_Iteration ? I(5, slp ? XMI.LKSLPI : XMI.LKSQPI) : X(5);
    // While infeasible, an SLP step of 0.99 or more also counts as maximal.
    const bool maximal = XMI.LSMXST || (slp && XMI.LJPHAS == Phase::infeasible && XMI.RVTHOP >= nearly_full_step);
    return format_text(E(8, 1, XMI.RVTHOP), inner_iterations, L(2, maximal), L(3, XMI.LSONWL));
}

}  // namespace

void Xohdsc(Xolner_Model_Information& XMI) {
    write_header_when_due(XMI, Xoprsc, screen_page, XMI.Screen_Header_Count, XMI.Screen_Time_Shown);
}

void Xohddc(Xolner_Model_Information& XMI) {
    write_header_when_due(XMI, Xoprdc, document_page, XMI.Document_Header_Count, XMI.Document_Time_Shown);
}

void request_log_headers(Xolner_Model_Information& XMI) {
    // Any count this high passes the page test at the next line, whose headers then restart the
    // count.
    XMI.Screen_Header_Count = screen_page + 1;
    request_document_header(XMI);
}

void request_document_header(Xolner_Model_Information& XMI) {
    XMI.Document_Header_Count = document_page + 1;
}

void Xoitlg(Xolner_Model_Information& XMI, bool on_screen, View<const double> point, double& last_time) {
    const bool infeasible = XMI.LJPHAS == Phase::infeasible;
    // The sign gives the objective in the caller's sense. A sum of infeasibilities has no such
    // sense and is left alone.
    const double value = XMI.LJPHAS == Phase::feasible ? XMI.RVOBJO * XMI.Minimize_Sign : XMI.RVOBJO;
    const int phase = displayed_phase(XMI);
    ++XMI.LKITER;

    // Headers use the same line buffer, so they must be written before the iteration's own line is
    // set.
    Xohddc(XMI);
    if (on_screen) Xohdsc(XMI);
    set_line_buffer(
        XMI, {I(7, XMI.LKITER), I(4, phase), infeasible ? I(6, XMI.LKNINF) : X(6), E(18, 10, value),
              E(8, 1, XMI.RVRGRM), I(6, XMI.LKASUP), step_columns(XMI), XMI.LSDWGT ? E(10, 3, XMI.RVWEIG) : X(0)});
    if (on_screen) {
        Xoprbt(XMI, Spacing::line);
    } else {
        Xoprdc(XMI, Spacing::line);
    }

    const Progress_Report report{.integers = {XMI.LKITER, phase, XMI.LKNINF, XMI.LKASUP, XMI.LKASUP},
                                 .reals = {infeasible ? value : 0.0, infeasible ? 0.0 : value, XMI.RVRGRM}};
    Xoprog(XMI, report, point);
    // The count is cleared after step_columns has shown it, so the next line starts from zero.
    XMI.LKSLPI = 0;

    if (XMI.LOXLNR > 0) {
        const double seconds = Xoclel(XMI);
        to_document(XMI, Spacing::blank_before, "Iteration time:", F(8, 3, seconds - last_time), " Seconds");
        // The reading moves on only when a time line is written, so each one covers the span since
        // the one before.
        last_time = seconds;
    }
}

}  // namespace xolner
