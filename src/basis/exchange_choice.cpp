#include "basis/exchange_choice.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "basis/degeneracy.hpp"
#include "basis/exchange_proposal.hpp"
#include "basis/pricing.hpp"
#include "core/vector_printers.hpp"
#include "lu/basis_exchange.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

/// An exchange with a larger pivot than this makes the basis better.
constexpr double improving_pivot = 1.05f;

// System errors; neither is fatal.
constexpr int no_candidates = 1;
constexpr int no_critical_variable = 2;

template <class... Items>
void trace(Xolner_Model_Information& XMI, const Items&... items) {
    if (XMI.LOINVL > 0) to_document(XMI, Spacing::line, items...);
}

void trace_leaving(Xolner_Model_Information& XMI) {
    if (XMI.LOINVL <= 0) return;
    trace(XMI, "Critical column", I(6, XMI.LJCLCR), " leaves the basis. Value=", E(15, 7, XMI.XSOL(XMI.LJCLCR)));
}

void trace_entering(Xolner_Model_Information& XMI, double pivot) {
    if (XMI.LOINVL <= 0) return;
    if (XMI.LJCOLI == 0) return trace(XMI, "No immediate basis candidate.");
    trace(XMI, "Column", I(6, XMI.LJCOLI), " is a basis candidate.", " Pivot=", E(15, 7, pivot),
          " Value=", E(15, 7, XMI.XSOL(XMI.LJCOLI)));
}

void record_exchange(Xolner_Model_Information& XMI, double pivot) {
    Xobchn(XMI, XMI.LJCOLI, XMI.LJCLCR);
    XMI.RVFPIV = pivot;
}

void trace_exchange(Xolner_Model_Information& XMI) {
    if (XMI.failed()) return;
    trace_leaving(XMI);
    trace_entering(XMI, XMI.RVFPIV);
}

/// The critical variable has to leave the basis: finds a column to take its place, in its row of the tableau.
class Critical_Replacement {
public:
    explicit Critical_Replacement(Xolner_Model_Information& record)
        : XMI(record), critical_(record.LJCLCR), reason_(record.LBINVR) {}

    bool run() {
        if (!request_is_sound()) return false;
        if (!is_basic(XMI, critical_)) {
            if (reason_ == Reason::replace_or_propose && take_proposal()) return accept();
            XMI.LSI15F = true;
            return false;
        }

        form_pivot_row();
        if (XMI.failed()) return false;
        XMI.LJCOLI = XMI.LJNIRG = 0;
        const bool trusts_tangent = reason_ != Reason::replace_and_invert && reason_ != Reason::replace_or_propose;
        if (trusts_tangent && !tangent_agrees_with_row() && gives_up_on_disagreement()) return false;

        choose_among_free_columns();
        if (reason_ == Reason::replace_or_propose && pivot_ <= improving_pivot && !take_proposal()) {
            if (XMI.LJPHAS != Phase::newton) XMI.LSDOTI = true;
            XMI.LSI15F = true;
            return false;
        }
        if (reason_ == Reason::replace_newton_pivot && XMI.RTPIVB > 0.0 && pivot_ <= XMI.RTPIVA) {
            XMI.RTPIVN = 1.1 * XMI.RTPIVB;
            trace(XMI, "RTPIVN increased to", XMI.RTPIVN);
            return false;
        }
        return accept();
    }

private:
    bool request_is_sound() const {
        if (!XMI.LSTGRN && XMI.LKNSUP == 0) {
            Xosyse(XMI, no_candidates, Severity::warning);
            return false;
        }
        if (critical_ == 0) {
            trace(XMI, "Lbinvr=", reason_, " but no critical variable.");
            Xosyse(XMI, no_critical_variable, Severity::warning);
            return false;
        }
        return true;
    }

    int candidate_count() const { return XMI.LSTGRN ? XMI.LKNNFX : XMI.LKNSUP; }

    /// Leaves minus the critical variable's row of the inverse in X2, and its row of the tableau in X1.
    void form_pivot_row() {
        tangent_pivot_ = XMI.X2(critical_);
        XMI.X1(critical_) = -1.0;
        Xobtrl(XMI, XMI.X1, XMI.X2, critical_);
        if (XMI.failed()) return;
        if (XMI.LSANFL) {
            Xoprcb(XMI, XMI.X1, XMI.X2);
        } else {
            Xoprc1(XMI, XMI.X1, XMI.X2, XMI.RGFR, 1, candidate_count());
        }
        XMI.LKX1RW = XMI.LSANFL ? XMI.LKNNFX : candidate_count();
        XMI.LSX2WG = true;

        trace_leaving(XMI);
        if (XMI.LOINVL > 4) {
            trace(XMI, "The updated row:");
            Xopvrl(XMI, XMI.X1);
        }
        if (XMI.LOINVL > 5) Xopvjl(XMI, XMI.RGFR);
    }

    /// The rate at which the critical variable moves along the direction is known twice: from the forward solve for the
    /// tangent, and from its row. When the two differ, the rate that made it critical was mostly rounding error.
    bool tangent_agrees_with_row() const {
        double row_pivot = 0.0;
        for (int k = 1; k <= XMI.LKNSUP; ++k) row_pivot -= XMI.DIR(k) * XMI.X1(XMI.RGFR(k));
        const double ratio =
            std::abs(tangent_pivot_) <= 0.01 * std::abs(row_pivot) ? 100.0 : row_pivot / tangent_pivot_;
        trace(XMI, "LJCLCR=", critical_, " Oldpiv=", tangent_pivot_);
        trace(XMI, "Newpiv=", row_pivot, " Ratio=", ratio);
        return !(std::abs(ratio - 1.0) > 0.01f);
    }

    bool gives_up_on_disagreement() const {
        if (reason_ == Reason::replace_critical && (is_fixed(XMI, critical_) || XMI.LSDEGI)) {
            ignore_pivots_up_to(std::abs(tangent_pivot_));
            return true;
        }
        if (reason_ == Reason::replace_newton_pivot && XMI.RTPIVB > 0.0) {
            XMI.RTPIVN = 2.0 * XMI.RTPIVB;
            trace(XMI, "RTPIVN defined as", XMI.RTPIVN);
            return true;
        }
        if (XMI.RVTHOP > 0.0) return true;
        trace(XMI, "Warning **** LJCLCR=", critical_);
        return false;
    }

    /// Has the ratio tests of this degenerate point pass over such pivots.
    void ignore_pivots_up_to(double magnitude) const {
        XMI.LSDEGI = true;
        XMI.LKDEGI = 0;
        XMI.RTPIVM = 2.0 * magnitude;
        trace(XMI, "RTPIVM increased to", E(18, 10, XMI.RTPIVM));
    }

    /// The largest pivot wins until the pivots are good enough; then the variable farthest from its bounds does.
    void choose_among_free_columns() {
        const double good_enough = XMI.LSDEGI ? double{0.1f} : 1.0;
        double best_distance = 0.0;
        for (int k = 1; k <= candidate_count(); ++k) {
            const int j = XMI.RGFR(k);
            if (XMI.LSTGRN && !is_between_bounds(XMI, j)) continue;
            const double pivot = std::abs(XMI.X1(j));
            const double distance = distance_to_bound(XMI, j);
            const bool both_good = pivot_ > good_enough && pivot > good_enough;
            if (both_good ? distance > best_distance : pivot > pivot_) {
                XMI.LJCOLI = j;
                XMI.LJNIRG = k;
                pivot_ = pivot;
                best_distance = distance;
            }
        }
        trace_entering(XMI, pivot_);
    }

    /// Looks for any exchange that improves the basis, in place of the one asked for.
    bool take_proposal() {
        const Exchange_Proposal proposal = Xomxpv(XMI);
        XMI.LKX1RW = 0;
        XMI.LSX2WG = false;
        pivot_ = proposal.pivot;
        return proposal.weighted_pivot() > improving_pivot;
    }

    bool accept() {
        if (pivot_ >= improving_pivot) XMI.LKONEB = std::max(XMI.LKONEB - 1, 0);
        if (!(pivot_ > XMI.RTPIVA) && !fall_back_on_slack()) return false;
        record_exchange(XMI, pivot_);
        return true;
    }

    /// The slacks' pivots are the row of the inverse itself, so one of them is large unless all are basic or frozen.
    bool fall_back_on_slack() {
        pivot_ = XMI.RTPIVA;
        XMI.LJCOLI = XMI.LJNIRG = 0;
        for (int row = 1; row <= XMI.LJNROW; ++row) {
            const int slack = XMI.LJNSTR + row;
            if (XMI.FZSL(row) == 0 && !is_basic(XMI, slack) && std::abs(XMI.X2(row)) > pivot_) {
                pivot_ = std::abs(XMI.X2(row));
                XMI.LJCOLI = slack;
                XMI.X1(slack) = -XMI.X2(row);
            }
        }
        XMI.LSNEWB = true;

        const bool after_ratio_test = reason_ == Reason::replace_critical;
        if (XMI.LJCOLI != 0) {
            if (after_ratio_test && is_fixed(XMI, XMI.LJCOLI)) {
                ignore_pivots_up_to(std::max(std::abs(tangent_pivot_), XMI.RTPIVM));
            }
            trace_entering(XMI, pivot_);
            return true;
        }
        if (after_ratio_test) {
            ignore_pivots_up_to(std::abs(tangent_pivot_));
        } else if (XMI.LJPHAS != Phase::newton) {
            XMI.LSDOTI = true;
            XMI.RTNEW = std::max({0.01f * XMI.RTNEW, 0.5 * XMI.RVGMAX, XMI.RTNWMJ});
        }
        return false;
    }

    Xolner_Model_Information& XMI;
    const int critical_;
    const Reason reason_;
    double tangent_pivot_ = 0.0;  // the critical variable's element of the tangent
    double pivot_ = 0.0;          // the magnitude of the pivot of LJCOLI
};

void take_callers_exchange(Xolner_Model_Information& XMI) {
    Xobchn(XMI, XMI.LJCOLI, XMI.LJCLCR);
    if (XMI.LSDEGI && !XMI.failed()) Xotsdg(XMI, XMI.LJCOLI, /*lookup=*/true, /*exact=*/true);
    trace_exchange(XMI);
}

bool improve_basis(Xolner_Model_Information& XMI) {
    const Exchange_Proposal proposal = Xomxpv(XMI);
    // After bad pivots in phase 0, an exchange has to make up for all of them.
    const bool too_little_gain =
        XMI.LSBDPT ? std::log(proposal.pivot) + XMI.RVLPIV <= 0.05f : proposal.weighted_pivot() <= improving_pivot;
    const bool refused = proposal.pivot <= XMI.RTPIVA || too_little_gain;
    // A large gain suggests that there is more to be had, so LKMAXP makes the next proposal due at once.
    if (refused || proposal.weighted_pivot() <= 5.0) {
        XMI.LKMAXP = 0;
    } else if (!XMI.LSONDI) {
        XMI.LKMAXP = XMI.LFMAXP;
    }
    XMI.LSONDI = false;
    if (refused) {
        XMI.LSI15F = true;
        return false;
    }
    record_exchange(XMI, proposal.pivot);
    trace_exchange(XMI);
    return true;
}

/// LJCOLI has to enter the basis: the structural variable with the largest pivot makes way.
bool make_way_for_column(Xolner_Model_Information& XMI) {
    Xosolj(XMI, XMI.LJCOLI, XMI.X1, /*x_is_clear=*/false);
    double pivot = least_column_pivot(XMI);
    XMI.LJCLCR = 0;
    for (int k = 1; k <= XMI.LKNSOL; ++k) {
        const int row = XMI.HLP1(k);
        if (is_exchangeable(XMI, XMI.RWCL(row)) && std::abs(XMI.X1(row)) > pivot) {
            pivot = std::abs(XMI.X1(row));
            XMI.LJCLCR = XMI.RWCL(row);
            XMI.LJINCR = XMI.ROTN(row);
        }
    }
    if (XMI.LJCLCR == 0) return false;
    record_exchange(XMI, pivot);
    trace_exchange(XMI);
    return true;
}

}  // namespace

bool choose_exchange(Xolner_Model_Information& XMI) {
    switch (XMI.LBINVR) {
        case Reason::replace_and_invert:
        case Reason::replace_critical:
        case Reason::replace_or_propose:
        case Reason::replace_by_update:
        case Reason::replace_newton_pivot: return Critical_Replacement(XMI).run();
        case Reason::exchange_and_invert:
        case Reason::exchange:
        case Reason::exchange_after_step:
        case Reason::exchange_by_update: take_callers_exchange(XMI); return true;
        case Reason::propose_exchange: return improve_basis(XMI);
        case Reason::enter_column: return make_way_for_column(XMI);
        default: return true;
    }
}

}  // namespace xolner
