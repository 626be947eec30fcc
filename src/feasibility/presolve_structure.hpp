// The part of the model that the presolve has not dealt with yet.
//
// Columns. LW is 1 for a free column, and 0 for one that is fixed, assigned to a row, or reserved by the row that is
// being solved for it. RWCL holds the column that a row has reserved or been assigned.
//
// Rows. Each has a list of its elements in free and reserved columns, which starts at STRW and is linked through RLNK.
// The list runs from the highest column to the lowest, and `previous_` links it backwards, so that an element leaves
// in constant time. RCNT is the length of that list, and -1 once the row has left. PROW holds the rows in order of
// their counts and PINV is its inverse; the rows with count c begin at PSTR(c + 1), and those before PSTR(1) have left.
// HLP1 marks the rows whose residuals and derivatives are out of date.
//
// Pivots. The first Ktri positions of RNTO hold the rows that have been assigned a column, and CBTO those columns.
#pragma once

#include <vector>

#include "record/solver_record.hpp"

namespace xolner {

/// The size of a row's largest term, and at least 1. The presolve's tolerances are relative to it.
double Row_Scale(const Xolner_Model_Information& XMI, int row);

class Presolve_Structure {
public:
    explicit Presolve_Structure(Xolner_Model_Information& record) : XMI(record) {}

    /// Builds the lists and the counts from the columns that LW shows as free.
    void build();

    bool empty() const { return XMI.PSTR(1) > XMI.LJNROW; }
    /// A row with the smallest count.
    int first_row() const { return XMI.PROW(XMI.PSTR(1)); }
    /// The rows with this count lie at positions begin(count) to end(count) - 1 of PROW.
    int begin(int count) const { return XMI.PSTR(count + 1); }
    int end(int count) const { return XMI.PSTR(count + 2); }

    /// Lowers a row's count by one. From 0 it leaves.
    void Move_Row_Down(int row);
    /// Takes a row out, and leaves its columns as they are.
    void drop_row(int row);
    /// Takes a column out of all its rows. With `store` its elements outside `pivot_row` become a column of L.
    void Xormcl(int column, int pivot_row, bool store);
    /// Fixes all the columns of a row where they stand, except `keep` (0 for none).
    void Xormrw(int row, int keep);

    void reserve(int row, int column);
    /// Frees the column that a row has reserved, if it has one.
    void release(int row);

    /// Makes the row and the column the next pivot, and returns its position.
    int append_pivot(int row, int column);
    /// append_pivot for a row that has been solved. The value of a pre-triangular variable is final.
    void Assign_Pivot(int row, int column, bool pre_triangular);

    /// Marks the rows of a column that has moved.
    void mark_rows_of(int column);
    /// Evaluates the residuals of the marked rows with counts from `least` to `most`. To do that with one call it moves
    /// them to the positions behind Ktri; the result is the last of these.
    int evaluate_marked_rows(int least, int most);

    int Ktri = 0;  // the number of pivots so far

private:
    void sort_rows_by_count();
    void unlink(int row, int element);
    void move_to_position(int row, int position);

    Xolner_Model_Information& XMI;
    std::vector<int> previous_;  // by element, from 1: the element before it in its row's list, 0 for the first
};

}  // namespace xolner
