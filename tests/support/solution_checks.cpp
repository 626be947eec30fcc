/*
 * Judges a reported solution against the model itself, recomputing row values and derivatives from
 * the formulas at the reported point. Each check writes its complaints to one stream, and the
 * verdict succeeds if that stream is still empty, so one failure shows all faults along with the
 * log. Tolerances are relative to the size of the terms involved, with a floor of 1.
 */
#include "support/solution_checks.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace xolner::test {
namespace {

/// A variable or a row, as the model has it and as Solution reports it.
struct Item {
    std::string name;
    double lower, upper;
    double value;  // of a row: recomputed
    double size;   // of the terms that make up the value
    double marginal;
    int basis;
};

/// Collects what is wrong with a result. `complementarity` needs the scale that `stationarity` finds.
class Check {
public:
    // Keeps references only, so the model and the result have to outlive the check.
    Check(const Model& model, const Result& result) : model_(model), result_(result), x_(result.variables.value) {
        faults_.precision(12);
    }

    bool solution_delivered() {
        // The other checks index the result by the model's variables, so they may run only after
        // this one has passed.
        const bool delivered = result_.code == 0 && x_.size() == model_.variables.size();
        if (!delivered) faults_ << "No solution; the solve returned " << result_.code << ".\n";
        return delivered;
    }

    void feasibility(double tolerance) {
        for (const Item& item : items()) {
            const double allowed = tolerance * item.size;
            // Written as a negation so that a NaN, which fails both comparisons, is reported as
            // outside.
            if (!(item.value >= item.lower - allowed && item.value <= item.upper + allowed)) {
                faults_ << item.name << " = " << item.value << " is outside [" << item.lower << ", " << item.upper
                        << "].\n";
            }
        }
        for (int i = 0; i < std::ssize(model_.rows); ++i) {
            const Item item = row(i);
            compare("The value of " + item.name, result_.rows.value[i], item.value, tolerance * item.size);
        }
        // Direction 0 means that the model has no objective to compare.
        if (model_.direction == 0) return;
        if (model_.objective_variable >= 0) {
            const Item item = variable(model_.objective_variable);
            compare("The objective", result_.objective, item.value, tolerance * item.size);
        } else if (model_.objective_row >= 0) {
            const Item item = row(model_.objective_row);
            // The right-hand side of the objective row is taken off its value: a row value of 12
            // with right-hand side 2 must be reported as an objective of 10.
            compare("The objective", result_.objective, item.value - model_.rows[model_.objective_row].rhs,
                    tolerance * item.size);
        }
    }

    void statuses() {
        const bool optimal =
            result_.model_status == XOI_MODEL_OPTIMAL || result_.model_status == XOI_MODEL_LOCALLY_OPTIMAL;
        if (!optimal || result_.solver_status != XOI_SOLVER_NORMAL) {
            faults_ << "Model status " << result_.model_status << ", solver status " << result_.solver_status << ".\n";
        }
    }

    /// The marginal of a variable is the gradient of the objective less the rows' gradients times their marginals.
    void stationarity(double tolerance) {
        std::vector<double> expected(x_.size(), 0.0);
        if (model_.objective_variable >= 0) expected[model_.objective_variable] = 1.0;
        for (int i = 0; i < std::ssize(model_.rows); ++i) {
            // The objective row enters with weight 1 and its reported marginal is ignored. If the
            // objective has derivative 6 and a row with marginal 2 has derivative 2, the
            // variable's marginal should be 6 - 2 * 2 = 2.
            const double weight = i == model_.objective_row ? 1.0 : -result_.rows.marginal[i];
            if (weight == 0.0) continue;
            for (const auto& [j, derivative] : model_.rows[i].function.evaluate(x_, 1).gradient) {
                expected[j] += weight * derivative;
                gradient_size_ = std::max(gradient_size_, std::abs(weight * derivative));
            }
        }
        for (int j = 0; j < std::ssize(x_); ++j) {
            compare("The marginal of " + variable(j).name, result_.variables.marginal[j], expected[j],
                    tolerance * gradient_size_);
        }
    }

    void complementarity(double tolerance) {
        for (const Item& item : items()) {
            const bool at_lower = item.value <= item.lower + tolerance * item.size;
            const bool at_upper = item.value >= item.upper - tolerance * item.size;
            // For a minimization, with direction -1, a marginal of 3 is a cost of 3: a decrease
            // would improve the objective, so only a lower bound can justify it. With direction 0
            // the cost is 0 and any finite marginal fits.
            const double cost = -model_.direction * item.marginal;  // of an increase
            const double zero = tolerance * gradient_size_;
            // An item at both bounds is fixed and may have a marginal of either sign, whatever its
            // basis code. Otherwise the code has to name the bound, so a basic item at its bound
            // with a clear cost is a fault.
            const bool held_up = at_lower && (item.basis == XOI_BASIS_AT_LOWER || at_upper);
            const bool held_down = at_upper && (item.basis == XOI_BASIS_AT_UPPER || at_lower);
            const bool marginal_fits = (cost <= zero || held_up) && (cost >= -zero || held_down);
            // A code that names a bound requires the value to be there; other codes ask nothing of
            // the value.
            const bool code_fits =
                (item.basis != XOI_BASIS_AT_LOWER || at_lower) && (item.basis != XOI_BASIS_AT_UPPER || at_upper);
            if (marginal_fits && code_fits) continue;
            faults_ << item.name << " = " << item.value << " in [" << item.lower << ", " << item.upper
                    << "] has marginal " << item.marginal << " and basis code " << item.basis << ".\n";
        }
    }

    testing::AssertionResult verdict() const {
        if (faults_.str().empty()) return testing::AssertionSuccess();
        return testing::AssertionFailure() << '\n' << faults_.str() << "The log:\n" << result_.log.text();
    }

private:
    Item variable(int j) const {
        Item item{"variable " + std::to_string(j), model_.variables[j].lower,     model_.variables[j].upper, x_[j],
                  std::max(1.0, std::abs(x_[j])),  result_.variables.marginal[j], result_.variables.basis[j]};
        for (const Bound_Update& update : model_.bound_updates) {
            if (update.variable != j) continue;
            // Updates can only tighten: bounds [0, 10] with an update to a lower bound of 2 and no
            // finite upper bound become [2, 10].
            item.lower = std::max(item.lower, update.lower);
            item.upper = std::min(item.upper, update.upper);
        }
        return item;
    }

    Item row(int i) const {
        const Row& definition = model_.rows[i];
        const Derivatives g = definition.function.evaluate(x_, 1);
        // The objective row counts as basic with marginal 0 whatever the result reports, so
        // complementarity demands no sign of it.
        Item item{"row " + std::to_string(i),
                  -infinity,
                  infinity,
                  g.value,
                  std::max(1.0, std::abs(g.value)),
                  i == model_.objective_row ? 0.0 : result_.rows.marginal[i],
                  i == model_.objective_row ? int{XOI_BASIS_BASIC} : result_.rows.basis[i]};
        // An equality passes both tests and gets both bounds; a row of a type not named here stays
        // free.
        if (definition.type == XOI_ROW_EQUAL || definition.type == XOI_ROW_GREATER) item.lower = definition.rhs;
        if (definition.type == XOI_ROW_EQUAL || definition.type == XOI_ROW_LESS) item.upper = definition.rhs;
        for (const auto& [j, derivative] : g.gradient) {
            // Terms can cancel: x0 - x1 at 1e6 each has value 0 but size 1e6, and the tolerance
            // has to follow the size. A derivative that is not finite is skipped, as an infinite
            // size would let any value pass.
            if (std::isfinite(derivative)) item.size = std::max(item.size, std::abs(derivative * x_[j]));
        }
        return item;
    }

    std::vector<Item> items() const {
        std::vector<Item> all;
        for (int j = 0; j < std::ssize(model_.variables); ++j) all.push_back(variable(j));
        for (int i = 0; i < std::ssize(model_.rows); ++i) all.push_back(row(i));
        return all;
    }

    void compare(const std::string& what, double reported, double expected, double allowed) {
        // A NaN on either side fails this comparison and is therefore reported.
        if (std::abs(reported - expected) <= allowed) return;
        faults_ << what << " is reported as " << reported << " but is " << expected << ".\n";
    }

    const Model& model_;
    const Result& result_;
    const std::vector<double>& x_;
    double gradient_size_ = 1.0;  // the largest term in the gradient of the Lagrangian
    std::ostringstream faults_;
};

}  // namespace

testing::AssertionResult is_feasible(const Model& model, const Result& result, double tolerance) {
    Check check(model, result);
    if (check.solution_delivered()) check.feasibility(tolerance);
    return check.verdict();
}

testing::AssertionResult is_optimal(const Model& model, const Result& result, double tolerance) {
    Check check(model, result);
    if (check.solution_delivered()) {
        check.statuses();
        check.feasibility(tolerance);
        check.stationarity(tolerance);
        check.complementarity(tolerance);
    }
    return check.verdict();
}

}  // namespace xolner::test
