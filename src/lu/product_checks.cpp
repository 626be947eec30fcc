/*
 * Tests a factorization in progress in two ways: that the row and column orders agree with their
 * inverses, and that multiplying the factors back gives the Jacobian columns in the basis. The
 * product test takes one step at a time: it gathers the column from U and the active submatrix in
 * NWK1, applies the columns of L, and compares the result with JACE. LKINDX separates the steps
 * whose rows are read from U from those still active. Both tests report details first and then
 * raise a system error.
 */
#include "lu/product_checks.hpp"

#include <algorithm>
#include <cmath>

#include "core/vector_printers.hpp"
#include "lu/violations.hpp"
#include "lu/work_files.hpp"
#include "messages/error_reports.hpp"

namespace xolner::lu {
namespace {

// System errors.
constexpr int bad_permutation = 110;
constexpr int bad_product = 515;

struct Permutation_Labels {
    const char *out_of_range, *inconsistent, *step, *line;
};

bool is_inverse_at(Xolner_Model_Information& XMI, int line, const Integer_Vector& step_of_line,
                   const Integer_Vector& line_of_step, const Permutation_Labels& labels, int current_step) {
    const int step = step_of_line(line);
    if (step < 1 || step > XMI.LJNROW) {
        to_document(XMI, Spacing::line, labels.out_of_range, line, ")=", step);
        to_document(XMI, Spacing::line, "Blkstr=", XMI.LKFIXR + 1, " Blkend=", XMI.LJNROW);
        Xopvjl(XMI, step_of_line);
        return false;
    }
    if (line_of_step(step) == line) return true;
    to_document(XMI, Spacing::line, labels.inconsistent, line, " Indx=", current_step);
    to_document(XMI, Spacing::line, "Blkstr=", XMI.LKFIXR + 1, " Blkend=", XMI.LJNROW, labels.step, step, labels.line,
                line_of_step(step));
    Xopvjl(XMI, step_of_line);
    Xopvjl(XMI, line_of_step);
    return false;
}

/// Rebuilds the basis column of one step in NWK1 and compares it with the Jacobian.
class Column_Product {
public:
    Column_Product(Xolner_Model_Information& record, int step)
        : XMI(record), step_(step), column_(XMI.CNTO(step)), variable_(XMI.CBTO(column_)), violations_(record) {}

    bool is_right();

private:
    void extract();
    void put(int row, double value, const Integer_Vector& indices, int position, const char* place);
    void multiply_by_l();
    void compare();
    void open_report(const char* heading);
    // A column ends just before the next one starts, so STCL needs an entry after the last column:
    // starts of 10 and 13 give positions 10 to 12.
    Index_Range jacobian_entries() const { return {XMI.STCL(variable_), XMI.STCL(variable_ + 1) - 1}; }

    Xolner_Model_Information& XMI;
    const int step_;
    const int column_;
    const int variable_;
    Violations violations_;
};

bool Column_Product::is_right() {
    extract();
    // After a duplicate, NWK1 no longer holds a well-defined column, so multiplying it by L would
    // only produce misleading differences.
    if (violations_.found()) return false;
    multiply_by_l();
    compare();
    if (!violations_.found()) return true;
    const Index_Range entries = jacobian_entries();
    Xopvrip(XMI, XMI.JACE, XMI.RNUM, entries.first, entries.last - entries.first + 1);
    Xopsrl(XMI, XMI.NWK1, XMI.LJNROW);
    return false;
}

// Rows pivoted before LKINDX supply their elements from the row file; the column file supplies
// what is still active. NWK1 is cleared first because the previous step's column is left in it.
void Column_Product::extract() {
    XMI.NWK1.fill(0.0, XMI.LJNROW);
    for (int step = 1; step < XMI.LKINDX; ++step) {
        const int row = XMI.RNTO(step);
        for (const int position : row_entries(XMI, row)) {
            if (XMI.IC(position) == column_) put(row, XMI.AMAT(position), XMI.IC, position, " of U at");
        }
    }
    const int tail_start = XMI.CSTR(column_) + column_count_before_tail(XMI, column_);
    for (const int position : column_entries(XMI, column_)) {
        if (position < tail_start) {
            put(XMI.IR(position), XMI.BMAT(position), XMI.IR, position, " of Bmat at");
        } else {
            // Tail elements are added, not put, because a tail may hold a change to an element
            // that is stored elsewhere in the same column.
            XMI.NWK1(XMI.IR(position)) += XMI.BMAT(position);
        }
    }
}

/// Stores an element that must be the only one in its row. It was found at `position` of `indices`.
void Column_Product::put(int row, double value, const Integer_Vector& indices, int position, const char* place) {
    if (XMI.NWK1(row) != 0.0) {
        violations_.open("Error extracting column. Lkindx=", I(6, XMI.LKINDX), " indx=", I(6, step_),
                         " and Bmat-icol=", I(6, column_));
        violations_.report("Duplicate element in row", I(6, row), " and column", I(6, column_), place, I(7, position));
        violations_.report("Old value=", E(18, 10, XMI.NWK1(row)), " New value=", E(18, 10, value));
        constexpr int neighbours = 5;
        // Shows up to five entries on each side, cut off at the ends of the vector: position 20
        // gives base 14 and 11 entries, position 3 gives base 0 and 8 entries.
        const int base = std::max(position - neighbours - 1, 0);
        Xoppjl(XMI, indices, base, std::min(position + neighbours, indices.length()) - base);
    }
    XMI.NWK1(row) = value;
}

// Undoes the elimination, so the columns of L are applied from last to first; each then finds the
// value its pivot row had when that column was made. A pivot row value of 4 and a multiplier of
// 0.5 add 2 to the multiplier's row.
void Column_Product::multiply_by_l() {
    for (int k = XMI.LKLORG; k >= 1; --k) {
        const Index_Range entries{XMI.LSOR(k), XMI.LSOR(k + 1) - 1};
        // An empty column has no entry of its own from which to read the pivot row.
        if (entries.last < entries.first) continue;
        const int pivot_row = XMI.LPIV(entries.first);
        const double value = XMI.NWK1(pivot_row);
        // A pivot taken after this column's own step did not change the column, so its multipliers
        // must not be applied.
        if (XMI.ROTN(pivot_row) > step_ || value == 0.0) continue;
        for (const int position : entries) XMI.NWK1(XMI.LROW(position)) += value * XMI.LMAT(position);
    }
}

void Column_Product::compare() {
    for (const int position : jacobian_entries()) {
        const int row = XMI.RNUM(position);
        const double value = XMI.JACE(position);
        const double difference = value - XMI.NWK1(row);
        // The tolerance is relative above magnitude 1 and absolute below it: with RTLUPS = 1e-8, a
        // value of 2000 may differ by 2e-5 and a value of 0.01 by 1e-8. A NaN difference fails the
        // test and is reported.
        if (std::abs(difference) <= XMI.RTLUPS * std::max(std::abs(value), 1.0)) continue;
        open_report("Error comparing Jace. Lkindx=");
        violations_.report("Jace(", I(6, row), ")=", E(18, 10, value), " and Nwk1=", E(18, 10, XMI.NWK1(row)),
                           " Diff=", E(18, 10, difference));
    }
    if (violations_.found()) return;

    // Once the Jacobian's own rows are cleared, whatever exceeds RTLUPS is fill that the product
    // failed to cancel. This destroys the column, so it waits until the comparison has passed.
    for (const int position : jacobian_entries()) XMI.NWK1(XMI.RNUM(position)) = 0.0;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (std::abs(XMI.NWK1(row)) <= XMI.RTLUPS) continue;
        open_report("Error in updated column. Lkindx=");
        return violations_.report("Nwk1 is not zero after clearing Jace elements.");
    }
}

void Column_Product::open_report(const char* heading) {
    violations_.open(heading, I(6, XMI.LKINDX), " Indx=", I(6, step_), " Jac-column=", I(6, variable_),
                     " and Basis column=", I(6, column_));
}

}  // namespace

void Test_Permutations(Xolner_Model_Information& XMI, int step) {
    static constexpr Permutation_Labels row_labels{"Row permuation out of range. Rotn(",
                                                   "Inconsistent row permutation in row", " Rotn=", " Rnto="};
    static constexpr Permutation_Labels column_labels{"Col permuation out of range. Cotn(",
                                                      "Inconsistent column permutation in column", " Cotn=", " Cnto="};
    for (int line = 1; line <= XMI.LJNROW; ++line) {
        if (!is_inverse_at(XMI, line, XMI.ROTN, XMI.RNTO, row_labels, step) ||
            !is_inverse_at(XMI, line, XMI.COTN, XMI.CNTO, column_labels, step)) {
            return Xosyse(XMI, bad_permutation);
        }
    }
}

void Test_LUeqB(Xolner_Model_Information& XMI) {
    // Check_Pivot replaces a singular pivot by 1, after which the product need not match the
    // basis.
    if (XMI.LKNSNG > 0) return to_document(XMI, Spacing::line, "Test_LUeqB skipped due to singularities.");
    bool all_right = true;
    for (int step = 1; step <= XMI.LJNROW && !XMI.failed(); ++step) {
        // A wrong column does not end the loop, so one run reports the others too; the system
        // error follows once at the end.
        if (!Column_Product(XMI, step).is_right()) all_right = false;
    }
    to_both(XMI, Spacing::line, "End of Test_LUeqB for Lkindx=", XMI.LKINDX);
    if (!all_right) Xosyse(XMI, bad_product);
}

}  // namespace xolner::lu
