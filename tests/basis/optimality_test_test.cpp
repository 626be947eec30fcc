/*
 * Checks the two verdicts of Xoptml, strict and relaxed, on a record filled by hand. The common
 * setting has a reduced gradient of 1e-3 against a tolerance of 1e-7, so it fails both, and each
 * case changes only the few fields that should turn a verdict or keep it from turning.
 */
#include "basis/optimality_test.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_record.hpp"

namespace xolner {
namespace {

TEST(OptimalityTest, RelaxesOnlyForAMatureHessianAtTheFinalTolerances) {
    using Record = Xolner_Model_Information;
    struct Case {
        const char* what;
        void (*change)(Record&);
        bool strict, relaxed;
    };
    // In this table a strict pass is always a relaxed pass too. The discounted pair brackets a
    // limit between 2.8 and 2.9 times RTREDG when LKNOON is 3. The flat cases take the slope below
    // RTOBJT and then remove one condition at a time: the quasi-Newton mode, the age of 3, or the
    // tight tolerances, which 10 stalled iterations make up for.
    const Case cases[] = {
        {"a large gradient", [](Record&) {}, false, false},
        {"at the tolerance", [](Record& XMI) { XMI.RVRGRM = 1e-7; }, true, true},
        {"not a number", [](Record& XMI) { XMI.RVRGRM = NAN; }, false, false},
        {"discounted", [](Record& XMI) { XMI.RVRGRM = 2.8e-7, XMI.LKNOON = 3; }, true, true},
        {"not discounted enough", [](Record& XMI) { XMI.RVRGRM = 2.9e-7, XMI.LKNOON = 3; }, false, false},
        {"unscaled, a large objective", [](Record& XMI) { XMI.LSSCAL = false, XMI.RVOBJB = 1e10; }, true, true},
        {"unscaled, far along a ray", [](Record& XMI) { XMI.LSSCAL = false, XMI.RVOBJB = 1e10, XMI.XSOL(1) = 1e13; },
         false, false},
        {"unscaled, infeasible",
         [](Record& XMI) { XMI.LSSCAL = false, XMI.LJPHAS = Phase::infeasible, XMI.RVRGRM = 1e-8; }, false, false},
        {"strong curvature", [](Record& XMI) { XMI.RVHSSM = 1e20; }, false, true},
        {"a flat slope", [](Record& XMI) { XMI.RVSLOP = -1e-13; }, false, true},
        {"flat, first order", [](Record& XMI) { XMI.RVSLOP = -1e-13, XMI.LMSMOD = Mode::slp; }, false, false},
        {"flat, a young Hessian", [](Record& XMI) { XMI.RVSLOP = -1e-13, XMI.LJRAGE = 2; }, false, false},
        {"flat, loose tolerances", [](Record& XMI) { XMI.RVSLOP = -1e-13, XMI.RTNEW = 1.0; }, false, false},
        {"flat, loose and stalling", [](Record& XMI) { XMI.RVSLOP = -1e-13, XMI.RTNEW = 1.0, XMI.LKNICR = 10; }, false,
         true},
    };
    for (const Case& test : cases) {
        // A fresh record for each case keeps one change from reaching the next.
        test::Test_Record record(100);
        Record& XMI = record.XMI;
        record.define(XMI.RGFR, {1, 2, 3, 4, 5});
        record.define(XMI.RGRA, {1e-3, 0.0, 0.0, 0.0, 0.0});
        record.define(XMI.XSOL, {1.0, 1.0, 1.0, 1.0, 1.0});
        XMI.LSSCAL = true;
        XMI.LJPHAS = Phase::feasible;
        XMI.LMSMOD = Mode::quasi_newton;
        XMI.RVRGRM = 1e-3;
        XMI.RTREDG = 1e-7;
        XMI.RTEPS0 = 3e-13;
        XMI.RTOBJT = XMI.RTDFMN = 1e-12;
        XMI.RVOBJB = XMI.RVHSSM = 1.0;
        XMI.RVSLOP = -1.0;
        XMI.LFNICR = 12;
        XMI.LKNSUP = 5;
        XMI.LJRAGE = 3;
        // Must come after the common values, which would otherwise overwrite the change.
        test.change(XMI);

        const Optimality verdict = Xoptml(XMI);
        EXPECT_EQ(verdict.Optim1, test.strict) << test.what;
        EXPECT_EQ(verdict.Optim2, test.relaxed) << test.what;
    }
}

}  // namespace
}  // namespace xolner
