#include "model/saved_state_checks.hpp"

#include <algorithm>
#include <limits>

#include "messages/number_format.hpp"
#include "model/model_measures.hpp"

namespace xolner {

bool Saved_Model_Checks::sizes() {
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

bool Saved_Model_Checks::codes_and_words() {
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
bool Saved_Model_Checks::jacobian_vectors() {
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
bool Saved_Model_Checks::row_copy_vectors() {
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
bool Saved_Model_Checks::work_vectors() {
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
bool Saved_Model_Checks::mode_vectors() {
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
bool Saved_Model_Checks::scaling_vectors() {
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
bool Saved_Model_Checks::hessian_vectors() {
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
bool Saved_Model_Checks::dual_and_row_lists() {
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
bool Saved_Model_Checks::tolerances() {
    // The Newton tolerances are the options' times RTNWAF, which only the sizes of the derivatives set. Any other
    // value can leave them without their floor, and the tightening of the point without an end.
    if (XMI.RTNWAF == newton_tolerance_factor(XMI)) return true;
    return fail("RTNWAF = " + Xogtxt(XMI.RTNWAF, 18, 8) + " is not the factor that RVJACM and RVJACX give, " +
                Xogtxt(newton_tolerance_factor(XMI), 18, 8));
}

bool Saved_Model_Checks::model_vectors() {
    return jacobian_vectors() && row_copy_vectors() && work_vectors() && mode_vectors() && scaling_vectors() &&
           hessian_vectors() && dual_and_row_lists();
}

std::string flaw_in_tables(const Xolner_Model_Information& XMI) {
    std::string flaw;
    Saved_Model_Checks checks(XMI, flaw);
    if (checks.sizes()) checks.codes_and_words();
    return flaw;
}

}  // namespace xolner
