// Multipliers, and the pricing of columns: the products of a row vector u with the columns a_j of the Jacobian.
//
// In the kernels, `prices` goes by variable and `u` by row. The column of a slack is the unit vector of its row.
#pragma once

#include "model/variables.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Solves for the multipliers UM of the current objective, which is the sum of infeasibilities while LKNINF > 0. With
/// `price`, leaves the reduced gradient of the free list in RGRA, by position, and returns 0; RGRE then holds the
/// gradient and some of the prices, and serves no further use. Without, returns the slope of the objective along DIR.
/// The caller defines RGRE with n + m elements.
double Xordgc(Xolner_Model_Information& XMI, bool price);

/// prices(j) = -u'a_j for the variables j at positions `first` to `last` of `list`.
void Xoprc1(Xolner_Model_Information& XMI, View<double> prices, View<const double> u, View<const int> list, int first,
            int last);

/// prices(j) -= u'a_j for the same variables. An empty column gets 0.
void Xoprc2(Xolner_Model_Information& XMI, View<double> prices, View<const double> u, View<const int> list, int first,
            int last);

/// As Xoprc1 up to position LKNNFX, but passes over the structural columns whose norm in ANRM is not known.
void Xoprcn(Xolner_Model_Information& XMI, View<double> prices, View<const double> u, View<const int> list, int first);

/// prices(j) = -u'a_j for all variables, by rows. Only the rows with a significant u count; they are listed in UIN.
void Xoprcb(Xolner_Model_Information& XMI, View<double> prices, View<const double> u);

/// u'a_j for one variable.
inline double column_product(const Xolner_Model_Information& XMI, View<const double> u, int variable) {
    if (is_slack(XMI, variable)) return u(variable - XMI.LJNSTR);
    double sum = 0.0;
    for (const int k : column_elements(XMI, variable)) sum += u(XMI.RNUM(k)) * XMI.JACE(k);
    return sum;
}

}  // namespace xolner
