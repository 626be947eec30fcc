// The lists that let the pivot search find a least Markowitz count while it looks at a small part of the bump.
//
// Every active column and row is in one doubly linked list (NXTC and PRVC, NXTR and PRVR):
//
//   column                     head          MACT   MLOW
//   not yet looked at          STCC(count)   0      0
//   keyed                      STMC(key)     key    lower bound on the Markowitz counts of all its elements
//   dense                      LKPTDC        -1     length of its tail
//   empty                      LKPTZC        0      0
//
//   row                        head          MROW   MREX
//   not yet scanned            STCR(count)   0
//   scanned                    LKPTMR        1
//   dense                      LKPTDR        -1     length of its tail
//   empty                      LKPTZR        0
//
// A key is a lower bound on the Markowitz counts of a column's acceptable elements. Pivots lower keys cheaply, from
// counts alone; only Test_Mcount raises one, when the column's turn comes. The last M-list but one takes all keys that
// are too large for a list of their own, and the last takes the columns with no acceptable element in a sparse row.
// All rows of count up to LKCRRC are scanned, and the columns of a scanned row are keyed.
//
// In semi-dense mode (LSSEMI) there are only count lists and the lists of empty lines. MACT and MROW then hold the pass
// of the search that last looked at the line, and MLOW and MREX the least count of a crossing line that it found.
#pragma once

#include <algorithm>
#include <cstdint>

#include "lu/work_files.hpp"
#include "record/solver_record.hpp"

namespace xolner::lu {

/// The element that is being eliminated.
struct Pivot {
    int row = 0;
    int column = 0;
    int Mbst = 0;           // its Markowitz count
    bool singular = false;  // it was too small and has become 1: the slack of its row is to replace its column
};

/// The product of two counts, kept below the infinite key.
inline int count_product(const Xolner_Model_Information& XMI, int one, int other) {
    return static_cast<int>(std::min<std::int64_t>(std::int64_t{one} * other, XMI.Integer_Limit - 1));
}

/// The most fill that a pivot on this element could make.
inline int markowitz_count(const Xolner_Model_Information& XMI, int row, int column) {
    return count_product(XMI, XMI.RLEN(row) - 1, XMI.CLEN(column) - 1);
}

/// The largest magnitude among the entries of an active column.
double largest_magnitude(const Xolner_Model_Information& XMI, int column);

/// The size that a pivot must have in a column with this largest magnitude.
inline double pivot_tolerance(const Xolner_Model_Information& XMI, double largest) {
    return std::max(largest * XMI.RTPIIR, XMI.RTPIVA);
}

/// The scans made for one pivot.
struct Scan_Counts {
    int columns = 0;
    int rows = 0;
    int revised_rows = 0;  // by Revise_M_of_Row
    int low_rows = 0;      // by Scan_New_Row_for_M
    int updated_rows = 0;  // after a pivot with two entries in its column
    int column_maxima = 0;
};

/// What a scan of a column finds. Both are 0 when the column is, or meets, a singleton.
struct Column_Key {
    int Mact;  // the least Markowitz count of its acceptable elements
    int Mlow;  // the least of all its elements
};

/// The operations on the lists. Those that find a pivot store it in the Pivot that they were given.
class Markowitz_Lists {
public:
    Markowitz_Lists(Xolner_Model_Information& record, Work_Files& files, Pivot& pivot)
        : column_decrease(record.LJNROW), row_decrease(record.LJNROW), XMI(record), files_(files), pivot_(pivot) {}

    /// Empties all lists.
    void clear();
    /// Spreads the columns of the last two M-lists over an STMC that has grown from `old_count` lists.
    void extend_m_lists(int old_count);

    /// The M-list of the columns without an acceptable element in a sparse row.
    int infinite_list() const { return XMI.STMC.length(); }
    /// The M-list of the keys that are too large for a list of their own.
    int overflow_list() const { return XMI.STMC.length() - 1; }

    // Lines go in at the head of a list. A removal needs the count under which the line was filed.
    /// Returns the number of the list, which is less than `key` when the key is too large for a list of its own.
    int Add_Col_To_M_List(int column, int key);
    void Add_Col_To_Count_List(int column, int count);
    void Add_Col_To_Dense_List(int column);
    void Remove_Col_From_List(int column, int count);
    void Remove_Col_From_Count_Head(int column, int count);
    void Remove_Col_From_M_Head(int column, int key);
    void Add_Row_To_Scanned_List(int row);
    void Add_Row_To_Count_List(int row, int count);
    void Add_Row_To_Dense_List(int row);
    void Remove_Row_From_List(int row, int count);

    /// Moves a line that was filed under `old_count` to the list of its present count.
    void move_column_to_count_list(int column, int old_count);
    void move_row_to_count_list(int row, int old_count);
    /// Moves a column that was filed under `old_count` to the M-list of `key`, and returns the number of that list.
    int move_column_to_m_list(int column, int old_count, int key);
    /// Moves a keyed column to the lower key that one of its elements calls for. MLOW must be up to date.
    void lower_key(int column, int key);
    /// Scans a column that is in no list and files it under its key, or under its count if it has to do with a
    /// singleton.
    void file_by_scan(int column);
    /// Keys those columns of a row that are still in count lists, apart from singletons and the pivot column.
    void key_unkeyed_columns(int row);

    /// Stores the largest magnitude of a column in CLMX, and marks it as valid in CLOK.
    void Compute_Clmx(int column);
    /// The pivot tolerance of a column. Brings CLMX up to date.
    double tolerance(int column);
    /// False only if the element at this position of the row file is known to be too small for a pivot.
    bool may_be_acceptable(int row_position) const;
    /// Notes that the largest element of a column may have gone, so that any element may have become acceptable.
    void Clear_CLOK(int column);

    /// The key of a column, from its elements in sparse rows of count up to LFDLM3.
    Column_Key Scan_Col_for_m(int column);
    /// The least count of a row with an acceptable element in the column, or LJNROW + 1.
    int Scan_Col_for_Rmin(int column);
    /// Keys the unkeyed columns of a row by their elements in that row, untested, and returns the least key given.
    int Scan_Row_for_M(int row);
    /// Lowers the keys of the columns of a row that has become shorter, apart from those of its last `fill` entries.
    void Revise_M_of_Row(int row, int fill, int skipped_column);
    /// Keys, or lowers the keys of, the columns of a row whose count has fallen to LKCRRC or less.
    void Scan_New_Row_for_M(int row);

    /// Files a column whose count was `old_count` before the pivot. No row that the pivot changed in it has fewer than
    /// `row_count` entries. `rescan` tells that it may now meet a scanned row.
    void Refile_Col(int column, int old_count, int row_count, bool rescan);
    /// Scales the bound MLOW of a keyed column to its new count, and returns the key scaled likewise.
    int rescale_key(int column, int old_count, int row_count);
    /// Files a row whose count was `old_count` before the pivot and whose last `fill` entries are new.
    void Refile_Row(int row, int old_count, int fill = 0, int skipped_column = 0);

    // Dissolve the tail of a dense line that could come down to LFDLM1 entries, and tell whether it then counts as
    // sparse.
    bool row_becomes_sparse(int row);
    bool column_becomes_sparse(int column);

    /// Verifies the columns of M-lists `first` to `last` in turn, until one has an acceptable element whose Markowitz
    /// count is its key. That element becomes the pivot, and its column is left in no list.
    bool Test_Mcount(int first, int last);

    Scan_Counts scans;
    // The largest fall of a count since the last pass of the semi-dense search.
    int column_decrease;
    int row_decrease;

private:
    struct Best_Element;

    void count_column_scan(int column);
    void refile_dense_column(int column, int old_count, bool rescan);
    void refile_dense_row(int row, int old_count, int skipped_column);
    Best_Element find_best_element(int column);
    void report_key_too_high(int column, int key, int true_count, const Best_Element& best);

    Xolner_Model_Information& XMI;
    Work_Files& files_;
    Pivot& pivot_;
};

}  // namespace xolner::lu
