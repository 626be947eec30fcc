/*
 * Keeps the free list and its reduced gradient in step with the basis. Xordgr first settles the
 * basis, usually through Xoinv1, and classes the outcome in LKNBAS. That class decides the rest:
 * after a single exchange with the pivot row at hand (LSX2WG), RGRA and UM are corrected by a
 * multiple of that row; otherwise Xordgc computes them anew, after Xoirgr has rebuilt the list if
 * the change was general. The steps share their state through the model record, so their order
 * matters.
 */
#include "basis/reduced_gradient.hpp"

#include "basis/column_norms.hpp"
#include "basis/factorization_driver.hpp"
#include "basis/free_list.hpp"
#include "basis/pricing.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

// System errors. None is fatal: the free list is rebuilt.
constexpr int entering_not_listed = 1007;
constexpr int entering_misplaced = 1008;
constexpr int incomplete_exchange = 1010;

bool traces_exchanges(const Xolner_Model_Information& XMI) {
    return XMI.LOREDG > 0 || XMI.LORHES > 0;
}

/// Finds or checks LJNIRG, the position of the entering variable in the free list.
bool locate_entering(Xolner_Model_Information& XMI) {
    // A position that is already set is checked, not searched for again. Zero means unknown, and
    // is also what the search gives when the variable is not in the list.
    if (XMI.LJNIRG != 0) {
        if (XMI.RGFR(XMI.LJNIRG) == XMI.LJCOLI) return true;
        to_document(XMI, Spacing::line, "Xordgr: Rgfr(", XMI.LJNIRG, ") not equal to", XMI.LJCOLI);
        Xosyse(XMI, entering_misplaced, Severity::warning);
        return false;
    }
    XMI.LJNIRG = find_in_free_list(XMI, XMI.LJCOLI, 1, XMI.LJNSTR);
    if (XMI.LJNIRG != 0) return true;
    to_document(XMI, Spacing::line, "Xordgr: LJCOLI=", XMI.LJCOLI, " not in Rgfr.");
    Xosyse(XMI, entering_not_listed, Severity::warning);
    return false;
}

/// Gives the leaving variable the place of the entering one in the free list. Returns the kind of basis change.
int record_exchange(Xolner_Model_Information& XMI) {
    // The answer "general" is what repairs the list: it makes recompute_reduced_gradient call
    // Xoirgr.
    if (!locate_entering(XMI)) return basis_change::general;
    XMI.RGFR(XMI.LJNIRG) = XMI.LJCLCR;

    const bool traced = traces_exchanges(XMI);
    if (traced) {
        to_document(XMI, Spacing::line, "Xordgr: New basic=", XMI.LJCOLI, " Out=", XMI.LJCLCR, " at position",
                    XMI.LJNIRG);
        to_document(XMI, Spacing::line, "        Number of superbasics=", XMI.LKNSUP);
    }
    // A fixed variable belongs behind LKNNFX, so it cannot stay at the position it has just been
    // given. The rebuild that follows "general" moves it there.
    if (XMI.BASC(XMI.LJCLCR) == status::fixed) {
        XMI.LSLVFX = true;
        if (traced) to_document(XMI, Spacing::line, "Xordgr: Leaving variable fixed. LKNBAS reset to 2");
        return basis_change::general;
    }
    // With LKNSUP=3, an entering variable from position 2 was superbasic and the leaving one
    // succeeds it. From position 5 it was not, and the superbasic set has not merely swapped a
    // member.
    if (XMI.LJNIRG > XMI.LKNSUP) {
        if (traced) to_document(XMI, Spacing::line, "Xordgr: Leaving variable not superbasic. LKNBAS reset to 2");
        return basis_change::general;
    }
    return basis_change::single;
}

/// Follows what the factorization driver did. Returns the kind of basis change.
int follow_basis_operation(Xolner_Model_Information& XMI) {
    // LSNEWB overrides any exchange that is also recorded, and is cleared here so that it counts
    // for one call.
    if (XMI.LSNEWB) {
        if (traces_exchanges(XMI) || XMI.LOINVL > 0) to_document(XMI, Spacing::line, "Xordgr: LSNEWB=.true.");
        XMI.LSNEWB = false;
        return basis_change::general;
    }
    const bool refactorized = XMI.LBINVR == Reason::refactorize;
    if (!refactorized && XMI.LJCOLI != 0 && XMI.LJCLCR != 0) return record_exchange(XMI);

    if (traces_exchanges(XMI)) {
        to_document(XMI, Spacing::line, "Xordgr: No basis change. LJCOLI=", XMI.LJCOLI, " LJCLCR=", XMI.LJCLCR,
                    " LKNSUP=", XMI.LKNSUP, " and LBINVR=", XMI.LBINVR);
    }
    // A plain refactorization leaves the list valid. What gets past this line names an exchange by
    // halves, or together with a refactorization, so it is reported and the list rebuilt.
    if (refactorized && XMI.LJCOLI == 0) return basis_change::none;
    Xosyse(XMI, incomplete_exchange, Severity::warning);
    return basis_change::general;
}

/// Returns false when there are no factors to go on with.
bool carry_out_basis_operation(Xolner_Model_Information& XMI) {
    // Both results are reset first, because the two branches that bypass Xoinv1 do not set them.
    XMI.LSLVFX = false;
    XMI.LKNBAS = basis_change::none;
    if (XMI.LSRGOD) {
        Xoirgr(XMI);
    } else if (XMI.LSBSOK && XMI.LBINVR == Reason::refactorize) {
        if (XMI.LORHES > 0 || XMI.LOXLNR > 0 || XMI.LOINVL > 0) {
            to_document(XMI, Spacing::line, "Xordgr: Basis inherited from Xonedm.");
        }
        // An inherited basis is accepted once; the next call goes to Xoinv1 again.
        XMI.LSBSOK = false;
    } else {
        Xoinv1(XMI);
        if (XMI.failed() || XMI.LSFERR || !XMI.LSSPAC) return false;
        XMI.LKNBAS = follow_basis_operation(XMI);
    }
    return true;
}

/// Solves for the multipliers and prices the free list. Returns false on a failure or for lack of room.
bool recompute_reduced_gradient(Xolner_Model_Information& XMI) {
    // With LSRGOD set, carry_out_basis_operation has already rebuilt the list, hence the last
    // condition.
    const bool slp_starts_afresh = XMI.LMSMOD == Mode::slp && !XMI.LSINSL && !XMI.LSTGRN && !XMI.LSRGOD;
    if (XMI.LKNBAS > basis_change::single || slp_starts_afresh) Xoirgr(XMI);

    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.RGRE, XMI.LJNCOL);
    if (!XMI.LSSPAC || XMI.failed()) return false;
    Xordgc(XMI, /*price=*/true);
    return !XMI.failed();
}

/// Subtracts the multiple of the pivot row, X1, that makes the reduced gradient of the entering variable zero. The
/// multipliers follow with the row of the inverse, X2.
void update_reduced_gradient(Xolner_Model_Information& XMI) {
    // X1 holds the pivot row for the first LKX1RW positions of the list. The gradient update may
    // read it up to LKNNFX, so the rest is computed first.
    if (XMI.LKX1RW < XMI.LKNNFX) {
        if (XMI.LOREDG > 0) to_document(XMI, Spacing::line, "Calling Xoprc1.");
        Xoprc1(XMI, XMI.X1, XMI.X2, XMI.RGFR, XMI.LKX1RW + 1, XMI.LKNNFX);
        XMI.LKX1RW = XMI.LKNNFX;
    }
    // With a reduced gradient of 6 and a pivot of 2 the weight is -3, since 6 - 3 * 2 = 0. It must
    // be taken before add_pivot_row_to_gradient overwrites RGRA(LJNIRG). X1 is still read at the
    // entering variable, though RGFR now has the leaving one at that position.
    const double weight = -(XMI.RGRA(XMI.LJNIRG) / XMI.X1(XMI.LJCOLI));
    if (XMI.LOREDG > 0) {
        to_document(XMI, Spacing::line, "Using update. Weight=", weight, " Pivot=", XMI.X1(XMI.LJCOLI));
        to_document(XMI, Spacing::line, "LKRGIN=", XMI.LKRGIN, " LSUIN=", XMI.LSUIN, " LSRGOK=", XMI.LSRGOK,
                    " LJNIRG=", XMI.LJNIRG);
    }

    const auto update_row = [&](int row) { XMI.UM(row) += weight * XMI.X2(row); };
    // UIN, when valid, lists the rows to change, which saves a pass over all LJNROW of them.
    if (XMI.LSUIN) {
        for (int k = 1; k <= XMI.LKNUIN; ++k) update_row(XMI.UIN(k));
    } else {
        for (int row = 1; row <= XMI.LJNROW; ++row) update_row(row);
    }

    add_pivot_row_to_gradient(XMI, weight);
}

void trace_result(Xolner_Model_Information& XMI, const Stopwatch& stopwatch) {
    stopwatch.report("Time in Xordgr:");
    if (XMI.LOREDG > 1) {
        Xopsjl(XMI, XMI.RGFR, XMI.LKNNFX);
        Xopsrl(XMI, XMI.RGRA, XMI.LKNNFX);
    }
    if (XMI.LOREDG > 2) {
        to_document(XMI, Spacing::line, "The number of new basic variables =", I(6, XMI.LKNBAS),
                    " and the basis pattern is:");
        Xopvjl(XMI, XMI.BASC);
    }
}

}  // namespace

void Xordgr(Xolner_Model_Information& XMI) {
    if (!carry_out_basis_operation(XMI)) return;

    // Started after the basis operation, so the reported time leaves out the factorization.
    const Stopwatch stopwatch(XMI, XMI.LOREDG > 0);
    // The pivot row describes one exchange. After anything but a single one it no longer fits the
    // list, and clearing LSX2WG sends control to the full computation.
    if (XMI.LKNBAS != basis_change::single) {
        XMI.LKX1RW = 0;
        XMI.LSX2WG = false;
    }
    if (XMI.LOREDG > 0) {
        to_document(XMI, Spacing::line, "In Xordgr. LKX1RW =", XMI.LKX1RW, " and LSX2WG=", XMI.LSX2WG,
                    " LKNNFX=", XMI.LKNNFX);
    }
    if (XMI.LSX2WG) {
        update_reduced_gradient(XMI);
    } else if (!recompute_reduced_gradient(XMI)) {
        return;
    }

    // Only the SQP procedure has a further use for the pivot row.
    if (!XMI.LSISQP) {
        forget_pivot_row(XMI);
        XMI.LSUIN = false;
    }
    // Cleared this late because recompute_reduced_gradient still reads it. A failure there returns
    // earlier and leaves the request standing.
    XMI.LSRGOD = false;
    if (XMI.LOREDG > 0) trace_result(XMI, stopwatch);
    Xoanin(XMI);
}

void add_pivot_row_to_gradient(Xolner_Model_Information& XMI, double weight) {
    // RGRA goes by position in the list but X1 by variable, so RGFR translates between them.
    const auto update_position = [&](int position) { XMI.RGRA(position) += weight * XMI.X1(XMI.RGFR(position)); };
    if (XMI.LSRGOK) {
        for (int k = 1; k <= XMI.LKRGIN; ++k) update_position(XMI.RGIN(k));
    } else {
        for (int position = 1; position <= XMI.LKNNFX; ++position) update_position(position);
    }
    // Must follow the loops, which may have added to this position as to any other.
    XMI.RGRA(XMI.LJNIRG) = weight;
}

void Xoirgr(Xolner_Model_Information& XMI) {
    const View<int> basis_status = XMI.BASC;
    const View<int> list = XMI.RGFR;
    const View<const double> lower = XMI.XMIN;
    const View<const double> upper = XMI.XMAX;
    int front = 0;
    int back = XMI.LJNSTR + 1;
    // The list is filled from both ends. If variables 1, 2 and 4 are nonbasic, 2 is fixed and
    // LJNSTR is 3, then 1 and 4 go to positions 1 and 2, variable 2 goes to position 3, and LKNNFX
    // becomes 2.
    for (int j = 1, last = XMI.LJNCOL; j <= last; ++j) {
        if (basis_status(j) > status::nonbasic) continue;
        const bool fixed = lower(j) == upper(j);
        // The status is derived afresh from the bounds, so a variable whose bounds have met or
        // parted since the last rebuild changes group here.
        basis_status(j) = fixed ? status::fixed : status::nonbasic;
        list(fixed ? --back : ++front) = j;
    }
    XMI.LKNNFX = front;
    XMI.LKNSUP = 0;
    if (XMI.LOREDG > 0) to_document(XMI, Spacing::line, "Xoirgr: Rgfr recreated. LKNNFX=", I(8, XMI.LKNNFX));
}

}  // namespace xolner
