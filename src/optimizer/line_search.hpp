// The line search of the generalized reduced-gradient method.
//
// It follows a curve: the superbasic variables move along DIR, and at each trial step Newton iterations move the basic
// variables until the constraints hold again. Only then is the objective compared.
#pragma once

#include "record/arithmetic.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Searches from XSOL, with objective RVOBJO (also in RVOBJA) and slope RVSLOP, along DIR and the tangent X2. The ratio
/// tests must have left the first step RVTHE3, the limits RVTHMA and RVTHMX, and the critical variable.
///
/// Leaves the best point in XSOL, with RVOBJO, RTOBJE and the step RVTHOP, and tells how the search ended:
///   LSONWL  it ended well; if not, LJCLCR may name a basic variable that had better leave the basis
///   LSMXST  the variable LJCLCR has reached a bound
///   LSBDIP  the objective rose even for the minimal step
///   LSBSOK  the factors of the basis belong to the new point
///   LSRANG  the variable LJCLCR has reached infinity
/// Callers test XMI.failed(), LSFERR and LSSPAC afterwards.
void Xonedm(Xolner_Model_Information& XMI);

/// Turns the special line search, which goes by slopes, on for the next LFNOUI iterations.
inline void request_special_search(Xolner_Model_Information& XMI) {
    XMI.LKNOUI = XMI.LKITER + XMI.LFNOUI - 1;
}

/// Whether the last few searches have changed the objective too little for its values to be trusted.
inline bool objective_has_stagnated(const Xolner_Model_Information& XMI) {
    return XMI.LKNICR >= project(XMI.LFNICR / 2, 1, 3);
}

}  // namespace xolner
