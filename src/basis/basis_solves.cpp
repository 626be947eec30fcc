/*
 * Solves linear systems with the factored basis and with its transpose. A forward solve applies
 * the L file and the updates to a right-hand side in place, then substitutes back through the
 * columns of U and lists the nonzero rows as it goes. A transposed solve runs the other way: first
 * U by rows, either step by step or driven by a heap of pending steps, then the updates and L in
 * reverse. The solves share the record's work arrays, so a later one may overwrite what an earlier
 * one left in HLP1, LKNSOL, NWK1 or HEAP.
 */
#include "basis/basis_solves.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

constexpr int critical_not_basic = 1006;  // system error

/// The L file. Each pass over it goes by columns or groups when those are long enough to pay, and else by elements.
struct L_File {
    // The updates start right after the last column, so LSOR needs an entry for column LKLORG + 1.
    // Groups count as long when they average more than five operations: 10 groups with 51
    // operations qualify, 10 with 50 do not.
    explicit L_File(const Xolner_Model_Information& XMI)
        : pivot_row(XMI.LPIV),
          row(XMI.LROW),
          value(XMI.LMAT),
          column_start(XMI.LSOR),
          group_start(XMI.LSTR),
          first_update(column_start(XMI.LKLORG + 1)),
          long_groups(std::int64_t{5} * XMI.LKLSTR < XMI.LKLFIL - first_update + 1) {}

    /// Applies the operations at positions first..last.
    void apply(View<double> x, int first, int last) const {
        for (int t = first; t <= last; ++t) x(row(t)) -= value(t) * x(pivot_row(t));
    }

    /// Applies the transposed operations at positions last..first.
    void apply_transposed(View<double> y, int first, int last) const {
        // Transposing swaps the two rows of each operation and reverses the order: x(2) -= 3 *
        // x(1) becomes y(1) -= 3 * y(2).
        for (int t = last; t >= first; --t) y(pivot_row(t)) -= value(t) * y(row(t));
    }

    /// Applies one group of the updates, and returns the row that it changes.
    int apply_group(View<double> x, int group) const {
        const int end = group_start(group + 1);
        double sum = 0.0;
        for (int t = group_start(group); t < end; ++t) sum += value(t) * x(pivot_row(t));
        const int target = row(end - 1);
        x(target) -= sum;
        return target;
    }

    View<const int> pivot_row;
    View<const int> row;
    View<const double> value;
    View<const int> column_start;
    View<const int> group_start;
    int first_update;
    bool long_groups;
};

/// The first half of a forward solve: L without the presolve's columns, and the updates.
void Xoftr1(const Xolner_Model_Information& XMI, View<double> x) {
    const L_File file(XMI);
    // Going by columns pays when they average more than about two operations, because one zero
    // pivot value then skips a whole column. For 100 columns the right-hand side has to be at
    // least 201.
    if (std::int64_t{2} * (XMI.LKLORG - XMI.LKLFCN) < file.first_update - XMI.LKLFPR) {
        for (int column = XMI.LKLFCN + 1; column <= XMI.LKLORG; ++column) {
            const int first = file.column_start(column);
            const int end = file.column_start(column + 1);
            if (first == end) continue;
            const double pivot_value = x(file.pivot_row(first));
            if (pivot_value == 0.0) continue;
            for (int t = first; t < end; ++t) x(file.row(t)) -= pivot_value * file.value(t);
        }
    } else {
        file.apply(x, XMI.LKLFPR + 1, file.first_update - 1);
    }

    if (file.long_groups) {
        for (int group = 1; group <= XMI.LKLSTR; ++group) file.apply_group(x, group);
    } else {
        file.apply(x, file.first_update, XMI.LKLFIL);
    }
}

/// Goes down from `step`, in strides, past steps above `floor` whose rows hold +0, and returns the last one passed.
/// A sparse solve spends most of its time here.
int skip_zero_steps(View<const double> x, View<const int> step_row, int step, int floor) {
    // Working on bits instead of values lets one OR test four rows at once. A -0 has its sign bit
    // set, so it ends the skipping, and the caller turns it into +0.
    const auto bits = [&](int k) { return std::bit_cast<std::uint64_t>(x(step_row(k))); };
    while (step - 4 > floor && (bits(step - 1) | bits(step - 2) | bits(step - 3) | bits(step - 4)) == 0) step -= 4;
    // The caller's own decrement moves on from here. From step 20 with floor 3 and only +0 below,
    // the strides reach 16, 12, 8 and 4, and the caller's loop then ends at 3.
    return step;
}

/// The second half of a forward solve: back substitution through the columns of U.
void Xoftr2(Xolner_Model_Information& XMI, bool all_rows, View<double> x, View<int> list) {
    const View<const int> step_row = XMI.RNTO;
    const View<const int> step_column = XMI.CNTO;
    const View<const int> start = XMI.CSTR;
    const View<const int> length = XMI.CLEN;
    const View<const int> rows = XMI.IR;
    const View<const double> values = XMI.BMAT;
    // Without all_rows the post-triangular rows still receive corrections from later steps, but
    // are not divided by their diagonals.
    const int unsolved_steps = all_rows ? XMI.LKNPRE : XMI.LKPPTR;

    int count = 0;
    double largest = XMI.RTMINA / XMI.RTEPS0;
    for (int step = XMI.LJNROW; step > unsolved_steps; --step) {
        const int row = step_row(step);
        if (x(row) == 0.0) {
            x(row) = 0.0;  // not -0
            step = skip_zero_steps(x, step_row, step, unsolved_steps);
            continue;
        }
        const int column = step_column(step);
        const int diagonal = start(column);
        const int end = diagonal + length(column);
        const double solution = x(row) /= values(diagonal);
        largest = std::max(largest, std::abs(solution));
        list(++count) = row;
        for (int t = diagonal + 1; t < end; ++t) x(rows(t)) -= solution * values(t);
    }
    XMI.LKNSOL = count;
    XMI.RTMXUC = largest;
}

/// Forward substitution through the rows of U. While the solution is sparse, a heap holds the steps that have a nonzero
/// right-hand side, so that the work is in proportion to the nonzeros met.
class Transposed_U_Solve {
public:
    Transposed_U_Solve(const Xolner_Model_Information& record, View<double> y, View<double> w)
        : XMI(record), y_(y), w_(w), dense_limit_(std::int64_t{record.LJNROW} + 10) {}

    void solve_densely(int first_step) const {
        for (int step = first_step; step <= XMI.LJNROW; ++step) solve_step(step, [](int) {});
    }

    /// The `pending` steps are in HEAP, in any order, and their columns are marked in HLPZ.
    void solve_sparsely(int pending) const {
        // With m = 100 the limit is 110, so 12 pending steps go dense at once and 11 do not. HEAP
        // is still unordered here, so the dense solve has to start at step 1.
        if (pending >= 3 && std::int64_t{10} * pending > dense_limit_) return turn_dense(1, pending);

        int* const heap = XMI.HEAP.data();
        // std::greater puts the smallest step at heap[0], which is HEAP(1). Steps have to be
        // solved in rising order, because a row of U changes only the right-hand sides of later
        // steps.
        std::make_heap(heap, heap + pending, std::greater());
        while (pending > 0) {
            const int step = heap[0];
            const int row_length = XMI.RLEN(XMI.RNTO(step));
            // With m = 100 at step 50 and few steps pending, a row of length 6 gives 110 and stays
            // sparse, while one of length 7 gives 120 and turns dense. The current step is not
            // popped yet, so the dense solve starts with it and its mark is cleared with the
            // others.
            if (std::int64_t{10} * std::max(pending - 1, row_length) + step > dense_limit_) {
                return turn_dense(step, pending);
            }
            std::pop_heap(heap, heap + pending--, std::greater());
            XMI.HLPZ(XMI.CNTO(step)) = 0;
            solve_step(step, [&](int column) {
                if (XMI.HLPZ(column) != 0) return;
                XMI.HLPZ(column) = 1;
                XMI.HEAP(++pending) = XMI.COTN(column);
                std::push_heap(heap, heap + pending, std::greater());
            });
        }
    }

private:
    /// Solves for the row of one step, and tells `on_change` each later column whose right-hand side that changes.
    template <class On_Change>
    void solve_step(int step, On_Change on_change) const {
        const int row = XMI.RNTO(step);
        const double rhs = w_(XMI.CNTO(step));
        // A right-hand side can cancel to zero although its step was pending; its row then changes
        // nothing further.
        if (rhs == 0.0) {
            y_(row) = 0.0;
            return;
        }
        const int diagonal = XMI.RSTR(row);
        const int end = diagonal + XMI.RLEN(row);
        const double solution = y_(row) = rhs / XMI.AMAT(diagonal);
        for (int t = diagonal + 1; t < end; ++t) {
            const int column = XMI.IC(t);
            w_(column) -= solution * XMI.AMAT(t);
            on_change(column);
        }
    }

    void turn_dense(int first_step, int pending) const {
        // The marks have to go here, since HLPZ must end all zero and the dense loop neither reads
        // nor clears them.
        for (int k = 1; k <= pending; ++k) XMI.HLPZ(XMI.CNTO(XMI.HEAP(k))) = 0;
        solve_densely(first_step);
    }

    const Xolner_Model_Information& XMI;
    View<double> y_;
    View<double> w_;
    std::int64_t dense_limit_;
};

void clear_rows(const Xolner_Model_Information& XMI, View<double> x) {
    for (int row = 1; row <= XMI.LJNROW; ++row) x(row) = 0.0;
}

}  // namespace

int find_pivot_step(const Xolner_Model_Information& XMI, int variable) {
    // The range test guards the lookup, so a stale or zero LJINCR merely leads to the search.
    if (XMI.LJINCR >= 1 && XMI.LJINCR <= XMI.LJNROW && XMI.CBTO(XMI.LJINCR) == variable) return XMI.LJINCR;
    for (int step = 1; step <= XMI.LJNROW; ++step) {
        if (XMI.CBTO(step) == variable) return step;
    }
    return 0;
}

bool factors_are_whole(const Xolner_Model_Information& XMI) {
    for (int step = XMI.LKNPRE + 1; step <= XMI.LJNROW; ++step) {
        const int column = XMI.CNTO(step);
        const int first = XMI.CSTR(column);
        // The length and range tests come first, so that IR is read only at a position it has.
        if (XMI.CLEN(column) < 1 || first < 1 || first > XMI.IR.length() || XMI.IR(first) != XMI.RNTO(step)) {
            return false;
        }
    }
    return true;
}

void Xosolj(Xolner_Model_Information& XMI, int variable, View<double> x, View<int> list, bool x_is_clear) {
    if (!x_is_clear) clear_rows(XMI, x);
    for (const int t : column_elements(XMI, variable)) x(XMI.RNUM(t)) = XMI.JACE(t);
    Xoftr1(XMI, x);
    Xoftr2(XMI, /*all_rows=*/true, x, list);
}

void Xosolc(Xolner_Model_Information& XMI, View<double> x, bool all_rows) {
    Xoftr1(XMI, x);
    Xoftr2(XMI, all_rows, x, XMI.HLP1);
}

void Xosolf(Xolner_Model_Information& XMI, View<double> x, View<double> by_variable, bool all_rows) {
    Xosolc(XMI, x, all_rows);
    // Goes over all rows and not just the listed ones, so that zeros replace older values. Rows
    // that were not solved hand over what x holds there.
    for (int row = 1; row <= XMI.LJNROW; ++row) by_variable(XMI.RWCL(row)) = x(row);
}

void Xobtrl(Xolner_Model_Information& XMI, View<const double> costs, View<double> y, int critical) {
    const View<double> w = XMI.NWK1;
    int start = 0;
    if (critical == 0) {
        for (int step = 1; step <= XMI.LJNROW; ++step) w(XMI.CNTO(step)) = costs(XMI.CBTO(step));
    } else {
        start = find_pivot_step(XMI, critical);
        if (start == 0) {
            to_document(XMI, Spacing::line, "Xobtrl with Icolcr=", critical, " not found in Cbto.");
            return Xosyse(XMI, critical_not_basic);
        }
        // This leaves the hint right for the next call. Both vectors are then cleared, since the
        // sparse solve writes only the rows it reaches.
        XMI.LJINCR = start;
        clear_rows(XMI, y);
        clear_rows(XMI, w);
        w(XMI.CNTO(start)) = costs(critical);
    }
    Xobtr1(XMI, y, w, start);
    Xobtr2(XMI, y);
}

int Xospup(const Xolner_Model_Information& XMI, View<double> x, View<int> list, View<int> marks, int count) {
    const L_File file(XMI);
    const auto add_to_pattern = [&](int row) {
        if (marks(row) != 0) return;
        marks(row) = 1;
        list(++count) = row;
    };

    // The pass goes by columns whatever their length, because a column whose pivot row is unmarked
    // can then be skipped whole. A row stays listed even if its value cancels to zero, and the
    // marks are left set for the caller.
    for (int column = XMI.LKLFCN + 1; column <= XMI.LKLORG; ++column) {
        const int first = file.column_start(column);
        const int end = file.column_start(column + 1);
        if (first == end || marks(file.pivot_row(first)) == 0) continue;
        const double pivot_value = x(file.pivot_row(first));
        if (pivot_value == 0.0) continue;
        for (int t = first; t < end; ++t) {
            x(file.row(t)) -= pivot_value * file.value(t);
            add_to_pattern(file.row(t));
        }
    }
    for (int group = 1; group <= XMI.LKLSTR; ++group) {
        const int target = file.apply_group(x, group);
        if (x(target) != 0.0) add_to_pattern(target);
    }
    return count;
}

void Xobtr1(const Xolner_Model_Information& XMI, View<double> y, View<double> w, int start) {
    const Transposed_U_Solve solve(XMI, y, w);
    if (start == 0) return solve.solve_densely(1);
    // A single step needs no mark in HLPZ: it is taken up before any column is tested, and rows of
    // later steps cannot change its column.
    if (start > 0) XMI.HEAP(1) = start;
    solve.solve_sparsely(start > 0 ? 1 : -start);
}

void Xobtr2(const Xolner_Model_Information& XMI, View<double> y) {
    const L_File file(XMI);
    if (file.long_groups) {
        for (int group = XMI.LKLSTR; group >= 1; --group) {
            const int first = file.group_start(group);
            const int end = file.group_start(group + 1);
            const double target_value = y(file.row(first));
            if (target_value == 0.0) continue;
            for (int t = first; t < end; ++t) y(file.pivot_row(t)) -= target_value * file.value(t);
        }
    } else {
        file.apply_transposed(y, file.first_update, XMI.LKLFIL);
    }

    // Unlike the forward solve, this goes down to column 1 and so includes the presolve's columns.
    // With 100 columns, the column form is used once the updates start beyond position 400.
    if (file.first_update > std::int64_t{4} * XMI.LKLORG) {
        for (int column = XMI.LKLORG; column >= 1; --column) {
            const int first = file.column_start(column);
            const int end = file.column_start(column + 1);
            if (first == end) continue;
            double sum = 0.0;
            for (int t = first; t < end; ++t) sum += file.value(t) * y(file.row(t));
            y(file.pivot_row(first)) -= sum;
        }
    } else {
        file.apply_transposed(y, 1, file.first_update - 1);
    }
}

}  // namespace xolner
