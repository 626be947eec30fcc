/*
 * Xotang turns the superbasics' direction DIR into rates of change in X2. The superbasics' rates
 * are copied, and the basic variables get the rates that balance them, either from one updated
 * column or from one solve with the combined columns in X1. Clearing comes first, since the later
 * steps write only superbasic and basic entries. Under the test switches the result is multiplied
 * by the Jacobian to see that the rows balance.
 */
#include "basis/tangent.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "core/vector_printers.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

/// X1 -= multiple * the column of `variable`.
inline void subtract_column(Xolner_Model_Information& XMI, int variable, double multiple) {
    for (const int k : column_elements(XMI, variable)) {
        XMI.X1(XMI.RNUM(k)) -= multiple * XMI.JACE(k);
    }
}

/// Zeroes the entries of nonbasic variables that will be read: degeneracy breaking reads those of its list.
void clear_tangent(Xolner_Model_Information& XMI, bool all_rows) {
    const bool traced = XMI.LOTANG > 1;
    if (all_rows) {
        if (traced) to_document(XMI, Spacing::line, "Allv = true: clear X2 completely in Xotang");
        XMI.X2.fill(0.0, XMI.LJNCOL);
    } else if (!XMI.LSDEGI) {
        if (traced) to_document(XMI, Spacing::line, "X2 is not cleared in Xotang.");
    } else if (XMI.LJDEGI > XMI.LJNCOL / 3) {
        // For 300 variables, a list of 101 entries leads to this full clear and one of 100 to the
        // short clear below.
        if (traced) to_document(XMI, Spacing::line, "Doing a complete X2 clear in Xotang");
        XMI.X2.fill(0.0, XMI.LJNCOL);
    } else {
        if (traced) to_document(XMI, Spacing::line, "Doing a short X2 clear in Xotang. LJDEGI=", XMI.LJDEGI);
        for (int entry = 1; entry <= XMI.LJDEGI; ++entry) XMI.X2(std::abs(XMI.DCOL(entry))) = 0.0;
    }
}

// The basic variables move by minus the rate times the updated column: a rate of 2 and an entry of
// 3 give -6. The rate is not tested for zero, so LKASUP is 1 in any case.
void solve_for_one_superbasic(Xolner_Model_Information& XMI) {
    const int variable = XMI.RGFR(1);
    const double rate = XMI.DIR(1);
    XMI.LKASUP = 1;
    Xosolj(XMI, variable, XMI.NWK2, /*x_is_clear=*/false);
    if (XMI.LOTANG > 1) {
        to_document(XMI, Spacing::line, "The Updated Superbasic Column. Index=Rowno");
        Xopvrl(XMI, XMI.NWK2);
    }
    XMI.X2(variable) = rate;
    for (int row = 1; row <= XMI.LJNROW; ++row) XMI.X2(XMI.RWCL(row)) = -rate * XMI.NWK2(row);
}

// Gathers the columns in X1 so that one solve serves any number of superbasics. The minus sign is
// already in X1, so the solution needs no change of sign.
void solve_for_all_superbasics(Xolner_Model_Information& XMI, bool all_rows) {
    XMI.X1.fill(0.0, XMI.LJNROW);
    XMI.LKASUP = 0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const int variable = XMI.RGFR(k);
        const double rate = XMI.DIR(k);
        // Written before the test for zero, so that a superbasic at rest does not keep a value
        // from an earlier tangent.
        XMI.X2(variable) = rate;
        if (rate == 0.0) continue;
        ++XMI.LKASUP;
        subtract_column(XMI, variable, rate);
    }
    if (XMI.LOTANG > 2) {
        to_document(XMI, Spacing::line, " First order changes in constraints from superbasics");
        Xopsrl(XMI, XMI.X1, XMI.LJNROW);
    }
    if (XMI.LOTANG > 3) {
        Xopsrl(XMI, XMI.DIR, XMI.LKNSUP);
        Xopsjl(XMI, XMI.RGFR, XMI.LKNSUP);
    }
    Xosolf(XMI, XMI.X1, XMI.X2, all_rows);
}

/// Reports the rows in which the Jacobian times the tangent is not zero.
void check_tangent(Xolner_Model_Information& XMI, bool all_rows) {
    to_document(XMI, Spacing::line, "Xotang: Testing Jac*Dir = 0. Allv=", all_rows);
    XMI.X1.fill(0.0, XMI.LJNROW);
    double largest = 0.0;
    // X1 ends as minus the Jacobian times the tangent; the sign does not matter, as the check
    // takes absolute values.
    const auto apply = [&](int variable) {
        largest = std::max(largest, XMI.X2(variable));
        subtract_column(XMI, variable, XMI.X2(variable));
    };
    for (int k = 1; k <= XMI.LKNSUP; ++k) apply(XMI.RGFR(k));
    for (int row = 1; row <= XMI.LJNROW; ++row) apply(XMI.RWCL(row));

    const double tolerance = largest * 1.0e-7f;
    const auto check = [&](int row) {
        if (!(std::abs(XMI.X1(row)) > tolerance)) return;
        to_document(XMI, Spacing::line, "Xotang: Residual large in row", row, " (indx=", XMI.ROTN(row),
                    "):", XMI.X1(row), " Dirmax=", largest);
    };
    if (all_rows) {
        for (int row = 1; row <= XMI.LJNROW; ++row) check(row);
    } else {
        // The post-triangular rows belong to steps up to LKPPTR and are not solved without
        // `all_rows`, so their residuals would say nothing.
        for (int step = XMI.LKPPTR + 1; step <= XMI.LJNROW; ++step) check(XMI.RNTO(step));
    }
}

}  // namespace

void Xotang(Xolner_Model_Information& XMI, bool all_rows) {
    const Stopwatch stopwatch(XMI, XMI.LOTANG > 0);
    if (XMI.LOTANG > 1) {
        to_document(XMI, Spacing::line, "On Entry to Xotang. Number of Superbasics=", I(5, XMI.LKNSUP));
        Xopsrl(XMI, XMI.DIR, XMI.LKNSUP);
    }

    clear_tangent(XMI, all_rows);
    if (XMI.LKNSUP == 1 && !XMI.LSINLS && !XMI.LSONDI) {
        solve_for_one_superbasic(XMI);
    } else {
        solve_for_all_superbasics(XMI, all_rows);
    }

    if (XMI.LOTANG > 1) {
        to_document(XMI, Spacing::line, " The tangent vector is");
        Xopvrl(XMI, XMI.X2);
    }
    stopwatch.report("Time in Xotang:");
    // Placed after the time report, so the test is not timed. It overwrites X1 but leaves X2 as it
    // is.
    if (XMI.LSTSUP || XMI.LSTSLU || XMI.LSTSRI) check_tangent(XMI, all_rows);
}

}  // namespace xolner
