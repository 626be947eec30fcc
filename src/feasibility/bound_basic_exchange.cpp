#include "feasibility/bound_basic_exchange.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "basis/column_norms.hpp"
#include "feasibility/basis_renewal.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

bool at_bound(const Xolner_Model_Information& XMI, int column) {
    const double x = XMI.XSOL(column);
    return std::min(XMI.XMAX(column) - x, x - XMI.XMIN(column)) <= std::max(std::abs(x), 1.0) * XMI.RTBNDI;
}

int count_basics_at_bound(const Xolner_Model_Information& XMI) {
    int count = 0;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        if (at_bound(XMI, XMI.RWCL(XMI.RNTO(position)))) ++count;
    }
    return count;
}

// The next three work on the column that has been solved into NWK2, whose nonzero rows are listed in HLP1.

double norm_of_solved_column(const Xolner_Model_Information& XMI) {
    double norm = 1.0;
    for (int k = 1; k <= XMI.LKNSOL; ++k) norm += square(XMI.NWK2(XMI.HLP1(k)));
    return norm;
}

// Sets LJCLCR, LJINCR and RVFPIV to the basic variable at a bound that has the largest acceptable pivot, if any has.
bool find_leaving_variable(Xolner_Model_Information& XMI) {
    double best = std::max(XMI.RTMXUC * XMI.Root_Epsilon, 1.0) * XMI.RTPIIR;
    XMI.LJCLCR = 0;
    for (int k = 1; k <= XMI.LKNSOL; ++k) {
        const int row = XMI.HLP1(k);
        const int basic = XMI.RWCL(row);
        const double pivot = std::abs(XMI.NWK2(row));
        if (pivot > best && XMI.BASC(basic) == status::basic && at_bound(XMI, basic)) {
            XMI.LJCLCR = basic;
            XMI.LJINCR = XMI.ROTN(row);
            XMI.RVFPIV = best = pivot;
        }
    }
    return XMI.LJCLCR != 0;
}

// Zeroes a sparse column, and tells whether it did. The next solve clears a dense one faster.
bool clear_solved_column(Xolner_Model_Information& XMI) {
    if (XMI.LKNSOL >= XMI.LJNROW / 3) return false;
    for (int k = 1; k <= XMI.LKNSOL; ++k) XMI.NWK2(XMI.HLP1(k)) = 0.0;
    return true;
}

// The norms up to the last column that entered belong to an earlier basis.
void renew_norms(Xolner_Model_Information& XMI, int last_column) {
    if (!XMI.LSLINR) {
        XMI.ANRM.fill(unknown_norm, last_column);
        return;
    }
    bool clean = false;
    for (int column = 1; column <= last_column; ++column) {
        if (XMI.BASC(column) != status::nonbasic) continue;
        XMI.ANRM(column) = Xoancp(XMI, column, clean);
        clean = true;
    }
}

}  // namespace

int Xomxbs(Xolner_Model_Information& XMI) {
    const Stopwatch stopwatch(XMI, XMI.LOINVL > 0);
    // During the scan the factorization driver neither updates the norms nor adapts its pivot tolerance.
    const bool with_norms = XMI.LSANRM;
    XMI.LSANRM = false;
    XMI.LSUPSC = true;

    const int basics_at_bound = count_basics_at_bound(XMI);
    if (XMI.LOINVL > 0) to_document(XMI, Spacing::line, "Number of Basics at bound in Xomxbs =", I(6, basics_at_bound));

    int exchanges = 0;
    int solved_columns = 0;
    int last_entered = 0;
    bool clean = false;
    for (int column = 1; column <= XMI.LJNCOL && (with_norms || exchanges < basics_at_bound); ++column) {
        if (XMI.BASC(column) != status::nonbasic) continue;
        const bool may_enter = !at_bound(XMI, column);
        if (!may_enter && !with_norms) continue;

        ++solved_columns;
        Xosolj(XMI, column, XMI.NWK2, clean);
        if (with_norms) XMI.ANRM(column) = norm_of_solved_column(XMI);
        if (!may_enter || !find_leaving_variable(XMI)) {
            clean = clear_solved_column(XMI);
            continue;
        }

        ++exchanges;
        XMI.RTPIIR = XMI.RTPIVR;
        XMI.LJCOLI = column;
        XMI.LBINVR = Reason::exchange;
        Xoinv1(XMI);
        if (factorization_failed(XMI)) return exchanges;
        last_entered = column;
        clean = false;
    }

    XMI.LSANRM = with_norms;
    if (with_norms) renew_norms(XMI, last_entered);
    XMI.LSUPSC = false;
    if (XMI.LOINVL > 0) {
        to_document(XMI, Spacing::line, "Time in Xomxbs:", F(8, 3, stopwatch.seconds()), " Seconds",
                    ". Updated columns =", I(6, solved_columns));
        to_document(XMI, Spacing::line, X(33), "Basis Changes   =", I(6, exchanges));
    }
    return exchanges;
}

}  // namespace xolner
