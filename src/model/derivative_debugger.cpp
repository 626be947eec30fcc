#include "model/derivative_debugger.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/vector_stack.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "messages/random_numbers.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/continuity_check.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

constexpr int no_position = 0;
constexpr double undeclared_move = 0.01;  // the most that an undeclared variable moves, relative to its size

/// The checks of a row return false when the run has to end: FDEval has failed, or there are errors enough.
class Derivative_Debugger {
public:
    Derivative_Debugger(Xolner_Model_Information& record, Real_Vector& x, bool scaled)
        : XMI(record), run_(record, x, scaled) {}

    void run();

private:
    bool check_row(int row);
    bool evaluate_row();
    bool check_linear_coefficients();
    bool check_derivatives();
    bool check_derivative(int column, int position, double derivative, bool nonlinear);
    bool explained_by_curvature(int column, double derivative, const Perturbation& move, double moved_point,
                                double moved_value);
    double tolerance(double derivative, const Perturbation& move, double moved_value) const;
    bool check_continuity();
    bool check_structure();
    bool check_dependencies();
    void move_undeclared_variables();
    bool find_hidden_dependencies(double moved_value);
    double size_of_linear_terms() const;
    void summarize();

    void report_error(int column, int position, std::string_view text);
    void report_wrong_derivative(int column, int position, double derivative, const Perturbation& move,
                                 double moved_value);
    void trace_dependency(int column, double from, double value_before, double value_after, double relative_change);

    bool may_go_on() const { return !run_.calls.stopped() && run_.errors < XMI.LFDERR; }
    bool is_added(int column) const { return column > XMI.LJOSTR; }  // by the dual option: FDEval knows nothing of it

    Xolner_Model_Information& XMI;
    Debugger_Run run_;
    bool faulty_ = false;  // an error has been found that must stop the solve
    bool warning_heading_sent_ = false;

    // The row under test.
    Nonlinear_Entries nonlinear_{};
    int first_declared_ = 0;  // the first row-wise position of the variables on which FDEval's value may depend
    double value_ = 0.0;
    bool row_heading_written_ = false;
};

void Derivative_Debugger::run() {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.FUNC(row) != 0 && !check_row(row)) break;
    }
    if (!XMI.failed()) summarize();
}

bool Derivative_Debugger::check_row(int row) {
    nonlinear_ = Xojcol(XMI, row);
    first_declared_ = XMI.LSFVLN ? XMI.STLR(row) : nonlinear_.first;
    row_heading_written_ = false;
    run_.row = row;
    run_.column_count = nonlinear_.count;
    return evaluate_row() && check_linear_coefficients() && check_derivatives() && check_continuity() &&
           check_structure() && check_dependencies();
}

/// Leaves Jacobian_Unset in JACR wherever FDEval stores nothing.
bool Derivative_Debugger::evaluate_row() {
    value_ = run_.evaluate();
    if (run_.calls.stopped()) return false;

    XMI.JACR.fill(XMI.Jacobian_Unset);
    run_.calls.derivatives(run_.row, nonlinear_.count);
    for (int p = nonlinear_.first; p <= nonlinear_.last && !XMI.failed(); ++p) {
        if (!std::isnan(XMI.JACR(XMI.RCNU(p)))) continue;
        Xonanj(XMI, run_.row, XMI.LJNR(p));
        ++run_.errors;
    }
    return !run_.calls.stopped();
}

/// When its value includes the linear terms, FDEval may store their derivatives too, but they must be the declared
/// coefficients. These then go into JACR, to be compared with differences like the others.
bool Derivative_Debugger::check_linear_coefficients() {
    for (int p = first_declared_; p < nonlinear_.first; ++p) {
        const int column = XMI.RCNU(p);
        if (is_added(column)) continue;
        double coefficient = XMI.RJAC(p);
        if (run_.scaled) coefficient = coefficient * XMI.CSCL(XMI.LJNSTR + run_.row) / XMI.CSCL(column);
        if (XMI.JACR(column) != XMI.Jacobian_Unset && std::abs(XMI.JACR(column) - coefficient) > XMI.Root_Epsilon) {
            report_error(column, XMI.LJNR(p), "Constraint linear, but derivative was not the linear coefficient.");
            if (!may_go_on()) return false;
        }
        XMI.JACR(column) = coefficient;
    }
    return true;
}

/// Takes the declared derivatives out of JACR, so that only those that should not exist are left.
bool Derivative_Debugger::check_derivatives() {
    for (int p = first_declared_; p <= nonlinear_.last; ++p) {
        const int column = XMI.RCNU(p);
        const double derivative = std::exchange(XMI.JACR(column), XMI.Jacobian_Unset);
        if (is_added(column) || is_fixed(XMI, column)) continue;
        if (!check_derivative(column, XMI.LJNR(p), derivative, p >= nonlinear_.first)) return false;
    }
    return true;
}

/// How far a difference quotient may miss a correct derivative. A forward difference misses by its step times the
/// curvature. The step grows with the size of the variable, and the curvature may grow with the size of the derivative,
/// so beyond 1 the test is relative to both; RTMXJ2 widens it. Each of the two values also carries a rounding error of
/// up to a unit in its last place, which the quotient divides by the step: a row whose value is large beside its
/// derivatives loses that many digits whatever the curvature.
double Derivative_Debugger::tolerance(double derivative, const Perturbation& move, double moved_value) const {
    const double rounding = 2.0 * std::numeric_limits<double>::epsilon() *
                            std::max(std::abs(value_), std::abs(moved_value)) / std::abs(move.step);
    return XMI.RTMXJ2 * XMI.Root_Epsilon * std::max(1.0, std::abs(move.saved)) * std::max(1.0, std::abs(derivative)) +
           rounding;
}

bool Derivative_Debugger::check_derivative(int column, int position, double derivative, bool nonlinear) {
    const Perturbation move = Xofdst(XMI, run_.x, column, run_.scaled);
    const double moved_point = run_.x(column);
    const double moved_value = run_.evaluate();
    run_.x(column) = move.saved;
    if (run_.calls.stopped()) return false;

    if (derivative == XMI.Jacobian_Unset) {
        report_error(column, position, "Constraint should depend on variable, but the derivative was not defined.");
        return may_go_on();
    }
    const double approximation = (moved_value - value_) / move.step;
    const bool differs = std::abs(approximation - derivative) > tolerance(derivative, move, moved_value);
    if (!differs) return true;
    const bool curved = nonlinear && explained_by_curvature(column, derivative, move, moved_point, moved_value);
    if (run_.calls.stopped()) return false;

    // A difference that the derivatives at the two ends of the step explain passes only where the row has no jump or
    // kink: the continuity test looks for them either way.
    if (!curved) run_.send_heading();
    const bool discontinuous = Xocont(run_, column, position);
    if (curved && !discontinuous) return !run_.calls.stopped();
    if (discontinuous) {
        faulty_ = true;
    } else if (!run_.calls.stopped()) {
        report_wrong_derivative(column, position, derivative, move, moved_value);
    }
    ++run_.errors;
    return may_go_on();
}

/// A difference quotient is the derivative somewhere inside its step. Where the derivative changes fast, as near a
/// point at which it grows without bound, the quotient may lie far from the derivative at the point and yet between
/// it and the derivative at the other end of the step, which FDEval then gives. A wrong formula seldom changes that
/// much across so short a step; a kink inside the step does, and is left to the continuity test. The row's other
/// derivatives in JACR, still to be tested, are kept.
bool Derivative_Debugger::explained_by_curvature(int column, double derivative, const Perturbation& move,
                                                 double moved_point, double moved_value) {
    const int count = nonlinear_.last - first_declared_ + 1;
    std::vector<double> kept(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) kept[k] = XMI.JACR(XMI.RCNU(first_declared_ + k));

    run_.x(column) = moved_point;
    XMI.JACR(column) = XMI.Jacobian_Unset;
    run_.calls.derivatives(run_.row, nonlinear_.count);
    run_.x(column) = move.saved;
    const double other_end = XMI.JACR(column);
    for (int k = 0; k < count; ++k) XMI.JACR(XMI.RCNU(first_declared_ + k)) = kept[k];
    if (run_.calls.stopped() || std::isnan(other_end) || other_end == XMI.Jacobian_Unset) return false;

    const double approximation = (moved_value - value_) / move.step;
    const double allowance = tolerance(std::max(std::abs(derivative), std::abs(other_end)), move, moved_value);
    return std::min(derivative, other_end) - allowance <= approximation &&
           approximation <= std::max(derivative, other_end) + allowance;
}

/// On request, variables whose derivative looks right are tested too, until a first error has been found.
bool Derivative_Debugger::check_continuity() {
    if (XMI.LMDEBG <= 0 || run_.heading_sent) return true;
    for (int p = nonlinear_.first; p <= nonlinear_.last; ++p) {
        if (is_fixed(XMI, XMI.RCNU(p))) continue;
        if (Xocont(run_, XMI.RCNU(p), XMI.LJNR(p))) faulty_ = true;
        if (!may_go_on()) return false;
    }
    return true;
}

bool Derivative_Debugger::check_structure() {
    for (int column = 1; column <= XMI.LJNSTR; ++column) {
        if (XMI.JACR(column) == 0.0 || XMI.JACR(column) == XMI.Jacobian_Unset) continue;
        report_error(column, no_position, "Error: Derivative was defined, but should not exist.");
        if (!may_go_on()) return false;
    }
    for (int column = 1; column <= XMI.LJNSTR; ++column) {
        if (XMI.JACR(column) != 0.0) continue;
        if (!warning_heading_sent_) Xonmsg(XMI, Message::debugger_insignificant_errors, Delivery::document_flushed);
        warning_heading_sent_ = true;
        Xoerel(XMI, column, run_.row, no_position, "Warning: Derivative was defined as zero, but should not exist.");
        if (XMI.failed()) return false;
    }
    return true;
}

/// The value must not change when all undeclared variables move. JACR holds the point meanwhile.
bool Derivative_Debugger::check_dependencies() {
    for (int column = 1; column <= XMI.LJNSTR; ++column) XMI.JACR(column) = run_.x(column);
    move_undeclared_variables();
    const double moved_value = run_.evaluate();
    const bool go_on = !run_.calls.stopped() && (moved_value == value_ || find_hidden_dependencies(moved_value));
    for (int column = 1; column <= XMI.LJNSTR; ++column) run_.x(column) = XMI.JACR(column);
    return go_on;
}

void Derivative_Debugger::move_undeclared_variables() {
    for (int column = 1; column <= XMI.LJNSTR; ++column) {
        const double value = XMI.XSOL(column);
        const double reach = undeclared_move * std::max(std::abs(value), 1.0);
        const double low = std::max(value - reach, XMI.XMIN(column));
        const double high = std::min(value + reach, XMI.XMAX(column));
        run_.x(column) = low + Xorand(XMI) * (high - low);
        if (run_.scaled) run_.x(column) *= XMI.CSCL(column);
    }
    for (int p = first_declared_; p <= nonlinear_.last; ++p) run_.x(XMI.RCNU(p)) = XMI.JACR(XMI.RCNU(p));
}

/// The largest size that the linear terms of the row under test take while the undeclared variables move, in the
/// caller's units. FDEval leaves these terms out of its value, and a value computed as the whole row less these terms
/// keeps a rounding error of their size.
double Derivative_Debugger::size_of_linear_terms() const {
    double size = 0.0;
    for (int p = XMI.STLR(run_.row); p < nonlinear_.first; ++p) {
        const int column = XMI.RCNU(p);
        if (is_added(column)) continue;
        double coefficient = XMI.RJAC(p);
        if (run_.scaled) coefficient = coefficient * XMI.CSCL(XMI.LJNSTR + run_.row) / XMI.CSCL(column);
        size += std::abs(coefficient) * std::max(std::abs(run_.x(column)), std::abs(XMI.JACR(column)));
    }
    return size;
}

/// Moves the variables back one by one, and blames those at which the value changes by more than its rounding: a unit
/// in the last place of each of the two values and of the linear terms that FDEval may have taken away.
bool Derivative_Debugger::find_hidden_dependencies(double moved_value) {
    const double linear_size = XMI.LSFVLN ? 0.0 : size_of_linear_terms();
    double previous = moved_value;
    for (int column = 1; column <= XMI.LJNSTR; ++column) {
        const double from = std::exchange(run_.x(column), XMI.JACR(column));
        const double value = run_.evaluate();
        if (run_.calls.stopped()) return false;

        const double distance = std::abs(from - run_.x(column));
        const double change = std::abs(value - previous);
        const double rounding =
            std::numeric_limits<double>::epsilon() * (std::abs(value) + std::abs(previous) + 2.0 * linear_size);
        const double relative_change = change / std::max({std::abs(value), 1.0, distance});
        if (change > rounding && relative_change > XMI.RTZERN) {
            report_error(column, no_position, "Error: Dependency exists, but was not defined in Jacobian.");
            if (XMI.LOXON3 > 2 && !XMI.failed()) trace_dependency(column, from, previous, value, relative_change);
            if (!may_go_on()) return false;
        }
        previous = value;
    }
    return true;
}

void Derivative_Debugger::summarize() {
    if (run_.calls.error_count != 0) Xonmsg(XMI, Message::debugger_fdeval_error, Delivery::document_flushed);
    if (run_.errors >= XMI.LFDERR) Xonmsg(XMI, Message::debugger_message_limit, Delivery::document_flushed);
    if (faulty_) {
        XMI.LSFERR = true;
        XMI.Function_Error = true;
        Xonmsg(XMI, Message::jacobian_definition_error, Delivery::screen_flushed);
    }
}

void Derivative_Debugger::report_error(int column, int position, std::string_view text) {
    run_.send_heading();
    Xoerel(XMI, column, run_.row, position, text);
    ++run_.errors;
    faulty_ = true;
}

void Derivative_Debugger::report_wrong_derivative(int column, int position, double derivative, const Perturbation& move,
                                                  double moved_value) {
    const double approximation = (moved_value - value_) / move.step;
    if (!row_heading_written_) {
        to_document(XMI, Spacing::blank_before, "Testing the derivatives in Constraint", I(6, nonlinear_.caller_row),
                    " Function value=", E(15, 8, value_));
        row_heading_written_ = true;
    }
    to_document(XMI, Spacing::blank_before, " **** The following derivative may be wrong:");
    to_document(XMI, Spacing::line, "Variable", I(5, to_caller_base(XMI, column)), ": Xbas=", E(15, 8, move.saved),
                " Gold=", E(18, 10, value_), " Deriv=", E(16, 8, derivative));
    to_document(XMI, Spacing::line, X(15), "Dx=", E(17, 8, move.step), " Gnew=", E(18, 10, moved_value),
                " Approx=", E(15, 8, approximation));
    to_document(XMI, Spacing::line, X(15), "The difference exceeds", E(15, 8, tolerance(derivative, move, moved_value)),
                ", RTMXJ2*1.49E-08*max(1,|Xbas|)*max(1,|Deriv|) plus rounding.");
    to_document(XMI, Spacing::line, X(15), "A larger RTMXJ2 widens the test.");
    const std::string text =
        "Derivative Error: Computed = " + Xogtxt(derivative, 15, 7) + " and Approx = " + Xogtxt(approximation, 15, 7);
    Xoerel(XMI, column, run_.row, position, text);
    faulty_ = true;
}

void Derivative_Debugger::trace_dependency(int column, double from, double value_before, double value_after,
                                           double relative_change) {
    const double to = run_.x(column);
    to_document(XMI, Spacing::line, "Perturbing variable", I(6, column), " in row", I(6, nonlinear_.caller_row), " by",
                E(15, 7, std::abs(from - to)));
    to_document(XMI, Spacing::line, "The variable changes from:", E(20, 12, from), " to", E(20, 12, to));
    to_document(XMI, Spacing::line, "The function changes from:", E(20, 12, value_before), " to",
                E(20, 12, value_after));
    to_document(XMI, Spacing::line, "Absolute Difference=", E(15, 7, std::abs(value_after - value_before)),
                " and Relative Difference=", E(15, 7, relative_change));
}

}  // namespace

void Xodebg(Xolner_Model_Information& XMI, Real_Vector& x, bool scaled) {
    to_document(XMI, Spacing::blank_before, "Calling the Function and Derivative Debugger.");
    Temporary_Vectors buffers(XMI);
    buffers.define(XMI.JACR, XMI.LJNSTR);
    if (XMI.JCNM.length() != XMI.LJNSTR) buffers.define(XMI.JCNM, XMI.LJNSTR);
    if (XMI.failed()) return;
    if (!XMI.LSSPAC) {
        XMI.LSFERR = true;
        buffers.remove();
        to_document(XMI, Spacing::line, "F&D Debugger stopped: Insufficient memory.");
        return;
    }
    // The check draws its random moves from the solver's own sequence, and gives the numbers back: checking the
    // derivatives must not change the steps that the solve takes.
    const auto seed = XMI.Random_Seed;
    Derivative_Debugger(XMI, x, scaled).run();
    XMI.Random_Seed = seed;
}

Perturbation Xofdst(Xolner_Model_Information& XMI, Real_Vector& x, int column, bool scaled) {
    const double value = XMI.XSOL(column);
    const double lower = XMI.XMIN(column);
    const double upper = XMI.XMAX(column);
    double step = std::max(std::abs(value), 1.0) * XMI.Root_Epsilon;
    double moved = value + step;
    if (moved > upper) {
        moved = upper - value > value - lower ? upper : std::max(value - step, lower);
        step = moved - value;
    }
    if (scaled) {
        moved *= XMI.CSCL(column);
        step *= XMI.CSCL(column);
    }
    return {std::exchange(x(column), moved), step};
}

}  // namespace xolner
