// The presolve as a whole: the pre-triangular part, the post-triangular part and the triangular crash.
#pragma once

#include "feasibility/lap_timer.hpp"
#include "feasibility/presolve_result.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// The presolve. It puts the LKNPRE pre-triangular rows first in RNTO, then the LKPOST post-triangular rows, then the
/// LKCRSH rows of the triangular crash, each with its column in CBTO. Returns whether it has moved the point, in which
/// case the residuals and derivatives of the rows after the pre-triangular ones are out of date, and whether the time
/// limit stopped it before an evaluation.
///
/// It works on LW, on the copies TMIN and TMAX of the bounds, and on IMIN and IMAX, and it marks implied free variables
/// in CCOL, CROW and JPIV; the caller defines and presets these. LSPRIN tells that the pre-triangular rows could not be
/// solved. Test XMI.evaluation_failed() and LSSPAC too.
Presolve_Result Xoprsl(Xolner_Model_Information& XMI, Lap_Timer& timer);

}  // namespace xolner
