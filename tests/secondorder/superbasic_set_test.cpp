// The choice of the superbasic set, its growth, and the direction on it.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "basis/column_norms.hpp"
#include "secondorder/reduced_hessian.hpp"
#include "secondorder/subspace.hpp"
#include "secondorder/superbasic_addition.hpp"
#include "secondorder/superbasic_direction.hpp"
#include "secondorder/superbasic_selection.hpp"

namespace xolner::test {
namespace {

using Set = std::set<int>;

/// Variables in [0, 10] with these starts and these reduced gradients. Variable j of the lists is column j.
Model separable_model(const std::vector<double>& starts, const std::vector<double>& gradients) {
    Model model;
    Formula objective;
    for (std::size_t j = 0; j < starts.size(); ++j) {
        const Formula x = model.add_variable(0.0, starts[j], 10.0);
        // The square has slope zero at the start, so the gradient there is exactly gradients[j],
        // and the second derivative is 2 for every column. With start 5 and gradient 3 the slope
        // is 3 at x = 5 and 5 at x = 6. Tests that move XSOL by hand must allow for this shift.
        objective += gradients[j] * x + square(x - starts[j]);
    }
    model.minimize(objective);
    model.options = {{"LSSCAL", false}};
    return model;
}

Set superbasics(const Xolner_Model_Information& XMI) {
    // The superbasics are the first LKNSUP entries of the free list RGFR. A set drops their order,
    // so a test that cares about positions has to compare RGFR itself.
    return {XMI.RGFR.data(), XMI.RGFR.data() + XMI.LKNSUP};
}

void expect_consistent_direction(Subspace& subspace) {
    auto& XMI = subspace.XMI;
    double slope = 0.0;
    double squared_norm = 0.0;
    // Slope and squared norm are summed again from DIR and RGRA, which are indexed by position in
    // the free list, not by column. A swap that moved a column without its gradient or its
    // component would show up here or in the check of the list.
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        slope += XMI.DIR(k) * XMI.RGRA(k);
        squared_norm += XMI.DIR(k) * XMI.DIR(k);
    }
    EXPECT_NEAR(XMI.RVSLOP, slope, 1e-9);
    EXPECT_NEAR(XMI.RVDRSQ, squared_norm, 1e-9);
    EXPECT_TRUE(subspace.is_free_list_intact());
}

TEST(SuperbasicSelection, TakesTheInteriorVariablesAndSnapsThoseNearABound) {
    Subspace subspace(separable_model({5, 5, 5, 0, 10, 5}, {1, 2, 3, 4, 5, 6}));
    auto& XMI = subspace.XMI;
    // Entering with a factor matters for the last checks: choosing the set anew is expected to
    // leave the mode at steepest descent.
    subspace.enter_sqp(/*with_factor=*/true);
    XMI.LORHES = 2;
    // The start 5 is exactly 5 away from both 0 and 10, so either bound qualifies. The value 0.0
    // expected below fixes the tie in favour of the lower bound.
    XMI.CLMX(1) = 5.0;  // near both bounds
    XMI.XSOL(2) = 9.5;
    // The distance 10 - 9.5 equals the tolerance 0.5 exactly, so the test also pins that the limit
    // itself counts as near.
    XMI.CLMX(2) = 0.5;
    // With equal bounds the value 5 lies on both of them, so column 3 cannot be superbasic
    // although it started in the interior.
    XMI.XMIN(3) = XMI.XMAX(3) = 5.0;
    XMI.ANRM(6) = unknown_norm;
    Xosuin(XMI);

    // Columns 4 and 5 start on their bounds, 1 and 2 are snapped and 3 is fixed, which leaves 6
    // alone.
    EXPECT_EQ(superbasics(XMI), Set{6});
    EXPECT_EQ(XMI.XSOL(1), 0.0);
    EXPECT_EQ(XMI.XSOL(2), 10.0);
    EXPECT_FALSE(XMI.LSGRES);
    EXPECT_EQ(XMI.BASC(3), status::fixed);
    EXPECT_TRUE(is_known_norm(XMI.ANRM(6)));
    EXPECT_EQ(XMI.LMSMOD, Mode::steepest_descent);
    expect_consistent_direction(subspace);
}

TEST(SuperbasicSelection, SnapsOnlyWhereTheRowsAreDefinedOnTheBound) {
    // The objective is undefined at x = 0; the row that y enters nonlinearly is defined at y = 0.
    Model model;
    const Formula x = model.add_variable(0.0, 1.0, 10.0);
    const Formula y = model.add_variable(0.0, 1.0, 10.0);
    const Formula z = model.add_variable(0.0, 1.0, 10.0);
    // At y = 0 and z = 1 this row is 9 + 1 = 10, defined and far below 100, so nothing in it
    // prevents snapping y.
    model.add_row(square(y - 3.0) + z <= 100.0);
    model.minimize(square(x - 2.0) - log(x) + 0.1 * y + square(z - 2.0));
    model.options = {{"LSSCAL", false}};
    Subspace subspace(model);
    auto& XMI = subspace.XMI;
    for (const int column : {1, 2}) {
        // Both columns lie 0.001 from their lower bound with a tolerance of 0.01, so by distance
        // alone both would be snapped. Only log(x) at zero tells them apart.
        XMI.XSOL(column) = 1e-3;
        XMI.CLMX(column) = 0.01;
    }
    XMI.LSGRES = true;
    Xosuin(XMI);
    ASSERT_FALSE(XMI.failed());

    EXPECT_EQ(XMI.XSOL(1), 1e-3);
    EXPECT_EQ(XMI.XSOL(2), 0.0);
    // A variable that could not be snapped is still between its bounds and therefore has to join
    // the set.
    EXPECT_TRUE(superbasics(XMI).contains(1));
    EXPECT_FALSE(superbasics(XMI).contains(2));
    EXPECT_FALSE(XMI.LSGRES);
}

TEST(SuperbasicSelection, AFullSetKeepsTheLargestGradients) {
    const std::vector<double> gradients = {3, -11, 0, 7, -2, 900, 5, -8, 1, 10, -4, 6};
    Subspace subspace(separable_model(std::vector(12, 5.0), gradients));
    // The magnitudes are all different, so each limit has a single right answer. For a limit of 4
    // they are 900, 11, 10 and 8, which gives columns 6, 2, 10 and 8.
    std::vector<int> by_size = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::sort(by_size.begin(), by_size.end(),
              [&](int a, int b) { return std::abs(gradients[a - 1]) > std::abs(gradients[b - 1]); });
    for (int limit = 1; limit <= 12; ++limit) {
        subspace.XMI.LFNSUP = limit;
        // Equal norms leave the gradients alone to decide the ranking. The same subspace serves
        // all limits, so each call must choose afresh from whatever order the previous one left
        // behind.
        subspace.XMI.ANRM.fill(1.0);
        Xosuin(subspace.XMI);
        EXPECT_EQ(superbasics(subspace.XMI), Set(by_size.begin(), by_size.begin() + limit));
        expect_consistent_direction(subspace);
    }

    // With every gradient equal any five columns are as good as any others, so only the size of
    // the set is checked.
    Subspace equal(separable_model(std::vector(12, 5.0), std::vector(12, 2.0)));
    equal.XMI.LFNSUP = 5;
    Xosuin(equal.XMI);
    EXPECT_EQ(equal.XMI.LKNSUP, 5);
}

TEST(SuperbasicSelection, TheCutSettlesOverAnyRangeOfGradients) {
    // Each case gives the reduced gradient of each position of the free list, the size of the cut set, and how many of
    // the strongest the set must hold. Neighbouring measures differ by more than the 1 % within which the cut takes
    // them as equal. Over measures that fall geometrically down to zeros, as along a chain of rows, the cut decides
    // one position a pass, and its passes run out after the 100 strongest.
    struct Case {
        const char* name;
        int limit;
        int decided;
        std::function<double(int)> gradient;
    };
    // The gradients probe the range of a double, whose largest value is about 1.8e308: 1e150
    // squared still fits, the product of two such squares does not, and 1e200 squared is already
    // infinite. In the last case ten positions are of that size, so the cut at 30 falls inside the
    // next group, where it must still separate positions 41 to 60 from the weaker ones.
    const std::vector<Case> cases = {
        {"falling geometrically to zeros", 120, 100, [](int k) { return k <= 150 ? std::pow(3.7, k) : 0.0; }},
        {"measures whose product overflows", 30, 30, [](int k) { return (k <= 50 ? 1e150 : 1e5) * (1.0 + k / 50.0); }},
        {"overflowed measures", 30, 30,
         [](int k) {
             return (k <= 10 ? 1e200 : k <= 60 ? 1e150 : 1e5) * (1.0 + k / 50.0);
         }},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        Subspace subspace(separable_model(std::vector(170, 5.0), std::vector(170, 1.0)));
        auto& XMI = subspace.XMI;
        XMI.LFNSUP = test_case.limit;
        XMI.ANRM.fill(1.0);
        std::vector<std::pair<double, int>> by_size;
        for (int k = 1; k <= XMI.LKNNFX; ++k) {
            // Gradients are written by position, after the subspace is set up, and each is paired
            // with the column now at that position. The expected members can then be looked up as
            // columns once the list has been reordered.
            XMI.RGRA(k) = test_case.gradient(k);
            by_size.emplace_back(XMI.RGRA(k), XMI.RGFR(k));
        }
        std::ranges::sort(by_size, std::greater{});

        Xosuin(XMI);
        EXPECT_FALSE(XMI.failed());
        EXPECT_EQ(XMI.LKNSUP, test_case.limit);
        if (XMI.LKNSUP != test_case.limit) continue;
        const Set chosen = superbasics(XMI);
        // Only the strongest members are required. In the first case 100 of the 120 are fixed, and
        // the other twenty may be any of the rest.
        for (int k = 0; k < test_case.decided; ++k) EXPECT_TRUE(chosen.contains(by_size[k].second)) << k;
    }
}

TEST(SuperbasicSelection, TheNewSetKeepsTheOrderOfTheFreeList) {
    // Interior, snapped and bound variables mixed, in a free list that is not in the order of the columns.
    Subspace subspace(separable_model({5, 0, 9.8, 10, 3, 0.1, 7, 10, 4, 6}, {1, -2, 3, -4, 5, -6, 7, -8, 9, -10}));
    auto& XMI = subspace.XMI;
    XMI.ANRM.fill(1.0);
    XMI.CLMX.fill(0.3);
    const std::vector<double> starts = {5, 0, 9.8, 10, 3, 0.1, 7, 10, 4, 6};
    for (int j = 1; j <= 10; ++j) XMI.XSOL(j) = starts[j - 1];
    // Only the columns are reversed, not the gradients. That is harmless here, since the test asks
    // whether pairs stay together and not which gradient is whose.
    for (int k = 1; k <= XMI.LKNNFX / 2; ++k) std::swap(XMI.RGFR(k), XMI.RGFR(XMI.LKNNFX + 1 - k));
    for (int k = 1; k <= XMI.LKNNFX; k += 3) XMI.RGRA(k) = 0.5 * k;

    // The rule in two passes over a copy: snap each variable near a bound, then take the others in turn to the front.
    const auto on_bound = [&](int j, double x) { return x == XMI.XMIN(j) || x == XMI.XMAX(j); };
    std::vector<int> list(XMI.RGFR.data(), XMI.RGFR.data() + XMI.LKNNFX);
    std::vector<double> gradients(XMI.RGRA.data(), XMI.RGRA.data() + XMI.LKNNFX);
    std::vector<double> values(XMI.XSOL.data(), XMI.XSOL.data() + XMI.LJNCOL);
    for (const int j : list) {
        double& x = values[j - 1];
        if (on_bound(j, x)) continue;
        // The lower bound is tried first, which settles a tie in the same way as the first
        // selection test. With a tolerance of 0.3, 9.8 goes to 10 and 0.1 goes to 0.
        if (std::abs(x - XMI.XMIN(j)) <= XMI.CLMX(j)) {
            x = XMI.XMIN(j);
        } else if (std::abs(x - XMI.XMAX(j)) <= XMI.CLMX(j)) {
            x = XMI.XMAX(j);
        }
    }
    int chosen = 0;
    // Swapping each chosen entry forward keeps the chosen ones in their relative order but
    // displaces the skipped ones. A list that begins 10, 9, 8, 7 becomes 10, 9, 7, 8, because
    // column 8 is on its bound.
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (on_bound(list[k], values[list[k] - 1])) continue;
        std::swap(list[k], list[chosen]);
        std::swap(gradients[k], gradients[chosen]);
        ++chosen;
    }

    Xosuin(XMI);
    EXPECT_EQ(XMI.LKNSUP, chosen);
    // The comparisons are exact, since entries are only moved and snapped values are copied from
    // the bounds.
    EXPECT_EQ(std::vector(XMI.RGFR.data(), XMI.RGFR.data() + XMI.LKNNFX), list);
    EXPECT_EQ(std::vector(XMI.RGRA.data(), XMI.RGRA.data() + XMI.LKNNFX), gradients);
    EXPECT_EQ(std::vector(XMI.XSOL.data(), XMI.XSOL.data() + XMI.LJNCOL), values);
}

TEST(SuperbasicAddition, AddsTheBestVariablesThatCanLeaveTheirBounds) {
    // Column 1 is superbasic, 2 and 3 are held by their bounds, and 9 is below the cut-off.
    const Model model = separable_model({5, 0, 10, 0, 0, 10, 0, 0, 0}, {0.1, 50, -50, -5, -1, 4, -6, -2, -0.5});
    // At a lower bound only a negative gradient lets the objective fall, at an upper bound only a
    // positive one. The usable columns are thus 7, 4, 6, 8, 5 with magnitudes 6, 5, 4, 2, 1, and
    // three slots take the first three. In the last two cases the superbasic gradient is 0.1: with
    // RVSUPL at 0.05 nothing is added, with 4.5 only magnitudes 5 and 6 get in.
    const struct {
        int slots;
        void (*prepare)(Xolner_Model_Information&);
        Set expected;
    } cases[] = {
        {3, nullptr, {1, 4, 6, 7}},
        {20, nullptr, {1, 4, 5, 6, 7, 8}},
        {20, [](auto& XMI) { XMI.Linear_Model = true; }, {1, 7}},
        {1, [](auto& XMI) { XMI.CFNB(7) = 99; }, {1, 4}},  // has been added too often
        {1, [](auto& XMI) { XMI.ANRM(7) = 4.0; }, {1, 4}},
        {1, [](auto& XMI) { XMI.LJSBPH = XMI.LJPHAS, XMI.RVRGRF = XMI.RVRGRM, XMI.RVSUPL = 0.05; }, {1}},
        {20, [](auto& XMI) { XMI.LJSBPH = XMI.LJPHAS, XMI.RVRGRF = XMI.RVRGRM, XMI.RVSUPL = 4.5; }, {1, 4, 7}},
    };
    for (const auto& test : cases) {
        // The trace prints the index of the case, which works only while the loop variable is a
        // reference into the array.
        SCOPED_TRACE(&test - cases);
        Subspace subspace(model);
        subspace.XMI.ANRM.fill(1.0);
        subspace.XMI.LFMXNS = test.slots;
        subspace.XMI.LORHES = 4;
        if (test.prepare) test.prepare(subspace.XMI);
        Xosuad(subspace.XMI);
        EXPECT_EQ(superbasics(subspace.XMI), test.expected);
        expect_consistent_direction(subspace);
    }
}

TEST(SuperbasicAddition, AFullSetTradesItsWeakestMembersButNotAFixedOne) {
    Subspace subspace(separable_model({5, 5, 5, 5, 5, 0, 0, 0}, {0.001, 0.01, 9, 0.02, 8, -7, -5, -6}));
    auto& XMI = subspace.XMI;
    XMI.ANRM.fill(1.0);
    XMI.LFNSUP = 5;
    // Column 1 has the weakest gradient, 0.001, but is fixed, so the trade passes over it. Columns
    // 2 and 4 leave instead, and 6 and 8 enter with 7 and 6. Column 7, with 5, finds no weaker
    // member to replace, as 3 and 5 hold 9 and 8.
    XMI.XMIN(1) = XMI.XMAX(1) = 5.0;
    XMI.LORHES = 1;
    Xosuad(XMI);
    EXPECT_EQ(superbasics(XMI), (Set{1, 3, 5, 6, 8}));
    EXPECT_TRUE(XMI.LSSBDR);
    expect_consistent_direction(subspace);
}

TEST(SuperbasicAddition, GrowsTheFactorAndTheDampingTableOrReportsTheShortage) {
    Model model = separable_model({5, 5, 5, 5, 5, 0, 0}, {1, 1, 1, 1, 1, -7, -70});
    model.second_derivatives = Second_Derivatives::directional;
    model.set(XOIDEF_MAXSUP, 5);
    for (const bool has_room : {true, false}) {
        Subspace subspace(model);
        auto& XMI = subspace.XMI;
        subspace.enter_sqp(/*with_factor=*/true);
        XMI.LS2NDI = true;
        // Column 7 stands at the largest count, so adding it raises the count to 100. Entry i of
        // CFNV holds the power i - 1, hence the check of entry 101 below.
        XMI.CFNB(7) = XMI.LKCFNM = 99;
        // Without spare room the call must report the shortage through LSSPAC and leave the five
        // members as they were.
        if (!has_room) subspace.leave_words(0);
        Xosuad(XMI);

        ASSERT_EQ(XMI.LSSPAC, has_room);
        ASSERT_EQ(XMI.LKNSUP, has_room ? 7 : 5);
        if (!has_room) continue;
        EXPECT_NEAR(XMI.CFNV(101), std::pow(XMI.RVCFNB, 100), 1e-12);
        // The true curvature, 2, makes the new components Newton steps.
        for (const int k : {6, 7}) EXPECT_NEAR(XMI.DIR(k), -XMI.RGRA(k) / 2.0, 1e-12);
        expect_consistent_direction(subspace);
    }
}

TEST(SuperbasicDirection, SteepestDescentDropsWhatWouldLeaveItsBounds) {
    Subspace subspace(separable_model({5, 5, 5, 5, 5, 5}, {1, -1, 0, 0, -1, 1}));
    auto& XMI = subspace.XMI;
    XMI.LORHES = 3;
    // Column 1 gets both bounds at 5 and is fixed. The direction is the negative gradient: 2 moves
    // up from its lower bound and 6 down from its upper bound, so both stay, while 5 would move up
    // through its upper bound. Columns 3 and 4 have zero gradients, and the expected set drops the
    // one at its lower bound but keeps the one at its upper bound.
    for (const int j : {1, 2, 3}) XMI.XMIN(j) = 5.0;
    for (const int j : {1, 4, 5, 6}) XMI.XMAX(j) = 5.0;
    // While LSDEGI is set, nothing may be dropped, not even the fixed column.
    XMI.LSDEGI = true;
    Xosudi(XMI);
    EXPECT_EQ(XMI.LKNSUP, 6);

    XMI.LSDEGI = false;
    Xosudi(XMI);
    EXPECT_EQ(superbasics(XMI), (Set{2, 4, 6}));
    EXPECT_EQ(XMI.BASC(1), status::fixed);
    expect_consistent_direction(subspace);
}

TEST(SuperbasicDirection, WithAFactorItIsTheNewtonDirection) {
    Model model = separable_model({5, 5}, {2, -3});
    model.second_derivatives = Second_Derivatives::lagrangian;
    Subspace subspace(model);
    auto& XMI = subspace.XMI;
    subspace.enter_sqp(/*with_factor=*/true);
    // The factor R has rows (-2, 1) and (0, 0.5), so R'R is (4, -2; -2, 1.25), the matrix of the
    // two equations checked below. For the gradient (2, -3) the direction is (3.5, 8). The
    // negative diagonal entry must do no harm, and the returned 16 is (2 / 0.5) squared, from the
    // largest and smallest diagonal magnitudes.
    XMI.RHES(packed_index(1, 1)) = -2.0;
    XMI.RHES(packed_index(1, 2)) = 1.0;
    XMI.RHES(packed_index(2, 2)) = 0.5;
    EXPECT_EQ(Xosudi(XMI), 16.0);
    EXPECT_NEAR(4.0 * XMI.DIR(1) - 2.0 * XMI.DIR(2), -XMI.RGRA(1), 1e-12);
    EXPECT_NEAR(-2.0 * XMI.DIR(1) + 1.25 * XMI.DIR(2), -XMI.RGRA(2), 1e-12);
    expect_consistent_direction(subspace);
}

}  // namespace
}  // namespace xolner::test
