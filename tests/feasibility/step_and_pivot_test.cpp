// The choices of a step and of a pivot, against what dense arithmetic gives.
#include <gtest/gtest.h>

#include <cmath>

#include "basis/basis_solves.hpp"
#include "feasibility/breakpoint_step_search.hpp"
#include "feasibility/entering_column_search.hpp"
#include "feasibility/newton_iteration.hpp"
#include "feasibility/phase_zero.hpp"
#include "model/model_measures.hpp"

namespace xolner::test {
namespace {

void switch_off_reductions(Model& model) {
    model.options = {{"LSPRET", false}, {"LSPOST", false}, {"LSSCAL", false}, {"LSMXBS", false}, {"LSCRSH", true}};
}

double sum_of_residuals(const Phase_Zero& phase) {
    double sum = 0.0;
    for (int row = 1; row <= phase.XMI.LJNROW; ++row) sum += std::abs(phase.true_slack(row));
    return sum;
}

TEST(BreakpointSearch, PredictsTheResidualsOfLinearRowsAtTheProjectedPoint) {
    constexpr int size = 12;
    int steps_past_a_bound = 0;
    for (unsigned seed = 1; seed <= 100; ++seed) {
        Random random(seed);
        Model model;
        std::vector<Formula> x;
        for (int k = 0; k < size; ++k) x.push_back(model.add_variable(-random.between(0.01, 0.6), 0.0, 0.3));
        for (int k = 0; k < size; ++k) {
            Formula function = 7.0 * x[k];
            for (int other = 1; other <= 2; ++other) function += random.coefficient() * x[(k + 5 * other) % size];
            model.add_row(function == random.coefficient());
        }
        switch_off_reductions(model);
        Phase_Zero phase(model);
        phase.run_until(2);

        auto& XMI = phase.XMI;
        const double before = sum_of_residuals(phase);
        for (int row = 1; row <= size; ++row) XMI.UM(row) = -XMI.GRES(row);
        XMI.X2.fill(0.0);
        Xosolf(XMI, XMI.UM, XMI.X2);
        Xomxs0(XMI);
        Xostpa(XMI, XMI.XSOL, XMI.X2, XMI.RVTHMX);

        // A step of 0.99 or more is rounded up without a new prediction.
        EXPECT_NEAR(sum_of_residuals(phase) - before, XMI.RVEDGL, XMI.RVTHMX < 1.0 ? 1e-10 : 0.01 * before) << seed;
        int at_bound = 0;
        for (int k = 1; k <= size; ++k) at_bound += XMI.XSOL(k) == XMI.XMIN(k) || XMI.XSOL(k) == XMI.XMAX(k);
        steps_past_a_bound += at_bound > 1;
    }
    EXPECT_GT(steps_past_a_bound, 80);
}

TEST(EnteringColumn, WeighsPivotAgainstRoom) {
    struct Candidate {
        double pivot, lower, upper;
    };
    struct Case {
        Candidate first, second;
        bool fast;
        int winner;  // 0 for neither
    };
    // The basic variable wants to rise by 1 and cannot, so a candidate with a positive pivot has to rise.
    const Case cases[] = {
        {{0.5, -10.0, 10.0}, {2.0, -1.0, 1.0}, true, 1},   // far from its bounds
        {{0.5, -10.0, 10.0}, {2.0, -1.0, 1.0}, false, 2},  // a careful exchange needs a pivot above 1
        {{9.0, -5.0, 0.0}, {0.5, 0.0, 0.1}, true, 2},      // the first has no room
        {{-9.0, -5.0, 0.0}, {0.5, 0.0, 0.1}, true, 1},     // but it has in the other direction
        {{1.0, 0.0, 0.6}, {4.0, 0.0, 0.1}, true, 1},       // the larger part of the change
        {{0.5, -10.0, 10.0}, {1.0, -1.0, 1.0}, false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(&test - cases);
        Model model;
        const Formula first = model.add_variable(test.first.lower, 0.0, test.first.upper);
        const Formula second = model.add_variable(test.second.lower, 0.0, test.second.upper);
        const Formula basic = model.add_variable();
        model.add_row(2.0 * (basic + test.first.pivot * first + test.second.pivot * second) == 2.0);
        switch_off_reductions(model);
        Phase_Zero phase(model);
        phase.run_until(2);

        auto& XMI = phase.XMI;
        ASSERT_EQ(XMI.RWCL(1), 3);
        Xoclmx(XMI);
        XMI.LJCLCR = 3;
        Xobsch(XMI, test.fast, /*fallback=*/true, -1.0);
        const int slack = 4;
        EXPECT_EQ(XMI.LJCOLI, test.winner == 0 ? slack : test.winner);
        EXPECT_EQ(XMI.IFSL(1), test.winner == 0 ? 1 : 0);
        EXPECT_EQ(XMI.RVFPIV, test.winner == 0 ? 0.5 : std::abs((test.winner == 1 ? test.first : test.second).pivot));
    }
}

TEST(BoundExchange, ReplacesBasicsAtABoundWithoutMoving) {
    Model model;
    const Formula first = model.add_variable(0.0, 0.0, 4.0);
    const Formula second = model.add_variable(0.0, 0.0, 4.0);
    const Formula on_bound = model.add_variable(0.0, 0.0, 4.0);
    const Formula inside = model.add_variable(0.0, 1.0, 4.0);
    model.add_row(first + 9.0 * on_bound + inside == 1.0);
    model.add_row(second + 9.0 * on_bound + 3.0 * inside == 3.0);
    model.variables[0].status = model.variables[1].status = 1;
    model.set(XOIDEF_INISTAT, 1);
    model.options = {{"LSPRET", false}, {"LSPOST", false}, {"LSSCAL", false}, {"LSANRM", true}};

    Phase_Zero phase(model);
    phase.run();
    auto& XMI = phase.XMI;
    EXPECT_EQ(elements_of(XMI.BASC), (std::vector{2, 0, 0, 2, -1, -1}));
    EXPECT_EQ(phase.point(), (std::vector{0.0, 0.0, 0.0, 1.0}));
    // In the new basis the third column is 6 times the first and 3 times the fourth.
    EXPECT_NEAR(XMI.ANRM(3), 1.0 + 36.0 + 9.0, 1e-12);
}

}  // namespace
}  // namespace xolner::test
