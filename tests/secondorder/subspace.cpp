/*
 * Draws the test programs, brings a model to the start of a direction search, and recomputes what
 * the search should deliver. The constructor has to come first, then enter_sqp or enter_slp, then
 * the procedure under test, whose X2 and DIR the checks read. Some checks overwrite shared arrays:
 * reduced_hessian leaves a tangent in X2, and is_free_list_intact prices RGRA afresh, so whatever
 * needs the old values has to run before them.
 */
#include "secondorder/subspace.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "basis/pricing.hpp"
#include "basis/reduced_gradient.hpp"
#include "basis/tangent.hpp"
#include "core/vector_services.hpp"
#include "model/model_measures.hpp"
#include "optimizer/main_loop.hpp"
#include "optimizer/mode_switches.hpp"
#include "secondorder/reduced_hessian.hpp"
#include "secondorder/second_order_column.hpp"
#include "secondorder/superbasic_direction.hpp"
#include "secondorder/superbasic_selection.hpp"

namespace xolner::test {

Model Random_Program::draw(unsigned seed) const {
    std::mt19937 generator(seed);
    // Dividing by 2^32 gives a fraction from 0 up to, but not including, 1. All draws share one
    // generator, so an added draw shifts everything after it.
    const auto uniform = [&](double from, double to) { return from + (to - from) * (generator() / 4294967296.0); };

    Model model;
    std::vector<Formula> offsets;  // from the start, in units of the variable's size
    for (int j = 0; j < variables; ++j) {
        // For size 16 the start is 48, and with a box of 2 and a draw of 0.5 the lower bound is
        // 32. The offset is 0 at the start for either size.
        const double size = j % 3 == 0 ? 16.0 : 1.0;
        const double lower = size * (3.0 - box * uniform(0.1, 1.0));
        const double upper = size * (3.0 + box * uniform(0.1, 1.0));
        offsets.push_back((1.0 / size) * model.add_variable(lower, 3.0 * size, upper) - 3.0);
    }
    for (int i = 0; i < equations + inequalities; ++i) {
        Formula row;
        for (int j = 0; j < variables; ++j) {
            // Columns whose numbers agree modulo 3 get the same rows, and the test that exchanges
            // a basic for a superbasic relies on this.
            if ((i + j) % 3 != 0) row += uniform(0.3, 2.0) * (generator() % 2 ? offsets[j] : -offsets[j]);
        }
        model.add_row(i < equations ? row == 0.0 : row <= room * uniform(0.5, 1.0));
    }
    Formula objective;
    for (int j = 0; j < variables; ++j) {
        objective += uniform(-4.0, 4.0) * offsets[j];
        if (!quadratic) continue;
        // The positive squares make the objective strictly convex. For 3 d + 0.5 d d alone, the
        // minimum is at d = -3, outside a box of 2 but far inside one of 500.
        objective += uniform(0.3, 3.0) * square(offsets[j]);
        objective += uniform(0.1, 1.0) * square(offsets[j] - offsets[(j + 2) % variables]);
    }
    model.minimize(objective);
    return model;
}

Subspace::Subspace(const Model& test_model) : Loaded_Model(test_model) {
    // Raises the iteration limit one by one until a run gets as far as optimizing, so the point is
    // the earliest one of that phase.
    for (XMI.LFITER = 2; XMI.LFITER < 50 && XMI.LJSTAT < State::optimizing; ++XMI.LFITER) Xolner(XMI);
    EXPECT_EQ(XMI.LJSTAT, State::iteration_limit) << log().text();

    XMI.LMSMOD = Mode::steepest_descent;
    XMI.LBINVR = Reason::refactorize;
    // With no variable due to enter or leave, Xordgr has only to factorize.
    XMI.LJCOLI = XMI.LJCLCR = 0;
    XMI.LSINVN = XMI.LSBSOK = false;
    XMI.LKSCAL = XMI.LFSCAL;
    Xordgr(XMI);
    Xoclmx(XMI);
    Xosuin(XMI);
    XMI.RTREDI = XMI.RTREDG;
}

void Subspace::enter_sqp(bool with_factor) {
    Xoqnsq(XMI);
    // Assigned after Xoqnsq, so that these values hold whatever it has set.
    XMI.LSNEGC = XMI.LSSAME = false;
    XMI.LFSQPI = XMI.LFSQPB = XMI.LJRAGE = 100;
    XMI.RVLMDO = 1e10;
    XMI.RT2NRM = 1e-30;
    XMI.LKNSDR = XMI.LKNSUP;
    XMI.LSNOHS = !with_factor;
    if (with_factor) {
        Xorcha(XMI, XMI.RHES, packed_size(XMI.LKNSUP) - XMI.RHES.length());
        Xorupd(XMI);
        for (int k = 1; k <= XMI.LKNSUP; ++k) set_diagonal_column(XMI, k, 1.0);
    }
    Xosudi(XMI);
}

void Subspace::enter_slp() {
    Xosdsl(XMI);
    XMI.LFSLPI = 1000;
    XMI.RVLMDO = 1e10;
}

void Subspace::leave_words(int words) {
    // WMXC takes up the rest of the work array, and checked_sqp recognizes the shortage by it.
    Xordef(XMI, XMI.WMXC, XMI.Work_Length - XMI.First_Free - words);
    ASSERT_TRUE(XMI.LSSPAC);
}

std::vector<double> Subspace::point(double step) const {
    std::vector<double> x;
    // A zero step does not read X2, so the point is available before there is a direction.
    for (int j = 1; j <= XMI.LJNSTR; ++j) {
        x.push_back((XMI.XSOL(j) + (step == 0.0 ? 0.0 : step * XMI.X2(j))) * scale(j));
    }
    return x;
}

double Subspace::objective(double step) const {
    return model.rows[model.objective_row].function(point(step));
}

Matrix Subspace::reduced_hessian() {
    const int count = XMI.LKNSUP;
    const std::vector<double> direction = elements_of(XMI.DIR);
    Matrix tangents;
    for (int k = 1; k <= count; ++k) {
        // A unit move of one superbasic makes Xotang deliver column k of Z in X2. DIR is put back
        // afterwards.
        XMI.DIR.fill(0.0);
        XMI.DIR(k) = 1.0;
        Xotang(XMI, /*all_rows=*/true);
        tangents.push_back(elements_of(XMI.X2));
    }
    std::copy(direction.begin(), direction.end(), XMI.DIR.data());

    Matrix result(count, std::vector<double>(count));
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const double weight = -XMI.UM(row) / scale(XMI.LJNSTR + row);
        for (const auto& [place, value] : model.rows[row - 1].function.evaluate(point(), 2).hessian) {
            const auto [i, j] = place;
            // A diagonal place would be counted twice by the symmetric sum below, hence the half:
            // value 2 with tangents 3 and 5 gives 1 * (15 + 15) = 30.
            const double entry = weight * value * scale(i + 1) * scale(j + 1) * (i == j ? 0.5 : 1.0);
            for (int a = 0; a < count; ++a) {
                for (int b = 0; b < count; ++b) {
                    result[a][b] += entry * (tangents[a][i] * tangents[b][j] + tangents[a][j] * tangents[b][i]);
                }
            }
        }
    }
    return result;
}

Matrix Subspace::factor_product() const {
    Matrix result(XMI.LKNSUP, std::vector<double>(XMI.LKNSUP));
    for (int a = 1; a <= XMI.LKNSUP; ++a) {
        for (int b = 1; b <= XMI.LKNSUP; ++b) {
            // R is upper triangular, so column a has no elements below row a and the sum can end
            // at the smaller index.
            for (int k = 1; k <= std::min(a, b); ++k) {
                result[a - 1][b - 1] += XMI.RHES(packed_index(k, a)) * XMI.RHES(packed_index(k, b));
            }
        }
    }
    return result;
}

testing::AssertionResult Subspace::is_feasible_direction() const {
    constexpr double tolerance = 1e-8;
    std::vector<double> superbasic_move(XMI.LJNCOL + 1);
    for (int k = 1; k <= XMI.LKNSUP; ++k) superbasic_move[XMI.RGFR(k)] = XMI.DIR(k);

    std::vector<double> row_change(XMI.LJNROW + 1);
    for (int j = 1; j <= XMI.LJNCOL; ++j) {
        const double move = XMI.X2(j);
        // Nonbasics that are not superbasic have 0 in superbasic_move, so they must not move at
        // all. The negated comparison also rejects NaN.
        if (XMI.BASC(j) <= status::nonbasic && !(std::abs(move - superbasic_move[j]) <= tolerance)) {
            return testing::AssertionFailure() << "X2 and DIR differ for variable " << j;
        }
        const double value = XMI.XSOL(j) + move;
        if (XMI.BASC(j) != status::triangular && (value < XMI.XMIN(j) - tolerance || value > XMI.XMAX(j) + tolerance)) {
            return testing::AssertionFailure() << "variable " << j << " leaves its bounds";
        }
        for (int k = XMI.STCL(j); k < XMI.STCL(j + 1); ++k) row_change[XMI.RNUM(k)] += XMI.JACE(k) * move;
    }
    // The slacks are among the columns, so in each of these rows they have to balance the move of
    // the structurals.
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        if (!(std::abs(row_change[row]) <= tolerance)) {
            return testing::AssertionFailure() << "row " << row << " changes by " << row_change[row];
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult Subspace::is_free_list_intact() {
    std::set<int> listed;
    for (int k = 1; k <= XMI.LJNSTR; ++k) {
        const int expected_status = k <= XMI.LKNNFX ? status::nonbasic : status::fixed;
        // insert reports a repeated number, so the list cannot hide a missing variable behind a
        // duplicate.
        if (!listed.insert(XMI.RGFR(k)).second || XMI.BASC(XMI.RGFR(k)) != expected_status) {
            return testing::AssertionFailure() << "variable " << XMI.RGFR(k) << " is out of place at " << k;
        }
    }
    // The reduced gradient that the procedure keeps by position, against one priced afresh; the pricing writes RGRA
    // itself, so the kept values are taken first.
    std::vector<double> kept(static_cast<std::size_t>(XMI.LKNNFX) + 1);
    for (int k = 1; k <= XMI.LKNNFX; ++k) kept[k] = XMI.RGRA(k);
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.RGRE, XMI.LJNCOL);
    Xordgc(XMI, /*price=*/true);
    for (int k = 1; k <= XMI.LKNNFX; ++k) {
        const double price = XMI.RGRE(XMI.RGFR(k));
        // Relative for prices above 1 and absolute below: a price of 250 allows 2.5e-6.
        if (!(std::abs(kept[k] - price) <= 1e-8 * std::max(1.0, std::abs(price)))) {
            return testing::AssertionFailure() << "RGRA(" << k << ") is " << kept[k] << " and not " << price;
        }
    }
    return testing::AssertionSuccess();
}

void put_basics_on_bounds(Xolner_Model_Information& XMI) {
    for (int j = 1; j <= XMI.LJNCOL; ++j) {
        // Basics at their upper bound are passed over, as equal bounds would fix them.
        if (XMI.BASC(j) == status::basic && XMI.XSOL(j) < XMI.XMAX(j)) XMI.XMIN(j) = XMI.XSOL(j);
    }
}

void expect_near(const Matrix& actual, const Matrix& expected, double relative_tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    // The largest expected entry, but at least 1, sets the scale for all entries, so small ones
    // are not held to their own size.
    double size = 1.0;
    for (const auto& row : expected) {
        for (const double entry : row) size = std::max(size, std::abs(entry));
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        for (std::size_t j = 0; j < expected[i].size(); ++j) {
            EXPECT_NEAR(actual[i][j], expected[i][j], relative_tolerance * size) << "entry " << i << ", " << j;
        }
    }
}

}  // namespace xolner::test
