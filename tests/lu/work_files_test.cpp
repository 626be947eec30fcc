/*
 * Exercises the row and column files directly, without pivots, by adding elements until memory is
 * gone and by summing the tails of dense lines. A Sparse_Matrix is kept alongside as the model,
 * and expect_files_hold compares the files with it after the self test has compared them with each
 * other. start_without_pivots must run before elements are added.
 */
#include "lu/work_files.hpp"

#include <gtest/gtest.h>

#include <random>

#include "lu/bump.hpp"
#include "lu/work_file_checks.hpp"
#include "test_bump.hpp"

namespace xolner::test {
namespace {

/// Makes the work files of a bump usable without a factorization around them.
void start_without_pivots(Xolner_Model_Information& XMI, lu::Bump& state) {
    XMI.LKINDX = 1;
    // The self tests report a nonzero HLP1 as an error.
    XMI.HLP1.fill(0);
    XMI.HLP3.fill(0);
    state.lists.clear();
}

/// Compares the column file with a matrix, and the row file with the column file.
void expect_files_hold(Test_Bump& bump, const Sparse_Matrix& expected) {
    Xolner_Model_Information& XMI = bump.XMI;
    lu::Xocstr(XMI, lu::Check_Site::entry);
    ASSERT_FALSE(XMI.failed()) << bump.log().text();
    Sparse_Matrix stored(expected.order);
    for (int column = 1; column <= stored.order; ++column) {
        for (const int position : lu::column_entries(XMI, column)) {
            // Adding lets an element stored in several pieces count as their sum. A stored zero
            // still creates an entry, so the comparison tells it from a dropped one.
            stored(XMI.IR(position), column) += XMI.BMAT(position);
        }
    }
    ASSERT_EQ(stored.columns, expected.columns);
}

void add_with_room(Xolner_Model_Information& XMI, lu::Work_Files& files, int row, int column, double value) {
    files.Make_Room_In_Row(row, 1);
    if (!XMI.failed()) files.Make_Room_In_Col(column, 1);
    if (XMI.failed()) return;
    // Making room has already counted the new element in both lengths. Add_Fill_Element counts it
    // too, so this is taken back.
    --XMI.RLEN(row);
    --XMI.CLEN(column);
    ASSERT_GE(files.Room_After_Row(row), 1);
    files.Add_Fill_Element(row, column, value);
}

TEST(WorkFiles, MakeRoomUntilTheLastPositionIsTaken) {
    constexpr int order = 20;
    constexpr int length = 200;
    Sparse_Matrix matrix = band_matrix(order, 1, 1);
    Test_Bump bump(matrix, {.amat = length});
    Xolner_Model_Information& XMI = bump.XMI;
    lu::Bump state(XMI);
    start_without_pivots(XMI, state);

    std::mt19937 random(1);
    while (matrix.elements() < length) {
        const int row = 1 + random() % order;
        const int column = 1 + random() % order;
        // The model holds one value for each place, so only empty places are filled.
        if (matrix.columns[column].contains(row)) continue;
        add_with_room(XMI, state.files, row, column, row + 0.5);
        // Leaves before the model is changed, as the refused element is not in the files.
        if (XMI.failed()) break;
        matrix(row, column) = row + 0.5;
        // An ASSERT inside the helper ends only the helper; this ends the test at the first
        // mismatch.
        ASSERT_NO_FATAL_FAILURE(expect_files_hold(bump, matrix));
    }
    EXPECT_EQ(matrix.elements(), length - 1);
    EXPECT_TRUE(bump.has_system_error(2033));
}

TEST(WorkFiles, TailsAreSummedAndWhatCancelsIsDropped) {
    for (const bool by_row : {true, false}) {
        for (const bool drop : {true, false}) {
            Sparse_Matrix matrix = band_matrix(5, 1, 1);
            Test_Bump bump(matrix);
            Xolner_Model_Information& XMI = bump.XMI;
            lu::Bump state(XMI);
            start_without_pivots(XMI, state);
            XMI.LSDROP = drop;
            XMI.CLMN.fill(1e-10);
            for (const int line : {1, 2, 5}) {
                state.lists.Add_Row_To_Dense_List(line);
                state.lists.Add_Col_To_Dense_List(line);
            }

            for (const double value : {1.0, 2.0, 4.0}) add_with_room(XMI, state.files, 1, 5, value);
            add_with_room(XMI, state.files, 1, 2, -matrix(1, 2));
            add_with_room(XMI, state.files, 1, 4, 8.0);  // column 4 is sparse, so this goes before the tail
            add_with_room(XMI, state.files, 5, 2, 16.0);
            // The three pieces for column 5 and the one for column 2, where row and column are
            // both dense.
            EXPECT_EQ(XMI.MREX(1), 4);
            if (by_row) {
                state.files.Compres_Rows();
            } else {
                state.files.Compres_Cols();
            }

            matrix(1, 5) = 7.0;
            matrix(1, 2) = 0.0;
            matrix(1, 4) = 8.0;
            matrix(5, 2) = 16.0;
            if (drop) matrix.columns[2].erase(1);
            expect_files_hold(bump, matrix);
            // Row 1 holds columns 1, 2, 4 and 5, or loses column 2 when the cancelled element is
            // dropped.
            EXPECT_EQ(XMI.RLEN(1), drop ? 3 : 4);
            // Three pieces become one (-2), the piece in column 2 joins an existing element (-1),
            // and dropping the zero takes one more.
            EXPECT_EQ(XMI.LKRFIL, drop ? -4 : -3);
            EXPECT_EQ(elements_of(XMI.MREX), std::vector<int>(5));
            EXPECT_EQ(elements_of(XMI.MLOW), std::vector<int>(5));
        }
    }
}

}  // namespace
}  // namespace xolner::test
