/*
 * Keeps the factor RHES of the approximate reduced Hessian in step with the curvature met along
 * the search direction, and computes single diagonal elements of the reduced Hessian itself. Both
 * updates expect DHES to hold the model's Hessian times DIR, build a scaled vector in the
 * temporary Y, and apply one rank-one addition followed by one rank-one subtraction. They return
 * false when Y cannot be allocated or the subtraction is refused, but true when an update is
 * merely skipped. The diagonals come separately, from a tangent scattered into X1 and multiplied
 * through the stored Hessian.
 */
#include "secondorder/sqp_preconditioner.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "basis/basis_solves.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/reduced_hessian.hpp"
#include "secondorder/reduced_hessian_tools.hpp"

namespace xolner {
namespace {

/// Defines Y. Lack of room for it fails the update, and nothing more.
bool define_update_vector(Xolner_Model_Information& XMI, Temporary_Vectors& temporaries, int length) {
    temporaries.define(XMI.Y, length);
    const bool defined = XMI.LSSPAC;
    // The flag is raised again because callers read LSSPAC as a reason to abandon the whole
    // subproblem, while here only the update is lost.
    XMI.LSSPAC = true;
    return defined;
}

/// Y := factor * source. Returns the squared norm of the source.
double load_scaled(Xolner_Model_Information& XMI, const Real_Vector& source, double factor) {
    double squared_norm = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        squared_norm += square(source(k));
        XMI.Y(k) = source(k) * factor;
    }
    return squared_norm;
}

void trace_constants(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, " Constants used in the BFGS update: RVYTP =", E(18, 10, XMI.RVYTP));
    to_document(XMI, Spacing::line, X(1), "RVGTP0=", with_fractional_mantissa(XMI.RVGTP0));
    to_document(XMI, Spacing::line, X(1), "RVGTP1=", with_fractional_mantissa(XMI.RVGTP1));
    to_document(XMI, Spacing::line, X(1), "and Theta =", with_fractional_mantissa(1.0));
}

bool has_enough_curvature(Xolner_Model_Information& XMI) {
    const char* objection = nullptr;
    // With RVGTP0 negative this means RVYTP <= |RVGTP0| / RV2MXS, so the minimizing step would be
    // RV2MXS or longer. If RVGTP0 = -10 and RV2MXS were 100, the limit is -9.9: RVYTP = 0.05 gives
    // -9.95 and is skipped, 0.2 gives -9.8 and passes.
    if (XMI.RVGTP1 <= (1.0 - 1.0 / XMI.RV2MXS) * XMI.RVGTP0) {
        objection = "Xosqpu: Skipping because RVGTP1 too small.";
    } else if (XMI.RVYTP <= XMI.RTEPSM * XMI.RVDIRM) {
        objection = "Xosqpu: Skipping update. RVYTP too small";
    }
    if (objection && XMI.LOSQP + XMI.LORHES > 0) to_document(XMI, Spacing::line, objection);
    return !objection;
}

/// H := H + yy' / y'p, with y = DHES and p = DIR.
void add_true_curvature(Xolner_Model_Information& XMI) {
    const double weight = 1.0 / XMI.RVYTP;
    // The root of the weight goes into Y, so that YY' is the whole term. DHES = (3, 4) with RVYTP
    // = 4 gives Y = (1.5, 2); the returned norm, 25, is that of DHES before scaling.
    const double squared_norm = load_scaled(XMI, XMI.DHES, std::sqrt(weight));
    if (XMI.LORHES > 1) to_document(XMI, Spacing::line, "Xosqpu: Before addition: C1=", weight, " S=", squared_norm);
    if (!(squared_norm * weight >= XMI.RTEPS0)) return;

    if (XMI.LORHES > 0) to_document(XMI, Spacing::line, " Apply Xoradd.");
    if (XMI.LORHES > 3) {
        to_document(XMI, Spacing::line, " The scaled change in gradient:");
        Xopsrl(XMI, XMI.Y, XMI.LKNSUP);
    }
    Xoradd(XMI, XMI.RHES, XMI.Y, XMI.LKNSUP);
}

/// H := H - gg' / |g'p|, with g = RGRA. Returns false when the downdate is refused.
bool subtract_estimated_curvature(Xolner_Model_Information& XMI) {
    // The BFGS term (Hp)(Hp)' / p'Hp becomes gg' / |g'p| only if Hp = -g, so DIR must have been
    // solved from the current factor and RGRA must still be the gradient before the move. After a
    // steepest descent start this does not hold, and Xosqpv multiplies by H instead.
    if (-XMI.RVGTP0 <= XMI.RTEPSM * XMI.RVDIRM) {
        if (XMI.LORHES > 0) to_document(XMI, Spacing::line, "Xosqpu: Skipping update (Xorsub). RVGTP0 too small");
        return true;
    }
    // RVGTP0 is negative here, hence the sign changes below: -4 gives a weight of -0.25 and a
    // scale of 0.5.
    const double weight = 1.0 / XMI.RVGTP0;
    const double squared_norm = load_scaled(XMI, XMI.RGRA, std::sqrt(-weight));
    if (XMI.LORHES > 1) to_document(XMI, Spacing::line, "Xosqpu: Before deletion: C1=", weight, " S=", squared_norm);
    if (-squared_norm * weight < XMI.RTEPS0) return true;

    if (XMI.LORHES > 3) {
        to_document(XMI, Spacing::line, " The scaled old gradient:");
        Xopsrl(XMI, XMI.Y, XMI.LKNSUP);
    }
    const bool applied = Xorsub(XMI, XMI.RHES, XMI.Y, XMI.LKNSUP) == Downdate::applied;
    if (XMI.LORHES > 0) {
        to_document(XMI, Spacing::line, applied ? " Xorsub was applied succesfully." : " Xorsub failed.");
    }
    return applied;
}

/// Scatters minus the tangent of `variable` into X1, and lists its variables in HLP1. Returns their number. Sets
/// `dropped_another` when an entry too small to count is left out in a row other than `ignored_row`.
int scatter_tangent(Xolner_Model_Information& XMI, int variable, bool work_is_clear, int ignored_row,
                    bool& dropped_another) {
    Xosolj(XMI, variable, XMI.NWK2, work_is_clear);
    if (!work_is_clear) XMI.X1.fill(0.0, XMI.LJNCOL);
    int count = XMI.LKNSOL;
    // Running downwards lets a dropped entry be replaced by the last one in the list, which has
    // already been turned from a row into a column number. NWK2 is zeroed on the way.
    for (int k = count; k >= 1; --k) {
        const int listed_row = XMI.HLP1(k);
        const double value = std::exchange(XMI.NWK2(listed_row), 0.0);
        if (std::abs(value) > XMI.RTEPS0) {
            XMI.HLP1(k) = XMI.RWCL(listed_row);
            XMI.X1(XMI.RWCL(listed_row)) = value;
        } else {
            XMI.HLP1(k) = XMI.HLP1(count--);
            if (listed_row != ignored_row) dropped_another = true;
        }
    }
    XMI.X1(variable) = -1.0;
    XMI.HLP1(++count) = variable;
    return count;
}

}  // namespace

bool Xosqpu(Xolner_Model_Information& XMI) {
    Temporary_Vectors temporaries(XMI);
    if (!define_update_vector(XMI, temporaries, XMI.LKNSUP)) return false;

    XMI.RVYTP = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.RVYTP += XMI.DHES(k) * XMI.DIR(k);
    XMI.RVGTP0 = XMI.RVSLOP;
    // The model is quadratic, so this is the slope after a unit step, whatever step is really
    // taken. The length does not matter, because yy' / y'p is unchanged when p and y are scaled
    // together.
    XMI.RVGTP1 = XMI.RVSLOP + XMI.RVYTP;
    if (XMI.LORHES > 0) trace_constants(XMI);

    if (!has_enough_curvature(XMI)) return true;
    // Adding first keeps the factor positive definite before anything is subtracted. If the
    // subtraction is then skipped or refused, the addition has already been made.
    add_true_curvature(XMI);
    return subtract_estimated_curvature(XMI);
}

// Overwrites DIR, first with the step and then with the scaled product Hs, so a caller that still
// needs a direction has to rebuild it. Even a skipped update leaves DIR multiplied by theta.
bool Xosqpv(Xolner_Model_Information& XMI, double theta) {
    Temporary_Vectors temporaries(XMI);
    if (!define_update_vector(XMI, temporaries, XMI.LJNSTR)) return false;
    const int count = XMI.LKNSUP;

    // The step is s = theta DIR, and the change of the gradient y = theta DHES.
    double step_times_product = 0.0;
    double largest_step = 0.0;
    double largest_product = 0.0;
    for (int k = 1; k <= count; ++k) {
        XMI.DIR(k) *= theta;
        XMI.Y(k) = XMI.DIR(k);
        step_times_product += XMI.DIR(k) * XMI.DHES(k);
        largest_step = std::max(largest_step, std::abs(XMI.DIR(k)));
        largest_product = std::max(largest_product, std::abs(XMI.DHES(k)));
    }
    const double true_curvature = theta * step_times_product;
    // Demands s'y > RTEPS0 max|s| max|y|; theta appears once because largest_step already contains
    // it. A zero step fails the test too, so the root and the division below get a positive
    // number.
    if (!(largest_step * theta * XMI.RTEPS0 * largest_product < true_curvature)) {
        if (XMI.LORHES > 0) to_document(XMI, Spacing::line, " Xosqpv: Negative curvature. Updates skipped.");
        return true;
    }

    // H := H + yy' / s'y - (Hs)(Hs)' / s'Hs
    Xormul(XMI, XMI.RHES, XMI.DIR, count);
    double estimated_curvature = 0.0;
    // Xormul has replaced s in DIR by Hs, while Y still holds s, so the sum is s'Hs. It must be
    // taken before Y is reused for the scaled y.
    for (int k = 1; k <= count; ++k) estimated_curvature += XMI.Y(k) * XMI.DIR(k);
    load_scaled(XMI, XMI.DHES, theta / std::sqrt(true_curvature));
    const double estimated_norm = std::sqrt(estimated_curvature);
    for (int k = 1; k <= count; ++k) XMI.DIR(k) /= estimated_norm;

    if (XMI.LORHES > 0) to_document(XMI, Spacing::line, " Xosqpv: Apply Xoradd.");
    Xoradd(XMI, XMI.RHES, XMI.Y, count);
    const bool applied = Xorsub(XMI, XMI.RHES, XMI.DIR, count) == Downdate::applied;
    if (XMI.LORHES > 0) {
        to_document(XMI, Spacing::line,
                    applied ? " Xosqpv: Xorsub was applied succesfully." : " Xosqpv: Xorsub failed.");
    }
    return applied;
}

double Xohdia(Xolner_Model_Information& XMI, int variable, bool work_is_clear) {
    bool dropped_another = false;
    // Rows are counted from 1, so row 0 ignores none, and the report of dropped entries is
    // discarded.
    return Xohdia(XMI, variable, work_is_clear, 0, dropped_another);
}

// Evaluates t'Ht for the tangent t of `variable`; that t carries the opposite sign does not affect
// a quadratic form. Destroys X1, HLP1 and NWK2 as work space.
double Xohdia(Xolner_Model_Information& XMI, int variable, bool work_is_clear, int ignored_row, bool& dropped_another) {
    dropped_another = false;
    const int count = scatter_tangent(XMI, variable, work_is_clear, ignored_row, dropped_another);
    double diagonal = 0.0;
    double below_diagonal = 0.0;
    for (int k = 1; k <= count; ++k) {
        const int column = XMI.HLP1(k);
        if (is_slack(XMI, column)) continue;
        const double component = XMI.X1(column);
        for (int entry = XMI.HSST(column); entry < XMI.HSST(column + 1); ++entry) {
            const int row = XMI.HSRW(entry);
            if (row == column) {
                diagonal += square(component) * XMI.HSVL(entry);
            } else {
                // Each off-diagonal element is stored once, so its sum is doubled at the end. Rows
                // outside the tangent find a zero in X1. For t = (2, -1), diagonal elements 3 and
                // 5 and off-diagonal 1, this gives 17 + 2(-2) = 13.
                below_diagonal += component * XMI.HSVL(entry) * XMI.X1(row);
            }
        }
    }
    // Clearing just the listed entries leaves X1 all zero, which lets the next call in a series
    // pass work_is_clear and save the full wipe.
    for (int k = 1; k <= count; ++k) XMI.X1(XMI.HLP1(k)) = 0.0;
    return diagonal + 2.0 * below_diagonal;
}

}  // namespace xolner
