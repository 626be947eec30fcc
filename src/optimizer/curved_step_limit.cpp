/*
 * Limits the step of a line search by following each basic variable along a fitted parabola
 * instead of a straight line. The run starts from an increment a little beyond the proposed step,
 * lets a superbasic limit shorten it, and then examines the basic variables by position. A
 * variable whose predicted value leaves its bounds gets a parabola, whose crossing of the bound,
 * if accepted, becomes the new increment for those after it. The record's RVTHMX therefore serves
 * as working state, and is turned back into a step at the end.
 */
#include "optimizer/curved_step_limit.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "basis/ratio_tests.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int base_is_not_origin = 1313;
constexpr int steps_coincide = 1314;

/// The change of a variable, B s + A s^2, over an increment s of the step.
struct Parabola {
    double A = 0.0;
    double B = 0.0;

    double change(double s) const { return B * s + A * s * s; }
    double slope(double s) const { return B + 2.0 * A * s; }
    // The extreme change, reached at s = -B / (2A), so A must not be zero. B = 2 and A = -1 give 1
    // at s = 1.
    double change_at_vertex() const { return -B * B / (4.0 * A); }

    // Both roots are formed without cancellation, and scaled where the square of a large number could overflow.

    /// The increment at which the change is `room`, when B leads towards it.
    double direct_crossing(double room) const {
        // With B = 2, A = -1 and room = 0.75 this gives 1.5 / (2 * 1.5) = 0.5, the nearer of the
        // two roots. If B * B overflows, the quotient under the root merely vanishes.
        if (std::abs(B) > 1.0) return 2.0 * room / (B * (std::sqrt(1.0 + 4.0 * A * room / (B * B)) + 1.0));
        return 2.0 * room / (B + std::copysign(std::sqrt(B * B + 4.0 * A * room), B));
    }
    /// The same when B leads away, and the parabola has to turn first.
    double crossing_after_turn(double room) const {
        // Needs A to have the sign of the room. With A = 1, B = -2 and room = 3 the turn is at 1
        // and the crossing at 1 + sqrt(1 + 3) = 3.
        const double turn = -B / (2.0 * A);
        if (turn > 1.0) return turn * (std::sqrt(1.0 + room / (A * turn * turn)) + 1.0);
        return turn + std::sqrt(turn * turn + room / A);
    }
};

/// While it runs, RVTHMX is the increment beyond RVTHE3 that the variables seen so far allow.
class Curved_Ratio_Test {
public:
    // The increment is taken here, before run overwrites RVTHMX and may cap RVTHNW. With RVTHNW =
    // 2 and RVTHE3 = 1.5 it is 0.52.
    Curved_Ratio_Test(Xolner_Model_Information& record, Path_Data data)
        : XMI(record),
          from_tangent_(data == Path_Data::origin_and_tangent),
          initial_increment_(record.RVTHNW - record.RVTHE3 + 0.01f * record.RVTHNW) {}

    void run();

private:
    bool steps_are_consistent() const;
    void set_weights();
    double predicted_value(int j) const;
    std::optional<Parabola> fit(int j) const;
    void examine(int position);
    bool test_upper_bound(int position, const Parabola& path);
    void test_lower_bound(int position, const Parabola& path);
    bool accept(int position, const Parabola& path, double increment, double bound);
    double slope_noise(int j) const;
    // The level below which differences between values count as noise. It also keeps a variable
    // that would pass its bound by less than this from becoming critical in the tests that apply
    // it.
    double tolerance(int j) const { return 0.125 * XMI.CLMX(j); }

    void trace(int indent, const char* label, double value) const {
        if (XMI.LOSTPM > 0) to_document(XMI, Spacing::line, X(indent), label, E(20, 10, value));
    }
    void trace_header() const;
    void trace_critical(const Parabola& path) const;

    Xolner_Model_Information& XMI;
    const bool from_tangent_;
    const double initial_increment_;

    // The weights of X1, X2 and XSOL in the prediction at the end of the increment.
    double w1_ = 0.0;
    // In the tangent case X2 is a rate, so this weight has the dimension of a step, and w1_ stays
    // unused.
    double w2_ = 0.0;
    double w3_ = 0.0;
};

void Curved_Ratio_Test::run() {
    XMI.RVTHMX = initial_increment_;
    if (XMI.LOSTPM > 0) trace_header();
    XMI.LJINCR = 0;
    XMI.LJCLCR = 0;

    // The superbasic limit counts only if the proposed step reaches it. It is taken first, so that
    // the basic variables need to be followed only up to there.
    const bool superbasic_limits = !superbasic_meets_no_bound(XMI) && XMI.RVTHNW >= XMI.RVTHMA;
    if (superbasic_limits) {
        XMI.LJCLCR = XMI.LJCLSB;
        XMI.RVBDCR = XMI.RVBDSB;
        XMI.RVTHMX = XMI.RVTHMA - XMI.RVTHE3;
        if (XMI.LOSTPM > 0) to_document(XMI, Spacing::line, "Variable", I(6, XMI.LJCLCR), " is critical (superbasic)");
        trace(20, "increment=", XMI.RVTHMX);
    }
    // When the superbasic limit lies at or before the current point, no basic variable is examined
    // and the limit stands as it is.
    if (!(superbasic_limits && XMI.RVTHMX <= 0.0)) {
        // On a system error RVTHMX is still an increment and not a step, which is why callers must
        // test failed() before they use it.
        if (!steps_are_consistent()) return;
        set_weights();
        for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) examine(k);
    }

    XMI.RVTHMX += XMI.RVTHE3;
    if (XMI.RVTHNW > XMI.RVTHMX) XMI.RVTHNW = XMI.RVTHMX;
    trace(0, "The final upper bound =", XMI.RVTHMX + XMI.RVTHAD);
}

bool Curved_Ratio_Test::steps_are_consistent() const {
    if (from_tangent_) {
        if (XMI.RVTHE1 == 0.0) return true;
        to_document(XMI, Spacing::line, "RVTHE1 is not zero with case 1");
        Xosyse(XMI, base_is_not_origin);
    } else {
        // Two equal steps would make a divisor in set_weights zero.
        if (XMI.RVTHE2 != XMI.RVTHE3 && XMI.RVTHE1 != XMI.RVTHE2 && XMI.RVTHE1 != XMI.RVTHE3) return true;
        to_document(XMI, Spacing::line, "RVTHE1,2,3=", XMI.RVTHE1, XMI.RVTHE2, XMI.RVTHE3);
        Xosyse(XMI, steps_coincide);
    }
    return false;
}

// The weights belong to the end of the current increment, so they must be formed again whenever
// RVTHMX changes. For three points at steps 0, 1 and 2 and an end at 3 they are 1, -3 and 3, which
// add up to 1.
void Curved_Ratio_Test::set_weights() {
    const double t1 = XMI.RVTHE1, t2 = XMI.RVTHE2, t3 = XMI.RVTHE3;
    const double t = t3 + XMI.RVTHMX;
    if (from_tangent_) {
        const double ratio = t / t3;
        w2_ = (1.0 - ratio) * t3;  // reaches further along the tangent than the parabola: it only picks candidates
        w3_ = ratio * ratio;
    } else {
        w1_ = (t - t2) * (t - t3) / ((t1 - t2) * (t1 - t3));
        w2_ = (t - t1) * (t - t3) / ((t2 - t1) * (t2 - t3));
        w3_ = (t - t1) * (t - t2) / ((t3 - t1) * (t3 - t2));
    }
}

double Curved_Ratio_Test::predicted_value(int j) const {
    if (from_tangent_) return XMI.X1(j) + w3_ * (XMI.XSOL(j) - XMI.X1(j)) + w2_ * XMI.X2(j);
    return w3_ * XMI.XSOL(j) + w1_ * XMI.X1(j) + w2_ * XMI.X2(j);
}

/// The model of a variable around XSOL, unless its three values are noise or do not lie on a monotone path.
std::optional<Parabola> Curved_Ratio_Test::fit(int j) const {
    const double x = XMI.XSOL(j), x1 = XMI.X1(j), x2 = XMI.X2(j);
    if (from_tangent_) {
        const double move = x - x1;
        const double step = XMI.RVTHE3;
        // A move this small says nothing reliable about curvature, so the tangent alone is used.
        // Otherwise, X1 = 1 with tangent 1 and XSOL = 5 at step 2 give A = 0.5 and B = 3.
        if (std::abs(move) <= XMI.CLMX(j)) return Parabola{0.0, x2};
        return Parabola{(move - step * x2) / square(step), 2.0 * move / step - x2};
    }
    const double noise = tolerance(j);
    if (std::abs(x - x2) <= noise && std::abs(x - x1) <= noise && std::abs(x2 - x1) <= noise) return std::nullopt;
    const double d12 = XMI.RVTD12, d23 = XMI.RVTD23, d31 = XMI.RVTD31;
    // This is the parabola through the three points if RVTD12 is RVTHE1 - RVTHE2, the others
    // follow cyclically, and RVTDPR is their product. Reversing the sign of all the differences
    // would reverse B. Values 0, 1 and 4 at steps 0, 1 and 2 give A = 1 and B = 4.
    const Parabola path{-(d12 * x + d23 * x1 + d31 * x2) / XMI.RVTDPR,
                        ((d23 - d31) * d12 * x + square(d23) * x1 - square(d31) * x2) / XMI.RVTDPR};
    // The slope is linear in the step, so equal signs at X2 and at the end exclude a turn between
    // them. A zero slope at either end is rejected as well.
    if (path.slope(XMI.RVTHE2 - XMI.RVTHE3) * path.slope(XMI.RVTHMX) <= 0.0) return std::nullopt;
    return path;
}

void Curved_Ratio_Test::examine(int position) {
    const int j = XMI.CBTO(position);
    const double predicted = predicted_value(j);
    // Most of the saving comes from here: a variable predicted within its bounds costs no fit.
    if (XMI.XMIN(j) <= predicted && predicted <= XMI.XMAX(j)) return;
    const std::optional<Parabola> path = fit(j);
    if (path && test_upper_bound(position, *path)) test_lower_bound(position, *path);
}

/// Returns whether the lower bound may still be reached first.
bool Curved_Ratio_Test::test_upper_bound(int position, const Parabola& path) {
    const int j = XMI.CBTO(position);
    const double room = XMI.XMAX(j) - XMI.XSOL(j);
    if (path.B > 0.0) {
        const bool monotone = path.slope(XMI.RVTHMX) >= 0.0;
        const double highest = monotone ? path.change(XMI.RVTHMX) : path.change_at_vertex();
        // The path rises but stays short of the bound. If it turns within the increment it may
        // still fall to the lower bound: B = 2, A = -1 and an increment of 3 peak at 1 and end at
        // -3.
        if (room + tolerance(j) >= highest) return !monotone;
        accept(position, path, path.direct_crossing(room), XMI.XMAX(j));
        return false;
    }
    if (path.A <= 0.0 || path.change(XMI.RVTHMX) <= room) return true;
    // The path falls before it rises, so after an accepted crossing the lower bound is still
    // tested, now within the shortened increment. A crossing rejected as noise ends the tests of
    // this variable.
    return accept(position, path, path.crossing_after_turn(room), XMI.XMAX(j));
}

void Curved_Ratio_Test::test_lower_bound(int position, const Parabola& path) {
    const int j = XMI.CBTO(position);
    const double room = XMI.XMIN(j) - XMI.XSOL(j);
    if (path.B >= 0.0) {
        // A path that starts level or rising can reach the lower bound only by bending downwards.
        if (path.A >= 0.0 || room - tolerance(j) <= path.change(XMI.RVTHMX)) return;
        accept(position, path, path.crossing_after_turn(room), XMI.XMIN(j));
    } else {
        const double lowest = path.A * XMI.RVTHMX + path.B <= 0.0 ? path.change(XMI.RVTHMX) : path.change_at_vertex();
        if (room - tolerance(j) <= lowest) return;
        accept(position, path, path.direct_crossing(room), XMI.XMIN(j));
    }
}

/// Makes the variable critical, unless the slope of its model is no more than rounding noise.
bool Curved_Ratio_Test::accept(int position, const Parabola& path, double increment, double bound) {
    const int j = XMI.CBTO(position);
    const double steepest = std::max(std::abs(path.B), std::abs(path.slope(initial_increment_)));
    // Written as a negation so that a slope or noise that is not a number is rejected too.
    if (!(slope_noise(j) < steepest)) return false;

    XMI.LJCLCR = j;
    XMI.LJINCR = position;
    XMI.RVBDCR = bound;
    // Callers have already shown that the bound is crossed within the current RVTHMX, so the
    // increment only shrinks.
    XMI.RVTHMX = increment;
    if (XMI.LOSTPM > 0) trace_critical(path);
    // Later positions must be predicted at the shorter end, or variables that leave their bounds
    // only beyond it would be fitted needlessly.
    set_weights();
    return true;
}

double Curved_Ratio_Test::slope_noise(int j) const {
    const double x = std::abs(XMI.XSOL(j)), x1 = std::abs(XMI.X1(j)), x2 = std::abs(XMI.X2(j));
    double error_of_A = 0.0;
    double error_of_B = 0.0;
    if (from_tangent_) {
        const double step = std::abs(XMI.RVTHE3);
        error_of_A = (x1 + x + step * x2) / square(step);
        error_of_B = 2.0 * step * error_of_A;
    } else {
        // The floor keeps a variable near zero from appearing almost free of error.
        const double least = tolerance(j);
        const double e1 = std::max(x1, least), e2 = std::max(x2, least), e3 = std::max(x, least);
        const double d12 = std::abs(XMI.RVTD12), d23 = std::abs(XMI.RVTD23), d31 = std::abs(XMI.RVTD31);
        const double product = std::abs(XMI.RVTDPR);
        error_of_A = (d12 * e3 + d23 * e1 + d31 * e2) / product;
        error_of_B = (square(d23) * e1 + square(d31) * e2 + std::abs(XMI.RVTD23 - XMI.RVTD31) * (d12 * x)) / product;
    }
    // Bounds the rounding error of the slope over the increment by a few units of RTEPSM, from the
    // sizes of the terms without their cancellation.
    return 4.0 * XMI.RTEPSM * (error_of_A * XMI.RVTHMX + error_of_B);
}

void Curved_Ratio_Test::trace_header() const {
    const double origin = XMI.RVTHAD;
    trace(0,
          from_tangent_ ? "Xomxst case 1: X corresponds to steplength" : "Xomxst case 2: X corresponds to steplength",
          XMI.RVTHE3 + origin);
    trace(14, "X1 corresponds to steplength", XMI.RVTHE1 + origin);
    if (from_tangent_) {
        trace(6, "and X2 corresponds to the tangent at", origin);
    } else {
        trace(10, "and X2 corresponds to steplength", XMI.RVTHE2 + origin);
    }
    to_document(XMI, Spacing::line, "Proposed steplength=", X(22), E(20, 10, XMI.RVTHNW + origin));
    trace(0, "and initial upper bound on the increment= ", initial_increment_);
}

// Reads the critical variable, its bound and the increment from the record, so accept must store
// them first.
void Curved_Ratio_Test::trace_critical(const Parabola& path) const {
    const int j = XMI.LJCLCR;
    to_document(XMI, Spacing::line, "Variable", I(6, j), " is critical. X=", E(20, 10, XMI.XSOL(j)));
    trace(27, "X1=", XMI.X1(j));
    trace(27, "X2=", XMI.X2(j));
    to_document(XMI, Spacing::line, X(15), "Critical bound=", E(20, 10, XMI.RVBDCR), " Clmx=", E(10, 4, XMI.CLMX(j)));
    trace(28, "A=", path.A);
    trace(24, "and B=", path.B);
    trace(16, "New increment=", XMI.RVTHMX);
}

}  // namespace

void Xomxst(Xolner_Model_Information& XMI, Path_Data data) {
    Curved_Ratio_Test(XMI, data).run();
}

}  // namespace xolner
