#include "model/saved_state_checks.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <vector>

#include "messages/number_format.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

using Count = std::int64_t;

/// Whether the main loop has set up the basis, its factors and the superbasic set, which OPTIMIZE then resumes from
/// and OUTPUT reports.
bool has_basis(const Xolner_Model_Information& XMI) {
    switch (XMI.LJSTAT) {
        case State::optimizing:
        case State::iteration_limit:
        case State::time_limit:
        case State::slow_progress:
        case State::optimal_interior:
        case State::optimal_vertex:
        case State::no_progress:
        case State::unbounded: return true;
        default: return false;
    }
}

/// Whether a resumed search for a feasible point goes straight on with its Newton iterations, and so with the factors
/// that it had. Where the stage reached was not kept, the iteration count tells.
bool resumes_newton_iterations(const Xolner_Model_Information& XMI) {
    switch (XMI.Feasibility_Stage_Reached) {
        case Feasibility_Stage::iterations: return true;
        case Feasibility_Stage::first_basis:
        case Feasibility_Stage::first_factorization:
        case Feasibility_Stage::presolve_interrupted: return false;
        case Feasibility_Stage::unknown: break;
    }
    return XMI.LKITER >= 2;
}

/// A vector's name without the blanks that pad it.
std::string name_of(const Any_Vector& vector) {
    const std::string_view name = vector.name();
    return std::string(name.substr(0, name.find_last_not_of(' ') + 1));
}

/// Collects the first flaw found; every later test passes over in silence.
class Checks {
public:
    explicit Checks(const Xolner_Model_Information& record)
        : XMI(record),
          n(record.LJNSTR),
          m(record.LJNROW),
          columns(record.LJNCOL),
          entries(record.LKJACE),
          structural_entries(Count{record.LKJACE} - record.LJNROW) {}

    bool sizes();
    bool codes_and_words();
    bool tolerances();
    bool model_vectors();
    bool basis_vectors();
    /// The basic variable of each row, which the building of the first basis sets and every solve with it reads.
    bool basic_variables() { return elements_within(XMI.RWCL, 1, columns); }
    /// The order of the basis's steps by variable and by row, which each factorization sets.
    bool basis_steps() {
        return elements_within(XMI.CBTO, 1, columns) && elements_within(XMI.CNTO, 1, m) &&
               elements_within(XMI.COTN, 1, m);
    }
    bool fixed_pivots();
    bool bump_vectors();
    bool factor_vectors();

    std::string flaw;

private:
    bool jacobian_vectors();
    bool row_copy_vectors();
    bool work_vectors();
    bool mode_vectors();
    bool scaling_vectors();
    bool hessian_vectors();
    bool dual_and_row_lists();
    bool pre_triangular_l_columns();
    bool fixed_steps(std::vector<int>& step_of_row);
    bool fixed_variables(std::vector<char>& in_fixed_part);
    bool later_columns_and_singletons(const std::vector<int>& step_of_row, const std::vector<char>& in_fixed_part);
    bool fail(std::string text) {
        if (flaw.empty()) flaw = std::move(text);
        return false;
    }

    /// Whether a word of the tables lies within [lowest, highest].
    bool word(std::string_view name, Count value, Count lowest, Count highest) {
        if (!flaw.empty()) return false;
        if (lowest <= value && value <= highest) return true;
        return fail(std::string(name) + " = " + std::to_string(value) + " is outside " + std::to_string(lowest) +
                    " to " + std::to_string(highest));
    }

    bool has_length(const Any_Vector& vector, Count length) {
        if (!flaw.empty()) return false;
        if (vector.length() == length) return true;
        return fail(name_of(vector) + " has " + std::to_string(vector.length()) + " elements where " +
                    std::to_string(length) + " are needed");
    }

    /// A vector that the solve uses whenever it exists.
    bool defined_with(const Any_Vector& vector, Count length) {
        return !vector.defined() || has_length(vector, length);
    }

    /// A vector that the solve uses without asking whether it exists.
    bool required(const Any_Vector& vector) {
        if (!flaw.empty()) return false;
        return vector.defined() || fail(name_of(vector) + " is missing");
    }
    bool required(const Any_Vector& vector, Count length) { return required(vector) && has_length(vector, length); }

    /// Whether elements first to last of an integer vector lie within [lowest, highest].
    bool elements_within(const Integer_Vector& vector, Count lowest, Count highest, int first = 1,
                         int last = std::numeric_limits<int>::max()) {
        if (!flaw.empty()) return false;
        if (!vector.defined()) return true;
        first = std::max(first, 1);
        last = std::min(last, vector.length());
        for (int k = first; k <= last; ++k) {
            const int value = vector(k);
            if (value < lowest || value > highest) {
                return fail("Element " + std::to_string(k) + " of " + name_of(vector) + ", " + std::to_string(value) +
                            ", is outside " + std::to_string(lowest) + " to " + std::to_string(highest));
            }
        }
        return true;
    }

    /// Whether a vector of count + 1 starts runs from `first` to `end` without going back.
    bool starts(const Integer_Vector& vector, int count, Count first, Count end) {
        if (!required(vector, Count{count} + 1)) return false;
        if (vector(1) != first || vector(count + 1) != end) {
            return fail("The starts in " + name_of(vector) + " do not run from " + std::to_string(first) + " to " +
                        std::to_string(end));
        }
        for (int k = 1; k <= count; ++k) {
            if (vector(k + 1) < vector(k)) {
                return fail("Start " + std::to_string(k + 1) + " of " + name_of(vector) +
                            " lies before the one it follows");
            }
        }
        return true;
    }

    /// Whether every vector of a group has the length of the first, which exists.
    bool same_lengths(std::initializer_list<const Any_Vector*> group) {
        const Any_Vector& first = **group.begin();
        if (!required(first)) return false;
        return std::all_of(group.begin(), group.end(),
                           [&](const Any_Vector* v) { return required(*v, first.length()); });
    }

    const Xolner_Model_Information& XMI;
    const Count n, m, columns, entries, structural_entries;
};

bool Checks::sizes() {
    const Count limit = XMI.Integer_Limit;
    if (!word("LJNSTR", n, 1, limit) || !word("LJNROW", m, 1, limit) || !word("LJNCOL", columns, n + m, n + m) ||
        !word("LKJACE", entries, m, limit)) {
        return false;
    }
    if (XMI.LJOSTR == 0 && !XMI.Model_Read_In) return true;  // INPUT has not run
    // INPUT keeps the caller's sizes, which OUTPUT reports in.
    if (!word("LJOSTR", XMI.LJOSTR, 1, limit)) return false;
    // The dual option adds a variable and two rows for each update, and a few to weigh the objective.
    const Count updates = XMI.LSDUAL ? XMI.LKNBND : 0;
    if (!word("LKNBND", updates, 0, limit)) return false;
    const bool enlarged = XMI.LJNSTR != XMI.LJOSTR || XMI.LJNROW != XMI.LJOROW || XMI.LKJACE != XMI.Caller_Elements;
    if (!enlarged) return true;
    const Count objective_row = XMI.LJOBJR > 0;
    return word("LJNSTR", n, XMI.LJOSTR + updates + 1 + objective_row, XMI.LJOSTR + updates + 1 + objective_row) &&
           word("LJNROW", m, Count{XMI.LJOROW} + 2 * updates + 1, Count{XMI.LJOROW} + 2 * updates + 1) &&
           word("LKJACE", entries, XMI.Caller_Elements + 6 * updates + 3 + objective_row,
                XMI.Caller_Elements + 6 * updates + 3 + objective_row);
}

bool Checks::codes_and_words() {
    const auto code = [this](std::string_view name, auto value, bool known) {
        return known || fail(std::string(name) + " = " + std::to_string(static_cast<int>(value)) + " is no code");
    };
    const auto is_phase = [](Phase phase) { return phase >= Phase::none && phase <= Phase::feasible; };
    if (!code("LJSTAT", XMI.LJSTAT, is_known(XMI.LJSTAT)) || !code("LJPHAS", XMI.LJPHAS, is_phase(XMI.LJPHAS)) ||
        !code("LJSBPH", XMI.LJSBPH, is_phase(XMI.LJSBPH)) ||
        !code("LMSMOD", XMI.LMSMOD, XMI.LMSMOD >= Mode::none && XMI.LMSMOD <= Mode::sqp) ||
        !code("LKSTOP", XMI.LKSTOP, XMI.LKSTOP >= Resume_Point::none && XMI.LKSTOP <= Resume_Point::after_log) ||
        !code("LBINVR", XMI.LBINVR, is_known(XMI.LBINVR))) {
        return false;
    }
    // The weighted objective of the dual option lives in the rows and entries that the option added.
    if (XMI.LSDWGT && !(XMI.LSDUAL && XMI.LJOSTR > 0 && n > XMI.LJOSTR)) {
        return fail("The weighted objective of the bound updates lies outside the model");
    }
    if (XMI.LSDWGT && (!word("LJOBJR", XMI.LJOBJR, 1, m) || !word("Dual_D_Position", XMI.Dual_D_Position, 1, entries) ||
                       !word("Dual_Objective_Position", XMI.Dual_Objective_Position, 1, entries))) {
        return false;
    }
    return word("Print_Width", XMI.Print_Width, 1, line_length) && word("LJOBJC", XMI.LJOBJC, 1, columns) &&
           word("LJOBJR", XMI.LJOBJR, 0, m) && word("LKNSUP", XMI.LKNSUP, 0, n) && word("LKNNFX", XMI.LKNNFX, 0, n) &&
           word("LKRGIN", XMI.LKRGIN, 0, n) && word("LKNUIN", XMI.LKNUIN, 0, m) &&
           word("LJCLCR", XMI.LJCLCR, 0, columns) && word("LJCOLI", XMI.LJCOLI, 0, columns) &&
           word("LJCLSB", XMI.LJCLSB, 0, columns) && word("LJDOTI", XMI.LJDOTI, 0, columns) &&
           word("LJCLSP", XMI.LJCLSP, 0, n) && word("LJNIRG", XMI.LJNIRG, 0, n) && word("LKHSMX", XMI.LKHSMX, 0, n) &&
           word("LKX1RW", XMI.LKX1RW, 0, n) && word("LJLSUP", XMI.LJLSUP, 0, 2 * n) &&
           word("LJINCR", XMI.LJINCR, 0, m) && word("LKPPTR", XMI.LKPPTR, 0, m) && word("LKTHER", XMI.LKTHER, 0, m) &&
           word("LKPOST", XMI.LKPOST, 0, m) && word("LKNPRE", XMI.LKNPRE, 0, m) && word("LKFIXR", XMI.LKFIXR, 0, m) &&
           word("LKNSOL", XMI.LKNSOL, 0, m) && word("LKSELC", XMI.LKSELC, 0, m + 1) &&
           word("LKINDX", XMI.LKINDX, 0, m + 1) && word("LKNINF", XMI.LKNINF, 0, m) &&
           word("LKDGLV", XMI.LKDGLV, 0, 10);
}

/// The Jacobian by columns.
bool Checks::jacobian_vectors() {
    if (!required(XMI.RHSV, m) || !required(XMI.XMIN, columns) || !required(XMI.XMAX, columns) ||
        !required(XMI.XSOL, columns) || !required(XMI.BASC, columns) || !required(XMI.JACE, entries) ||
        !required(XMI.RNUM, entries) || !required(XMI.CNUM, entries) || !defined_with(XMI.JACT, entries) ||
        !starts(XMI.STCL, static_cast<int>(columns), 1, entries + 1) || !elements_within(XMI.RNUM, 1, m) ||
        !elements_within(XMI.CNUM, 1, columns)) {
        return false;
    }
    if (!XMI.Linear_Model && !required(XMI.JACT)) return false;
    for (int column = 1; column <= columns; ++column) {
        for (int e = XMI.STCL(column); e < XMI.STCL(column + 1); ++e) {
            if (XMI.CNUM(e) != column) return fail("Entry " + std::to_string(e) + " is not of the column it lies in");
        }
    }
    return true;
}

/// The row-wise copy of the structural entries: each row's linear entries first, then its nonlinear ones.
bool Checks::row_copy_vectors() {
    const int rows = static_cast<int>(m);
    if (!required(XMI.RJAC, structural_entries) || !required(XMI.LJNR, structural_entries) ||
        !required(XMI.RCNU, structural_entries) || !required(XMI.LNLR, m) ||
        !starts(XMI.STLR, rows, 1, structural_entries + 1) || !elements_within(XMI.LJNR, 1, structural_entries)) {
        return false;
    }
    for (int row = 1; row <= rows; ++row) {
        const int first = XMI.STLR(row), end = XMI.STLR(row + 1);
        if (!elements_within(XMI.LNLR, 0, end - first, row, row) || !required(XMI.FUNC, m) ||
            !elements_within(XMI.FUNC, end - first - XMI.LNLR(row), end - first - XMI.LNLR(row), row, row)) {
            return false;
        }
        for (int q = first; q < end; ++q) {
            const int e = XMI.LJNR(q);
            const bool nonlinear = !XMI.Linear_Model && XMI.JACT(e) != 0;
            if (XMI.RNUM(e) != row || XMI.RCNU(q) != XMI.CNUM(e) || nonlinear != (q >= first + XMI.LNLR(row))) {
                return fail("Place " + std::to_string(q) + " of the rows' copy of the entries is not entry " +
                            std::to_string(e));
            }
        }
    }
    return true;
}

/// The vectors of the basis and its factors, and the work vectors of the solve.
bool Checks::work_vectors() {
    if (!required(XMI.VARI, n) || !elements_within(XMI.VARI, 0, m) || !required(XMI.HLPZ, std::max(m + 1, n)) ||
        !elements_within(XMI.HLPZ, 0, 0) || !required(XMI.RNTO, m) || !required(XMI.ROTN, m) ||
        !elements_within(XMI.RNTO, 1, m) || !elements_within(XMI.ROTN, 1, m) || !required(XMI.IFSL, m) ||
        !required(XMI.OMIN, m) || !required(XMI.OMAX, m) || !required(XMI.GRES, m) || !required(XMI.GRSL, m) ||
        !required(XMI.X1, columns) || !required(XMI.X2, columns) || !required(XMI.UM, m) || !required(XMI.RWCL, m) ||
        !required(XMI.DSTK, 10) || !required(XMI.CLMX, columns) || !required(XMI.NWK1, m + 1) ||
        !required(XMI.NWKZ, m + 1) || !required(XMI.NWK2, m) || !required(XMI.HLP1, m + 1) || !required(XMI.HEAP, m) ||
        !required(XMI.FZSL, m) || !required(XMI.RHES) || !defined_with(XMI.BASI, columns)) {
        return false;
    }
    for (const Any_Vector* vector : {&XMI.CNTO, &XMI.COTN, &XMI.CBTO, &XMI.RSTR, &XMI.RLEN, &XMI.CSTR, &XMI.CLEN}) {
        if (!required(*vector, m)) return false;
    }
    if (!required(XMI.LSOR, m + 1)) return false;
    return true;
}

/// The vectors of the reduced gradient and the column norms, which a square system need not have.
bool Checks::mode_vectors() {
    // The main loop goes on from its last checkpoint in these states, whatever the model.
    const bool resumes_main_loop =
        (XMI.LJSTAT == State::optimizing || XMI.LJSTAT == State::iteration_limit || XMI.LJSTAT == State::time_limit) &&
        XMI.LKSTOP != Resume_Point::none;
    const bool square = (XMI.LSSQRS || XMI.LSTRIA) && !resumes_main_loop;
    const auto by_mode = [&](const Any_Vector& vector, Count length) {
        return square ? defined_with(vector, length) : required(vector, length);
    };
    if (!by_mode(XMI.CFNB, columns) || !by_mode(XMI.ANRM, columns) || !by_mode(XMI.RGFR, n) || !by_mode(XMI.RGIN, n) ||
        !by_mode(XMI.UIN, m) || !by_mode(XMI.RGRA, n) || !by_mode(XMI.DIR, n) || !by_mode(XMI.RGLD, n) ||
        (!square && !required(XMI.CFNV)) || !elements_within(XMI.CFNB, 0, std::max(XMI.CFNV.length(), 1) - 1)) {
        return false;
    }
    if (XMI.DCOL.defined() || !square) {
        if (!required(XMI.DCOL) || !word("The length of DCOL", XMI.DCOL.length(), columns, columns + m) ||
            !required(XMI.DBND, XMI.DCOL.length())) {
            return false;
        }
    }
    return true;
}

/// The vectors of the scaled model.
bool Checks::scaling_vectors() {
    const auto by_scaling = [&](const Any_Vector& vector, Count length) {
        return XMI.LSSCAL ? required(vector, length) : defined_with(vector, length);
    };
    if (!by_scaling(XMI.XUNS, columns) || !by_scaling(XMI.RWSZ, m) || !by_scaling(XMI.CSCL, columns) ||
        !by_scaling(XMI.XSQR, columns) || !by_scaling(XMI.JSQR, structural_entries)) {
        return false;
    }
    // Each factor is 1 or a power of two that the scaling chose. One at or below 0 turns the residual of its row and
    // the units of its variable around, and a line search can then go on for ever.
    for (int j = 1; j <= XMI.CSCL.length(); ++j) {
        const double factor = XMI.CSCL(j);
        if (!(factor > 0.0 && factor <= std::numeric_limits<double>::max())) {
            return fail("Element " + std::to_string(j) + " of CSCL, " + Xogtxt(factor, 18, 8) + ", is no scale factor");
        }
    }
    return true;
}

/// The Hessian of the Lagrangian, by columns of the lower triangle.
bool Checks::hessian_vectors() {
    if (XMI.HSRW.defined() || XMI.HSCL.defined() || XMI.HSST.defined()) {
        if (!same_lengths({&XMI.HSRW, &XMI.HSCL}) ||
            !word("Hessian_Count", XMI.Hessian_Count, XMI.HSRW.length(), XMI.HSRW.length()) || !required(XMI.HSST) ||
            !word("The length of HSST", XMI.HSST.length(), XMI.LJOSTR + 1, n + 1) ||
            !starts(XMI.HSST, XMI.HSST.length() - 1, 1, Count{XMI.HSRW.length()} + 1) ||
            !elements_within(XMI.HSRW, 1, n) || !elements_within(XMI.HSCL, 1, n) ||
            !defined_with(XMI.HSVL, XMI.HSRW.length())) {
            return false;
        }
    }
    if (XMI.Use_2DLagr && (!required(XMI.HSRW) || !required(XMI.HSVL) || !required(XMI.HDIA, n))) return false;
    return true;
}

/// The bound updates of the dual option and the lists of rows.
bool Checks::dual_and_row_lists() {
    if (XMI.LSDUAL && (!required(XMI.COLS, XMI.LKNBND) || !required(XMI.LBND, XMI.LKNBND) ||
                       !required(XMI.UBND, XMI.LKNBND) || !elements_within(XMI.COLS, -XMI.LJOSTR, XMI.LJOSTR))) {
        return false;
    }
    for (int k = 1; XMI.LSDUAL && k <= XMI.LKNBND; ++k) {
        if (XMI.COLS(k) == 0) return fail("Bound update " + std::to_string(k) + " names no variable");
    }
    for (const Integer_Vector* list : {&XMI.NLEQ, &XMI.LNEQ}) {
        if (list->defined() &&
            (!word("The length of a list of rows", list->length(), 0, m) || !elements_within(*list, 1, m))) {
            return false;
        }
    }
    return word("Nleq_Used", XMI.Nleq_Used, 0, std::max(XMI.NLEQ.length(), 0));
}

/// The words from which a resumed solve derives its tolerances.
bool Checks::tolerances() {
    // The Newton tolerances are the options' times RTNWAF, which only the sizes of the derivatives set. Any other
    // value can leave them without their floor, and the tightening of the point without an end.
    if (XMI.RTNWAF == newton_tolerance_factor(XMI)) return true;
    return fail("RTNWAF = " + Xogtxt(XMI.RTNWAF, 18, 8) + " is not the factor that RVJACM and RVJACX give, " +
                Xogtxt(newton_tolerance_factor(XMI), 18, 8));
}

bool Checks::model_vectors() {
    return jacobian_vectors() && row_copy_vectors() && work_vectors() && mode_vectors() && scaling_vectors() &&
           hessian_vectors() && dual_and_row_lists();
}

bool Checks::basis_vectors() {
    const Count superbasics = XMI.LKNSUP;
    if (!basic_variables() || !basis_steps() || !elements_within(XMI.RGFR, 1, columns) ||
        !elements_within(XMI.RGIN, 1, n, 1, XMI.LKRGIN) || !elements_within(XMI.UIN, 1, m, 1, XMI.LKNUIN) ||
        !word("LJDEGI", XMI.LJDEGI, 0, std::max(XMI.DCOL.length(), 0)) ||
        !elements_within(XMI.DCOL, -columns, columns, 1, XMI.LJDEGI) ||
        !elements_within(XMI.DSTK, 0, XMI.DCOL.length() + 1, 1, XMI.LKDGLV) ||
        !word("LKDGFR", XMI.LKDGFR, 0, XMI.DCOL.length() + 1) || !word("LKRHLN", XMI.LKRHLN, 0, XMI.RHES.length()) ||
        !word("LKNSUP", superbasics, 0, XMI.LKNNFX)) {  // the superbasics lead the variables that are not fixed
        return false;
    }
    // A second-order mode keeps a factor of the reduced Hessian for all superbasics.
    return XMI.LSNOHS || !is_second_order(XMI.LMSMOD) ||
           word("The reduced Hessian's size", superbasics * (superbasics + 1) / 2, 0, XMI.RHES.length());
}

/// The pivots that the presolve fixed, which every inversion takes again as they stand, without a test. The rows of
/// the fixed pre-triangular part must hold no element of a later basis column; at its turn, each fixed post-triangular
/// column, and then each basic slack, must have one element left, in its own row. The inversion builds everything
/// after these from the basis itself.
bool Checks::fixed_pivots() {
    const int pre = XMI.LKNPRE, fixed = XMI.LKPPTR;
    if (!word("LKNPRE", pre, 0, fixed) || !elements_within(XMI.CBTO, 1, columns, 1, fixed)) return false;
    std::vector<int> step_of_row(static_cast<int>(m) + 1, 0);
    std::vector<char> in_fixed_part(columns + 1, 0);
    return fixed_steps(step_of_row) && fixed_variables(in_fixed_part) && pre_triangular_l_columns() &&
           later_columns_and_singletons(step_of_row, in_fixed_part);
}

/// RNTO orders all rows, each once, and ROTN takes each fixed step back to its row.
bool Checks::fixed_steps(std::vector<int>& step_of_row) {
    const int rows = static_cast<int>(m), fixed = XMI.LKPPTR;
    for (int step = 1; step <= rows; ++step) {
        const int row = XMI.RNTO(step);
        if (step_of_row[row] != 0) {
            return fail("Row " + std::to_string(row) + " has steps " + std::to_string(step_of_row[row]) + " and " +
                        std::to_string(step) + " in RNTO");
        }
        step_of_row[row] = step;
        if (step <= fixed && XMI.ROTN(row) != step) {
            return fail("Element " + std::to_string(row) + " of ROTN, " + std::to_string(XMI.ROTN(row)) +
                        ", is not its fixed step " + std::to_string(step));
        }
    }
    return true;
}

/// Each fixed step has a basic variable of its own.
bool Checks::fixed_variables(std::vector<char>& in_fixed_part) {
    for (int step = 1; step <= XMI.LKPPTR; ++step) {
        const int variable = XMI.CBTO(step);
        if (in_fixed_part[variable] || !is_basic(XMI, variable)) {
            return fail("Element " + std::to_string(step) + " of CBTO, " + std::to_string(variable) +
                        ", is not a basic variable of its own");
        }
        in_fixed_part[variable] = 1;
    }
    return true;
}

/// No later basis column reaches into the fixed pre-triangular rows, and the fixed post-triangular columns and then the
/// basic slacks are singletons when their turns come.
bool Checks::later_columns_and_singletons(const std::vector<int>& step_of_row, const std::vector<char>& in_fixed_part) {
    const int rows = static_cast<int>(m), fixed = XMI.LKPPTR, pre = XMI.LKNPRE;
    // The basis columns after the pre-triangular part, in the inversion's order.
    std::vector<int> order;
    for (int step = pre + 1; step <= fixed; ++step) order.push_back(XMI.CBTO(step));
    for (int variable = XMI.LJNSTR + 1; variable <= columns; ++variable) {
        if (is_basic(XMI, variable) && !in_fixed_part[variable]) order.push_back(variable);
    }
    for (int variable = 1; variable <= XMI.LJNSTR; ++variable) {
        if (is_basic(XMI, variable) && !in_fixed_part[variable]) order.push_back(variable);
    }
    if (static_cast<int>(order.size()) != rows - pre) return true;  // the inversion reports a basis that is not square

    for (const int variable : order) {
        for (const int e : column_elements(XMI, variable)) {
            if (step_of_row[XMI.RNUM(e)] <= pre) {
                return fail("Variable " + std::to_string(variable) + " has an element in row " +
                            std::to_string(XMI.RNUM(e)) + " of the fixed pre-triangular part");
            }
        }
    }
    std::vector<char> pivoted(rows + 1, 0);
    const auto take_singleton = [&](int variable, int row) {
        int left = 0;
        bool in_row = false;
        for (const int e : column_elements(XMI, variable)) {
            if (pivoted[XMI.RNUM(e)]) continue;
            ++left;
            in_row = in_row || XMI.RNUM(e) == row;
        }
        if (left != 1 || !in_row) {
            return fail("Variable " + std::to_string(variable) + " is no singleton of row " + std::to_string(row) +
                        " when its fixed pivot is taken");
        }
        pivoted[row] = 1;
        return true;
    };
    for (int step = pre + 1; step <= fixed; ++step) {
        if (!take_singleton(XMI.CBTO(step), XMI.RNTO(step))) return false;
    }
    for (int variable = XMI.LJNSTR + 1; variable <= columns; ++variable) {
        if (is_basic(XMI, variable) && !in_fixed_part[variable] && !take_singleton(variable, variable - XMI.LJNSTR)) {
            return false;
        }
    }
    return true;
}

/// The columns of L that the presolve wrote for the fixed pre-triangular part, which each inversion fills again: one
/// for each such column of more than one element, with an element for each of the others. The inversion stops at a
/// column of another length.
bool Checks::pre_triangular_l_columns() {
    if (!required(XMI.LROW)) return false;
    const Count l_room = XMI.LROW.length();
    int l_column = 0;
    for (int step = 1; step <= XMI.LKNPRE; ++step) {
        const int count = column_length(XMI, XMI.CBTO(step));
        if (count == 1) continue;
        ++l_column;
        const int first = XMI.LSOR(l_column), end = XMI.LSOR(l_column + 1);
        if (end - first != count - 1) return true;
        if (first < 1 || end > l_room + 1) {
            return fail("Column " + std::to_string(l_column) + " of L, from " + std::to_string(first) + " to " +
                        std::to_string(end - 1) + ", lies outside its file");
        }
        if (!elements_within(XMI.LROW, 1, m, first, end - 1)) return false;
    }
    return true;
}

/// The work vectors of the factorization of the bump, which an inversion that ended early may have kept.
bool Checks::bump_vectors() {
    if (!XMI.MMAT.defined()) return true;
    const std::initializer_list<const Any_Vector*> by_row = {&XMI.CPNX, &XMI.CPPR, &XMI.RPNX, &XMI.RPPR, &XMI.HLP3,
                                                             &XMI.CLMN, &XMI.NXTC, &XMI.PRVC, &XMI.MACT, &XMI.MLOW,
                                                             &XMI.CLOK, &XMI.NXTR, &XMI.PRVR, &XMI.MROW, &XMI.MREX};
    for (const Any_Vector* vector : by_row) {
        if (!required(*vector, m)) return false;
    }
    if (!same_lengths({&XMI.CLOL, &XMI.CLIN, &XMI.LISC, &XMI.RLOL, &XMI.RLIN, &XMI.LISR, &XMI.STCC, &XMI.STCR}) ||
        !word("The length of CLOL", XMI.CLOL.length(), 0, m)) {
        return false;
    }
    return required(XMI.STMC, XMI.LKMARK) && required(XMI.MMAT, 2 * Count{XMI.CLOL.length()} + XMI.LKMARK);
}

bool Checks::factor_vectors() {
    // U by rows in IC and AMAT, and by columns in IR and BMAT; L as a file of row operations.
    if (!same_lengths({&XMI.IC, &XMI.IR, &XMI.AMAT, &XMI.BMAT, &XMI.C2RP, &XMI.R2CP}) ||
        !same_lengths({&XMI.LROW, &XMI.LPIV, &XMI.LMAT}) || !required(XMI.LSTR)) {
        return false;
    }
    const Count u_room = XMI.IC.length(), l_room = XMI.LROW.length();
    if (!word("LKLFIL", XMI.LKLFIL, 0, l_room) || !word("LKLSTR", XMI.LKLSTR, 0, XMI.LSTR.length() - 1) ||
        !word("LKLORG", XMI.LKLORG, 0, m) || !elements_within(XMI.RSTR, 0, u_room + 1) ||
        !elements_within(XMI.CSTR, 0, u_room + 1) || !elements_within(XMI.RLEN, 0, u_room) ||
        !elements_within(XMI.CLEN, 0, u_room)) {
        return false;
    }
    // Only the parts in use, which every solve with the factors reads: the rest of each file is room to grow, whatever
    // it holds. Each group of updates ends with the row that it changes.
    if (!elements_within(XMI.LROW, 1, m, 1, XMI.LKLFIL) || !elements_within(XMI.LPIV, 1, m, 1, XMI.LKLFIL) ||
        !elements_within(XMI.LSTR, 1, l_room + 1, 1, XMI.LKLSTR > 0 ? XMI.LKLSTR + 1 : 0) ||
        !elements_within(XMI.LSOR, 1, l_room + 1, 1, XMI.LKLORG + 1)) {
        return false;
    }
    for (int group = 1; group <= XMI.LKLSTR; ++group) {
        if (XMI.LSTR(group + 1) <= XMI.LSTR(group)) {
            return fail("Group " + std::to_string(group) + " of the updates in LSTR is empty");
        }
    }
    for (int k = 1; k <= m; ++k) {
        const int row_end = XMI.RSTR(k) + XMI.RLEN(k), column_end = XMI.CSTR(k) + XMI.CLEN(k);
        const bool starts_outside = (XMI.RLEN(k) > 0 && XMI.RSTR(k) < 1) || (XMI.CLEN(k) > 0 && XMI.CSTR(k) < 1);
        if (starts_outside || row_end > u_room + 1 || column_end > u_room + 1) {
            return fail("Row or column " + std::to_string(k) + " of U runs beyond its file");
        }
        // The cross-links of the two files matter only inside an inversion, which builds them afresh.
        if (!elements_within(XMI.IC, 0, m, XMI.RSTR(k), row_end - 1) ||
            !elements_within(XMI.IR, 0, m, XMI.CSTR(k), column_end - 1)) {
            return false;
        }
    }
    return word("LKLFIN", XMI.LKLFIN, 0, l_room) && word("LKVFPR", XMI.LKVFPR, 0, l_room) &&
           word("LKLFPR", XMI.LKLFPR, 0, l_room) && word("LKLFCN", XMI.LKLFCN, 0, m) &&
           word("LKUFIL", XMI.LKUFIL, 0, u_room) && word("LKUFIN", XMI.LKUFIN, 0, u_room) &&
           word("LKCOLF", XMI.LKCOLF, 0, u_room + 1) && word("LKROWF", XMI.LKROWF, 0, u_room + 1) &&
           word("LKLUF", XMI.LKLUF, 0, u_room + 1) && word("LKLUIN", XMI.LKLUIN, 0, u_room + 1);
}

}  // namespace

std::string flaw_in_tables(const Xolner_Model_Information& XMI) {
    Checks checks(XMI);
    if (checks.sizes()) checks.codes_and_words();
    return checks.flaw;
}

std::string flaw_in_vectors(const Xolner_Model_Information& XMI) {
    if (!XMI.Model_Read_In) return {};
    Checks checks(XMI);
    if (!checks.tolerances() || !checks.model_vectors() || !checks.bump_vectors()) return checks.flaw;
    // A solve goes on from the basis once it has been built, whether or not the main loop has begun.
    if (XMI.LSIBAS || has_basis(XMI)) checks.fixed_pivots();
    // The search for a feasible point goes on from its first basis once it has been built, even where the first
    // factorization, which orders the basis, is still to come; its iterations go on with the factors they had.
    const bool resumes_feasibility_search =
        XMI.LJSTAT == State::feasibility_started || XMI.LJSTAT == State::feasibility_time_limit;
    if (XMI.LSIBAS && resumes_feasibility_search && checks.basic_variables() && resumes_newton_iterations(XMI) &&
        checks.basis_steps()) {
        checks.factor_vectors();
    }
    if (has_basis(XMI) && checks.basis_vectors()) checks.factor_vectors();
    return checks.flaw;
}

}  // namespace xolner
