/*
 * Solves with, multiplies by and modifies H = R'R through the packed factor R, without forming H
 * as a whole. Xorsol and Xorsub share the forward substitution; Xorsub then passes its solution to
 * rotate_into_extra_row. Xoradd works through R from the top row down, the rotation from the
 * bottom up, and both keep R triangular.
 */
#include "secondorder/reduced_hessian.hpp"

#include <algorithm>
#include <cmath>

#include "record/arithmetic.hpp"
#include "secondorder/kernel_timer.hpp"

namespace xolner {
namespace {

/// x := R'^-1 x. Tells `on_diagonal` each column and its diagonal element of H, which cost next to nothing in this
/// pass.
template <class On_Diagonal>
void substitute_forward(View<const double> R, View<double> x, int n, On_Diagonal on_diagonal) {
    // With R = (2, 1, 3) packed, H is (4 2; 2 10), and x = (8, 22) becomes (4, 6). The callback
    // receives 4 and 10, the squared lengths of the columns of R.
    for (int column = 1; column <= n; ++column) {
        const int before = packed_index(0, column);
        double sum = 0.0;
        double squares = 0.0;
        for (int row = 1; row < column; ++row) {
            sum += R(before + row) * x(row);
            squares += square(R(before + row));
        }
        x(column) = (x(column) - sum) / R(before + column);
        on_diagonal(column, square(R(before + column)) + squares);
    }
}

/// x := R^-1 x.
void substitute_backward(View<const double> R, View<double> x, int n) {
    // Each finished x(column) is taken out of the rows above at once, so the last column comes
    // first: (4, 6) gives x(2) = 2, then x(1) = (4 - 2) / 2 = 1.
    for (int column = n; column >= 1; --column) {
        const int before = packed_index(0, column);
        const double value = x(column) /= R(before + column);
        for (int row = 1; row < column; ++row) x(row) -= value * R(before + row);
    }
}

}  // namespace

void Xorsol(Xolner_Model_Information& XMI, View<const double> R, View<double> g, View<const double> weights,
            View<const int> list, int n) {
    const Kernel_Timer timer(XMI, XMI.LKCSOL, XMI.RVTSOL);
    double log_sum = 0.0;
    substitute_forward(R, g, n, [&](int column, double diagonal) {
        const double ratio = diagonal / weights(list(column));
        // Column 1 overwrites the extremes left by an earlier call; on a tie the lower column
        // stays in LKHSMX.
        if (column == 1 || ratio > XMI.RVHSSC) {
            XMI.RVHSSC = ratio;
            XMI.LKHSMX = column;
        }
        if (column == 1 || ratio < XMI.RVHSSM) XMI.RVHSSM = ratio;
        log_sum += std::log(ratio);
    });
    XMI.RVHSGM = n == 1 ? XMI.RVHSSC : std::exp(log_sum / n);
    substitute_backward(R, g, n);
}

void Xoradd(Xolner_Model_Information& XMI, View<double> R, View<double> v, int n) {
    const Kernel_Timer timer(XMI, XMI.LKCADD, XMI.RVTADD);
    for (int row = 1; row <= n; ++row) {
        int element = packed_index(row, row);
        const double norm = std::sqrt(square(R(element)) + square(v(row)));
        if (norm < XMI.RTMINA) continue;
        const Reflection reflection{R(element) / norm, v(row) / norm};
        if (std::abs(reflection.sine) <= XMI.RTEPS0) continue;

        R(element) = norm;
        for (int column = row + 1; column <= n; ++column) {
            // Along a row of packed storage the gaps grow: row 1 lies at positions 1, 2, 4.
            element += column - 1;
            reflection.apply(R(element), v(column));
        }
    }
}

Downdate Xorsub(Xolner_Model_Information& XMI, View<double> R, View<double> v, int n) {
    const Kernel_Timer timer(XMI, XMI.LKCSUB, XMI.RVTSUB);
    // With R'p = v, H - vv' = R'(I - pp')R, which is positive definite when |p| < 1.
    substitute_forward(R, v, n, [](int, double) {});
    double norm_squared = 0.0;
    for (int k = 1; k <= n; ++k) norm_squared += square(v(k));
    const double rest_squared = 1.0 - norm_squared;
    // The negated test also refuses a NaN. Only v has been overwritten so far, so R is intact.
    if (!(rest_squared > XMI.RTEPS0)) return Downdate::refused;

    // The vector p, extended by the root of rest_squared, has length 1, so the row rotated out
    // below R is the old v and R'R loses vv'. For n = 1, R = 5 and v = 4 give p = 0.8 and R = -3:
    // 25 - 16 = 9.
    rotate_into_extra_row(XMI, R, v, n, n, rest_squared);
    return Downdate::applied;
}

void Xormul(Xolner_Model_Information& XMI, View<const double> R, View<double> x, int n) {
    const Kernel_Timer timer(XMI, XMI.LKCMUL, XMI.RVTMUL);
    // By columns, in the order of storage. Each x(column) is used up before it is overwritten.
    for (int column = 1; column <= n; ++column) {
        const int before = packed_index(0, column);
        const double value = x(column);
        for (int row = 1; row < column; ++row) x(row) += R(before + row) * value;
        x(column) = R(before + column) * value;
    }
    // The second pass, x := R'x, runs backwards because x(column) needs the elements before it as
    // the first pass left them.
    for (int column = n; column >= 1; --column) {
        const int before = packed_index(0, column);
        double sum = 0.0;
        for (int row = 1; row <= column; ++row) sum += R(before + row) * x(row);
        x(column) = sum;
    }
}

double rotate_into_extra_row(const Xolner_Model_Information& XMI, View<double> R, View<double> p, int count, int n,
                             double rest_squared) {
    double norm_squared = rest_squared;
    double norm = std::sqrt(norm_squared);
    for (int row = count; row >= 1; --row) {
        const double previous_norm = norm;
        norm_squared += square(p(row));
        norm = std::sqrt(norm_squared);
        const Reflection reflection{previous_norm / norm, p(row) / norm};
        p(row) = 0.0;
        // Negated so that a NaN, from 0/0 while the norm is still zero, skips the row as well.
        if (!(std::abs(reflection.sine) > XMI.RTEPS0)) continue;

        int element = packed_index(row, row);
        for (int column = row; column <= n; ++column) {
            reflection.apply(p(column), R(element));
            element += column;
        }
    }
    return norm;
}

Diagonal_Range diagonal_range(View<const double> R, int n) {
    Diagonal_Range range{std::abs(R(1)), std::abs(R(1))};
    for (int column = 2; column <= n; ++column) {
        const double size = std::abs(R(packed_index(column, column)));
        range.smallest = std::min(range.smallest, size);
        range.largest = std::max(range.largest, size);
    }
    return range;
}

}  // namespace xolner
