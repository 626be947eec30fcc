// What the breakpoint searches of phase 0 and of the tightening iterations share. Each keeps two queues: the steps at
// which variables reach their bounds, which are known at the start, and the steps at which rows change sign, which
// change on the way.
#pragma once

#include <cmath>

#include "core/vector_stack.hpp"
#include "record/solver_record.hpp"

namespace xolner {

inline double sign_of(double x) {
    if (x > 0.0) return 1.0;
    return x < 0.0 ? -1.0 : 0.0;
}

/// The slope of |f| to the right of a point at which f has the sign of `value` and the slope `slope`.
inline double slope_of_magnitude(double value, double slope) {
    if (value > 0.0) return slope;
    return value < 0.0 ? -slope : std::abs(slope);
}

/// Defines the vectors of the two queues and of the linearized rows. Test LSSPAC afterwards.
void define_breakpoint_vectors(Xolner_Model_Information& XMI, Temporary_Vectors& temporaries);

/// What a heap entry does when its step equals that of its child. It decides which of two equal steps comes first.
enum class Ties { stay, sink };

/// Sorts the steps THEC(1..LKTHEC) in increasing order, and their basis positions CRIC with them.
void sort_column_breakpoints(Xolner_Model_Information& XMI, Ties ties);

/// The core rows in a heap with the smallest step on top. THER holds the steps, CRIR the rows, HLP1 their places.
class Row_Breakpoint_Heap {
public:
    /// The step of a row that keeps its sign up to the full step.
    static constexpr double never = 2.0;

    explicit Row_Breakpoint_Heap(Xolner_Model_Information& record) : XMI(record), first_idle_(record.LKTHER + 1) {}

    /// Add each of the LKTHER core rows, then call `build`.
    void add(int row, double step);
    void build(Ties ties);

    double first_step() const { return XMI.LKTHER > 0 ? XMI.THER(1) : never; }
    int first_row() const { return XMI.CRIR(1); }
    void change_step(int row, double step);

    /// Writes a line to the document for each fault in the heap.
    void check() const;

private:
    void put(int place, int row, double step);
    void sink(int place, int row, double step, Ties ties);

    Xolner_Model_Information& XMI;
    // While rows are added, those with a breakpoint fill the heap from the front and the others from the back.
    int last_crossing_ = 0;
    int first_idle_;
};

}  // namespace xolner
