#include "basis/ratio_tests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "basis/degeneracy.hpp"
#include "control/cell_defaults.hpp"
#include "support/loaded_model.hpp"
#include "support/test_record.hpp"

namespace xolner::test {
namespace {

constexpr double infinite = 1e10;

/// The vectors of the ratio tests for n + m variables at their lower bound 0, with the slacks basic, variable 1
/// superbasic and every row listed as moving. The tests write the tangent themselves.
class Vertex : public Test_Record {
public:
    Vertex(int n, int m) {
        set_defaults(XMI);
        XMI.LJNSTR = n;
        XMI.LJNROW = XMI.LKNSOL = m;
        XMI.LJNCOL = n + m;
        XMI.LJPHAS = Phase::feasible;
        XMI.LMSMOD = Mode::slp;
        XMI.Linear_Model = true;
        XMI.LKNSUP = 1;
        XMI.RTMAXV = infinite;
        XMI.RVDIRM = XMI.RTMXUC = 1.0;
        XMI.RVSLOP = -1.0;
        for (Real_Vector* vector : {&XMI.XMIN, &XMI.XSOL, &XMI.X2, &XMI.DBND}) define(*vector, std::vector(n + m, 0.0));
        define(XMI.XMAX, std::vector(n + m, infinite));
        define(XMI.CLMX, std::vector(n + m, 1e-9));
        define(XMI.DIR, {1.0});
        define(XMI.RGFR, {1});
        define(XMI.VARI, std::vector(n, 0));
        define(XMI.DCOL, std::vector(n + m, 0));
        define(XMI.DSTK, std::vector(10, 0));
        define(XMI.BASC, std::vector(n + m, status::nonbasic));
        for (Integer_Vector* vector : {&XMI.HLP1, &XMI.ROTN, &XMI.RWCL, &XMI.CBTO}) define(*vector, std::vector(m, 0));
        for (int row = 1; row <= m; ++row) {
            XMI.HLP1(row) = XMI.ROTN(row) = row;
            make_basic(row, n + row);
        }
    }

    void make_basic(int row, int variable) {
        XMI.RWCL(row) = XMI.CBTO(row) = variable;
        XMI.BASC(variable) = status::basic;
    }

    void find_step() {
        Xomxss(XMI, /*max_one=*/false);
        run_basic_ratio_test(XMI, /*unit_step=*/false);
    }
};

TEST(RatioTests, ChooseTheVariableThatBlocksFirst) {
    struct Basic {
        double value, rate;
        int status = status::basic;
    };
    struct Case {
        const char* what;
        double superbasic_room;
        Basic second, third;  // variables 2 and 3
        int critical;
        double step;
        bool degenerate = false;
    };
    const Case cases[] = {
        {"the superbasic", 0.5, {1, -1}, {1, 1}, 1, 0.5},
        {"a basic variable", 2, {1, -4}, {1, -1}, 2, 0.25},
        {"a tie goes to the last row listed", 2, {1, -1}, {1, -1}, 3, 1},
        {"the larger pivot wins within the tolerance", 2, {1000, -1000}, {1 - 1e-10, -1}, 2, 1},
        {"a triangular variable never blocks", 2, {1, -4, status::triangular}, {1, -1}, 3, 1},
        {"a pivot that is tiny beside the largest is passed over", 2, {0, -1e-8}, {1500, -1000}, 3, 1.5},
        {"an infinite bound is no bound", infinite, {1, 0.5}, {1, 0}, 0, infinite},
        {"a variable within its tolerance gives a zero step", 2, {1e-10, -1}, {1, -1}, 2, 0, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Vertex vertex(1, 2);
        auto& XMI = vertex.XMI;
        XMI.LOSTPM = 2;
        XMI.LSGRES = true;
        XMI.XMAX(1) = test.superbasic_room;
        for (const auto& [j, basic] : {std::pair(2, test.second), std::pair(3, test.third)}) {
            XMI.XSOL(j) = basic.value;
            XMI.X2(j) = basic.rate;
            XMI.BASC(j) = basic.status;
        }
        vertex.find_step();
        EXPECT_EQ(XMI.LJCLCR, test.critical);
        EXPECT_EQ(XMI.LJINCR, std::max(test.critical - 1, 0));
        EXPECT_EQ(XMI.RVTHMX, test.step);
        EXPECT_EQ(XMI.LSDEGI, test.degenerate);
        EXPECT_EQ(XMI.LSGRES, !test.degenerate);
    }
}

/// Where the step tests stop a variable, and whether a test that would take it over as the critical superbasic drops
/// it: only a slack heading for a side of its row without a bound, outside the feasibility phase, is met at the range
/// of the variables, and only while it is within that range.
TEST(RatioTests, OnlyASlackHeadingForASideWithoutABoundMeetsTheRangeInstead) {
    struct Case {
        const char* what;
        int variable;  // 1 is structural, 2 the objective's slack, 3 another slack
        double value;
        Phase phase;
        double side;       // of the bound moved towards
        bool at_infinity;  // whether that bound is the true infinity, or else the range of the variables
        bool meets_range;  // whether step_limit stops the variable at the range
        bool dropped;      // whether a step test drops it as the critical superbasic
    };
    const Case cases[] = {
        {"a free variable meets its bound", 1, 0, Phase::feasible, 1, false, false, false},
        {"a slack within the range meets the range", 3, 5, Phase::feasible, -1, true, true, true},
        {"so in phase 1", 3, 5, Phase::infeasible, 1, true, true, true},
        {"a slack at the range meets the true infinity", 3, infinite, Phase::feasible, 1, true, false, true},
        {"so does the feasibility phase, which drops nothing", 3, 5, Phase::newton, 1, true, false, false},
        {"and the objective", 2, 5, Phase::feasible, -1, true, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Vertex vertex(1, 2);
        auto& XMI = vertex.XMI;
        XMI.RPSOBJ = 1.0;
        XMI.LJOBJC = 2;
        XMI.LJPHAS = test.phase;
        const double bound = test.side * (test.at_infinity ? XMI.RVINFI : XMI.RTMAXV);
        (test.side > 0 ? XMI.XMAX : XMI.XMIN)(test.variable) = bound;
        XMI.XSOL(test.variable) = test.value;
        EXPECT_EQ(step_limit(XMI, test.variable, bound), test.meets_range ? test.side * XMI.RTMAXV : bound);

        XMI.LJCLSB = test.variable;
        XMI.RVBDSB = bound;
        EXPECT_EQ(superbasic_meets_no_bound(XMI), test.dropped);
    }
    // Without a critical superbasic, RVBDSB keeps the bound of the last critical variable, which may be the true
    // infinity; there is nothing to drop.
    Vertex vertex(1, 2);
    auto& XMI = vertex.XMI;
    XMI.RPSOBJ = 1.0;
    XMI.LJOBJC = 2;
    XMI.LJCLSB = 0;
    XMI.RVBDSB = XMI.RVINFI;
    EXPECT_FALSE(superbasic_meets_no_bound(XMI));
}

/// Row 1 is log(x) + y = 0, undefined at x = 0, the lower bound of x, and defined at its upper bound 2. The variable x
/// starts at `start`, basic in row 1, and the tangent moves it at `rate`.
Model log_row_model(double start) {
    Model model;
    const Formula x = model.add_variable(0.0, start, 2.0);
    const Formula y = model.add_variable(-10.0, 0.0, 10.0);
    model.add_row(log(x) + y == 0.0);
    model.minimize(y);
    model.options = {{"LSSCAL", false}};
    return model;
}

/// Makes x the one moving basic variable of the Newton phase, within its tolerance of the bound it moves towards.
void prepare_degenerate_step(Xolner_Model_Information& XMI, double rate) {
    const int column = 1;
    XMI.LJPHAS = Phase::newton;
    XMI.LKNSUP = XMI.LJCLSB = 0;
    XMI.RTMXUC = 1.0;
    XMI.LKNSOL = 1;
    XMI.HLP1(1) = 1;
    XMI.RWCL(1) = column;
    XMI.BASC(column) = status::basic;
    XMI.X2.fill(0.0);
    XMI.X2(column) = rate;
    XMI.CLMX(column) = 1e-9;
    XMI.LSGRES = true;
    XMI.LSDEGI = false;
}

TEST(RatioTests, ADegenerateStepPutsAVariableOnABoundOnlyWhereItsRowsAreDefined) {
    struct Case {
        const char* what;
        double start, rate, bound;
        bool on_bound;
    };
    const Case cases[] = {
        {"stays off a bound where a row is undefined", 1e-12, -1.0, 0.0, false},
        {"goes onto a bound where the rows are defined", 2.0 - 1e-12, 1.0, 2.0, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Loaded_Model loaded(log_row_model(test.start));
        auto& XMI = loaded.XMI;
        const int column = 1;
        prepare_degenerate_step(XMI, test.rate);

        Xomxsb(XMI, /*unit_step=*/true);
        ASSERT_FALSE(XMI.failed());
        EXPECT_EQ(XMI.LJCLCR, column);
        EXPECT_EQ(XMI.RVBDCR, test.bound);
        EXPECT_EQ(XMI.RVTHMX, 0.0);
        EXPECT_TRUE(XMI.LSDEGI);
        EXPECT_EQ(XMI.XSOL(column), test.on_bound ? test.bound : test.start);
        EXPECT_EQ(XMI.LSGRES, !test.on_bound);
    }
}

TEST(RatioTests, ADegenerateStepEndsAtACallbackErrorOnTheBound) {
    const double start = 2.0 - 1e-12;
    Loaded_Model loaded(log_row_model(start));
    auto& XMI = loaded.XMI;
    loaded.model.fail(Callback::fdeval, 1);
    prepare_degenerate_step(XMI, 1.0);

    Xomxsb(XMI, /*unit_step=*/true);
    EXPECT_TRUE(XMI.failed());
    EXPECT_EQ(XMI.XSOL(1), start);
    EXPECT_FALSE(XMI.LSDEGI);
    EXPECT_TRUE(XMI.LSGRES);
}

TEST(RatioTests, TheFirstStepComesFromTheExpectedChangeUntilTheHessianHasMatured) {
    Vertex vertex(1, 1);
    auto& XMI = vertex.XMI;
    XMI.LMSMOD = Mode::quasi_newton;
    XMI.LS2NDI = false;
    XMI.XMAX(1) = 100.0;
    Xomxss(XMI, /*max_one=*/false);
    XMI.LKNSUP = 4;
    for (const auto& [age, change, step] :
         {std::tuple(1, 0.125, 0.125), {1, 3.0, 1.0}, {2, 0.125, 1.0}, {1, 1e3, 100.0}}) {
        XMI.LJRAGE = age;
        XMI.RVDOBM = change;
        Xomxsb(XMI, /*unit_step=*/false);
        EXPECT_EQ(XMI.RVTHE3, step);
        EXPECT_EQ(XMI.LJCLCR, step == 100.0 ? 1 : 0);
    }
}

/// A dense simplex method for min c'x, Ax + s = b, x and s >= 0, in which only the ratio tests are the library's.
class Simplex : public Vertex {
public:
    /// Each row holds A and then b; the last holds c.
    explicit Simplex(const std::vector<std::vector<double>>& rows)
        : Vertex(static_cast<int>(rows[0].size()) - 1, static_cast<int>(rows.size()) - 1) {
        for (int row = 1; row <= XMI.LJNROW + 1; ++row) {
            std::vector<double> entries(XMI.LJNCOL + 1, 0.0);
            std::copy_n(rows[row - 1].begin(), XMI.LJNSTR, entries.begin() + 1);
            if (row <= XMI.LJNROW) {
                entries[XMI.LJNSTR + row] = 1.0;
                XMI.XSOL(XMI.LJNSTR + row) = rows[row - 1].back();
            }
            tableau_.push_back(entries);
        }
    }

    /// Returns whether a feasible point without a negative reduced cost, and so the optimum, was reached.
    bool solve() {
        for (int iteration = 0; iteration < 500 && !XMI.failed(); ++iteration) {
            const auto& costs = tableau_.back();
            const int entering = static_cast<int>(std::min_element(costs.begin(), costs.end()) - costs.begin());
            if (costs[entering] > -1e-9) {
                return *std::min_element(XMI.XSOL.view().begin(), XMI.XSOL.view().end()) > -1e-8;
            }

            XMI.RGFR(1) = entering;
            if (XMI.LSDEGI) Xotsdg(XMI, entering, /*lookup=*/true, /*exact=*/true);
            XMI.X2.fill(0.0);
            XMI.X2(entering) = 1.0;
            for (int row = 1; row <= XMI.LJNROW; ++row) XMI.X2(XMI.RWCL(row)) = -tableau_[row - 1][entering];
            find_step();
            if (XMI.LJCLCR == 0) return false;
            deepest_level = std::max(deepest_level, XMI.LKDGLV);
            for (int j = 1; j <= XMI.LJNCOL; ++j) XMI.XSOL(j) += XMI.RVTHMX * XMI.X2(j);
            exchange(entering, XMI.LJCLCR);
            if (wears_out_perturbations && iteration % 3 == 0) XMI.DBND.fill(0.0);
        }
        return false;
    }

    bool wears_out_perturbations = false;
    int deepest_level = 0;

private:
    void exchange(int entering, int leaving) {
        int pivot_row = 1;
        while (XMI.RWCL(pivot_row) != leaving) ++pivot_row;
        const std::vector<double> pivots = tableau_[pivot_row - 1];
        for (auto& row : tableau_) {
            const double target = &row == &tableau_[pivot_row - 1] ? 1.0 : 0.0;
            const double multiple = (row[entering] - target) / pivots[entering];
            for (int j = 1; j <= XMI.LJNCOL; ++j) row[j] -= multiple * pivots[j];
        }
        XMI.BASC(leaving) = status::nonbasic;
        make_basic(pivot_row, entering);
    }

    std::vector<std::vector<double>> tableau_;  // columns count from 1
};

TEST(Degeneracy, PerturbationEndsACycle) {
    // The steepest coefficient with the largest pivot returns to its first basis after six steps.
    const std::vector<std::vector<double>> cycling = {
        {0.4, 0.2, -1.4, -0.2, 0}, {-7.8, -1.4, 7.8, 0.4, 0}, {1, 1, 1, 1, 1}, {-2.3, -2.15, 13.55, 0.4, 0}};
    for (const int limit : {0, 10, 1000}) {
        Simplex simplex(cycling);
        simplex.XMI.LFDEGI = limit;
        simplex.XMI.LODEGI = limit == 0 ? 2 : 0;
        EXPECT_EQ(simplex.solve(), limit < 1000) << "LFDEGI = " << limit;
    }
}

TEST(Degeneracy, DegenerateProgramsAreSolvedThroughDeeperLevels) {
    std::mt19937 random(5);
    int deepest_level = 0;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector rows(12, std::vector(11, 0.0));
        for (auto& row : rows) {
            std::generate_n(row.begin(), 10, [&] { return static_cast<double>(random() % 7) - 3.0; });
        }
        rows[0].assign(11, 1.0);  // bounds the program

        Simplex simplex(rows);
        simplex.XMI.LFDEGI = 0;
        simplex.wears_out_perturbations = trial % 2 == 0;
        EXPECT_TRUE(simplex.solve()) << "trial " << trial;
        deepest_level = std::max(deepest_level, simplex.deepest_level);
    }
    EXPECT_GE(deepest_level, 3);
}

TEST(Degeneracy, AVertexDegenerateAtEveryLevelIsLeftByOrdinarySteps) {
    // Thirty rows of -1, 0 and 1 through one vertex, with perturbations worn away, fill the stack of levels.
    std::mt19937 random(7);
    bool stack_filled = false;
    for (int trial = 0; trial < 5; ++trial) {
        std::vector rows(32, std::vector(31, 0.0));
        for (auto& row : rows) {
            std::generate_n(row.begin(), 30, [&] { return static_cast<double>(random() % 3) - 1.0; });
        }
        rows[0].assign(31, 1.0);

        Simplex simplex(rows);
        simplex.XMI.LFDEGI = 0;
        simplex.XMI.LODEGI = 1;
        simplex.wears_out_perturbations = true;
        EXPECT_TRUE(simplex.solve()) << "trial " << trial;
        EXPECT_FALSE(simplex.has_system_error(15));
        stack_filled = stack_filled || simplex.log().contains("levels are degenerate");
    }
    EXPECT_TRUE(stack_filled);
}

TEST(Degeneracy, TheListKeepsItsLevelsAndItsBounds) {
    Vertex vertex(1, 5);
    auto& XMI = vertex.XMI;
    for (int j = 1; j <= 6; ++j) Xotsdg(XMI, j, /*lookup=*/true, /*exact=*/true);
    XMI.XMAX(1) = 0.0;
    Xotsdg(XMI, 1, /*lookup=*/false, /*exact=*/true);  // would take two more entries
    EXPECT_EQ(XMI.LJDEGI, 6);

    XMI.LKDGLV = 3;
    XMI.DSTK(1) = 1;
    XMI.DSTK(2) = 4;
    XMI.DSTK(3) = XMI.LKDGFR = 6;
    XMI.XSOL(2) = 1.0;
    Xotsdg(XMI, 2, /*lookup=*/true, /*exact=*/true);
    EXPECT_EQ(std::vector(&XMI.DCOL(1), &XMI.DCOL(1) + XMI.LJDEGI), (std::vector{-1, -3, -5, -4, -6}));
    EXPECT_EQ(XMI.DSTK(2), 3);
    EXPECT_EQ(XMI.LKDGFR, 5);

    // The stack has no room for an eleventh level: the ordinary ratio test takes the degenerate step of variable 6,
    // and the count starts again.
    XMI.LKDGLV = 10;
    XMI.LKDEGI = XMI.LFDEGI + 5;
    XMI.XMAX(1) = infinite;
    XMI.X2(6) = -1.0;
    XMI.LSDEGI = true;
    vertex.find_step();
    EXPECT_FALSE(XMI.failed());
    EXPECT_FALSE(vertex.has_system_error(15));
    EXPECT_EQ(XMI.LJCLCR, 6);
    EXPECT_EQ(XMI.RVTHMX, 0.0);
    EXPECT_EQ(XMI.LKDEGI, 0);
    EXPECT_EQ(XMI.LKDGLV, 10);
}

TEST(Degeneracy, ASquareSystemTakesOrdinarySteps) {
    Vertex vertex(1, 1);
    auto& XMI = vertex.XMI;
    Xorrem(XMI, XMI.DCOL);
    Xorupd(XMI);
    XMI.LJPHAS = Phase::newton;
    XMI.LFDEGI = 0;
    XMI.X2(2) = -1.0;
    Xodegn(XMI);
    Xotsdg(XMI, 1, /*lookup=*/true, /*exact=*/true);
    EXPECT_EQ(XMI.LJCLCR, 2);
    EXPECT_EQ(XMI.LJDEGI, 0);
}

}  // namespace
}  // namespace xolner::test
