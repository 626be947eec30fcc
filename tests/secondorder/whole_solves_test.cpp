// The second-order methods inside whole solves.
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "secondorder/subspace.hpp"
#include "support/solution_checks.hpp"

namespace xolner::test {
namespace {

/// Solves the system whose right-hand side is the matrix's last column, unless it is singular.
std::optional<std::vector<double>> solve_dense(Matrix system) {
    // Gauss-Jordan elimination on a copy, so the caller's matrix survives. There must be one
    // column more than there are rows.
    const std::size_t size = system.size();
    for (std::size_t k = 0; k < size; ++k) {
        std::swap(system[k], *std::max_element(system.begin() + k, system.end(), [k](const auto& a, const auto& b) {
                      return std::abs(a[k]) < std::abs(b[k]);
                  }));
        // The pivot is the largest entry left in its column, so a tiny one means that no usable
        // pivot remains. The threshold is absolute and presumes coefficients of ordinary size.
        if (std::abs(system[k][k]) < 1e-11) return std::nullopt;
        // Rows above the pivot are cleared as well as those below, which leaves a diagonal system
        // and makes the last step a plain division.
        for (std::size_t i = 0; i < size; ++i) {
            const double factor = i == k ? 0.0 : system[i][k] / system[k][k];
            for (std::size_t j = k; j <= size && factor != 0.0; ++j) system[i][j] -= factor * system[k][j];
        }
    }
    std::vector<double> solution;
    for (std::size_t k = 0; k < size; ++k) solution.push_back(system[k][size] / system[k][k]);
    return solution;
}

/// The minimum of a linear or convex quadratic program: the best feasible stationary point of all active sets.
double enumerated_minimum(const Model& model) {
    const int n = static_cast<int>(model.variables.size());
    const Formula& objective = model.rows[model.objective_row].function;
    std::vector<Row> equations;
    std::vector<Row> inequalities;  // all of them "at most"
    for (const Row& row : model.rows) {
        // The objective is recognised by the address of its function, so the loop must run over
        // the model's own rows by reference; a copied row would never match.
        if (&row.function != &objective) (row.type == XOI_ROW_EQUAL ? equations : inequalities).push_back(row);
    }
    for (int j = 0; j < n; ++j) {
        inequalities.push_back(Formula::variable(j) <= model.variables[j].upper);
        inequalities.push_back(-Formula::variable(j) <= -model.variables[j].lower);
    }
    // The gradient of a quadratic at the origin is its linear part, and its Hessian is the same
    // everywhere, so this single evaluation serves every active set. A model with other nonlinear
    // terms would give wrong systems.
    const Derivatives at_origin = objective.evaluate(std::vector(n, 0.0), 2);

    double best = infinity;
    // Each bit marks one inequality as active. Five variables and two inequality rows give 12
    // bits, or 4096 sets; the shift needs fewer than 32.
    for (unsigned set = 0; set < 1u << inequalities.size(); ++set) {
        // More than n active rows are linearly dependent and would only give a singular system.
        // With five variables and one equation, at most four bits may be set.
        if (static_cast<int>(equations.size()) + std::popcount(set) > n) continue;
        std::vector<const Row*> active;
        for (const Row& row : equations) active.push_back(&row);
        for (std::size_t i = 0; i < inequalities.size(); ++i) {
            if (set >> i & 1) active.push_back(&inequalities[i]);
        }
        const std::size_t size = n + active.size();
        // The unknowns are x followed by one multiplier for each active row. The first n equations
        // say that the gradient of the Lagrangian vanishes, the others that the active rows hold
        // exactly.
        Matrix system(size, std::vector<double>(size + 1));
        for (const auto& [place, value] : at_origin.hessian) {
            // The Hessian stores each pair of variables once, so the value is mirrored here.
            system[place.first][place.second] = system[place.second][place.first] = value;
        }
        for (const auto& [j, value] : at_origin.gradient) system[j][size] = -value;
        for (std::size_t i = 0; i < active.size(); ++i) {
            for (const auto& [j, value] : active[i]->function.linear_terms()) {
                system[n + i][j] = system[j][n + i] = value;
            }
            system[n + i][size] = active[i]->rhs;
        }
        const auto x = solve_dense(system);
        // The signs of the multipliers need no check: a feasible point cannot lie below the true
        // minimum, so a wrongly signed one is merely outbid. Equations hold by construction, and
        // singular sets are skipped. If no set passes, the result stays infinite.
        if (x && std::all_of(inequalities.begin(), inequalities.end(),
                             [&](const Row& row) { return row.function(*x) <= row.rhs + 1e-8; })) {
            best = std::min(best, objective(*x));
        }
    }
    return best;
}

TEST(WholeSolve, SmallProgramsReachTheEnumeratedMinimum) {
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE(seed);
        Model model =
            Random_Program{.variables = 5, .equations = 1, .inequalities = 2, .quadratic = seed % 2 == 0}.draw(seed);
        // Even seeds draw quadratic programs and supply second derivatives; odd seeds draw linear
        // ones, where only vertices give nonsingular systems.
        if (seed % 2 == 0) model.second_derivatives = Second_Derivatives::both;
        const Result result = solve(model);
        ASSERT_TRUE(is_optimal(model, result));
        EXPECT_NEAR(result[model.rows[model.objective_row].function], enumerated_minimum(model), 1e-7);
    }
}

/// Points on a chain, pulled apart by a convex objective and held by curved rows.
Model chain_model(int links) {
    Model model;
    const auto x = model.add_variables(links, -2.0, 0.1, 0.9);
    Formula objective;
    for (int j = 0; j < links; ++j) {
        // The index wraps round, so the last point is tied to the first. Weights run from 1 to 7
        // and every term is convex, as are the rows, so there is one minimum to find.
        objective += (1.0 + j % 7) * square(x[j] - std::sin(j)) + exp(x[j] - x[(j + 1) % links]);
    }
    // The start 0.1 gives 0.01 + 0.01 + 0.1 = 0.12 in each row, well inside the limit. Thirty
    // links produce 7 rows, ten links 2.
    for (int j = 0; j + 2 < links; j += 4) model.add_row(square(x[j]) + square(x[j + 1]) + x[j + 2] <= 0.6);
    model.minimize(objective);
    return model;
}

TEST(WholeSolve, SqpSolvesACurvedModelInEveryConfiguration) {
    const std::vector<std::pair<std::string, double>> option_sets[] = {
        {}, {{"LFNSUP", 5}}, {{"LSSCAL", false}}, {{"LSADDS", true}}, {{"LS2NDI", true}}, {{"TESTLG", true}},
    };
    for (const auto source :
         {Second_Derivatives::lagrangian, Second_Derivatives::directional, Second_Derivatives::both}) {
        for (const auto& options : option_sets) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(source) << testing::PrintToString(options));
            Model model = chain_model(30);
            model.second_derivatives = source;
            model.options = options;
            model.options.push_back({"LOSQP", 1});
            const Result result = solve(model);
            EXPECT_TRUE(is_optimal(model, result));
            // An optimal result alone would not show which method reached it, so the log is
            // checked as well.
            EXPECT_TRUE(result.log.contains("XOSQP: Final point."));
        }
    }
}

TEST(WholeSolve, UnusableSecondDerivativesOnlyCostTime) {
    for (const auto source : {Second_Derivatives::lagrangian, Second_Derivatives::directional}) {
        for (const bool declines : {true, false}) {
            Model model = chain_model(10);
            model.second_derivatives = source;
            model.after_lagrangian = [=](Lagrangian_Call& call) {
                // Only the call for the values is spoiled; calls in other modes keep their
                // answers.
                if (call.mode != XOI_HESSIAN_VALUES) return;
                call.not_available = declines;
                // The values are NaN even when the call declines, so a solver that used them
                // regardless would be caught too.
                std::fill_n(call.values, call.count, NAN);
            };
            model.after_directional = [=](Directional_Call& call) {
                call.not_available = declines;
                // The count must equal the number of variables, here the ten links of the chain.
                std::fill_n(call.product, 10, NAN);
            };
            EXPECT_TRUE(is_optimal(model, solve(model), 1e-4));
        }
    }
}

}  // namespace
}  // namespace xolner::test
