/*
 * Builds the factor column of the newest superbasic, as one step of a Cholesky factorization R'R
 * of the reduced Hessian. Xo2nd has the tangent formed in X2 and the matching Hessian column left
 * in DHES, then eliminates the earlier columns of RHES from it. When that column cannot be had, a
 * diagonal one takes its place. The earlier columns must be final, since the new one is computed
 * from them.
 */
#include "secondorder/second_order_column.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "secondorder/hessian_product.hpp"
#include "secondorder/reduced_hessian.hpp"

namespace xolner {
namespace {

/// X2 := the direction of all variables when `variable` alone of the superbasics moves, by one unit.
void form_unit_tangent(Xolner_Model_Information& XMI, int variable) {
    to_document(XMI, Spacing::line, "Icolin=", variable);
    Xosolj(XMI, variable, XMI.NWK2, /*x_is_clear=*/false);
    to_document(XMI, Spacing::line, "After updating column.");
    XMI.X2.fill(0.0, XMI.LJNCOL);
    XMI.X2(variable) = 1.0;
    // The basics must cancel the effect of the superbasic's unit step on the rows, hence the minus
    // sign. Rows that the solve did not list keep the zero of the fill.
    for (int k = 1; k <= XMI.LKNSOL; ++k) {
        const int row = XMI.HLP1(k);
        XMI.X2(XMI.RWCL(row)) = -XMI.NWK2(row);
    }
}

/// Extends the Cholesky factor by the column DHES of the reduced Hessian. A column that would leave too little
/// curvature is replaced by a diagonal one.
void append_cholesky_column(Xolner_Model_Information& XMI) {
    const int last = XMI.LKNSUP;
    const double floor = 0.1 * XMI.RVHSSM;
    to_document(XMI, Spacing::line, "RVHSSM=", XMI.RVHSSM, " Epshes=", floor, " and H=", XMI.DHES(last));

    const View<double> column = XMI.RHES.view(packed_index(1, last));
    const auto eliminated = [&](int row) {
        double value = XMI.DHES(row);
        for (int k = 1; k < row; ++k) value -= XMI.RHES(packed_index(k, row)) * column(k);
        return value;
    };
    // The rows must run upwards, as each element uses those above it in the same column. With
    // R(1,1)=2 and DHES=(4, 13), column(1) is 4/2=2, the remainder is 13-2*2=9 and the new
    // diagonal is 3.
    for (int row = 1; row < last; ++row) column(row) = eliminated(row) / XMI.RHES(packed_index(row, row));
    const double remainder = eliminated(last);
    // Written as a negation so that a NaN remainder counts as too small as well and never reaches
    // the square root.
    const bool too_small = !(remainder >= floor);
    to_document(XMI, Spacing::line, "After Rhes loop. L=", packed_size(last) - 1, " and Ist=", packed_size(last - 1),
                " Smalld=", too_small);
    if (too_small) {
        set_diagonal_column(XMI, last, floor);
    } else {
        column(last) = std::sqrt(remainder);
    }
    to_document(XMI, Spacing::line, "After updating Rhes:");
}

/// Leaves the last superbasic's column of the reduced Hessian in DHES, if it can be had.
bool compute_hessian_column(Xolner_Model_Information& XMI) {
    if (!XMI.LSSPAC) {
        to_document(XMI, Spacing::line, "Insufficient space for 2.order estimation.");
        // Set again because lack of room costs only the exact column here: Xo2nd falls back on the
        // diagonal guess.
        XMI.LSSPAC = true;
        return false;
    }
    to_document(XMI, Spacing::line, "After allocating memory in Xo2nd.");
    form_unit_tangent(XMI, XMI.RGFR(XMI.LKNSUP));
    if (!XMI.LSISQP) refresh_callback_point(XMI);
    set_lagrangian_weights(XMI);
    XMI.LSUSEH = false;
    const bool formed = Xodrgr(XMI, XMI.UBAS, XMI.X2, XMI.DHES, XMI.LKNSUP, Stored_Hessian::stale);
    if (!XMI.failed()) to_document(XMI, Spacing::line, "Back in Xo2nd from Xodrgr");
    return formed;
}

}  // namespace

void set_diagonal_column(Xolner_Model_Information& XMI, int column, double curvature) {
    for (int row = 1; row < column; ++row) XMI.RHES(packed_index(row, column)) = 0.0;
    // R'R squares this element, so a curvature of 4 is stored as 2.
    XMI.RHES(packed_index(column, column)) = std::sqrt(curvature);
}

void Xo2nd(Xolner_Model_Information& XMI, double curvature_guess) {
    to_document(XMI, Spacing::line, "Entering Xo2nd. LSISQP=", XMI.LSISQP);
    Temporary_Vectors temporaries(XMI);
    if (!XMI.LSISQP) {  // else the SQP procedure holds them
        temporaries.define(XMI.DHES, std::max(1, XMI.LKNSUP));
        temporaries.define(XMI.UBAS, XMI.LJNROW);
    }

    const bool has_column = compute_hessian_column(XMI);
    if (XMI.failed()) return;
    // The new diagonal element is the last of the packed triangle, so its index is also the length
    // in use: 6 for three superbasics.
    XMI.LKRHLN = packed_index(XMI.LKNSUP, XMI.LKNSUP);
    if (has_column) {
        append_cholesky_column(XMI);
    } else {
        set_diagonal_column(XMI, XMI.LKNSUP, curvature_guess);
        if (XMI.LORHES > 0) to_document(XMI, Spacing::line, "Adding Diagonal=", XMI.RHES(XMI.LKRHLN));
    }
    to_document(XMI, Spacing::line, "Leaving Xo2nd");
}

}  // namespace xolner
