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

/// Has the factorization driver carry out LBINVR for phase 0. Returns false if that has ended the optimization.
[[nodiscard]] inline bool renew_basis(Xolner_Model_Information& XMI) {
    Xoinv1(XMI);
    if (factorization_failed(XMI)) return false;
    if (XMI.LOFFS > 2) Xopvjl(XMI, XMI.BASC);
    return true;
}

}  // namespace xolner
