/*
 * Updates vectors of variable values in place for the basic variables or, in Xostpe, the
 * superbasic ones; entries of other columns keep their values. The kernels on basic variables
 * share one loop over the basis, and those that compute a new point also share the projection.
 * Exchanges, rotations and copies move values as they are, without projecting them. Two sums over
 * rows, which Tightener uses to weigh infeasibility and the error in the objective, complete the
 * set.
 */
#include "optimizer/step_kernels.hpp"

#include <utility>

#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

constexpr int relaxed_rows_miscounted = 12;  // system error

// With LKNPRE = 2 and LJNROW = 5 the action gets CBTO(3), CBTO(4) and CBTO(5); with LKNPRE =
// LJNROW it is not called.
template <class Action>
void for_each_basic(const Xolner_Model_Information& XMI, Action action) {
    const View<const int> columns = XMI.CBTO;
    for (int k = XMI.LKNPRE + 1, last = XMI.LJNROW; k <= last; ++k) action(columns(k));
}

/// Gives each basic variable j of `x` the projection of `value`(j) on its bounds.
template <class Value>
void assign_projected(const Xolner_Model_Information& XMI, View<double> x, Value value) {
    const View<const double> lower = XMI.XMIN;
    const View<const double> upper = XMI.XMAX;
    for_each_basic(XMI, [&](int j) { x(j) = project(value(j), lower(j), upper(j)); });
}

}  // namespace

void Xostpb(const Xolner_Model_Information& XMI, View<double> x, View<const double> u, View<const double> d, double t) {
    assign_projected(XMI, x, [&](int j) { return u(j) + t * d(j); });
}

void Xostpc(const Xolner_Model_Information& XMI, View<double> x, View<const double> u, View<const double> v, double a,
            double b) {
    assign_projected(XMI, x, [&](int j) { return a * u(j) + b * v(j); });
}

void Xostpd(const Xolner_Model_Information& XMI, View<double> x, View<const double> u, View<const double> v, double a,
            double b, double c) {
    // The old x(j) enters the sum before the result replaces it, so repeating the call steps on
    // from the changed x.
    assign_projected(XMI, x, [&](int j) { return c * x(j) + (a * u(j) + b * v(j)); });
}

void Xostpe(const Xolner_Model_Information& XMI, View<double> x, View<const double> u, View<const double> d, double t) {
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const int j = XMI.RGFR(k);
        // If RGFR(2) = 7, x(7) comes from u(7) and d(2).
        x(j) = project(u(j) + t * d(k), XMI.XMIN(j), XMI.XMAX(j));
    }
}

void Xoswpl(const Xolner_Model_Information& XMI, View<double> a, View<double> b) {
    for_each_basic(XMI, [&](int j) { std::swap(a(j), b(j)); });
}

void Xorotl(const Xolner_Model_Information& XMI, View<double> a, View<double> b, View<double> c) {
    for_each_basic(XMI, [&](int j) {
        const double first = a(j);
        a(j) = b(j);
        b(j) = c(j);
        c(j) = first;
    });
}

void Xocpyl(const Xolner_Model_Information& XMI, View<const double> from, View<double> to) {
    for_each_basic(XMI, [&](int j) { to(j) = from(j); });
}

double Xosinf(Xolner_Model_Information& XMI) {
    double sum = 0.0;
    int relaxed_rows = 0;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int side = XMI.IFSL(row);
        if (side == 0) continue;
        // Counts marked rows, even those whose slack violates nothing, because LKNINF is compared
        // with the marks.
        ++relaxed_rows;
        const double slack = XMI.XSOL(XMI.LJNSTR + row);
        // A slack of -3 adds 3 under a negative mark and nothing under a positive one.
        const double violation = side > 0 ? slack : -slack;
        if (violation > 0.0) sum += violation;
    }
    if (relaxed_rows != XMI.LKNINF) {
        to_document(XMI, Spacing::line, "In Xosinf. LKSLRS=", I(6, XMI.LKNINF), " and nslck=", I(6, relaxed_rows));
        Xosyse(XMI, relaxed_rows_miscounted);
    }
    return sum;
}

double Xodotl(const Xolner_Model_Information& XMI) {
    double change = 0.0;
    // Covers the same rows as for_each_newton_row. GRES = 2 with UM = 3 contributes -6; terms of
    // opposite sign cancel, so a small result does not prove small residuals.
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const int row = XMI.RNTO(k);
        change -= XMI.GRES(row) * XMI.UM(row);
    }
    return change;
}

}  // namespace xolner
