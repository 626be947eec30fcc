// Kernels that move a trial point, and the two parts of the phase-1 objective.
//
// The kernels on the basic variables visit the columns CBTO(k) of the basis positions after the pre-triangular rows.
// Every step is projected on the bounds XMIN and XMAX.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// x = u + t d for the basic variables.
void Xostpb(const Xolner_Model_Information& XMI, View<double> x, View<const double> u, View<const double> d, double t);
/// x = a u + b v for the basic variables.
void Xostpc(const Xolner_Model_Information& XMI, View<double> x, View<const double> u, View<const double> v, double a,
            double b);
/// x = c x + (a u + b v) for the basic variables.
void Xostpd(const Xolner_Model_Information& XMI, View<double> x, View<const double> u, View<const double> v, double a,
            double b, double c);
/// x = u + t d for the superbasic variables. `d` goes by position in RGFR.
void Xostpe(const Xolner_Model_Information& XMI, View<double> x, View<const double> u, View<const double> d, double t);

/// Exchanges the basic variables of `a` and `b`.
void Xoswpl(const Xolner_Model_Information& XMI, View<double> a, View<double> b);
/// (a, b, c) = (b, c, a) for the basic variables.
void Xorotl(const Xolner_Model_Information& XMI, View<double> a, View<double> b, View<double> c);
/// Copies the basic variables.
void Xocpyl(const Xolner_Model_Information& XMI, View<const double> from, View<double> to);

/// The sum of the infeasibilities of the slacks that IFSL marks as relaxed, at XSOL. That their number differs from
/// LKNINF is a fatal system error.
double Xosinf(Xolner_Model_Information& XMI);

/// The change of the objective that removing the residuals would bring: -GRES'UM over the Newton rows.
[[nodiscard]] double Xodotl(const Xolner_Model_Information& XMI);

}  // namespace xolner
