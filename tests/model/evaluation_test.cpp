#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "model/constraint_evaluation.hpp"
#include "model/jacobian_evaluation.hpp"
#include "model/kept_values.hpp"
#include "model/model_measures.hpp"
#include "model/sample_model.hpp"
#include "support/loaded_model.hpp"
#include "support/message_checks.hpp"

namespace xolner::test {
namespace {

using testing::ElementsAre;

constexpr int n = 3, m = 4;

/// The sample model under every convention for FDEval, scaled by unequal powers of two and moved to a new point.
class ScaledEvaluation : public testing::TestWithParam<std::tuple<int, bool, bool>> {
protected:
    static Model make_model() {
        Model model = sample_model();
        std::tie(model.base, model.values_include_linear_terms, model.values_for_all_rows) = GetParam();
        model.options = {{"LSSCAL", true}};
        // A careless callback, which writes derivatives when it is asked for a value.
        model.after_fdeval = [base = model.base](Evaluation_Call& call) {
            if (call.mode != XOI_EVALUATE_FUNCTION) return;
            std::fill_n(call.jacobian, call.n, 99.0);
            call.jacobian[call.columns[0] - base] = 99.0;
        };
        return model;
    }

    ScaledEvaluation() {
        for (int j = 1; j <= n + m; ++j) {
            XMI.CSCL(j) = scale[j - 1];
            XMI.XSOL(j) = point[j - 1] / scale[j - 1];
            if (std::abs(XMI.XMIN(j)) != XMI.RTMAXV) XMI.XMIN(j) /= scale[j - 1];
            if (std::abs(XMI.XMAX(j)) != XMI.RTMAXV) XMI.XMAX(j) /= scale[j - 1];
        }
        for (int p = 1; p <= XMI.RJAC.length(); ++p) {
            const int e = XMI.LJNR(p);
            XMI.RJAC(p) = XMI.JACE.write()(e) *= XMI.CSCL(XMI.CNUM(e)) / XMI.CSCL(n + XMI.RNUM(e));
        }
        for (int k = 1; k <= m; ++k) XMI.RNTO(k) = m + 1 - k;
    }

    double residual(int row) const {
        const Row& definition = loaded.model.rows[row - 1];
        return (definition.function(point) + point[n + row - 1] - definition.rhs) / scale[n + row - 1];
    }

    const std::vector<double> scale{2.0, 0.25, 8.0, 4.0, 0.5, 16.0, 0.125};
    const std::vector<double> point{1.5, -2.25, 0.75, 0.0, -0.5, 1.25, 3.0};
    Loaded_Model loaded{make_model()};
    Xolner_Model_Information& XMI = loaded.XMI;
};

INSTANTIATE_TEST_SUITE_P(Conventions, ScaledEvaluation,
                         testing::Combine(testing::Values(0, 1), testing::Bool(), testing::Bool()));

TEST_P(ScaledEvaluation, ResidualsMatchTheFormulas) {
    Xonst3(XMI, /*full=*/true, 1, m);
    for (int row = 1; row <= m; ++row) EXPECT_NEAR(XMI.GRES(row), residual(row), 1e-13) << row;

    XMI.GRES.fill(-7.0);
    Xonst3(XMI, /*full=*/false, 2, m);  // rows 3, 2 and 1, of which row 2 is linear
    EXPECT_THAT(elements_of(XMI.GRES),
                testing::Pointwise(testing::DoubleNear(1e-13), {residual(1), 0.0, residual(3), -7.0}));
    EXPECT_NEAR(XMI.RVGLCM, std::abs(residual(1)) + std::abs(residual(3)), 1e-13);
    EXPECT_EQ(XMI.FV_For_All, loaded.model.values_for_all_rows);

    for (int row = 1; row <= m; ++row) {
        Xorowv(XMI, row);
        EXPECT_NEAR(XMI.GRES(row), residual(row), 1e-13) << row;
    }
}

TEST_P(ScaledEvaluation, BothJacobianCopiesAreScaledOnceAndPassTheDebugger) {
    XMI.LKDEBG = 1;
    const std::vector<double> before = elements_of(XMI.XSOL);
    for (int repeat = 0; repeat < 2; ++repeat) {
        Xonst4(XMI, 1, m);
        ASSERT_FALSE(XMI.evaluation_failed()) << loaded.log().text();
        for (int p = 1; p <= XMI.RJAC.length(); ++p) {
            const int e = XMI.LJNR(p), row = XMI.RNUM(e), column = XMI.CNUM(e);
            const double derivative = loaded.model.rows[row - 1].function.evaluate(point, 1).gradient.at(column - 1);
            EXPECT_EQ(XMI.JACE(e), derivative * scale[column - 1] / scale[n + row - 1]);
            EXPECT_EQ(XMI.RJAC(p), XMI.JACE(e));
        }
    }
    EXPECT_EQ(elements_of(XMI.XSOL), before);
    EXPECT_THAT(loaded.result().error_reports, testing::IsEmpty());
}

/// At the start the rows have the values 8, 0, 7.5 and e - 8, and the right-hand sides 5, -1, 9 and -7.
class Evaluation : public testing::Test {
protected:
    Loaded_Model loaded{sample_model()};
    Xolner_Model_Information& XMI = loaded.XMI;
};

TEST_F(Evaluation, BasicSlacksTakeUpResidualsWithinTheirBounds) {
    XMI.LJPHAS = Phase::feasible;
    for (int row = 2; row <= m; ++row) XMI.BASC(n + row) = status::basic;
    XMI.XMAX(n + 3) = 1.0;
    XMI.UM.fill(2.0);
    const double objective_residual = std::exp(1.0) - 1.0;

    const double error = Xonst3(XMI, /*full=*/true, 1, m, n + 4);
    EXPECT_THAT(elements_of(XMI.XSOL), ElementsAre(1, 2, 3, 0, -1, 1, 0));
    EXPECT_THAT(elements_of(XMI.GRES), ElementsAre(3, 0, -0.5, testing::DoubleEq(objective_residual)));
    EXPECT_EQ(XMI.RVGMAX, 3.0);
    EXPECT_DOUBLE_EQ(error, -2.0 * (2.5 + objective_residual));
}

TEST_F(Evaluation, EveryTenthPartialEvaluationIsFull) {
    for (int call = 1; call <= 20; ++call) {
        Xonst3(XMI, /*full=*/false, 1, m);
        EXPECT_EQ(XMI.GRES(2), call % 10 == 0 ? 1.0 : 0.0) << call;
    }
}

TEST_F(Evaluation, ErrorsCountAgainstTheLimitUnlessIgnored) {
    std::vector<int> rows, new_points;
    loaded.model.after_fdeval = [&](Evaluation_Call& call) {
        rows.push_back(call.row);
        new_points.push_back(call.new_point);
        if (call.row == 3) call.g = std::nan("");
    };
    XMI.LFEERR = 1;
    XMI.Ignore_Errors = 1;
    Xonst3(XMI, /*full=*/true, 1, m);
    EXPECT_TRUE(XMI.Function_Error);
    EXPECT_THAT(rows, ElementsAre(1, 3));
    EXPECT_THAT(new_points, ElementsAre(1, 0));

    XMI.Ignore_Errors = 0;
    Xonst3(XMI, /*full=*/true, 1, m);
    EXPECT_FALSE(XMI.LSFERR);
    Xorowv(XMI, 1);
    EXPECT_FALSE(XMI.Function_Error);
    Xorowv(XMI, 3);
    EXPECT_TRUE(XMI.LSFERR);
    EXPECT_EQ(times_logged(loaded.log(), Message::domain_errors), 1);
}

TEST_F(Evaluation, ResidualsThatAreNotFiniteRejectThePointButAreNotCounted) {
    loaded.model.after_fdeval = [](Evaluation_Call& call) { call.g = infinity; };
    Xonst3(XMI, /*full=*/true, 1, m);
    EXPECT_FALSE(XMI.Function_Error);  // phase 0 may still move to where the values are finite

    XMI.LJPHAS = Phase::feasible;
    XMI.BASC.fill(status::basic);
    Xonst3(XMI, /*full=*/true, 1, m);
    EXPECT_TRUE(XMI.Function_Error);
    EXPECT_EQ(XMI.XSOL(n + 1), 0.0);

    loaded.model.after_fdeval = nullptr;
    XMI.XSOL(n + 2) = std::nan("");
    Xonst3(XMI, /*full=*/true, 1, m);
    EXPECT_TRUE(XMI.Function_Error);
    EXPECT_FALSE(XMI.LSFERR);
}

/// x, put on its lower bound 0, in a row whose function is `inside` for x > `edge` and undefined elsewhere.
struct Bound_On_Edge {
    const char* name;
    double edge;
    double (*inside)(double x);
    bool moves;  // the bound, a rounding unit inside
};

TEST(EvaluationOnABound, ABoundOnWhichARowIsUndefinedMovesInsideWhereItHasAValue) {
    const Bound_On_Edge cases[] = {
        {"x log x", 0.0, [](double x) { return x * std::log(x); }, true},
        {"undefined a little way inside too", 1e-3, [](double x) { return std::log(x); }, false},
        {"a pole", 0.0, [](double x) { return 1.0 / x; }, false},
    };
    for (const Bound_On_Edge& test : cases) {
        SCOPED_TRACE(test.name);
        Model model;
        const Formula x = model.add_variable(0.0, 1.0, 4.0);
        const Formula y = model.add_variable(-infinity, 1.0);
        const auto curve = [&test](double t) {
            return Curve_Point{t > test.edge ? test.inside(t) : std::nan(""), 1.0, 0.0};
        };
        model.add_row(compose(curve, x) + y <= 9.0);
        model.minimize(square(y));
        Loaded_Model loaded(model);
        auto& XMI = loaded.XMI;
        XMI.LSSCAL = false;
        XMI.LFEERR = 0;
        XMI.XSOL(1) = 0.0;

        Xonst3(XMI, /*full=*/true, 1, XMI.LJNROW);
        const double inside = XMI.RTEPSM;
        EXPECT_EQ(XMI.Function_Error, !test.moves);
        EXPECT_EQ(XMI.LSFERR, !test.moves);  // the one error allowed is counted
        EXPECT_EQ(XMI.XMIN(1), test.moves ? inside : 0.0);
        EXPECT_EQ(XMI.XSOL(1), XMI.XMIN(1));
        if (!test.moves) continue;
        EXPECT_DOUBLE_EQ(XMI.GRES(1), test.inside(inside) + 1.0 - 9.0 + XMI.XSOL(3));

        // A bound moves once: an error on the new one is the model's.
        loaded.model.after_fdeval = [](Evaluation_Call& call) { call.g = std::nan(""); };
        Xorowv(XMI, 1);
        EXPECT_TRUE(XMI.LSFERR);
        EXPECT_EQ(XMI.XMIN(1), inside);
    }
}

TEST_F(Evaluation, UnusableDerivativesStopTheOptimization) {
    const std::pair<double, Error_Report> cases[] = {{std::nan(""), {3, 2, 5, "Jacobian element returned as NaN"}},
                                                     {-1e6, {3, 2, 5, "Jacobian element too large = 1.0E+06"}}};
    XMI.RTMAXJ = 1e6;
    for (const auto& bad : cases) {
        XMI.LSFERR = false;
        loaded.model.after_fdeval = [&](Evaluation_Call& call) {
            if (call.row == 3) call.jacobian[1] = bad.first;
        };
        Xonst4(XMI, 1, m);
        EXPECT_TRUE(XMI.LSFERR);
        EXPECT_FALSE(XMI.Derivative_Mode);
        EXPECT_FALSE(XMI.JACR.defined());
        EXPECT_EQ(loaded.result().error_reports.back(), bad.second);
    }
}

// The row that carries the objective is held to the true infinity, the others to RTMAXJ: the headline above the
// entries quotes the limit that they passed, and offers to raise RTMAXJ only where that would help. One evaluation that
// finds both kinds gives each its headline.
TEST(DerivativeLimits, EachEntryIsReportedUnderTheLimitOfItsRow) {
    constexpr int constraint = 3, objective = 4;  // rows of sample_model
    constexpr int y = 2, x = 1;                   // the columns of their nonlinear entries
    struct Case {
        const char* name;
        double in_constraint, in_objective;  // 0: as the model has it
        std::vector<Error_Report> reports;
    };
    const Error_Report in_constraint{constraint, y, 5, "Jacobian element too large = 1.0E+06"};
    const Error_Report in_objective{objective, x, 3, "Jacobian element too large = 2.0E+30"};
    const Case cases[] = {
        {"beyond RTMAXJ in a constraint", -1e6, 0.0, {in_constraint}},
        {"beyond RTMAXJ in the objective", 0.0, 1e20, {}},
        {"beyond the true infinity in the objective", 0.0, 2e30, {in_objective}},
        {"both", -1e6, 2e30, {in_constraint, in_objective}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded_Model loaded{sample_model()};
        auto& XMI = loaded.XMI;
        XMI.RTMAXJ = 1e6;
        loaded.model.after_fdeval = [&c](Evaluation_Call& call) {
            if (call.row == constraint && c.in_constraint != 0.0) call.jacobian[y - 1] = c.in_constraint;
            if (call.row == objective && c.in_objective != 0.0) call.jacobian[x - 1] = c.in_objective;
        };
        Xonst4(XMI, 1, m);
        const Message_Log& log = loaded.log();
        EXPECT_EQ(XMI.LSFERR, !c.reports.empty());
        EXPECT_EQ(loaded.result().error_reports, c.reports);
        const bool constraint_reported = c.in_constraint != 0.0, objective_reported = c.in_objective >= 1e30;
        EXPECT_EQ(times_logged(log, Message::derivative_too_large, {.P1 = 1e6}), int{constraint_reported});
        EXPECT_EQ(times_logged(log, Message::hint_increase_rtmaxj), int{constraint_reported});
        EXPECT_EQ(times_logged(log, Message::objective_derivative_too_large, {.P1 = 1e30}), int{objective_reported});
    }
}

TEST_F(Evaluation, MeasuresLeaveOutThePresolvedRows) {
    XMI.LKPPTR = 1;
    XMI.CBTO(1) = 3;
    XMI.XMIN(2) = XMI.XMAX(2) = 2.0;
    const Residual_Measures residuals = Xosume(XMI);
    EXPECT_DOUBLE_EQ(residuals.sum, 1.5 + std::exp(1.0));
    EXPECT_DOUBLE_EQ(residuals.largest, std::exp(1.0) - 1.0);

    XMI.LSSCAL = false;
    const View<double> jacobian = XMI.JACE.write();
    jacobian(1) = jacobian(5) = jacobian(8) = 1e12;  // in the presolved row, the fixed column and the presolved column
    jacobian(2) = -1e6;
    Xonwtl(XMI);
    EXPECT_EQ(XMI.RTNWAF, 100.0);
    EXPECT_EQ(XMI.RTNWMJ, 100.0 * XMI.RTNWMI);
    EXPECT_GE(XMI.RTNEW, XMI.RTNWMJ);
    EXPECT_FALSE(XMI.LW.defined());
}

TEST_F(Evaluation, ColumnTolerancesBoundTheEffectOfAChange) {
    XMI.RTNWMJ = 1e-8;
    XMI.RTNEW = 1e-4;
    XMI.RVGMAX = 1.0;
    Xoclmx(XMI);
    EXPECT_DOUBLE_EQ(XMI.CLMX(2) * 5.0, 1e-5);  // the largest entry of y is 5
    EXPECT_DOUBLE_EQ(XMI.CLMX(n + 1), 1e-5);

    XMI.LJPHAS = Phase::feasible;
    XMI.RTOBJT = 1e-6;
    XMI.UM(1) = -30.0;
    Xoclmx(XMI);
    EXPECT_DOUBLE_EQ(XMI.CLMX(3) * 2.0 * 30.0, 1e-7);  // z has the entry 2 in the first row
    EXPECT_DOUBLE_EQ(XMI.CLMX(n + 2), 1e-5);
}

// While the SLP procedure runs, Xoclmx recomputes only the columns that meet a row whose weight has changed.
TEST_F(Evaluation, KeptColumnTolerancesEqualFreshOnes) {
    // What Xoclmx computes with nothing kept, the reference for what it computes from its kept values; the kept
    // values and CLMX are then put back, so that the next change is again met by the incremental path.
    const auto fresh = [&] {
        const Kept_Column_Tolerances memory = XMI.model.kept_tolerances;
        std::vector<double> saved(n + m + 1), tolerances(n + m + 1);
        for (int j = 1; j <= n + m; ++j) saved[j] = XMI.CLMX(j);
        XMI.LSINSL = false;
        Xoclmx(XMI);
        XMI.LSINSL = true;
        for (int j = 1; j <= n + m; ++j) tolerances[j] = XMI.CLMX(j), XMI.CLMX(j) = saved[j];
        XMI.model.kept_tolerances = memory;
        return tolerances;
    };
    XMI.LJPHAS = Phase::feasible;
    XMI.RTNWMJ = 1e-8;
    XMI.RTNEW = 1e-4;
    XMI.RTOBJT = 1e-6;
    XMI.UM.fill(0.0);
    XMI.LSINSL = true;
    forget_kept_values(XMI);
    Xoclmx(XMI);

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a weight rises", [&] { XMI.UM(1) = -30.0; }},
        {"another stays at its floor", [&] { XMI.UM(2) = 1e-3; }},
        {"a weight falls", [&] { XMI.UM(1) = 0.5; }},
        {"the Jacobian changes",
         [&] {
             loaded.model.after_fdeval = [](Evaluation_Call& call) {
                 if (call.row == 3) call.jacobian[1] = -700.0;
             };
             Xonst4(XMI, 1, m);
         }},
        // As the derivatives of a row that fail part of the way leave it, and as they are then put back from RJAC.
        {"JACE alone is written", [&] { XMI.JACE.write()(XMI.LJNR(XMI.STLR(3) + XMI.LNLR(3))) = 5.0; }},
        {"JACE is restored", [&] { restore_jacobian(XMI); }},
        {"the objective's tolerance changes", [&] { XMI.RTOBJT = 1e-5; }},
        // CLMX is written by others, as by the factorization when it keeps its column maxima there.
        {"CLMX is used as scratch", [&] { XMI.CLMX.fill(-1.0); }},
        {"and again after a change of a weight",
         [&] {
             XMI.CLMX.fill(-1.0);
             XMI.UM(3) = 7.0;
         }},
    };
    for (const auto& [name, change] : changes) {
        change();
        Xoclmx(XMI);
        std::vector<double> kept(n + m + 1);
        for (int j = 1; j <= n + m; ++j) kept[j] = XMI.CLMX(j);
        const std::vector<double> expected = fresh();
        for (int j = 1; j <= n + m; ++j) EXPECT_EQ(kept[j], expected[j]) << name << ", column " << j;
    }
}

}  // namespace
}  // namespace xolner::test
