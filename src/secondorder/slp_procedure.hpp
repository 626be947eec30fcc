// The search direction of SLP mode: simplex-like moves through the linearized model.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Starts along DIR and moves from bound to bound, changing the basis and the superbasic set on the way, until the
/// budget LFSLPI or the limits on the predicted change end it. XSOL is then put back, and the whole move is left as the
/// direction in DIR and X2, with its slope in RVSLOP and RVEXDO and its largest step, at most 1, in RVTHE3. When
/// nothing moved, RVSLPM is 0 and the mode is steepest descent. Callers test XMI.failed() and LSSPAC afterwards.
void Xoslp(Xolner_Model_Information& XMI);

}  // namespace xolner
