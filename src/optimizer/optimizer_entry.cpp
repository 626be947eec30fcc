/*
 * Checks and completes the record before the optimization starts. prepare_optimization rejects a
 * missing model or an illegal state, brings the options into range, supplies scaling vectors where
 * they are needed, and derives the working tolerances from the options. It returns false when the
 * search must not start; a refusal also sets LBRANCH to a major error, while a failure or a lack
 * of space is left in the record's own flags.
 */
#include "optimizer/optimizer_entry.hpp"

#include <algorithm>
#include <utility>

#include "core/vector_services.hpp"
#include "core/vector_stack.hpp"
#include "messages/numbered_messages.hpp"
#include "model/model_vectors.hpp"
#include "optimizer/final_status.hpp"
#include "optimizer/option_ranges.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

/// Provides the vectors of the scaling, with unit factors, when it was switched on after INPUT. May clear LSSPAC.
void provide_scaling_vectors(Xolner_Model_Information& XMI) {
    // The pairs hold references, so defining a vector through this list defines the one in the
    // record.
    const std::pair<Real_Vector&, int> needed[] = {
        {XMI.XUNS, XMI.LJNCOL}, {XMI.RWSZ, XMI.LJNROW},        {XMI.CSCL, XMI.LJNCOL},
        {XMI.XSQR, XMI.LJNCOL}, {XMI.JSQR, XMI.RJAC.length()},
    };
    Temporary_Vectors added(XMI);
    bool any_missing = false;
    for (const auto& [vector, length] : needed) {
        if (vector.defined()) continue;
        added.define(vector, length);
        any_missing = true;
    }
    if (!any_missing) return;
    // Scaling is switched off here, and the return comes before keep(), so the vectors added so
    // far are not retained.
    if (XMI.failed() || !XMI.LSSPAC) {
        XMI.LSSCAL = false;
        return;
    }
    added.keep();

    // One missing vector is enough to initialize all five again, including those that were already
    // defined. With unit factors the present XSOL and JACE are also the unscaled values, so they
    // can be copied as they are.
    XMI.LKSCAL = XMI.LFSCAL;
    XMI.CSCL.fill(1.0);
    XMI.RWSZ.fill(1.0);
    // The floor of 1 applies to the variables only: a value of 0.5 is entered as 1, and 3 as 9.
    for (int j = 1; j <= XMI.LJNCOL; ++j) XMI.XSQR(j) = std::max(square(XMI.XSOL(j)), 1.0);
    for (int j = 1; j <= XMI.XUNS.length(); ++j) XMI.XUNS(j) = XMI.XSOL(j);
    for (int k = 1; k <= XMI.JSQR.length(); ++k) XMI.JSQR(k) = square(XMI.JACE(k));
}

void turn_off_impossible_options(Xolner_Model_Information& XMI) {
    if (XMI.TESTLG && !XMI.Use_2DLagr) {
        XMI.TESTLG = false;
        to_document(XMI, Spacing::line, " ** TESTLG is turned off because the Hessian is not available.");
    }
    if (XMI.LSFCSQ && XMI.LSFCZE) {
        XMI.LSFCSQ = XMI.LSFCZE = false;
        to_document(XMI, Spacing::line, " ** Lsfcsq and Lsfcze were both set. Both are turned off.");
    }
}

void warn_of_very_large_limits(Xolner_Model_Information& XMI) {
    // Each limit has its own switch, but one message serves both. A base of 1e10 draws the warning
    // from 1e12 on.
    if ((100.0 * XMI.Base_Rtmaxj <= XMI.RTMAXJ && XMI.Large_Rtmaxj_Warning) ||
        (100.0 * XMI.Base_Rtmaxv <= XMI.RTMAXV && XMI.Large_Rtmaxv_Warning)) {
        Xonmsg(XMI, Message::very_large_limits, Delivery::screen_flushed);
    }
}

// Returns false so that a caller can record the error and leave in one statement.
bool refuse_to_start(Xolner_Model_Information& XMI) {
    XMI.LBRANCH = branch::major_error;
    return false;
}

}  // namespace

void trace_work_array(Xolner_Model_Information& XMI, Spacing spacing, const char* heading) {
    if (XMI.LOOPTC <= 0) return;
    to_document(XMI, spacing, heading);
    // Levels 1 and 2 print the table, and 3 or more the contents.
    Xordmp(XMI, XMI.LOOPTC >= 3 ? Dump::contents : Dump::table);
}

bool prepare_optimization(Xolner_Model_Information& XMI) {
    trace_work_array(XMI, Spacing::blank_after, "The content of core on entry to XOLNER: ");
    if (!XMI.Model_Read_In) {
        to_document(XMI, Spacing::blank_before, " ** MAJOR ERROR **  Xolner is called before the problem is set up.");
        return refuse_to_start(XMI);
    }
    XMI.LSDOME = XMI.LSNAND = false;
    clamp_options(XMI);
    if (XMI.LJSTAT > State::time_limit) {
        to_document(XMI, Spacing::blank_before, " ** MAJOR ERROR **  Restart of the optimization from state no",
                    I(4, XMI.LJSTAT), " is illegal.");
        // Overwritten only after the message has printed the state that was refused.
        XMI.LJSTAT = State::illegal_restart;
        return refuse_to_start(XMI);
    }

    if (XMI.LSSCAL) provide_scaling_vectors(XMI);
    if (XMI.failed()) return false;
    if (!XMI.LSSPAC) {
        end_out_of_memory(XMI);  // judged by the caller, as every ending before the search resumes
        return false;
    }

    // LFDEGI may have been lowered in the middle of a run of degenerate steps, past the count that starts the breaking.
    XMI.LKDEGI = std::min(XMI.LKDEGI, XMI.LFDEGI);
    XMI.RTPIIR = XMI.RTPIVR;
    XMI.RTDRPL = std::max(XMI.RTMINA, XMI.RTEPSM);
    turn_off_impossible_options(XMI);
    Xocfnv(XMI);
    // Slightly inside RTMAXV: with RTMAXV = 1e10 and a Root_Epsilon of 1e-8 it lies 100 below.
    XMI.RTMAXU = (1.0 - XMI.Root_Epsilon) * XMI.RTMAXV;
    // Equal tolerances are refused too, since RTNWMA must lie strictly above RTNWMI.
    if (XMI.RTNWMA <= XMI.RTNWMI) {
        Xonmsg(XMI, Message::newton_tolerances_inconsistent, Delivery::screen_flushed,
               {.P1 = XMI.RTNWMI, .P2 = XMI.RTNWMA});
        return refuse_to_start(XMI);
    }
    warn_of_very_large_limits(XMI);
    // Catches a failure raised since the earlier test, for instance while the steps above were
    // running.
    return !XMI.failed();
}

}  // namespace xolner
