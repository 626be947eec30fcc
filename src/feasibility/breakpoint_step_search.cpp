/*
 * Finds how far the basic variables can follow the direction X2 before the sum of the absolute
 * residuals stops falling fast enough. The linearized rows are straight lines in the step, so the
 * search walks from breakpoint to breakpoint and corrects the slopes instead of evaluating the
 * rows again. Variables that reach a bound stop there, which changes the slopes and crossing steps
 * of their rows. The results are the step RVTHMX, the predicted change RVEDGL and the blocking
 * variable, if any. When relaxed rows stand in the way at the start, an exchange with a slack may
 * be prepared instead.
 */
#include "feasibility/breakpoint_step_search.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "core/vector_stack.hpp"
#include "feasibility/breakpoint_queues.hpp"
#include "feasibility/row_relaxation.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

// The sums are kept apart because RVEDGL counts the ordinary rows alone, while the decision to go
// on uses both. With SSR = -9 and SLR = 1 the effective slope is -8; with SLR = -1 it is -9.
struct Slopes {
    double SSR = 0.0;  // of the sum of the absolute residuals of the ordinary rows
    double SLR = 0.0;  // of the sum of the absolute slacks of the relaxed rows

    double& of(bool relaxed) { return relaxed ? SLR : SSR; }
    /// The relaxed rows count only against a step.
    double effective() const { return SSR + std::max(SLR, 0.0); }
};

/// Between two breakpoints a core row has the value GBAS + t * DGRS, with the sign GSGN. That value is the residual of
/// an ordinary row and the slack of a relaxed one.
class Breakpoint_Search {
public:
    // LKTHER must already be the number of core rows, LJNROW - LKPPTR, because the heap takes its
    // size from it.
    explicit Breakpoint_Search(Xolner_Model_Information& record) : XMI(record), rows_(record) {}

    void run();

private:
    bool is_relaxed(int row) const { return XMI.IFSL(row) != 0; }
    // Rows at the first LKPPTR basis positions are in neither the slope sums nor the heap, so they
    // must not reach change_row_slope or change_step.
    bool in_core(int row) const { return XMI.ROTN(row) > XMI.LKPPTR; }
    // With RVGLCM = 100 and SSR = -30, an SLR of 6 dominates, since it exceeds 5.
    bool relaxed_rows_dominate() const { return slopes_.SLR > std::max(0.05 * XMI.RVGLCM, slopes_.SSR); }
    bool falls_short_of_newton_step() const { return XMI.RVEDGL > -0.75 * XMI.RVGLCM; }

    void linearize_rows();
    void check_basis_maps(int position);
    void stop_variables_at_bounds();
    bool note_stopped_variable(int position, double direction, double bound);
    Slopes sum_slopes(const Real_Vector& signs) const;
    void collect_column_breakpoints();
    void collect_row_breakpoints();
    double crossing_step(int row) const;
    bool walk();
    void pass_column_breakpoints();
    void stop_column(int position);
    void change_row_slope(int row, double change);
    void reschedule_rows_of(int column);
    void pass_row_breakpoint();
    void end_at_breakpoint(double initial_slope);
    void end_near_full_step();
    void set_critical_variable();
    bool prepare_slack_exchange();
    int position_of_worst_relaxed_row();
    int row_most_to_blame(int column);

    void trace_initial_slopes();
    void trace_slopes(std::string_view label);
    void trace_end_of_walk();

    Xolner_Model_Information& XMI;
    Row_Breakpoint_Heap rows_;
    Slopes slopes_;
    int next_column_ = 1;  // the first column breakpoint that has not been passed
    int Ncyclr = 0;        // row breakpoints passed
    // The stopped variable with the largest direction: its basis position, the direction and its magnitude, and whether
    // it was stopped during the walk rather than at the start.
    int critical_position_ = 0;
    // Kept apart from X2, which is zeroed for a variable stopped at the start.
    double critical_direction_ = 0.0;
    double Dxmax = 0.0;
    bool Dxmxnw = false;
    double Errorm = 0.0;  // the share of the row most to blame in the direction of the worst relaxed slack
};

// The order of the steps matters: the slopes are summed after the variables already at bounds have
// been stopped, so that a direction that is blocked from the start is judged by what remains of
// it.
void Breakpoint_Search::run() {
    XMI.LSSTBC = false;
    linearize_rows();
    stop_variables_at_bounds();
    slopes_ = sum_slopes(XMI.GBAS);
    if (XMI.LOSTPM >= 1) trace_initial_slopes();

    const double initial_slope = slopes_.effective();
    // With RVGLCM = 100 the walk needs an initial slope of -25 or steeper, or -1 under LSSQRS. A
    // slope that is NaN fails the comparison and also gives a zero step.
    if (!(initial_slope <= (XMI.LSSQRS ? -0.01 : -0.25) * XMI.RVGLCM)) {
        XMI.RVTHMX = 0.0;
        // A failed preparation may leave LJINCR and LJCLCR changed; set_critical_variable then
        // overwrites both.
        if (!relaxed_rows_dominate() || !prepare_slack_exchange()) set_critical_variable();
        return;
    }

    // Must come before the row breakpoints, because it still reads HLP1 as the list of nonzero
    // rows.
    collect_column_breakpoints();
    collect_row_breakpoints();
    if (walk()) {
        end_near_full_step();
    } else {
        end_at_breakpoint(initial_slope);
    }
    if (XMI.LOSTPM >= 1) trace_end_of_walk();
}

void Breakpoint_Search::linearize_rows() {
    // Cleared before the loop so that check_basis_maps can recognise a relaxed row that occurs
    // twice by its nonzero slope.
    XMI.DGRS.fill(0.0);
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        check_basis_maps(position);
        XMI.GBAS(row) = is_relaxed(row) ? XMI.XSOL(XMI.RWCL(row)) : XMI.GRES(row);
        XMI.DGRS(row) = is_relaxed(row) ? XMI.X2(XMI.RWCL(row)) : -XMI.GRES(row);
    }
}

void Breakpoint_Search::check_basis_maps(int position) {
    const int row = XMI.RNTO(position);
    const auto report = [&](std::string_view heading) {
        to_document(XMI, Spacing::line, heading, position, " irow=", row, " cbto=", XMI.CBTO(position));
        to_document(XMI, Spacing::line, "     Rwcl=", XMI.RWCL(row), " Slack=", XMI.LJNSTR + row);
    };
    if (is_relaxed(row) && XMI.DGRS(row) != 0.0) report("**** Dgrs assigned indx=");
    if (XMI.CBTO(position) != XMI.RWCL(row)) report("**** indx=");
}

void Breakpoint_Search::stop_variables_at_bounds() {
    int stopped = 0;
    for (int k = 1; k <= XMI.LKNSOL; ++k) {
        const int row = XMI.HLP1(k);
        const int column = XMI.RWCL(row);
        const double x = XMI.XSOL(column);
        const double direction = XMI.X2(column);
        // A variable stops here if it is exactly at a bound and its direction leads outward. A
        // direction too small to alter x in floating point does not count.
        if (!(x == XMI.XMIN(column) && x + direction < x) && !(x == XMI.XMAX(column) && x + direction > x)) continue;

        ++stopped;
        note_stopped_variable(XMI.ROTN(row), direction, x);
        for (const int element : column_elements(XMI, column)) {
            // Takes the variable's share out of the slopes. Rows outside the core are changed as
            // well, but their slopes are not read in this search.
            XMI.DGRS(XMI.RNUM(element)) -= XMI.JACE(element) * direction;
        }
        // The zero keeps the variable out of the column breakpoints; set_critical_variable puts
        // the direction back if this variable turns out to be the critical one.
        XMI.X2(column) = 0.0;
    }

    if (XMI.LOSTPM < 1) return;
    to_document(XMI, Spacing::line, "Xomxs0: Number of variables exceeding bounds immediately=", stopped);
    if (critical_position_ != 0) {
        to_document(XMI, Spacing::line, "Dxmax=", Dxmax, " in column", XMI.CBTO(critical_position_));
    }
}

/// Returns true if the variable becomes the critical one.
bool Breakpoint_Search::note_stopped_variable(int position, double direction, double bound) {
    // Of equal directions the first stays critical, and a zero direction cannot become critical.
    if (std::abs(direction) <= Dxmax) return false;
    Dxmax = std::abs(direction);
    critical_direction_ = direction;
    critical_position_ = position;
    XMI.RVBDCR = bound;
    return true;
}

// Of `signs` just the sign of an entry matters. GBAS serves at step 0; later GSGN must be used,
// because GBAS is then the row's line extended back to step 0 and can have another sign than the
// row itself.
Slopes Breakpoint_Search::sum_slopes(const Real_Vector& signs) const {
    Slopes slopes;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        slopes.of(is_relaxed(row)) += slope_of_magnitude(signs(row), XMI.DGRS(row));
    }
    return slopes;
}

void Breakpoint_Search::collect_column_breakpoints() {
    XMI.LKTHEC = 0;
    for (int k = 1; k <= XMI.LKNSOL; ++k) {
        const int row = XMI.HLP1(k);
        const int column = XMI.RWCL(row);
        const double x = XMI.XSOL(column);
        const double direction = XMI.X2(column);
        if (direction == 0.0) continue;
        // Variables that stay within their bounds up to the full step, or just reach one there,
        // give no breakpoint.
        const bool passes_lower = x + direction < XMI.XMIN(column);
        if (!passes_lower && !(x + direction > XMI.XMAX(column))) continue;

        ++XMI.LKTHEC;
        // With x = 2, direction 4 and upper bound 5, the step is (5 - 2) / 4 = 0.75.
        XMI.THEC(XMI.LKTHEC) = ((passes_lower ? XMI.XMIN(column) : XMI.XMAX(column)) - x) / direction;
        XMI.CRIC(XMI.LKTHEC) = XMI.ROTN(row);
    }
    sort_column_breakpoints(XMI, Ties::sink);
}

/// From here on HLP1 belongs to the heap.
void Breakpoint_Search::collect_row_breakpoints() {
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        // Has to be set before crossing_step, which reads it.
        XMI.GSGN(row) = sign_of(XMI.GBAS(row));
        rows_.add(row, crossing_step(row));
    }
    rows_.build(Ties::sink);
}

// A row with value 3 and slope -4 would be at -1 after the full step, so it crosses zero at 0.75.
// An ordinary row that no stopped variable touches ends at exactly zero and has no crossing; a row
// with sign 0 gets none either.
double Breakpoint_Search::crossing_step(int row) const {
    const bool changes_sign = (XMI.GBAS(row) + XMI.DGRS(row)) * XMI.GSGN(row) < 0.0;
    return changes_sign ? -XMI.GBAS(row) / XMI.DGRS(row) : Row_Breakpoint_Heap::never;
}

/// Advances RVTHMX and RVEDGL. Returns true if no breakpoint ends the walk before the full step.
bool Breakpoint_Search::walk() {
    // The walk goes on while the slope is steeper than this, which is a weaker demand than the one
    // made on the initial slope.
    const double least_descent = (XMI.LSSQRS ? -0.005 : -0.05) * XMI.RVGLCM;
    XMI.RVEDGL = 0.0;
    XMI.RVTHMX = 0.0;
    do {
        if (XMI.LOSTPM >= 1) rows_.check();
        const double start = XMI.RVTHMX;
        const bool columns_left = next_column_ <= XMI.LKTHEC;
        // Without column breakpoints the full step takes their place. Rows that hold never, which
        // is 2, cannot come before it.
        const double column_step = columns_left ? XMI.THEC(next_column_) : 1.0;
        // On a tie the columns go first, and the row is then rescheduled if they changed it.
        const bool row_first = rows_.first_step() < column_step;
        XMI.RVTHMX = row_first ? rows_.first_step() : column_step;
        // The slope is constant between breakpoints: an SSR of -10 from step 0.2 to 0.6 adds -4.
        XMI.RVEDGL += (XMI.RVTHMX - start) * slopes_.SSR;
        if (XMI.LOSTPM >= 2) {
            to_document(XMI, Spacing::line, "Starting new loop. Thetao=", start, " Ther=", rows_.first_step(),
                        " LKTHER=", XMI.LKTHER);
            to_document(XMI, Spacing::line, "Jcrc=", next_column_, " Jcrr=", row_first ? 1 : 0, " Theta=", XMI.RVTHMX);
            to_document(XMI, Spacing::line, "Incremental step", XMI.RVTHMX - start, " and RVEDGL=", XMI.RVEDGL);
        }

        if (row_first) {
            pass_row_breakpoint();
        } else if (columns_left) {
            pass_column_breakpoints();
        } else {
            return true;
        }
    } while (slopes_.effective() < least_descent);
    return false;
}

/// All variables that reach a bound at this very step stop together.
void Breakpoint_Search::pass_column_breakpoints() {
    const int first = next_column_;
    do {
        if (XMI.LOSTPM >= 2 && next_column_ > first) {
            to_document(XMI, Spacing::line, "Same steplength is critical again.");
        }
        // The index moves on before the loop condition looks at the next breakpoint.
        stop_column(XMI.CRIC(next_column_++));
    } while (next_column_ <= XMI.LKTHEC && XMI.THEC(next_column_) == XMI.RVTHMX);

    // Rows are rescheduled after all the columns have stopped. A row shared by two of them then
    // gets its crossing step, and its sign if it had none, from the final slope rather than from
    // one in between.
    for (int k = first; k < next_column_; ++k) reschedule_rows_of(XMI.CBTO(XMI.CRIC(k)));
    if (XMI.LOSTPM >= 1) trace_slopes(" Updt(C). Step=");
}

void Breakpoint_Search::stop_column(int position) {
    const int column = XMI.CBTO(position);
    const double direction = XMI.X2(column);
    const double bound = direction >= 0.0 ? XMI.XMAX(column) : XMI.XMIN(column);
    // X2 keeps its value here, unlike at the start, so just the fact that the critical variable is
    // a new one has to be noted.
    if (note_stopped_variable(position, direction, bound)) Dxmxnw = true;
    if (XMI.LOSTPM >= 2) {
        to_document(XMI, Spacing::line, "Removing the influence from col", column, " with xsol=", XMI.XSOL(column));
        to_document(XMI, Spacing::line, "  X2=", direction, column_length(XMI, column), " elements.");
    }

    for (const int element : column_elements(XMI, column)) {
        const int row = XMI.RNUM(element);
        if (!in_core(row)) continue;
        if (XMI.LOSTPM >= 2) to_document(XMI, Spacing::line, "Irow=", row, " Before: Jac=", XMI.JACE(element));
        change_row_slope(row, -XMI.JACE(element) * direction);
    }
}

void Breakpoint_Search::change_row_slope(int row, double change) {
    const double step = XMI.RVTHMX;
    const double sign = XMI.GSGN(row);
    const double slope = XMI.DGRS(row) + change;
    if (XMI.LOSTPM >= 2) {
        to_document(XMI, Spacing::line, "Gbas =", XMI.GBAS(row), " Dgrs =", XMI.DGRS(row));
        to_document(XMI, Spacing::line, "Ddgrs=", change, " Ndgrs=", slope);
        to_document(XMI, Spacing::line, "Gsgn =", sign);
        if (sign == 0.0) {
            to_document(XMI, Spacing::line, "Gbas=", XMI.GBAS(row), " First change");
        } else {
            to_document(XMI, Spacing::line, "Gsgn=", sign, " Ddgrs=", change);
        }
    }

    // A row with a sign changes the slope of its magnitude by the signed change. A row at zero
    // grows in either direction, so there the magnitudes of the old and new slopes count.
    slopes_.of(is_relaxed(row)) += sign == 0.0 ? std::abs(slope) - std::abs(XMI.DGRS(row)) : change * sign;
    XMI.DGRS(row) = slope;
    // The row's value at this step stays as it is, and rounding must not change its sign.
    XMI.GBAS(row) -= change * step;
    // Keeping the value at this step on its own side of zero also keeps a new crossing step from
    // falling before the present step.
    if (sign > 0.0) XMI.GBAS(row) = std::max(XMI.GBAS(row), -slope * step);
    if (sign < 0.0) XMI.GBAS(row) = std::min(XMI.GBAS(row), -slope * step);
    if (XMI.LOSTPM >= 2) to_document(XMI, Spacing::line, "SSR =", slopes_.SSR, " SLR  =", slopes_.SLR);
}

void Breakpoint_Search::reschedule_rows_of(int column) {
    for (const int element : column_elements(XMI, column)) {
        const int row = XMI.RNUM(element);
        if (!in_core(row)) continue;
        rows_.change_step(row, crossing_step(row));
        // A row that was at zero takes the sign of the slope with which it leaves; with slope 0 it
        // stays without a sign.
        if (XMI.GSGN(row) == 0.0) XMI.GSGN(row) = sign_of(XMI.DGRS(row));
    }
}

void Breakpoint_Search::pass_row_breakpoint() {
    const int row = rows_.first_row();
    if (XMI.LOSTPM >= 2) {
        to_document(XMI, Spacing::line, "Critical row=", row, " with Gbas=", XMI.GBAS(row));
        to_document(XMI, Spacing::line, "    Dgrs=", XMI.DGRS(row), " and Ifsl=", XMI.IFSL(row));
        to_document(XMI, Spacing::line, "    Gsgn=", XMI.GSGN(row));
    }
    ++Ncyclr;
    XMI.GSGN(row) = -XMI.GSGN(row);
    // The slope of the magnitude turns from -|DGRS| to +|DGRS|. The line itself is unchanged, so
    // GBAS and DGRS stay as they are.
    slopes_.of(is_relaxed(row)) += 2.0 * std::abs(XMI.DGRS(row));
    // The row can come up again if a column that stops later changes its slope.
    rows_.change_step(row, Row_Breakpoint_Heap::never);
    if (XMI.LOSTPM >= 1) trace_slopes(" Updt(R). Step=");
}

void Breakpoint_Search::end_at_breakpoint(double initial_slope) {
    // Keeps the less favourable prediction. With SSR = -9, SLR = 1 and a step of 0.5, the walk
    // gives -4.5 and the initial slope -4, so RVEDGL becomes -4.
    XMI.RVEDGL = std::max(initial_slope * XMI.RVTHMX, XMI.RVEDGL);
    // A step of negligible gain is dropped, but not if the critical variable was stopped during
    // the walk: it has to move to reach its bound.
    if (!Dxmxnw && XMI.RVEDGL > -XMI.Root_Epsilon * XMI.RVGLCM && !relaxed_rows_dominate()) {
        XMI.RVTHMX = 0.0;
        if (XMI.LOSTPM >= 1) to_document(XMI, Spacing::line, "RVTHMX reset to zero.");
    }

    if (XMI.RVTHMX >= 0.99) return end_near_full_step();
    if (XMI.LOSTPM >= 1 && critical_position_ == 0) to_document(XMI, Spacing::line, "No critical variable");
    set_critical_variable();
}

/// A step that removes most of the residuals counts as a full one, and the basis stays.
void Breakpoint_Search::end_near_full_step() {
    // With RVGLCM = 100, a predicted change of -80 discards the critical variable and the step
    // becomes 1. At -60 a critical variable is kept, together with the step that was found.
    if (!falls_short_of_newton_step()) critical_position_ = 0;
    if (critical_position_ == 0) XMI.RVTHMX = 1.0;
    set_critical_variable();
}

/// The search for an entering column needs the direction that the critical variable was denied.
void Breakpoint_Search::set_critical_variable() {
    // Both are set to 0 when nothing blocks the step, so LJCLCR tells whether a variable has to
    // leave the basis.
    XMI.LJINCR = critical_position_;
    XMI.LJCLCR = critical_position_ == 0 ? 0 : XMI.CBTO(critical_position_);
    if (XMI.LJCLCR != 0) XMI.X2(XMI.LJCLCR) = critical_direction_;
}

/// Relaxes the row whose residual does most to drive a relaxed slack the wrong way. Returns false, with no row relaxed,
/// if there is no such row or no variable to make room for its slack.
bool Breakpoint_Search::prepare_slack_exchange() {
    if (XMI.LOSTPM >= 1) to_document(XMI, Spacing::line, "Bad slope due to slacks.");
    XMI.LJINCR = position_of_worst_relaxed_row();
    if (XMI.LJINCR == 0) return false;
    // Has to be finished before the slack's column is solved, because both use UM.
    const int row = row_most_to_blame(XMI.CBTO(XMI.LJINCR));
    if (row == 0) return false;
    const int slack = XMI.LJNSTR + row;
    Xosolj(XMI, slack, XMI.UM, /*x_is_clear=*/false);
    choose_structural_to_leave(XMI);
    if (XMI.LJCLCR == 0) return false;

    // Done after the last test that can fail, so that a false return leaves the row as it was.
    relax_row(XMI, row);
    XMI.LJCOLI = slack;
    XMI.LBINVR = XMI.LSSMPT ? Reason::exchange_after_step : Reason::exchange_and_invert;
    XMI.LSSTBC = true;
    if (XMI.LOFFS > 0 || XMI.LOSTPM > 0) {
        to_document(XMI, Spacing::line, "Column", slack, " (Slack in row", row, ") replaces", XMI.LJCLCR,
                    " in the basis.");
        to_document(XMI, Spacing::line, "Pivot=", XMI.RVFPIV, " Residual=", Errorm, " nonlin=", XMI.FUNC(row) != 0);
    }
    return true;
}

int Breakpoint_Search::position_of_worst_relaxed_row() {
    int worst = 0;
    double Slrmax = 0.0;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        if (!is_relaxed(row)) continue;
        // Uses X2, where a slack stopped at the start has direction 0 and so is not chosen. Slacks
        // that move towards zero have a negative slope and are passed over too.
        const double slope = slope_of_magnitude(XMI.GBAS(row), XMI.X2(XMI.RWCL(row)));
        if (slope > Slrmax) {
            Slrmax = slope;
            worst = position;
        }
    }
    if (XMI.LOSTPM >= 1) to_document(XMI, Spacing::line, "Slrmax=", Slrmax, " LJINCR=", worst);
    return worst;
}

/// The direction of a basic column is its row of the basis inverse times the residuals: a sum with a term for each row.
int Breakpoint_Search::row_most_to_blame(int column) {
    XMI.X1(column) = -1.0;
    Xobtrl(XMI, XMI.X1, XMI.UM, column);
    // The caller takes 0 as a sign that there is no row to relax.
    if (XMI.failed()) return 0;

    int worst = 0;
    double residuals = 0.0;
    double magnitudes = 0.0;
    double terms = 0.0;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        // A row that is relaxed already cannot be relaxed again to help.
        if (is_relaxed(row)) continue;
        const double term = XMI.UM(row) * XMI.GRES(row);
        residuals += std::abs(XMI.GRES(row));
        magnitudes += std::abs(term);
        terms += term;
        // Errorm starts at 0, so rows with a zero term are not chosen, and 0 is returned if no
        // term differs from zero.
        if (std::abs(term) > Errorm) {
            Errorm = std::abs(term);
            worst = row;
        }
    }
    if (XMI.LOSTPM >= 1) {
        to_document(XMI, Spacing::line, "Errorm=", Errorm, " Sg=", residuals, " se=", magnitudes, " Ss=", terms);
    }
    return worst;
}

void Breakpoint_Search::trace_initial_slopes() {
    const double slope = slopes_.effective();
    to_document(XMI, Spacing::line, "SSR=", slopes_.SSR, " SLR   =", slopes_.SLR);
    to_document(XMI, Spacing::line, "Sum=", slope, " RVGLCM=", XMI.RVGLCM, " =", 100.0 * slope / XMI.RVGLCM, "%");
}

void Breakpoint_Search::trace_slopes(std::string_view label) {
    to_document(XMI, Spacing::line, "SSR=", slopes_.SSR, " SLR   =", slopes_.SLR, label, XMI.RVTHMX);
}

/// Shows the updated slopes and change beside recomputed ones.
void Breakpoint_Search::trace_end_of_walk() {
    const Slopes computed = sum_slopes(XMI.GSGN);
    to_document(XMI, Spacing::line, "SSR=", slopes_.SSR, " SLR   =", slopes_.SLR, " Updated(F).");
    to_document(XMI, Spacing::line, "SSR=", computed.SSR, " SLR   =", computed.SLR, " Computed.");

    double residuals = 0.0;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        if (!is_relaxed(row)) residuals += std::abs(XMI.GBAS(row));
    }
    to_document(XMI, Spacing::line, "RVGLCM=", XMI.RVGLCM, " Sumsr=", residuals, " Change=", residuals - XMI.RVGLCM,
                " RVEDGL=", XMI.RVEDGL);

    const bool blocked = XMI.LJCLCR != 0;
    to_document(XMI, Spacing::line, "At exit from Xomxs0. LJCLCR=", XMI.LJCLCR, " LJINCR=", XMI.LJINCR,
                blocked ? " Dxmax=" : " and RVTHMX=", blocked ? Dxmax : XMI.RVTHMX);
    to_document(XMI, Spacing::line, "Dxmxnw=", Dxmxnw, " and RVTHMX=", XMI.RVTHMX);
    to_document(XMI, Spacing::line, "Ncyclr=", Ncyclr, " Ncyclc=", next_column_ - 1);
}

}  // namespace

void Xomxs0(Xolner_Model_Information& XMI) {
    const Stopwatch stopwatch(XMI, XMI.LOSTPM > 0);
    Temporary_Vectors temporaries(XMI);
    define_breakpoint_vectors(XMI, temporaries);
    // If the vectors do not fit, the search is skipped and sets neither a step nor a critical
    // variable, so LSSPAC must be tested before the results are used.
    if (XMI.LSSPAC) Breakpoint_Search(XMI).run();

    if (XMI.LOSTPM > 0) {
        to_document(XMI, Spacing::line, "Leaving Xomxs0. Step=", XMI.RVTHMX, " LJCLCR=", XMI.LJCLCR);
        stopwatch.report("Time in Xomxs0:");
    }
}

}  // namespace xolner
