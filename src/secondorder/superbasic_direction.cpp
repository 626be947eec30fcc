/*
 * Fills DIR for the superbasics, which are the first LKNSUP entries of the free list RGFR, from
 * their reduced gradients RGRA, and gathers statistics in the record. Xosudi either scales the
 * gradient by the column norms or solves with the factor RHES. Both ways accumulate into
 * statistics that must first be zeroed. The set may shrink before the direction is formed, so
 * LKNSUP can be smaller on return.
 */
#include "secondorder/superbasic_direction.hpp"

#include <algorithm>
#include <cmath>

#include "basis/free_list.hpp"
#include "core/vector_printers.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/reduced_hessian.hpp"
#include "secondorder/superbasic_removal.hpp"

namespace xolner {
namespace {

void clear_statistics(Xolner_Model_Information& XMI) {
    XMI.RVDRSQ = XMI.RVDRS2 = XMI.RVDIRM = 0.0;
    XMI.RVRGRM = XMI.RVRGSQ = XMI.RVRGWM = 0.0;
    XMI.RVSLOP = 0.0;
}

/// Drops the superbasics that sit on a bound and that steepest descent would not take away from it.
void drop_blocked_superbasics(Xolner_Model_Information& XMI) {
    // Runs downwards because the last superbasic fills the gap: with LKNSUP = 5 and k = 3, entry 5
    // moves to 3 and has already been tested.
    for (int k = XMI.LKNSUP; k >= 1; --k) {
        const int variable = XMI.RGFR(k);
        const double gradient = XMI.RGRA(k);
        const double value = XMI.XSOL(variable);
        // The step opposes the gradient, so a gradient of 2 pushes down and is blocked at XMIN. A
        // zero gradient counts as blocked at XMIN but not at XMAX.
        const bool blocked =
            (gradient >= 0.0 && value == XMI.XMIN(variable)) || (gradient < 0.0 && value == XMI.XMAX(variable));
        if (!blocked) continue;

        const int last = XMI.LKNSUP--;
        swap_free_entries(XMI, k, last);
        const bool fixed = is_fixed(XMI, variable);
        // Xosbrm leaves LKNSUP alone, so the count must already exclude this position, or the
        // entry exchanged into it would count as superbasic.
        if (fixed) Xosbrm(XMI, last);
        if (XMI.LORHES > 0) {
            to_document(XMI, Spacing::line, " Superbasic", I(5, fixed ? last : k), " (=column", I(6, variable),
                        fixed ? ") dropped in Xosudi - Fixed." : ") dropped in Xosudi - at bound.");
        }
    }
}

void form_newton_direction(Xolner_Model_Information& XMI) {
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const double gradient = XMI.RGRA(k);
        XMI.DIR(k) = -gradient;
        XMI.RVRGWM = std::max(XMI.RVRGWM, std::abs(gradient) / std::sqrt(XMI.ANRM(XMI.RGFR(k))));
        XMI.RVRGRM = std::max(XMI.RVRGRM, std::abs(gradient));
        XMI.RVRGSQ += square(gradient);
    }
    XMI.RVDRS2 = XMI.RVRGSQ;
    if (XMI.LORHES > 1) {
        to_document(XMI, Spacing::line, "Direction before applying the Hessian:");
        Xopsrl(XMI, XMI.DIR, XMI.LKNSUP);
    }

    // The solution replaces the right-hand side in DIR, so length, largest component and slope are
    // summed only afterwards. RVDRS2 keeps the squared length from before the solve.
    Xorsol(XMI, XMI.RHES, XMI.DIR, XMI.ANRM, XMI.RGFR, XMI.LKNSUP);
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const double component = XMI.DIR(k);
        XMI.RVDRSQ += square(component);
        XMI.RVDIRM = std::max(XMI.RVDIRM, std::abs(component));
        XMI.RVSLOP += component * XMI.RGRA(k);
    }
}

void trace_direction(Xolner_Model_Information& XMI, double condition) {
    const auto show = [&](const char* label, double value) {
        to_document(XMI, Spacing::line, label, X(1), E(18, 10, value));
    };
    show(" Solve Rhes'*Rhes*Dir=-Rgra. Max. Dir=", XMI.RVDIRM);
    show(" Max. Rgra=", XMI.RVRGRM);
    show(" Max. Rgra/Anrm=", XMI.RVRGWM);
    show(" Slope=", XMI.RVSLOP);
    if (XMI.LOSQP > 0) show(" Rgra**2=", XMI.RVRGSQ);
    if (has_hessian_factor(XMI)) {
        show(" Condition number of hessian >=", condition);
        show(" Geometric mean**2 of diagonal elements=", XMI.RVHSGM);
        to_document(XMI, Spacing::line, " Smallest and largest element=", X(1), E(18, 10, XMI.RVHSSM), X(1),
                    E(18, 10, XMI.RVHSSC));
    }
    if (XMI.LORHES > 1) Xopsrl(XMI, XMI.DIR, XMI.LKNSUP);
    if (XMI.LORHES > 2) {
        Xopsrl(XMI, XMI.RGRA, XMI.LKNSUP);
        Xopsjl(XMI, XMI.RGFR, XMI.LKNSUP);
    }
}

}  // namespace

void form_steepest_descent(Xolner_Model_Information& XMI) {
    clear_statistics(XMI);
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const double gradient = XMI.RGRA(k);
        const double component = -gradient / std::sqrt(XMI.ANRM(XMI.RGFR(k)));
        XMI.DIR(k) = component;
        XMI.RVDIRM = std::max(XMI.RVDIRM, std::abs(component));
        XMI.RVRGRM = std::max(XMI.RVRGRM, std::abs(gradient));
        XMI.RVDRS2 += square(component);
        XMI.RVRGSQ += square(gradient);
        XMI.RVSLOP += component * gradient;
    }
    // Each component has the size of its scaled gradient, so the two maxima agree. A single
    // superbasic with RGRA = 6 and ANRM = 4 gives DIR = -3, RVDRSQ = 9, RVRGSQ = 36 and RVSLOP =
    // -18.
    XMI.RVRGWM = XMI.RVDIRM;
    XMI.RVDRSQ = XMI.RVDRS2;
}

double Xosudi(Xolner_Model_Information& XMI) {
    // Keeps the RVRGRM found on entry, so it must come before clear_statistics, which zeroes it.
    XMI.RVRGRF = XMI.RVRGRM;
    XMI.RVHSGM = 1.0;
    clear_statistics(XMI);

    double condition = 0.0;
    if (XMI.LKNSUP > 0) {
        if (is_first_order(XMI.LMSMOD) && !XMI.LSDEGI) drop_blocked_superbasics(XMI);
        if (is_first_order(XMI.LMSMOD) || XMI.LSNOHS) {
            form_steepest_descent(XMI);
            condition = 1.0;
        } else {
            form_newton_direction(XMI);
            // The estimate is the product Rhes'*Rhes, so the spread of the factor's diagonal is
            // squared: 5 gives 25.
            condition = square(diagonal_range(XMI.RHES, XMI.LKNSUP).spread());
        }
    }
    if (XMI.LORHES > 0) trace_direction(XMI, condition);
    return condition;
}

}  // namespace xolner
