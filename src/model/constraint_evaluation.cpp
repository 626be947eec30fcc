#include "model/constraint_evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "messages/wall_clock.hpp"
#include "model/fdeval_calls.hpp"
#include "model/findings.hpp"
#include "model/kept_values.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

/// The column list of a value call.
constexpr int no_columns[1] = {0};

/// Adds the time of an evaluation to the total of its kind. The presolve of a large model evaluates single rows by the
/// million, each in about the time that it takes to read the clock. So after the first thousands only a sample of them
/// is timed, which stands for the rest.
class Evaluation_Timer {
public:
    Evaluation_Timer(Xolner_Model_Information& XMI, bool single_row, int calls_so_far)
        : weight_(weight_of(single_row, calls_so_far)), stopwatch_(XMI, weight_ > 0) {}

    void add_to(double& total) const {
        if (weight_ > 0) total += weight_ * stopwatch_.seconds();
    }

private:
    static int weight_of(bool single_row, int calls_so_far) {
        constexpr int always_timed = 10'000;
        constexpr int period = 17;  // a prime, so as not to fall in step with the rows
        if (!single_row || calls_so_far < always_timed) return 1;
        return calls_so_far % period == 0 ? period : 0;
    }

    int weight_;
    Stopwatch stopwatch_;
};

/// Sets Function_Error, and ends the optimization when the caller's limit on errors is passed. Returns whether an
/// error was counted against that limit.
bool count_function_error(Xolner_Model_Information& XMI, int error_count) {
    XMI.Function_Error = error_count != 0;
    if (!XMI.Function_Error || XMI.Ignore_Errors != 0) return false;
    ++XMI.Function_Error_Tally;
    if (XMI.Function_Error_Tally > XMI.LFEERR && !XMI.LSFERR) {
        XMI.LSFERR = true;
        Xonmsg(XMI, Message::domain_errors, Delivery::screen_flushed);
    }
    return true;
}

/// Returns the row at which FDEval failed, or 0.
int evaluate_values(Xolner_Model_Information& XMI, FDEval_Calls& calls, int from, int to) {
    XMI.JCNM(1) = 0;
    for (int k = from; k <= to && !calls.stopped(); ++k) {
        const int row = XMI.RNTO(k);
        if (!caller_evaluates(XMI, row)) {
            XMI.GRES(row) = 0.0;
            continue;
        }
        add_to_counter(XMI.FDEval_Fnc_Calls, 1);
        calls.value(row, XMI.GRES(row), XMI.JCNM.data(), /*column_count=*/1);
        calls.new_point = false;
        if (calls.error_count != 0) return row;
    }
    return 0;
}

/// A variable of a failed row that lies on a bound, and the value a rounding unit inside it.
struct Edge_Move {
    int variable;
    double bound;
    double inside;
    unsigned char side;  // as in Model_Memory::examined_bounds
};

constexpr unsigned char lower_side = 1, upper_side = 2;
constexpr unsigned char moved = 4;  // with the side: the bound has moved

/// Sets XSOL of a moved variable, and the point x that FDEval sees with it.
void set_point(Xolner_Model_Information& XMI, const Real_Vector& x, int variable, double value) {
    XMI.XSOL(variable) = value;
    if (&x == &XMI.XUNS) XMI.XUNS(variable) = value * XMI.CSCL(variable);
}

/// A row that FDEval cannot evaluate at XSOL may be undefined only on the bounds that some of its variables lie on,
/// as x*log(x) is at x = 0. No solution needs such a point, and the solve must not stop or crawl near it, so each of
/// those bounds moves a rounding unit inside, with the variable on it, if the row has a value there within the range
/// of the variables; otherwise nothing changes. Where the row grows beyond that range, as 1/x does, the bound is a
/// pole rather than an edge of the domain, and steps are better shortened. Each bound is looked at once, so that a row
/// costs at most one more evaluation for each. Returns whether bounds moved. x is XUNS or XSOL, as the failed call had
/// it, and is kept current.
bool move_off_undefined_bounds(Xolner_Model_Information& XMI, int row, const Real_Vector& x) {
    std::vector<unsigned char>& examined = XMI.model.examined_bounds;
    examined.resize(static_cast<std::size_t>(XMI.LJNSTR) + 1);
    std::vector<Edge_Move> moves;
    for (int p = XMI.STLR(row) + XMI.LNLR(row), last = XMI.STLR(row + 1) - 1; p <= last; ++p) {
        const int j = XMI.RCNU(p);
        if (is_slack(XMI, j)) continue;
        const double value = XMI.XSOL(j);
        unsigned char side = 0;
        if (value == XMI.XMIN(j) && !is_no_lower_bound(XMI, value)) side = lower_side;
        if (value == XMI.XMAX(j) && !is_no_upper_bound(XMI, value)) side = upper_side;
        if (side == 0 || (examined[j] & side) != 0) continue;
        const double unit = XMI.RTEPSM * std::max(1.0, std::abs(value));
        const double inside = side == lower_side ? value + unit : value - unit;
        if (!(XMI.XMIN(j) < inside && inside < XMI.XMAX(j))) continue;  // too narrow a range to move in
        examined[j] |= side;
        moves.push_back({j, value, inside, side});
    }
    if (moves.empty()) return false;

    for (const Edge_Move& move : moves) set_point(XMI, x, move.variable, move.inside);
    FDEval_Calls calls{XMI, x, /*ignore_errors=*/1};
    double value = 0.0;
    calls.value(row, value, no_columns, /*column_count=*/1);
    if (!XMI.failed()) add_to_counter(XMI.FDEval_Fnc_Calls, 1);
    if (XMI.failed() || calls.error_count != 0 || !(std::abs(value) < XMI.RTMAXV)) {
        for (const Edge_Move& move : moves) set_point(XMI, x, move.variable, move.bound);
        return false;
    }

    for (const Edge_Move& move : moves) {
        const int j = move.variable;
        (move.side == lower_side ? XMI.XMIN(j) : XMI.XMAX(j)) = move.inside;
        examined[j] |= move.side * moved;
        // A step that was to end on the old bound ends on the new one.
        if (j == XMI.LJCLCR && XMI.RVBDCR == move.bound) XMI.RVBDCR = move.inside;
        if (j == XMI.LJCLSB && XMI.RVBDSB == move.bound) XMI.RVBDSB = move.inside;
        if (XMI.LOXON3 > 0) {
            to_document(XMI, Spacing::line, " Row", row, " is undefined with variable", j, " on its bound", move.bound,
                        ". The bound is moved to", move.inside);
        }
    }
    return true;
}

/// Evaluates the rows at positions from..to, and while one fails on bounds that its variables lie on, moves them
/// inside and starts again. Each row gets one such chance. Returns the error count of the last series of calls.
int evaluate_values_inside_domain(Xolner_Model_Information& XMI, int from, int to, const Real_Vector& x) {
    std::vector<int> rows_tried;
    while (true) {
        FDEval_Calls calls{XMI, x, XMI.Ignore_Errors};
        const int row = evaluate_values(XMI, calls, from, to);
        if (row == 0 || XMI.failed() || std::ranges::find(rows_tried, row) != rows_tried.end()) {
            return calls.error_count;
        }
        rows_tried.push_back(row);
        if (!move_off_undefined_bounds(XMI, row, x) || XMI.failed()) return calls.error_count;
    }
}

void evaluate_derivatives(Xolner_Model_Information& XMI, FDEval_Calls& calls, int from, int to) {
    for (int k = from; k <= to && !calls.stopped(); ++k) {
        const int row = XMI.RNTO(k);
        if (XMI.FUNC(row) == 0) continue;
        add_to_counter(XMI.FDEval_Drv_Calls, 1);
        const Nonlinear_Entries entries = Xojcol(XMI, row);
        // A derivative that FDEval leaves out is zero, not what another row left behind.
        for (int p = entries.first; p <= entries.last; ++p) XMI.JACR(XMI.RCNU(p)) = 0.0;
        calls.derivatives(row, entries.count);
        if (calls.stopped()) return;
        calls.new_point = false;

        for (int p = entries.first; p <= entries.last; ++p) {
            const int position = XMI.LJNR(p);
            const int column = XMI.RCNU(p);
            if (std::isnan(XMI.JACR(column))) {
                Xonanj(XMI, row, position);
                if (XMI.failed()) return;
                calls.error_count = 1;
            }
            XMI.JACE.write()(position) = XMI.JACR(column);
        }
    }
}

void unscale_point(Xolner_Model_Information& XMI) {
    const View<double> unscaled = XMI.XUNS, point = XMI.XSOL, scale = XMI.CSCL;
    for (int j = 1; j <= XMI.LJNSTR; ++j) unscaled(j) = point(j) * scale(j);
}

/// The residual of a row, from FDEval's value in GRES.
inline double residual_of(const Xolner_Model_Information& XMI, int row) {
    const int slack = XMI.LJNSTR + row;
    double residual = XMI.GRES(row) - XMI.RHSV(row);
    if (XMI.LSSCAL) residual /= XMI.CSCL(slack);
    residual += XMI.XSOL(slack);

    int first = XMI.STLR(row);
    const int end = first + XMI.LNLR(row);
    if (XMI.LSFVLN && caller_evaluates(XMI, row)) {
        // FDEval's value holds the linear terms, except those of columns that the dual option has added.
        if (XMI.LJNSTR == XMI.LJOSTR) return residual;
        while (first < end && XMI.RCNU(first) <= XMI.LJOSTR) ++first;
    }
    for (int p = first; p < end; ++p) residual += XMI.RJAC(p) * XMI.XSOL(XMI.RCNU(p));
    return residual;
}

/// Moves a slack to take up a residual, and returns the part that its bounds do not allow.
double absorb_in_slack(Xolner_Model_Information& XMI, int slack, double residual) {
    const double wanted = XMI.XSOL(slack) - residual;
    double value = wanted;
    if (value > XMI.XMAX(slack)) value = XMI.XMAX(slack);
    if (value < XMI.XMIN(slack)) value = XMI.XMIN(slack);
    XMI.XSOL(slack) = value;
    return value - wanted;
}

/// Turns FDEval's values into residuals, and returns the error in the objective.
double form_residuals(Xolner_Model_Information& XMI, bool full, int from, int to, int keep) {
    double objective_error = 0.0;
    const auto form_and_measure = [&](int row) {
        const int slack = XMI.LJNSTR + row;
        double residual = residual_of(XMI, row);
        const bool slack_moves = is_basic(XMI, slack) && slack != keep && std::isfinite(residual);
        if (slack_moves) residual = absorb_in_slack(XMI, slack, residual);
        XMI.RVGMAX = std::max(XMI.RVGMAX, std::abs(residual));
        XMI.RVGLCM += std::abs(residual);
        objective_error -= residual * XMI.UM(row);
        XMI.GRES(row) = residual;
    };

    if (full && XMI.LJPHAS <= Phase::newton) {
        for (int k = from; k <= to; ++k) XMI.GRES(XMI.RNTO(k)) = residual_of(XMI, XMI.RNTO(k));
    } else if (!full && XMI.Nleq_List_Mode) {
        for (int k = 1; k <= XMI.Nleq_Used; ++k) form_and_measure(XMI.NLEQ(k));
    } else {
        for (int k = from; k <= to; ++k) {
            const int row = XMI.RNTO(k);
            if (full || XMI.FUNC(row) != 0) form_and_measure(row);
        }
    }
    return objective_error;
}

/// Rounding errors pile up in the linear rows while they are left out, so now and then a partial evaluation is made
/// a full one.
bool full_evaluation_due(Xolner_Model_Information& XMI, bool requested) {
    if (!requested) {
        if (++XMI.Partial_Evaluations < XMI.LFXON3) return false;
        if (XMI.LOXON3 > 0) to_document(XMI, Spacing::line, " Lin changed to", L(2, true));
    }
    XMI.Partial_Evaluations = 0;
    return true;
}

void trace_residuals(Xolner_Model_Information& XMI, const Stopwatch& stopwatch) {
    stopwatch.report(" Time in Xonst3:");
    if (XMI.LOXON3 > 3) {
        to_document(XMI, Spacing::line, " Nonlinear terms + rhs + constant Jacobian terms:");
        Xopvrl(XMI, XMI.GRES);
    }
}

}  // namespace

bool is_moved_bound(const Xolner_Model_Information& XMI, int column, double bound) {
    const std::vector<unsigned char>& examined = XMI.model.examined_bounds;
    if (is_slack(XMI, column) || static_cast<std::size_t>(column) >= examined.size()) return false;
    if (bound == XMI.XMIN(column) && (examined[column] & lower_side * moved) != 0) return true;
    return bound == XMI.XMAX(column) && (examined[column] & upper_side * moved) != 0;
}

double Xonst3(Xolner_Model_Information& XMI, bool full, int from, int to, int keep) {
    const Stopwatch stopwatch(XMI, XMI.LOXON3 > 0);
    if (XMI.LOXON3 > 0) {
        to_document(XMI, Spacing::blank_before, " Xonst3 called. lin =", L(2, full), " From=", I(6, from),
                    " and To=", I(6, to));
    }
    XMI.RVGMAX = 0.0;
    XMI.RVGLCM = 0.0;
    XMI.Function_Error = false;
    if (from > to) return 0.0;

    XMI.Evaluation_Trace = XMI.LOXON3 > 3;
    full = full_evaluation_due(XMI, full);
    const bool scaled = point_needs_unscaling(XMI);
    if (scaled) unscale_point(XMI);

    // A partial evaluation does not ask for the values of linear rows.
    const bool for_all = std::exchange(XMI.FV_For_All, XMI.FV_For_All && full);
    Xofdev(XMI, from, to, scaled ? XMI.XUNS : XMI.XSOL);
    XMI.FV_For_All = for_all;
    if (XMI.evaluation_failed()) return 0.0;

    const double objective_error = form_residuals(XMI, full, from, to, keep);
    if (XMI.LOXON3 > 0) trace_residuals(XMI, stopwatch);
    // A Newton step from an infinite residual is NaN, and NaN passes every test of convergence. So the point is given
    // up like one outside the domain, but FDEval has reported no error and none is counted.
    if (XMI.LJPHAS > Phase::newton && !std::isfinite(XMI.RVGLCM)) XMI.Function_Error = true;
    return objective_error;
}

void Xorowv(Xolner_Model_Information& XMI, int row) {
    if (point_needs_unscaling(XMI)) unscale_point(XMI);
    Xonst2(XMI, row, XMI.LSSCAL ? XMI.XUNS : XMI.XSOL);
    if (XMI.failed()) return;
    XMI.GRES(row) = residual_of(XMI, row);
}

std::vector<int> undefined_rows(Xolner_Model_Information& XMI, std::span<const int> rows, bool first_only) {
    std::vector<int> undefined;
    if (rows.empty()) return undefined;
    const Evaluation_Timer timer(XMI, rows.size() == 1, XMI.FDEval_Fnc_Calls);
    if (XMI.LSSCAL) unscale_point(XMI);
    Xomflu(XMI);
    if (XMI.failed()) return undefined;
    FDEval_Calls calls{XMI, XMI.LSSCAL ? XMI.XUNS : XMI.XSOL, /*ignore_errors=*/1};
    for (const int row : rows) {
        if (!caller_evaluates(XMI, row)) continue;
        double value = 0.0;
        calls.value(row, value, no_columns, /*column_count=*/1);
        if (XMI.failed()) break;
        add_to_counter(XMI.FDEval_Fnc_Calls, 1);
        calls.new_point = false;
        if (calls.error_count == 0) continue;
        undefined.push_back(row);
        if (first_only) break;
        calls.error_count = 0;
    }
    timer.add_to(XMI.FDEval_Fnc_Time);
    return undefined;
}

namespace {

/// Forms the residuals of all rows in GRES, with no help from the order of the rows or from spare memory, and calls
/// `judge` with each row and its residual once that is formed. With `keep_residuals` GRES keeps what it held and only
/// the judge sees the new residual. An evaluation error is not counted. Returns false, at once, at the first row that
/// FDEval cannot evaluate or after a failed callback.
template <class Judge>
bool evaluate_every_row(Xolner_Model_Information& XMI, Judge judge, bool keep_residuals = false) {
    const Evaluation_Timer timer(XMI, /*single_row=*/false, XMI.FDEval_Fnc_Calls);
    if (XMI.LSSCAL) unscale_point(XMI);
    FDEval_Calls calls{XMI, XMI.LSSCAL ? XMI.XUNS : XMI.XSOL, /*ignore_errors=*/1};
    bool evaluated = true;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const double before = XMI.GRES(row);
        double& residual = XMI.GRES(row);
        residual = 0.0;
        if (caller_evaluates(XMI, row)) {
            calls.value(row, residual, no_columns, 1);
            if (!XMI.failed()) add_to_counter(XMI.FDEval_Fnc_Calls, 1);
            calls.new_point = false;
        }
        residual = residual_of(XMI, row);
        const double formed = keep_residuals ? std::exchange(residual, before) : residual;
        if (calls.stopped()) {
            evaluated = false;
            break;
        }
        judge(row, formed);
    }
    // These calls are the solver's as much as any, and the statistics count them so.
    timer.add_to(XMI.FDEval_Fnc_Time);
    return evaluated;
}

}  // namespace

bool verify_point(Xolner_Model_Information& XMI) {
    bool satisfied = true;
    const bool evaluated = evaluate_every_row(XMI, [&](int row, double) {
        double& residual = XMI.GRES(row);
        const int slack = XMI.LJNSTR + row;
        if (XMI.BASC(slack) > 0 && std::isfinite(residual)) residual = absorb_in_slack(XMI, slack, residual);
        satisfied = satisfied && std::abs(residual) <= XMI.RTNWMA;
    });
    return evaluated && satisfied;
}

namespace {

/// The value `wanted` that a row asks of its slack, within the caller's range of the row. OMIN and OMAX keep that range
/// while the feasibility phase has relaxed the row, and a side of it without a bound is the true infinity.
double caller_slack_value(const Xolner_Model_Information& XMI, int row, double wanted) {
    return project(wanted, lower_or_infinity(XMI, XMI.OMIN(row)), upper_or_infinity(XMI, XMI.OMAX(row)));
}

/// Whether every structural variable lies within its bounds to RTNWTR in the caller's units.
bool bounds_hold_for_caller(const Xolner_Model_Information& XMI) {
    for (int j = 1; j <= XMI.LJNSTR; ++j) {
        const double outside = std::max({XMI.XMIN(j) - XMI.XSOL(j), XMI.XSOL(j) - XMI.XMAX(j), 0.0});
        if (!holds_in_caller_units(XMI, outside, j, XMI.RTNWTR)) return false;
    }
    return true;
}

/// How far `wanted`, the value that a row asks of its slack, lies outside the caller's range of the row. A side without
/// a bound is no limit at all, however large the value: a row's value may pass the true infinity there, as x^7 does
/// beyond x = 19307, and the row still holds. Nor has the objective row any limit that the caller set: its value,
/// however large, is no miss of a row (one beyond the true infinity ends the solve by its own rule). The row of an
/// objective variable is a row of the caller's like any other. A NaN stays NaN.
double miss_from_caller_range(const Xolner_Model_Information& XMI, int row, double wanted) {
    if (std::isnan(wanted)) return wanted;
    if (is_objective(XMI, XMI.LJNSTR + row)) return 0.0;
    const double lower = XMI.OMIN(row);
    const double upper = XMI.OMAX(row);
    if (wanted < lower && !is_no_lower_bound(XMI, lower)) return lower - wanted;
    if (wanted > upper && !is_no_upper_bound(XMI, upper)) return wanted - upper;
    return 0.0;
}

/// Whether a row whose residual, slack included, is `residual` lies within the caller's range to RTNWTR in the caller's
/// units: the value that it asks of its slack, not the slack itself, is what the range must hold.
bool row_holds_for_caller(const Xolner_Model_Information& XMI, int row, double residual) {
    const int slack = XMI.LJNSTR + row;
    const double wanted = XMI.XSOL(slack) - residual;
    return holds_in_caller_units(XMI, miss_from_caller_range(XMI, row, wanted), slack, XMI.RTNWTR);
}

/// The largest term of a row's residual that is known without its derivatives, in the solver's units: the slack, the
/// right-hand side and each linear term. Each is a term of the row, so the rounding of the residual is no smaller.
double largest_known_term(const Xolner_Model_Information& XMI, int row) {
    const int slack = XMI.LJNSTR + row;
    const double rhs = XMI.LSSCAL ? XMI.RHSV(row) / XMI.CSCL(slack) : XMI.RHSV(row);
    double largest = std::max(std::abs(XMI.XSOL(slack)), std::abs(rhs));
    for (int p = XMI.STLR(row), end = XMI.STLR(row) + XMI.LNLR(row); p < end; ++p) {
        largest = std::max(largest, std::abs(XMI.RJAC(p) * XMI.XSOL(XMI.RCNU(p))));
    }
    return largest;
}

/// How far a row may miss at the limit and still hold: a few rounding units of a term of `size`.
double rounding_allowance(const Xolner_Model_Information& XMI, double size) {
    return 16.0 * XMI.RTEPSM * size;
}

/// How far a row whose residual, slack included, is `residual` misses the caller's range, in the solver's units.
double miss_at_limit(const Xolner_Model_Information& XMI, int row, double residual) {
    return miss_from_caller_range(XMI, row, XMI.XSOL(XMI.LJNSTR + row) - residual);
}

/// Whether a row holds at a point where a variable reached the limit: as the caller gave it, or within the rounding of
/// its largest known term. There the terms of a row that grows with the variable are as large as the limit, and one in
/// which its basic variable enters nonlinearly comes no closer than a rounding unit of them.
bool row_holds_at_limit(const Xolner_Model_Information& XMI, int row, double residual) {
    if (row_holds_for_caller(XMI, row, residual)) return true;
    return miss_at_limit(XMI, row, residual) <= rounding_allowance(XMI, largest_known_term(XMI, row));
}

/// A row that misses at the limit by more than the rounding of its known terms, and by how much.
struct Limit_Miss {
    int row;
    double miss;
};

/// The largest term of a row's nonlinear part at the point `x`, in the solver's units, from the derivatives that JACR
/// holds in the caller's: each times its variable, divided by the row's scale factor. 0 where a derivative is not
/// finite or reaches the limit that the optimizer holds the row's derivatives to.
double largest_nonlinear_term(const Xolner_Model_Information& XMI, int row, const Nonlinear_Entries& entries,
                              const Real_Vector& x) {
    const double row_scale = XMI.LSSCAL ? XMI.CSCL(XMI.LJNSTR + row) : 1.0;
    const double limit = largest_derivative(XMI, row);
    double largest = 0.0;
    for (int p = entries.first; p <= entries.last; ++p) {
        const int column = XMI.RCNU(p);
        const double term = std::abs(XMI.JACR(column) * x(column)) / row_scale;
        if (!std::isfinite(term) || !(std::abs(XMI.JACR(column)) < limit)) return 0.0;
        largest = std::max(largest, term);
    }
    return largest;
}

/// Whether each row of `misses` misses by no more than the rounding of its largest nonlinear term at the point, which
/// is measured as a derivative times its variable: the change of the row's value over a rounding unit of the variable,
/// for the point can come no closer than that. So a row whose large terms cancel inside the value that FDEval returns,
/// as sqrt(y^2 + 1) - 1e-6 x^2 does where both grow with y, is judged by those terms, while one whose value levels
/// off has derivatives that vanish, and no allowance. The derivatives are those at the point itself: the Jacobian
/// that the optimizer keeps belongs to the start of the last step, and a row that levels off may have had a large
/// derivative there. They are evaluated in one series of calls of FDEval, into JACR alone, so that the Jacobian, its
/// limits and its statistics are left as they were; an error is not counted, and a row whose derivatives cannot be
/// evaluated, are not finite, or reach the limit that the optimizer holds its derivatives to, has no allowance.
bool misses_within_rounding_of_nonlinear_terms(Xolner_Model_Information& XMI, const std::vector<Limit_Miss>& misses) {
    for (const Limit_Miss& miss : misses) {
        if (XMI.FUNC(miss.row) == 0) return false;
    }
    const Evaluation_Timer timer(XMI, misses.size() == 1, XMI.FDEval_Drv_Calls);
    Temporary_Vectors buffers(XMI);
    buffers.define(XMI.JACR, XMI.LJNSTR);
    if (XMI.JCNM.length() != XMI.LJNSTR) buffers.define(XMI.JCNM, XMI.LJNSTR);
    if (!XMI.LSSPAC) {
        XMI.LSSPAC = true;  // the rows are then judged without their derivatives, which is no failure of the solve
        return false;
    }
    Xomflu(XMI);
    if (XMI.failed()) return false;

    const Real_Vector& x = XMI.LSSCAL ? XMI.XUNS : XMI.XSOL;
    // Traced as the evaluations of the Jacobian trace theirs: the point, then the derivatives of each row.
    const bool traced = XMI.LOXON4 > 2;
    if (traced) {
        to_document(XMI, Spacing::blank_before, "Unscaled values of variables passed to FDEval:");
        Xopvrl(XMI, XMI.XSOL.number(), x);
    }
    FDEval_Calls calls{XMI, x, /*ignore_errors=*/1};
    bool holds = true;
    for (const Limit_Miss& miss : misses) {
        const Nonlinear_Entries entries = Xojcol(XMI, miss.row);
        for (int p = entries.first; p <= entries.last; ++p) XMI.JACR(XMI.RCNU(p)) = 0.0;
        add_to_counter(XMI.FDEval_Drv_Calls, 1);
        calls.derivatives(miss.row, entries.count);
        if (XMI.failed()) return false;
        if (calls.error_count != 0) break;
        calls.new_point = false;
        if (traced) Xopvrl(XMI, XMI.JACR);
        if (!(miss.miss <= rounding_allowance(XMI, largest_nonlinear_term(XMI, miss.row, entries, x)))) {
            holds = false;
            break;
        }
    }
    buffers.remove();
    timer.add_to(XMI.FDEval_Drv_Time);
    return holds && calls.error_count == 0;
}

/// Runs `test` with LSSCAL telling whether the point is scaled: before the first optimization it has not been yet.
template <class Test>
auto in_caller_units(Xolner_Model_Information& XMI, Test test) {
    const bool scaling = std::exchange(XMI.LSSCAL, XMI.LSSCAL && XMI.CSCL.defined());
    const auto outcome = test();
    XMI.LSSCAL = scaling;
    return outcome;
}

/// Whether the bounds hold, and every row by `row_holds` with the residual that GRES keeps, in the caller's units.
template <class Row_Test>
bool kept_residuals_hold(Xolner_Model_Information& XMI, Row_Test row_holds) {
    return in_caller_units(XMI, [&] {
        if (!bounds_hold_for_caller(XMI)) return false;
        for (int row = 1; row <= XMI.LJNROW; ++row) {
            if (!row_holds(XMI, row, XMI.GRES(row))) return false;
        }
        return true;
    });
}

Caller_Test rows_hold_for_caller(Xolner_Model_Information& XMI, Final_Slacks slacks) {
    if (!bounds_hold_for_caller(XMI)) return Caller_Test::misses;
    bool holds = true;
    const bool evaluated = evaluate_every_row(
        XMI, [&](int row, double residual) { holds = holds && row_holds_for_caller(XMI, row, residual); },
        /*keep_residuals=*/slacks == Final_Slacks::left);
    if (!evaluated) return Caller_Test::not_evaluated;
    if (!holds) return Caller_Test::misses;
    if (slacks == Final_Slacks::left) return Caller_Test::holds;
    // The objective row has no range to put its slack in: the slack takes the objective's own value, however large, so
    // that the objective reported is the model's.
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int slack = XMI.LJNSTR + row;
        const double wanted = XMI.XSOL(slack) - XMI.GRES(row);
        XMI.XSOL(slack) = is_objective(XMI, slack) ? wanted : caller_slack_value(XMI, row, wanted);
        XMI.GRES(row) = XMI.XSOL(slack) - wanted;
    }
    return Caller_Test::holds;
}

}  // namespace

Caller_Test test_for_caller(Xolner_Model_Information& XMI, Final_Slacks slacks) {
    return in_caller_units(XMI, [&] { return rows_hold_for_caller(XMI, slacks); });
}

bool holds_for_caller(Xolner_Model_Information& XMI, Final_Slacks slacks) {
    return test_for_caller(XMI, slacks) == Caller_Test::holds;
}

bool kept_residuals_hold_for_caller(Xolner_Model_Information& XMI) {
    return kept_residuals_hold(XMI, row_holds_for_caller);
}

Limit_Test test_for_caller_at_limit(Xolner_Model_Information& XMI) {
    return in_caller_units(XMI, [&] {
        if (!bounds_hold_for_caller(XMI)) return Limit_Test::misses;
        std::vector<Limit_Miss> misses;
        const bool evaluated = evaluate_every_row(XMI, [&](int row, double residual) {
            if (!row_holds_at_limit(XMI, row, residual)) misses.push_back({row, miss_at_limit(XMI, row, residual)});
        });
        if (!evaluated) return Limit_Test::misses;
        if (misses.empty()) return Limit_Test::holds;
        return misses_within_rounding_of_nonlinear_terms(XMI, misses) ? Limit_Test::holds_within_nonlinear_terms
                                                                      : Limit_Test::misses;
    });
}

bool kept_residuals_hold_at_limit(Xolner_Model_Information& XMI) {
    return kept_residuals_hold(XMI, row_holds_at_limit);
}

void Xonst2(Xolner_Model_Information& XMI, int row, const Real_Vector& x) {
    if (!caller_evaluates(XMI, row)) {
        XMI.GRES(row) = 0.0;
        return;
    }
    const Evaluation_Timer timer(XMI, /*single_row=*/true, XMI.FDEval_Fnc_Calls);
    Xomflu(XMI);
    if (XMI.failed()) return;
    FDEval_Calls calls{XMI, x, XMI.Ignore_Errors};
    calls.value(row, XMI.GRES(row), no_columns, /*column_count=*/1);
    if (XMI.failed()) return;
    add_to_counter(XMI.FDEval_Fnc_Calls, 1);
    if (calls.error_count != 0 && move_off_undefined_bounds(XMI, row, x)) {
        calls.error_count = 0;
        calls.new_point = true;
        calls.value(row, XMI.GRES(row), no_columns, /*column_count=*/1);
        if (XMI.failed()) return;
        add_to_counter(XMI.FDEval_Fnc_Calls, 1);
    }
    if (XMI.failed()) return;
    timer.add_to(XMI.FDEval_Fnc_Time);

    if (count_function_error(XMI, calls.error_count) && XMI.LOXON3 > 0) {
        to_document(XMI, Spacing::blank_before, "Function error in XONST2. Irow=", row, " Unscaled Xsol=");
        Xopvrl(XMI, XMI.XSOL.number(), x);
    }
}

void Xofdev(Xolner_Model_Information& XMI, int from, int to, const Real_Vector& x) {
    if (XMI.Evaluation_Trace) {
        to_document(XMI, Spacing::blank_before, "Unscaled values of variables passed to FDEval:");
        Xopvrl(XMI, XMI.XSOL.number(), x);
    }
    if (to > from) ++XMI.Range_Evaluations;
    const Evaluation_Timer timer(XMI, from == to, XMI.Derivative_Mode ? XMI.FDEval_Drv_Calls : XMI.FDEval_Fnc_Calls);

    Temporary_Vectors buffers(XMI);
    buffers.define(XMI.JACR, XMI.LJNSTR);
    if (XMI.JCNM.length() != XMI.LJNSTR) buffers.define(XMI.JCNM, XMI.LJNSTR);
    if (!XMI.LSSPAC) {
        XMI.LSFERR = true;
        return;
    }
    Xomflu(XMI);
    if (XMI.failed()) return;

    int error_count = 0;
    if (XMI.Derivative_Mode) {
        FDEval_Calls calls{XMI, x, XMI.Ignore_Errors};
        evaluate_derivatives(XMI, calls, from, to);
        error_count = calls.error_count;
    } else {
        error_count = evaluate_values_inside_domain(XMI, from, to, x);
    }
    if (XMI.failed()) return;
    buffers.remove();
    timer.add_to(XMI.Derivative_Mode ? XMI.FDEval_Drv_Time : XMI.FDEval_Fnc_Time);

    const bool tolerated = count_function_error(XMI, error_count) && XMI.Function_Error_Tally <= XMI.LFEERR;
    if (tolerated && XMI.LONEWT + XMI.LOXON3 + XMI.LOFFS > 0) {
        to_document(XMI, Spacing::line, " Error(s) during function evaluations.");
    }
    if (!XMI.Evaluation_Trace) return;
    if (XMI.Derivative_Mode) {
        Xopsrl(XMI, XMI.JACE, structural_element_count(XMI));
    } else {
        Xopvrl(XMI, XMI.GRES);
    }
}

Nonlinear_Entries Xojcol(Xolner_Model_Information& XMI, int row) {
    const int first = XMI.STLR(row) + XMI.LNLR(row);
    const int last = XMI.STLR(row + 1) - 1;
    for (int p = first; p <= last; ++p) XMI.JCNM(p - first + 1) = to_caller_base(XMI, XMI.RCNU(p));
    return {first, last, last - first + 1, to_caller_base(XMI, row)};
}

void Xonanj(Xolner_Model_Information& XMI, int row, int position) {
    if (!XMI.LSNAND) {
        XMI.LSNAND = true;
        XMI.LSFERR = true;
        Xonmsg(XMI, Message::derivative_is_nan, Delivery::screen);
        XMI.Derivative_Report_Count = 0;
    }
    XMI.JACR(XMI.CNUM(position)) = 0.0;
    report_jacobian_entry(XMI, row, position, "Jacobian element returned as NaN");
}

}  // namespace xolner
