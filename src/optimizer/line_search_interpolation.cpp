// The second phase of the line search: parabolas through three feasible points.

#include <algorithm>
#include <cmath>
#include <utility>

#include "basis/ratio_tests.hpp"
#include "messages/error_reports.hpp"
#include "optimizer/curved_step_limit.hpp"
#include "optimizer/line_search.hpp"
#include "optimizer/line_searcher.hpp"
#include "optimizer/step_kernels.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

constexpr int special_mode_in_second_phase = 154;  // system error

struct Step_Range {
    double Thmth1;  // the shortest step to try next
    double Th3alf;  // the longest
};

Step_Range next_step_range(const Xolner_Model_Information& XMI, double expansion) {
    const auto longest_from = [&](double step) { return std::min(expansion * step, std::sqrt(XMI.RVTHHI * step)); };
    if (const double best = XMI.RVTHOP; best != 0.0) {
        return {std::min(0.9 * best, std::max(std::sqrt(XMI.RVTHM1 * best), XMI.RVTHM1)), longest_from(best)};
    }

    // The origin is still the best point: go by the other steps.
    const double t1 = XMI.RVTHE1, t2 = XMI.RVTHE2, t3 = XMI.RVTHE3;
    const double nearest = t1 == 0.0 ? std::min(t2, t3) : std::min(t1, t2 == 0.0 ? t3 : t2);
    return {0.9 * nearest, longest_from(std::max({t1, t2, t3}))};
}

}  // namespace

/// Shortens a step at which the Newton iterations have failed, or tries new factors after repeated failures.
Line_Searcher::Stage Line_Searcher::recover_second() {
    if (std::exchange(XMI.Function_Error, false) || XMI.RVTHE3 < XMI.RVTHE1) return end_badly();
    ++Nfail;
    if (Nfail > 2 && XMI.RVTHE3 == XMI.RVTHIN) return end_badly();
    if (Nfail > 1 && XMI.RVTHIN != XMI.RVTHE1) return refactorize_at_base();

    const double step = std::max(std::sqrt(XMI.RVTHOP * XMI.RVTHE3),
                                 XMI.RVTHIN + 0.24f * (XMI.RVTHE3 - XMI.RVTHIN) / std::max(XMI.RVMRAT, 0.5));
    if (!(step > 0.0)) return end_badly();  // nothing has improved on the origin, and the factors are older still
    XMI.RVTHE3 = step;
    XMI.RVTHMX = 0.9f * step;
    Expfac = std::max(std::sqrt(std::sqrt(initial_expansion())), step / XMI.RVTHE1);
    const double span = XMI.RVTHE2 - XMI.RVTHE1;
    Xostpc(XMI, XMI.XSOL, XMI.X1, XMI.X2, (XMI.RVTHE2 - step) / span, (step - XMI.RVTHE1) / span);
    return Stage::trial;
}

Line_Searcher::Stage Line_Searcher::judge_second() {
    if (XMI.LSONDS) {
        Xosyse(XMI, special_mode_in_second_phase);
        return Stage::aborted;
    }
    if (F3 < XMI.RVOBJO) {
        if (const auto end = record_improvement(second_phase_errors)) return *end;
    }
    if (F3 > XMI.RVOBJA && XMI.RVTHE3 < XMI.RVTHOP) {
        trace(1, "Poor objective between initial and optimal points. Turn special on");
        request_special_search(XMI);
        return Stage::finished;
    }
    XMI.RVTHMX *= 0.9f;
    sort_points();
    if (Maxopt && critical_is_basic(XMI)) return Stage::finished;

    if (!fit_three_points()) return Stage::finished;
    if (XMI.RVTHNW > XMI.RVTHMX) Xomxst(XMI, Path_Data::three_points);
    if (XMI.failed()) return Stage::aborted;

    const double next = XMI.RVTHNW;
    const double d1 = next - XMI.RVTHE1, d2 = next - XMI.RVTHE2, d3 = next - XMI.RVTHE3;
    const double predicted =
        -(F1 * XMI.RVTD23 * d2 * d3 + F2 * XMI.RVTD31 * d3 * d1 + F3 * XMI.RVTD12 * d2 * d1) / XMI.RVTDPR;
    XMI.RVDOBE = XMI.RVOBJO - predicted;
    if (XMI.LOONED >= 2) Xonedp();

    const bool must_go_on = XMI.LJCLCR != 0 && is_maximal(next) && heads_for_bound();
    if (!must_go_on && is_good_enough()) return Stage::finished;
    return trusts_next_step() ? try_interpolated_step() : refactorize_at_trial();
}

/// Puts the new point in its place, so that RVTHE2 <= RVTHE1 <= RVTHE3.
void Line_Searcher::sort_points() {
    if (!(XMI.RVTHE3 < XMI.RVTHE1)) return;
    std::swap(XMI.RVTHE1, XMI.RVTHE3);
    std::swap(F1, F3);
    Xoswpl(XMI, XMI.X1, XMI.XSOL);
    Xostpe(XMI, XMI.XSOL, XMI.X1, XMI.DIR, XMI.RVTHE3);

    if (!(XMI.RVTHE1 < XMI.RVTHE2)) return;
    std::swap(XMI.RVTHE1, XMI.RVTHE2);
    std::swap(F1, F2);
    Xoswpl(XMI, XMI.X1, XMI.X2);
}

void Line_Searcher::set_step_differences() {
    XMI.RVTD12 = XMI.RVTHE1 - XMI.RVTHE2;
    XMI.RVTD23 = XMI.RVTHE2 - XMI.RVTHE3;
    XMI.RVTD31 = XMI.RVTHE3 - XMI.RVTHE1;
}

/// Proposes RVTHNW, the minimum of the parabola within the range allowed. Returns false when the search has to end.
bool Line_Searcher::fit_three_points() {
    const double t1 = XMI.RVTHE1;
    const double t2 = XMI.RVTHE2;
    const double t3 = XMI.RVTHE3;
    const double origin = XMI.RVTHAD;
    set_step_differences();
    XMI.RVTDPR = XMI.RVTD12 * XMI.RVTD23 * XMI.RVTD31;
    if (XMI.RVTDPR == 0.0) {
        to_document(XMI, Spacing::line, "RVTHE1=", t1 + origin, " RVTHE2=", t2 + origin, " and RVTHE3=", t3 + origin);
        return false;
    }
    const auto [Thmth1, Th3alf] = next_step_range(XMI, Expfac);
    XMI.LJCLCR = 0;

    const double term1 = F1 * XMI.RVTD23, term2 = F2 * XMI.RVTD31, term3 = F3 * XMI.RVTD12;
    const double concavity = -(term1 + term2 + term3);
    if (concavity > -XMI.RTEPS0 * (std::abs(term1) + std::abs(term2) + std::abs(term3))) {
        trace(1, "Parabola too flat: F1=", F1, " F2=", F2, " F3=", F3);
        trace(1, "RVTHE1=", t1 + origin, " RVTHE2=", t2 + origin, " RVTHE3=", t3 + origin);
        if (XMI.RVTHOP == t1) return false;
        if (F2 > F3) {
            XMI.RVTHNW = Th3alf;
            return true;
        }
        ++Ninc;
        trace(1, "Interp increased to", Ninc);
        if (Ninc > 2) return false;
        XMI.RVTHNW = Thmth1;
        return true;
    }

    const double Denom2 = 2.0 * concavity;
    const double Nomi =
        -(F1 * (square(t2) - square(t3)) + F2 * (square(t3) - square(t1)) + F3 * (square(t1) - square(t2)));
    trace(2, "Parabola data: Denom2=", Denom2, " and Nomi  =", Nomi);
    trace(2, "Th3alf=", Th3alf, " Thmth1=", Thmth1, " and RVTHAD=", origin);
    if (Th3alf * Denom2 >= Nomi) {
        XMI.RVTHNW = Th3alf;
    } else if (Thmth1 * Denom2 <= Nomi) {
        XMI.RVTHNW = Thmth1;
    } else {
        XMI.RVTHNW = Nomi / Denom2;
    }
    return true;
}

/// Predicts the basic variables at RVTHNW from all three points, and drops the point on the far side of the middle one.
Line_Searcher::Stage Line_Searcher::try_interpolated_step() {
    const double next = XMI.RVTHNW;
    // Ties can lead away from the best point, which must stay among the three to be returned to.
    if (XMI.RVTHOP == (next > XMI.RVTHE1 ? XMI.RVTHE2 : XMI.RVTHE3)) return Stage::finished;

    if (next > XMI.RVTHE1) {
        XMI.RVTHM1 = std::max(XMI.RVTHM1, XMI.RVTHE2);
        const double dropped = XMI.RVTHE2;
        XMI.RVTHE2 = XMI.RVTHE1;
        XMI.RVTHE1 = XMI.RVTHE3;
        XMI.RVTHE3 = dropped;
        F2 = F1;
        F1 = F3;
        Xorotl(XMI, XMI.X2, XMI.X1, XMI.XSOL);
    } else {
        XMI.RVTHHI = XMI.RVTHE3;
    }

    set_step_differences();
    const double d1 = next - XMI.RVTHE1, d2 = next - XMI.RVTHE2, d3 = next - XMI.RVTHE3;
    Xostpd(XMI, XMI.XSOL, XMI.X1, XMI.X2, -d2 * d3 / (XMI.RVTD12 * XMI.RVTD31), -d1 * d3 / (XMI.RVTD12 * XMI.RVTD23),
           -d1 * d2 / (XMI.RVTD31 * XMI.RVTD23));
    XMI.RVTHE3 = next;
    return Stage::trial;
}

}  // namespace xolner
