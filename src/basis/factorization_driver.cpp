/*
 * Carries out one change of the basis and brings the factors up to date. Xoinv1 runs a driver that
 * first settles the exchange or the rescaling, and then tries the cheapest way to new factors: an
 * update, a reinversion with the old pivot order, and finally a full inversion. Each way that does
 * not succeed falls through to the next, unless an error or lack of memory ends the call. LBINVR
 * holds the reason for the call and is rewritten when the plan changes, so later steps must read
 * it afresh.
 */
#include "basis/factorization_driver.hpp"

#include <cstdint>

#include "basis/column_norms.hpp"
#include "basis/exchange_choice.hpp"
#include "basis/factor_checks.hpp"
#include "basis/inversion.hpp"
#include "basis/lu_update.hpp"
#include "basis/reinversion.hpp"
#include "basis/scaling.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "messages/wall_clock.hpp"
#include "model/jacobian_evaluation.hpp"

namespace xolner {
namespace {

// For these four reasons update_factors leaves the column norms alone and does not call Xoanup.
bool affects_column_norms(Reason reason) {
    return reason != Reason::refactorize && reason != Reason::rescale && reason != Reason::invert &&
           reason != Reason::enter_column;
}

/// The methods that return bool tell whether the driver may go on.
class Factorization_Driver {
public:
    explicit Factorization_Driver(Xolner_Model_Information& record) : XMI(record), stopwatch_(start_stopwatch()) {}

    void run() {
        // A proposal rests on the factors, so those of a basis that has just been repaired are renewed first.
        const bool renew_first = XMI.LBINVR == Reason::propose_exchange && XMI.LSNEWB;
        XMI.LSNEWB = XMI.LSI15F = false;
        XMI.LKX1RW = XMI.LJNIRG = 0;
        XMI.LSX2WG = false;

        Temporary_Vectors temporaries(XMI);
        temporaries.define(XMI.LW, XMI.LJNCOL);
        if (XMI.failed() || !XMI.LSSPAC) return;
        if (!XMI.LSONDI) XMI.RTPIVN = 0.0;

        // The renewal passes false, so the column norms are not updated for a basis that has not
        // yet been exchanged.
        if (renew_first) {
            trace_call();
            if (!update_factors(/*basis_may_have_changed=*/false)) return;
        }
        if (change_basis()) update_factors(/*basis_may_have_changed=*/true);
    }

private:
    bool change_basis() {
        trace_call();
        if (XMI.LBINVR == Reason::rescale && XMI.LSSCAL) {
            Xoscal(XMI);
            // evaluate_jacobian counts LKSCAL up to LFSCAL before it scales again. With LFSCAL =
            // 20 the count starts from 10 here, which leaves ten evaluations before the next
            // scaling.
            XMI.LKSCAL = XMI.LFSCAL / 2;
        } else if (!choose_exchange(XMI) && !XMI.failed()) {
            // Without an exchange the call becomes a plain refactorization. Both variables are set
            // to 0 so that no later step takes an old pair for a chosen one.
            XMI.LBINVR = Reason::refactorize;
            XMI.LJCLCR = XMI.LJCOLI = 0;
            trace("LBINVR is changed to", I(3, XMI.LBINVR));
            trace_call();
        }
        return !XMI.failed();
    }

    bool update_factors(bool basis_may_have_changed) {
        if (XMI.LOINVL > 4) Xopvjl(XMI, XMI.BASC);
        const bool same_basis = XMI.LBINVR == Reason::refactorize;
        // A running average of the calls that keep the basis and find no updates. From 0.8 such a
        // call gives 0.76 + 0.05 = 0.81, and any other call gives 0.76.
        XMI.RVSAMB *= 0.95;
        if (same_basis && XMI.LKNUPD == 0) XMI.RVSAMB += 0.05;
        // The old pivot order is tried again only for the same basis, and only while LSSQZD is
        // clear, that is, before elements have been removed from the factors.
        XMI.LSREIN = same_basis && !XMI.LSSQZD;

        bool by_update = !XMI.LSNOUP && allows_update(XMI.LBINVR);
        // The request to avoid an update holds for one call, so it is cleared as soon as it has
        // been read.
        XMI.LSNOUP = false;
        if (basis_may_have_changed && XMI.LSANRM && XMI.LJPHAS != Phase::newton && affects_column_norms(XMI.LBINVR)) {
            // Xoanup may overrule the choice, so its answer replaces by_update before the update
            // is considered.
            by_update = Xoanup(XMI, by_update);
        }
        if (XMI.failed()) return false;
        const bool updated = by_update && update_is_worthwhile() && try_update();
        if (XMI.failed() || (!updated && !refactorize())) return false;

        stopwatch_.report("Time in Xoinv1:");
        if (XMI.LOINVL > 3) {
            Xopvjl(XMI, XMI.RWCL);
            Xopvjl(XMI, XMI.BASC);
        }
        return true;
    }

    bool update_is_worthwhile() {
        if (XMI.LJCOLI < 1) {
            if (XMI.LOINVL >= 2) trace("Update aborted - no incoming column.");
            return false;
        }
        if (has_room_for_update(XMI)) return true;
        if (XMI.LOINVL >= 2) trace_aborted_update();
        return false;
    }

    /// Returns whether the update succeeded.
    bool try_update() {
        // Zeros are removed from U and L before the first update only. The flag then also rules
        // out a reinversion, through LSREIN.
        if (!XMI.LSSQZD) {
            const Stopwatch squeezing = start_stopwatch();
            Xormzu(XMI);
            Xormzl(XMI);
            XMI.LSSQZD = true;
            squeezing.report("Time in Xormz*:");
        }
        const Stopwatch updating = start_stopwatch();
        const bool updated = Xoupin(XMI, XMI.LJCOLI, XMI.LJCLCR);
        if (XMI.failed()) return false;
        // Failed updates count too. The refactorization that follows one sets the count back to 0.
        ++XMI.LKNUPD;
        XMI.LSUPDT = true;
        updating.report("Time in Xoupin:");

        if (updated) {
            // The test compares the factors with the Jacobian elements, so it means something only
            // while the factors belong to the present Jacobian.
            if (XMI.LSTSUP && !XMI.model.jacobian_is_newer) Xotslu(XMI);
            return true;
        }
        trace("Inversion failure in Xoupin");
        // The reason is replaced by its counterpart without an update, as the exchange is now
        // completed by a refactorization.
        if (XMI.LBINVR == Reason::exchange_by_update) XMI.LBINVR = Reason::exchange;
        if (XMI.LBINVR == Reason::replace_by_update) XMI.LBINVR = Reason::replace_and_invert;
        // An update that ran out of space must not stop the refactorization, which gives up at
        // once when LSSPAC is false.
        XMI.LSSPAC = true;
        return false;
    }

    bool refactorize() {
        // LSINVN tells that the Jacobian is already up to date, and evaluate_jacobian sets it only
        // after the derivatives have been evaluated without error.
        if (!XMI.LSINVN && !evaluate_jacobian()) return false;
        XMI.LKNUPD = 0;
        XMI.model.jacobian_is_newer = false;
        forget_pivot_row(XMI);
        if (!XMI.LSSPAC) return false;

        // A reinversion that fails without an error or lack of memory is no failure of the call;
        // the full inversion takes over.
        const bool reinverted = XMI.LSREIN && try_reinversion();
        if (XMI.failed() || !XMI.LSSPAC) return false;
        if (!reinverted && !invert()) return false;
        if (XMI.LKDUMM > 0) check_basis_status(XMI);
        return !XMI.failed();
    }

    bool evaluate_jacobian() {
        // Before phase 2 the objective does not depend on the post-triangular rows.
        const int rows_left_out = XMI.LJPHAS < Phase::feasible ? XMI.LKPPTR : XMI.LKNPRE;
        const Stopwatch evaluating = start_stopwatch();
        // With 200 rows left out the evaluation covers rows 201 to the last.
        Xonst4(XMI, rows_left_out + 1, XMI.LJNROW);
        if (XMI.failed()) return false;
        evaluating.report("Time in Xonst4:");
        if (XMI.evaluation_failed()) return false;

        forget_pivot_row(XMI);
        // These callers hold scaled values of their own, which a rescaling would leave in the old units.
        const bool holds_scaled_values = XMI.LSTGRN || XMI.LSINSL || XMI.LSISQP || XMI.LSONDI;
        if (XMI.LSSCAL && !holds_scaled_values) {
            if (XMI.LKSCAL < XMI.LFSCAL) {
                ++XMI.LKSCAL;
            } else {
                Xoscal(XMI);
            }
        }
        XMI.LSINVN = true;
        return !XMI.failed() && !XMI.LSFERR;
    }

    /// Returns whether the previous pivot order still serves.
    bool try_reinversion() {
        if (XMI.LKNSNG != 0) {
            trace("Xorinv not called - Singular.");
            return false;
        }
        const bool reinverted = reinvert();
        if (XMI.failed() || !XMI.LSSPAC) return false;
        // Bars further reinversions until invert has produced new factors and cleared the mark.
        if (!reinverted) XMI.LKNSNG = 1;
        if (reinverted && XMI.LSTSRI) Xotslu(XMI);
        return reinverted;
    }

    bool reinvert() {
        const Stopwatch reinverting = start_stopwatch();
        const bool reinverted = Xorinv(XMI);
        reinverting.report("Time in Xorinv:");
        return reinverted;
    }

    bool invert() {
        Xoinv2(XMI);
        if (XMI.failed() || !XMI.LSSPAC || XMI.LSNODU) return false;
        const bool gave_up = XMI.LSONDI && XMI.LKNSNG > 0;
        XMI.LSUPDT = false;
        // Must be set before test_inversion, which reads it. After a given-up inversion the flag
        // also keeps the next call from reusing this pivot order.
        XMI.LSSQZD = gave_up || XMI.LSDROP;
        if (XMI.LSTSLU && gave_up) trace("Test of inversion bypassed. Inversion failure and LSONDI true.");
        if (XMI.LSTSLU && !gave_up) test_inversion();
        // Cleared last, because both gave_up and test_inversion depend on the value that the
        // inversion left.
        XMI.LKNSNG = 0;
        return !XMI.failed() && XMI.LSSPAC;
    }

    /// Tests the new factors, and that a reinversion reproduces them.
    void test_inversion() {
        // LueqB needs factors without updates, which is the case right after an inversion.
        LueqB(XMI);
        if (!XMI.failed()) Xotslu(XMI);
        if (XMI.failed()) return;

        if (XMI.LKNSNG > 0) trace("No reinversion test due to singularities.");
        if (XMI.LSSQZD) trace("No reinversion test because zeros were squized.");
        if (XMI.LKNSNG > 0 || XMI.LSSQZD) return;
        const bool reinverted = reinvert();
        if (XMI.failed() || !XMI.LSSPAC) return;
        if (reinverted) return Xotslu(XMI);
        trace("Failure of Reinversion immediately after inversion.");
        // That is no inconsistency: a reinversion also judges the triangular pivots, which an inversion takes as they
        // are.
        Xoinv2(XMI);
    }

    template <class... Items>
    void trace(const Items&... items) {
        if (XMI.LOINVL > 0) to_document(XMI, Spacing::line, items...);
    }

    Stopwatch start_stopwatch() { return {XMI, XMI.LOINVL > 0}; }

    void trace_call() {
        if (XMI.LOINVL <= 0) return;
        to_document(XMI, Spacing::blank_before, "Call of Xoinv1 with LBINVR=", I(2, XMI.LBINVR),
                    " LSINVN=", L(2, XMI.LSINVN), " LSUPDT=", L(2, XMI.LSUPDT));
    }

    void trace_aborted_update() {
        trace("Update aborted - Basis to dense.");
        trace("LKLFIN=", I(10, XMI.LKLFIN), " LKLFIL=", I(10, XMI.LKLFIL), " and LJLMAT=", I(10, XMI.LMAT.length()));
        trace("LKUFIN=", I(10, XMI.LKUFIN), " LKUFIL=", I(10, XMI.LKUFIL), " and LJAMAT=", I(10, XMI.AMAT.length()));
        trace("LKNUPD=", I(10, XMI.LKNUPD), " LFNUPD=", I(10, XMI.LFNUPD));
    }

    Xolner_Model_Information& XMI;
    // Must stay declared after XMI: members are initialized in the order of their declaration, and
    // start_stopwatch reads XMI.
    const Stopwatch stopwatch_;
};

}  // namespace

bool has_room_for_update(const Xolner_Model_Information& XMI) {
    // The sums are formed in 64 bits, since twice the size of large factors can exceed an int.
    const std::int64_t l_size = XMI.LKLFIL;
    const std::int64_t u_size = XMI.LKUFIL;
    // With LKLFIN = 4000 and LKUFIN = 6000 the factors may grow to 20000 elements together; one
    // more makes a fresh factorization preferable.
    const bool doubled = l_size + u_size > 2 * (std::int64_t{XMI.LKLFIN} + XMI.LKUFIN);
    // Each file must have room for one more full row or column, which is what the number of rows
    // allows for.
    const bool short_of_room = XMI.LJNROW + l_size > XMI.LMAT.length() || XMI.LJNROW + u_size > XMI.AMAT.length();
    return XMI.LKNUPD < XMI.LFNUPD && !doubled && !short_of_room;
}

void Xoinv1(Xolner_Model_Information& XMI) {
    Factorization_Driver(XMI).run();
    // A point of the line search whose derivatives fail is only given up: the search goes on without it.
    const bool at_trial_point = XMI.LSONDI && XMI.LSINLS;
    // Turns a function error into the flag LSFERR and a message, unless the call has already
    // failed or LSNODU is set.
    if (XMI.Function_Error && !XMI.failed() && !XMI.LSNODU && !at_trial_point) {
        Xonmsg(XMI, Message::function_error_derivatives, Delivery::screen_flushed);
        XMI.LSFERR = true;
    }
}

}  // namespace xolner
