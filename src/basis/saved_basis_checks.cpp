#include "basis/saved_basis_checks.hpp"

#include <algorithm>
#include <string>

#include "model/variables.hpp"

namespace xolner {

bool Saved_Basis_Checks::basis_vectors() {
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
bool Saved_Basis_Checks::fixed_pivots() {
    const int pre = XMI.LKNPRE, fixed = XMI.LKPPTR;
    if (!word("LKNPRE", pre, 0, fixed) || !elements_within(XMI.CBTO, 1, columns, 1, fixed)) return false;
    std::vector<int> step_of_row(static_cast<int>(m) + 1, 0);
    std::vector<char> in_fixed_part(columns + 1, 0);
    return fixed_steps(step_of_row) && fixed_variables(in_fixed_part) && pre_triangular_l_columns() &&
           later_columns_and_singletons(step_of_row, in_fixed_part);
}

/// RNTO orders all rows, each once, and ROTN takes each fixed step back to its row.
bool Saved_Basis_Checks::fixed_steps(std::vector<int>& step_of_row) {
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
bool Saved_Basis_Checks::fixed_variables(std::vector<char>& in_fixed_part) {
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
bool Saved_Basis_Checks::later_columns_and_singletons(const std::vector<int>& step_of_row,
                                                      const std::vector<char>& in_fixed_part) {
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
bool Saved_Basis_Checks::pre_triangular_l_columns() {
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

}  // namespace xolner
