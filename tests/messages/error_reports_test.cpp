/*
 * Runs the reporting functions and callback wrappers against a Test_Record whose callback results
 * can be set. The tests then read the reports, the log and the solver state, to tell a result that
 * ends the solve from one that is just recorded or asks for a stop.
 */
#include "messages/error_reports.hpp"

#include <gtest/gtest.h>

#include "messages/callback_calls.hpp"
#include "messages/line_store.hpp"
#include "support/test_record.hpp"

namespace xolner::test {
namespace {

using Reports = std::vector<Test_Record::Error_Report>;

TEST(ErrorReports, NumbersFollowTheCallersBase) {
    Test_Record record;
    for (const bool base_zero : {false, true}) {
        record.XMI.Base_Zero = base_zero;
        Xoerrw(record.XMI, 7, "row");
        // The arguments are column, row and position, but a report lists the row first. Base_Zero
        // lowers each number by one, so 5, 3, 12 becomes 4, 2, 11 and the zeros of a row report
        // become -1. An empty text arrives as one blank.
        Xoerel(record.XMI, 3, 5, 12, "");
    }
    EXPECT_EQ(record.error_reports, (Reports{{7, 0, 0, "row"}, {5, 3, 12, " "}, {6, -1, -1, "row"}, {4, 2, 11, " "}}));
}

// A Message callback that has failed once is not called again, even for a system error or another failure.
TEST(ErrorReports, TheFirstCallbackErrorStays) {
    Test_Record record;
    auto& XMI = record.XMI;
    record.message_result = 7;
    to_screen(XMI, Spacing::line, "refused");
    record.message_result = 0;
    const std::string sent = record.log().text();
    Xoercl(XMI, 1, "accepted");
    record.errmsg_result = 9;
    // This report still reaches its callback, which makes two, but its 9 does not replace the 7
    // already kept.
    Xoercl(XMI, 1, "refused");
    to_screen(XMI, Spacing::line, "dropped");
    Xosyse(XMI, 4, Severity::warning);
    EXPECT_EQ(XMI.Callback_Error, 7);
    EXPECT_EQ(record.error_reports.size(), 2u);
    EXPECT_EQ(record.log().text(), sent);

    Test_Record other;
    other.errmsg_result = 9;
    Xoercl(other.XMI, 1, "refused");
    EXPECT_EQ(other.XMI.Callback_Error, 9);
    EXPECT_TRUE(other.log().contains("returned Error="));
}

TEST(ErrorReports, OnlyAFatalSystemErrorEndsTheSolve) {
    Test_Record record;
    record.message_result = 5;
    Xosyse(record.XMI, 4, Severity::warning);
    EXPECT_FALSE(record.XMI.failed());

    call_save(record.XMI, 15);  // not registered
    EXPECT_TRUE(record.has_system_error(1103));
    EXPECT_EQ(record.XMI.Termination_Code, 200);
}

TEST(ErrorReports, ASmallPivotEndsASquareSystemUnlessItsReportFails) {
    for (const int errmsg_result : {0, 1}) {
        Test_Record record;
        record.errmsg_result = errmsg_result;
        // If the first report is accepted, a second follows and the state becomes
        // structural_error; if it is refused, neither happens.
        Xopvts(record.XMI, 2, 4, 0);
        EXPECT_EQ(record.error_reports.size(), errmsg_result == 0 ? 2u : 1u);
        EXPECT_EQ(record.XMI.LJSTAT == State::structural_error, errmsg_result == 0);
    }
}

TEST(ErrorReports, ProgressSeesTheUnscaledPointAndMayAskForAStop) {
    Test_Record record;
    auto& XMI = record.XMI;
    XMI.LJNSTR = 2;
    XMI.LSSCAL = true;
    record.define(XMI.XSOL, {1.0, 3.0, 5.0});
    record.define(XMI.CSCL, {4.0, 0.5, 2.0});
    // The lambda captures nothing, so it hands its finding back as its result. The scaled point
    // gives 1.0 * 4.0 = 4.0 and 3.0 * 0.5 = 1.5, and the returned 1 sets LSUSTP without counting
    // as a failure.
    XMI.slots.Progress = [](const int*, const int*, const int*, const double*, const double* x, void*) {
        return x[0] == 4.0 && x[1] == 1.5 ? 1 : 0;
    };
    Xoprog(XMI, {}, XMI.XSOL);
    EXPECT_TRUE(XMI.LSUSTP);
    EXPECT_FALSE(XMI.failed());
}

TEST(CallbackCalls, TheHessianCountIsTakenOnlyWhenItIsAskedFor) {
    Test_Record record;
    auto& XMI = record.XMI;
    XMI.slots.TwoDLagr = [](const double*, const double*, int*, int*, double*, int*, const int*, const int*, int* count,
                            const int*, void*) {
        ++*count;
        return hessian_not_offered;
    };
    int not_available = 0;
    int count = 0;
    const auto ask = [&](Hessian_Request request) {
        call_2dlagr(XMI, nullptr, nullptr, nullptr, nullptr, nullptr, not_available, 1, 1, count, request);
    };
    ask(Hessian_Request::count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(XMI.Callback_Error, 0);
    // This request comes second because it leaves an error behind, and the test above needs
    // Callback_Error to be 0.
    ask(Hessian_Request::values);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(XMI.Callback_Error, -1);
}

}  // namespace
}  // namespace xolner::test
