#include "feasibility/bound_basic_exchange.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "basis/column_norms.hpp"
#include "basis/exchange_proposal.hpp"
#include "feasibility/basis_renewal.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

bool is_near_bound(const Xolner_Model_Information& XMI, int column) {
    return distance_to_bound(XMI, column) <= std::max(std::abs(XMI.XSOL(column)), 1.0) * XMI.RTBNDI;
}

int count_basics_at_bound(const Xolner_Model_Information& XMI) {
    int count = 0;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        if (is_near_bound(XMI, XMI.RWCL(XMI.RNTO(position)))) ++count;
    }
    return count;
}

// The next two work on the column that has been solved into NWK2, whose nonzero rows are listed in HLP1.

/// Sets LJCLCR, LJINCR and RVFPIV to the basic variable at a bound that has the largest acceptable pivot, if any has.
bool find_leaving_variable(Xolner_Model_Information& XMI) {
    double best = least_column_pivot(XMI);
    XMI.LJCLCR = 0;
    for (int k = 1; k <= XMI.LKNSOL; ++k) {
        const int row = XMI.HLP1(k);
        const int basic = XMI.RWCL(row);
        const double pivot = std::abs(XMI.NWK2(row));
        if (pivot > best && XMI.BASC(basic) == status::basic && is_near_bound(XMI, basic)) {
            XMI.LJCLCR = basic;
            XMI.LJINCR = XMI.ROTN(row);
            XMI.RVFPIV = best = pivot;
        }
    }
    return XMI.LJCLCR != 0;
}

/// Zeroes a sparse column, and tells whether it did. The next solve clears a dense one faster.
bool clear_solved_column(Xolner_Model_Information& XMI) {
    if (XMI.LKNSOL >= XMI.LJNROW / 3) return false;
    for (int k = 1; k <= XMI.LKNSOL; ++k) XMI.NWK2(XMI.HLP1(k)) = 0.0;
    return true;
}

/// The norms up to the last column that entered belong to an earlier basis.
void renew_norms(Xolner_Model_Information& XMI, int last_column) {
    if (!XMI.LSLINR) {
        XMI.ANRM.fill(unknown_norm, last_column);
        return;
    }
    bool work_is_clear = false;
    for (int column = 1; column <= last_column; ++column) {
        if (XMI.BASC(column) != status::nonbasic) continue;
        XMI.ANRM(column) = Xoancp(XMI, column, work_is_clear);
        work_is_clear = true;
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
    bool work_is_clear = false;
    for (int column = 1; column <= XMI.LJNCOL && (with_norms || exchanges < basics_at_bound); ++column) {
        if (XMI.BASC(column) != status::nonbasic) continue;
        const bool may_enter = !is_near_bound(XMI, column);
        if (!may_enter && !with_norms) continue;

        ++solved_columns;
        Xosolj(XMI, column, XMI.NWK2, work_is_clear);
        if (with_norms) XMI.ANRM(column) = weight_of_solved_column(XMI);
        if (!may_enter || !find_leaving_variable(XMI)) {
            work_is_clear = clear_solved_column(XMI);
            continue;
        }

        ++exchanges;
        XMI.RTPIIR = XMI.RTPIVR;
        XMI.LJCOLI = column;
        XMI.LBINVR = Reason::exchange;
        Xoinv1(XMI);
        if (factorization_failed(XMI)) return exchanges;
        last_entered = column;
        work_is_clear = false;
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
