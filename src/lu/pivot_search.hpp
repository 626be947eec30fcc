#pragma once

#include <array>

#include "lu/bump.hpp"

namespace xolner::lu {

// Both searches need an active column that is not empty. They set the bump's pivot and take its column, but not its
// row, out of the lists. Singletons come first, whatever their size. When no element is acceptable the pivot is a tiny
// one, which the elimination replaces.

/// Finds an acceptable element of least Markowitz count. If that count is beyond the M-lists, it sets LSMSPC and clears
/// LSSPAC instead.
void Select_Pivot(Bump& bump);

/// The search of the semi-dense mode. It keeps no keys, skips the lines that cannot have improved enough since it last
/// looked at them, and settles for a count near the least.
class Semi_Dense_Search {
public:
    explicit Semi_Dense_Search(Bump& bump);

    /// Finds an acceptable element whose Markowitz count is the least or, for large counts, within a fifth of it.
    void Select_Pivot_Col();

private:
    /// Bounds on how far a count can have fallen over the last few passes.
    class Decrease_History {
    public:
        explicit Decrease_History(int order) { sums_.fill(order); }
        void add_pass(int largest_decrease);
        int since(int passes) const { return passes >= 1 && passes < depth ? sums_[passes - 1] : sums_.back(); }

    private:
        static constexpr int depth = 10;
        std::array<int, depth> sums_;  // the last stays at the order of the matrix
    };

    bool search_columns(int count);
    bool search_rows(int count);
    void finish_with_best_column();
    void take_any_element();

    Xolner_Model_Information& XMI;
    Markowitz_Lists& lists_;
    Pivot& pivot_;
    int pass_ = 1;
    Decrease_History column_history_;
    Decrease_History row_history_;
};

}  // namespace xolner::lu
