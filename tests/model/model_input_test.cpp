/*
 * Damages a small sample model in one respect after another, loads or solves it, and checks which
 * message, error report or return code comes back. Much of the damage goes through hooks such as
 * after_read_matrix, which alter the arrays on their way to the solver; the rest is set on the
 * Model itself. The parameterized tests run with indices from 0 and from 1, so their expected
 * places are written as an offset plus the base. Three endings are kept apart: a refusal without
 * output, a termination that still reports a model status, and a callback's failure that ends the
 * solve with its own code.
 */
#include "model/model_input.hpp"

#include <gmock/gmock.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string_view>

#include "model/sample_model.hpp"
#include "support/loaded_model.hpp"
#include "support/message_checks.hpp"

namespace xolner::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const double nan = std::nan("");

/// The solve has ended without a word about a solution.
void expect_refused(const Result& result) {
    EXPECT_EQ(result.code, XOI_ERROR_NO_OUTPUT) << result.log.text();
    EXPECT_EQ(result.model_status, 0);
}

class ModelInput : public testing::TestWithParam<int> {
protected:
    // The body runs after both members are initialized, so it replaces whatever base sample_model
    // chose.
    ModelInput() { model.base = base; }

    const int base = GetParam();
    Model model = sample_model();
};

INSTANTIATE_TEST_SUITE_P(Bases, ModelInput, testing::Values(0, 1));

TEST_P(ModelInput, BuildsTheInternalForm) {
    model.second_derivatives = Second_Derivatives::lagrangian;
    // Both starts lie outside their bounds and must move to the nearest one: -3 becomes 0 and
    // infinity becomes 10. Of the four statuses set below, the two basic ones must appear as 1 in
    // BASI and the other two as 0.
    model.variables[0].start = -3.0;
    model.variables[2].start = infinity;
    model.variables[1].status = XOI_BASIS_BASIC;
    model.variables[2].status = XOI_BASIS_AT_UPPER;
    model.rows[1].status = XOI_BASIS_BASIC;
    model.rows[2].status = XOI_BASIS_SUPERBASIC;
    model.set(XOIDEF_INISTAT, 2);
    Loaded_Model loaded(model);
    const auto& XMI = loaded.XMI;
    const double big = XMI.RTMAXV;
    const double none = XMI.RVINFI;  // a side of a row without a bound, as both of the objective's

    // Places 4 to 7 belong to the slacks, which are added to their rows: 0 to 0 for an equation,
    // nothing above 0 for a >= row, nothing below 0 for a <= row, and no bound for the objective.
    // The same lists are expected for both bases, since the internal form counts from 1.
    EXPECT_THAT(elements_of(XMI.XMIN), ElementsAre(0, -5, -big, 0, -none, 0, -none));
    EXPECT_THAT(elements_of(XMI.XMAX), ElementsAre(4, big, 10, 0, 0, none, none));
    EXPECT_THAT(elements_of(XMI.XSOL), ElementsAre(0, 2, 10, 0, 0, 0, 0));
    EXPECT_THAT(elements_of(XMI.BASI), ElementsAre(0, 1, 0, 0, 1, 0, 0));
    // The nine entries of the variables are followed by one entry of 1 for each of the four
    // slacks, so the last start is 13 + 1 = 14.
    EXPECT_THAT(elements_of(XMI.STCL), ElementsAre(1, 4, 7, 10, 11, 12, 13, 14));
    EXPECT_THAT(elements_of(XMI.RNUM), ElementsAre(1, 2, 4, 1, 3, 4, 1, 2, 3, 1, 2, 3, 4));
    EXPECT_THAT(elements_of(XMI.JACE), ElementsAre(2, 3, 1, 0, 5, -4, 2, -1, 0.5, 1, 1, 1, 1));

    // The nine entries again, now by row and with the linear ones first; LNLR counts those. Row 1
    // lists z and then the nonlinear x and y, so its count is 1. VARI counts the nonlinear entries
    // by column: x has two, in rows 1 and 4.
    EXPECT_THAT(elements_of(XMI.STLR), ElementsAre(1, 4, 6, 8, 10));
    EXPECT_THAT(elements_of(XMI.RCNU), ElementsAre(3, 1, 2, 1, 3, 3, 2, 2, 1));
    EXPECT_THAT(elements_of(XMI.LNLR), ElementsAre(1, 2, 1, 1));
    EXPECT_THAT(elements_of(XMI.VARI), ElementsAre(2, 2, 0));

    // The lower triangle by columns: rows 1 and 2 in the first, row 2 in the second. The last two
    // starts are equal because z is linear and its column is empty.
    EXPECT_THAT(elements_of(XMI.HSRW), ElementsAre(1, 2, 2));
    EXPECT_THAT(elements_of(XMI.HSST), ElementsAre(1, 3, 4, 4));
    EXPECT_THAT(elements_of(XMI.HLPZ), testing::Each(0));
}

TEST_P(ModelInput, RefusesABrokenMatrixAndSaysWhere) {
    const int b = base;
    // An index two below the first legal one is reported as undefined, while b - 1 is reported as
    // illegal. With base 0 these are -2 and -1, with base 1 they are -1 and 0.
    const int unwritten = b - 2;
    // The numbers are those quoted as P3 and P4. The model has four nonlinear entries, so flagging
    // a linear one as well gives the counts 4 and 5. The extreme starts guard the arithmetic:
    // INT_MIN - INT_MAX would wrap to 1 in 32 bits and pass for a column with one entry, yet the
    // column must be reported as negative.
    const struct {
        std::function<void(Matrix_Call&)> spoil;
        Message message;
        int first = 0, second = 0;
    } cases[] = {
        {[=](auto& a) { a.row_number[4] = unwritten; }, Message::row_number_undefined, 4 + b},
        {[=](auto& a) { a.row_number[4] = 4 + b; }, Message::row_number_illegal, 4 + b, 4 + b},
        {[=](auto& a) { a.row_number[8] = b - 1; }, Message::row_number_illegal, 8 + b, b - 1},
        {[=](auto& a) { a.row_number[0] = INT_MAX; }, Message::row_number_illegal, b, INT_MAX},
        {[=](auto& a) { a.row_number[1] = b; }, Message::element_duplicated, b, b},
        {[=](auto& a) { a.nonlinear_flag[2] = -1; }, Message::nlflag_undefined, 2 + b},
        {[=](auto& a) { a.nonlinear_flag[2] = 7; }, Message::nlflag_illegal, 2 + b, 7},
        {[=](auto& a) { a.nonlinear_flag[1] = 1; }, Message::nonlinear_count_mismatch, 4, 5},
        {[=](auto& a) { a.column_start[0] = 1 - b; }, Message::first_column_start_wrong, 1 - b, b},
        {[=](auto& a) { a.column_start[3] = INT_MAX; }, Message::inconsistent_column_starts},
        {[=](auto& a) { a.column_start[1] = INT_MAX; }, Message::column_count_negative, 1 + b},
        {[=](auto& a) { a.column_start[1] = INT_MAX, a.column_start[2] = INT_MIN; }, Message::column_count_negative,
         1 + b},
        {[=](auto& a) { a.row_type[2] = -1; }, Message::row_type_undefined, 2 + b},
        {[=](auto& a) { a.row_type[2] = 4; }, Message::row_type_illegal, 2 + b, 4},
        {[=](auto& a) { a.row_type[3] = XOI_ROW_LESS; }, Message::objective_row_not_free},
    };
    for (const auto& broken : cases) {
        SCOPED_TRACE(&broken - cases);
        // Assigning the hook replaces that of the case before, so the damage does not add up.
        model.after_read_matrix = broken.spoil;
        const Result result = solve(model);
        expect_refused(result);
        EXPECT_TRUE(is_logged(result.log, broken.message, {.P3 = broken.first, .P4 = broken.second}));
    }
}

TEST_P(ModelInput, RefusesBadNumbersAndNamesTheirPlace) {
    const int b = base;
    // In a report this stands for a row, column or position that does not apply: -1 with base 0
    // and 0 with base 1.
    const int none = b - 1;
    const std::string inconsistent = "Inconsistent lower and upper bounds.";
    const Message bounds = Message::inconsistent_bounds;
    const Message nan_bound = Message::bound_is_nan;
    // The lower bound 5 exceeds the upper bound 4 of x. Two bounds at the same infinity are
    // inconsistent too, although they are equal. The last case copies the value of a nonlinear
    // entry, x in the first row, over the linear entry of z in the second, which must then be
    // reported as not defined.
    const struct {
        std::function<void(Matrix_Call&)> spoil;
        Error_Report report;
        std::optional<Message> heading = std::nullopt;
    } cases[] = {
        {[](auto& a) { a.lower[0] = 5.0; }, {none, b, none, inconsistent}, bounds},
        {[](auto& a) { a.upper[1] = nan; }, {none, 1 + b, none, "Upper bound is NaN."}, nan_bound},
        {[](auto& a) { a.lower[1] = nan; }, {none, 1 + b, none, "Lower bound is NaN."}, nan_bound},
        {[](auto& a) { a.lower[1] = a.upper[1] = infinity; }, {none, 1 + b, none, inconsistent}, bounds},
        {[](auto& a) { a.lower[1] = a.upper[1] = -infinity; }, {none, 1 + b, none, inconsistent}, bounds},
        {[](auto& a) { a.upper[1] = 1e30; }, {none, 1 + b, none, "Upper bound too large."}},
        {[](auto& a) { a.lower[2] = -infinity; }, {none, 2 + b, none, "Lower bound too small."}},
        {[](auto& a) { a.current[2] = nan; },
         {none, 2 + b, none, "Initial value is NaN."},
         Message::initial_value_is_nan},
        {[](auto& a) { a.rhs[1] = nan; }, {1 + b, none, none, "Right hand side is not finite."}, bounds},
        {[](auto& a) { a.rhs[2] = infinity; }, {2 + b, none, none, "Right hand side is not finite."}, bounds},
        {[](auto& a) { a.value[7] = a.value[0]; }, {1 + b, 2 + b, 7 + b, "Initial Jacobian element was not defined."}},
    };
    for (const auto& [spoil, report, heading] : cases) {
        SCOPED_TRACE(report.text);
        model.after_read_matrix = spoil;
        const Result result = solve(model);
        expect_refused(result);
        EXPECT_THAT(result.error_reports, ElementsAre(report));
        // A case without a heading equals none of these messages, so it requires that all three
        // are absent from the log.
        for (const Message message : {bounds, nan_bound, Message::initial_value_is_nan}) {
            EXPECT_EQ(bool(is_logged(result.log, message)), heading == message) << int(message);
        }
    }
}

TEST_P(ModelInput, SaysThatAColumnStartWasNeverWritten) {
    const int unwritten = base - 2;
    // Three columns have four starts; these are the first one and the one that closes the last
    // column.
    for (const int place : {0, 3}) {
        SCOPED_TRACE(place);
        model.after_read_matrix = [&](Matrix_Call& call) { call.column_start[place] = unwritten; };
        const Result result = solve(model);
        expect_refused(result);
        EXPECT_TRUE(result.log.contains("It has probably not been defined.")) << result.log.text();
    }
}

// The objective's row is held to the true infinity, and its headline quotes that limit in place of RTMAXJ.
TEST_P(ModelInput, ReportsTheStartWhenACoefficientIsUnusable) {
    // The same -2e14 is too large in a constraint and acceptable in the objective's row, where
    // only -2e30 passes the limit of 1e30. The reports quote the size without its sign.
    const struct {
        double value;
        bool scaling;
        const char* text;
        int position = 7;  // from 0: z in row 1; 5 is y in the objective's row
        const char* headline = "";
    } cases[] = {{nan, true, "Initial Jacobian element was NaN."},
                 {-infinity, true, "Initial Jacobian element too large = ", 7, "larger than Rtmaxj="},
                 {-2e14, false, "Initial Jacobian element too large = 2.0E+14", 7, "larger than Rtmaxj="},
                 {-2e14, false, "", 5},
                 {-2e30, false, "Initial Jacobian element too large = 2.0E+30", 5,
                  "An initial derivative of the objective is too large (larger than 1.0E+30)."}};
    for (const auto& bad : cases) {
        SCOPED_TRACE(testing::Message() << bad.value << " at " << bad.position);
        model.options = {{"LSSCAL", bad.scaling}};
        model.after_read_matrix = [&](Matrix_Call& call) { call.value[bad.position] = bad.value; };
        const Result result = solve(model);
        if (*bad.text == '\0') {
            EXPECT_THAT(result.error_reports, IsEmpty());
            continue;
        }
        // Unlike the refusals above, this ending carries a solver status and a model status.
        EXPECT_EQ(result.solver_status, XOI_SOLVER_TERMINATED);
        EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_INFEASIBLE);
        ASSERT_EQ(result.error_reports.size(), 1u);
        // The position is that of the caller's matrix, whether or not the model is scaled.
        EXPECT_EQ(result.error_reports[0].position, bad.position + base);
        EXPECT_THAT(result.error_reports[0].text, testing::StartsWith(bad.text));
        EXPECT_TRUE(result.log.contains(bad.headline)) << result.log.text();
        // Raising RTMAXJ is offered only where it is the limit.
        EXPECT_EQ(result.log.contains("Rtmaxj = x.xxe+xx"), std::string_view(bad.headline).starts_with("larger"));
    }
}

TEST_P(ModelInput, EmptyRowsAndColumnsAreErrorsOnlyOnRequest) {
    // The new variable has index 3 and occurs in no row; the new row has index 4 and contains no
    // variable.
    model.add_variable();
    model.add_row(Formula(0.0) <= 1.0);
    {
        // Without a setting both are only logged, and the model still loads.
        Loaded_Model loaded(model);
        EXPECT_TRUE(is_logged(loaded.log(), Message::column_is_empty, {.P3 = 3 + base}));
        EXPECT_TRUE(is_logged(loaded.log(), Message::row_is_empty, {.P3 = 4 + base}));
    }
    for (const auto setting : {XOIDEF_EMPTYCOL, XOIDEF_EMPTYROW}) {
        // A fresh copy for each setting shows that either one alone is enough for a refusal.
        Model strict = model;
        strict.set(setting, 0);
        expect_refused(solve(strict));
    }
}

TEST_P(ModelInput, RefusesABrokenHessianPattern) {
    const int b = base;
    // The first number is the place of the offending entry, except in the last two cases, where it
    // is the missing variable. A repeated row counts as decreasing, z may not appear because it is
    // linear, and both x and y must appear. The entry INT_MAX - b becomes exactly INT_MAX once the
    // base is added, without overflow.
    const struct {
        std::vector<std::pair<int, int>> entries;  // row and column, from 0
        Message message;
        int first = 0, second = 0;
    } cases[] = {
        {{{0, 0}, {-2, 1}}, Message::hessian_row_undefined, 1 + b},
        {{{0, 0}, {1, -2}}, Message::hessian_column_undefined, 1 + b},
        {{{0, 0}, {3, 1}}, Message::hessian_row_out_of_range, 1 + b, 3 + b},
        {{{0, INT_MAX - b}}, Message::hessian_column_out_of_range, b, INT_MAX},
        {{{1, 1}, {0, 0}}, Message::hessian_column_decreasing, 1 + b, b},
        {{{0, 0}, {1, 0}, {1, 0}}, Message::hessian_row_decreasing, 2 + b, b},
        {{{0, 0}, {0, 1}}, Message::hessian_above_diagonal, 1 + b},
        {{{1, 0}, {2, 1}}, Message::hessian_row_linear, 1 + b, 2 + b},
        {{{0, 0}}, Message::variable_not_in_hessian, 1 + b},
        {{}, Message::variable_not_in_hessian, b},
    };
    model.second_derivatives = Second_Derivatives::lagrangian;
    for (const auto& broken : cases) {
        SCOPED_TRACE(&broken - cases);
        model.after_lagrangian = [&](Lagrangian_Call& call) {
            // The count is set in any mode, but the indices are written only when the structure is
            // asked for.
            call.count = static_cast<int>(broken.entries.size());
            for (int k = 0; call.mode == XOI_HESSIAN_STRUCTURE && k < call.count; ++k) {
                call.rows[k] = broken.entries[k].first + b;
                call.columns[k] = broken.entries[k].second + b;
            }
        };
        const Result result = solve(model);
        expect_refused(result);
        EXPECT_TRUE(is_logged(result.log, broken.message, {.P3 = broken.first, .P4 = broken.second}));
    }
}

TEST(ModelInputLimits, ReportsOfEntriesStopAtTheLimit) {
    Model model;
    Formula sum;
    // Fifteen coefficients are NaN while LFEMSG allows ten messages, so the last five entries are
    // covered by the single note that further messages are skipped.
    for (const Formula& x : model.add_variables(15)) sum += nan * x;
    model.add_row({sum - sum.constant(), XOI_ROW_EQUAL});
    model.options = {{"LFEMSG", 10}};
    const Result result = solve(model);
    EXPECT_EQ(result.error_reports.size(), 10u);
    EXPECT_EQ(times_logged(result.log, Message::initial_derivative_is_nan), 1);
    EXPECT_EQ(times_logged(result.log, Message::further_messages_skipped, {.P3 = 10}), 1);
}

TEST(ModelInputCallbacks, ADeclinedHessianIsNoError) {
    Model model = sample_model();
    model.second_derivatives = Second_Derivatives::lagrangian;
    // This code differs from the failure 7 used in the next test: the model still loads, but
    // without second derivatives and without storage for the Hessian's rows.
    model.fail(Callback::lagrangian, XOI_HESSIAN_DECLINED);
    const Loaded_Model loaded(model);
    EXPECT_FALSE(loaded.XMI.Use_2DLagr);
    EXPECT_TRUE(loaded.XMI.No_Second_Derivatives);
    EXPECT_FALSE(loaded.XMI.HSRW.defined());
}

TEST(ModelInputCallbacks, AFailureEndsTheSolveWithItsCode) {
    const struct {
        Callback callback;
        int call;
        Message message;
    } cases[] = {{Callback::read_matrix, 1, Message::read_matrix_failed},
                 {Callback::lagrangian, 1, Message::lagrangian_hessian_failed},
                 {Callback::lagrangian, 2, Message::lagrangian_hessian_failed},
                 {Callback::errmsg, 1, Message::errmsg_failed},
                 {Callback::fdeval, 2, Message::fdeval_failed},   // a value
                 {Callback::fdeval, 5, Message::fdeval_failed},   // a derivative
                 {Callback::fdeval, 9, Message::fdeval_failed}};  // in the debugger
    for (const auto& failing : cases) {
        Model model = sample_model();
        model.second_derivatives = Second_Derivatives::lagrangian;
        // An upper bound of 1e30 is reported as too large, which gives the errmsg callback
        // something to fail on.
        model.variables[1].upper = model.variables[2].upper = 1e30;
        model.set(XOIDEF_DEBUGFV, -1);
        model.fail(failing.callback, 7, failing.call);
        Result result = solve(model);
        // The callback's own return value 7 comes back negated, while the message quotes it
        // unchanged.
        EXPECT_EQ(result.code, -7);
        // The count equals the number of the failing call, so the callback was not called again
        // after it failed.
        EXPECT_EQ(result.calls[failing.callback], failing.call);
        EXPECT_TRUE(is_logged(result.log, failing.message, {.P3 = 7}));
    }
}

TEST(ModelInputMemory, EveryWorkArrayThatIsTooSmallIsRefused) {
    Model model = sample_model();
    model.second_derivatives = Second_Derivatives::lagrangian;
    model.set(XOIDEF_DEBUGFV, -1);
    // The Hessian and the debugger are switched on before the need is measured, so that their
    // arrays are part of it. The loop then tries the sizes from 2 up to one word less than this.
    const int needed = Loaded_Model(model).XMI.Work_Max_Used;
    for (int words = 2; words < needed; ++words) {
        Model small = model;
        small.set(XOIDEF_WORKSPACE, words);
        Loaded_Model loaded(small, /*may_be_refused=*/true);
        // Lack of memory must leave the model unread without counting as a failure, and it is told
        // in the log rather than through an error report. The assertions stop at the first size
        // that behaves otherwise.
        ASSERT_FALSE(loaded.XMI.Model_Read_In) << words;
        ASSERT_FALSE(loaded.XMI.failed()) << loaded.log().text();
        ASSERT_TRUE(loaded.log().contains("Insufficient memory")) << loaded.log().text();
        ASSERT_THAT(loaded.result().error_reports, IsEmpty());
    }
}

}  // namespace
}  // namespace xolner::test
