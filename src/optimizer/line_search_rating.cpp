#include "optimizer/line_search_rating.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "messages/line_store.hpp"
#include "model/variables.hpp"
#include "optimizer/line_search.hpp"

namespace xolner {
namespace {

Search_Class classify(const Xolner_Model_Information& XMI) {
    if (XMI.LSDEGI) return Search_Class::degenerate;
    if (XMI.LSONWL) return XMI.LSMXST ? Search_Class::good_bounded : Search_Class::good_curved;
    if (XMI.RVTHOP > 0.0) {
        if (XMI.LKNWIX > 0) return Search_Class::slow_newton;
        return XMI.LSDOTI ? Search_Class::slow_bounded_basic : Search_Class::slow_no_convergence;
    }
    if (XMI.LKNWIX > 0 || XMI.RVSLOP >= 0.0) return Search_Class::stalled_bad_objective;
    return XMI.LSDOTI ? Search_Class::stalled_bounded_basic : Search_Class::stalled_no_convergence;
}

void count_class(Xolner_Model_Information& XMI, Search_Class rating) {
    XMI.LKLSCL = static_cast<int>(rating);
    XMI.LKBADL = rating <= Search_Class::good_curved ? 0 : XMI.LKBADL + 1;
    if (rating >= Search_Class::stalled_bad_objective) {
        ++XMI.LKSTAL;
    } else if (XMI.RVTHOP > 0.0) {
        XMI.LKSTAL = 0;
    }
}

/// Whether the line search moved nothing, only to take a fixed basic variable out of the basis, for good: the value
/// cannot change in such a search, and there can be only as many of them as there are fixed basic variables.
bool only_removed_fixed_basic(const Xolner_Model_Information& XMI) {
    return XMI.LSMXST && XMI.RVTHOP <= 0.0 && XMI.LJCLCR != 0 && is_basic(XMI, XMI.LJCLCR) && is_fixed(XMI, XMI.LJCLCR);
}

/// An objective that stays above its best value is a sign of noise from the residuals: tighten every tenth time.
/// The best value is that of a point whose rows missed by up to its residual. Once the Newton tolerance has fallen
/// below that residual, a point that holds to the tolerance is not comparable with that one: the tightening may have
/// cost it more than any step gains. The best value is then taken anew from such a point. The count of line searches
/// without progress goes on, so that a solve that makes none still ends; the next progress resets it.
void compare_with_best(Xolner_Model_Information& XMI, double& best, const char* best_label) {
    double& best_residual = XMI.main_loop.best_residual;
    if (XMI.RVOBJO < best) {
        best = XMI.RVOBJO;
        best_residual = XMI.RVGMAX;
        XMI.LKSTL2 = 0;
    } else if (best_residual > XMI.RTNEW && XMI.RVGMAX <= XMI.RTNEW) {
        if (XMI.LOXLNR > 0) {
            to_document(XMI, Spacing::line, "Best value", best, " taken at residual", best_residual,
                        " above RTNEW; taken anew as", XMI.RVOBJO);
        }
        best = XMI.RVOBJO;
        best_residual = XMI.RVGMAX;
    } else if (!XMI.LSDEGI && !only_removed_fixed_basic(XMI) && XMI.RVOBJO > best) {
        if (++XMI.LKSTL2 % 10 != 0) return;
        XMI.RTNEW = std::max(0.1 * XMI.RTNEW, XMI.RTNWMJ);
        if (XMI.LOXLNR > 0) {
            to_document(XMI, Spacing::line, "LKSTL2 increased to", XMI.LKSTL2, " RVOBJO=", XMI.RVOBJO, best_label,
                        best);
            to_document(XMI, Spacing::line, "Rtnew =", XMI.RTNEW);
        }
    }
}

void count_insignificant_change(Xolner_Model_Information& XMI) {
    const bool tracing = std::int64_t{XMI.LORHES} + XMI.LOXLNR > 0;
    if (XMI.RVDFLV <= XMI.RTDFLV) {
        ++XMI.LKNICR;
        if (tracing) to_document(XMI, Spacing::line, "LKNICR increased to", XMI.LKNICR);
    } else if (XMI.LKNICR != 0) {
        XMI.LKNICR = 0;
        if (tracing) to_document(XMI, Spacing::line, "LKNICR reset to zero because of change in objective");
    }
}

/// Whether the change of the objective was markedly different from its linear prediction.
bool step_was_nonlinear(const Xolner_Model_Information& XMI) {
    if (XMI.LSLINR && XMI.LJPHAS == Phase::infeasible) return false;
    const double predicted = XMI.RVSLOP * XMI.RVTHOP;
    return (std::abs(XMI.RVDFLV + predicted) - 0.1f * XMI.RTOBJT) / std::abs(predicted) > XMI.RVNLMX;
}

void trace_relaxation_test(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, "Testing increase of RTNEW. LKONEW=", XMI.LKONEW, " LFONEW=", XMI.LFONEW);
    to_document(XMI, Spacing::line, "        LKSTAL=", XMI.LKSTAL, " LKSTL2=", XMI.LKSTL2, " RVTHOP=", XMI.RVTHOP);
    to_document(XMI, Spacing::line, "        RVDFLV=", XMI.RVDFLV, " RTDFMN=", XMI.RTDFMN, " RTNEW =", XMI.RTNEW);
    to_document(XMI, Spacing::line, "        RTOBJT=", XMI.RTOBJT, " RVSLOP=", XMI.RVSLOP);
}

bool may_relax_newton_tolerance(const Xolner_Model_Information& XMI) {
    const bool gaining = (XMI.LJPHAS == Phase::infeasible && XMI.RVDFLV > XMI.RTNEW) ||
                         (XMI.LJPHAS == Phase::feasible && -XMI.RVSLOP > XMI.RTOBJT);
    return gaining && XMI.LKSTAL + XMI.LKSTL2 <= 0 && (XMI.LKITER > XMI.LKNOUI || XMI.LMSMOD == Mode::slp) &&
           !objective_has_stagnated(XMI);
}

void rate_good_search(Xolner_Model_Information& XMI) {
    XMI.LKONEB = std::max(XMI.LKONEB - 1, 0);
    ++XMI.LKONEW;
    if (XMI.LOXLNR > 1) trace_relaxation_test(XMI);
    if (XMI.RVTHOP > 0.0 && XMI.LKONEW >= XMI.LFONEW) {
        if (may_relax_newton_tolerance(XMI)) XMI.RTNEW = std::min(2.0 * XMI.RTNEW, XMI.RTNWMB);
        if (XMI.LOXLNR > 1) to_document(XMI, Spacing::line, "RTNEW=", XMI.RTNEW);
    }
}

/// A multiplier so large that the smallest residual swamps the objective tolerance: its row's slack should be basic.
/// The request counts the search as a change rather than as slow progress, since a slack that enters gives the next
/// search a new basis. A slack that is basic already cannot enter: the factorization driver then gives the request up
/// and refactorizes, and the search is not credited. In phase 1 the multiplier of a relaxed row is a whole unit of
/// the sum, and a basic slack that holds a residual at the rounding of its row's terms trips the test after every bad
/// search; were each credited, steps that change the sum by a rounding unit would never end the search.
void look_for_very_large_dual(Xolner_Model_Information& XMI) {
    double largest = 0.0;
    int row = 0;
    for (int i = 1; i <= XMI.LJNROW; ++i) {
        if (std::abs(XMI.UM(i)) > largest) {
            largest = std::abs(XMI.UM(i));
            row = i;
        }
    }
    if (largest * XMI.RTNEW > 100.0 * XMI.RTOBJT) {
        XMI.LJCOLI = XMI.LJNSTR + row;
        XMI.LJCLCR = 0;
        XMI.LBINVR = Reason::enter_column;
        XMI.LSDOTI = false;
        if (!is_basic(XMI, XMI.LJCOLI)) XMI.LKNICR = std::max(XMI.LKNICR - 1, 0);
        if (XMI.LOXLNR > 0) {
            to_document(XMI, Spacing::line, "Very Large Dual. The Dual in row", row, " ( = slack", XMI.LJCOLI, ") is",
                        largest);
        }
    } else if (XMI.LOXLNR > 0) {
        to_document(XMI, Spacing::line, "Checking for Very Large Dual. Umax=", largest, " is OK.");
    }
}

void rate_bad_search(Xolner_Model_Information& XMI) {
    if (XMI.LSNEWB) {  // the basis has just been repaired, so give it a chance
        XMI.LJCLCR = 0;
        XMI.LSONDI = false;
        XMI.LSNOUP = true;
        XMI.LKMAXP = std::min(XMI.LKMAXP, XMI.LFMAXP - 2);
        if (XMI.LOXLNR > 0) to_document(XMI, Spacing::line, "Bad linesearch with reinversion failure.");
        return;
    }

    ++XMI.LKONEB;
    XMI.LKONEW = 0;
    if (XMI.LKONEB >= XMI.LFONEB) {
        XMI.LBINVR = XMI.LJCLCR == 0 ? Reason::propose_exchange
                     : XMI.LSDOTI    ? Reason::replace_newton_pivot
                                     : Reason::replace_or_propose;
    }
    if (XMI.RTNEW <= XMI.RTNWMJ && XMI.LKBADL >= 3 * XMI.LFONEB / 2) look_for_very_large_dual(XMI);
    if (XMI.LOXLNR > 0) {
        to_document(XMI, Spacing::line, " Bad search number", I(3, XMI.LKONEB), ". LJCLCR=", I(5, XMI.LJCLCR),
                    " LBINVR=", I(2, XMI.LBINVR));
    }
}

}  // namespace

void Xolsev(Xolner_Model_Information& XMI) {
    count_class(XMI, classify(XMI));
    if (XMI.LJPHAS == Phase::infeasible) compare_with_best(XMI, XMI.RVINFM, " and RVINFM=");
    if (XMI.LJPHAS == Phase::feasible) compare_with_best(XMI, XMI.RVOBJM, " and RVOBJM=");
    // A step that ends at a bound changes the active set, so a small change of the objective is no sign of slow
    // convergence there. A full step of the SLP or SQP subproblem in phase 1 counts as such a step for the choice of
    // mode and basis, but no variable reached a bound in it: were it left out here, a phase 1 that creeps by full steps
    // would never end.
    if (!XMI.LSMXST || XMI.main_loop.full_step_as_bound) count_insignificant_change(XMI);
    if (XMI.LSMXST && XMI.RVTHOP > 0.0) XMI.LSRVNL = step_was_nonlinear(XMI);
    XMI.main_loop.full_step_as_bound = false;

    XMI.LBINVR = Reason::refactorize;
    if (XMI.LSONWL) {
        rate_good_search(XMI);
    } else {
        rate_bad_search(XMI);
    }
}

}  // namespace xolner
