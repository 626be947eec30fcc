/*
 * Factorizes generated bumps along several kernels, with tight memory and with singular columns,
 * and multiplies the factors back to judge the result. The usual course is to build a
 * Sparse_Matrix, lay it out in a Test_Bump, change control cells on bump.XMI, call factorize and
 * then product_error. The cells must change after the constructor, which sets the defaults, and
 * before factorize, which works under them. Tests that run many samples also count events, so that
 * a kernel or a shortage that no sample reaches makes them fail.
 */
#include "lu/bump_factorization.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "lu/pivot_search.hpp"
#include "test_bump.hpp"

namespace xolner::test {
namespace {

constexpr double tolerance = 1e-9;

/// The ways through the factorization.
enum class Path { sparse, dense_lines, semi_dense, dense_finish };
constexpr Path all_paths[] = {Path::sparse, Path::dense_lines, Path::semi_dense, Path::dense_finish};

/// Forces a path on a small matrix, and has the structures tested before every pivot.
void choose(Path path, Xolner_Model_Information& XMI) {
    // The sparse path gets no more than this cell and otherwise runs on the defaults.
    XMI.LKDUMM = 1;
    if (path == Path::dense_lines) XMI.LFDLM0 = 8;
    if (path == Path::semi_dense) XMI.LKSWIX = 2;
    if (path == Path::dense_finish) {
        XMI.LFSLIM = 10;
        XMI.RVDLIM = 0.2;
    }
}

std::vector<Sparse_Matrix> sample_matrices(unsigned seed) {
    return {random_matrix(45, 2, seed), random_matrix(40, 5, seed),   random_matrix(40, 4, seed, /*whole=*/true),
            band_matrix(40, 4, seed),   bordered_matrix(50, 4, seed), bordered_matrix(40, 6, seed, /*whole=*/true)};
}

/// A diagonally dominant matrix with elements wherever `has_element` says.
template <class Pattern>
Sparse_Matrix dominant_matrix(int order, Pattern has_element) {
    Sparse_Matrix matrix(order);
    for (int column = 1; column <= order; ++column) {
        for (int row = 1; row <= order; ++row) {
            // The test comes first because matrix(row, column) creates the element it names. Off
            // the diagonal a line holds at most order - 1 elements of 1 / order, which add up to
            // less than 1 against the 4 on the diagonal.
            if (row == column || has_element(row, column)) matrix(row, column) = row == column ? 4.0 : 1.0 / order;
        }
    }
    return matrix;
}

TEST(BumpFactorization, ReproducesTheMatrixThroughEveryKernel) {
    std::map<std::string, int> runs;
    unsigned seed = 0;
    for (const Path path : all_paths) {
        for (const int block_size : {2, 4, 6, 8}) {
            // The range is evaluated once per block size, so the six matrices share a seed, and
            // the 4 paths with 4 block sizes use seeds 1 to 16.
            for (const Sparse_Matrix& matrix : sample_matrices(++seed)) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << matrix.elements() << " elements");
                Test_Bump bump(matrix);
                Xolner_Model_Information& XMI = bump.XMI;
                choose(path, XMI);
                XMI.LFBLCK = block_size;
                // Adding the path shifts the parity. Seeds alone would tie dropping to block sizes
                // 4 and 8; this way the sparse path drops with 4 and 8 (seeds 2 and 4), and
                // dense_lines with 2 and 6 (seeds 5 and 7).
                XMI.LSDROP = (seed + static_cast<int>(path)) % 2 == 0;
                bump.factorize();
                ASSERT_LT(bump.product_error(), tolerance);

                runs["row singleton"] += XMI.LKPRC1;
                runs["column singleton"] += XMI.LKPCC1;
                runs["two by two"] += XMI.LKP2X2;
                runs["one column"] += XMI.LKPRC2;
                runs["one row"] += XMI.LKPCC2;
                runs["gather of several pivots"] += XMI.LKNGEN - XMI.LKNGPC;
                runs["semi-dense mode"] += path == Path::semi_dense && XMI.LSSEMI;
                runs["dense finish"] += XMI.LKNDNS;
                runs["row tail"] += XMI.LKDRCP;
                runs["column tail"] += XMI.LKDCCP;
                // choose puts 8 in LFDLM0 on this path, so 16 is reached only after the limit has
                // at least doubled.
                runs["doubled limits"] += path == Path::dense_lines && XMI.LFDLM1 >= 16;
            }
        }
    }
    // A count of 0 means that the samples no longer reach that kernel, although all products were
    // right.
    for (const auto& [name, count] : runs) EXPECT_GT(count, 0) << name;
}

TEST(BumpFactorization, RestartsWhereMemoryRanShort) {
    std::map<std::string, int> runs;
    unsigned seed = 100;
    for (const Path path : all_paths) {
        for (const Sparse_Matrix& matrix : sample_matrices(++seed)) {
            // One group of vectors is short at a time and the others stay ample, so a restart can
            // be put down to the group named. For AMAT, 100 elements get 125 positions.
            const std::map<std::string, Bump_Memory> shortages{{"AMAT", {.amat = matrix.elements() * 5 / 4}},
                                                               {"LMAT", {.lmat = 1}},
                                                               {"STMC", {.m_lists = 2 * matrix.order}}};
            for (const auto& [name, memory] : shortages) {
                SCOPED_TRACE(testing::Message()
                             << name << ", seed " << seed << ", " << matrix.elements() << " elements");
                Test_Bump bump(matrix, memory);
                choose(path, bump.XMI);
                bump.XMI.LSDROP = matrix.elements() % 2 == 0;
                bump.XMI.RVSPAC = 1.0;  // no early return on an estimate, so the files fill up
                bump.factorize();
                ASSERT_LT(bump.product_error(), tolerance);
                // Restarts are credited to the mode in which the run ended, which need not be the
                // mode in which memory ran out.
                runs[name + (bump.XMI.LSSEMI ? " in semi-dense mode" : "")] += bump.restarts;
                runs["row compression"] += bump.XMI.LKRCMP;
                runs["column compression"] += bump.XMI.LKCCMP;
            }
        }
    }
    for (const auto& [name, count] : runs) EXPECT_GT(count, 0) << name;
}

TEST(BumpFactorization, AsksForMemoryEarlyWhenTheFillSuggestsIt) {
    const Sparse_Matrix matrix = random_matrix(60, 5, 1);
    Test_Bump bump(matrix, {.amat = 2 * matrix.elements()});
    // Turns on the trace, since the message in the log is what tells a return on the estimate from
    // one on a full file.
    bump.XMI.LOINVL = 2;
    bump.factorize();
    EXPECT_TRUE(bump.log().contains("Returning based on memory estimate."));
    EXPECT_LT(bump.product_error(), tolerance);
}

TEST(BumpFactorization, DenseFinishNeedsNoRoomForFillInTheColumnFile) {
    const int order = 50;
    // A half width equal to the order makes the matrix full: 50 * 50 = 2500 elements in 5000
    // positions.
    Test_Bump bump(band_matrix(order, order, 1), {.amat = 2 * order * order});
    bump.XMI.LFSLIM = order;
    bump.factorize();
    EXPECT_LT(bump.product_error(), tolerance);
    EXPECT_EQ(bump.XMI.LKNDNS, order);
}

// Brute force over the columns not yet pivoted: the least (row length - 1) * (column length - 1)
// among elements large enough for their column. An element in a row of 3 and a column of 4 counts
// 2 * 3 = 6. Returns Integer_Limit if no element qualifies.
int least_markowitz_count(const Xolner_Model_Information& XMI) {
    int least = XMI.Integer_Limit;
    for (int step = XMI.LKINDX; step <= XMI.LJNROW; ++step) {
        const int column = XMI.CNTO(step);
        double largest = 0.0;
        for (const int position : lu::column_entries(XMI, column)) {
            largest = std::max(largest, std::abs(XMI.BMAT(position)));
        }
        for (const int position : lu::column_entries(XMI, column)) {
            // Being strict, this also passes over stored zeros in a column whose largest magnitude
            // is 0.
            if (std::abs(XMI.BMAT(position)) <= XMI.RTPIIR * largest) continue;
            least = std::min(least, (XMI.RLEN(XMI.IR(position)) - 1) * (XMI.CLEN(column) - 1));
        }
    }
    return least;
}

/// A short L file interrupts the factorization at many steps, where the search can be compared with brute force.
TEST(PivotSearch, FindsTheLeastMarkowitzCountAmongAcceptableElements) {
    int searches = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        Test_Bump bump(random_matrix(60, 4, seed), {.lmat = 1});
        Xolner_Model_Information& XMI = bump.XMI;
        // No line of order 60 comes near 1000 elements, so none is treated as dense, and RLEN and
        // CLEN are the full lengths that the brute force relies on.
        XMI.LFDLM0 = 1000;
        XMI.RTPIIR = 0.5;
        bump.factorize([&] {
            if (XMI.STCC(1) != 0 || XMI.STCR(1) != 0) return;
            // Built on the live record, so the search sees exactly the state in which the
            // factorization stopped.
            lu::Bump state(XMI);
            lu::Select_Pivot(state);
            const auto [row, column, count, singular] = state.pivot;
            EXPECT_EQ(count, least_markowitz_count(XMI));
            EXPECT_EQ(count, (XMI.RLEN(row) - 1) * (XMI.CLEN(column) - 1));
            for (const int position : lu::column_entries(XMI, column)) {
                if (XMI.IR(position) != row) continue;
                EXPECT_GE(std::abs(XMI.BMAT(position)), XMI.RTPIIR * lu::largest_magnitude(XMI, column));
            }
            // The factorization resumes on this same record after the callback, so the column that
            // the search picked is filed in the lists first.
            state.lists.file_by_scan(column);
            ++searches;
        });
        EXPECT_LT(bump.product_error(), tolerance);
    }
    // Stops that return early compare nothing; without this bound the test could pass with no
    // search made.
    EXPECT_GT(searches, 50);
}

TEST(PivotSearch, MakesNoFillInTridiagonalAndArrowMatrices) {
    // Elements of 1/60 beside a 4 are too small to be pivots, so the order of the diagonal decides
    // the fill. An end of the tridiagonal matrix, or any arrow diagonal but the first, counts 1 *
    // 1 = 1 and fills nothing. Starting the arrow at its first diagonal would count 59 * 59 = 3481
    // and fill the matrix.
    for (const Sparse_Matrix& matrix :
         {dominant_matrix(60, [](int row, int column) { return std::abs(row - column) == 1; }),
          dominant_matrix(60, [](int row, int column) { return row == 1 || column == 1; })}) {
        Test_Bump bump(matrix);
        bump.factorize();
        EXPECT_LT(bump.product_error(), tolerance);
        EXPECT_EQ(bump.XMI.LKRFIL, 0);
    }
}

TEST(PivotSearch, TurnsSemiDenseAfterTwoStretchesOfCostlyKeys) {
    Test_Bump bump(random_matrix(260, 3, 1));
    Xolner_Model_Information& XMI = bump.XMI;
    XMI.LFMARK = XMI.LFRSCN = 0;
    bump.factorize();
    EXPECT_LT(bump.product_error(), tolerance);
    EXPECT_TRUE(XMI.LSSEMI);
    // Unlike choose, this test never sets LKSWIX, so the value comes from the run itself.
    EXPECT_GT(XMI.LKSWIX, 200);
}

enum class Defect { duplicate, empty, tiny };

/// A matrix of order 30 and rank 27.
Sparse_Matrix deficient_matrix(Defect defect) {
    Sparse_Matrix matrix = random_matrix(30, 7, 3);
    // No two of these columns are neighbours, so each duplicate copies an intact column and every
    // defect takes exactly 1 from the rank.
    for (const int column : {5, 12, 29}) {
        if (defect == Defect::duplicate) matrix.columns[column] = matrix.columns[column - 1];
        if (defect == Defect::empty) matrix.columns[column].clear();
        if (defect == Defect::tiny) {
            // The values are at most 10 in magnitude, so they end at 1e-13 or less but remain
            // stored, unlike those of an empty column.
            for (auto& [row, value] : matrix.columns[column]) value *= 1e-14;
        }
    }
    return matrix;
}

TEST(SingularBump, GetsSlacksInPlaceOfItsDependentColumns) {
    for (const Path path : all_paths) {
        for (const Defect defect : {Defect::duplicate, Defect::empty, Defect::tiny}) {
            for (const bool drop : {true, false}) {
                SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << ", defect "
                                                << static_cast<int>(defect) << ", drop " << drop);
                Test_Bump bump(deficient_matrix(defect));
                Xolner_Model_Information& XMI = bump.XMI;
                choose(path, XMI);
                XMI.LSDROP = drop;
                bump.factorize();
                EXPECT_LT(bump.product_error(), tolerance);
                ASSERT_EQ(XMI.LKNSNG, 3);
                for (int k = 1; k <= XMI.LKNSNG; ++k) {
                    // Column and variable numbers agree here because CBTO starts as the identity.
                    const int column = XMI.HLPZ(k);
                    EXPECT_EQ(XMI.BASC(column), status::nonbasic);
                    // The slack is that of the row pivoted in the column's step: with LJNSTR = 30,
                    // row 7 gives variable 37.
                    EXPECT_EQ(XMI.CBTO(column), XMI.LJNSTR + XMI.RNTO(XMI.COTN(column)));
                    EXPECT_EQ(XMI.BASC(XMI.CBTO(column)), status::basic);
                }
            }
        }
    }
}

TEST(SingularBump, StopsWithTheBasisUnchangedWhenItMayNotBeRepaired) {
    for (const Path path : {Path::sparse, Path::dense_finish}) {
        for (const Defect defect : {Defect::empty, Defect::tiny}) {
            for (const bool square_system : {false, true}) {
                Test_Bump bump(deficient_matrix(defect));
                Xolner_Model_Information& XMI = bump.XMI;
                choose(path, XMI);
                XMI.LSSQRS = square_system;
                XMI.LSONDI = !square_system;
                const std::vector<int> basis = elements_of(XMI.BASC);
                bump.factorize();
                EXPECT_FALSE(XMI.failed());
                // A complete factorization leaves LKINDX one past LJNROW, so this shows that it
                // stopped early.
                EXPECT_LE(XMI.LKINDX, XMI.LJNROW);
                EXPECT_EQ(elements_of(XMI.BASC), basis);
                EXPECT_EQ(XMI.LSNODU, square_system);
                // Three columns are deficient, yet only one is counted, as the run ends at the
                // first.
                EXPECT_TRUE(square_system || XMI.LKNSNG == 1);
            }
        }
    }
}

/// The first column has an element of 1e8, which puts its drop tolerance above the pivot of 1e-9 that it ends with.
TEST(BumpFactorization, KeepsAPivotBelowTheDropToleranceOfItsColumn) {
    for (const bool dense : {false, true}) {
        Sparse_Matrix matrix(3);
        // The zeros are stored on purpose: every row and column then has length 3 and no singleton
        // is peeled off beforehand. Column 3 pivots in row 1 and column 2 in row 2, which leaves
        // column 1 with the 1e-9 in row 3.
        matrix.columns[1] = {{1, 1e8}, {2, 0.0}, {3, 1e-9}};
        matrix.columns[2] = {{1, 0.0}, {2, 1.0}, {3, 0.0}};
        matrix.columns[3] = {{1, 1.0}, {2, 0.0}, {3, 0.0}};
        Test_Bump bump(matrix);
        bump.XMI.RVJACM = 1e8;
        if (dense) bump.XMI.LFSLIM = 1;
        bump.factorize();
        EXPECT_LT(bump.product_error(), tolerance);
        EXPECT_EQ(dense ? bump.XMI.LKNDNS : bump.XMI.LKNGEN, 3);
        // Exact equality holds because the multipliers that reach row 3 are zero. RTPIVI starts at
        // infinity and ends as the smallest pivot.
        EXPECT_EQ(bump.XMI.RTPIVI, 1e-9);
    }
}

TEST(BumpFactorization, GrowthInterruptsOnlyWhileTheToleranceCanRise) {
    for (const double relative_tolerance : {0.1, 0.9}) {
        Test_Bump bump(band_matrix(20, 2, 1));
        // The band's values are about 0.1 to 10, so measured against 1e-16 they pass for enormous
        // growth.
        bump.XMI.RVJACM = 1e-16;
        bump.XMI.RTPIIR = relative_tolerance;
        bump.factorize();
        EXPECT_TRUE(bump.XMI.LSGROW);
        // Past step 20 the factorization is complete, which is expected with 0.9 only. With 0.1 it
        // stops part way, so product_error cannot be used here.
        EXPECT_EQ(bump.XMI.LKINDX > 20, relative_tolerance == 0.9);
    }
}

TEST(BumpFactorization, TracesAndSelfTestsLeaveTheFactorsAlone) {
    const Sparse_Matrix matrix = bordered_matrix(24, 3, 1);
    Test_Bump quiet(matrix);
    Test_Bump traced(matrix);
    quiet.XMI.LFDLM0 = traced.XMI.LFDLM0 = 8;
    traced.XMI.LOINVL = 5;
    traced.XMI.LKDUMM = traced.XMI.LKDUMP = 1;
    quiet.factorize();
    traced.factorize();
    // Compared exactly, as tracing may not change even the rounding.
    EXPECT_EQ(traced.product_error(), quiet.product_error());
    EXPECT_EQ(elements_of(traced.XMI.RNTO), elements_of(quiet.XMI.RNTO));
    EXPECT_EQ(quiet.log().text(), "");
    for (const char* text :
         {"CC low :      2      3      4      6      9     14     21     31     46     69",
          "Mmat (after final update).", "End of Test_LUeqB", "End of Xoinv3: Total number of rows in block:     24"}) {
        EXPECT_TRUE(traced.log().contains(text)) << text;
    }
}

}  // namespace
}  // namespace xolner::test
