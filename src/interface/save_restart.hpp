// The verbs SAVE and RESTART, which write the state of a solve to the file that SRFile names and read it back.
//
// The file is a sequence of records (platform/record_file.hpp), with numbers in the machine's byte order:
//   - the sizes of the integer, logical and real tables and the number of vectors;
//   - these three tables of the solver record, one record each, a logical as -1 or 0;
//   - for each vector but those of the control program, its name and length, then its elements, 750 to a record;
//   - the name "*END" and the height of the stack;
//   - whatever the Save callback writes.
// Checksums catch a file that is damaged or cut. One whose checksums hold must still be of a model with the running
// one's sizes and, where 2DLagr gives the Hessian, its pattern, and its sizes and indices must fit together
// (model/saved_state_checks.hpp, with the checks of the factors and the basis in their own layers, below this one);
// 2DLagr is asked after the Restore callback. A file that is refused leaves the running
// solve's tables and stack as they were. The limits on iterations, time and evaluation errors are the running solve's.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// SAVE. A file of the same name is replaced only when all has been written. A file that cannot be written is reported,
/// and the solve goes on.
void Xosave(Xolner_Model_Information& XMI);

/// RESTART. Defines the saved vectors on top of the stack, and leaves its outcome in LBRANCH.
void Xorest(Xolner_Model_Information& XMI);

}  // namespace xolner
