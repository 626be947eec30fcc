// The two queues of the breakpoint search: the steps at which variables reach their bounds, which are known at the
// start, and the steps at which rows change sign, which change on the way.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Sorts the steps THEC(1..LKTHEC) in increasing order, and their basis positions CRIC with them.
void sort_column_breakpoints(Xolner_Model_Information& XMI);

/// The core rows in a heap with the smallest step on top. THER holds the steps, CRIR the rows, and HLP1 each row's place.
class Row_Breakpoint_Heap {
public:
    /// The step of a row that keeps its sign up to the full step.
    static constexpr double never = 2.0;

    explicit Row_Breakpoint_Heap(Xolner_Model_Information& record) : XMI(record), first_idle_(record.LKTHER + 1) {}

    /// Add each of the LKTHER core rows, then call `build`.
    void add(int row, double step);
    void build();

    double first_step() const { return XMI.LKTHER > 0 ? XMI.THER(1) : never; }
    int first_row() const { return XMI.CRIR(1); }
    void change_step(int row, double step);

    /// Writes a line to the document for each fault in the heap.
    void check() const;

private:
    void put(int place, int row, double step);
    int smaller_child(int place) const;

    Xolner_Model_Information& XMI;
    // While rows are added, those with a breakpoint fill the heap from the front and the others from the back.
    int last_crossing_ = 0;
    int first_idle_;
};

}  // namespace xolner
