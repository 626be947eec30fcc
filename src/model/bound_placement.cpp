/*
 * Variables are set on their bounds in XSOL first and tested afterwards, because undefined_rows
 * evaluates the rows at the point that XSOL holds. A variable whose nonlinear rows fail there gets
 * its old value back. The single move tests once, while the group move repeats the test with the
 * variables that remain, since each return changes the point for the others.
 */
#include "model/bound_placement.hpp"

#include <algorithm>
#include <cmath>

#include "model/constraint_evaluation.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

/// Whether the variable enters one of the sorted `rows` nonlinearly.
bool enters_any_of(const Xolner_Model_Information& XMI, int variable, const std::vector<int>& rows) {
    for (const int element : column_elements(XMI, variable)) {
        if (is_nonlinear_element(XMI, element) && std::ranges::binary_search(rows, XMI.RNUM(element))) return true;
    }
    return false;
}

/// Whether the rows need not be evaluated before a variable is put on a bound.
bool rows_need_no_check(const Xolner_Model_Information& XMI) {
    return XMI.LSINSL || XMI.LSISQP || XMI.Linear_Model;
}

}  // namespace

bool is_within_tolerance(const Xolner_Model_Information& XMI, int variable, double bound) {
    return std::abs(XMI.XSOL(variable) - bound) <= XMI.CLMX(variable);
}

bool is_beyond_tolerance(const Xolner_Model_Information& XMI, int variable, double bound) {
    return std::abs(XMI.XSOL(variable) - bound) > XMI.CLMX(variable);
}

std::optional<double> bound_within_tolerance(const Xolner_Model_Information& XMI, int variable) {
    if (is_within_tolerance(XMI, variable, XMI.XMIN(variable))) return XMI.XMIN(variable);
    if (is_within_tolerance(XMI, variable, XMI.XMAX(variable))) return XMI.XMAX(variable);
    return std::nullopt;
}

std::vector<int> nonlinear_rows(const Xolner_Model_Information& XMI, std::span<const int> variables) {
    std::vector<int> rows;
    if (XMI.Linear_Model) return rows;
    for (const int variable : variables) {
        for (const int element : column_elements(XMI, variable)) {
            if (is_nonlinear_element(XMI, element)) rows.push_back(XMI.RNUM(element));
        }
    }
    // Sorting brings equal rows together for unique, and undefined_rows keeps this order, which
    // the binary search in enters_any_of relies on.
    std::ranges::sort(rows);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool put_on_bound_where_defined(Xolner_Model_Information& XMI, int variable, double bound) {
    const double stands = XMI.XSOL(variable);
    XMI.XSOL(variable) = bound;
    if (stands == bound || rows_need_no_check(XMI)) return true;
    const int variables[] = {variable};
    const bool defined = undefined_rows(XMI, nonlinear_rows(XMI, variables), /*first_only=*/true).empty();
    // An empty list alone proves nothing, since undefined_rows also returns one when the record
    // fails before a row is evaluated.
    if (defined && !XMI.failed()) return true;
    XMI.XSOL(variable) = stands;
    return false;
}

std::vector<int> put_on_bounds_where_defined(Xolner_Model_Information& XMI,
                                             std::span<const Bound_Placement> placements) {
    // The variables still to be put on their bounds, which stand there now, and where each of them stood.
    std::vector<int> moving;
    // Runs parallel to placements and is never shortened as moving is, so a value is found by the
    // variable's place in placements.
    std::vector<double> stood;
    for (const auto& [variable, bound] : placements) {
        moving.push_back(variable);
        stood.push_back(XMI.XSOL(variable));
        XMI.XSOL(variable) = bound;
    }
    const auto put_back = [&](int variable) {
        const auto place = std::ranges::find(placements, variable, &Bound_Placement::variable);
        XMI.XSOL(variable) = stood[place - placements.begin()];
    };
    std::vector<int> kept;
    // Each round that goes on removes at least one variable, as an undefined row is always one
    // that some moving variable enters, so the loop ends. If variables 2 and 5 enter row 3 and it
    // fails, both go back, and only the rows of the others are evaluated again.
    while (!rows_need_no_check(XMI) && !moving.empty()) {
        const std::vector<int> rows = nonlinear_rows(XMI, moving);
        if (rows.empty()) break;
        const std::vector<int> undefined = undefined_rows(XMI, rows);
        if (XMI.failed()) {
            // Restores the variables put back in earlier rounds too, which changes nothing for
            // them.
            for (const auto& placement : placements) put_back(placement.variable);
            return {};
        }
        if (undefined.empty()) break;
        std::erase_if(moving, [&](int variable) {
            if (!enters_any_of(XMI, variable, undefined)) return false;
            put_back(variable);
            kept.push_back(variable);
            return true;
        });
    }
    std::ranges::sort(kept);
    return kept;
}

}  // namespace xolner
