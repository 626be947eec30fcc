// Products with the Hessian H of the Lagrangian, from either of the caller's two sources of second derivatives.
//
// 2DLagr delivers H itself. Its lower triangle is stored by columns (starts HSST, rows HSRW, columns HSCL, values
// HSVL), with rows ascending, so that a diagonal entry comes first. 2DDir delivers the product of one row's Hessian
// with a direction. Both work in the caller's units; HSVL and all products are kept in scaled units.
//
// The reduced Hessian is Z'HZ, where the column of Z for a superbasic j is its tangent: 1 at j and -B^-1 a_j at the
// basic variables.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The point that the second-derivative callbacks are shown: XSOL, or its unscaled copy XUNS.
inline Real_Vector& callback_point(Xolner_Model_Information& XMI) {
    return XMI.LSSCAL ? XMI.XUNS : XMI.XSOL;
}

/// Brings callback_point up to date with XSOL.
void refresh_callback_point(Xolner_Model_Information& XMI);

/// Sets UBAS to the weights of the caller's unscaled rows in the Lagrangian, from the multipliers UM.
void set_lagrangian_weights(Xolner_Model_Information& XMI);

/// Has 2DLagr fill HSVL, in the caller's units, for the point x and the weights UBAS. Returns false when it has no
/// values there, or has failed.
[[nodiscard]] bool request_hessian_values(Xolner_Model_Information& XMI, const Real_Vector& x);

/// Whether HSVL belongs to the present point and weights.
enum class Stored_Hessian { stale, current };

/// Out := Z'H Dir for the first NSUP entries of RGFR, where Dir goes by variable and comes back unchanged. H Dir is
/// left in X1. H is the stored one under LSUSEH; otherwise 2DDir is called at callback_point for the rows with a weight
/// in U. With TESTLG, 2DDir and a current stored Hessian, the two products are compared, and a difference is fatal.
///
/// Returns false (NODRGR in the traces) when there is no product: memory is short, 2DDir declines, the result is not
/// finite, or the solve has failed.
[[nodiscard]] bool Xodrgr(Xolner_Model_Information& XMI, const Real_Vector& U, Real_Vector& Dir, Real_Vector& Out,
                          int NSUP, Stored_Hessian stored);

}  // namespace xolner
