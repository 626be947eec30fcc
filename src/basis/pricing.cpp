/*
 * Solves for the row multipliers of the current objective and prices columns with them, a price
 * being a cost less the product of the multipliers with the column. Xordgc drives this: it writes
 * the gradient into RGRE, solves for UM, and then either sums the slope along DIR or prices the
 * free list into RGRA. Kept prices and the column-wise kernels share one formula in Columns, so
 * both routes give the same numbers. RGRE is input to the solve and is then overwritten by
 * pricing, so the gradient must be set anew on every call.
 */
#include "basis/pricing.hpp"

#include <cmath>
#include <vector>

#include "basis/basis_solves.hpp"
#include "basis/column_norms.hpp"
#include "core/vector_printers.hpp"
#include "messages/line_store.hpp"
#include "model/kept_value_checks.hpp"
#include "model/kept_values.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

/// The Jacobian by columns, for the length of one pricing loop.
class Columns {
public:
    explicit Columns(const Xolner_Model_Information& XMI)
        : structurals_(XMI.LJNSTR), starts_(XMI.STCL), rows_(XMI.RNUM), values_(XMI.JACE) {}

    /// cost - u'a_j, or 0 for an empty column.
    double reduced_cost(double cost, View<const double> u, int variable) const {
        // The column of a slack is a unit vector, so the product is just the multiplier of its
        // row.
        if (variable > structurals_) return cost - u(variable - structurals_);
        const int start = starts_(variable);
        const int end = starts_(variable + 1);
        // The shortest columns are done without a loop. An empty column yields 0 even when a cost
        // is given. With cost 1, u = (2, 3) and elements 0.5 and 1 in rows 1 and 2, the result is
        // (1 - 1) - 3 = -3.
        switch (end - start) {
            case 0: return 0.0;
            case 1: return cost - term(u, start);
            case 2: return (cost - term(u, start)) - term(u, start + 1);
            default: return cost - sum_of_terms(u, start, end);
        }
    }

private:
    double term(View<const double> u, int element) const { return u(rows_(element)) * values_(element); }

    double sum_of_terms(View<const double> u, int start, int end) const {
        double sum = 0.0;
        for (int k = start; k < end; ++k) sum += term(u, k);
        return sum;
    }

    // Variables up to this number are columns of the Jacobian; a higher number j is the slack of
    // row j - structurals_.
    int structurals_;
    View<const int> starts_;
    View<const int> rows_;
    View<const double> values_;
};

double objective_coefficient(const Xolner_Model_Information& XMI) {
    return -(XMI.RPSOBJ * XMI.RVSOBJ);
}

// The elements are stored by columns, so finding those of one row takes a scan of the whole
// Jacobian. This runs only at trace levels above 2.
void trace_row_elements(Xolner_Model_Information& XMI, int row) {
    to_document(XMI, Spacing::line, "Information about row", I(6, row), ". Residual=", E(17, 10, XMI.GRES(row)),
                " u=", E(17, 10, XMI.UM(row)));
    to_document(XMI, Spacing::line, "   col bs nl        Jac              Xmin             Xsol             Xmax");
    for (int k = 1; k <= XMI.CNUM.length(); ++k) {
        if (XMI.RNUM(k) != row) continue;
        const int j = XMI.CNUM(k);
        to_document(XMI, Spacing::line, I(6, j), L(2, XMI.BASC(j) != status::nonbasic),
                    L(3, is_nonlinear_element(XMI, k)), E(17, 9, XMI.JACE(k)), E(17, 9, XMI.XMIN(j)),
                    E(17, 9, XMI.XSOL(j)), E(17, 9, XMI.XMAX(j)));
    }
}

void trace_relaxed_rows(Xolner_Model_Information& XMI) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.IFSL(row) == 0) continue;
        const int slack = XMI.LJNSTR + row;
        to_document(XMI, Spacing::line, "Row=", I(5, row), " Col=", I(6, slack), " Bs=", I(2, XMI.BASC(slack)),
                    " Min=", E(13, 6, XMI.XMIN(slack)), " X=", E(13, 6, XMI.XSOL(slack)),
                    " Max=", E(13, 6, XMI.XMAX(slack)));
        if (XMI.LOREDG > 2) trace_row_elements(XMI, row);
    }
}

void trace_vector(Xolner_Model_Information& XMI, const char* title, const Real_Vector& vector) {
    to_document(XMI, Spacing::line, title);
    Xopvrl(XMI, vector);
}

// The gradient of the sum of infeasibilities lies in the slacks alone: each takes the IFSL of its
// row, which is 0 for a row that is not relaxed, and the structural columns get 0.
void set_infeasibility_gradient(Xolner_Model_Information& XMI) {
    XMI.RGRE.fill(0.0, XMI.LJNSTR);
    for (int row = 1; row <= XMI.LJNROW; ++row) XMI.RGRE(XMI.LJNSTR + row) = XMI.IFSL(row);
    if (XMI.LOREDG > 1) trace_relaxed_rows(XMI);
}

/// Sets only the entries that will be read: the objective variable's and, for a slope, those of the slacks.
void set_objective_gradient(Xolner_Model_Information& XMI, bool price) {
    if (!price) {
        for (int slack = XMI.LJNSTR + 1; slack <= XMI.LJNCOL; ++slack) XMI.RGRE(slack) = 0.0;
    }
    // This follows the clearing of the slacks, so the coefficient would survive even if the
    // objective variable were one of them.
    XMI.RGRE(XMI.LJOBJC) = objective_coefficient(XMI);
    XMI.LJINCR = XMI.LJOBJR != 0 ? XMI.ROTN(XMI.LJOBJR) : 0;
}

// Sums DIR(k) times the reduced cost of each superbasic, without storing the prices. A direction
// element of 2 on a column with cost 0 and u'a = 3 adds -6.
double slope_along_direction(const Xolner_Model_Information& XMI) {
    double slope = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        if (XMI.DIR(k) == 0.0) continue;
        const int variable = XMI.RGFR(k);
        // For an objective slope the other structural entries of RGRE were not set and may be left
        // from an earlier pricing, so their cost is taken as 0 without reading them.
        const double cost = is_slack(XMI, variable) || variable == XMI.LJOBJC ? XMI.RGRE(variable) : 0.0;
        slope += XMI.DIR(k) * (cost - column_product(XMI, XMI.UM, variable));
    }
    return slope;
}

/// Brings the kept prices of the structural columns up to date with UM: all of them when they belong to another
/// Jacobian, else only the columns that meet a row whose multiplier has changed.
void renew_kept_prices(Xolner_Model_Information& XMI) {
    Kept_Prices& kept = XMI.basis.kept_prices;
    const Columns columns(XMI);
    const View<const double> u = XMI.UM;
    // The sizes are tested as well as the version, so that kept vectors of other dimensions are
    // never indexed. If one test fails, everything is computed afresh.
    const bool usable = kept.current && kept.jacobian_version == jacobian_version(XMI) &&
                        kept.multipliers.size() == static_cast<std::size_t>(u.length()) &&
                        kept.prices.size() == static_cast<std::size_t>(XMI.LJNSTR) + 1;
    if (!usable) {
        kept.multipliers.assign(u.begin(), u.end());
        // Variables count from 1, so entry 0 stays unused and the vector has one element more than
        // there are structural columns.
        kept.prices.resize(static_cast<std::size_t>(XMI.LJNSTR) + 1);
        for (int j = 1; j <= XMI.LJNSTR; ++j) kept.prices[j] = columns.reduced_cost(0.0, u, j);
        kept.jacobian_version = jacobian_version(XMI);
        kept.current = true;
        return;
    }
    Columns_Of_Rows changed(XMI);
    for_each_change(u, kept.multipliers, [&](int row) { changed.add_row(row); });
    // An affected price is computed anew from the whole column, not corrected by the change in u.
    // Rounding errors therefore do not build up over many updates.
    for (const int j : changed) kept.prices[j] = columns.reduced_cost(0.0, u, j);
    if (checked_build) {
        check_kept_values(
            "price", 1, XMI.LJNSTR, [&](int j) { return kept.prices[j]; },
            [&](int j) { return columns.reduced_cost(0.0, u, j); });
    }
}

/// Prices the free list as the column-wise pricing does, from the kept prices of the structural columns, straight
/// into RGRA. With `keep_cost` the slacks keep their gradient in RGRE; that of every listed structural column is zero.
/// RGRE gets the prices of the slacks, and those of the structural columns only for the trace that prints it: no one
/// else reads them.
void price_with_kept_values(Xolner_Model_Information& XMI, bool keep_cost) {
    // The renewal must come first, since the loop below reads the kept prices as those of the
    // present UM.
    renew_kept_prices(XMI);
    const Columns columns(XMI);
    const View<const double> u = XMI.UM;
    const View<const int> list = XMI.RGFR;
    const View<double> prices = XMI.RGRE;
    const View<double> gradients = XMI.RGRA;
    const std::vector<double>& kept = XMI.basis.kept_prices.prices;
    const int n = XMI.LJNSTR;
    const bool traced = XMI.LOREDG > 4;
    for (int k = 1, last = XMI.LKNNFX; k <= last; ++k) {
        const int j = list(k);
        if (j > n) {
            // With keep_cost the entry is read as the cost and then overwritten by the price, so a
            // slack may stand in the list only once. With IFSL = 1 and u = 0.25 it becomes 0.75; a
            // second pass would make it 0.5.
            prices(j) = columns.reduced_cost(keep_cost ? prices(j) : 0.0, u, j);
            gradients(k) = prices(j);
        } else {
            gradients(k) = kept[j];
            if (traced) prices(j) = kept[j];
        }
    }
}

/// RGRA(k) := RGRE(RGFR(k)), the reduced gradient by position in the free list.
void copy_to_free_list(Xolner_Model_Information& XMI) {
    for (int k = 1; k <= XMI.LKNNFX; ++k) XMI.RGRA(k) = XMI.RGRE(XMI.RGFR(k));
}

}  // namespace

double Xordgc(Xolner_Model_Information& XMI, bool price) {
    const bool infeasible = XMI.LKNINF > 0;
    if (infeasible) {
        set_infeasibility_gradient(XMI);
    } else {
        set_objective_gradient(XMI, price);
    }
    // A nonbasic objective variable carries the only cost, so all basic costs are zero, and so are
    // the multipliers. The solve can then be skipped.
    const bool objective_nonbasic = !infeasible && !is_basic(XMI, XMI.LJOBJC);
    if (XMI.LOREDG > 5) trace_vector(XMI, " The gradient of the objective function", XMI.RGRE);
    if (XMI.LOREDG > 1) to_document(XMI, Spacing::line, "Xordgc: Objnbs=", objective_nonbasic);

    if (objective_nonbasic) {
        XMI.UM.fill(0.0, XMI.LJNROW);
    } else {
        // For the objective, the solve is told the one variable with a cost, since the other
        // entries of RGRE may be out of date. Infeasibilities can put costs on several slacks, so
        // 0 is passed and the whole gradient has been set.
        Xobtrl(XMI, XMI.RGRE, XMI.UM, infeasible ? 0 : XMI.LJOBJC);
        // A failed solve returns 0, which is also the normal result with price set. Callers must
        // therefore test XMI.failed() and not the value.
        if (XMI.failed()) return 0.0;
    }

    double slope = 0.0;
    if (!price) {
        slope = slope_along_direction(XMI);
    } else if (objective_nonbasic) {
        // With zero multipliers the reduced gradient is the gradient itself. RGRE is cleared in
        // full because set_objective_gradient left the entries of other variables untouched, and
        // copy_to_free_list may read any of them.
        XMI.RGRE.fill(0.0, XMI.LJNCOL);
        XMI.RGRE(XMI.LJOBJC) = objective_coefficient(XMI);
        copy_to_free_list(XMI);
    } else if (XMI.LSINSL && can_keep_values(XMI)) {
        price_with_kept_values(XMI, /*keep_cost=*/infeasible);
        if (XMI.LOREDG > 1) {
            to_document(XMI, Spacing::line, "Xordgc: After calling ", infeasible ? "Xoprc2" : "Xoprc1",
                        ". LKNNFX=", XMI.LKNNFX);
        }
    } else if (infeasible) {
        Xoprc2(XMI, XMI.RGRE, XMI.UM, XMI.RGFR, 1, XMI.LKNNFX);
        if (XMI.LOREDG > 1) to_document(XMI, Spacing::line, "Xordgc: After calling Xoprc2. LKNNFX=", XMI.LKNNFX);
        copy_to_free_list(XMI);
    } else {
        // Zero costs are right here: the objective variable, the only one with a cost, is basic in
        // this branch.
        Xoprc1(XMI, XMI.RGRE, XMI.UM, XMI.RGFR, 1, XMI.LKNNFX);
        if (XMI.LOREDG > 1) to_document(XMI, Spacing::line, "Xordgc: After calling Xoprc1. LKNNFX=", XMI.LKNNFX);
        copy_to_free_list(XMI);
    }

    if (XMI.LOREDG > 3) trace_vector(XMI, " The lagrange multipliers", XMI.UM);
    if (XMI.LOREDG > 4 && price) trace_vector(XMI, " The updated gradient of the objective function", XMI.RGRE);
    return slope;
}

void Xoprc1(Xolner_Model_Information& XMI, View<double> prices, View<const double> u, View<const int> list, int first,
            int last) {
    const Columns columns(XMI);
    for (int k = first; k <= last; ++k) prices(list(k)) = columns.reduced_cost(0.0, u, list(k));
}

// Reads each cost from prices and replaces it in place, so the costs must be set before every call
// and the list must not repeat a variable between first and last.
void Xoprc2(Xolner_Model_Information& XMI, View<double> prices, View<const double> u, View<const int> list, int first,
            int last) {
    const Columns columns(XMI);
    for (int k = first; k <= last; ++k) prices(list(k)) = columns.reduced_cost(prices(list(k)), u, list(k));
}

void Xoprcn(Xolner_Model_Information& XMI, View<double> prices, View<const double> u, View<const int> list, int first) {
    const Columns columns(XMI);
    for (int k = first; k <= XMI.LKNNFX; ++k) {
        const int variable = list(k);
        // Slacks are tested first and need no norm. The entries of columns passed over keep their
        // former values, so a reader must apply the same test.
        if (is_slack(XMI, variable) || is_known_norm(XMI.ANRM(variable))) {
            prices(variable) = columns.reduced_cost(0.0, u, variable);
        }
    }
}

// Starts all structural prices at zero and subtracts the contribution of one row at a time, which
// pays when few multipliers are significant. With u = (0, 2) and a single element 3 in row 2 of
// column 1, column 1 gets -6 and UIN lists row 2 alone.
void Xoprcb(Xolner_Model_Information& XMI, View<double> prices, View<const double> u) {
    const int n = XMI.LJNSTR;
    const View<const int> columns = XMI.RCNU;
    const View<const double> values = XMI.RJAC;
    for (int j = 1; j <= n; ++j) prices(j) = 0.0;
    XMI.LSUIN = true;
    XMI.LKNUIN = 0;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const double weight = u(row);
        // The slack's price is set before the test, so it is exact even for a row whose multiplier
        // is too small to count.
        prices(n + row) = -weight;
        // Written as a negated comparison, so a multiplier that is not a number is passed over too
        // and does not spread to the structural prices.
        if (!(std::abs(weight) > XMI.RTEPS0)) continue;
        XMI.UIN(++XMI.LKNUIN) = row;
        for (const int p : row_elements(XMI, row)) prices(columns(p)) -= weight * values(p);
    }
}

}  // namespace xolner
