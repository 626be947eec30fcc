/*
 * Builds models with a basis chosen by the test, and checks the resulting factors against the
 * Jacobian. random_model and linear_model supply the problem, set_basis writes pivot orders and
 * statuses straight into XMI, and factorize or exchange then runs the driver on them.
 * set_superbasics has to follow set_basis, which lists RGFR anew. factors_are_right goes from the
 * orders to U and then to solves, since the later checks index through what the earlier ones have
 * confirmed.
 */
#include "basis/basis_fixture.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>

#include "basis/basis_solves.hpp"
#include "basis/factorization_driver.hpp"
#include "basis/reduced_gradient.hpp"
#include "core/vector_services.hpp"
#include "messages/number_format.hpp"

namespace xolner::test {
namespace {

constexpr double residual_tolerance = 1e-9;  // relative to the largest element of the solution

Model model_of_rows(int columns, const std::vector<Formula>& rows) {
    Model model;
    model.minimize(model.add_variables(columns).back());
    for (const Formula& row : rows) model.add_row(row <= 0.0);
    return model;
}

/// The first and the last row, from 0, in which a column may have entries.
std::pair<int, int> allowed_rows(const Matrix_Pattern& pattern, int column) {
    // With 30 rows and fixed parts of 4 and 5, column 2 may use rows 2 to 29, column 6 rows 4 to
    // 6, and column 20 rows 4 to 29. No column after the first four reaches rows 0 to 3, which
    // keeps that part triangular.
    const auto [pre, post] = pattern.fixed;
    if (column >= pre && column < pre + post) return {pre, column};
    const bool lower = column < pre || (pattern.lower_triangular && column < pattern.rows);
    return {lower ? column : pre, pattern.rows - 1};
}

View<double> view_of(std::vector<double>& elements) {
    return {elements.data(), static_cast<int>(elements.size())};
}

// The scale never falls below 1, so small solutions are held to an absolute 1e-9, while a largest
// element of 50 allows 5e-8.
double tolerance_for(const std::vector<double>& solution) {
    double largest = 1.0;
    for (const double element : solution) largest = std::max(largest, std::abs(element));
    return residual_tolerance * largest;
}

}  // namespace

Model random_model(const Matrix_Pattern& pattern, unsigned seed) {
    std::mt19937 random(seed);
    // The standard fixes the numbers of mt19937 but not those of its distributions, so taking
    // remainders gives the same model for a seed with every library.
    const auto below = [&](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); };

    std::vector<Formula> rows(pattern.rows);
    for (int column = 0; column < pattern.columns; ++column) {
        std::map<int, double> sizes;
        const auto [first, last] = allowed_rows(pattern, column);
        for (int k = 0; k < pattern.per_column && first <= last; ++k) {
            // A row drawn twice keeps only its last size, so a column may get fewer entries than
            // per_column.
            const int row = first + below(last - first + 1);
            sizes[row] = 0.25 + below(1000) / 1000.0;
        }
        // Set after the draws, so that the diagonal, with a size from 1 to 1.999, replaces
        // whatever fell on its row.
        if (column < pattern.rows) sizes[column] = 1.0 + below(1000) / 1000.0;
        for (const auto& [row, size] : sizes) {
            const double sign = below(2) == 0 ? 1.0 : -1.0;
            // The size has been drawn even where it is not used, so a seed yields the same
            // positions and signs with and without unit entries.
            rows[row] += (pattern.unit_entries ? sign : sign * size) * Formula::variable(column);
        }
    }
    return model_of_rows(pattern.columns, rows);
}

Model linear_model(const std::vector<std::vector<double>>& matrix) {
    // The first row sets the number of columns, so the matrix must not be empty and no row may be
    // shorter than the first.
    const int columns = static_cast<int>(matrix.front().size());
    std::vector<Formula> rows;
    for (const std::vector<double>& elements : matrix) {
        Formula& row = rows.emplace_back();
        for (int column = 0; column < columns; ++column) {
            if (elements[column] != 0.0) row += elements[column] * Formula::variable(column);
        }
    }
    return model_of_rows(columns, rows);
}

std::vector<int> variables_from(int first, int count) {
    std::vector<int> variables(count);
    std::iota(variables.begin(), variables.end(), first);
    return variables;
}

Basis_Fixture::Basis_Fixture(const Model& test_model) : Loaded_Model(test_model) {
    XMI.RTPIIR = XMI.RTPIVR;
    XMI.RTDRPL = std::max(XMI.RTMINA, XMI.RTEPSM);
    XMI.LJPHAS = Phase::feasible;
    XMI.LMSMOD = Mode::steepest_descent;
    XMI.LSINVN = true;
    XMI.LKSCAL = 0;
    set_basis(variables_from(n + 1, m));
}

void Basis_Fixture::set_basis(const std::vector<int>& variables, Fixed_Parts fixed) {
    XMI.LKNPRE = fixed.pre;
    XMI.LKPOST = fixed.post;
    XMI.LKPPTR = fixed.pre + fixed.post;
    XMI.BASC.fill(status::nonbasic);
    for (int row = 1; row <= m; ++row) {
        // Place in the list, row and pivot step all coincide here, and at() throws if fewer than m
        // variables are given. With fixed parts of 4 and 5, the first nine variables become
        // triangular and the rest basic.
        const int variable = variables.at(row - 1);
        XMI.RNTO(row) = XMI.ROTN(row) = row;
        XMI.CBTO(row) = XMI.RWCL(row) = variable;
        XMI.FZSL(row) = row <= XMI.LKPPTR;
        XMI.BASC(variable) = row <= XMI.LKPPTR ? status::triangular : status::basic;
    }
    lay_out_pretriangular_l();
    Xoirgr(XMI);
    XMI.LSSQZD = true;  // there is no pivot order to reuse
}

// Stores where the off-diagonal elements of the pre-triangular columns stand, not their values.
// LSOR(k) is the start of the k-th column of L. If variable 1 has two such elements, LSOR(2)
// becomes 3; if variable 2 then has none, LKLFPR stays at 2, below LSOR(2), and no column is
// opened for it. Needs LKNPRE and CBTO from set_basis.
void Basis_Fixture::lay_out_pretriangular_l() {
    XMI.LKLFCN = XMI.LKLFPR = 0;
    XMI.LSOR(1) = 1;
    for (int row = 1; row <= XMI.LKNPRE; ++row) {
        const int variable = XMI.CBTO(row);
        for (int t = XMI.STCL(variable); t < XMI.STCL(variable + 1); ++t) {
            if (XMI.RNUM(t) == row) continue;
            XMI.LROW(++XMI.LKLFPR) = XMI.RNUM(t);
            XMI.LPIV(XMI.LKLFPR) = row;
        }
        if (XMI.LKLFPR >= XMI.LSOR(XMI.LKLFCN + 1)) XMI.LSOR(++XMI.LKLFCN + 1) = XMI.LKLFPR + 1;
    }
}

// Swapping keeps RGFR a complete list of the nonbasic variables, while LKNSUP grows with each one
// brought forward. A basic variable is not in the list and ends the function with a test failure.
void Basis_Fixture::set_superbasics(const std::vector<int>& variables) {
    Xoirgr(XMI);
    const View<int> list = XMI.RGFR;
    for (const int variable : variables) {
        int* const place = std::find(list.begin(), list.end(), variable);
        ASSERT_NE(place, list.end()) << "Variable " << variable << " is basic.";
        std::swap(*place, list(++XMI.LKNSUP));
    }
}

void Basis_Fixture::set_element(int row, int variable, double value) {
    for (int t = XMI.STLR(row); t < XMI.STLR(row + 1); ++t) {
        if (XMI.RCNU(t) != variable) continue;
        // LJNR leads from an element of the row copy to the same element in the column copy.
        // Changing one alone would make the solves and the residuals speak of different matrices.
        XMI.RJAC(t) = XMI.JACE.write()(XMI.LJNR(t)) = value;
        return;
    }
    FAIL() << "Element (" << row << ", " << variable << ") is not stored.";
}

void Basis_Fixture::leave_free_words(int words) {
    Xordef(XMI, XMI.THCR, std::max(Xorlft(XMI, {.reals = 1}) - words, 0));
}

testing::AssertionResult Basis_Fixture::factorize(Reason reason) {
    // The driver may replace the reason in LBINVR, for instance when it gives up an exchange, and
    // tests read it afterwards.
    XMI.LBINVR = reason;
    Xoinv1(XMI);
    if (!XMI.failed() && XMI.LSSPAC) return testing::AssertionSuccess();
    return testing::AssertionFailure() << (XMI.failed() ? "The solve failed.\n" : "Out of memory.\n") << log().text();
}

testing::AssertionResult Basis_Fixture::exchange(int entering, int leaving, Reason reason) {
    XMI.LJCOLI = entering;
    XMI.LJCLCR = leaving;
    return factorize(reason);
}

double Basis_Fixture::product(View<const double> by_row, int variable) const {
    double sum = 0.0;
    for (int t = XMI.STCL(variable); t < XMI.STCL(variable + 1); ++t) sum += XMI.JACE(t) * by_row(XMI.RNUM(t));
    return sum;
}

testing::AssertionResult Basis_Fixture::factors_are_right() {
    std::string fault = fault_in_orders();
    if (fault.empty()) fault = fault_in_u();
    if (fault.empty() && !factors_are_whole(XMI)) fault = "The factors are called incomplete";
    if (fault.empty()) fault = fault_in_row_solve(0);

    // Limits the number of solves for large bases: m = 200 gives a stride of 17 and 12 steps,
    // while below m = 12 each step is tried.
    const int stride = 1 + m / 12;
    for (int step = m; step >= 1 && fault.empty(); step -= stride) {
        fault = fault_in_row_solve(XMI.CBTO(step));
        // Slacks of pre-triangular rows are left out here, as are the first LKNPRE variables
        // below: in the models of random_model, no other columns have elements in those rows.
        if (fault.empty() && step > XMI.LKNPRE) fault = fault_in_column_solve(n + XMI.RNTO(step));
    }
    for (int j = n; j > XMI.LKNPRE && fault.empty(); j -= 2 * stride) fault = fault_in_column_solve(j);

    // This comes last so that anything the solves above have left behind is found too.
    for (int k = 1; k <= m && fault.empty(); ++k) {
        if (XMI.NWKZ(k) != 0.0 || XMI.HLPZ(k) != 0) fault = format_text("NWKZ or HLPZ is not zero at", k);
    }
    return fault.empty() ? testing::AssertionSuccess() : testing::AssertionFailure() << fault;
}

std::string Basis_Fixture::fault_in_orders() const {
    std::vector<int> basic;
    for (int j = 1; j <= n + m; ++j) {
        if (is_basic(j)) basic.push_back(j);
    }
    // Comparing the sorted lists also catches a variable that is listed twice.
    std::vector<int> listed = elements_of(XMI.CBTO);
    std::sort(listed.begin(), listed.end());
    if (listed != basic) return "CBTO does not hold the basic variables";

    for (int step = 1; step <= m; ++step) {
        const int row = XMI.RNTO(step);
        // RNTO and ROTN must be inverse to each other, as must CNTO and COTN, and the basic
        // variable must be the same whether it is looked up by row or by step.
        if (XMI.ROTN(row) != step || XMI.COTN(XMI.CNTO(step)) != step || XMI.RWCL(row) != XMI.CBTO(step)) {
            return format_text("The orders disagree at step", step);
        }
    }
    return {};
}

// Collects both copies under (row, column), so that the order of elements within a row or column
// does not matter.
std::string Basis_Fixture::fault_in_u() const {
    std::map<std::pair<int, int>, double> by_rows;
    std::map<std::pair<int, int>, double> by_columns;
    for (int step = 1; step <= m; ++step) {
        const int row = XMI.RNTO(step);
        const int column = XMI.CNTO(step);
        if (XMI.IC(XMI.RSTR(row)) != column || XMI.IR(XMI.CSTR(column)) != row) {
            return format_text("The diagonal is not first at step", step);
        }
        for (int t = XMI.RSTR(row); t < XMI.RSTR(row) + XMI.RLEN(row); ++t) {
            const bool is_new = by_rows.emplace(std::pair{row, XMI.IC(t)}, XMI.AMAT(t)).second;
            if (!is_new || XMI.COTN(XMI.IC(t)) < step) return format_text("U is not triangular at step", step);
        }
        for (int t = XMI.CSTR(column); t < XMI.CSTR(column) + XMI.CLEN(column); ++t) {
            by_columns[{XMI.IR(t), column}] += XMI.BMAT(t);
        }
    }
    // A reinversion renews the pre-triangular pivots in the row copy only: no solve reads them in the other.
    for (int step = 1; step <= XMI.LKNPRE; ++step) {
        by_columns[{XMI.RNTO(step), XMI.CNTO(step)}] = XMI.AMAT(XMI.RSTR(XMI.RNTO(step)));
    }
    // The comparison is exact, without a tolerance, and an element stored in one copy only counts
    // as a difference even if it is zero.
    if (by_rows != by_columns) return "The two copies of U differ";
    // LKUFIL still counts what an update has eliminated, and what was stripped from singular columns.
    if (XMI.LKUFIL < std::ssize(by_rows)) {
        return format_text("LKUFIL=", XMI.LKUFIL, " for", by_rows.size(), " elements");
    }
    return {};
}

std::string Basis_Fixture::fault_in_column_solve(int variable) {
    // Starting from ones instead of zeros shows whether the solve copes with old contents, as
    // x_is_clear = false demands.
    std::vector<double> x(m, 1.0);
    Xosolj(XMI, variable, view_of(x), /*x_is_clear=*/false);

    std::vector<double> residual(m);
    const auto add_column = [&](int j, double weight) {
        for (int t = XMI.STCL(j); t < XMI.STCL(j + 1); ++t) residual[XMI.RNUM(t) - 1] += weight * XMI.JACE(t);
    };
    add_column(variable, -1.0);
    // Only rows listed in HLP1 contribute to B x, so a row missing from the list shows up as a
    // residual as well.
    for (int k = 1; k <= XMI.LKNSOL; ++k) add_column(XMI.RWCL(XMI.HLP1(k)), x[XMI.HLP1(k) - 1]);

    const double tolerance = tolerance_for(x);
    for (const double element : residual) {
        // Written as a negated comparison so that a NaN counts as a fault.
        if (!(std::abs(element) <= tolerance)) return format_text("Residual", element, " for column", variable);
    }
    return {};
}

// Solves for y with y B equal to the basic costs, or, if critical is not 0, to the cost of that
// variable in its own place and zero elsewhere. The costs lie between 1 and 3, so none is zero and
// a dropped one is noticed.
std::string Basis_Fixture::fault_in_row_solve(int critical) {
    std::vector<double> costs(n + m);
    for (int j = 1; j <= n + m; ++j) costs[j - 1] = 2.0 + std::sin(j);
    std::vector<double> y(m, 1.0);
    Xobtrl(XMI, view_of(costs), view_of(y), critical);

    const double tolerance = tolerance_for(y);
    for (int step = 1; step <= m; ++step) {
        const int j = XMI.CBTO(step);
        const double residual = product(view_of(y), j) - (critical == 0 || j == critical ? costs[j - 1] : 0.0);
        if (!(std::abs(residual) <= tolerance)) return format_text("Residual", residual, " for the row of", critical);
    }
    return {};
}

}  // namespace xolner::test
