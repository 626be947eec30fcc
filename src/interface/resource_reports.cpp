/*
 * Writes the time, memory and call statistics of a solve to the document, reading counters kept in
 * XMI and setting none itself. Each function puts its layout into a local lambda, so that its rows
 * share one format, and then decides which rows apply. Where a figure is a quotient, the divisor
 * has a floor, so a solve without calls or measurable time still gets a report.
 */
#include "interface/resource_reports.hpp"

#include <algorithm>

#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "record/arithmetic.hpp"

namespace xolner {

void print_time_use(Xolner_Model_Information& XMI, double total_seconds) {
    // The floor of 0.001 seconds keeps a zero total from dividing. With 0.5 of 2 seconds the share
    // is 0.5 / 2 * 100 = 25 percent; below the floor, shares come out smaller than the true ones.
    const auto print_share = [&](Message message, double seconds) {
        Xonmsg(XMI, message, Delivery::document, {.P1 = seconds, .P2 = seconds / std::max(total_seconds, 0.001) * 100});
    };
    Xonmsg(XMI, Message::time_total, Delivery::document, {.P1 = total_seconds});
    print_share(Message::time_in_functions, XMI.FDEval_Fnc_Time);
    print_share(Message::time_in_derivatives, XMI.FDEval_Drv_Time);
    // A second-derivative callback gets a row only if it is in use and has been called at least
    // once.
    if (XMI.Use_2DLagr && XMI.LK2DLG > 0) print_share(Message::time_in_hessians, XMI.RV2DLG);
    if (XMI.Use_2DDir && XMI.LK2DDR > 0) print_share(Message::time_in_directional_derivatives, XMI.RV2DDR);
    Xonmsg(XMI, Message::end_of_timing_report, Delivery::document_flushed);
}

void Print_Memory_Use(Xolner_Model_Information& XMI) {
    constexpr double megabytes_per_word = word_size / 1048576.0;
    const auto print = [&](Spacing spacing, const char* label, double words, double words_in_megabyte_figure) {
        to_document(XMI, spacing, label, I(9, to_integer(words)),
                    " double words  =", F(7, 2, words_in_megabyte_figure * megabytes_per_word), " Mbytes");
    };
    // The word count is printed from the integer, but the megabyte figure goes through single
    // precision, which is exact only up to 16777216 words; 16777217 would count as 16777216 there.
    print(Spacing::blank_before, " Work length =", XMI.Reported_Length, static_cast<float>(XMI.Reported_Length));
    print(Spacing::line, "    Estimate =", XMI.Work_Size_Estimate, XMI.Work_Size_Estimate);
    print(Spacing::blank_after, "    Max used =", XMI.Work_Max_Used, static_cast<float>(XMI.Work_Max_Used));
}

void print_call_statistics(Xolner_Model_Information& XMI) {
    const auto print = [&](Spacing spacing, const char* label, int width, int calls, double seconds) {
        // With no calls the divisor is 1, so the time itself is shown; 6 seconds in 4 calls give
        // 1.5.
        to_document(XMI, spacing, label, I(width, calls), " Time:", F(11, 3, seconds),
                    " T/C:", E(14, 4, seconds / std::max(calls, 1)));
    };
    if (XMI.LORHES > 0) {
        print(Spacing::line, " Statistics for XORINT Calls:", 7, XMI.LKXORC, XMI.RVXORT);
        print(Spacing::line, " Statistics for XORADD Calls:", 7, XMI.LKCADD, XMI.RVTADD);
        print(Spacing::line, " Statistics for XORSUB Calls:", 7, XMI.LKCSUB, XMI.RVTSUB);
        print(Spacing::line, " Statistics for XORPRD Calls:", 7, XMI.LKCPRD, XMI.RVTPRD);
        print(Spacing::line, " Statistics for XORSOL Calls:", 7, XMI.LKCSOL, XMI.RVTSOL);
        print(Spacing::line, " Statistics for XORMUL Calls:", 7, XMI.LKCMUL, XMI.RVTMUL);
        print(Spacing::line, " Statistics for XODLCL Calls:", 7, XMI.LKCDLC, XMI.RVTDLC);
    }
    // Independent of the LORHES rows: either block can appear alone, and with both options off
    // nothing is written.
    if (XMI.DOHESS) {
        to_document(XMI, Spacing::line, " Timing for Function Evaluations:");
        print(Spacing::blank_before, " Statistics for FDEval-Fnc Calls:", 9, XMI.FDEval_Fnc_Calls, XMI.FDEval_Fnc_Time);
        print(Spacing::line, " Statistics for FDEval-Drv Calls:", 9, XMI.FDEval_Drv_Calls, XMI.FDEval_Drv_Time);
        print(Spacing::line, " Statistics for 2DDir      Calls:", 9, XMI.LK2DDR, XMI.RV2DDR);
        print(Spacing::blank_after, " Statistics for 2DLagr     Calls:", 9, XMI.LK2DLG, XMI.RV2DLG);
    }
}

}  // namespace xolner
