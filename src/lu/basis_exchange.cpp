/*
 * Exchanges the codes of two variables in BASC, after three checks that each write a line to the
 * document and raise their own system error.
 */
#include "lu/basis_exchange.hpp"

#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int entering_is_basic = 984;
constexpr int leaving_cannot_leave = 985;
constexpr int entering_is_frozen = 987;

}  // namespace

void Xobchn(Xolner_Model_Information& XMI, int entering, int leaving) {
    if (XMI.BASC(leaving) != status::basic) {
        to_document(XMI, Spacing::line, "** Error in Xobchn. Leaving column", leaving, " has Basc=", XMI.BASC(leaving));
        return Xosyse(XMI, leaving_cannot_leave);
    }
    if (XMI.BASC(entering) > status::nonbasic) {
        to_document(XMI, Spacing::line, "** Error in Xobchn. Entering column", entering,
                    " has Basc=", XMI.BASC(entering));
        return Xosyse(XMI, entering_is_basic);
    }
    // Columns after LJNSTR are slacks: with LJNSTR = 10, column 12 is the slack of row 2.
    if (entering > XMI.LJNSTR && XMI.FZSL(entering - XMI.LJNSTR) == 1) {
        to_document(XMI, Spacing::line, "** Error in Xobchn. Entering column", entering, " is a frozen slack");
        return Xosyse(XMI, entering_is_frozen);
    }
    XMI.BASC(entering) = status::basic;
    // A variable whose bounds are exactly equal leaves as fixed, which keeps it distinct from the
    // other nonbasic ones.
    XMI.BASC(leaving) = XMI.XMIN(leaving) == XMI.XMAX(leaving) ? status::fixed : status::nonbasic;
}

}  // namespace xolner
