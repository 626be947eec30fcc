#include "feasibility/pre_triangular_presolve.hpp"

#include <algorithm>
#include <cmath>

#include "core/vector_printers.hpp"
#include "feasibility/presolve_reports.hpp"
#include "feasibility/presolve_row_choice.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/jacobian_evaluation.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

/// What follows the work on a row.
enum class Next {
    row,    // the next row with one free variable
    cycle,  // a new look at the counts
    end,    // the end of the pass
};

/// A row that iterates has reserved its variable. X1 holds the variable's last accepted value, GRSL the size of the
/// residual there, and X2 the fraction of the Newton step that has been taken from it. A row with one free variable is
/// passed around as the element that links the two.
class Triangular_Solver {
public:
    Triangular_Solver(Xolner_Model_Information& record, Presolve_Structure& structure, Triangular_Pass pass)
        : XMI(record), structure_(structure), crash_(pass == Triangular_Pass::crash) {}

    Presolve_Result run();

private:
    bool satisfied(int row, double tolerance) const {
        return std::abs(XMI.GRES(row)) <= Row_Scale(XMI, row) * tolerance;
    }
    bool acceptable_pivot(int element) const {
        return std::abs(XMI.JACE(element)) > (is_nonlinear_element(XMI, element) ? XMI.RTPIVT : XMI.RTPIVA);
    }
    bool must_wait(int element) const { return linear_first_ && is_nonlinear_element(XMI, element); }
    /// A nonlinear row may have solutions that its iteration has not found, so a failure then proves nothing.
    void note_outcome_of(int element) { XMI.LSPRLN = XMI.LSPRLN && !is_nonlinear_element(XMI, element); }

    void start_presolve();
    bool start_crash();
    bool solve_rows();  // false if the time limit stopped it before an evaluation
    void finish();
    void move(int column, double value);
    bool evaluate_rows();
    bool retreat_from_function_error(int last_position);
    Next check_row_without_variables(int row);
    Next solve_singleton_rows();
    Next handle_coupled_rows();

    Next accept_satisfied_rows();
    Next accept_row(int element);
    Next reject_pivot(int element);
    void assign_slack(int row);
    void eliminate(int element);

    Next iterate_on_rows();
    Next start_iteration(int element);
    bool take_over_from_waiting_row(int column);
    Next continue_iteration(int element);
    Next take_newton_step(int element);
    Next handle_blocked_variable(int element);
    void introduce_artificial(int row);
    Next handle_small_pivot(int element);
    Next abandon_row(int row);
    Next fail_on(int element, Message message);

    void trace_cycle();
    void trace_pivot(int element);
    void trace_factors();

    Xolner_Model_Information& XMI;
    Presolve_Structure& structure_;
    const bool crash_;
    bool linear_first_ = false;  // a linear row has a unique solution, so nonlinear rows wait while there is one
    bool moved_ = false;
};

Presolve_Result Triangular_Solver::run() {
    // No scaling has taken place yet, and these evaluations are not for the derivative debugger.
    XMI.Keep_Point = true;
    if (!crash_) start_presolve();
    bool in_time = true;
    if (!crash_ || start_crash()) in_time = solve_rows();
    if (XMI.failed()) return {.moved = moved_};
    if (!in_time) {
        XMI.Keep_Point = false;
        return {.moved = moved_, .out_of_time = true};
    }
    finish();
    XMI.Keep_Point = false;
    return {.moved = moved_};
}

void Triangular_Solver::start_presolve() {
    XMI.LSPRIN = true;
    XMI.IFSL.fill(0);
    XMI.UM.fill(0.0);
    XMI.HLP1.fill(0);
    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        const double lower = XMI.XMIN(column);
        const double upper = XMI.XMAX(column);
        const bool free = upper - lower > XMI.RTBNDT * std::max(1.0, std::abs(upper));
        XMI.LW(column) = free;
        if (free || lower == upper) continue;

        // The range is too narrow to matter.
        XMI.XMAX(column) = lower;
        XMI.TMAX(column) = XMI.TMIN(column);
        if (XMI.XSOL(column) != lower) move(column, lower);
    }
    structure_.build();
}

bool Triangular_Solver::start_crash() {
    structure_.Ktri = XMI.LKPPTR;
    if (structure_.Ktri >= XMI.LJNROW - XMI.LKPOST || structure_.empty()) return false;
    Xosrow(XMI, structure_);
    return !XMI.failed();
}

bool Triangular_Solver::solve_rows() {
    bool rows_are_current = false;
    while (!structure_.empty()) {
        if (XMI.LOTRIA > 1) trace_cycle();
        if (!rows_are_current) {
            // The rows of a slow model may take long to evaluate, and the pass evaluates some in every cycle.
            if (Xotlim(XMI)) return false;
            if (!evaluate_rows()) return true;
        }

        const int row = structure_.first_row();
        const int count = XMI.RCNT(row);
        // A row without variables changes no other. Looking through them all after each would take quadratic time.
        rows_are_current = count == 0;
        const Next next = count == 0   ? check_row_without_variables(row)
                          : count == 1 ? solve_singleton_rows()
                                       : handle_coupled_rows();
        if (next == Next::end || XMI.failed()) return true;
    }
    // Every row is solved. An objective column that is still free is determined by none of them: the objective is
    // then to be optimized, and a model declared recursive does not fit its declaration.
    if (XMI.LSTRIA && XMI.LKNINF == 0 && XMI.RPSOBJ != 0.0 && XMI.LW(XMI.LJOBJC) != 0) {
        report_not_recursive(XMI, structure_.Ktri);
        return true;
    }
    XMI.LSPRIN = XMI.LKNINF > 0;
    return true;
}

void Triangular_Solver::finish() {
    if (crash_) {
        XMI.LKCRSH = structure_.Ktri - XMI.LKPPTR;
    } else {
        XMI.LKNPRE = structure_.Ktri;
    }
    XMI.GRSL.fill(0.0);
    if (XMI.LKNINF > 0 && XMI.LKNPRE == XMI.LJNROW) XMI.LJSTAT = State::recursive_infeasible;
    if (XMI.LOTRIA > 2) trace_factors();
}

void Triangular_Solver::move(int column, double value) {
    XMI.XSOL(column) = value;
    structure_.mark_rows_of(column);
    moved_ = true;
}

/// Brings the rows with at most one free variable up to date. Returns false if that ends the pass.
bool Triangular_Solver::evaluate_rows() {
    int last = 0;
    do {
        last = structure_.evaluate_marked_rows(0, 1);
    } while (XMI.Function_Error && !XMI.failed() && !XMI.LSFERR && retreat_from_function_error(last));

    if (!XMI.evaluation_failed()) {
        if (XMI.LOTRIA > 1) to_document(XMI, Spacing::line, "Calling Xonst4(", structure_.Ktri + 1, ",", last, ")");
        Xonst4(XMI, structure_.Ktri + 1, last);
    }
    if (!XMI.evaluation_failed()) return true;

    if (!XMI.failed() && !XMI.LSFERR) {
        Xonmsg(XMI, Message::function_error_pretriangular, Delivery::screen);
        Xonmsg(XMI, Message::hint_turn_off_lspret, Delivery::document);
    }
    structure_.Ktri = last;
    return false;
}

/// It is not known which step caused the error, so all are halved. Returns false if none is left to halve.
bool Triangular_Solver::retreat_from_function_error(int last_position) {
    bool retreated = false;
    for (int place = structure_.begin(1); place < structure_.end(1); ++place) {
        const int column = XMI.RWCL(XMI.PROW(place));
        if (column == 0 || XMI.X2(column) <= XMI.RTEPS0) continue;
        XMI.X2(column) *= 0.5;
        move(column, (XMI.XSOL(column) + XMI.X1(column)) * 0.5);
        retreated = true;
    }
    for (int position = structure_.Ktri + 1; position <= last_position; ++position) XMI.HLP1(XMI.RNTO(position)) = 1;
    return retreated;
}

Next Triangular_Solver::check_row_without_variables(int row) {
    structure_.drop_row(row);
    if (crash_) {
        assign_slack(row);
        return Next::cycle;
    }

    if (XMI.LSSQRS) {
        XMI.LSNODU = true;
        XMI.LJSQRW = row;
        XMI.RVARTS = std::abs(XMI.GRES(row));
    } else {
        const int slack = XMI.LJNSTR + row;
        structure_.Assign_Pivot(row, slack, /*pre_triangular=*/true);
        if (satisfied(row, XMI.RTNWTR)) {
            if (XMI.LOTRIA > 0) trace_pivot(XMI.STCL(slack));
            Report_Assignment(XMI, row, 0, 0.0, 0.0);
            return Next::cycle;
        }
    }

    Report_Assignment(XMI, row, 0, 0.0, XMI.GRES(row));
    if (XMI.failed()) return Next::end;
    Report_Inconsistent_Row(XMI, row,
                            XMI.LSSQRS ? Message::pretriangular_no_free_variable : Message::pretriangular_inconsistent);
    if (!XMI.failed()) report_failing_chain(XMI, structure_.Ktri);
    return Next::end;
}

/// Newton steps are taken only when no row can be accepted as it stands.
Next Triangular_Solver::solve_singleton_rows() {
    linear_first_ = false;
    for (int place = structure_.begin(1); place < structure_.end(1) && !crash_ && !linear_first_; ++place) {
        linear_first_ = !is_nonlinear_element(XMI, XMI.STRW(XMI.PROW(place)));
    }
    const Next next = accept_satisfied_rows();
    return next == Next::row ? iterate_on_rows() : next;
}

Next Triangular_Solver::handle_coupled_rows() {
    if (XMI.LSTRIA) {
        report_not_recursive(XMI, structure_.Ktri);
        return Next::end;
    }
    XMI.LSPRIN = false;
    if (!crash_) return Next::end;

    if (XMI.LOTRIA > 0) to_document(XMI, Spacing::line, "Switching to Triangular Crash. Pre-triangulars:", XMI.LKNPRE);
    Xosrow(XMI, structure_);
    return Next::cycle;
}

/// Returns Next::row if no row was satisfied. Each assignment reorders PROW, so the walk is over a copy in HLP2.
Next Triangular_Solver::accept_satisfied_rows() {
    const int begin = structure_.begin(1);
    const int end = structure_.end(1);
    for (int place = begin; place < end; ++place) XMI.HLP2(place) = XMI.PROW(place);

    Next next = Next::row;
    for (int place = begin; place < end; ++place) {
        const int row = XMI.HLP2(place);
        if (XMI.RCNT(row) < 1) {
            if (XMI.LOTRIA > 1) {
                to_document(XMI, Spacing::line, "Row ", row, " has become empty. - Skip for now. Rcnt=", XMI.RCNT(row));
            }
            continue;
        }
        if (XMI.LOTRIA > 1) to_document(XMI, Spacing::line, "Triangular row=", row, " Residual=", XMI.GRES(row));

        const int element = XMI.STRW(row);
        if (must_wait(element)) continue;
        if (satisfied(row, XMI.RTNWMI)) {
            next = acceptable_pivot(element) ? accept_row(element) : reject_pivot(element);
            if (next == Next::end) break;
        }
        if (XMI.LOTRIA > 2) Xopvjl(XMI, XMI.RCNT);
    }
    return next;
}

Next Triangular_Solver::accept_row(int element) {
    const int row = XMI.RNUM(element);
    const int column = XMI.CNUM(element);
    structure_.Assign_Pivot(row, column, !crash_);
    if (XMI.LOTRIA > 0) trace_pivot(element);
    if (!crash_) {
        note_outcome_of(element);
        Report_Assignment(XMI, row, column, XMI.XSOL(column), 0.0);
        if (XMI.failed()) return Next::end;
    }
    eliminate(element);
    return Next::cycle;
}

/// The row is satisfied, but says too little about its variable to determine it.
Next Triangular_Solver::reject_pivot(int element) {
    const int row = XMI.RNUM(element);
    structure_.release(row);
    if (XMI.LSTRIA) {
        if (!XMI.LSISMP) return handle_small_pivot(element);
        assign_slack(row);
        eliminate(element);
        return Next::cycle;
    }

    if (crash_) {
        assign_slack(row);
    } else if (XMI.LOTRIA > 0) {
        to_document(XMI, Spacing::line, "Row", row, " removed from consideration. Pivot in column", XMI.CNUM(element),
                    " is too small=", XMI.JACE(element), is_nonlinear_element(XMI, element) ? "(V)" : "(C)");
    }
    structure_.drop_row(row);
    return Next::cycle;
}

void Triangular_Solver::assign_slack(int row) {
    const int slack = XMI.LJNSTR + row;
    structure_.Assign_Pivot(row, slack, !crash_);
    if (XMI.LOTRIA > 0) {
        to_document(XMI, Spacing::line, "Slack in row", row, " (col", slack, ") selected as basic", structure_.Ktri,
                    ". Residual=", XMI.GRES(row));
    }
}

/// Takes out a solved row and its variable. A recursive model is never factorized, and has no room for L.
void Triangular_Solver::eliminate(int element) {
    const int row = XMI.RNUM(element);
    structure_.Move_Row_Down(row);
    structure_.Xormcl(XMI.CNUM(element), row, !crash_ && !XMI.LSTRIA);
}

/// One Newton step, or one cut of the last, for each row with one free variable.
Next Triangular_Solver::iterate_on_rows() {
    if (XMI.LOTRIA > 1) to_document(XMI, Spacing::line, "No feasible rows with RC=1. Start Newton.");
    const int end = structure_.end(1);
    for (int place = structure_.begin(1); place < end; ++place) {
        const int row = XMI.PROW(place);
        const int element = XMI.STRW(row);
        if (must_wait(element)) continue;
        if (XMI.LOTRIA > 1) {
            to_document(XMI, Spacing::line, "Irow=", row, " icol=", XMI.CNUM(element),
                        " Nl=", is_nonlinear_element(XMI, element), " gres=", XMI.GRES(row),
                        " Pivot=", XMI.JACE(element));
        }
        const Next next = XMI.RWCL(row) == 0 ? start_iteration(element) : continue_iteration(element);
        if (next != Next::row) return next;
    }
    moved_ = true;
    return Next::cycle;
}

Next Triangular_Solver::start_iteration(int element) {
    const int row = XMI.RNUM(element);
    const int column = XMI.CNUM(element);
    if (XMI.LOTRIA > 1) to_document(XMI, Spacing::line, "First time in row. Lw=", XMI.LW(column));
    if (XMI.LW(column) == 0 && !take_over_from_waiting_row(column)) return Next::row;

    const int chosen = Xospiv(XMI, column, row, linear_first_);
    if (XMI.LOTRIA > 1) {
        to_document(XMI, Spacing::line, "After xospiv. Irowcr=", chosen);
        if (chosen == 0 && crash_) to_document(XMI, Spacing::line, "All pivots are small. Clear row", row);
    }
    if (chosen == 0) return handle_small_pivot(element);
    if (chosen != row) return Next::row;

    structure_.reserve(row, column);
    return take_newton_step(element);
}

/// Frees a column if the row that has reserved it has to wait for the linear rows; else each would wait for the other.
bool Triangular_Solver::take_over_from_waiting_row(int column) {
    for (int element = XMI.STCL(column); linear_first_ && element < XMI.STCL(column + 1); ++element) {
        const int row = XMI.RNUM(element);
        if (XMI.RWCL(row) == column && must_wait(element)) {
            structure_.release(row);
            return true;
        }
    }
    return false;
}

/// The last step stands if it gave a good part of the decrease that it promised.
Next Triangular_Solver::continue_iteration(int element) {
    const int row = XMI.RNUM(element);
    const int column = XMI.CNUM(element);
    if (std::abs(XMI.GRES(row)) < (1.0 - 0.8 * XMI.X2(column)) * XMI.GRSL(row)) return take_newton_step(element);

    XMI.X2(column) *= 0.5;
    move(column, (XMI.XSOL(column) + XMI.X1(column)) * 0.5);
    if (XMI.LOTRIA > 1) to_document(XMI, Spacing::line, "Step cut to", XMI.X2(column), " xsol=", XMI.XSOL(column));

    if (crash_ && XMI.X2(column) <= 0.05) {
        if (XMI.LOTRIA > 1) to_document(XMI, Spacing::line, "Step too small. Ignore row");
        return abandon_row(row);
    }
    if (XMI.X2(column) > XMI.RTEPS0) return Next::row;
    note_outcome_of(element);
    report_discontinuity(XMI, element);
    return Next::end;
}

/// Accepts the current point and steps from it, as far as the bounds allow.
Next Triangular_Solver::take_newton_step(int element) {
    const int row = XMI.RNUM(element);
    const int column = XMI.CNUM(element);
    const double x = XMI.XSOL(column);
    XMI.X1(column) = x;
    XMI.GRSL(row) = std::abs(XMI.GRES(row));
    if (!acceptable_pivot(element)) return handle_small_pivot(element);

    const double decrease = XMI.GRES(row) / XMI.JACE(element);
    const double target = project(x - decrease, XMI.XMIN(column), XMI.XMAX(column));
    XMI.X2(column) = (x - target) / decrease;
    if (XMI.LOTRIA > 1) to_document(XMI, Spacing::line, "Xold=", x, " Xnew=", target, " Step=", XMI.X2(column));
    if (!(std::abs(x - target) >= XMI.RTEPS0 * std::max(1.0, std::abs(x)))) return handle_blocked_variable(element);
    move(column, target);
    return Next::row;
}

/// A residual that is accepted is set to 0, so that the next cycle assigns the row.
Next Triangular_Solver::handle_blocked_variable(int element) {
    const int row = XMI.RNUM(element);
    const int column = XMI.CNUM(element);
    const bool slack = is_slack(XMI, column);
    if (crash_) return abandon_row(row);
    if (std::abs(XMI.XSOL(column)) >= XMI.RTMAXU) {
        return fail_on(element,
                       slack ? Message::pretriangular_slack_infinite : Message::pretriangular_variable_infinite);
    }

    if (!satisfied(row, XMI.RTNWTR)) {
        if (!XMI.LSTRIA) {
            return fail_on(element,
                           slack ? Message::pretriangular_slack_at_bound : Message::pretriangular_variable_at_bound);
        }
        introduce_artificial(row);
    }
    XMI.GRES(row) = 0.0;
    return Next::row;
}

/// A recursive model goes on past a row that cannot be satisfied, to show the modeller all of them.
void Triangular_Solver::introduce_artificial(int row) {
    const int slack = XMI.LJNSTR + row;
    to_document(XMI, Spacing::line, "Introduce an artificial in row", row, ". Residual=", XMI.GRES(row));
    XMI.RVARTS += std::abs(XMI.GRES(row));
    move(slack, XMI.XSOL(slack) - XMI.GRES(row));
    relax_slack_bounds(XMI, slack);
    XMI.IFSL(row) = 1;
    ++XMI.LKNINF;
}

Next Triangular_Solver::handle_small_pivot(int element) {
    if (crash_) return abandon_row(XMI.RNUM(element));
    if (XMI.LSTRIA) {
        report_small_recursive_pivot(XMI, element, structure_.Ktri);
        return Next::end;
    }
    // A row that holds to its tolerance is no inconsistency: like a satisfied row whose pivot is too small, it is left
    // to the later phases, with its variable free.
    if (satisfied(XMI.RNUM(element), XMI.RTNWTR)) return reject_pivot(element);
    return fail_on(element, Message::pretriangular_pivot_too_small);
}

/// The crash fixes the row's variable where it stands. A later cycle gives the row its slack.
Next Triangular_Solver::abandon_row(int row) {
    structure_.Xormrw(row, 0);
    return Next::cycle;
}

/// The failing row becomes the last pivot.
Next Triangular_Solver::fail_on(int element, Message message) {
    const int row = XMI.RNUM(element);
    const int column = XMI.CNUM(element);
    note_outcome_of(element);
    report_unsolvable_row(XMI, row, column, message);
    if (XMI.failed()) return Next::end;
    structure_.Assign_Pivot(row, column, /*pre_triangular=*/true);
    report_failing_chain(XMI, structure_.Ktri);
    return Next::end;
}

void Triangular_Solver::trace_cycle() {
    to_document(XMI, Spacing::line, "Min row count=", XMI.RCNT(structure_.first_row()), ". RC=0 from",
                structure_.begin(0), ". RC=1 from", structure_.begin(1), " to", structure_.end(1) - 1);
    Xopsjl(XMI, XMI.PSTR, 5);
}

void Triangular_Solver::trace_pivot(int element) {
    to_document(XMI, Spacing::line, "Jace(", XMI.RNUM(element), ",", XMI.CNUM(element), ")=", XMI.JACE(element),
                is_nonlinear_element(XMI, element) ? "(V)" : "(C)", ". ", crash_ ? "Crash" : "Pre", "-triangular no",
                structure_.Ktri);
}

void Triangular_Solver::trace_factors() {
    to_document(XMI, Spacing::line, "At the end of Xoprtr:");
    Xopsjl(XMI, XMI.LROW, XMI.LKLFPR);
    Xopsjl(XMI, XMI.LPIV, XMI.LKLFPR);
    Xopsjl(XMI, XMI.LSOR, XMI.LKLFCN + 1);
    Xopsjl(XMI, XMI.CSTR, XMI.LKNPRE);
    Xopsjl(XMI, XMI.CLEN, XMI.LKNPRE);
}

}  // namespace

Presolve_Result Xoprtr(Xolner_Model_Information& XMI, Presolve_Structure& structure, Triangular_Pass pass) {
    return Triangular_Solver(XMI, structure, pass).run();
}

}  // namespace xolner
