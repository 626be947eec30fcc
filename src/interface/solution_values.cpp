#include "interface/solution_values.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>

#include "basis/pricing.hpp"
#include "basis/reduced_gradient.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_services.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/dual_bound_extension.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

/// The residual that the solver was prepared to leave in a row.
double row_tolerance(const Xolner_Model_Information& XMI) {
    const bool optimized = XMI.LJPHAS >= Phase::feasible && !XMI.LSTRIA && XMI.LJSTAT != State::presolve_infeasible;
    return optimized ? XMI.RTNEW : XMI.RTNWMJ;
}

/// Where the solver has not converged, a marginal is negligible only if it promises no measurable gain.
double zero_marginal(const Xolner_Model_Information& XMI, bool stationary) {
    if (stationary) return std::max(2.0 * XMI.RVRGRM, XMI.RTREDI);
    if (!(XMI.RTOBJE <= XMI.RTDFMN)) return 0.0;
    return std::exp2(0.5 * XMI.LKNOON) * std::max(std::sqrt(XMI.RVHSSM) * XMI.RTDFMN, XMI.RTREDI);
}

/// The same threshold for a marginal whose sign fits the bound or limit that holds its variable or row. The tolerances
/// of the one above grow with the objective's value: unscaled, RTREDI is RTEPS0 times the objective's size where that
/// exceeds RTREDG, and RTDFMN is always RTOBJR times it. That is right for a test of whether a step still gains, but a
/// price is no less accurate because the objective is large: a row that moves an objective of 1e13 by 1 per unit of its
/// limit has the marginal 1, and is not made 0. So both are taken as they would be for an objective of size 1, which is
/// never more.
double zero_fitting_marginal(const Xolner_Model_Information& XMI, bool stationary) {
    const double gradient = std::min(XMI.RTREDI, XMI.RTREDG);
    if (stationary) return std::max(2.0 * XMI.RVRGRM, gradient);
    if (!(XMI.RTOBJE <= XMI.RTDFMN)) return 0.0;
    const double objective = std::min(XMI.RTDFMN, XMI.RTOBJR);
    return std::exp2(0.5 * XMI.LKNOON) * std::max(std::sqrt(XMI.RVHSSM) * objective, gradient);
}

/// The feasibility phase has left its own evidence of the failure in UM and X1.
bool stopped_by_structure(const Xolner_Model_Information& XMI) {
    return XMI.LJSTAT == State::presolve_infeasible || XMI.LJSTAT == State::structural_error;
}

/// The basis code of a nonbasic variable. The lower bound wins when it is at both.
int nonbasic_code(bool at_lower, bool at_upper) {
    if (at_lower) return XOI_BASIS_AT_LOWER;
    return at_upper ? XOI_BASIS_AT_UPPER : XOI_BASIS_SUPERBASIC;
}

void print_vectors(Xolner_Model_Information& XMI, std::initializer_list<const Real_Vector*> vectors) {
    for (const Real_Vector* vector : vectors) Xopvrl(XMI, *vector);
}

}  // namespace

Solution_Values::Solution_Values(Xolner_Model_Information& record, bool stationary, bool without_marginals)
    : XMI(record),
      NODUAL(without_marginals),
      scaled_(record.LSSCAL && record.CSCL.defined()),
      marginal_sign_(record.LJPHAS == Phase::feasible ? record.Minimize_Sign : 1.0),
      row_tolerance_(row_tolerance(record)),
      zero_marginal_(zero_marginal(record, stationary)),
      fitting_zero_(std::min(zero_marginal_, zero_fitting_marginal(record, stationary))) {}

void Solution_Values::convert() {
    const bool tracing = XMI.LOVRKO >= 1;
    // Phase 0 reports no prices, and may have stopped before there was a basis.
    const bool has_prices = !NODUAL && !XMI.LSTRIA && XMI.RGFR.defined() && XMI.LJPHAS > Phase::newton &&
                            XMI.LJSTAT != State::presolve_infeasible;
    if (has_prices) price();
    if (scaled_) {
        apply_scale_factors(std::multiplies(), std::divides());
        if (tracing) {
            to_document(XMI, Spacing::blank_around, "After scaling in OUTPUT. Ljnstr=", I(7, XMI.LJNSTR));
            print_vectors(XMI, {&XMI.CSCL, &XMI.GRSL, &XMI.GRES, &XMI.XMIN, &XMI.XSOL, &XMI.XMAX, &XMI.RHSV, &XMI.OMIN,
                                &XMI.OMAX});
        }
    }
    if (XMI.LJPHAS < Phase::feasible) {
        exchange_row_bounds();
        if (tracing) {
            to_document(XMI, Spacing::blank_around, "After exchanging Xmin/Omin and Xmax/Omax.");
            print_vectors(XMI, {&XMI.XMIN, &XMI.XMAX, &XMI.OMIN, &XMI.OMAX});
        }
    }
    compute_row_values();
    if (XMI.LSPFBS) report_fixed_basics();
    if (XMI.LSPSBS) report_superbasics();
    if (XMI.failed()) return;

    if (!NODUAL) place_nonbasic_slacks();
    for (int row = 1; row <= XMI.LJNROW; ++row) finish_row(row);
    describe_columns();
    if (XMI.LSSQRS) override_for_square_system();
}

void Solution_Values::restore() {
    for (int k = 1; k <= std::ssize(true_values_); ++k) XMI.XSOL(std::abs(XMI.COLS(k))) = true_values_[k - 1];
    if (XMI.LJPHAS < Phase::feasible) exchange_row_bounds();
    if (scaled_) apply_scale_factors(std::divides(), std::multiplies());
}

/// The reduced gradient of the nonbasic columns in the scaled model. While rows are relaxed, fixed columns get none.
void Solution_Values::price() {
    const int n = XMI.LJNSTR;
    if (XMI.LSRGOD) {
        XMI.LKNBAS = basis_change::none;
        Xoirgr(XMI);
    }
    if (XMI.LKNINF > 0) {
        XMI.X1.fill(0.0, n);
        for (int row = 1; row <= XMI.LJNROW; ++row) XMI.X1(n + row) = XMI.IFSL(row);
        Xoprc2(XMI, XMI.X1, XMI.UM, XMI.RGFR, 1, XMI.LKNNFX);
    } else if (XMI.LJPHAS >= Phase::feasible && !is_basic(XMI, XMI.LJOBJC)) {
        XMI.X1.fill(0.0);
        XMI.X1(XMI.LJOBJC) = -(XMI.RPSOBJ * XMI.RVSOBJ);
    } else {
        Xoprc1(XMI, XMI.X1, XMI.UM, XMI.RGFR, 1, n);
    }
    for (int p = 1; p <= n; ++p) XMI.RGRA(p) = XMI.X1(XMI.RGFR(p));
    priced_ = n;
}

/// Values go one way with the factor of their column, and prices the other.
template <class Operation, class Inverse>
void Solution_Values::apply_scale_factors(Operation apply, Inverse apply_inverse) {
    const auto apply_to_bounds = [&](double& lower, double& upper, double factor) {
        const bool scale_lower = scales_lower_bound(XMI, lower, upper);
        if (scales_upper_bound(XMI, lower, upper)) upper = apply(upper, factor);
        if (scale_lower) lower = apply(lower, factor);
    };
    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        const double factor = XMI.CSCL(column);
        apply_to_bounds(XMI.XMIN(column), XMI.XMAX(column), factor);
        XMI.XSOL(column) = apply(XMI.XSOL(column), factor);
    }
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const double factor = XMI.CSCL(XMI.LJNSTR + row);
        apply_to_bounds(XMI.OMIN(row), XMI.OMAX(row), factor);
        XMI.GRES(row) = apply(XMI.GRES(row), factor);
        XMI.GRSL(row) = apply(XMI.GRSL(row), factor);
        if (!NODUAL) XMI.UM(row) = apply_inverse(XMI.UM(row), factor);
    }
    for (int p = 1; p <= priced_; ++p) XMI.RGRA(p) = apply_inverse(XMI.RGRA(p), XMI.CSCL(XMI.RGFR(p)));
}

void Solution_Values::exchange_row_bounds() {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        std::swap(XMI.XMIN(XMI.LJNSTR + row), XMI.OMIN(row));
        std::swap(XMI.XMAX(XMI.LJNSTR + row), XMI.OMAX(row));
    }
}

/// Also gives the rows their first codes. Until finish_row, a row's basis code is that of its slack.
void Solution_Values::compute_row_values() {
    const bool residuals_remain = XMI.LSFERR || XMI.LJPHAS == Phase::newton;
    if (residuals_remain) Xorcop(XMI, XMI.GRES, XMI.GRSL);
    // Every row of a point that the ending found to hold in the caller's units holds, although a stop that may be
    // resumed leaves the slacks of relaxed rows where the search for a feasible point had them.
    const bool point_holds = XMI.main_loop.final_point == Final_Point::holds;

    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int slack = XMI.LJNSTR + row;
        XMI.ESTA(slack) = XOI_STATUS_NORMAL;
        XMI.BSTA(slack) = is_basic(XMI, slack) ? XOI_BASIS_BASIC : XOI_BASIS_AT_LOWER;
        if (residuals_remain) {
            classify_unsatisfied_row(row);
        } else if (XMI.LJPHAS == Phase::infeasible && XMI.IFSL(row) != 0 && !point_holds &&
                   std::abs(XMI.XSOL(slack)) >= row_tolerance_) {
            XMI.ESTA(slack) = XOI_STATUS_INFEASIBLE;
        }

        double value = XMI.RHSV(row) - XMI.XSOL(slack) + XMI.GRES(row);
        // Only noise is dropped. The tolerance in force can still be as wide as RTNWMA at an optimum.
        if (std::abs(value) < noise_level(row)) value = 0.0;
        // A value just outside its limits is reported at the limit. The objective has no limits, nor has a side of a
        // row whose slack is unbounded there: the row's value may lie beyond the true infinity, which only stands for
        // a missing bound, and is reported as it is.
        if (XMI.ESTA(slack) != XOI_STATUS_INFEASIBLE && !is_objective(XMI, slack)) {
            constexpr double unlimited = std::numeric_limits<double>::infinity();
            const double lowest =
                is_no_upper_bound(XMI, XMI.XMAX(slack)) ? -unlimited : XMI.RHSV(row) - XMI.XMAX(slack);
            const double highest =
                is_no_lower_bound(XMI, XMI.XMIN(slack)) ? unlimited : XMI.RHSV(row) - XMI.XMIN(slack);
            value = value < lowest ? lowest : std::min(value, highest);
        }
        XMI.NWK2(row) = value;
    }
}

/// The size below which a row's value is noise, and is reported as 0: the smallest Newton tolerance RTNWMJ. Unscaled,
/// that tolerance is absolute and grows with the largest derivative and term of the whole model, so a row is held to
/// no more than the one that its own derivatives and terms would give: a row of ordinary size beside one of huge terms
/// keeps its value. Scaled, RTNWMJ is the same for every row and does not grow so.
double Solution_Values::noise_level(int row) const {
    if (scaled_ || !XMI.STLR.defined()) return XMI.RTNWMJ;
    double entry = 1.0;
    double term = 1.0;
    for (const int k : row_elements(XMI, row)) {
        const double derivative = std::abs(XMI.JACE(XMI.LJNR(k)));
        entry = std::max(entry, derivative);
        term = std::max(term, derivative * std::abs(XMI.XSOL(XMI.RCNU(k))));
    }
    return std::min(XMI.RTNWMJ, smallest_newton_tolerance(XMI, entry, term));
}

/// Judges a row by the value of its slack that would leave no residual. A row of a point that the ending found to hold
/// in the caller's units is not called infeasible for a residual below that tolerance.
void Solution_Values::classify_unsatisfied_row(int row) {
    const int slack = XMI.LJNSTR + row;
    const double needed = XMI.XSOL(slack) - XMI.GRSL(row);
    const bool above = needed > XMI.XMAX(slack) + row_tolerance_;
    const bool below = needed < XMI.XMIN(slack) - row_tolerance_;
    const bool point_holds = XMI.main_loop.final_point == Final_Point::holds;
    if ((above || below) && !point_holds) XMI.ESTA(slack) = XOI_STATUS_INFEASIBLE;
    if (!is_basic(XMI, slack)) XMI.BSTA(slack) = nonbasic_code(below && !above, above);
}

void Solution_Values::report_fixed_basics() {
    for (int column = 1; column <= XMI.LJNCOL && !XMI.failed(); ++column) {
        if (!is_basic(XMI, column) || !is_fixed(XMI, column)) continue;
        if (column <= XMI.LJNSTR) {
            Xoercl(XMI, column, "Fixed Basic Variable.");
        } else {
            Xoerrw(XMI, column - XMI.LJNSTR, "Fixed Slack is Basic.");
        }
    }
}

void Solution_Values::report_superbasics() {
    for (int p = 1; p <= superbasics() && !XMI.failed(); ++p) {
        const int column = XMI.RGFR(p);
        if (column <= XMI.LJNSTR) {
            Xoercl(XMI, column, "The Variable is Superbasic.");
        } else {
            Xoerrw(XMI, column - XMI.LJNSTR, "The Slack is Superbasic.");
        }
    }
}

/// Decides at which bound, if any, each nonbasic slack lies, and marks those whose multiplier does not fit.
void Solution_Values::place_nonbasic_slacks() {
    const int n = XMI.LJNSTR;
    if (XMI.LJPHAS <= Phase::newton) {
        for (int slack = n + 1; slack <= XMI.LJNCOL; ++slack) {
            if (is_basic(XMI, slack)) continue;
            XMI.BSTA(slack) = nonbasic_code(XMI.XSOL(slack) == XMI.XMIN(slack), XMI.XSOL(slack) == XMI.XMAX(slack));
        }
        return;
    }

    for (int p = 1; p <= superbasics(); ++p) {
        const int slack = XMI.RGFR(p);
        if (slack <= n) continue;
        XMI.BSTA(slack) = XOI_BASIS_SUPERBASIC;
        if (std::abs(in_solver_units(slack, XMI.UM(slack - n))) > zero_marginal_) {
            XMI.ESTA(slack) = XOI_STATUS_NONOPTIMAL;
        }
    }
    for (int slack = n + 1; slack <= XMI.LJNCOL; ++slack) {
        if (XMI.BSTA(slack) != XOI_BASIS_AT_LOWER) continue;
        const double value = XMI.XSOL(slack);
        const double tolerance = bound_tolerance(slack, value);
        const bool at_upper = is_fixed(XMI, slack) ? XMI.UM(slack - n) > 0.0 : value >= XMI.XMAX(slack) - tolerance;
        const bool at_lower = !at_upper && (is_fixed(XMI, slack) || value <= XMI.XMIN(slack) + tolerance);
        XMI.BSTA(slack) = nonbasic_code(at_lower, at_upper);
    }
    for (int p = superbasics() + 1; p <= priced_; ++p) {
        const int slack = XMI.RGFR(p);
        if (slack <= n) continue;
        const double multiplier = in_solver_units(slack, XMI.UM(slack - n));
        if ((multiplier > zero_marginal_ && is_no_upper_bound(XMI, XMI.XMAX(slack))) ||
            (multiplier < -zero_marginal_ && is_no_lower_bound(XMI, XMI.XMIN(slack)))) {
            XMI.ESTA(slack) = XOI_STATUS_NONOPTIMAL;
            XMI.BSTA(slack) = XOI_BASIS_AT_LOWER;
        }
    }
}

void Solution_Values::finish_row(int row) {
    const int slack = XMI.LJNSTR + row;
    if (NODUAL) {
        XMI.BSTA(slack) = XOI_BASIS_SUPERBASIC;
        XMI.X1(slack) = 0.0;
    } else if (XMI.LJPHAS <= Phase::newton) {
        describe_row_in_phase_zero(row);
    } else {
        const double marginal = marginal_sign_ * XMI.UM(row);
        const double negligible = multiplier_fits(row) ? fitting_zero_ : zero_marginal_;
        XMI.X1(slack) = row_marginal_size(row) < negligible ? 0.0 : marginal;
    }
    mark_if_unbounded(slack);

    // A row is at its upper limit when its slack is at the lower one.
    int& code = XMI.BSTA(slack);
    if (code < XOI_BASIS_BASIC) code = code == XOI_BASIS_AT_LOWER ? XOI_BASIS_AT_UPPER : XOI_BASIS_AT_LOWER;
}

/// The size of a row's marginal in the solver's units: the most that it changes a reduced gradient, its slack's, or
/// that of a column of the row by the marginal times their element. A row that defines the objective with a large
/// coefficient has a small marginal that weighs as much as the objective itself. But a multiplier with the sign that
/// would take the row away from its limit is judged, as the solver judges it, by the slack alone: one that the solver
/// accepts as zero there is reported as zero, never with the wrong sign under a normal status word.
double Solution_Values::row_marginal_size(int row) const {
    const int slack = XMI.LJNSTR + row;
    const double multiplier = XMI.UM(row);
    const bool would_leave_limit =
        !is_objective(XMI, slack) && ((multiplier > 0.0 && is_no_upper_bound(XMI, XMI.XMAX(slack))) ||
                                      (multiplier < 0.0 && is_no_lower_bound(XMI, XMI.XMIN(slack))));
    double element = 1.0;  // of the slack
    if (!would_leave_limit) {
        for (const int k : row_elements(XMI, row)) element = std::max(element, std::abs(XMI.JACE(XMI.LJNR(k))));
    }
    return std::abs(in_solver_units(slack, marginal_sign_ * multiplier)) * element;
}

/// Whether a row's multiplier fits its limit: the row's slack rests on a finite bound, and the slack's reduced
/// gradient, the phase's gradient less the multiplier, holds it there. The slack's basis code is still its own. The
/// objective's own row has no limit, and while the objective is minimized its multiplier is the objective's gradient,
/// never noise.
bool Solution_Values::multiplier_fits(int row) const {
    const int slack = XMI.LJNSTR + row;
    if (is_objective(XMI, slack)) return XMI.LJPHAS == Phase::feasible;
    const double gradient = XMI.LKNINF > 0 ? XMI.IFSL(row) : 0.0;
    const double reduced_gradient = gradient - XMI.UM(row);
    if (XMI.BSTA(slack) == XOI_BASIS_AT_LOWER) {
        return reduced_gradient >= 0.0 && !is_no_lower_bound(XMI, XMI.XMIN(slack));
    }
    if (XMI.BSTA(slack) == XOI_BASIS_AT_UPPER) {
        return reduced_gradient <= 0.0 && !is_no_upper_bound(XMI, XMI.XMAX(slack));
    }
    return false;
}

void Solution_Values::describe_row_in_phase_zero(int row) {
    const int slack = XMI.LJNSTR + row;
    XMI.X1(slack) = 0.0;
    if (stopped_by_structure(XMI)) {
        if (XMI.LJSTAT == State::presolve_infeasible && XMI.ROTN(row) == XMI.LKNPRE) {
            XMI.ESTA(slack) = XOI_STATUS_INFEASIBLE;  // the equation at which the presolve gave up
        } else if (XMI.ROTN(row) <= XMI.LKNPRE) {
            XMI.ESTA(slack) = XOI_STATUS_INFEASIBLE * XMI.IFSL(row);
        }
        XMI.BSTA(slack) = XOI_BASIS_SUPERBASIC;
        XMI.X1(slack) = XMI.UM(row);
    } else if (XMI.LJSTAT == State::recursive_infeasible) {
        const bool violated = XMI.IFSL(row) > 0;
        XMI.ESTA(slack) = violated ? XOI_STATUS_INFEASIBLE : XOI_STATUS_NORMAL;
        const int code = is_basic(XMI, slack) ? XOI_BASIS_BASIC : XOI_BASIS_AT_LOWER;
        XMI.BSTA(slack) = violated ? XOI_BASIS_SUPERBASIC : code;
    }
}

void Solution_Values::describe_columns() {
    const int n = XMI.LJNSTR;
    XMI.ESTA.fill(XOI_STATUS_NORMAL, n);
    if (NODUAL || stopped_by_structure(XMI)) {
        XMI.BSTA.fill(XOI_BASIS_SUPERBASIC, n);
        if (NODUAL) XMI.X1.fill(0.0, n);
    } else {
        XMI.X1.fill(0.0, n);
        for (int column = 1; column <= n; ++column) {
            const bool at_upper = XMI.LJPHAS == Phase::newton && is_off_lower_bound(column);
            XMI.BSTA(column) = is_basic(XMI, column) ? XOI_BASIS_BASIC : nonbasic_code(!at_upper, at_upper);
        }
        if (XMI.LOVRKO >= 1 && priced_ > 0) {
            to_document(XMI, Spacing::line, "Checking nonbasics. Lknsup=", XMI.LKNSUP);
            print_vectors(XMI, {&XMI.XMIN, &XMI.XSOL, &XMI.XMAX, &XMI.RGRA});
            Xopvjl(XMI, XMI.RGFR);
        }
        for (int p = 1; p <= priced_; ++p) {
            if (XMI.RGFR(p) <= n) describe_nonbasic_column(XMI.RGFR(p), XMI.RGRA(p), p <= XMI.LKNSUP);
        }
    }
    for (int column = 1; column <= n; ++column) mark_if_unbounded(column);
}

/// A positive reduced gradient calls for a decrease of the variable: at its lower bound it fits, and so it does at a
/// variable that both bounds hold.
void Solution_Values::describe_nonbasic_column(int column, double reduced_gradient, bool superbasic) {
    const double marginal = marginal_sign_ * reduced_gradient;
    const double size = std::abs(in_solver_units(column, marginal));
    const double gradient = in_solver_units(column, reduced_gradient);
    double negligible = zero_marginal_;
    bool optimal;
    if (superbasic || (XMI.XMIN(column) < XMI.XSOL(column) && XMI.XSOL(column) < XMI.XMAX(column))) {
        XMI.BSTA(column) = XOI_BASIS_SUPERBASIC;
        optimal = !(size >= zero_marginal_);
        negligible *= 0.01f;
    } else if (reduced_gradient <= 0.0) {
        const bool at_upper = !is_off_upper_bound(column);
        XMI.BSTA(column) = at_upper ? XOI_BASIS_AT_UPPER : XOI_BASIS_AT_LOWER;
        optimal = at_upper || !(gradient < -zero_marginal_);
        if (at_upper) negligible = fitting_zero_;
    } else {
        const bool at_lower = !is_off_lower_bound(column);
        XMI.BSTA(column) = at_lower ? XOI_BASIS_AT_LOWER : XOI_BASIS_AT_UPPER;
        optimal = at_lower || !(gradient > zero_marginal_);
        if (at_lower) negligible = fitting_zero_;
    }
    XMI.X1(column) = size < negligible ? 0.0 : marginal;
    if (!optimal) XMI.ESTA(column) = XOI_STATUS_NONOPTIMAL;
}

void Solution_Values::override_for_square_system() {
    XMI.BSTA.fill(XOI_BASIS_BASIC);
    XMI.X1.fill(0.0);
    if (XMI.LJSQRW > 0) XMI.ESTA(XMI.LJNSTR + XMI.LJSQRW) = XOI_STATUS_NONOPTIMAL;
    if (XMI.LJSQCL > 0) XMI.ESTA(XMI.LJSQCL) = XOI_STATUS_NONOPTIMAL;
}

void Solution_Values::fold_dual_extension() {
    const int n = XMI.LJNSTR;
    to_document(XMI, Spacing::line, "Dual Algorithm. Value of D=", XMI.XSOL(n));
    for (int k = 1; k <= XMI.COLS.length(); ++k) {
        const bool lower = XMI.COLS(k) < 0;
        const int column = std::abs(XMI.COLS(k));
        const int row = XMI.LJOROW + k;
        const int slack = n + row;
        to_document(XMI, Spacing::line, lower ? "LBND: Moving info from row" : "UBND: Moving info from row", row,
                    " to column", column);
        to_document(XMI, Spacing::line, "Was: X1,Bsta,Esta:", XMI.X1(column), XMI.BSTA(column), XMI.ESTA(column));
        to_document(XMI, Spacing::line, "Now: X1,Bsta,Esta:", XMI.X1(slack), XMI.BSTA(slack), XMI.ESTA(slack));

        const bool on_other_bound = XMI.BSTA(slack) == XOI_BASIS_BASIC && XMI.BSTA(column) < XOI_BASIS_BASIC;
        if (!on_other_bound) {
            XMI.X1(column) = XMI.X1(slack);
            XMI.BSTA(column) = XMI.BSTA(slack);
            XMI.ESTA(column) = XMI.ESTA(slack);
        }
        const double value = true_values_.emplace_back(XMI.XSOL(column));
        XMI.XSOL(column) = lower ? std::max(value, XMI.LBND(k)) : std::min(value, XMI.UBND(k));
    }

    if (const int objective = dual_objective_column(XMI)) {
        const int row = XMI.RNUM(XMI.STCL(objective));
        XMI.NWK2(row) = XMI.RHSV(row) - XMI.XSOL(n + row) + XMI.GRES(row) + XMI.XSOL(objective);
        XMI.BSTA(n + row) = XMI.BSTA(objective);
        XMI.ESTA(n + row) = XMI.ESTA(objective);
    }
}

void Solution_Values::mark_if_unbounded(int column) {
    const double infinity = infinite_size(XMI, column);
    if ((is_no_lower_bound(XMI, XMI.XMIN(column)) && XMI.XSOL(column) <= -infinity) ||
        (is_no_upper_bound(XMI, XMI.XMAX(column)) && XMI.XSOL(column) >= infinity)) {
        XMI.ESTA(column) = XOI_STATUS_UNBOUNDED;
    }
}

bool Solution_Values::is_off_lower_bound(int column) const {
    const double bound = XMI.XMIN(column);
    return is_no_lower_bound(XMI, bound) || XMI.XSOL(column) > bound + bound_tolerance(column, bound);
}

bool Solution_Values::is_off_upper_bound(int column) const {
    const double bound = XMI.XMAX(column);
    return is_no_upper_bound(XMI, bound) || XMI.XSOL(column) < bound - bound_tolerance(column, bound);
}

double Solution_Values::bound_tolerance(int column, double size) const {
    return XMI.RTBNDI * std::max(std::abs(size), scaled_ ? XMI.CSCL(column) : 1.0);
}

}  // namespace xolner
