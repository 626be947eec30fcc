// The calls of the factorization driver in phase 0.
#pragma once

#include "basis/factorization_driver.hpp"
#include "core/vector_printers.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Whether the last call of the factorization driver has ended the optimization.
inline bool factorization_failed(const Xolner_Model_Information& XMI) {
    return XMI.failed() || XMI.LSFERR || XMI.LSNODU || !XMI.LSSPAC;
}

/// Whether the basis matrix is the same at every point: the core and the post-triangular rows are linear, and each
/// pre-triangular row is linear in the variable that it was solved for. The factors then never grow old by a step.
inline bool jacobian_is_constant(const Xolner_Model_Information& XMI) {
    return XMI.LSLINR && XMI.LSPRLN && XMI.LSPRDN;
}

/// Has the factorization driver carry out LBINVR for phase 0. Returns false if that has ended the optimization.
[[nodiscard]] inline bool renew_basis(Xolner_Model_Information& XMI) {
    Xoinv1(XMI);
    if (factorization_failed(XMI)) return false;
    if (XMI.LOFFS > 2) Xopvjl(XMI, XMI.BASC);
    return true;
}

}  // namespace xolner
