#include "secondorder/quasi_newton_update.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "basis/pricing.hpp"
#include "basis/reduced_gradient.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/kernel_timer.hpp"
#include "secondorder/reduced_hessian.hpp"
#include "secondorder/reduced_hessian_tools.hpp"

namespace xolner {
namespace {

constexpr int no_entering_variable = 1009;  // system error

/// A diagonal ratio RVHSSC above this has the factor rescaled, and not updated.
constexpr double largest_diagonal_ratio = 1.0e30;

template <class... Items>
void trace(Xolner_Model_Information& XMI, const Items&... items) {
    if (XMI.LORHES > 0) to_document(XMI, Spacing::line, items...);
}

// The BFGS update: H + yy'/(step y'd) - gg'/|g'd|, with y in Y and the old gradient g in RGLD

void form_gradient_change(Xolner_Model_Information& XMI) {
    XMI.RVYTP = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        XMI.Y(k) = XMI.RGRA(k) - XMI.RGLD(k);
        XMI.RVYTP += XMI.Y(k) * XMI.DIR(k);
    }
    XMI.RVGTP0 = XMI.RVSLOP;
    XMI.RVGTP1 = XMI.RVSLOP + XMI.RVYTP;
}

void trace_slopes(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, " Constants used in the BFGS update: RVYTP =", E(18, 10, XMI.RVYTP));
    to_document(XMI, Spacing::line, X(36), "RVGTP0=", with_fractional_mantissa(XMI.RVGTP0));
    to_document(XMI, Spacing::line, X(36), "RVGTP1=", with_fractional_mantissa(XMI.RVGTP1));
    to_document(XMI, Spacing::line, X(32), "and RVTHOP=", with_fractional_mantissa(XMI.RVTHOP));
}

/// The line search ended between the bounds with the slope still steep.
bool stopped_short(const Xolner_Model_Information& XMI) {
    return XMI.LSONWL && !XMI.LSMXST && XMI.RVGTP1 <= square(XMI.RTGRDR) * XMI.RVGTP0;
}

/// Sets Y to sqrt(|weight|) times `vector`, for the term |weight| vector vector'. Returns whether that is significant.
bool form_rank_one_term(Xolner_Model_Information& XMI, const Real_Vector& vector, double weight, const char* label) {
    const double factor = std::sqrt(std::abs(weight));
    double norm_squared = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        norm_squared += square(vector(k));
        XMI.Y(k) = factor * vector(k);
    }
    if (XMI.LORHES > 1) to_document(XMI, Spacing::line, label, weight, " S=", norm_squared);
    return std::abs(weight) * norm_squared >= XMI.RTEPS0;
}

void trace_term(Xolner_Model_Information& XMI, const char* title) {
    if (XMI.LORHES <= 3) return;
    to_document(XMI, Spacing::line, title);
    Xopsrl(XMI, XMI.Y, XMI.LKNSUP);
}

/// The addition comes first, so that the downdate works on the larger matrix.
///
/// The change of slope over the step, RVTHOP RVYTP, is held against the rounding of the step taken, RVTHOP times the
/// rounding of the direction, not against the rounding of the direction alone. An estimate that is too small by a
/// factor makes the direction as much too long and the step as much shorter (a superbasic that joins with the
/// curvature of a slack in the units of a huge row); the step and the change of the gradient along it are then those
/// of a sound estimate, and skipping the update for the shortness of RVTHOP alone would keep the wrong estimate for
/// good: the search would swing that superbasic across its minimum on steps that move nothing else.
/// For a positive step the second test is the first times RVTHOP and asks what the first asks. It is kept for what it
/// adds: no update from a step of zero or less, nor from one whose RVTHOP RVYTP underflows to zero.
void apply_bfgs_terms(Xolner_Model_Information& XMI) {
    const double negligible = XMI.RTEPSM * XMI.RVDIRM;
    if (XMI.RVYTP <= negligible || XMI.RVTHOP * XMI.RVYTP <= XMI.RVTHOP * negligible) {
        return trace(XMI, "Skipping update. RVYTP or RVTHOP too small");
    }
    if (form_rank_one_term(XMI, XMI.Y, 1.0 / (XMI.RVTHOP * XMI.RVYTP), "Before addition: C1=")) {
        XMI.LJRAGE = std::min(XMI.LJRAGE + 1, XMI.LKNSUP);
        trace(XMI, "LJRAGE increased to ", XMI.LJRAGE);
        trace_term(XMI, " The scaled change in gradient:");
        Xoradd(XMI, XMI.RHES, XMI.Y, XMI.LKNSUP);
    }

    if (-XMI.RVGTP0 <= negligible) return trace(XMI, "Skipping update (Xorsub). RVGTP0 too small");
    if (form_rank_one_term(XMI, XMI.RGLD, 1.0 / XMI.RVGTP0, "Before deletion: C1=")) {
        trace_term(XMI, " The scaled old gradient:");
        if (Xorsub(XMI, XMI.RHES, XMI.Y, XMI.LKNSUP) == Downdate::applied) {
            trace(XMI, " Xorsub was applied succesfully.");
        }
    }
}

/// The slope has not risen enough for an update. When that repeats, the estimate is taken to be too large.
void note_missing_curvature(Xolner_Model_Information& XMI) {
    trace(XMI, "Skipping update. RVGTP1 too small. LSONWL=", XMI.LSONWL);
    if (!XMI.LSONWL) return;
    ++XMI.LKNOUP;
    trace(XMI, "LKNOUP increased to", XMI.LKNOUP);
    if (XMI.LKNOUP > 1) Scale_Rhes(XMI);
}

void learn_from_step(Xolner_Model_Information& XMI) {
    if (XMI.LSHUPD) {
        if (XMI.LORHES + XMI.LOSQP > 0) to_document(XMI, Spacing::line, "Hessian was already updated. Skip.");
        return;
    }
    if (!XMI.LSNEWR || !XMI.LSOLDR) return trace(XMI, " Skipping BFGS update due to inaccurate gradients.");

    if (XMI.LKNBAS == basis_change::none) form_gradient_change(XMI);
    if (XMI.LORHES > 0) trace_slopes(XMI);
    if (stopped_short(XMI)) {
        XMI.LKNOUI = XMI.LFNOUI + XMI.LKITER - 1;
        trace(XMI, "RVGTP1 is large. Turning Special Linesearch on.");
    }

    if (XMI.RVGTP1 <= XMI.RTGRDR * XMI.RVGTP0) {
        if (!XMI.LSMXST) note_missing_curvature(XMI);
    } else if (XMI.RVHSSC > largest_diagonal_ratio) {
        Scale_Rhes(XMI);
        trace(XMI, "Scaling Hessian");
    } else {
        XMI.LKNOUP = 0;
        apply_bfgs_terms(XMI);
    }
}

// A basis change

/// Puts into Y, for each superbasic, the rate at which it moves the variable that has entered the basis.
void form_pivot_row(Xolner_Model_Information& XMI) {
    XMI.X1(XMI.LJCOLI) = 1.0;
    Xobtrl(XMI, XMI.X1, XMI.X2, XMI.LJCOLI);
    if (XMI.failed()) return;
    Xoprc1(XMI, XMI.X1, XMI.X2, XMI.RGFR, 1, XMI.LKNSUP);
    for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.Y(k) = XMI.X1(XMI.RGFR(k));
    if (XMI.LOOLDB > 0) {
        to_document(XMI, Spacing::line, " The superbasic part of the updated row:");
        Xopsrl(XMI, XMI.Y, XMI.LKNSUP);
    }
}

/// The superbasic at position k = LJNIRG has become basic. Forms the change of the gradient, Y, and the slopes in terms
/// of the old superbasics, to which the factor still belongs. Leaves in DIR the vector v of the change of variables:
/// old = (I + e_k v') new.
void Xoldbs(Xolner_Model_Information& XMI) {
    const int position = XMI.LJNIRG;
    if (position < 1) {
        XMI.LKNBAS = basis_change::general;
        if (XMI.LORHES > 0 || XMI.LOOLDB > 0) {
            to_document(XMI, Spacing::line, "Xoldbs: New basic variable was not superbasic.");
        }
        return;
    }
    if (XMI.LOOLDB > 0) {
        to_document(XMI, Spacing::line, " In Xoldbs: LJNIRG=", I(5, position), " LJCOLI=", I(5, XMI.LJCOLI));
    }
    if (XMI.LJCOLI == 0) {
        to_document(XMI, Spacing::line, "Xoldbs: XMI%LJCOLI = 0");
        return Xosyse(XMI, no_entering_variable);
    }
    form_pivot_row(XMI);
    if (XMI.failed()) return;

    XMI.RVGTP0 = XMI.RVGTP1 = XMI.RVYTP = 0.0;
    const double pivot = XMI.Y(position);
    if (std::abs(pivot) < XMI.RTPIVA) {
        XMI.LKNBAS = basis_change::general;
        return trace(XMI, "Xoldbs: Pivot too small to update Hessian.");
    }

    const double entering_gradient = XMI.RGRA(position) / pivot;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const double direction = XMI.DIR(k);
        const double rate = XMI.Y(k);
        const double gradient = k == position ? entering_gradient : XMI.RGRA(k) - entering_gradient * rate;
        XMI.DIR(k) = rate;
        XMI.Y(k) = gradient - XMI.RGLD(k);
        XMI.RVYTP += direction * XMI.Y(k);
        XMI.RVGTP0 += direction * XMI.RGLD(k);
        XMI.RVGTP1 += direction * gradient;
    }
    XMI.DIR(position) -= 1.0;
}

/// Why a factor is no longer to be trusted after its diagonal spread has changed, or null.
const char* condition_complaint(const Xolner_Model_Information& XMI, double old_spread, double new_spread) {
    const double old_condition = square(old_spread);
    const double new_condition = square(new_spread);
    if (new_condition > std::max(old_condition, XMI.RTLCND)) return "Condition number above max.";
    if (new_condition > old_condition * XMI.RTDCND) return "Condition number grows too fast.";
    if (std::log(new_spread) > 10.0 * XMI.LJRAGE + 50.0) return "Condition number too large compared to age.";
    return nullptr;
}

/// Makes R the triangular factor of R (I + e_k v'). Sets the age to zero if it becomes ill-conditioned.
void Xorprd(Xolner_Model_Information& XMI, View<double> R, View<const double> v, View<double> work, int n, int k) {
    if (n < 2) return;
    const Kernel_Timer timer(XMI, XMI.LKCPRD, XMI.RVTPRD);
    const Diagonal_Range old_range = diagonal_range(R, n);
    trace(XMI, "Entering Xorprd. Rmin=", old_range.smallest, " Rmax=", old_range.largest);

    if (k == 1) {
        const double corner = R(1);
        for (int column = 1; column <= n; ++column) R(packed_index(1, column)) += corner * v(column);
    } else {
        // Once column k is rotated into an extra row, only that row changes.
        for (int row = 1; row <= n; ++row) work(row) = row <= k ? R(packed_index(row, k)) : 0.0;
        const double norm = rotate_into_extra_row(XMI, R, work, k, n, 0.0);
        for (int column = 1; column <= n; ++column) work(column) += norm * v(column);

        const double earlier_time = XMI.RVTADD;
        Xoradd(XMI, R, work, n);
        XMI.RVTPRD -= XMI.RVTADD - earlier_time;  // Xoradd accounts for itself
    }

    const Diagonal_Range new_range = diagonal_range(R, n);
    trace(XMI, "Leaving  Xorprd. Rmin=", new_range.smallest, " Rmax=", new_range.largest);
    if (const char* complaint = condition_complaint(XMI, old_range.spread(), new_range.spread())) {
        XMI.LJRAGE = 0;
        trace(XMI, complaint);
    }
}

void transform_factor(Xolner_Model_Information& XMI) {
    if (XMI.LJRAGE > 1) {
        if (XMI.LORHES > 3) Print_Rhes(XMI);
        Xorprd(XMI, XMI.RHES, XMI.DIR, XMI.Y, XMI.LKNSUP, XMI.LJNIRG);
        trace(XMI, " Xorprd was applied to update Rhes due to change of basis.");
    }
    XMI.LJRAGE = std::max(XMI.LJRAGE - 1, 0);
    trace(XMI, "LJRAGE reduced to ", XMI.LJRAGE);
}

/// The factor holds no information: go on with steepest descent.
void abandon_factor(Xolner_Model_Information& XMI) {
    XMI.RVHSSM = 1.0;
    XMI.RVHSSC = 1.0;
    if (!is_second_order(XMI.LMSMOD)) return;

    XMI.LFSLPI = XMI.LFSLPN;
    XMI.RVLMDO = XMI.RVDOBM;
    XMI.RVLIDO = 0.0;
    XMI.LSSLPN = true;
    XMI.LMSMOD = Mode::steepest_descent;
    XMI.LKMXST = 0;
    XMI.LKMIDL = stopped_short(XMI) ? XMI.LFMIDL : 0;
    if (XMI.LORHES > 0 || XMI.LOXLNR > 0) {
        to_document(XMI, Spacing::line, " Switch from quasi Newton to steepest descent because LJRAGE=0.");
    }
}

}  // namespace

void Update_Rhes(Xolner_Model_Information& XMI) {
    if (XMI.LSNOHS) return;
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.Y, XMI.LJNSTR);
    if (XMI.failed()) return;
    if (!XMI.LSSPAC) {
        XMI.LSSPAC = true;
        XMI.LKNBAS = basis_change::general;
        return;
    }

    if (XMI.LKNBAS == basis_change::single) {
        Xoldbs(XMI);
        if (XMI.failed()) return;
        if (XMI.LORHES > 1) Xopsjl(XMI, XMI.RGFR, XMI.LKNSUP);
        if (XMI.LKNBAS != basis_change::single) return;
    }
    learn_from_step(XMI);

    if (XMI.LJRAGE <= 0) {
        abandon_factor(XMI);
    } else if (XMI.LKNBAS == basis_change::single) {
        transform_factor(XMI);
    }
}

}  // namespace xolner
