/*
 * Runs the optional checks of the factorization on sound factors and on factors with one
 * deliberate fault. Checked_Basis switches the checks on before its first factorization, so a
 * sound basis has to pass them on the way. Each damage goes straight into XMI, and its check must
 * then both fail the solve and log its finding.
 */
#include "basis/factor_checks.hpp"

#include "basis/basis_fixture.hpp"

namespace xolner::test {
namespace {

using Record = Xolner_Model_Information;

constexpr Fixed_Parts fixed{.pre = 2, .post = 2};

class Checked_Basis : public Basis_Fixture {
public:
    Checked_Basis() : Basis_Fixture(random_model({.rows = 14, .columns = 20, .per_column = 5, .fixed = fixed}, 5)) {
        set_basis(variables_from(1, m), fixed);
        XMI.LSTSLU = XMI.LSTSRI = XMI.LSTSUP = XMI.LSFCZE = true;
        XMI.LKDUMM = 1;
        EXPECT_TRUE(factorize());
    }
};

// The constructor's inversion accounts for two checks, and the two calls here add one each.
TEST(FactorChecks, SoundFactorsPassAfterInversionReinversionAndUpdate) {
    Checked_Basis basis;
    EXPECT_TRUE(basis.factorize(Reason::refactorize));
    EXPECT_TRUE(basis.exchange(basis.n + 9, 9));
    EXPECT_EQ(basis.XMI.LKNTSL, 4);  // the inversion is followed by a trial reinversion
}

TEST(FactorChecks, DamageIsFoundAndLocated) {
    struct Case {
        void (*damage)(Record&);
        void (*check)(Record&);
        const char* finding;
    };
    // Row 1 is pre-triangular and row 8 lies behind the four fixed rows, so both parts are hit.
    // Variable 20 is nonbasic and free, which contradicts a fixed status.
    const Case cases[] = {
        {[](Record& XMI) { XMI.AMAT(XMI.RSTR(8)) = 1e-15; }, Xotslu, "zero elements on the diagonal"},
        {[](Record& XMI) { XMI.BASC(8) = status::nonbasic; }, Xotslu, "Rwcl and Basc are inconsistent"},
        {[](Record& XMI) { XMI.BMAT(XMI.CSTR(XMI.CNTO(8))) *= 2.0; }, Xotslu, "XOUPCL: Pivot not correct"},
        {[](Record& XMI) { XMI.AMAT(XMI.RSTR(1)) *= 2.0; }, Xotslu, "BTRAN pivot not correct"},
        {[](Record& XMI) { XMI.LMAT(XMI.LKLFIL) += 0.5; }, LueqB, "L*U test: Indx="},
        {[](Record& XMI) { XMI.BASC(20) = status::fixed; }, check_basis_status, "Error in Basc/Xmin/Xmax"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.finding);
        // Damage stays in the record, so each case needs a new basis.
        Checked_Basis basis;
        test.damage(basis.XMI);
        test.check(basis.XMI);
        EXPECT_TRUE(basis.XMI.failed());
        EXPECT_TRUE(basis.log().contains(test.finding));
    }
}

}  // namespace
}  // namespace xolner::test
