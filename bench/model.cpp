/*
 * Stores a model as one flat array of terms, cut into consecutive slices by the rows, and
 * evaluates those terms with their first and second derivatives. Rows are appended through
 * add_row, which the objective uses too, and are read back through terms_of. The violation check
 * uses the same term values as the solver's callbacks, but adds up whole rows by itself.
 */
#include "model.hpp"

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

/// The derivative of order 0, 1 or 2 of a curve.
double curve_at(Curve curve, int order, double z) {
    switch (curve) {
        case Curve::none: break;
        case Curve::square: return order == 0 ? z * z : order == 1 ? 2 * z : 2;
        case Curve::cube: return order == 0 ? z * z * z : order == 1 ? 3 * z * z : 6 * z;
        case Curve::exponential: return std::exp(z);
        case Curve::sine: return order == 0 ? std::sin(z) : order == 1 ? std::cos(z) : -std::sin(z);
    }
    return 0.0;
}

}  // namespace

// For example, slope 3, weight -2 and a square at x = -1 give -3 - 2 = -5, and a derivative of 3 +
// 4 = 7.
double Term::value(const double* x) const {
    return slope * x[variable] + weight * curve_at(curve, 0, x[variable]);
}

double Term::derivative(const double* x) const {
    return slope + weight * curve_at(curve, 1, x[variable]);
}

double Term::second_derivative(const double* x) const {
    return weight * curve_at(curve, 2, x[variable]);
}

int Model::add_variable(const Variable& variable) {
    variables.push_back(variable);
    return static_cast<int>(variables.size()) - 1;
}

void Model::add_row(std::span<const Term> row_terms, int type, double rhs) {
    // The row must be recorded before its terms are inserted, because the size of terms is then
    // still the index of its first one.
    rows.push_back({type, rhs, static_cast<int>(terms.size()), static_cast<int>(row_terms.size())});
    terms.insert(terms.end(), row_terms.begin(), row_terms.end());
}

void Model::add_row(std::initializer_list<Term> row_terms, int type, double rhs) {
    add_row(std::span(row_terms.begin(), row_terms.size()), type, rhs);
}

void Model::minimize(std::span<const Term> row_terms) {
    objective_row = static_cast<int>(rows.size());
    add_row(row_terms, XOI_ROW_FREE, 0.0);
}

std::span<const Term> Model::terms_of(int row) const {
    // The span points into terms, so adding another row can invalidate it.
    return std::span(terms).subspan(rows[row].first_term, rows[row].term_count);
}

double Model::violation(const double* x) const {
    double worst = 0.0;
    // std::max would drop a NaN, as comparisons with it are false. Turned into infinity, it stays
    // the worst to the end.
    const auto note = [&worst](double excess) { worst = std::isnan(excess) ? INFINITY : std::max(worst, excess); };
    for (int j = 0; j < std::ssize(variables); ++j) {
        if (variables[j].lower) note(*variables[j].lower - x[j]);
        if (variables[j].upper) note(x[j] - *variables[j].upper);
    }
    for (int i = 0; i < std::ssize(rows); ++i) {
        double residual = -rows[i].rhs;
        for (const Term& term : terms_of(i)) residual += term.value(x);
        // An equality row notes the residual with both signs, so its absolute value counts, while
        // a free row notes neither.
        if (rows[i].type == XOI_ROW_EQUAL || rows[i].type == XOI_ROW_LESS) note(residual);
        if (rows[i].type == XOI_ROW_EQUAL || rows[i].type == XOI_ROW_GREATER) note(-residual);
    }
    return worst;
}

}  // namespace bench
