// What all kinds of pivot have in common.
#pragma once

#include <cmath>

#include "lu/bump.hpp"

namespace xolner::lu {

/// Makes the pivot the first entry of its row. Test XMI.failed() afterwards.
void Pivot_To_Front(Bump& bump);

/// Accepts the pivot `value`, or replaces it by 1 and marks the pivot as singular when it is below RTPIVA.
/// `row_maximum` is the largest magnitude in its row of U, for the measure of growth.
void Check_Pivot(Bump& bump, double row_maximum, double& value);

/// Raises RTUMAX to the ratio of an element of U to its pivot, and sets LSGROW when all precision is lost.
void note_growth(Xolner_Model_Information& XMI, double ratio);

/// Appends a multiplier to the open column of L. One that is at most RTDRPL is dropped or, without LSDROP, stored as
/// zero. Tells whether it was stored.
inline bool store_multiplier(Xolner_Model_Information& XMI, int pivot_row, int row, double multiplier) {
    const bool significant = std::abs(multiplier) > XMI.RTDRPL;
    if (!significant && XMI.LSDROP) return false;
    const int position = ++XMI.LKLFIL;
    XMI.LMAT(position) = significant ? multiplier : 0.0;
    XMI.LROW(position) = row;
    XMI.LPIV(position) = pivot_row;
    return true;
}

/// Ends the open column of L, and opens the next.
inline void close_l_column(Xolner_Model_Information& XMI) {
    ++XMI.LKLORG;
    XMI.LSOR(XMI.LKLORG + 1) = XMI.LKLFIL + 1;
}

/// Moves the pivot's row and column to step LKINDX of the two permutations.
void Record_Pivot(Bump& bump);

/// Replaces the column of a singular pivot in the basis by the slack of its row. `heading` opens the trace.
void replace_column_by_slack(Bump& bump, const char* heading);

}  // namespace xolner::lu
