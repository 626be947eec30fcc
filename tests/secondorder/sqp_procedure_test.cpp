/*
 * Runs Xosqp on subproblems that a Subspace sets up, and compares what it leaves behind with
 * values worked out from the model's formulas. The usual path is to build a Subspace, call
 * enter_sqp, change single fields of XMI or hooks of the model, and then call Xosqp, mostly
 * through checked_sqp. enter_sqp assigns the budgets and the factor, so changes to these have to
 * come after it. The SqpMethod tests run for each entry of methods, while the plain Sqp tests set
 * up special situations.
 */
#include "secondorder/sqp_procedure.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "basis/reduced_gradient.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"
#include "secondorder/second_order_column.hpp"
#include "secondorder/subspace.hpp"
#include "secondorder/superbasic_selection.hpp"
#include "support/message_checks.hpp"

namespace xolner::test {
namespace {

// One way to obtain curvature: the second derivatives that the model offers, with or without a
// factor. The text in trace shows in the log which way Xosqp really took.
struct Method {
    const char* name;
    Second_Derivatives source;
    bool with_factor;
    const char* trace;
};

// Each name becomes part of a test name, so it has to be unique and made of letters, digits and
// underscores.
const Method methods[] = {
    {"FactorAndHessian", Second_Derivatives::lagrangian, true, "Using Estimate of Reduced Hessian"},
    {"FactorAndProducts", Second_Derivatives::directional, true, "Using Directional Second Derivatives."},
    {"Diagonal", Second_Derivatives::lagrangian, false, "Using Diagonal of Reduced Hessian"},
    {"ConjugateGradients", Second_Derivatives::directional, false, "Using standard Conjugate Directions."},
};

Model with_source(Model model, Second_Derivatives source) {
    model.second_derivatives = source;
    return model;
}

/// Calls Xosqp, and checks what has to hold whatever the outcome. The model is a quadratic program, so the change that
/// is predicted for a direction is the true one.
Sqp_Outcome checked_sqp(Subspace& subspace) {
    auto& XMI = subspace.XMI;
    // Copied before the call, because Xosqp has to hand over its move in X2 and DIR and leave the
    // point itself as it was.
    const std::vector<double> start = elements_of(XMI.XSOL);
    const int vectors = XMI.Stack_Top;
    const Sqp_Outcome outcome = Xosqp(XMI);

    EXPECT_EQ(XMI.Stack_Top, vectors);
    EXPECT_FALSE(XMI.LSISQP);
    for (int j = 1; j <= XMI.LJNCOL; ++j) EXPECT_NEAR(XMI.XSOL(j), start[j - 1], 1e-12) << "variable " << j;
    if (outcome == Sqp_Outcome::Direction) {
        EXPECT_TRUE(subspace.is_feasible_direction());
        const double change = subspace.objective(1.0) - subspace.objective();
        // For a quadratic f(t) = f(0) + s t + c t t, the difference f(1) - f(-1) is 2 s, so half
        // of it is the slope. With s = -4 and c = 1, the change is -3 and the slope (-3 - 5) / 2 =
        // -4.
        const double slope = 0.5 * (subspace.objective(1.0) - subspace.objective(-1.0));
        EXPECT_LT(change, 0.0);
        EXPECT_NEAR(XMI.RVEXDO, change, 1e-7 * (1.0 - change));
        EXPECT_NEAR(XMI.RVSLOP, slope, 1e-7 * (1.0 - change));
        EXPECT_NEAR(XMI.RVTHE3, 1.0, 1e-6);
    }
    // This check needs a temporary vector of its own, so it is left out after an error and when
    // leave_words has filled the work array, which shows in WMXC being defined.
    if (!XMI.failed() && XMI.LSSPAC && !XMI.WMXC.defined()) {
        EXPECT_TRUE(subspace.is_free_list_intact());
    }
    return outcome;
}

class SqpMethod : public testing::TestWithParam<Method> {
protected:
    /// Solves the subproblems of many programs after `prepare`, and returns all that was traced.
    std::string solve_subproblems(const Random_Program& program,
                                  const std::function<void(Xolner_Model_Information&)>& prepare = {}) {
        std::string traces;
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(seed);
            Subspace subspace(with_source(program.draw(seed), GetParam().source));
            subspace.enter_sqp(GetParam().with_factor);
            subspace.XMI.LOSQP = 2;
            subspace.XMI.LKITER = static_cast<int>(seed);  // every fifth starts with steepest descent
            // Runs after enter_sqp, so it can override the budgets set there.
            if (prepare) prepare(subspace.XMI);
            ++outcomes[checked_sqp(subspace)];
            EXPECT_FALSE(subspace.XMI.failed());
            traces += subspace.log().text();
        }
        EXPECT_EQ(traces.find("ERROR????"), std::string::npos);
        EXPECT_EQ(traces.find("Expc="), std::string::npos);
        return traces;
    }

    std::map<Sqp_Outcome, int> outcomes;
};

// The argument traces is evaluated once, so a call that solves subproblems can be passed in
// directly. A failure is reported at the line of the calling test.
#define EXPECT_TRACED(traces, text) EXPECT_NE((traces).find(text), std::string::npos) << text

// With a box of 500, each bound lies at least 50 sizes from the start, which keeps the bounds out
// of the way of the minimum.
TEST_P(SqpMethod, ReachesAnInteriorMinimum) {
    // So many superbasics that, without a factor, the gradient is corrected on the way.
    const Random_Program program{.variables = 40, .equations = 3, .inequalities = 0, .box = 500.0};
    Subspace subspace(with_source(program.draw(1), GetParam().source));
    subspace.enter_sqp(GetParam().with_factor);
    subspace.XMI.LOSQP = 1;
    ASSERT_EQ(checked_sqp(subspace), Sqp_Outcome::Direction);
    EXPECT_TRUE(subspace.log().contains(GetParam().trace));
    EXPECT_TRUE(GetParam().with_factor || subspace.log().contains("Rgra has been corrected."));

    // At the minimum, the reduced gradient RGRA + Z'HZ DIR vanishes.
    const Matrix hessian = subspace.reduced_hessian();
    for (int a = 1; a <= subspace.XMI.LKNSUP; ++a) {
        double gradient = subspace.XMI.RGRA(a);
        for (int b = 1; b <= subspace.XMI.LKNSUP; ++b) gradient += hessian[a - 1][b - 1] * subspace.XMI.DIR(b);
        EXPECT_NEAR(gradient, 0.0, 1e-6);
    }
}

// The default program has bounds within 2 sizes of the start and at most 0.5 of room in its
// inequalities, so directions run into them.
TEST_P(SqpMethod, FollowsBoundsAndBasisChanges) {
    const std::string traces = solve_subproblems({});
    EXPECT_EQ(outcomes[Sqp_Outcome::Direction], 12);
    EXPECT_TRACED(traces, "Start of Basis Change number 2");
    EXPECT_TRACED(traces, "is Superbasic no");
}

TEST_P(SqpMethod, BringsInactiveSuperbasicsBack) {
    const std::string traces = solve_subproblems({.variables = 14}, [](auto& XMI) { XMI.LSADDS = true; });
    EXPECT_EQ(outcomes[Sqp_Outcome::Direction], 12);
    EXPECT_TRACED(traces, "Adding Inactive SB no");
}

TEST_P(SqpMethod, HandsOverItsMoveWhenTheBasisIsFactorizedAfresh) {
    const std::string traces = solve_subproblems({}, [](auto& XMI) { XMI.LKNUPD = XMI.LFNUPD; });
    EXPECT_EQ(outcomes[Sqp_Outcome::Direction], 12);
    EXPECT_TRACED(traces, "Lsx2wg is .false.");
}

TEST_P(SqpMethod, SurvivesAFactorThatIsTooYoungForABasisChange) {
    // This room puts the inequalities only 0.025 to 0.05 from the start, so they are met early.
    // Only the methods with a factor have one to give up.
    const std::string traces = solve_subproblems({.room = 0.05}, [](auto& XMI) { XMI.LJRAGE = -100; });
    EXPECT_EQ(outcomes[Sqp_Outcome::Direction], 12);
    if (GetParam().with_factor) {
        EXPECT_TRACED(traces, "The reduced Hessian was given up.");
    }
}

TEST_P(SqpMethod, LeavesADegenerateStartByBasisChanges) {
    // With basics on their lower bounds a direction may be blocked at once, so only half of the
    // twelve subproblems have to find one. The count is checked before the second call, which adds
    // its outcomes to the same map.
    EXPECT_TRACED(solve_subproblems({}, put_basics_on_bounds), "End of Basis Change.");
    EXPECT_GE(outcomes[Sqp_Outcome::Direction], 6);
    const auto allow_none = [](auto& XMI) {
        put_basics_on_bounds(XMI);
        XMI.LFDEGI = 0;
    };
    EXPECT_TRACED(solve_subproblems({}, allow_none), "Too many degenerate iterations.");
}

INSTANTIATE_TEST_SUITE_P(Sqp, SqpMethod, testing::ValuesIn(methods), [](const auto& test) { return test.param.name; });

// The variables start at 1, where the row gives 1 + 1 - 2 = 0. The Hessian is diagonal with -2, -4
// and -2, so the curvature is negative along every direction, and so is each diagonal element of
// the reduced Hessian.
Model concave_model(double bound) {
    Model model;
    const auto x = model.add_variables(3, -bound, 1.0, bound);
    model.add_row(x[0] + x[1] - 2.0 * x[2] == 0.0);
    model.minimize(-square(x[0]) - 2.0 * square(x[1]) - square(x[2]));
    model.second_derivatives = Second_Derivatives::lagrangian;
    return model;
}

// In the wide box the target sets the step: 10 / 10 = 1, hence a change of -1. In the narrow one
// the objective cannot fall from -4 below -4 * 1.01 * 1.01 = -4.0804, so the bounds end the step
// first.
TEST(Sqp, NegativeCurvatureGivesAModerateStepThatRespectsTheBounds) {
    for (const double bound : {1000.0, 1.01}) {
        Subspace subspace(concave_model(bound));
        subspace.enter_sqp(/*with_factor=*/true);
        subspace.XMI.RVDOBM = 10.0;  // the target is a tenth of it
        subspace.XMI.RVLMDO = 0.0;
        ASSERT_EQ(checked_sqp(subspace), Sqp_Outcome::Direction);
        EXPECT_TRUE(subspace.XMI.LSNEGC);
        if (bound == 1000.0) {
            EXPECT_NEAR(subspace.XMI.RVEXDO, -1.0, 1e-6);
        }
    }
}

TEST(Sqp, NoPositiveDiagonalAsksForSlp) {
    Subspace subspace(concave_model(10.0));
    subspace.enter_sqp(/*with_factor=*/false);
    EXPECT_EQ(checked_sqp(subspace), Sqp_Outcome::Toslp);
}

TEST(Sqp, SmallGradientIsOptimalWithoutAMove) {
    Subspace subspace(with_source(Random_Program{}.draw(1), Second_Derivatives::both));
    subspace.enter_sqp(/*with_factor=*/true);
    // Raising RTREDI to RVRGRM makes the gradient of this very start count as small.
    subspace.XMI.RTREDI = subspace.XMI.RVRGRM;
    EXPECT_EQ(checked_sqp(subspace), Sqp_Outcome::Optimal);
}

/// The slope that the SQP start last traced after it gave the new superbasics their own curvature.
double traced_start_slope(const Message_Log& log) {
    constexpr std::string_view label = "Rvslop changed to";
    for (auto line = log.document.rbegin(); line != log.document.rend(); ++line) {
        const std::size_t at = line->find(label);
        if (at != std::string::npos) return std::stod(line->substr(at + label.size()));
    }
    ADD_FAILURE() << "no slope traced";
    return 0.0;
}

// The diagonal of the reduced Hessian is used at each start in two ways: as the preconditioner HDIA, and as the
// curvature with which new superbasics join the factor. Either way, an element that an earlier start computed may be
// taken again only while nothing it depends on has changed.
TEST(Sqp, DiagonalOfTheReducedHessianFollowsWhatChangesBetweenStarts) {
    // Each change runs between two starts on the same Subspace. The first one does nothing, and
    // shows that elements taken again are right as well.
    const struct {
        const char* name;
        void (*change)(Subspace& subspace);
    } cases[] = {
        {"nothing", [](Subspace&) {}},
        {"multipliers",
         [](Subspace& subspace) {
             auto& XMI = subspace.XMI;
             // The reduced Hessian is a sum weighted by the multipliers, so doubling them all
             // doubles each diagonal element. One kept from the first start would be half of what
             // is expected.
             for (int row = 1; row <= XMI.LJNROW; ++row) XMI.UM(row) *= 2.0;
         }},
        {"objective gradient",
         [](Subspace& subspace) {
             auto& XMI = subspace.XMI;
             // These elements affect neither the structural part of the tangents nor the second
             // derivatives, so the expected diagonal stays the same.
             for (int e = 1; e <= XMI.JACE.length(); ++e) {
                 if (XMI.RNUM(e) == XMI.LJOBJR) XMI.JACE.write()(e) *= 1.5;
             }
         }},
        {"constraint of a superbasic",
         [](Subspace& subspace) {
             auto& XMI = subspace.XMI;
             // The basics now answer a unit move of the first superbasic 1.5 times as strongly, so
             // its tangent changes while those of the others do not.
             for (const int e : column_elements(XMI, XMI.RGFR(1))) {
                 if (XMI.RNUM(e) != XMI.LJOBJR) XMI.JACE.write()(e) *= 1.5;
             }
         }},
        // A basic variable leaves for a superbasic that enters the same rows (in a drawn program, the columns whose
        // numbers agree modulo 3), so the basis stays sound. The Jacobian and the Hessian are as they were, but the
        // tangents of the superbasics are not.
        {"basis",
         [](Subspace& subspace) {
             auto& XMI = subspace.XMI;
             XMI.LJCLCR = XMI.LJCOLI = 0;
             // Finds the first basic structural with a superbasic in the same rows; numbers 2 and
             // 5 match, as both leave remainder 2. Both loops stop once LJCOLI is set, so LJCLCR
             // still holds the partner.
             for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW && XMI.LJCOLI == 0; ++position) {
                 XMI.LJCLCR = XMI.CBTO(position);
                 if (is_slack(XMI, XMI.LJCLCR)) continue;
                 for (int k = 1; k <= XMI.LKNSUP && XMI.LJCOLI == 0; ++k) {
                     if (XMI.RGFR(k) % 3 == XMI.LJCLCR % 3) XMI.LJCOLI = XMI.RGFR(k);  // the same rows
                 }
             }
             const int entering = XMI.LJCOLI;
             ASSERT_NE(entering, 0) << "no superbasic enters the rows of a basic structural";
             XMI.LBINVR = Reason::exchange_and_invert;
             Xordgr(XMI);
             ASSERT_EQ(XMI.BASC(entering), status::basic);
             // The new basis calls for a new gradient and superbasic set, built in the same order
             // as in the constructor of Subspace. enter_sqp then keeps the present setting, which
             // it had stored reversed in LSNOHS.
             Xoclmx(XMI);
             Xosuin(XMI);
             subspace.enter_sqp(/*with_factor=*/!XMI.LSNOHS);
         }},
    };
    // With the factor, every superbasic is new at each start, and the factor starts as the identity: the start's
    // direction is then -RGRA(k) / max(h(k, k), RVHSSM), and its slope tells whether each h(k, k) is the right one.
    const auto make_all_superbasics_new = [](Xolner_Model_Information& XMI) {
        // enter_sqp sets LKNSDR to LKNSUP, so this has to run after it, and once more before the
        // second start.
        XMI.LKNSDR = 0;
        for (int k = 1; k <= XMI.LKNSUP; ++k) set_diagonal_column(XMI, k, 1.0);
    };
    const Random_Program program{.variables = 40, .equations = 3, .inequalities = 0, .box = 500.0};
    for (const bool with_factor : {false, true}) {
        for (const auto& [name, change] : cases) {
            SCOPED_TRACE(std::string(name) + (with_factor ? " with the factor" : " in HDIA"));
            Subspace subspace(with_source(program.draw(2), Second_Derivatives::lagrangian));
            auto& XMI = subspace.XMI;
            subspace.enter_sqp(with_factor);
            if (with_factor) make_all_superbasics_new(XMI);
            ASSERT_EQ(checked_sqp(subspace), Sqp_Outcome::Direction);
            change(subspace);
            if (with_factor) make_all_superbasics_new(XMI);
            XMI.LOSQP = 1;
            const std::vector<double> gradient = elements_of(XMI.RGRA);
            const double least_curvature = XMI.RVHSSM;
            // Called directly, because the multipliers and the Jacobian may no longer fit the
            // model's formulas, and the predicted change need not be the true one that checked_sqp
            // asks for.
            ASSERT_EQ(Xosqp(XMI), Sqp_Outcome::Direction);

            const Matrix hessian = subspace.reduced_hessian();
            double slope = 0.0;
            for (int k = 1; k <= XMI.LKNSUP; ++k) {
                const double diagonal = hessian[k - 1][k - 1];
                // Gradient times direction: each superbasic adds -g g / max(h, RVHSSM). For g = 3
                // and h = 2, with a smaller RVHSSM, that is -4.5.
                slope -= gradient[k - 1] * gradient[k - 1] / std::max(diagonal, least_curvature);
                if (!with_factor) {
                    EXPECT_NEAR(XMI.HDIA(k), diagonal, 1e-9 * std::abs(diagonal)) << "position " << k;
                }
            }
            if (with_factor) {
                EXPECT_NEAR(traced_start_slope(subspace.log()), slope, 1e-9 * std::abs(slope));
            }
        }
    }
}

TEST(Sqp, EachLimitEndsTheSubproblem) {
    // Each prepare alters what enter_sqp left wide, so that one particular reason ends the
    // iterations. Although stopped early, the subproblem still has to yield a valid descent
    // direction.
    const struct {
        std::function<void(Xolner_Model_Information&)> prepare;
        const char* reason;
    } cases[] = {
        {[](auto& XMI) { XMI.RVLMDO = 1e-9; }, "Expected change is large."},
        {[](auto& XMI) { XMI.LFSQPI = 2; }, "Iterlim and Change greater than minimum."},
        {[](auto& XMI) { XMI.RT2NRM = 0.01; }, "New Subspace and Nnorm small"},
        {[](auto& XMI) { XMI.RT2NRM = 0.01, XMI.LSSAME = true; }, "Same Subspace and Nnorm small"},
        {[](auto& XMI) { XMI.LFSQPI = 2, XMI.LSSAME = true, XMI.RVLMDO = 1.0; }, "Above iterlim and acceptable"},
        {[](auto& XMI) { XMI.LFSQPB = 0; }, "Basis change limit exceeded."},
        {[](auto& XMI) { XMI.LSNEGC = true; }, "No Hessian and many iterations."},
    };
    const Random_Program program{.variables = 40, .equations = 3, .inequalities = 0, .box = 500.0};
    for (const auto& [prepare, reason] : cases) {
        Subspace subspace(with_source(program.draw(1), Second_Derivatives::both));
        subspace.enter_sqp(/*with_factor=*/false);
        subspace.XMI.LOSQP = 1;
        subspace.XMI.RVLIDO = 0.0;
        prepare(subspace.XMI);
        EXPECT_EQ(checked_sqp(subspace), Sqp_Outcome::Direction) << reason;
        EXPECT_TRUE(subspace.log().contains(std::string("Reason = ") + reason)) << reason;
    }
}

TEST(Sqp, ProgressCanStopALongSubproblem) {
    const Random_Program program{.variables = 510, .equations = 1, .inequalities = 0, .box = 500.0};
    Model model = with_source(program.draw(1), Second_Derivatives::directional);
    // True only in SQP mode, because the callback is already in place while the constructor of
    // Subspace runs the earlier phases.
    model.on_progress = [](const Progress_Call& call) { return call.integers[1] == static_cast<int>(Mode::sqp); };
    Subspace subspace(model);
    auto& XMI = subspace.XMI;
    subspace.enter_sqp(/*with_factor=*/false);
    // Skips to the iteration before the thousandth, which with so many superbasics is not yet too many.
    XMI.LFSQPI = 2000;
    // The maximum only lifts the count: once it stands at 1000, a later product does not set it
    // back to 999.
    subspace.model.after_directional = [&](auto&) { XMI.LKSQPI = std::max(XMI.LKSQPI, 999); };
    EXPECT_EQ(checked_sqp(subspace), Sqp_Outcome::Direction);
    EXPECT_EQ(XMI.LKSQPI, 1000);
    EXPECT_TRUE(XMI.LSUSTP);
}

TEST(Sqp, MissingSecondDerivativesNeverGiveAWrongStep) {
    using Spoiler = std::function<void(Model&)>;
    // Captures by value, since the hook outlives this call. The counter starts at 0 each time a
    // model is spoiled; with first_call = 3, two products are delivered and all later ones
    // declined.
    const auto declining_from = [](int first_call) -> Spoiler {
        return [=](Model& model) {
            model.after_directional = [=, calls = 0](Directional_Call& call) mutable {
                call.not_available = ++calls >= first_call;
            };
        };
    };
    const Spoiler no_hessian = [](Model& model) {
        model.after_lagrangian = [](auto& call) { call.not_available = 1; };
    };
    const Spoiler nan_hessian = [](Model& model) {
        model.after_lagrangian = [](auto& call) { std::fill_n(call.values, call.count, NAN); };
    };
    const Spoiler nan_product = [](Model& model) {
        model.after_directional = [](auto& call) { call.product[1] = NAN; };
    };
    // With both sources, the products stand in for the refused Hessian. After two good products,
    // the direction reached so far is still handed over.
    const struct {
        Second_Derivatives source;
        Spoiler spoil;
        Sqp_Outcome outcome;
    } cases[] = {
        {Second_Derivatives::lagrangian, no_hessian, Sqp_Outcome::Failure},
        {Second_Derivatives::both, no_hessian, Sqp_Outcome::Direction},
        {Second_Derivatives::lagrangian, nan_hessian, Sqp_Outcome::Failure},
        {Second_Derivatives::directional, nan_product, Sqp_Outcome::Failure},
        {Second_Derivatives::directional, declining_from(1), Sqp_Outcome::Failure},
        {Second_Derivatives::directional, declining_from(3), Sqp_Outcome::Direction},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        Subspace subspace(with_source(Random_Program{}.draw(2), test.source));
        subspace.enter_sqp(/*with_factor=*/true);
        subspace.XMI.TESTLG = true;  // must not compare with values that were never delivered
        // Spoiled only now, so that declining_from counts the calls of Xosqp and no earlier ones.
        test.spoil(subspace.model);
        EXPECT_EQ(checked_sqp(subspace), test.outcome);
        EXPECT_FALSE(subspace.XMI.failed());
    }
}

TEST(Sqp, AFailingCallbackEndsTheSolveAtTheStartingPoint) {
    const struct {
        Second_Derivatives source;
        Callback callback;
        int first_call;
        Message message;
    } cases[] = {
        {Second_Derivatives::lagrangian, Callback::lagrangian, 1, Message::lagrangian_hessian_failed},
        {Second_Derivatives::directional, Callback::directional, 3, Message::directional_hessian_failed},
    };
    for (const auto& [source, callback, first_call, message] : cases) {
        Subspace subspace(with_source(Random_Program{}.draw(2), source));
        subspace.enter_sqp(/*with_factor=*/true);
        subspace.model.fail(callback, 77, first_call);
        // The outcome is left open: what counts is that the point has not moved, and that the code
        // 77 is kept and reported once.
        checked_sqp(subspace);
        EXPECT_EQ(subspace.XMI.Callback_Error, 77);
        EXPECT_EQ(times_logged(subspace.log(), message, {.P3 = 77}), 1);
    }
}

TEST(Sqp, AnyShortageOfMemoryLeavesTheStartingPoint) {
    const Model model = with_source(Random_Program{}.draw(3), Second_Derivatives::lagrangian);
    std::map<Sqp_Outcome, int> outcomes;
    for (int words = 0; words < 140; words += 4) {
        SCOPED_TRACE(words);
        Subspace subspace(model);
        // Comes before leave_words, because enter_sqp itself enlarges RHES and needs room for it.
        subspace.enter_sqp(/*with_factor=*/true);
        subspace.leave_words(words);
        ++outcomes[checked_sqp(subspace)];
        EXPECT_FALSE(subspace.XMI.failed());
    }
    EXPECT_GT(outcomes[Sqp_Outcome::Failure], 0);
    EXPECT_GT(outcomes[Sqp_Outcome::Direction], 0);
}

}  // namespace
}  // namespace xolner::test
