// The row lists of the presolve, as columns leave them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "feasibility/phase_zero.hpp"
#include "feasibility/presolve_structure.hpp"
#include "support/test_record.hpp"

namespace xolner::test {
namespace {

/// A random sparse matrix with a slack in each row, in the presolve's vectors, and all its columns free.
class Random_Structure {
    Test_Record record_;
    Random random_;
    Presolve_Structure structure_;

public:
    // The structure is bound to record_.XMI because members are initialized in the order of their
    // declaration, and the XMI reference of this class comes after structure_.
    Random_Structure(unsigned seed, int rows, int columns) : random_(seed), structure_(record_.XMI) {
        XMI.LJNROW = rows;
        XMI.LJNSTR = columns;
        XMI.LJNCOL = rows + columns;
        std::vector<int> starts{1}, row_numbers, column_numbers;
        for (int column = 1; column <= XMI.LJNCOL; ++column) {
            for (int row = 1; row <= rows; ++row) {
                // A column past the structurals is a slack with its one element in its own row:
                // with 6 rows and 9 structurals, column 11 has it in row 2. A structural takes
                // each row with a chance of about one in three.
                const bool present = column > columns ? row == column - columns : random_.below(3) == 0;
                if (!present) continue;
                row_numbers.push_back(row);
                column_numbers.push_back(column);
            }
            // Starts count from 1 and end with one entry past the last column, so a column's
            // elements run up to the one before the next start. If the first column gets two
            // elements, the vector begins 1, 3.
            starts.push_back(static_cast<int>(row_numbers.size()) + 1);
        }
        record_.define(XMI.STCL, starts);
        record_.define(XMI.RNUM, row_numbers);
        record_.define(XMI.CNUM, column_numbers);
        record_.define(XMI.LW, std::vector<int>(XMI.LJNCOL, 1));
        record_.define(XMI.RWCL, std::vector<int>(rows, 0));
        for (Integer_Vector* vector : {&XMI.RCNT, &XMI.PINV, &XMI.PROW, &XMI.STRW, &XMI.HLP2})
            Xordef(XMI, *vector, rows);
        Xordef(XMI, XMI.PSTR, std::max(XMI.LJNCOL + 2, 5));
        Xordef(XMI, XMI.RLNK, XMI.CNUM.length());
        structure_.build();
    }

    Xolner_Model_Information& XMI = record_.XMI;
    Presolve_Structure& structure() { return structure_; }
    Random& random() { return random_; }

    /// Every row that is still in the structure lists exactly the elements of its free columns, from the highest column
    /// to the lowest, and counts them.
    void expect_lists_match(const std::vector<bool>& removed) {
        for (int row = 1; row <= XMI.LJNROW; ++row) {
            // A negative count marks a row that has left the structure, so its list is no longer
            // compared.
            if (XMI.RCNT(row) < 0) continue;
            std::vector<int> expected;
            // Elements were stored column by column, so going backwards through them gives the
            // descending column order.
            for (int element = XMI.CNUM.length(); element >= 1; --element) {
                if (XMI.RNUM(element) == row && !removed[XMI.CNUM(element)]) expected.push_back(element);
            }
            std::vector<int> listed;
            // The walk stops at most one element beyond the expected number, so a list that runs
            // in a circle ends as a mismatch and not as an endless loop.
            for (int element = XMI.STRW(row); element > 0 && listed.size() <= expected.size();
                 element = XMI.RLNK(element)) {
                listed.push_back(element);
            }
            EXPECT_EQ(listed, expected) << "row " << row;
            EXPECT_EQ(XMI.RCNT(row), std::ssize(expected)) << "row " << row;
        }
    }
};

TEST(PresolveStructure, ListsKeepTheirOrderAsColumnsLeaveFromAnyPlace) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        Random_Structure matrix(seed, 6, 9);
        Xolner_Model_Information& XMI = matrix.XMI;
        std::vector<bool> removed(XMI.LJNCOL + 1, false);
        std::vector<int> order(XMI.LJNCOL);
        for (int k = 0; k < XMI.LJNCOL; ++k) order[k] = k + 1;
        matrix.random().shuffle(order);
        for (const int column : order) {
            if (removed[column]) continue;
            if (matrix.random().below(4) == 0) {
                // A row that holds the column keeps it and loses all its other columns.
                const int row = XMI.RNUM(XMI.STCL(column));
                if (XMI.RCNT(row) < 0) continue;
                // The marks are set while the row is still in the structure. The kept column stays
                // unmarked, so its elements in other rows are still expected in their lists.
                for (int element = XMI.STRW(row); element > 0; element = XMI.RLNK(element)) {
                    if (XMI.CNUM(element) != column) removed[XMI.CNUM(element)] = true;
                }
                matrix.structure().Xormrw(row, column);
            } else {
                matrix.structure().Xormcl(column, XMI.RNUM(XMI.STCL(column)), /*store=*/false);
                removed[column] = true;
            }
            matrix.expect_lists_match(removed);
        }
    }
}

}  // namespace
}  // namespace xolner::test
