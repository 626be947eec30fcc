/*
 * Checks that the self tests notice damage to the work files and that a basis exchange is either
 * carried out or refused as a whole. The first test stops a factorization part way, spoils one
 * item of the record and expects the matching system error from lu::Xocstp. The second needs no
 * matrix and calls Xobchn on a small hand-made record.
 */
#include <gtest/gtest.h>

#include <utility>

#include "lu/basis_exchange.hpp"
#include "lu/bump_factorization.hpp"
#include "lu/work_file_checks.hpp"
#include "test_bump.hpp"

namespace xolner::test {
namespace {

using Record = Xolner_Model_Information;

// Returns the first column still to be pivoted whose MACT is positive. The loop has no end test,
// so the record must hold such a column.
int keyed_column(const Record& XMI) {
    int step = XMI.LKINDX;
    while (XMI.MACT(XMI.CNTO(step)) <= 0) ++step;
    return XMI.CNTO(step);
}

TEST(LuSelfTests, FindEachKindOfCorruption) {
    // Error 0 is the control case: the same record, left intact, must pass. Each case gets a fresh
    // bump, so no damage carries over.
    const struct {
        int error;
        void (*corrupt)(Record&);
    } cases[] = {
        {0, [](Record&) {}},
        {110, [](Record& XMI) { std::swap(XMI.RNTO(1), XMI.RNTO(2)); }},
        {347, [](Record& XMI) { XMI.CSTR(keyed_column(XMI)) = 0; }},
        {118, [](Record& XMI) { ++XMI.C2RP(XMI.CSTR(keyed_column(XMI))); }},
        {116, [](Record& XMI) { --XMI.CLEN(keyed_column(XMI)); }},
        {222, [](Record& XMI) { ++XMI.RLEN(XMI.RNTO(2)); }},
        {138,
         [](Record& XMI) {
             XMI.CLOK(keyed_column(XMI)) = 1;
             XMI.CLMX(keyed_column(XMI)) = 1e9;
         }},
        {300, [](Record& XMI) { XMI.HLP1(3) = 1; }},
        {303, [](Record& XMI) { XMI.NXTC(keyed_column(XMI)) = keyed_column(XMI); }},
        {301, [](Record& XMI) { XMI.NXTR(XMI.RNTO(XMI.LKINDX)) = -7; }},
        {2035, [](Record& XMI) { XMI.MLOW(keyed_column(XMI)) = 1000; }},
        {2034, [](Record& XMI) { ++XMI.MREX(XMI.LKPTDR); }},
        {344, [](Record& XMI) { XMI.RPNX(XMI.RPLAST) = XMI.RPFRST; }},
        {515, [](Record& XMI) { XMI.LMAT(1) += 0.5; }},
    };
    Sparse_Matrix matrix = band_matrix(30, 2, 1);
    // Makes row 15 far longer than the limit of 8 set below. The other band elements are above
    // 0.1002, so 0.01 stays under a tenth of each column's largest and the row is no early pivot.
    for (int column = 1; column <= matrix.order; ++column) matrix(15, column) = 0.01;

    for (const auto& [error, corrupt] : cases) {
        Test_Bump bump(matrix, {.lmat = 16});  // runs out of room after a few pivots
        Record& XMI = bump.XMI;
        XMI.LFDLM0 = 8;
        XMI.LKDUMP = 1;
        // Called directly, because Test_Bump::factorize would add memory and run on to the end.
        Xoinv3(XMI, /*restart=*/false);
        ASSERT_TRUE(XMI.LSLSPC);
        corrupt(XMI);
        lu::Xocstp(XMI);
        EXPECT_TRUE(error == 0 ? !XMI.failed() : bump.has_system_error(error)) << error << '\n' << bump.log().text();
    }
}

TEST(BasisExchange, RecordsALegalExchangeAndRefusesOthers) {
    // With LJNSTR = 3, variables 4 to 6 are the slacks of rows 1 to 3. Variable 2 has equal bounds
    // and so leaves as fixed; variable 3 is triangular and may neither enter nor leave; variable 6
    // is barred by FZSL(3).
    const std::vector<int> before{status::basic,    status::basic, status::triangular,
                                  status::nonbasic, status::fixed, status::nonbasic};
    const struct {
        int entering;
        int leaving;
        int error;
        int leaving_status = 0;  // of an exchange that is accepted
    } cases[] = {{4, 1, 0, status::nonbasic}, {5, 2, 0, status::fixed}, {4, 3, 985}, {3, 1, 984}, {6, 1, 987}};

    for (const auto& [entering, leaving, error, leaving_status] : cases) {
        Test_Record record;
        Record& XMI = record.XMI;
        XMI.LJNSTR = 3;
        record.define(XMI.BASC, before);
        record.define(XMI.FZSL, {0, 0, 1});
        record.define(XMI.XMIN, {0, 1, 0, 0, 1, 0});
        record.define(XMI.XMAX, {1, 1, 1, 1, 1, 1});
        Xobchn(XMI, entering, leaving);

        std::vector<int> expected = before;
        if (error == 0) {
            expected[entering - 1] = status::basic;
            expected[leaving - 1] = leaving_status;
        }
        EXPECT_EQ(elements_of(XMI.BASC), expected);
        EXPECT_TRUE(error == 0 ? !XMI.failed() : record.has_system_error(error)) << error;
    }
}

}  // namespace
}  // namespace xolner::test
