#include "basis/ratio_tests.hpp"

#include <algorithm>
#include <cmath>

#include "core/vector_printers.hpp"
#include "messages/line_store.hpp"
#include "model/bound_placement.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

/// Whether `bound` is the true infinity of a side of a row without a bound, which the step tests meet at the range of
/// the variables. The feasibility phase, which drops nothing, meets the true infinity itself, and so does the
/// objective.
bool meets_range_for(const Xolner_Model_Information& XMI, int variable, double bound) {
    return is_true_infinity(XMI, bound) && XMI.LJPHAS != Phase::newton && !is_objective(XMI, variable);
}

/// The bound that a variable moves towards.
struct Bound_Ahead {
    double value;
    double relaxed_distance;  // the distance to where the tests stop it, plus the variable's tolerance
};

inline Bound_Ahead bound_ahead(const Xolner_Model_Information& XMI, int variable, double rate) {
    // The sign of the rate is as good as random, so it picks from a pair where a branch would be mispredicted.
    const double x = XMI.XSOL(variable);
    const double lower = XMI.XMIN(variable);
    const double upper = XMI.XMAX(variable);
    const double distances[] = {x - step_limit(XMI, variable, lower), step_limit(XMI, variable, upper) - x};
    const bool rising = rate >= 0.0;
    return {rising ? upper : lower, distances[rising] + XMI.CLMX(variable)};
}

// Traces

void trace_point(Xolner_Model_Information& XMI) {
    if (XMI.LOSTPM <= 1) return;
    Xopvrl(XMI, XMI.XMIN);
    Xopvrl(XMI, XMI.XSOL);
    Xopvrl(XMI, XMI.XMAX);
}

void trace_blocking_variable(Xolner_Model_Information& XMI, int variable, const char* kind, double rate, double bound) {
    to_document(XMI, Spacing::line, "Variable", I(6, variable), " with value=", E(18, 10, XMI.XSOL(variable)), kind);
    to_document(XMI, Spacing::line, X(18), "tangent=", E(18, 10, rate), " Clmx=", E(11, 4, XMI.CLMX(variable)));
    to_document(XMI, Spacing::line, X(16), "and bound=", E(18, 10, bound));
}

void trace_candidate(Xolner_Model_Information& XMI, const char* kind, double rate, double step) {
    trace_blocking_variable(XMI, XMI.LJCLCR, kind, rate, XMI.RVBDCR);
    to_document(XMI, Spacing::line, X(7), "reduces the step to", E(18, 10, step));
}

void trace_initial_step(Xolner_Model_Information& XMI, double min_pivot) {
    to_document(XMI, Spacing::line, "In Xomxsb.  Minpiv=", E(16, 8, min_pivot), " RTMXUC=", E(16, 8, XMI.RTMXUC));
    to_document(XMI, Spacing::line, "Initial steplength=", E(16, 8, XMI.RVTHMX),
                " and critical column=", I(6, XMI.LJCLCR));
    trace_point(XMI);
}

void trace_pivots(Xolner_Model_Information& XMI, double max_pivot, double min_pivot) {
    to_document(XMI, Spacing::line, "Max=", max_pivot, " Maxpiv=", XMI.RTPIVA * max_pivot, " Minpiv=", min_pivot);
    if (XMI.LJCLCR == 0) return;
    to_document(XMI, Spacing::line, " and Pivot=", XMI.X2(XMI.LJCLCR), " Basc=", XMI.BASC(XMI.LJCLCR));
}

void trace_final_step(Xolner_Model_Information& XMI) {
    if (XMI.LOSTPM > 0) to_document(XMI, Spacing::line, "Steplength adjusted to final value of", E(18, 8, XMI.RVTHMX));
}

// The basic ratio test

/// A step within a factor RVSTLM of the natural step of a Newton-like direction is replaced by that.
double prefer_unit_step(const Xolner_Model_Information& XMI, double step) {
    return step <= XMI.RVSTLM && step * XMI.RVSTLM >= 1.0 ? 1.0 : step;
}

/// The step that should give the expected change of the objective, or 1 once the reduced Hessian has matured.
double estimated_step(const Xolner_Model_Information& XMI) {
    const double expected = XMI.LJRAGE < XMI.LKNSUP / 2 ? -(XMI.RVDOBM / XMI.RVSLOP) : 1.0;
    return prefer_unit_step(XMI, std::max(-(XMI.RTOBJT / XMI.RVSLOP), expected));
}

/// Whether the line search should begin at the nearest bound, and not at an estimate of the minimum.
bool starts_at_bound(const Xolner_Model_Information& XMI) {
    if (XMI.LSISQP || (XMI.LS2NDI && is_second_order(XMI.LMSMOD))) return true;
    return is_first_order(XMI.LMSMOD) && XMI.LKMIDL <= std::min(XMI.LKNSUP, XMI.LFMIDL);
}

/// Sets the first step RVTHE3, and the step RVTHMX up to which the basic variables are tested.
void set_initial_step(Xolner_Model_Information& XMI, bool unit_step) {
    XMI.LJINCR = 0;
    XMI.LJCLCR = 0;
    if (XMI.LJPHAS == Phase::newton) {
        XMI.RVTHMX = 1.0;
        XMI.RVTHMA = XMI.RTMAXV;
        return;
    }

    if (unit_step) {
        XMI.RVTHE3 = std::min(XMI.RVTHMA, 1.0);
        XMI.RVTHMX = 2.0 * XMI.RVTHE3;
    } else if (XMI.LSINLS) {
        XMI.RVTHMX = 2.0 * XMI.RVTHE3;
    } else if (starts_at_bound(XMI)) {
        XMI.RVTHMX = XMI.RVTHE3 = XMI.RVTHMA;
    } else {
        XMI.RVTHE3 = std::min(estimated_step(XMI), XMI.RVTHMA);
        XMI.RVTHMX = 2.0 * XMI.RVTHE3;
    }

    if (XMI.RVTHMX >= XMI.RVTHMA) {
        XMI.RVTHMX = XMI.RVTHMA;
        XMI.LJCLCR = XMI.LJCLSB;
        XMI.RVBDCR = XMI.RVBDSB;
    }
}

/// Makes critical the basic variable, if any, that blocks first within RVTHMX. Returns the largest pivot.
double find_blocking_basic(Xolner_Model_Information& XMI, double min_pivot) {
    double step = XMI.RVTHMX;
    double max_pivot = 0.0;
    for (int k = XMI.LKNSOL; k >= 1; --k) {
        const int row = XMI.HLP1(k);
        const int variable = XMI.RWCL(row);
        const double rate = XMI.X2(variable);
        const double pivot = std::abs(rate);
        if (!(pivot > min_pivot)) continue;
        max_pivot = std::max(max_pivot, pivot);

        const Bound_Ahead bound = bound_ahead(XMI, variable, rate);
        if (!(bound.relaxed_distance < step * pivot)) continue;
        if (XMI.BASC(variable) == status::basic) {
            XMI.LJCLCR = variable;
            XMI.LJINCR = XMI.ROTN(row);
            XMI.RVBDCR = bound.value;
            step = bound.relaxed_distance / pivot;
            if (XMI.LOSTPM > 0) trace_candidate(XMI, " (Basic)", rate, step);
        } else if (XMI.LOSTPM > 0) {
            trace_blocking_variable(XMI, variable, " (Perm. Basic)", rate, bound.value);
            to_document(XMI, Spacing::line, X(2), "could reduce the step to",
                        E(18, 10, bound.relaxed_distance / pivot));
        }
    }
    return max_pivot;
}

/// The bound of the critical variable is infinite, so nothing blocks: the line search starts from an estimate.
void drop_unbounded_critical(Xolner_Model_Information& XMI) {
    const double step_to_feasibility = -(XMI.RVOBJO / XMI.RVSLOP);
    if (XMI.LJPHAS == Phase::infeasible && XMI.RVTHMX > step_to_feasibility) {
        XMI.RVTHE3 = step_to_feasibility;
    } else {
        double step = std::max(-(XMI.RVDOBM / XMI.RVSLOP), -(XMI.RTOBJT / XMI.RVSLOP));
        if (is_second_order(XMI.LMSMOD)) step = prefer_unit_step(XMI, step);
        XMI.RVTHE3 = std::min(step, XMI.RVTHMX);
    }
    XMI.LJCLCR = 0;
    XMI.LJINCR = 0;
    if (XMI.LMSMOD == Mode::steepest_descent) XMI.LKMIDL = std::max(XMI.LKMIDL, XMI.LFMIDL);
}

/// Finds the step and the critical variable, anew with a higher minimum pivot for as long as the pivot of the variable
/// found is tiny beside the largest.
void find_critical(Xolner_Model_Information& XMI, bool unit_step) {
    double min_pivot = XMI.RTPIVA * XMI.RTMXUC;
    if (XMI.LSDEGI) min_pivot = std::max(min_pivot, XMI.RTPIVM);
    double max_pivot = 0.0;
    for (;;) {
        set_initial_step(XMI, unit_step);
        if (XMI.LOSTPM > 0) trace_initial_step(XMI, min_pivot);
        if (XMI.RVTHMX <= 0.0) return;

        max_pivot = std::max(max_pivot, find_blocking_basic(XMI, min_pivot));
        if (XMI.LOSTPM > 0) trace_pivots(XMI, max_pivot, min_pivot);
        if (!critical_is_basic(XMI)) break;

        const double rate = XMI.X2(XMI.LJCLCR);
        const double tiny_pivot = XMI.RTPIVA * max_pivot;
        if (!(std::abs(rate) <= tiny_pivot)) {
            XMI.RVTHMX = (step_limit(XMI, XMI.LJCLCR, XMI.RVBDCR) - XMI.XSOL(XMI.LJCLCR)) / rate;
            trace_final_step(XMI);
            break;
        }
        XMI.LJCLCR = 0;
        // Only an LJCLSB that has become basic since Xomxss can get here again without a rise of the minimum.
        if (tiny_pivot <= min_pivot) break;
        min_pivot = tiny_pivot;
    }
    if (XMI.LJPHAS != Phase::newton && XMI.LJCLCR != 0 && is_no_bound(XMI, XMI.RVBDCR)) {
        drop_unbounded_critical(XMI);
    }
}

void take_degenerate_step(Xolner_Model_Information& XMI) {
    const int critical = XMI.LJCLCR;
    put_critical_on_bound(XMI);
    if (XMI.failed()) return;
    XMI.RVTHMX = 0.0;
    trace_final_step(XMI);

    // A fixed variable never returns to the basis, so its step cannot be part of a cycle.
    if (is_fixed(XMI, critical)) {
        if (XMI.LOSTPM > 0) to_document(XMI, Spacing::line, "In xomxsb: Fixed variable out of the basis");
        return;
    }
    XMI.LSDEGI = true;
    if (XMI.LOSTPM > 0) {
        to_document(XMI, Spacing::line, "In Xomxsb: Start Xodegn Clmx=", XMI.CLMX(critical), " LKDEGI=", XMI.LKDEGI,
                    " LSGRES=", XMI.LSGRES, " LSREDG=", XMI.LSREDG);
    }
}

}  // namespace

double step_limit(const Xolner_Model_Information& XMI, int variable, double bound) {
    if (!meets_range_for(XMI, variable, bound)) return bound;
    // A slack already at or beyond the range meets only the true infinity.
    return std::abs(XMI.XSOL(variable)) < XMI.RTMAXV ? range_edge(XMI, bound) : bound;
}

bool is_held_to_range(const Xolner_Model_Information& XMI, int variable, double value, double rate) {
    if (!is_within_range(XMI, value)) return false;
    const double bound = rate >= 0.0 ? XMI.XMAX(variable) : XMI.XMIN(variable);
    if (!is_true_infinity(XMI, bound)) return true;
    // As step_limit: a slack meets the range on a side of its row without a bound only from within the range.
    return meets_range_for(XMI, variable, bound) && std::abs(value) < XMI.RTMAXV;
}

namespace {

/// The largest rate of a variable that a direction moves, and the largest of one that the range holds.
struct Rates {
    double fastest = 0.0;
    double fastest_held = 0.0;
};

Rates superbasic_rates(const Xolner_Model_Information& XMI, const Real_Vector& origin) {
    Rates rates;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const double rate = std::abs(XMI.DIR(k));
        rates.fastest = std::max(rates.fastest, rate);
        const int j = XMI.RGFR(k);
        if (rate > rates.fastest_held && is_held_to_range(XMI, j, origin(j), XMI.DIR(k))) rates.fastest_held = rate;
    }
    return rates;
}

/// The range that the fastest variable held to it spans at the step at which the fastest superbasic spans RTMAXV.
double range_spanned(const Xolner_Model_Information& XMI, const Rates& rates) {
    if (rates.fastest_held >= rates.fastest) return XMI.RTMAXV;
    if (XMI.RTMAXV * rates.fastest >= XMI.RVINFI * rates.fastest_held) return XMI.RVINFI;
    return XMI.RTMAXV * (rates.fastest / rates.fastest_held);
}

}  // namespace

double range_of_superbasic_moves(const Xolner_Model_Information& XMI, const Real_Vector& origin) {
    return range_spanned(XMI, superbasic_rates(XMI, origin));
}

double range_of_moves(const Xolner_Model_Information& XMI, const Real_Vector& origin) {
    Rates rates = superbasic_rates(XMI, origin);
    for (int k = XMI.LKNPRE + 1; k <= XMI.LJNROW && rates.fastest_held < rates.fastest; ++k) {
        const int j = XMI.CBTO(k);
        const double rate = XMI.X2(j);
        if (std::abs(rate) > rates.fastest_held && is_held_to_range(XMI, j, origin(j), rate)) {
            rates.fastest_held = std::abs(rate);
        }
    }
    return range_spanned(XMI, rates);
}

void Xomxss(Xolner_Model_Information& XMI, bool max_one) {
    XMI.RVTHMA = 2.0 * range_of_superbasic_moves(XMI, XMI.XSOL) / XMI.RVDIRM;
    XMI.LJCLCR = 0;
    XMI.LJINCR = 0;
    if (XMI.LOSTPM > 0) {
        to_document(XMI, Spacing::line, "Entering Xomxss. LKNSUP=", I(6, XMI.LKNSUP), " MaxOne=", L(2, max_one));
        to_document(XMI, Spacing::line, "Initial RVTHMA=", XMI.RVTHMA, " RVDIRM=", XMI.RVDIRM);
        trace_point(XMI);
    }

    double step = max_one ? 1.5 : XMI.RVTHMA;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const double rate = XMI.DIR(k);
        if (std::abs(rate) < XMI.RTMINA) continue;
        const Bound_Ahead bound = bound_ahead(XMI, XMI.RGFR(k), rate);
        if (bound.relaxed_distance < step * std::abs(rate)) {
            XMI.LJCLCR = XMI.RGFR(k);
            XMI.LJCLSP = k;
            XMI.RVBDCR = bound.value;
            step = bound.relaxed_distance / std::abs(rate);
            if (XMI.LOSTPM > 0) trace_candidate(XMI, " (Superbasic)", rate, step);
        }
    }
    if (XMI.LJCLCR != 0) {
        XMI.RVTHMA = (step_limit(XMI, XMI.LJCLCR, XMI.RVBDCR) - XMI.XSOL(XMI.LJCLCR)) / XMI.DIR(XMI.LJCLSP);
    }
    XMI.LJCLSB = XMI.LJCLCR;
    XMI.RVBDSB = XMI.RVBDCR;
}

bool superbasic_meets_no_bound(const Xolner_Model_Information& XMI) {
    return XMI.LJCLSB != 0 && meets_range_for(XMI, XMI.LJCLSB, XMI.RVBDSB);
}

void Xomxsb(Xolner_Model_Information& XMI, bool unit_step) {
    trace_point(XMI);
    find_critical(XMI, unit_step);

    if (XMI.LJCLCR != 0) XMI.RVTHE3 = XMI.RVTHMX;
    if (critical_is_basic(XMI) && !is_beyond_tolerance(XMI, XMI.LJCLCR, XMI.RVBDCR)) {
        take_degenerate_step(XMI);
    } else {
        XMI.LKDEGI = 0;
        XMI.LSDEGI = false;
        XMI.RTPIVM = 0.0;
    }
}

bool critical_is_basic(const Xolner_Model_Information& XMI) {
    return XMI.LJCLCR != 0 && is_basic(XMI, XMI.LJCLCR);
}

bool put_critical_on_bound(Xolner_Model_Information& XMI) {
    const int critical = XMI.LJCLCR;
    if (XMI.XSOL(critical) == XMI.RVBDCR) return true;
    if (!put_on_bound_where_defined(XMI, critical, XMI.RVBDCR)) {
        if (XMI.LOSTPM > 0 && !XMI.failed()) {
            to_document(XMI, Spacing::line, "The functions are undefined at the bound. The critical variable stays at ",
                        XMI.XSOL(critical));
        }
        return false;
    }
    XMI.LSGRES = false;
    if (!is_slack(XMI, critical) && XMI.VARI(critical) != 0) XMI.LSREDG = false;
    return true;
}

}  // namespace xolner
