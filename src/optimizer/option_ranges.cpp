/*
 * Walks through the integer options and then the real ones, and overwrites a value outside its
 * range with the bound that it crosses. The two lists are run by clamp_options; their entries go
 * through Xochki or Xochkr, which share warn for the message. The record holds the options and
 * also some of the bounds, and a few of those bounds are themselves options clamped further up, so
 * the order of the entries matters. Warnings are ended without a flush, and Xomflu is called once
 * after both lists.
 */
#include "optimizer/option_ranges.hpp"

#include <string>
#include <string_view>

#include "messages/line_store.hpp"

namespace xolner {
namespace {

// Takes the value and the bound as finished text, so that integer and real options share one
// message. `raised` only chooses the wording; the caller changes the option itself. The lines must
// stand between begin_message and end_message.
void warn(Xolner_Model_Information& XMI, std::string_view name, bool raised, const std::string& value,
          const std::string& bound) {
    begin_message(XMI, /*on_screen=*/false);
    write_message_line(XMI, "");
    write_message_line(XMI, format_text(" ** Warning **  The value of ", name, " is out of range."));
    write_message_line(XMI, format_text(X(16), name, raised ? " is increased from " : " is decreased from ", value,
                                        " to ", bound, "."));
    end_message(XMI, /*flush_now=*/false);
}

/// Forces an integer option into its range, with a warning.
void Xochki(Xolner_Model_Information& XMI, int& value, int low, int high, std::string_view name) {
    // Both ends of the range are allowed: with the range 2 to 8, the values 2 and 8 pass silently,
    // while 9 is reported and becomes 8.
    const bool too_low = value < low;
    if (!too_low && value <= high) return;
    const int bound = too_low ? low : high;
    warn(XMI, name, too_low, Xoitxt(value), Xoitxt(bound));
    value = bound;
}

/// Forces a real option into its range, with a warning.
void Xochkr(Xolner_Model_Information& XMI, double& value, double low, double high, std::string_view name) {
    // Written as a negated comparison because a NaN fails every ordered comparison. With `value <
    // low` a NaN would not count as too low and would be set to the high bound instead, with a
    // message that it was decreased.
    const bool too_low = !(value >= low);
    if (!too_low && value <= high) return;
    const double bound = too_low ? low : high;
    // The text of the old value has to be made before the assignment below, or the warning would
    // show the bound twice.
    warn(XMI, name, too_low, Xogtxt(value, 18, 8), Xogtxt(bound, 18, 8));
    value = bound;
}

// In both lists an option that bounds another comes before it.

void clamp_integer_options(Xolner_Model_Information& XMI) {
    Xochki(XMI, XMI.LFBLCK, 2, 8, "LFBLCK");
    // Rounds an odd value down to an even one, without a warning: 7 becomes 6. It follows the
    // clamp, whose low bound of 2 is even, so the result stays between 2 and 8.
    XMI.LFBLCK -= XMI.LFBLCK % 2;
    Xochki(XMI, XMI.LFBSLP, 0, 100, "LFBSLP");
    Xochki(XMI, XMI.LFBSQP, 0, 100, "LFBSQP");
    Xochki(XMI, XMI.LFSQPS, 1, 25, "LFSQPS");
    Xochki(XMI, XMI.LFXON3, 0, 100, "LFXON3");
    Xochki(XMI, XMI.LFSHRT, 2, XMI.Integer_Limit, "LFSHRT");
    Xochki(XMI, XMI.LFDEGI, 0, XMI.Integer_Limit, "LFDEGI");
    Xochki(XMI, XMI.LFDERR, 1, XMI.Integer_Limit, "LFDERR");
    Xochki(XMI, XMI.LFEERR, 0, XMI.Integer_Limit, "LFEERR");
    Xochki(XMI, XMI.LFEMSG, 1, XMI.Integer_Limit, "LFEMSG");
    Xochki(XMI, XMI.LFILOG, 1, XMI.Integer_Limit, "LFILOG");
    // The upper bound is LFILOG as clamped just above. If LFILOG came in as 0 it is now 1, and an
    // LFILOS of 5 then falls to 1. In the opposite order LFILOS could stay above LFILOG.
    Xochki(XMI, XMI.LFILOS, 1, XMI.LFILOG, "LFILOS");
    Xochki(XMI, XMI.LFITER, 0, XMI.Integer_Limit, "LFITER");
    Xochki(XMI, XMI.LFLERR, 0, XMI.LJNROW, "LFLERR");
    Xochki(XMI, XMI.LFMIDL, 1, 10, "LFMIDL");
    Xochki(XMI, XMI.LFMAXP, 1, XMI.Integer_Limit, "LFMAXP");
    Xochki(XMI, XMI.LFMARK, 256, XMI.Integer_Limit, "LFMARK");
    Xochki(XMI, XMI.LFRSCN, 10, XMI.Integer_Limit, "LFRSCN");
    Xochki(XMI, XMI.LFMXNS, 0, XMI.Integer_Limit, "LFMXNS");
    Xochki(XMI, XMI.LFMXQN, 1, XMI.Integer_Limit, "LFMXQN");
    Xochki(XMI, XMI.LFMXST, 1, XMI.Integer_Limit, "LFMXST");
    Xochki(XMI, XMI.LFNICR, 2, XMI.Integer_Limit, "LFNICR");
    Xochki(XMI, XMI.LFNOUI, 1, XMI.Integer_Limit, "LFNOUI");
    Xochki(XMI, XMI.LFNUPD, 10, XMI.Integer_Limit, "LFNUPD");
    Xochki(XMI, XMI.LFNSUP, 5, XMI.Integer_Limit, "LFNSUP");
    Xochki(XMI, XMI.LFNWIT, 4, 100, "LFNWIT");
    Xochki(XMI, XMI.LFNWMJ, 1, XMI.Integer_Limit, "LFNWMJ");
    Xochki(XMI, XMI.LFONEB, 1, 50, "LFONEB");
    Xochki(XMI, XMI.LFONEW, 1, 50, "LFONEW");
    Xochki(XMI, XMI.LFRINL, 0, 20, "LFRINL");
    Xochki(XMI, XMI.LFRINQ, 0, 20, "LFRINQ");
    Xochki(XMI, XMI.LFRINS, 0, 20, "LFRINS");
    Xochki(XMI, XMI.LFSCAL, 1, XMI.Integer_Limit, "LFSCAL");
    Xochki(XMI, XMI.LFSLOP, 1, 100, "LFSLOP");
    Xochki(XMI, XMI.LFSTAL, 2, XMI.Integer_Limit, "LFSTAL");
    Xochki(XMI, XMI.LFSLIM, 50, XMI.Integer_Limit, "LFSLIM");
    Xochki(XMI, XMI.LFTEST, 10, XMI.Integer_Limit, "LFTEST");
    Xochki(XMI, XMI.LKDEBG, -1, XMI.Integer_Limit, "LKDEBG");
    Xochki(XMI, XMI.LMDEBG, 0, 1, "LMDEBG");
    Xochki(XMI, XMI.LMNDIA, 0, 1, "LMNDIA");
    Xochki(XMI, XMI.LMMXSF, 0, 1, "LMMXSF");
    Xochki(XMI, XMI.LMMXST, 0, 1, "LMMXST");
    Xochki(XMI, XMI.LMSCAL, 0, 2, "LMSCAL");
}

void clamp_real_options(Xolner_Model_Information& XMI) {
    Xochkr(XMI, XMI.RT2NRM, 1e-4, 0.1, "RT2NRM");
    Xochkr(XMI, XMI.RV2MXS, 100.0, 1e6, "RV2MXS");
    // Here and below, bounds such as RTEPS0, RTEPSM and RVINFI are read from the record, so they
    // must be set before the options are clamped.
    Xochkr(XMI, XMI.RTBND1, XMI.RTEPS0, 1e-5, "RTBND1");
    Xochkr(XMI, XMI.RTBNDT, XMI.RTEPS0, 1e-5, "RTBNDT");
    Xochkr(XMI, XMI.RTDCND, 100.0, XMI.RVINFI, "RTDCND");
    Xochkr(XMI, XMI.RTDOBW, 0.05, 0.95, "RTDOBW");
    Xochkr(XMI, XMI.RTERRF, 0.01, 0.99, "RTERRF");
    Xochkr(XMI, XMI.RTGLRD, 0.2, 0.98, "RTGLRD");
    Xochkr(XMI, XMI.RTGLSL, 0.2, 0.99, "RTGLSL");
    Xochkr(XMI, XMI.RTGRDR, 0.6, 0.98, "RTGRDR");
    Xochkr(XMI, XMI.RTIPVA, XMI.RTEPS0, 0.001, "RTIPVA");
    Xochkr(XMI, XMI.RTIPVR, 1e-4, 0.9, "RTIPVR");
    Xochkr(XMI, XMI.RTLCND, 1e6, XMI.RVINFI, "RTLCND");
    Xochkr(XMI, XMI.RTMAXJ, 1e4, XMI.RVINFI, "RTMAXJ");
    Xochkr(XMI, XMI.RTMAXS, 1.0, 1e10, "RTMAXS");
    Xochkr(XMI, XMI.RTMAXV, 1e5, XMI.RVINFI, "RTMAXV");
    Xochkr(XMI, XMI.RTMINJ, 1e-7, 0.001, "RTMINJ");
    Xochkr(XMI, XMI.RTMINS, 1e-10, 1.0, "RTMINS");
    Xochkr(XMI, XMI.RTMXJ2, 1.0, XMI.RVINFI, "RTMXJ2");
    Xochkr(XMI, XMI.RTNWMA, 1e-6, 0.01, "RTNWMA");
    Xochkr(XMI, XMI.RTNWMI, XMI.RTEPS0 / 10, 1e-5, "RTNWMI");
    Xochkr(XMI, XMI.RTNWTR, XMI.RTEPS0, 1e-4, "RTNWTR");
    Xochkr(XMI, XMI.RTOBJD, 0.01, 0.9, "RTOBJD");
    Xochkr(XMI, XMI.RTOBJF, 1e-5, 0.1, "RTOBJF");
    Xochkr(XMI, XMI.RTOBJL, XMI.RTEPS0, 1e-5, "RTOBJL");
    Xochkr(XMI, XMI.RTOBJN, 1e-5, 0.05, "RTOBJN");
    Xochkr(XMI, XMI.RTOBJR, XMI.RTEPS0 / 10, 1e-6, "RTOBJR");
    Xochkr(XMI, XMI.RTONED, 0.05, 0.8, "RTONED");
    Xochkr(XMI, XMI.RTPIVA, XMI.RTEPSM, 1e-7, "RTPIVA");
    Xochkr(XMI, XMI.RTPIVR, 0.001, 0.9, "RTPIVR");
    Xochkr(XMI, XMI.RTPIVU, 0.001, 0.9, "RTPIVU");
    Xochkr(XMI, XMI.RTREDG, XMI.RTEPS0, 1.0, "RTREDG");
    Xochkr(XMI, XMI.RTSFC1, 0.01, 0.95, "RTSFC1");
    Xochkr(XMI, XMI.RTSFC2, 0.5, 0.999, "RTSFC2");
    Xochkr(XMI, XMI.RTSFC3, 0.1, 0.95, "RTSFC3");
    Xochkr(XMI, XMI.RVCFNB, 0.5, 1.0, "RVCFNB");
    Xochkr(XMI, XMI.RVDLIM, 0.1, 0.75, "RVDLIM");
    Xochkr(XMI, XMI.RVLUFC, 1.05, 3.0, "RVLUFC");
    Xochkr(XMI, XMI.RVNLMX, 0.001, 0.3, "RVNLMX");
    Xochkr(XMI, XMI.RVNLWG, 1.0, 100.0, "RVNLWG");
    Xochkr(XMI, XMI.RVPLIM, 1.1, 100.0, "RVPLIM");
    Xochkr(XMI, XMI.RVSTLM, 2.0, 100.0, "RVSTLM");
    Xochkr(XMI, XMI.RVSTLN, 0.3, 95.0, "RVSTLN");
    Xochkr(XMI, XMI.RVULIM, 0.001, 0.1, "RVULIM");
    Xochkr(XMI, XMI.RVHESS, 1.0, XMI.RVINFI, "RVHESS");
    Xochkr(XMI, XMI.RVSPAC, 1.5, XMI.RVINFI, "RVSPAC");
    Xochkr(XMI, XMI.RVWINI, 0.001, 0.999, "RVWINI");
    // Keeps RTMINA at least a factor of ten below RTPIVA, and therefore needs RTPIVA in its final
    // form. If RTPIVA was lowered to 1e-7 above, RTMINA can be 1e-8 at most.
    Xochkr(XMI, XMI.RTMINA, 1e-30, XMI.RTPIVA / 10, "RTMINA");
    // RTPIVA serves as the low bound here, so RTPIVT never ends below it. With RTPIVA at 1e-7, an
    // RTPIVT of 1e-9 is raised to 1e-7.
    Xochkr(XMI, XMI.RTPIVT, XMI.RTPIVA, 0.001, "RTPIVT");
}

}  // namespace

void clamp_options(Xolner_Model_Information& XMI) {
    clamp_integer_options(XMI);
    clamp_real_options(XMI);
    if (XMI.Message_Count > 0) Xomflu(XMI);
}

}  // namespace xolner
