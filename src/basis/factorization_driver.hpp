#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The one entry for every operation on the basis. Makes the basis change that the reason LBINVR asks for, in which
/// LJCLCR leaves and LJCOLI enters, and brings the factors up to date: by an update where that is allowed, and else by
/// a refactorization at the current point. LBINVR becomes Reason::refactorize when the change is given up.
///
/// Callers test XMI.failed(), LSFERR, LSNODU and LSSPAC afterwards.
void Xoinv1(Xolner_Model_Information& XMI);

}  // namespace xolner
