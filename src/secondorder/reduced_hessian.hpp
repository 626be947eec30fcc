// The estimate H of the reduced Hessian, held in RHES as an upper-triangular factor: H = R'R.
//
// R is packed by columns, each from row 1 down to its diagonal. Column j belongs to the superbasic RGFR(j), so every
// change of the superbasic set must change R in the same way. The diagonal is nonzero but of either sign: only R'R has
// a meaning. There is no factor while LSNOHS is set, which the callers of these kernels test. They all work in place,
// in about n^2 operations.
#pragma once

#include <cstdint>

#include "record/solver_record.hpp"

namespace xolner {

/// Whether directions come from a factor, which then has to follow the superbasic set.
inline bool has_hessian_factor(const Xolner_Model_Information& XMI) {
    return !XMI.LSNOHS && is_second_order(XMI.LMSMOD);
}

/// The number of elements of a factor of dimension n.
constexpr std::int64_t packed_size(std::int64_t n) {
    return n * (n + 1) / 2;
}

/// The position of R(row, column), for row <= column.
constexpr int packed_index(int row, int column) {
    return static_cast<int>(packed_size(column - 1)) + row;
}

/// g := H^-1 g, for n >= 1. Of the ratios H(j, j) / weights(list(j)) it leaves the largest in RVHSSC, with its position
/// in LKHSMX, the smallest in RVHSSM and the geometric mean in RVHSGM.
void Xorsol(Xolner_Model_Information& XMI, View<const double> R, View<double> g, View<const double> weights,
            View<const int> list, int n);

/// H := H + vv'. Destroys v.
void Xoradd(Xolner_Model_Information& XMI, View<double> R, View<double> v, int n);

enum class Downdate { applied, refused };

/// H := H - vv', for n >= 1. Refused, with R unchanged, unless the result is safely positive definite. Destroys v.
Downdate Xorsub(Xolner_Model_Information& XMI, View<double> R, View<double> v, int n);

/// x := Hx.
void Xormul(Xolner_Model_Information& XMI, View<const double> R, View<double> x, int n);

/// The extreme magnitudes on the diagonal of R.
struct Diagonal_Range {
    double smallest;
    double largest;

    /// Its square is a lower bound on the condition number of H.
    double spread() const { return largest / smallest; }
};
Diagonal_Range diagonal_range(View<const double> R, int n);

/// The orthogonal transformation of two rows by which the factor is made triangular again.
struct Reflection {
    double cosine;
    double sine;

    void apply(double& first, double& second) const {
        const double new_first = cosine * first + sine * second;
        second = sine * first - cosine * second;
        first = new_first;
    }
};

/// Rotates the vector (p(1..count), a), where a^2 = `rest_squared`, into its last element, and applies the same
/// rotations to R with a row of zeros below it. That row replaces p(1..n), whose elements beyond `count` must be zero.
/// Returns the norm of the vector.
double rotate_into_extra_row(const Xolner_Model_Information& XMI, View<double> R, View<double> p, int count, int n,
                             double rest_squared);

}  // namespace xolner
