/*
 * Searches the free list for the exchange with the largest weighted pivot, a free column entering
 * for a basic variable. Xomxpv runs one Proposal_Search per call: the scan solves for one column
 * after another in X1 and tries each against the basic variables in the rows that HLP1 lists. The
 * variables chosen go out in LJCOLI and LJCLCR, the pivot and its weight in the returned proposal.
 * LJLSUP carries the place in the list over to the next call, so that successive searches cover
 * different columns.
 */
#include "basis/exchange_proposal.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

class Proposal_Search {
public:
    // The critical variable is saved here because run() zeroes LJCLCR before the scan, and
    // weight_of still needs it.
    explicit Proposal_Search(Xolner_Model_Information& record) : XMI(record), old_critical_(record.LJCLCR) {}

    Exchange_Proposal run() {
        const Stopwatch stopwatch(XMI, XMI.LOINVL > 0);
        XMI.LJCOLI = XMI.LJNIRG = XMI.LJCLCR = 0;
        scan();
        if (XMI.LOINVL > 0) trace_result(stopwatch.seconds());
        return best_;
    }

private:
    void scan() {
        const bool superbasics_only = !XMI.LSTGRN || XMI.LKNSUP > 0;
        const int length = superbasics_only ? XMI.LKNSUP : XMI.LKNNFX;
        const int share = superbasics_only ? std::min(XMI.LKNSUP, XMI.LFNSUP) : XMI.LKNNFX;
        // The list may have shrunk since the last call, and the addition at the end of a scan can
        // also carry LJLSUP past the length.
        if (length < XMI.LJLSUP) XMI.LJLSUP = 0;
        if (XMI.LOINVL > 0) {
            to_document(XMI, Spacing::line, "Xomxpv: Limit=", I(10, length), " LJLSUP=", I(10, XMI.LJLSUP),
                        " LSBDPT=", L(2, XMI.LSBDPT), " I2=", I(10, share));
        }

        for (int scanned = 1; scanned <= share; ++scanned) {
            int position = XMI.LJLSUP + scanned;
            if (position > length) position -= length;
            // A variable at a bound uses up a place of the share, but costs no solve and does not
            // count towards LFNSUP.
            if (!is_between_bounds(XMI, XMI.RGFR(position))) continue;
            if (++examined_ > XMI.LFNSUP) return;
            examine(position);

            // The bar falls from a weighted pivot of about 1100 at the start of the scan to 1.1 at its end.
            constexpr double log_1000 = 6.907755278982137;
            // Halfway through the share the bar is exp(0.1 + 3.45), about 35. A candidate that
            // never clears it is still returned, and the caller judges it.
            if (log_of_best_ > 0.1f + log_1000 * (share - scanned) / share) {
                XMI.LJLSUP = position;
                if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Xomxpv: Accepted. LJLSUP=", I(10, XMI.LJLSUP));
                return;
            }
        }
        XMI.LJLSUP += share;
    }

    /// Tries the column at this position of the free list against every basic variable that it can replace.
    void examine(int position) {
        const int entering = XMI.RGFR(position);
        Xosolj(XMI, entering, XMI.X1, /*x_is_clear=*/examined_ > 1);
        const double least_pivot = least_column_pivot(XMI);
        for (int k = 1; k <= XMI.LKNSOL; ++k) {
            const int row = XMI.HLP1(k);
            const double pivot = std::abs(XMI.X1(row));
            // Clearing comes before the tests that skip a row, since the next solve is told that
            // X1 is clear.
            XMI.X1(row) = 0.0;
            const int leaving = XMI.RWCL(row);
            if (!is_exchangeable(XMI, leaving)) continue;

            const Exchange_Proposal proposal{pivot, weight_of(entering, leaving)};
            if (!(proposal.weighted_pivot() > std::max(best_weighted_pivot_, least_pivot))) continue;
            best_ = proposal;
            best_weighted_pivot_ = proposal.weighted_pivot();
            log_of_best_ = std::log(best_weighted_pivot_);
            XMI.LJCOLI = entering;
            XMI.LJCLCR = leaving;
            XMI.LJINCR = XMI.ROTN(row);
            if (XMI.LOINVL > 1) trace_candidate(position);
        }
    }

    // A slack entering for a variable with VARI zero gets 10 / 10 = 1; with VARI nonzero it gets
    // 10.
    double weight_of(int entering, int leaving) const {
        if (XMI.LSBDPT) return 1.0;
        double weight = is_slack(XMI, entering) || XMI.VARI(entering) == 0 ? 10.0 : 1.0;
        if (XMI.VARI(leaving) == 0) weight /= 10.0;
        return leaving == old_critical_ ? weight * critical_bonus() : weight;
    }

    /// The bonus fades as the bad line searches go on, since the critical variable is then not their cause.
    double critical_bonus() const {
        // An excess of 1, 2 or 3 gives 5, 2.5 or 1.25. From 4 on the bonus stays 1, as 10 / 16
        // would turn it into a penalty.
        const int excess = XMI.LKONEB - XMI.LFONEB;
        if (excess <= 0) return 10.0;
        return excess < 4 ? 10.0 / (1 << excess) : 1.0;
    }

    void trace_candidate(int position) const {
        if (XMI.LSBDPT) {
            to_document(XMI, Spacing::line, "Xomxpv: I3=", I(10, examined_), " I=", I(10, position),
                        " Pivot1=", E(15, 8, best_weighted_pivot_));
        } else {
            to_document(XMI, Spacing::line, "Xomxpv: I3=", examined_, " I=", position,
                        " pivot1=", best_weighted_pivot_);
        }
    }

    void trace_result(double seconds) const {
        if (XMI.LJCOLI == 0) {
            to_document(XMI, Spacing::line, "In Xomxpv: No basis change.");
        } else {
            to_document(XMI, Spacing::line, "In Xomxpv: Critical column", I(5, XMI.LJCLCR), " leaves the basis");
            to_document(XMI, Spacing::line, "Column", I(5, XMI.LJCOLI), " is a basis candidate.",
                        " Pivot=", E(15, 7, best_.pivot), " pivadj=", F(5, 1, best_.weight));
        }
        to_document(XMI, Spacing::line, "Time in Xomxpv:", F(8, 3, seconds),
                    " Seconds. Column updates:", I(5, examined_));
    }

    Xolner_Model_Information& XMI;
    const int old_critical_;
    Exchange_Proposal best_;
    double best_weighted_pivot_ = 0.1;
    // Lies below every bar, so the scan cannot stop before it has a candidate.
    double log_of_best_ = -100.0;
    int examined_ = 0;
};

}  // namespace

double least_column_pivot(const Xolner_Model_Information& XMI) {
    // The floor is RTPIIR itself until RTMXUC exceeds 1 / Root_Epsilon, and then grows in
    // proportion to RTMXUC.
    return std::max(XMI.RTMXUC * XMI.Root_Epsilon, 1.0) * XMI.RTPIIR;
}

Exchange_Proposal Xomxpv(Xolner_Model_Information& XMI) {
    return Proposal_Search(XMI).run();
}

}  // namespace xolner
