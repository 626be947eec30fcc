/*
 * Finds a starting point through the presolve and then gives each row a basic column. The presolve
 * orders the rows in RNTO, with their columns in CBTO: pre-triangular up to LKNPRE,
 * post-triangular up to LKPPTR, then the core, whose first LKCRSH rows already have a crash
 * column. Control runs from find_presolved_point, which may presolve twice, through
 * assign_basic_columns to finish_basis, and later steps rely on the order and the counts that
 * earlier ones left in the record. If time runs out, the saved start is put back instead.
 */
#include "feasibility/initial_basis.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/vector_printers.hpp"
#include "core/vector_services.hpp"
#include "core/vector_stack.hpp"
#include "feasibility/crash_selection.hpp"
#include "feasibility/lap_timer.hpp"
#include "feasibility/presolve_driver.hpp"
#include "feasibility/slack_placement.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/jacobian_evaluation.hpp"
#include "model/kept_point.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int triangular_row_reopened = 33;
constexpr int row_without_basic_column = 34;
constexpr int square_counts_differ = 205;

/// What the presolve changes of the point and the model, and is put back when the time limit stops it, so that it can
/// start again from where it began.
class Presolve_Start {
public:
    // The copies are taken here, so the object has to exist before the first presolve. ROTN is not
    // copied because restore() can derive it from RNTO.
    explicit Presolve_Start(Xolner_Model_Information& record)
        : XMI(record),
          values_(copy(XMI.XSOL)),
          lower_(copy(XMI.XMIN)),
          upper_(copy(XMI.XMAX)),
          residuals_(copy(XMI.GRES)),
          status_(copy(XMI.BASC)),
          relaxed_(copy(XMI.IFSL)),
          order_(copy(XMI.RNTO)),
          artificial_residuals_(XMI.RVARTS) {}

    // The vectors must still have the lengths they had when they were copied, since put() writes
    // every saved value without a check.
    void restore() const {
        put(values_, XMI.XSOL);
        put(lower_, XMI.XMIN);
        put(upper_, XMI.XMAX);
        put(residuals_, XMI.GRES);
        put(status_, XMI.BASC);
        put(relaxed_, XMI.IFSL);
        put(order_, XMI.RNTO);
        // ROTN is the inverse of RNTO and has to follow it: if RNTO(3) is 7, ROTN(7) becomes 3.
        for (int position = 1; position <= XMI.LJNROW; ++position) XMI.ROTN(XMI.RNTO(position)) = position;
        XMI.RVARTS = artificial_residuals_;
    }

private:
    template <class T>
    static std::vector<T> copy(const Vector<T>& vector) {
        const View<T> view = vector.view();
        return {view.begin(), view.end()};
    }
    template <class T>
    static void put(const std::vector<T>& values, Vector<T>& vector) {
        std::copy(values.begin(), values.end(), vector.view().begin());
    }

    Xolner_Model_Information& XMI;
    std::vector<double> values_, lower_, upper_, residuals_;
    std::vector<int> status_, relaxed_, order_;
    double artificial_residuals_;
};

/// While the basis is built, RWCL is 0 for a row without a column, and minus the column for a pre- or post-triangular
/// row, which closes that row to the crash.
class Initial_Basis {
public:
    explicit Initial_Basis(Xolner_Model_Information& record)
        : XMI(record), timer_(record, record.LOINIB > 0 || record.LOINVL > 0 || record.LOTRIA > 0) {}

    Presolve_Result build();

private:
    // Does not cover the time limit, which build() tests separately.
    bool stopped() const { return XMI.evaluation_failed() || !XMI.LSSPAC; }

    bool find_presolved_point();
    bool presolve();
    void reset_presolve_results();
    void list_rows();
    bool core_has_zero_element() const;
    bool evaluate_rows_from(int first_position);
    bool return_to_starting_point(const std::vector<double>& start);
    bool assign_basic_columns();
    void assign_triangular_columns();
    bool complete_square_basis();
    bool pair_rows_with_free_columns();
    void finish_basis();
    void report_faulty_row(int row);

    void trace_presolve();
    void trace_model_kind();

    Xolner_Model_Information& XMI;
    Lap_Timer timer_;
    Presolve_Result presolved_;  // of the last presolve
};

// The implied free marks are needed by the presolve and the choice of columns, but not by
// finish_basis, so they are given up before it. The saved start is taken ahead of any change to
// the point, and it is put back only if the time ran out and no failure has been recorded.
Presolve_Result Initial_Basis::build() {
    Temporary_Vectors implied_free_marks(XMI);
    implied_free_marks.define(XMI.JPIV, XMI.JACE.length());
    implied_free_marks.define(XMI.CCOL, XMI.LJNCOL);
    implied_free_marks.define(XMI.CROW, XMI.LJNROW);
    const Presolve_Start start(XMI);
    if (XMI.LSSPAC && find_presolved_point() && assign_basic_columns()) {
        implied_free_marks.remove();
        finish_basis();
    }
    // The time limit may also pass between two evaluations. The presolve then ends as at the test before a pass.
    if (stopped_by_time_limit(XMI)) {
        end_unwinding(XMI);
        presolved_.out_of_time = true;
        forget_first_basis(XMI);
    }
    if (presolved_.out_of_time && !XMI.failed()) start.restore();
    if (!XMI.failed()) timer_.report("Time in Xoinib:");
    return presolved_;
}

/// Presolves, and evaluates the remaining rows at the new point. The triangular crash may move to a point at which they
/// cannot be evaluated; then all is done once more without it.
bool Initial_Basis::find_presolved_point() {
    // Needed only with the triangular crash, as no other case returns to this point.
    std::vector<double> start;
    if (XMI.LSTCRS) start.assign(XMI.XSOL.view().begin(), XMI.XSOL.view().end());

    while (presolve()) {
        // If the point has not moved, the residuals and derivatives still belong to it. This also
        // holds for a second presolve, because return_to_starting_point has evaluated all rows by
        // then.
        if (!presolved_.moved && !XMI.LSPRIN) return true;
        // The pre-triangular rows are left out here; evaluation starts at the first
        // post-triangular row, or at the core if there is none.
        if (evaluate_rows_from(XMI.LKNPRE + 1)) return true;
        if (XMI.failed() || XMI.LSFERR) return false;

        const bool crash_is_suspect = !XMI.LSPRIN && XMI.LSPRET && XMI.LSTCRS;
        // Clearing LSTCRS limits the loop to one repeat: the next time round the crash can no
        // longer be suspected. Nothing here sets it again, and restore() does not either.
        XMI.LSTCRS = XMI.LSTCRS && !crash_is_suspect;
        if (crash_is_suspect && return_to_starting_point(start)) continue;
        // Reached with a plain function error that dropping the crash could not cure or did not
        // apply to. Other failures are left without these messages.
        if (!XMI.failed() && !XMI.LSFERR) {
            Xonmsg(XMI, Message::function_error_after_pretriangular, Delivery::screen);
            Xonmsg(XMI, Message::hint_turn_off_lspret, Delivery::document_flushed);
        }
        break;
    }
    return false;
}

bool Initial_Basis::presolve() {
    // These bounds serve one presolve. They are given up before list_rows defines its lists, which
    // outlive this method, but after trace_presolve, which prints TMIN and TMAX.
    Temporary_Vectors working_bounds(XMI);
    working_bounds.define(XMI.LW, XMI.LJNCOL);
    for (Real_Vector* bound : {&XMI.TMIN, &XMI.TMAX, &XMI.IMIN, &XMI.IMAX}) working_bounds.define(*bound, XMI.LJNCOL);
    if (!XMI.LSSPAC) return false;

    reset_presolve_results();
    // In a square system every variable that is not fixed becomes basic, so a crash has nothing to
    // choose. This must come before LSCRTR is set, which reads LSTCRS.
    if (XMI.LSTCRS && XMI.LSSQRS) {
        XMI.LSTCRS = false;
        Xonmsg(XMI, Message::lstcrs_turned_off, Delivery::screen_flushed);
    }
    XMI.LSCRTR = XMI.LSTCRS && XMI.LSPRET && !XMI.LSTRIA;
    presolved_ = Xoprsl(XMI, timer_);
    if (XMI.failed() || XMI.LSFERR || !XMI.LSSPAC || presolved_.out_of_time) return false;

    if (XMI.LKPPTR == XMI.LJNROW) XMI.LSSCAL = false;
    if (XMI.LOINIB > 0) trace_presolve();
    working_bounds.remove();
    list_rows();
    return !stopped();
}

// Runs before every presolve, so that a repeated one sees no marks of the first. IMIN and IMAX
// start at the infinite range, where nothing is implied yet, while TMIN and TMAX start from the
// present bounds.
void Initial_Basis::reset_presolve_results() {
    XMI.RWCL.fill(0);
    XMI.BASC.fill(status::nonbasic);
    XMI.JPIV.fill(0);
    XMI.CCOL.fill(0);
    XMI.CROW.fill(0);
    XMI.IMIN.fill(-XMI.RTMAXV);
    XMI.IMAX.fill(XMI.RTMAXV);
    Xorcop(XMI, XMI.XMAX, XMI.TMAX);
    Xorcop(XMI, XMI.XMIN, XMI.TMIN);
    XMI.LKLFPR = 0;
    XMI.LKLFCN = 0;
    XMI.LKCRSH = 0;
    XMI.LKPOST = 0;
    XMI.LSOR(1) = 1;
}

/// NLEQ gets the nonlinear rows of the core and then those of the post-triangular part. LNEQ gets the linear rows of
/// the core, if they are few enough for a list to pay.
void Initial_Basis::list_rows() {
    // Both lists are defined at full length and cut once the counts are known. With 10 rows,
    // LKNPRE 3 and LKPPTR 5, the core is at positions 6 to 10 and the post-triangular rows are at
    // 4 and 5.
    const int rows = XMI.LJNROW;
    Xordef(XMI, XMI.NLEQ, rows);
    Xordef(XMI, XMI.LNEQ, rows);
    if (!XMI.LSSPAC) return;

    int nonlinear = 0;
    int linear = 0;
    for (int position = XMI.LKPPTR + 1; position <= rows; ++position) {
        const int row = XMI.RNTO(position);
        if (XMI.FUNC(row) == 0) {
            XMI.LNEQ(++linear) = row;
        } else {
            XMI.NLEQ(++nonlinear) = row;
        }
    }
    // Taken between the two loops, so it counts the core rows alone. With two nonlinear rows in
    // the core and one in the post-triangular part, Nleq_Used is 2 and NLEQ has 3 entries.
    XMI.Nleq_Used = nonlinear;
    for (int position = XMI.LKNPRE + 1; position <= XMI.LKPPTR; ++position) {
        if (XMI.FUNC(XMI.RNTO(position)) != 0) XMI.NLEQ(++nonlinear) = XMI.RNTO(position);
    }
    // Xorcha takes the change in length. Of 10 rows, 3 linear ones give 3 - 10 = -7 and keep 3
    // entries; 5 are not fewer than half, so the change is -10 and the list becomes empty.
    Xorcha(XMI, XMI.LNEQ, (linear < rows / 2 ? linear : 0) - rows);
    Xorcha(XMI, XMI.NLEQ, nonlinear - rows);
    Xorupd(XMI);

    XMI.Nleq_List_Mode = true;
    XMI.LSLINR = XMI.Nleq_Used == 0;
    // The elements are looked at only when the core is linear. An empty core counts as linear and
    // without zeros.
    XMI.LSNOZR = XMI.LSLINR && !core_has_zero_element();
    XMI.LFSLPN = XMI.LSPRDN && XMI.LSLINR ? XMI.LFNUPD / 2 : 3;
    if (XMI.LOINIB > 0) trace_model_kind();
}

// An element within RTMINA of zero counts as zero, and one is enough to end the search.
bool Initial_Basis::core_has_zero_element() const {
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        for (const int entry : row_elements(XMI, row)) {
            if (std::abs(XMI.RJAC(entry)) <= XMI.RTMINA) return true;
        }
    }
    return false;
}

// False has two meanings that the caller must tell apart: a failure that ends the work, shown by
// failed() or LSFERR, or a function error at this point, from which another point may recover.
// Xonst4 is not tried once Xonst3 has met either.
bool Initial_Basis::evaluate_rows_from(int first_position) {
    Xonst3(XMI, /*full=*/true, first_position, XMI.LJNROW);
    if (XMI.failed() || XMI.LSFERR) return false;
    if (XMI.LOINVL > 0) timer_.report("Time in Xonst3:");
    if (XMI.Function_Error) return false;

    Xonst4(XMI, first_position, XMI.LJNROW);
    if (XMI.failed() || XMI.LSFERR) return false;
    if (XMI.LOINVL > 0) timer_.report("Time in Xonst4:");
    return !XMI.Function_Error;
}

// The old row lists and the list mode go first, since they describe the presolve that is being
// given up, and every row has to be evaluated here, the pre-triangular ones included.
bool Initial_Basis::return_to_starting_point(const std::vector<double>& start) {
    forget_first_basis(XMI);
    // The presolve may have closed a narrow range.
    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        // A start of 5 in a range since narrowed to 0 to 3 becomes 3. The saved vector counts from
        // 0, the columns from 1.
        XMI.XSOL(column) = project(start[column - 1], XMI.XMIN(column), XMI.XMAX(column));
    }
    return evaluate_rows_from(1);
}

// The triangular columns come first, because both ways of filling the core look for rows whose
// RWCL is still open. LSINVN records that the Jacobian belongs to the present point.
bool Initial_Basis::assign_basic_columns() {
    XMI.LSINVN = true;
    Set_Slacks_In_Bounds(XMI);
    if (XMI.LOINIB > 0) to_document(XMI, Spacing::line, " In Xoinib");
    assign_triangular_columns();
    // The core rows may then have no column, and finish_basis does not demand one.
    if (XMI.LSPRIN) return true;
    if (XMI.LSSQRS) return complete_square_basis();

    const int assigned = XMI.LKPPTR + XMI.LKCRSH;
    if (assigned != XMI.LJNROW) Xoinib_Crash(XMI, assigned);
    return XMI.LSSPAC;
}

// With LKPPTR 5 and LKCRSH 2, positions 1 to 5 get minus their column and FZSL 1, positions 6 and
// 7 get their column as it is, and the rows after them keep 0, which marks them as open.
void Initial_Basis::assign_triangular_columns() {
    XMI.RWCL.fill(0);
    XMI.FZSL.fill(0);
    for (int position = 1; position <= XMI.LKPPTR + XMI.LKCRSH; ++position) {
        const int row = XMI.RNTO(position);
        const int column = XMI.CBTO(position);
        const bool closed = position <= XMI.LKPPTR;
        XMI.BASC(column) = closed ? status::triangular : status::basic;
        XMI.RWCL(row) = closed ? -column : column;
        XMI.FZSL(row) = closed ? 1 : 0;
    }

    if (XMI.LOINIB <= 2) return;
    to_document(XMI, Spacing::line, "Basc after ", I(5, XMI.LKPOST), " post and ", I(5, XMI.LKNPRE),
                " pre-triangular columns were selected:");
    Xopvjl(XMI, XMI.BASC);
    if (XMI.Initial_Status_Given) Xopvjl(XMI, XMI.BASI);
}

/// In a square system every variable that is not fixed is basic. PINV flags those that have no row yet.
bool Initial_Basis::complete_square_basis() {
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.PINV, XMI.LJNCOL);
    if (!XMI.LSSPAC) return false;

    for (int column = 1; column <= XMI.LJNCOL; ++column) XMI.PINV(column) = !is_fixed(XMI, column);
    // Columns of closed rows lose their flag whether they are fixed or not; the count below adds
    // them back through LKPPTR.
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.RWCL(row) < 0) XMI.PINV(-XMI.RWCL(row)) = 0;
    }
    const View<int> flags = XMI.PINV;
    const int variables = XMI.LKPPTR + static_cast<int>(std::count(flags.begin(), flags.end(), 1));
    // With 4 rows, one of them closed, 3 flagged columns make 4 variables and fit; 4 flagged
    // columns make 5 and are refused.
    if (variables != XMI.LJNROW) {
        // The slack of an inequality counts too, so the message tells the caller's variables from the slacks.
        int slacks = static_cast<int>(std::count(flags.begin() + XMI.LJNSTR, flags.end(), 1));
        // Adds the slacks that belong to closed rows. With LJNSTR 6, an RWCL of -8 gives 8 > 6 and
        // counts; an open row gives 0 and does not.
        for (int row = 1; row <= XMI.LJNROW; ++row) slacks += -XMI.RWCL(row) > XMI.LJNSTR;
        Xonmsg(XMI, Message::square_count_mismatch, Delivery::screen_flushed, {.P3 = variables - slacks, .P4 = slacks});
        XMI.LJSTAT = State::structural_error;
        XMI.LSNODU = true;
        XMI.Feasibility_Stop = true;
        XMI.LJSQRW = -1;
        return false;
    }

    // The totals agree by now, so a failure to pair is an inconsistency in the solver's own record
    // and is reported as a system error, not as a fault of the model.
    if (pair_rows_with_free_columns()) return true;
    to_document(XMI, Spacing::line, "** Error while counting rows and columns");
    Xosyse(XMI, square_counts_differ);
    return false;
}

/// Returns false if a row or a column is left over.
bool Initial_Basis::pair_rows_with_free_columns() {
    // Starts with the given column itself and returns LJNCOL + 1 when no flagged one is left.
    const auto next_free_column = [this](int column) {
        while (column <= XMI.LJNCOL && XMI.PINV(column) == 0) ++column;
        return column;
    };

    int column = next_free_column(1);
    // Rows and columns are matched by order alone, without a look at the matrix. If rows 1 and 4
    // are open and columns 2 and 5 flagged, row 1 gets 2 and row 4 gets 5.
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.RWCL(row) != 0) continue;
        if (column > XMI.LJNCOL) return false;
        XMI.RWCL(row) = column;
        XMI.BASC(column) = status::basic;
        column = next_free_column(column + 1);
    }
    return column > XMI.LJNCOL;
}

// Ends the sign convention of RWCL: from here on each closed row holds its plain column, taken
// from CBTO. It must therefore run once, after all columns are assigned.
void Initial_Basis::finish_basis() {
    Xorrem(XMI, XMI.BASI);
    Xorupd(XMI);

    int system_error = 0;
    for (int position = 1; position <= XMI.LKPPTR; ++position) {
        const int row = XMI.RNTO(position);
        // A closed row must still be negative; zero or more means that a later step has
        // overwritten it. The report comes before the assignment below, which would hide the
        // faulty value.
        if (XMI.RWCL(row) >= 0) {
            report_faulty_row(row);
            system_error = triangular_row_reopened;
        }
        XMI.RWCL(row) = XMI.CBTO(position);
    }
    if (system_error == 0 && !XMI.LSPRIN) {
        // Relies on the loop above, which has made the closed rows positive, so that anything
        // below 1 is a row without a column.
        for (int row = 1; row <= XMI.LJNROW; ++row) {
            if (XMI.RWCL(row) >= 1) continue;
            report_faulty_row(row);
            system_error = row_without_basic_column;
        }
    }
    if (system_error != 0) {
        Xopvjl(XMI, XMI.RWCL);
        return Xosyse(XMI, system_error);
    }

    // Only nonbasic columns are marked as fixed. A fixed variable that is basic or triangular
    // keeps its status, because a row depends on it.
    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        if (XMI.BASC(column) == status::nonbasic && is_fixed(XMI, column)) {
            XMI.BASC(column) = status::fixed;
        }
    }
    if (XMI.LOINIB > 1) {
        to_document(XMI, Spacing::line, " The initial basic variables.");
        Xopvjl(XMI, XMI.BASC);
        Xopvjl(XMI, XMI.RWCL);
    }
}

void Initial_Basis::report_faulty_row(int row) {
    to_document(XMI, Spacing::line, "Error in row", row, " Rwcl=", XMI.RWCL(row));
}

// Missing counts the rows still without a column: 10 rows with 3 pre-triangular, 2 crash and 2
// post-triangular leave 3.
void Initial_Basis::trace_presolve() {
    to_document(XMI, Spacing::line, "LKPRET=", I(6, XMI.LKNPRE), " LKCRSH=", I(6, XMI.LKCRSH),
                " LKPOST=", I(6, XMI.LKPOST), " Missing=", I(6, XMI.LJNROW - XMI.LKNPRE - XMI.LKCRSH - XMI.LKPOST));
    to_document(XMI, Spacing::line, "LKREDU=", I(6, XMI.LKREDU), " LKPOSL=", I(6, XMI.LKPOSL));
    if (XMI.LOINIB <= 1) return;
    to_document(XMI, Spacing::line, "At the end of Xoinib. Tighter bounds.");
    for (const Real_Vector* bound : {&XMI.XMIN, &XMI.XMAX, &XMI.TMIN, &XMI.TMAX}) Xopvrl(XMI, *bound);
}

void Initial_Basis::trace_model_kind() {
    to_document(XMI, Spacing::line, "The Pre-triangular equations are unique=", XMI.LSPRLN);
    to_document(XMI, Spacing::line, "The constraints are linear=", XMI.LSLINR);
    to_document(XMI, Spacing::line, "The constraints have no zeros=", XMI.LSNOZR);
    to_document(XMI, Spacing::line, "The Post-triangular equations are linear=", XMI.LSPRDN);
}

}  // namespace

Presolve_Result Xoinib(Xolner_Model_Information& XMI) {
    return Initial_Basis(XMI).build();
}

// May be called when no lists exist; it then only clears the list mode. The test of NLEQ stands
// for both lists, since list_rows defines them together.
void forget_first_basis(Xolner_Model_Information& XMI) {
    XMI.Nleq_List_Mode = false;
    if (!XMI.NLEQ.defined()) return;
    Xorrem(XMI, XMI.LNEQ);
    Xorrem(XMI, XMI.NLEQ);
    Xorupd(XMI);
}

}  // namespace xolner
