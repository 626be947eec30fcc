#include "model/model_measures.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/kept_value_checks.hpp"
#include "model/kept_values.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// Jacobian entries, and terms, up to these sizes call for no looser Newton tolerance.
constexpr double ordinary_entry = 100.0;
constexpr double ordinary_term = 10000.0;

/// The factor by which a Jacobian of these sizes, each at least 1, loosens the Newton tolerance.
double tolerance_factor(double largest_entry, double largest_term) {
    return std::sqrt(std::max({largest_term / ordinary_term, largest_entry / ordinary_entry, 1.0}));
}

/// A change of CLMX(j) in column j moves no row by more than a tenth of the accuracy that the rows are held to.
double tolerance_from_rows(const Xolner_Model_Information& XMI, int column, double row_tolerance) {
    double largest = 0.1;
    for (const int e : column_elements(XMI, column)) {
        largest = std::max(largest, std::abs(XMI.JACE(e)));
    }
    return row_tolerance / largest;
}

/// A change of CLMX(j) in column j moves the objective, through any one row and its multiplier, by no more than a tenth
/// of the objective's tolerance.
struct Objective_Rule {
    explicit Objective_Rule(const Xolner_Model_Information& XMI)
        : least_weight(XMI.RTOBJT / XMI.RTNEW), least_effect(0.1 * least_weight), tolerance(0.1 * XMI.RTOBJT) {}

    double weight(const Xolner_Model_Information& XMI, int row) const {
        return std::max(std::abs(XMI.UM(row)), least_weight);
    }
    double of_column(const Xolner_Model_Information& XMI, int column) const {
        double largest = least_effect;
        for (const int e : column_elements(XMI, column)) {
            largest = std::max(largest, std::abs(XMI.JACE(e)) * weight(XMI, XMI.RNUM(e)));
        }
        return tolerance / largest;
    }
    double of_slack(const Xolner_Model_Information& XMI, int row) const { return tolerance / weight(XMI, row); }

    double least_weight;  // R1
    double least_effect;  // R2
    double tolerance;     // R3
};

/// Whether the kept tolerances are what this rule gives for the present Jacobian, apart from the weights of the rows.
/// If so, CLMX gets them.
bool is_kept(Xolner_Model_Information& XMI, bool from_rows, double tolerance, double least_weight,
             double least_effect) {
    const Kept_Column_Tolerances& kept = XMI.model.kept_tolerances;
    const bool usable = XMI.LSINSL && kept.current && kept.from_rows == from_rows &&
                        same_bits(kept.tolerance, tolerance) && same_bits(kept.least_weight, least_weight) &&
                        same_bits(kept.least_effect, least_effect) && can_keep_values(XMI) &&
                        kept.values.size() == static_cast<std::size_t>(XMI.LJNCOL) + 1 &&
                        kept.jacobian_version == jacobian_version(XMI);
    if (usable) std::copy(kept.values.begin() + 1, kept.values.end(), XMI.CLMX.view().begin());
    return usable;
}

/// Keeps what CLMX now holds, while the SLP procedure runs.
void keep(Xolner_Model_Information& XMI, bool from_rows, double tolerance, double least_weight, double least_effect) {
    Kept_Column_Tolerances& kept = XMI.model.kept_tolerances;
    kept.current = XMI.LSINSL && can_keep_values(XMI);
    if (!kept.current) return;
    kept.from_rows = from_rows;
    kept.jacobian_version = jacobian_version(XMI);
    kept.tolerance = tolerance;
    kept.least_weight = least_weight;
    kept.least_effect = least_effect;
    const View<const double> tolerances = XMI.CLMX.view();
    kept.values.resize(static_cast<std::size_t>(XMI.LJNCOL) + 1);
    std::copy(tolerances.begin(), tolerances.begin() + XMI.LJNCOL, kept.values.begin() + 1);
}

void check_tolerances(const Xolner_Model_Information& XMI, const std::function<double(int)>& fresh) {
    check_kept_values(
        "CLMX", 1, XMI.LJNCOL, [&](int j) { return XMI.CLMX(j); }, fresh);
}

void set_tolerances_from_rows(Xolner_Model_Information& XMI) {
    const double row_tolerance = 0.1 * std::max(std::min(0.1 * XMI.RVGMAX, XMI.RTNEW), XMI.RTNWMJ);
    // The tolerances depend on the Jacobian alone.
    const bool kept = is_kept(XMI, /*from_rows=*/true, row_tolerance, 0.0, 0.0);
    if (!kept) {
        for (int column = 1; column <= XMI.LJNSTR; ++column) {
            XMI.CLMX(column) = tolerance_from_rows(XMI, column, row_tolerance);
        }
        for (int slack = XMI.LJNSTR + 1; slack <= XMI.LJNCOL; ++slack) XMI.CLMX(slack) = row_tolerance;
        keep(XMI, /*from_rows=*/true, row_tolerance, 0.0, 0.0);
    } else if (checked_build) {
        check_tolerances(
            XMI, [&](int j) { return is_slack(XMI, j) ? row_tolerance : tolerance_from_rows(XMI, j, row_tolerance); });
    }
    if (XMI.LOCLMX >= 1) to_document(XMI, Spacing::line, "Xoclmx: R3=", row_tolerance);
}

void set_tolerances_from_objective(Xolner_Model_Information& XMI) {
    const Objective_Rule rule(XMI);
    const int n = XMI.LJNSTR;
    const bool kept = is_kept(XMI, /*from_rows=*/false, rule.tolerance, rule.least_weight, rule.least_effect) &&
                      XMI.model.kept_tolerances.multipliers.size() == static_cast<std::size_t>(XMI.UM.length());
    Kept_Column_Tolerances& memory = XMI.model.kept_tolerances;
    if (kept) {
        // Only the columns that meet a row whose weight has changed.
        Columns_Of_Rows columns(XMI);
        for_each_change(XMI.UM, memory.multipliers, [&](int row) {
            const double weight = rule.weight(XMI, row);
            if (same_bits(weight, memory.row_weights[row - 1])) return;
            memory.row_weights[row - 1] = weight;
            XMI.CLMX(n + row) = memory.values[n + row] = rule.of_slack(XMI, row);
            columns.add_row(row);
        });
        for (const int column : columns) XMI.CLMX(column) = memory.values[column] = rule.of_column(XMI, column);
        if (checked_build) {
            check_tolerances(
                XMI, [&](int j) { return is_slack(XMI, j) ? rule.of_slack(XMI, j - n) : rule.of_column(XMI, j); });
        }
    } else {
        for (int column = 1; column <= n; ++column) XMI.CLMX(column) = rule.of_column(XMI, column);
        for (int row = 1; row <= XMI.LJNROW; ++row) XMI.CLMX(n + row) = rule.of_slack(XMI, row);
        keep(XMI, /*from_rows=*/false, rule.tolerance, rule.least_weight, rule.least_effect);
        if (memory.current) {
            const View<const double> u = XMI.UM;
            memory.multipliers.assign(u.begin(), u.end());
            memory.row_weights.resize(memory.multipliers.size());
            for (int row = 1; row <= XMI.LJNROW; ++row) memory.row_weights[row - 1] = rule.weight(XMI, row);
        }
    }

    if (XMI.LOCLMX >= 1) {
        to_document(XMI, Spacing::line, "Xoclmx: RTOBJT=", XMI.RTOBJT, " RTNEW=", XMI.RTNEW);
        to_document(XMI, Spacing::line, "Xoclmx: R1=", rule.least_weight, " and R2=", rule.least_effect);
        to_document(XMI, Spacing::line, "Xoclmx: R3=", rule.tolerance,
                    " and R3/R1=", rule.tolerance / rule.least_weight);
        to_document(XMI, Spacing::line, "Xoclmx: R3/R2=", rule.tolerance / rule.least_effect, " RVJACM=", XMI.RVJACM);
    }
}

/// RVJACM and RVJACX: the largest entry and the largest term of the part of the Jacobian that is in play. Both stay 1
/// when there is no room to tell which part that is.
void measure_jacobian(Xolner_Model_Information& XMI) {
    XMI.RVJACM = 1.0;
    XMI.RVJACX = 1.0;
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.LW, XMI.LJNCOL);
    if (XMI.failed()) return;
    if (!XMI.LSSPAC) {
        XMI.LSSPAC = true;
        return;
    }
    Xomkcl(XMI, XMI.LW);
    for (int e = 1; e <= XMI.LKJACE; ++e) {
        const int column = XMI.CNUM(e);
        if (XMI.LW(column) == 0 || XMI.LW(XMI.LJNSTR + XMI.RNUM(e)) == 0) continue;
        XMI.RVJACM = std::max(XMI.RVJACM, std::abs(XMI.JACE(e)));
        XMI.RVJACX = std::max(XMI.RVJACX, std::abs(XMI.JACE(e) * XMI.XSOL(column)));
    }
}

void trace_jacobian_size(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, "Adjustment of RTNWMJ. Initial RTNWMJ =", E(18, 10, XMI.RTNWMJ),
                " and Rvnwmi=", E(18, 10, XMI.RTNWMI));
    to_document(XMI, Spacing::line, X(30), "RVJACM=", E(18, 10, XMI.RVJACM), " and RVJACX=", E(18, 10, XMI.RVJACX));
    to_document(XMI, Spacing::line, X(30), "RTNWAF=", E(18, 10, XMI.RTNWAF));
}

void trace_newton_tolerances(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, "LKNWMJ=", XMI.LKNWMJ, " and final RTNWMJ=", XMI.RTNWMJ);
    to_document(XMI, Spacing::line, "RTBNDI=", XMI.RTBNDI, " and RTNEW=", XMI.RTNEW);
    to_document(XMI, Spacing::line, "RTNWMA=", XMI.RTNWMA, " and RTNWMB=", XMI.RTNWMB);
    to_document(XMI, Spacing::line, "RTNWMC=", XMI.RTNWMC, " and RTNWMD=", XMI.RTNWMD);
}

/// Whether a variable is one that the presolve computed from its pre-triangular row, out of fixed values alone: its
/// value is settled for the rest of the solve.
bool is_pre_triangular(const Xolner_Model_Information& XMI, int column) {
    if (XMI.BASC(column) != status::triangular) return false;
    for (const int k : column_elements(XMI, column)) {
        const int position = XMI.ROTN(XMI.RNUM(k));
        if (position >= 1 && position <= XMI.LKNPRE && XMI.CBTO(position) == column) return true;
    }
    return false;
}

/// The row whose change the objective's own column takes up, so that no other basic variable need move with it: the
/// row that carries the objective, while that column is basic and enters no other row. 0 when there is none.
int row_taken_up_by_objective(const Xolner_Model_Information& XMI, int row) {
    const int column = XMI.LJOBJC;
    if (row == 0 || column < 1 || !is_basic(XMI, column)) return 0;
    const bool alone = is_slack(XMI, column) ? column == XMI.LJNSTR + row
                                             : column_length(XMI, column) == 1 && XMI.RNUM(XMI.STCL(column)) == row;
    return alone ? row : 0;
}

/// Which variables keep their value while the search goes on in the present subspace, so that their terms in the
/// objective are constants for now: a fixed variable, a nonbasic one on a bound, a pre-triangular one, and a basic one
/// that no superbasic variable moves. The superbasics strictly inside their bounds move the rows that they enter; a
/// row that moves moves its basic variables, and each of those the other rows that it enters. The row that carries the
/// objective moves only the objective's own column. Each row's change is taken up by one of its basic variables, but
/// all of them are counted as moving, so a basic variable found to keep its value does: the rows that it enters hold
/// it with the variables that keep theirs, through a square part of the basis. The search from the superbasics starts
/// at the first question about a basic variable and goes only as far as each question needs.
class Held_Variables {
public:
    Held_Variables(const Xolner_Model_Information& XMI, int objective, Held_Terms terms = Held_Terms::in_subspace)
        : XMI_(XMI), objective_(objective), basic_ones_hold_(terms == Held_Terms::in_subspace) {}

    bool holds(int column) {
        if (is_fixed(XMI_, column)) return true;
        if (XMI_.BASC(column) <= status::nonbasic) return is_on_bound(XMI_, column);
        if (is_pre_triangular(XMI_, column)) return true;
        if (!basic_ones_hold_) return false;
        if (reach_.empty()) start_search();
        while (reach_[column] == not_reached && !pending_.empty()) follow_next();
        return reach_[column] != moves;
    }

private:
    // What the search knows of a column. A pre-triangular one is asked about once: its column may be long, and it may
    // enter every moving row.
    enum Reach : unsigned char { not_reached, moves, pre_triangular };

    void start_search() {
        taken_up_ = row_taken_up_by_objective(XMI_, objective_);
        reach_.assign(static_cast<std::size_t>(XMI_.LJNCOL) + 1, not_reached);
        row_moves_.assign(static_cast<std::size_t>(XMI_.LJNROW) + 1, 0);
        for (int column = 1; column <= XMI_.LJNCOL; ++column) {
            if (XMI_.BASC(column) == status::nonbasic && !is_on_bound(XMI_, column)) move(column);
        }
    }

    void move(int column) {
        reach_[column] = moves;
        pending_.push_back(column);
    }

    /// Moves the rows of the next moving variable, and their basic variables.
    void follow_next() {
        const int column = pending_.back();
        pending_.pop_back();
        for (const int e : column_elements(XMI_, column)) {
            const int row = XMI_.RNUM(e);
            if (row == taken_up_ || row_moves_[row] != 0) continue;
            row_moves_[row] = 1;
            const int slack = XMI_.LJNSTR + row;
            if (reach_[slack] == not_reached && is_basic(XMI_, slack)) move(slack);
            for (const int k : row_elements(XMI_, row)) {
                const int other = XMI_.RCNU(k);
                if (reach_[other] != not_reached || !is_basic(XMI_, other)) continue;
                if (is_pre_triangular(XMI_, other)) {
                    reach_[other] = pre_triangular;
                } else {
                    move(other);
                }
            }
        }
    }

    const Xolner_Model_Information& XMI_;
    const int objective_;
    const bool basic_ones_hold_;  // whether a basic variable that no superbasic moves counts as held
    int taken_up_ = 0;
    std::vector<Reach> reach_;              // by column, once the search has started; empty before
    std::vector<unsigned char> row_moves_;  // by row
    std::vector<int> pending_;              // moving variables whose rows are still to be moved
};

/// Whether every variable of the row that carries the objective that now keeps its value has the value that it had
/// where the objective's change is measured from: the change is then the variables' that still move.
bool held_values_unchanged(const Xolner_Model_Information& XMI, int row, Held_Variables& held) {
    const std::vector<double>& kept = XMI.main_loop.objective_row_values;
    const Index_Range elements = row_elements(XMI, row);
    if (kept.size() != static_cast<std::size_t>(elements.last - elements.first + 1)) return false;
    std::size_t position = 0;
    for (const int k : elements) {
        const int column = XMI.RCNU(k);
        const bool moved = XMI.XSOL(column) != kept[position++];
        if (moved && column != XMI.LJOBJC && held.holds(column)) return false;
    }
    return true;
}

}  // namespace

Residual_Measures Xosume(Xolner_Model_Information& XMI) {
    Residual_Measures measures;
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const double residual = std::abs(XMI.GRES(XMI.RNTO(k)));
        measures.sum += residual;
        measures.largest = std::max(measures.largest, residual);
    }
    if (XMI.LOXON3 >= 1) {
        to_document(XMI, Spacing::line, "Sum of absolute residuals=", E(20, 10, measures.sum));
        to_document(XMI, Spacing::line, "Largest absolute residual=", E(20, 10, measures.largest));
    }
    if (XMI.LOXON3 >= 2) Xopvrl(XMI, XMI.GRES);
    return measures;
}

void measure_residuals(Xolner_Model_Information& XMI) {
    const Residual_Measures measures = Xosume(XMI);
    XMI.RVGLCM = measures.sum;
    XMI.RVGMAX = measures.largest;
}

bool is_feasible_for_caller(const Xolner_Model_Information& XMI, double tolerance) {
    if (!XMI.LSSCAL || !XMI.CSCL.defined()) return XMI.RVGMAX <= tolerance;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        if (!holds_in_caller_units(XMI, std::abs(XMI.GRES(row)), XMI.LJNSTR + row, tolerance)) return false;
    }
    return true;
}

double residual_allowed_for_caller(const Xolner_Model_Information& XMI, double tolerance) {
    if (!XMI.LSSCAL || !XMI.CSCL.defined()) return tolerance;
    double largest_scale = 0.0;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        largest_scale = std::max(largest_scale, XMI.CSCL(XMI.LJNSTR + XMI.RNTO(position)));
    }
    return largest_scale > 0.0 ? tolerance / largest_scale : tolerance;
}

double Xorwvi(Xolner_Model_Information& XMI) {
    double violation = 0.0;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.IFSL(row) == 0) continue;
        const double slack = XMI.XSOL(XMI.LJNSTR + row);
        if (slack < XMI.OMIN(row)) {
            violation += XMI.OMIN(row) - slack;
        } else if (slack > XMI.OMAX(row)) {
            violation += slack - XMI.OMAX(row);
        }
    }
    return violation;
}

void Xomkcl(Xolner_Model_Information& XMI, Integer_Vector& flags) {
    flags.fill(1, XMI.LJNCOL);
    for (int k = 1; k <= XMI.LKPPTR; ++k) {
        flags(XMI.CBTO(k)) = 0;
        flags(XMI.LJNSTR + XMI.RNTO(k)) = 0;
    }
    for (int column = 1; column <= XMI.LJNSTR; ++column) {
        if (is_fixed(XMI, column)) flags(column) = 0;
    }
}

double objective_size_for_stationarity(const Xolner_Model_Information& XMI, Held_Terms terms_held) {
    const int row = objective_row(XMI);
    if (XMI.LJPHAS != Phase::feasible || row == 0) return XMI.RVOBJB;
    Held_Variables held(XMI, row, terms_held);
    double terms = 0.0;
    double coefficient = 0.0;  // of the objective column, when the row holds it and it is not the row's slack
    for (const int k : row_elements(XMI, row)) {
        const int column = XMI.RCNU(k);
        if (column == XMI.LJOBJC) coefficient = std::abs(XMI.JACE(XMI.LJNR(k)));
        if (column == XMI.LJOBJC) continue;
        const double term = std::abs(XMI.JACE(XMI.LJNR(k)) * XMI.XSOL(column));
        if (term == 0.0 || held.holds(column)) continue;
        terms += term;
    }
    // The terms are the row's. The slack of an objective row is the objective in the row's units; an objective variable
    // is the row's terms over its coefficient, which the row's scale does not change.
    const double to_objective = coefficient == 0.0 ? (XMI.LSSCAL ? XMI.CSCL(XMI.LJNSTR + row) : 1.0)
                                                   : (XMI.LSSCAL ? XMI.CSCL(XMI.LJOBJC) : 1.0) / coefficient;
    // What a variable gained on its way to where it now keeps its value is a constant too: the change counts only
    // from a point at which each such variable had its present value.
    const Main_Loop_Memory& memory = XMI.main_loop;
    const double start = memory.objective_at_phase_2_start;
    double change = 0.0;
    if (!std::isnan(start) && terms_held == Held_Terms::on_bounds) {
        change = std::abs(XMI.RVOBJO - start);
    } else if (!std::isnan(start) && held_values_unchanged(XMI, row, held)) {
        change = std::min(std::abs(XMI.RVOBJO - start), std::abs(XMI.RVOBJO - memory.objective_change_base));
    }
    return std::min(XMI.RVOBJB, std::max({terms * to_objective, change, 1.0}));
}

void measure_objective_change_from_here(Xolner_Model_Information& XMI) {
    Main_Loop_Memory& memory = XMI.main_loop;
    memory.objective_change_base = XMI.RVOBJO;
    memory.objective_row_values.clear();
    const int row = objective_row(XMI);
    if (row == 0) return;
    for (const int k : row_elements(XMI, row)) memory.objective_row_values.push_back(XMI.XSOL(XMI.RCNU(k)));
}

void renew_objective_change_base(Xolner_Model_Information& XMI) {
    const int row = objective_row(XMI);
    if (XMI.LJPHAS != Phase::feasible || row == 0 || std::isnan(XMI.main_loop.objective_at_phase_2_start)) return;
    Held_Variables held(XMI, row);
    if (!held_values_unchanged(XMI, row, held)) measure_objective_change_from_here(XMI);
}

void Xoclmx(Xolner_Model_Information& XMI) {
    if (XMI.LJPHAS <= Phase::newton || XMI.RTNEW <= XMI.RTNWMJ) {
        set_tolerances_from_rows(XMI);
    } else {
        set_tolerances_from_objective(XMI);
    }
    if (XMI.LOCLMX >= 2) Xopvrl(XMI, XMI.CLMX);
}

void Xonwtl(Xolner_Model_Information& XMI) {
    XMI.LKNWMJ = to_integer(static_cast<double>(XMI.LKITER) + XMI.LFNWMJ);
    if (XMI.LSSCAL) return;

    measure_jacobian(XMI);
    if (XMI.failed()) return;
    XMI.RTNWAF = newton_tolerance_factor(XMI);
    const bool tracing = XMI.LOFFS + XMI.LOSCAL + XMI.LONEWT > 0;
    if (tracing) trace_jacobian_size(XMI);

    const double rounding = 16.0 * XMI.RTEPSM;
    XMI.RTNWMJ = smallest_newton_tolerance(XMI, XMI.RVJACM, XMI.RVJACX);
    const double loosest = XMI.LJPHAS == Phase::infeasible ? XMI.RTNWMD : XMI.RTNWMC;
    XMI.RTNWMB = std::max(loosest * XMI.RTNWAF, 4.0 * XMI.RTNWMJ);
    XMI.RTNEW = project(XMI.RTNEW, XMI.RTNWMJ, XMI.RTNWMB);
    XMI.RTBNDI = std::max(XMI.RTBND1 / XMI.RTNWAF, rounding);
    if (tracing) trace_newton_tolerances(XMI);
}

double newton_tolerance_factor(const Xolner_Model_Information& XMI) {
    return tolerance_factor(XMI.RVJACM, XMI.RVJACX);
}

double smallest_newton_tolerance(const Xolner_Model_Information& XMI, double largest_entry, double largest_term) {
    const double rounding = 16.0 * XMI.RTEPSM;
    return std::max(XMI.RTNWMI * tolerance_factor(largest_entry, largest_term),
                    rounding * std::max(largest_entry, largest_term));
}

}  // namespace xolner
