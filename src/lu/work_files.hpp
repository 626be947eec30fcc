#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Takes a row out of the storage order of the row file. If it was the last, LKROWF falls to the new last row's
/// reserve.
void Xoulk1(Xolner_Model_Information& XMI, int row);
/// The same for a column and LKCOLF.
void Xoulk2(Xolner_Model_Information& XMI, int column);

}  // namespace xolner
