/*
 * Lays a matrix out as the record that Xoinv3 works on, drives the factorization through its
 * requests for memory, and multiplies the factors back. The constructor sets defaults, defines the
 * vectors, stores the matrix by columns and then builds the linked row and column files, in that
 * order, since each step uses the one before. factorize may move the part of U already finished
 * when it lengthens the files. product_error reads only the finished factors and the matrix kept
 * in matrix_, so it does not depend on the kernels used.
 */
#include "test_bump.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "control/cell_defaults.hpp"
#include "lu/bump_factorization.hpp"

namespace xolner::test {
namespace {

/// The same numbers with every standard library.
class Random_Source {
public:
    Random_Source(unsigned seed, bool whole) : engine_(seed), whole_(whole) {}
    // The standard fixes the output of std::mt19937 but not the algorithms of its distributions,
    // hence the plain remainder. Gives 1 to last, which must be positive.
    int up_to(int last) { return 1 + static_cast<int>(engine_() % last); }
    double value() {
        // Never zero: either 1 or 2, or a power of ten from about 0.1 to 10, spread evenly in the
        // exponent. A draw of 1000 gives 1, and 2000 gives 10.
        const double magnitude = whole_ ? up_to(2) : std::pow(10.0, up_to(2000) / 1000.0 - 1.0);
        return up_to(2) == 1 ? magnitude : -magnitude;
    }

private:
    std::mt19937 engine_;
    bool whole_;
};

// Five times a full matrix and some more: 8100 positions for order 40.
int ample(int order) {
    return 5 * order * order + 100;
}

}  // namespace

int Sparse_Matrix::elements() const {
    int count = 0;
    for (const auto& column : columns) count += static_cast<int>(column.size());
    return count;
}

Sparse_Matrix random_matrix(int order, int per_column, unsigned seed, bool whole) {
    Random_Source random(seed, whole);
    Sparse_Matrix matrix(order);
    for (int column = 1; column <= order; ++column) {
        matrix(column, column) = random.value();
        // Makes 0 to 2 * per_column - 2 further draws, so a column gets about per_column elements
        // with its diagonal, or fewer where draws meet in one row. The value is drawn before the
        // row, as C++17 evaluates the right side of an assignment first.
        for (int k = random.up_to(2 * per_column - 1); k > 1; --k) matrix(random.up_to(order), column) = random.value();
    }
    return matrix;
}

Sparse_Matrix band_matrix(int order, int half_width, unsigned seed) {
    Random_Source random(seed, /*whole=*/false);
    Sparse_Matrix matrix(order);
    for (int column = 1; column <= order; ++column) {
        for (int row = std::max(column - half_width, 1); row <= std::min(column + half_width, order); ++row) {
            matrix(row, column) = random.value();
        }
    }
    return matrix;
}

Sparse_Matrix bordered_matrix(int order, int border, unsigned seed, bool whole) {
    Sparse_Matrix matrix = random_matrix(order, 2, seed, whole);
    Random_Source random(seed + 1, whole);
    for (int line = 1; line <= border; ++line) {
        for (int other = 1; other <= order; ++other) {
            if (random.up_to(border + 1) >= line) matrix(line, other) = random.value();
            if (random.up_to(border + 1) >= line) matrix(other, line) = random.value();
        }
    }
    return matrix;
}

Test_Bump::Test_Bump(const Sparse_Matrix& matrix, Bump_Memory memory)
    : Test_Record(12 * ample(matrix.order) + 100'000), matrix_(matrix) {
    // Has to come first, as the lines below replace some of the defaults and RTDRPL copies one.
    set_defaults(XMI);
    XMI.LJNROW = XMI.LJNSTR = matrix.order;
    XMI.RTDRPL = XMI.RTEPSM;
    XMI.RTPIIR = 0.1;
    // Lets the first pivot become the smallest so far.
    XMI.RTPIVI = INFINITY;
    XMI.LSDROP = XMI.LSSPAC = true;
    define_vectors(memory);
    store_jacobian();
    build_work_files();
}

void Test_Bump::define_vectors(Bump_Memory memory) {
    const int order = matrix_.order;
    const auto define_all = [&](int length, auto&... vectors) {
        (Xordef(XMI, vectors, length != 0 ? length : ample(order)), ...);
    };
    define_all(order, XMI.CSTR, XMI.CLEN, XMI.RSTR, XMI.RLEN, XMI.CNTO, XMI.COTN, XMI.RNTO, XMI.ROTN, XMI.CBTO);
    define_all(order, XMI.CPNX, XMI.CPPR, XMI.RPNX, XMI.RPPR, XMI.HLP1, XMI.HLP3, XMI.HLPZ, XMI.NWK1, XMI.FZSL);
    define_all(order, XMI.CLOL, XMI.CLIN, XMI.LISC, XMI.RLOL, XMI.RLIN, XMI.LISR, XMI.CLMX, XMI.CLMN, XMI.CLOK);
    define_all(order, XMI.STCC, XMI.NXTC, XMI.PRVC, XMI.MACT, XMI.MLOW, XMI.STCR, XMI.NXTR, XMI.PRVR, XMI.MROW,
               XMI.MREX);
    // One more than the order, for the entry that marks the end of the last column.
    define_all(order + 1, XMI.LSOR, XMI.STCL);
    define_all(2 * order, XMI.BASC, XMI.XMIN, XMI.XMAX);
    define_all(matrix_.elements(), XMI.RNUM, XMI.JACE);
    define_all(memory.m_lists, XMI.STMC, XMI.MMAT);
    define_all(memory.lmat, XMI.LMAT, XMI.LROW, XMI.LPIV);
    define_all(memory.amat, XMI.AMAT, XMI.BMAT, XMI.IC, XMI.IR, XMI.R2CP, XMI.C2RP);
    XMI.HLPZ.fill(0);
    XMI.FZSL.fill(0);
    XMI.XMIN.fill(0.0);
    XMI.XMAX.fill(1.0);
    XMI.BASC.fill(status::nonbasic);
    // Overwrites the first half only, so the matrix columns are basic and the slacks are not.
    XMI.BASC.fill(status::basic, order);
    XMI.LSOR(1) = 1;
}

void Test_Bump::store_jacobian() {
    const View<int> starts = XMI.STCL.write();
    const View<int> rows = XMI.RNUM.write();
    const View<double> values = XMI.JACE.write();
    // Columns of 2 and 3 elements give the starts 1, 3 and 6. The map yields the rows in ascending
    // order and without duplicates.
    int position = starts(1) = 1;
    for (int column = 1; column <= matrix_.order; ++column) {
        for (const auto& [row, value] : matrix_.columns[column]) {
            rows(position) = row;
            values(position++) = value;
        }
        starts(column + 1) = position;
    }
}

void Test_Bump::build_work_files() {
    const int order = matrix_.order;
    std::vector<int> row_counts(order + 1);
    for (const int row : XMI.RNUM.view()) ++row_counts[row];
    for (int k = 1; k <= order; ++k) {
        XMI.CNTO(k) = XMI.COTN(k) = XMI.RNTO(k) = XMI.ROTN(k) = XMI.CBTO(k) = k;
        XMI.CPPR(k) = XMI.RPPR(k) = k - 1;
        XMI.CPNX(k) = XMI.RPNX(k) = k < order ? k + 1 : 0;
        // The length starts at 0 and serves as the fill mark when the elements are entered below.
        XMI.CSTR(k) = XMI.LKCOLF + 1;
        XMI.RSTR(k) = XMI.LKROWF + 1;
        XMI.CLEN(k) = XMI.RLEN(k) = 0;
        // Leaves room for fill behind each column. The product is cut to a whole number: a factor
        // of 1.5 would give 3 elements 4 positions. A factor below 1 would make neighbours
        // overlap.
        XMI.LKCOLF += static_cast<int>(matrix_.columns[k].size() * XMI.RVLUFC);
        XMI.LKROWF += static_cast<int>(row_counts[k] * XMI.RVLUFC);
    }
    for (int column = 1; column <= order; ++column) {
        for (const auto& [row, value] : matrix_.columns[column]) {
            const int in_column = XMI.CSTR(column) + XMI.CLEN(column)++;
            const int in_row = XMI.RSTR(row) + XMI.RLEN(row)++;
            XMI.IR(in_column) = row;
            XMI.BMAT(in_column) = value;
            // C2RP and R2CP are inverse to each other: each copy of an element knows the position
            // of the other.
            XMI.C2RP(in_column) = in_row;
            XMI.IC(in_row) = column;
            XMI.R2CP(in_row) = in_column;
        }
    }
    XMI.CPFRST = XMI.RPFRST = 1;
    XMI.CPLAST = XMI.RPLAST = order;
    // U is empty and grows downwards from the end of AMAT, towards the row file.
    XMI.LKLUF = XMI.LKLUIN = XMI.AMAT.length() + 1;
    XMI.LKBMPE = matrix_.elements();
}

void Test_Bump::factorize(const std::function<void()>& before_restart) {
    // Grows by an eighth and at least 1, so 16 becomes 19. Small steps make for many restarts.
    const auto grow = [&](auto&... vectors) {
        (Xorcha(XMI, vectors, vectors.length() / 8 + 1), ...);
        Xorupd(XMI);
    };
    Xoinv3(XMI, /*restart=*/false);
    while (!XMI.LSSPAC && !XMI.failed()) {
        ++restarts;
        // Set before growing, so that finding it false afterwards means that the record itself is
        // full.
        XMI.LSSPAC = true;
        if (XMI.LSMSPC) grow(XMI.STMC, XMI.MMAT);
        if (XMI.LSLSPC) grow(XMI.LMAT, XMI.LROW, XMI.LPIV);
        if (!XMI.LSMSPC && !XMI.LSLSPC) grow_u_vectors();
        ASSERT_TRUE(XMI.LSSPAC) << "the factorization asks for memory without end";
        // Cleared so that the next stop reports only its own shortage.
        XMI.LSMSPC = XMI.LSLSPC = false;
        if (before_restart) before_restart();
        Xoinv3(XMI, /*restart=*/true);
    }
}

void Test_Bump::grow_u_vectors() {
    const int old_length = XMI.AMAT.length();
    const int extra = old_length / 32 + 1;
    const auto grow = [&](auto&... vectors) { (Xorcha(XMI, vectors, extra), ...); };
    grow(XMI.AMAT, XMI.BMAT, XMI.IC, XMI.IR, XMI.R2CP, XMI.C2RP);
    Xorupd(XMI);
    // The vectors have not grown, so moving U would write past their end.
    if (!XMI.LSSPAC) return;
    // Runs downwards because the old and new places overlap: with length 200 and extra 7, U at 190
    // to 200 moves to 197 to 207, and going upwards would overwrite 197 before it is read.
    for (int position = old_length; position >= XMI.LKLUF; --position) {
        XMI.AMAT(position + extra) = XMI.AMAT(position);
        XMI.IC(position + extra) = XMI.IC(position);
    }
    // Only rows already pivoted lie in U; the starts of active rows stay as they are.
    for (int step = 1; step < XMI.LKINDX; ++step) XMI.RSTR(XMI.RNTO(step)) += extra;
    XMI.LKLUF += extra;
    XMI.LKLUIN += extra;
}

double Test_Bump::product_error() {
    const int order = matrix_.order;
    if (XMI.failed() || XMI.LKINDX != order + 1) {
        ADD_FAILURE() << "stopped at step " << XMI.LKINDX << '\n' << log().text();
        return INFINITY;
    }
    // Every element of the bump or its fill must end in U or in L, so the two sides balance.
    EXPECT_EQ(XMI.LKBMPE + XMI.LKRFIL, XMI.LKLUIN - XMI.LKLUF + XMI.LKLFIL);
    EXPECT_EQ(XMI.LSOR(XMI.LKLORG + 1), XMI.LKLFIL + 1);

    std::vector<std::vector<double>> product(order + 1, std::vector<double>(order + 1));  // by columns
    for (int step = 1; step <= order; ++step) {
        const int row = XMI.RNTO(step);
        EXPECT_EQ(XMI.IC(XMI.RSTR(row)), XMI.CNTO(step)) << "a row of U starts with its pivot";
        EXPECT_GE(std::abs(XMI.AMAT(XMI.RSTR(row))), XMI.RTPIVA);
        for (int position = XMI.RSTR(row); position < XMI.RSTR(row) + XMI.RLEN(row); ++position) {
            const int column = XMI.IC(position);
            EXPECT_GE(XMI.COTN(column), step) << "U is triangular";
            // In a column replaced by a slack, what earlier steps left in U belongs to the old
            // variable; only the pivot counts.
            const bool stripped = XMI.CBTO(column) > order && XMI.COTN(column) != step;
            if (!stripped) product[column][row] += XMI.AMAT(position);
        }
    }
    // The factorization applied these operations in ascending order to reach U, so they are undone
    // from the last to the first.
    for (int position = XMI.LKLFIL; position >= 1; --position) {
        const int row = XMI.LROW(position);
        const int pivot_row = XMI.LPIV(position);
        const double multiplier = XMI.LMAT(position);
        EXPECT_GT(XMI.ROTN(row), XMI.ROTN(pivot_row)) << "L is triangular";
        for (auto& column : product) column[row] += multiplier * column[pivot_row];
    }

    double error = 0.0;
    for (int column = 1; column <= order; ++column) {
        const int variable = XMI.CBTO(column);
        // A slack is a unit column: with order 30, variable 37 is a 1 in row 7.
        const auto expected =
            variable > order ? std::map<int, double>{{variable - order, 1.0}} : matrix_.columns[variable];
        double largest = 1.0;
        for (const auto& [row, value] : expected) {
            // What remains in the column is pure difference, also in rows where the matrix has no
            // element.
            product[column][row] -= value;
            largest = std::max(largest, std::abs(value));
        }
        for (const double difference : product[column]) {
            // std::max would keep the old error when compared with NaN, and the failure would be
            // lost.
            if (std::isnan(difference)) return INFINITY;
            error = std::max(error, std::abs(difference) / largest);
        }
    }
    return error;
}

}  // namespace xolner::test
