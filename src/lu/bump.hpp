#pragma once

#include "lu/markowitz_lists.hpp"
#include "lu/work_files.hpp"
#include "record/solver_record.hpp"

namespace xolner::lu {

/// What the parts of the factorization share during one call of Xoinv3. No vector moves in that time.
struct Bump {
    explicit Bump(Xolner_Model_Information& record) : XMI(record), files(record), lists(record, files, pivot) {}
    Bump(const Bump&) = delete;
    Bump& operator=(const Bump&) = delete;

    Xolner_Model_Information& XMI;
    Pivot pivot;  // the counts of its row and column when it was chosen are LJPIVR and LJPIVC
    Work_Files files;
    Markowitz_Lists lists;
};

}  // namespace xolner::lu
