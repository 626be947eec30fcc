// Hessian products, what is built from them, and the two checks of the caller's second derivatives.
#include <cmath>
#include <functional>

#include "basis/reduced_gradient.hpp"
#include "basis/tangent.hpp"
#include "secondorder/hessian_product.hpp"
#include "secondorder/second_order_column.hpp"
#include "secondorder/sqp_preconditioner.hpp"
#include "secondorder/sqp_procedure.hpp"
#include "secondorder/subspace.hpp"
#include "support/message_checks.hpp"

namespace xolner::test {
namespace {

/// Curved rows, one of them pre-triangular, and variables of different sizes. The start is feasible.
Model curved_model(int base) {
    Model model;
    const auto x = model.add_variables(5, 0.1, 1.0, 1000.0);
    const Formula large = model.add_variable(0.0, 64.0, 1000.0);
    const Formula known = model.add_variable(0.0, 2.0, 10.0);
    // This row holds `known` alone and so determines it without the others, which makes it the
    // pre-triangular one.
    model.add_row(square(known) == 4.0);
    // At the start this is 0.25 + 2 + 0.001 * 4096 = 6.346. The next row gives 40 log 2 - 30 + 20,
    // its right-hand side.
    model.add_row(0.25 * x[0] * x[1] + x[2] * known + 0.001 * square(large) == 6.346);
    model.add_row(40.0 * log(x[1] + x[3]) - 30.0 * x[4] + 20.0 * x[0] == 40.0 * std::log(2.0) - 10.0);
    model.minimize(3.0 * square(x[0] - x[4] + 0.5) + exp(x[1]) + 2.0 * square(x[2] + x[3]) + pow(x[3], 4.0) +
                   square(x[4]) + 0.01 * square(large));
    model.second_derivatives = Second_Derivatives::both;
    model.base = base;
    return model;
}

/// The model with the vectors and the stored Hessian that the SQP procedure would provide.
class Curved_Subspace : public Subspace {
public:
    explicit Curved_Subspace(int base = 1) : Curved_Subspace(curved_model(base)) {}
    explicit Curved_Subspace(const Model& curved) : Subspace(curved) {
        enter_sqp(/*with_factor=*/true);
        Xordef(XMI, XMI.UBAS, XMI.LJNROW);
        Xordef(XMI, XMI.DHES, XMI.LJNSTR);
        refresh_callback_point(XMI);
        set_lagrangian_weights(XMI);
        EXPECT_TRUE(request_hessian_values(XMI, callback_point(XMI)));
        // The caller's values are in the units of the model. By the chain rule an entry for scaled
        // variables carries the scales of both its row and its column: scales 2 and 8 multiply it
        // by 16.
        for (int k = 1; k <= XMI.Hessian_Count; ++k) XMI.HSVL(k) *= XMI.CSCL(XMI.HSRW(k)) * XMI.CSCL(XMI.HSCL(k));
    }

    /// DHES := Z'HZ DIR.
    bool multiply() {
        // The tangent has to be formed from DIR first, since the product is taken along it. Xodrgr
        // must hand X2 back unchanged unless the solve has failed, because callers go on to use
        // it.
        Xotang(XMI, /*all_rows=*/true);
        const std::vector<double> tangent = elements_of(XMI.X2);
        const bool formed = Xodrgr(XMI, XMI.UBAS, XMI.X2, XMI.DHES, XMI.LKNSUP, Stored_Hessian::current);
        EXPECT_TRUE(XMI.failed() || elements_of(XMI.X2) == tangent);
        return formed;
    }
};

// DHES is allocated for LJNSTR elements, but a reduced product fills just the first LKNSUP, so
// comparisons are cut to that length. The vector must hold at least `count` elements.
std::vector<double> leading(const Real_Vector& vector, int count) {
    return {vector.data(), vector.data() + count};
}

std::vector<double> times(const Matrix& matrix, const std::vector<double>& vector) {
    std::vector<double> result(matrix.size());
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        for (std::size_t j = 0; j < matrix.size(); ++j) result[i] += matrix[i][j] * vector[j];
    }
    return result;
}

TEST(HessianProduct, BothSourcesGiveTheDenseProductAndTheChangeOfTheReducedGradient) {
    for (const int base : {0, 1}) {
        Curved_Subspace subspace(base);
        auto& XMI = subspace.XMI;
        ASSERT_EQ(XMI.LKNPRE, 1);
        // Column 6 is `large`. A scale other than one makes sure that a product which forgets the
        // scaling would be noticed.
        ASSERT_GT(XMI.CSCL(6), 1.0);
        const int count = XMI.LKNSUP;
        // The elements 0.8, 0.1, -0.6 and so on have both signs, and none is zero for a whole k,
        // so each column of the reduced Hessian takes part.
        for (int k = 1; k <= count; ++k) XMI.DIR(k) = 1.5 - 0.7 * k;
        const std::vector<double> expected = times(subspace.reduced_hessian(), leading(XMI.DIR, count));
        // The same DIR goes through both sources, the stored values and the caller's directional
        // products, and both must match the dense matrix.
        for (const bool stored : {true, false}) {
            XMI.LSUSEH = stored;
            ASSERT_TRUE(subspace.multiply());
            expect_near({leading(XMI.DHES, count)}, {expected});
        }
        EXPECT_EQ(XMI.LK2DDR, 3);  // the pre-triangular row is left out

        constexpr double step = 1e-7;
        // The gradient at the start is kept here before the point moves; the loop below turns it
        // into a difference quotient. Its error grows with the step, hence the looser tolerance of
        // 1e-5.
        std::vector<double> difference = leading(XMI.RGRA, count);
        for (int j = 1; j <= XMI.LJNCOL; ++j) XMI.XSOL(j) += step * XMI.X2(j);
        // The move changes the Jacobian of the curved rows, so the old factorization no longer
        // fits the point. Without a new one the reduced gradient would come from outdated basis
        // columns.
        XMI.LSINVN = false;
        XMI.LBINVR = Reason::refactorize;
        XMI.LKSCAL = 0;
        Xordgr(XMI);
        for (int k = 0; k < count; ++k) difference[k] = (XMI.RGRA(k + 1) - difference[k]) / step;
        expect_near({difference}, {expected}, 1e-5);
    }
}

TEST(HessianProduct, TheStoredHessianTimesAFullDirectionIsTheDenseProduct) {
    // Linear variables leave columns of the stored triangle empty; two columns hold no diagonal entry, and the last
    // one nothing else.
    Model model;
    const Formula first = model.add_variable(0.0, 1.0, 10.0);
    const auto x = model.add_variables(3, 0.1, 1.0, 10.0);
    const Formula between = model.add_variable(0.0, 2.0, 10.0);
    const Formula curved = model.add_variable(0.1, 1.5, 10.0);
    model.add_row(first + x[0] + between + x[1] * x[2] == 5.0);
    // The lower triangle holds (3, 2), (4, 3), (4, 4), (6, 4) and (6, 6). Columns 1 and 5 are
    // empty, since `first` and `between` are linear.
    model.minimize(x[0] * x[1] + exp(x[2]) + 3.0 * square(curved) + x[2] * curved + first);
    model.second_derivatives = Second_Derivatives::both;

    Curved_Subspace subspace(model);
    auto& XMI = subspace.XMI;
    XMI.LSUSEH = true;
    const int n = XMI.LJNSTR;
    ASSERT_EQ(n, 6);
    // The direction is written straight into X2, without Xotang, so the basic and the linear
    // columns get arbitrary nonzero values too.
    for (int j = 1; j <= XMI.LJNCOL; ++j) XMI.X2(j) = 0.3 * j - 1.1;
    const auto scale = [&](int column) { return XMI.LSSCAL ? XMI.CSCL(column) : 1.0; };
    std::vector<double> expected(n);
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const double weight = -XMI.UM(row) / scale(n + row);
        for (const auto& [place, value] : model.rows[row - 1].function.evaluate(subspace.point(), 2).hessian) {
            const auto [i, j] = place;
            // The two additions below fall on the same element when i equals j, so a diagonal
            // entry is halved first: the 6 from 3.0 * square(curved) enters as 3 + 3. An entry off
            // the diagonal stands for its mirror image as well.
            const double entry = weight * value * scale(i + 1) * scale(j + 1) * (i == j ? 0.5 : 1.0);
            expected[i] += entry * XMI.X2(j + 1);
            expected[j] += entry * XMI.X2(i + 1);
        }
    }
    ASSERT_TRUE(Xodrgr(XMI, XMI.UBAS, XMI.X2, XMI.DHES, XMI.LKNSUP, Stored_Hessian::current));
    // Besides the reduced product in DHES, the call leaves the product over the structural
    // variables in X1, and that is what is compared here.
    expect_near({leading(XMI.X1, n)}, {expected});
}

TEST(HessianProduct, TheSelfTestStopsTheSolveWhenTheSourcesDiffer) {
    // NaN is a case of its own because comparisons with it are false: a test that merely asks
    // whether the difference exceeds a tolerance would let it pass.
    for (const double error : {0.0, 0.01, double{NAN}}) {
        Curved_Subspace subspace;
        subspace.XMI.TESTLG = true;
        // The change comes after the constructor has filled the stored values, so it reaches one
        // of the two sources and makes them disagree.
        subspace.XMI.HSVL(1) += error;
        const bool agree = error == 0.0;
        EXPECT_EQ(subspace.multiply(), agree);
        EXPECT_EQ(subspace.XMI.failed(), !agree);
        EXPECT_TRUE(subspace.log().contains(agree ? "TESTLG test has been passed" : "** Error"))
            << subspace.log().text();
    }
}

TEST(Preconditioner, TheDiagonalIsThatOfTheDenseReducedHessian) {
    Curved_Subspace subspace;
    const Matrix hessian = subspace.reduced_hessian();
    for (int k = 1; k <= subspace.XMI.LKNSUP; ++k) {
        // The first call says that the work space is not clear; the later ones rely on the call
        // before having left it clear.
        expect_near({{Xohdia(subspace.XMI, subspace.XMI.RGFR(k), /*work_is_clear=*/k > 1)}}, {{hessian[k - 1][k - 1]}});
    }
}

TEST(Preconditioner, BothUpdatesSatisfyTheSecantEquationOrLeaveTheFactorAlone) {
    for (const bool any_direction : {false, true}) {
        for (const double sign : {1.0, -1.0}) {
            Curved_Subspace subspace;
            auto& XMI = subspace.XMI;
            XMI.LORHES = 4;
            // Xosqpv must cope with a direction other than the one that was set up, so DIR is
            // changed for it, and before multiply(), so that DHES belongs to the changed
            // direction.
            if (any_direction) XMI.DIR(1) += 1.0;
            ASSERT_TRUE(subspace.multiply());
            for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.DHES(k) *= sign;
            const std::vector<double> direction = leading(XMI.DIR, XMI.LKNSUP);

            EXPECT_TRUE(any_direction ? Xosqpv(XMI, 0.3) : Xosqpu(XMI));
            // With the sign turned the curvature along DIR is negative, and no positive definite
            // factor can satisfy the secant equation. The product then returns the direction
            // itself, as the identity does, and the call still reports success.
            const std::vector<double> expected = sign > 0.0 ? leading(XMI.DHES, XMI.LKNSUP) : direction;
            expect_near({times(subspace.factor_product(), direction)}, {expected});
        }
    }
}

TEST(SecondOrderColumn, ColumnByColumnItFactorizesTheReducedHessian) {
    Subspace subspace(curved_model(1));
    auto& XMI = subspace.XMI;
    subspace.enter_sqp(/*with_factor=*/true);
    const Matrix hessian = subspace.reduced_hessian();
    XMI.RVHSSM = 1e-6;
    // The count is read once and set to zero, and the superbasics then come back one at a time.
    // LKNSUP has to grow before the call, as Xo2nd fills the column of the last superbasic.
    for (const int count = std::exchange(XMI.LKNSUP, 0); XMI.LKNSUP < count;) {
        ++XMI.LKNSUP;
        Xo2nd(XMI, 1.0);
    }
    expect_near(subspace.factor_product(), hessian);
}

TEST(SecondOrderColumn, WithoutUsableCurvatureTheColumnIsDiagonal) {
    // The cases are no memory, no directional derivatives from the caller, and a curvature far
    // below RVHSSM. The first two fall back on the 9.0 that is passed in; the third gives 1e9, a
    // tenth of RVHSSM.
    const struct {
        std::function<void(Subspace&)> prepare;
        double diagonal;
    } cases[] = {
        {[](Subspace& s) { s.leave_words(0); }, 9.0},
        {[](Subspace& s) { s.model.after_directional = [](auto& call) { call.not_available = 1; }; }, 9.0},
        {[](Subspace& s) { s.XMI.RVHSSM = 1e10; }, 1e9},
    };
    for (const auto& [prepare, diagonal] : cases) {
        Subspace subspace(curved_model(1));
        subspace.enter_sqp(/*with_factor=*/true);
        subspace.XMI.LKNSUP = 2;
        prepare(subspace);
        Xo2nd(subspace.XMI, 9.0);
        // Even the shortage of memory must not remain flagged, because the diagonal column is a
        // valid outcome.
        EXPECT_TRUE(subspace.XMI.LSSPAC);
        expect_near(subspace.factor_product(), {{1.0, 0.0}, {0.0, diagonal}});
    }
}

/// The data are dyadic, so that the differences are exact. The stored entries are (1, 1), (2, 1), (2, 2) and (3, 3).
Model dyadic_model(int base) {
    Model model;
    const auto x = model.add_variables(3, -8.0, 1.0, 8.0);
    model.add_row(x[0] * x[1] + x[2] == 2.0);
    model.minimize(square(x[0]) + 2.0 * square(x[1]) + 4.0 * square(x[2]));
    model.second_derivatives = Second_Derivatives::lagrangian;
    model.base = base;
    model.set(XOIDEF_DEBUG2D, -1);
    return model;
}

TEST(HessianDebugger, FindsEachKindOfError) {
    // `entry` counts from zero in the order of the stored entries: 1 is the (2, 1) of the product
    // x[0] * x[1], and 3 is (3, 3), whose variable is linear in the constraint.
    const auto change_entry = [](int entry, double change) {
        return [=](Model& model) { model.after_lagrangian = [=](auto& call) { call.values[entry] += change; }; };
    };
    const struct {
        std::function<void(Model&)> spoil;
        const char* line;
        bool stops;
    } cases[] = {
        {[](Model&) {}, "No Errors were found in the 2nd derivatives.", false},
        {change_entry(1, 0.5), "*Error*", true},
        {change_entry(1, NAN), "*Error*", true},
        {change_entry(3, 1.0), "*** Second derivative declared but no change in first derivatives.", true},
        {[](Model& model) {
             // Adding x[0] to this derivative makes it vary with a variable for which no second
             // derivative is stored.
             model.after_fdeval = [&model](auto& call) {
                 if (call.row == model.base + 1) call.jacobian[2] += call.x[0];
             };
         },
         "*** Undeclared Second derivative in constraint", true},
        {[](Model& model) { model.after_lagrangian = [](auto& call) { call.not_available = 1; }; },
         "2nd Derivative not defined for constraint", false},
        {[](Model& model) { model.after_fdeval = [](auto& call) { ++call.error_count; }; }, "No Errors were", false},
    };
    for (const int base : {0, 1}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(&test - cases);
            Subspace subspace(dyadic_model(base));
            auto& XMI = subspace.XMI;
            subspace.enter_sqp(/*with_factor=*/true);
            const auto state = [&] {
                return std::tuple(elements_of(XMI.XSOL), elements_of(XMI.HSRW), elements_of(XMI.HLPZ));
            };
            const auto before = state();
            // The model is spoiled after enter_sqp, so the preparations run on correct derivatives
            // and Xosqp is the first to meet the error.
            test.spoil(subspace.model);
            (void)Xosqp(XMI);

            EXPECT_TRUE(subspace.log().contains(test.line)) << subspace.log().text();
            EXPECT_EQ(XMI.LSFERR, test.stops);
            EXPECT_EQ(times_logged(subspace.log(), Message::hessian_definition_error), test.stops);
            // The differences need moved points and work space; the point, the entry list and HLPZ
            // must be back as before whether or not an error was found.
            EXPECT_EQ(state(), before);
            EXPECT_EQ(XMI.LKDEB2, 0);
        }
    }
}

TEST(HessianDebugger, AcceptsTheErrorOfTheDifferencesOnACurvedRow) {
    // The quotient misses 30 x^4 by about twice a step's relative size times the entry; a change of one part in a
    // thousand is found.
    for (const double change : {0.0, 1e-3}) {
        SCOPED_TRACE(change);
        Model model;
        const Formula x = model.add_variable(-8.0, 1.6074384603, 8.0);
        const Formula y = model.add_variable(-8.0, 1.0, 8.0);
        model.add_row(x + y == 2.6074384603);
        model.minimize(pow(x, 6.0) + square(y));
        model.second_derivatives = Second_Derivatives::lagrangian;
        model.set(XOIDEF_DEBUG2D, -1);
        // The true entry is 30 x^4, about 200, so the change is about 0.2. As a factor it leaves
        // the zero entry of the linear row at zero.
        model.after_lagrangian = [=](auto& call) { call.values[0] *= 1.0 + change; };
        Subspace subspace(model);
        subspace.enter_sqp(/*with_factor=*/true);
        (void)Xosqp(subspace.XMI);
        EXPECT_EQ(subspace.XMI.LSFERR, change != 0.0) << subspace.log().text();
    }
}

}  // namespace
}  // namespace xolner::test
