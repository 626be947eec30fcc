// Checks, for the trace, that what the SQP subproblem has accumulated step by step agrees with its quadratic model.
#include <algorithm>
#include <cmath>

#include "record/arithmetic.hpp"
#include "secondorder/sqp_subproblem.hpp"

namespace xolner {

/// Checks the predicted change RVEXDO against the model's value at Delx and, with `compare`, Delx against the move.
void Sqp_Subproblem::Test_curve(const Real_Vector& Delx, bool compare) {
    if (!XMI.LSUSEH) return;
    double curvature = 0.0;
    for (int k = 1; k <= XMI.Hessian_Count; ++k) {
        const int row = XMI.HSRW(k);
        const int column = XMI.HSCL(k);
        curvature += row == column ? XMI.HSVL(k) * square(Delx(row)) : 2.0 * XMI.HSVL(k) * Delx(row) * Delx(column);
    }
    double slope = 0.0;
    for (int k = 1; k <= Nsup0; ++k) slope += XMI.RGLD(k) * Delx(XMI.RGFR(k));

    const double change = slope + 0.5 * curvature;
    trace("Test_curve: Slope=", slope, " Curve=", curvature);
    trace("Rvexdo=", XMI.RVEXDO, " Revised=", change);
    if (std::abs(XMI.RVEXDO - change) > 1.0e-5f) trace("Test_curve: ****ERROR????");

    if (!compare) return;
    for (int j = 1; j <= XMI.LJNCOL; ++j) {
        const double move = XMI.XSOL(j) - XMI.XSLP(j);
        if (std::abs(Delx(j) - move) > 1.0e-7) {
            to_document(XMI, Spacing::line, "Delx(", j, ")=", Delx(j), " but xsol-xslp=", move);
        }
    }
}

/// Checks the model's reduced gradient against one product with the whole move. Overwrites DHES and X1.
void Sqp_Subproblem::Test_Rgra() {
    if (!multiply_by_hessian(XMI.DELX)) return;
    double largest = 0.0;
    for (int k = 1; k <= Nsup0; ++k) {
        largest = std::max({largest, std::abs(XMI.RGLD(k)), std::abs(XMI.RGRA(k)), std::abs(XMI.DHES(k))});
    }
    const double tolerance = 1.0e-7f * largest;
    trace("Test_Rgra. Tol=", tolerance);
    for (int k = 1; k <= Nsup0; ++k) {
        const double expected = XMI.RGLD(k) + XMI.DHES(k);
        if (std::abs(expected - XMI.RGRA(k)) > tolerance) {
            trace("Ir=", k, " Icol=", XMI.RGFR(k));
            trace("Rgld=", XMI.RGLD(k), " Dhes=", XMI.DHES(k));
            trace("Rgra=", XMI.RGRA(k), " Expc=", expected);
        }
    }
}

}  // namespace xolner
