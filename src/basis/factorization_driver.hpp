// The factorization driver, through which the layers above change and factorize the basis.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The one entry for every operation on the basis. Makes the basis change that the reason LBINVR asks for, in which
/// LJCLCR leaves and LJCOLI enters, and brings the factors up to date: by an update where that is allowed, and else by
/// a refactorization at the current point. LBINVR becomes Reason::refactorize when the change is given up.
///
/// Callers test XMI.failed(), LSFERR, LSNODU and LSSPAC afterwards.
void Xoinv1(Xolner_Model_Information& XMI);

/// Whether the basis change for this reason may be made by an update of the factors.
constexpr bool allows_update(Reason reason) {
    return reason == Reason::replace_critical || reason == Reason::replace_by_update || reason == Reason::exchange ||
           reason == Reason::exchange_after_step || reason == Reason::exchange_by_update;
}

/// Whether the factors can take one more update: they have had fewer than LFNUPD, have not doubled in size, and have
/// room for a full column.
bool has_room_for_update(const Xolner_Model_Information& XMI);

/// Marks as out of date what an exchange has left of its pivot row in X1, X2 and RGIN.
inline void forget_pivot_row(Xolner_Model_Information& XMI) {
    XMI.LKX1RW = 0;
    XMI.LSX2WG = false;
    XMI.LSRGOK = false;
}

}  // namespace xolner
