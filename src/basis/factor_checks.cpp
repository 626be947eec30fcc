/*
 * Checks the factors of the basis against the Jacobian, and the status list against the bounds.
 * Xotslu walks through the pivot steps and solves with the basis in both directions, where each
 * result should be a unit vector. LueqB multiplies L by U one column at a time and compares the
 * product with the Jacobian column. Both use NWK1 and NWK2 as scratch space, so a caller must not
 * keep values there. Findings are written to the document first, and Xosyse is then called with a
 * code for the kind of fault.
 */
#include "basis/factor_checks.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "basis/pricing.hpp"
#include "core/vector_printers.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int map_inconsistent = 109;
constexpr int bad_diagonal_or_columns = 119;
constexpr int bad_rows = 120;
constexpr int bad_solves = 121;
constexpr int bad_product = 222;
constexpr int bad_status = 989;

template <class... Items>
void write(Xolner_Model_Information& XMI, const Items&... items) {
    to_document(XMI, Spacing::line, items...);
}

// The limit itself counts as inside. A NaN compares false and so counts as outside, whatever the
// tolerance.
bool within(double value, double tolerance) {
    return std::abs(value) <= tolerance;
}

/// The first index other than `unit` at which `x` is not zero to the tolerance, or 0.
int first_off_diagonal(View<const double> x, int size, int unit, double tolerance) {
    // Indices start at 1, so a `unit` of 0 exempts no element; residual_is_negligible relies on
    // that.
    for (int k = 1; k <= size; ++k) {
        if (k != unit && !within(x(k), tolerance)) return k;
    }
    return 0;
}

/// The first and the last of the pivot steps that are at fault.
struct Bad_Steps {
    int first = 0;
    int last = 0;

    // Steps must be added in ascending order, since the latest one simply becomes the last. Both
    // members stay 0 when nothing was added.
    void add(int step) {
        if (first == 0) first = step;
        last = step;
    }
    void report(Xolner_Model_Information& XMI) const {
        write(XMI, "first bad row (new) =", first);
        write(XMI, "last  bad row (new) =", last);
    }
};

// Tests the solves step by step. An instance serves for one run, because errors_ is never set
// back.
class Solve_Test {
public:
    explicit Solve_Test(Xolner_Model_Information& record) : XMI(record), m(record.LJNROW) {}

    void run() {
        ++XMI.LKNTSL;
        // The diagonal comes first because the solves with U divide by it.
        if (!diagonal_is_nonzero()) return Xosyse(XMI, bad_diagonal_or_columns);
        for (int step = 1; step <= m; ++step) {
            if (!variable_is_basic(step)) return Xosyse(XMI, map_inconsistent);
            // Steps up to LKPPTR are tested by row only. Later ones are tested by column and, if
            // that passes, by row as well. With LKPPTR = 3 and five rows, steps 1 to 3 take one
            // solve each and steps 4 and 5 take two. A step whose column fails skips the row test
            // and counts as one error.
            if (step > XMI.LKPPTR && !column_solves(step)) {
                report_column(step);
                if (++errors_ > m) return Xosyse(XMI, bad_diagonal_or_columns);
            } else if (!row_solves(step)) {
                report_row(step);
                if (++errors_ > m) return Xosyse(XMI, bad_rows);
            }
        }
        // Single findings do not stop the loop, so the document shows the bad steps together
        // before the error is raised. NWK2 is cleared only when there were none.
        if (errors_ > 0) return Xosyse(XMI, bad_solves);
        XMI.NWK2.fill(0.0, m);
    }

private:
    // Two maps in a row: RNTO leads from the pivot step to its row, and RWCL from the row to the
    // variable that is basic there.
    int variable_at(int step) const { return XMI.RWCL(XMI.RNTO(step)); }

    bool diagonal_is_nonzero() const {
        bool sound = true;
        for (int step = 1; step <= m; ++step) {
            const int row = XMI.RNTO(step);
            // The pivot is the first element of its row in U, so RSTR gives its position directly.
            const double pivot = XMI.AMAT(XMI.RSTR(row));
            if (!within(pivot, 1e-15)) continue;
            // The scan goes on after a finding, so that every zero pivot is listed before the maps
            // are printed.
            sound = false;
            const int variable = XMI.RWCL(row);
            write(XMI, "Indx=", step, " Row=", row, " Rs=", XMI.RSTR(row), " Pivot=", pivot);
            write(XMI, "Rl=", XMI.RLEN(row), " Col=", variable,
                  is_slack(XMI, variable) ? format_text(" = slack in row", variable - XMI.LJNSTR) : "");
        }
        if (sound) return true;
        write(XMI, "The U-factor of the basis has zero elements on the diagonal");
        Xopvjl(XMI, XMI.RSTR);
        Xopvjl(XMI, XMI.RLEN);
        Xopvrl(XMI, XMI.AMAT);
        return false;
    }

    bool variable_is_basic(int step) const {
        if (is_basic(XMI, variable_at(step))) return true;
        write(XMI, "Rwcl and Basc are inconsistent: indx=", step, " Row=", XMI.RNTO(step),
              " and col=", variable_at(step));
        Xopvjl(XMI, XMI.RWCL);
        Xopvjl(XMI, XMI.BASC);
        return false;
    }

    /// Whether NWK2 solves B x = a_j to rounding. Any error in it then comes from the condition of the basis, and is no
    /// fault of the factors.
    bool residual_is_negligible(int variable) const {
        // NWK1 collects the basic columns, each times its entry of NWK2, minus the column that was
        // solved for. NWK2 is indexed by row, so the entry for a row belongs to the variable RWCL
        // gives for that row.
        const Real_Vector& residual = XMI.NWK1;
        residual.fill(0.0, m);
        double largest_term = 0.0;
        const auto add_column = [&](int j, double factor) {
            for (const int t : column_elements(XMI, j)) {
                residual(XMI.RNUM(t)) += factor * XMI.JACE(t);
                largest_term = std::max(largest_term, std::abs(factor * XMI.JACE(t)));
            }
        };
        add_column(variable, -1.0);
        for (int row = 1; row <= m; ++row) add_column(XMI.RWCL(row), XMI.NWK2(row));
        // The bound grows with the largest single term, as the rounding of the sum does. With
        // RTLUPS = 1e-6, RTUMAX = 50 and a largest term of 200 it is 1e-3 * 1e-6 * 50 * 200 =
        // 1e-5. The 0 means that no row is exempt.
        return first_off_diagonal(residual, m, 0, 1e-3 * XMI.RTLUPS * std::max(XMI.RTUMAX, 1.0) * largest_term) == 0;
    }

    // Solves for a column that is itself in the basis, so the answer should be 1 in the row of
    // this step and 0 elsewhere.
    bool column_solves(int step) const {
        const int row = XMI.RNTO(step);
        Xosolj(XMI, variable_at(step), XMI.NWK2, /*x_is_clear=*/false);
        // Never tighter than RTLUPS. With RTUMAX = 500 and RTMXUC = 2 the factor is max(5, 2, 1) =
        // 5.
        const double tolerance = std::max({XMI.RTUMAX / 100.0, XMI.RTMXUC, 1.0}) * XMI.RTLUPS;
        // This has to be asked before the unit vector is judged: an answer that is far from it
        // still passes when it satisfies the equations.
        if (residual_is_negligible(variable_at(step))) return true;
        if (!within(XMI.NWK2(row) - 1.0, tolerance)) {
            write(XMI, "XOUPCL: Pivot not correct in nwk2:", XMI.NWK2(row));
        } else if (const int other = first_off_diagonal(XMI.NWK2, m, row, tolerance); other != 0) {
            write(XMI, "XOUPCL: Off-diagonal", other, " too large in nwk2:", XMI.NWK2(other));
        } else {
            return true;
        }
        write(XMI, "Tolerance=", tolerance, " Rtumax=", XMI.RTUMAX, " Rtmxuc=", XMI.RTMXUC);
        return false;
    }

    void report_column(int step) const {
        write(XMI, "In Xotslu of column: indx=", step, " irow=", XMI.RNTO(step), " icol=", variable_at(step),
              " and icolol=", XMI.CNTO(step));
        Xopvrl(XMI, XMI.NWK2);
        Bad_Steps bad;
        for (int k = 1; k <= m; ++k) {
            const int row = XMI.RNTO(k);
            // Uses plain RTLUPS, which is at most the tolerance of column_solves. The list
            // therefore contains the element that failed there, and may contain others that the
            // test would have let pass.
            if (within(XMI.NWK2(row) - (k == step ? 1.0 : 0.0), XMI.RTLUPS)) continue;
            bad.add(k);
            write(XMI, k == step ? "Bad pivot in row" : "Bad non-pivot in row", row);
            write(XMI, "U-factor (col,U) for this row. Rs=", XMI.RSTR(row), " Rl=", XMI.RLEN(row),
                  " and Jend=", XMI.RSTR(row) + XMI.RLEN(row) - 1);
            Xopvrip(XMI, XMI.AMAT, XMI.IC, XMI.RSTR(row), XMI.RLEN(row));
        }
        bad.report(XMI);
    }

    /// Leaves a row of the inverse in NWK2 and its products with the basic columns, by step, in NWK1. Returns the row's
    /// largest magnitude.
    double Xotsrw(int step) const {
        // The unit vector is set up by basis column, hence CNTO. After the two backward solves
        // NWK2 is indexed by row. NWK1 is then free to be overwritten with the products, which are
        // indexed by pivot step.
        XMI.NWK1.fill(0.0, m);
        XMI.NWK1(XMI.CNTO(step)) = 1.0;
        Xobtr1(XMI, XMI.NWK2, XMI.NWK1, 0);
        Xobtr2(XMI, XMI.NWK2);
        double largest = 0.0;
        for (int k = 1; k <= m; ++k) {
            XMI.NWK1(k) = column_product(XMI, XMI.NWK2, variable_at(k));
            largest = std::max(largest, std::abs(XMI.NWK2(k)));
        }
        return largest;
    }

    bool row_solves(int step) const {
        // The tolerance is scaled by the largest multiplier, because errors in the row of the
        // inverse enter the products in that proportion. Xotsrw must run first in any case, as it
        // fills NWK1.
        const double tolerance = std::max(Xotsrw(step), 1.0) * XMI.RTLUPS;
        if (!within(XMI.NWK1(step) - 1.0, tolerance)) {
            write(XMI, "BTRAN pivot not correct:", XMI.NWK1(step));
        } else if (const int other = first_off_diagonal(XMI.NWK1, m, step, tolerance); other != 0) {
            write(XMI, "BTRAN: Off-diagonal", other, " too large in Nwk1:", XMI.NWK1(other));
            write(XMI, "BTRAN: Column=", variable_at(other));
        } else {
            return true;
        }
        return false;
    }

    void report_row(int step) const {
        write(XMI, "In Xotslu of row: indx=", step, " irow=", XMI.RNTO(step), " icol=", variable_at(step),
              " and basis-col=", XMI.CNTO(step));
        // run counts a finding only after it has been reported, so 0 means that this is the first
        // one. The four order maps are thus printed at most once.
        if (errors_ == 0) {
            for (const Integer_Vector* order : {&XMI.RNTO, &XMI.ROTN, &XMI.CNTO, &XMI.CBTO}) Xopvjl(XMI, *order);
        }
        write(XMI, "The Updated Row:");
        Xopsrl(XMI, XMI.NWK1, m);
        write(XMI, "The Multipliers");
        Xopvrl(XMI, XMI.NWK2);
        Bad_Steps bad;
        for (int k = 1; k <= m; ++k) {
            if (!within(XMI.NWK1(k) - (k == step ? 1.0 : 0.0), XMI.RTLUPS)) bad.add(k);
        }
        bad.report(XMI);
    }

    Xolner_Model_Information& XMI;
    const int m;
    int errors_ = 0;
};

// Forms L times U for one basic column after another. Both vectors are indexed by row and are
// filled afresh for each step.
class Product_Test {
public:
    explicit Product_Test(Xolner_Model_Information& record)
        : XMI(record), u_column_(record.NWK1), product_(record.NWK2) {}

    void run() {
        for (int step = 1; step <= XMI.LJNROW; ++step) {
            const int variable = XMI.RWCL(XMI.RNTO(step));
            write(XMI, "LueqB. Testing indx=", I(6, step), " irowp=", I(6, XMI.RNTO(step)), " Jac-col=", I(6, variable),
                  " and U-col=", I(6, XMI.CNTO(step)));
            gather_u_column(XMI.CNTO(step));
            multiply_by_l();
            compare_with_jacobian(step, variable);
        }
        // Errors are summed over all columns, so the document holds the whole comparison before
        // the system error is raised.
        write(XMI, "End of L*U test: Nerror=", errors_);
        if (errors_ > 0) Xosyse(XMI, bad_product);
    }

private:
    /// From the row copy, which the solves of Xotslu's column test do not read.
    void gather_u_column(int column) {
        // U is stored by rows, so finding one column takes a search through every row.
        for (int row = 1; row <= XMI.LJNROW; ++row) {
            u_column_(row) = 0.0;
            bool found = false;
            for (int t = XMI.RSTR(row); t < XMI.RSTR(row) + XMI.RLEN(row); ++t) {
                if (XMI.IC(t) != column) continue;
                // A row may hold a column once only. The first value is kept, and each further one
                // counts as an error.
                if (found) {
                    write(XMI, "Multiple elements in U. Irow=", row, " Icol=", column, " i=", t,
                          " OldU =", u_column_(row));
                    ++errors_;
                } else {
                    u_column_(row) = XMI.AMAT(t);
                    found = true;
                }
            }
        }
    }

    void multiply_by_l() const {
        // The copy stands for the unit diagonal of L, which is not stored.
        for (int row = 1; row <= XMI.LJNROW; ++row) product_(row) = u_column_(row);
        for (int t = 1; t < XMI.LSOR(XMI.LKLORG + 1); ++t) {
            // Reads the column of U and not the growing product, so the order of the elements of L
            // does not matter. If U has 2 in row 3, an element of L with LPIV = 3, LROW = 5 and
            // value -0.5 adds -1 to the product in row 5.
            if (const double u = u_column_(XMI.LPIV(t)); u != 0.0) product_(XMI.LROW(t)) += u * XMI.LMAT(t);
        }
    }

    /// Clears the product.
    void compare_with_jacobian(int step, int variable) {
        for (const int t : column_elements(XMI, variable)) {
            const int row = XMI.RNUM(t);
            const double difference = XMI.JACE(t) - product_(row);
            if (!within(difference, XMI.RTLUPS)) {
                write(XMI, "L*U test: Indx=", I(6, step), " Icolp=", I(6, variable), " Irow=", I(6, row));
                write(XMI, "   Jace=", E(18, 10, XMI.JACE(t)), " L*U=", E(18, 10, product_(row)),
                      " Diff=", E(18, 10, difference));
                report_element(step, row);
            }
            // Clearing each compared row leaves only the rows without a Jacobian element for the
            // second loop, where anything beyond the tolerance is a nonzero in the wrong place.
            product_(row) = 0.0;
        }
        for (int row = 1; row <= XMI.LJNROW; ++row) {
            if (!within(product_(row), XMI.RTLUPS)) {
                write(XMI, "L*U test: Indx=", step, " icolp=", variable, " irow=", row,
                      " Jace=Zero, L*U=", product_(row));
                report_element(step, row);
            }
            product_(row) = 0.0;
        }
    }

    /// Shows the column of U and the row of L whose product is wrong.
    void report_element(int step, int row) {
        ++errors_;
        // The column of U is the same for all bad rows of a step, so it is shown once. Steps start
        // at 1, so the initial 0 matches none of them.
        if (step != step_shown_) show_u_column(step);
        step_shown_ = step;
        show_l_row(row);
    }

    void show_u_column(int step) const {
        write(XMI, "The U-col: Indx=", step);
        for (int k = 1; k <= XMI.LJNROW; ++k) {
            const int row = XMI.RNTO(k);
            if (u_column_(row) == 0.0) continue;
            write(XMI, "Indx=", I(6, k), " Irow=", I(6, row), " U=", E(18, 10, u_column_(row)),
                  " Pivot=", E(18, 10, XMI.AMAT(XMI.RSTR(row))));
        }
    }

    // Repeats the product for one row, term by term. A largest term far above the sum shows that
    // the terms cancelled, so that rounding may explain the difference.
    void show_l_row(int row) const {
        double sum = 0.0;
        double largest = 0.0;
        int terms = 0;
        const auto add_term = [&](double term) {
            sum += term;
            largest = std::max(largest, std::abs(term));
            if (term != 0.0) ++terms;
        };

        write(XMI, "The L-row: Indx=", XMI.ROTN(row));
        for (int t = 1; t < XMI.LSOR(XMI.LKLORG + 1); ++t) {
            if (XMI.LROW(t) != row) continue;
            write(XMI, "J=", I(7, t), " Indx=", I(6, XMI.ROTN(XMI.LPIV(t))), " Col =", I(6, XMI.LPIV(t)),
                  " L=", E(18, 10, XMI.LMAT(t)));
            add_term(XMI.LMAT(t) * u_column_(XMI.LPIV(t)));
        }
        write(XMI, "Diag-L:   Indx=", I(6, XMI.ROTN(row)), " col =", I(6, row), " L=  1.0d0");
        add_term(u_column_(row));
        write(XMI, "Scalar products=", sum, " from", terms, " terms. Max term=", largest);
    }

    Xolner_Model_Information& XMI;
    // The const applies to the vector and not to its elements, which are written through these
    // references even in const methods.
    const Real_Vector& u_column_;
    const Real_Vector& product_;
    int errors_ = 0;
    int step_shown_ = 0;
};

}  // namespace

void Xotslu(Xolner_Model_Information& XMI) {
    Solve_Test(XMI).run();
}

void LueqB(Xolner_Model_Information& XMI) {
    Product_Test(XMI).run();
}

// Lists every column at fault before raising the error.
void check_basis_status(Xolner_Model_Information& XMI) {
    bool sound = true;
    for (int j = 1; j <= XMI.LJNCOL; ++j) {
        if (XMI.LSDUAL && j == XMI.LJNSTR) continue;  // the dual variable keeps its status when it is held at zero
        const bool equal_bounds = is_fixed(XMI, j);
        // With both bounds at 3, the status nonbasic is an error unless the variable is
        // superbasic. With bounds 0 and 5, the status fixed is an error.
        if ((XMI.BASC(j) == status::nonbasic && equal_bounds && !is_superbasic(XMI, j)) ||
            (XMI.BASC(j) == status::fixed && !equal_bounds)) {
            write(XMI, "Error in Basc/Xmin/Xmax in Column", j, " Basc=", XMI.BASC(j));
            write(XMI, "    Xmin=", XMI.XMIN(j), " Xmax=", XMI.XMAX(j));
            sound = false;
        }
    }
    if (!sound) Xosyse(XMI, bad_status);
}

}  // namespace xolner
