// Test models, written as formulas and solved through the exported interface.
//
//     Model model;
//     const Formula x = model.add_variable(0.0, 1.0, 4.0);  // lower bound, start, upper bound
//     const Formula y = model.add_variable();               // free, starting at 0
//     model.add_row(x * x + y <= 2.0);
//     model.minimize(square(x - 3.0) + exp(-y));
//     model.options = {{"LSSCAL", false}};
//     model.set(XOIDEF_ITLIM, 100);
//
//     const Result result = solve(model);
//     EXPECT_TRUE(is_optimal(model, result));  // support/solution_checks.hpp
//
// Variables and rows count from 0 here, in the order in which they are added, whatever `base` is. Only what the hooks
// see, and the numbers in reports, are in the caller's numbering. support/loaded_model.hpp stops after INPUT.
#pragma once

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/formula.hpp"
#include "support/test_record.hpp"
#include "xolner.h"

namespace xolner::test {

/// A bound that is left unset.
inline constexpr double infinity = std::numeric_limits<double>::infinity();

struct Variable {
    double lower = -infinity;
    double start = 0.0;
    double upper = infinity;
    int status = 0;  // read as XOIDEF_INISTAT says
};

struct Row {
    Formula function;  // without a constant term
    int type = XOI_ROW_EQUAL;
    double rhs = 0.0;
    int status = 0;
};

Row operator==(const Formula& left, const Formula& right);
Row operator<=(const Formula& left, const Formula& right);
Row operator>=(const Formula& left, const Formula& right);
/// A row without a bound, such as the objective.
Row free_row(const Formula& function);

/// New bounds for DualBnd to give.
struct Bound_Update {
    int variable;
    double lower = -infinity;
    double upper = infinity;
};

/// Which of the callbacks 2DLagr and 2DDir the model offers.
enum class Second_Derivatives { none, lagrangian, directional, both };

/// The callbacks, for Model::fail and Result::calls.
enum class Callback {
    read_matrix,
    fdeval,
    lagrangian,
    directional,
    interval,
    dual_bounds,
    status,
    solution,
    message,
    errmsg,
    progress,
    order,
    option,
    options_file,
    save_file,
    save,
    restore
};

// The arguments of the callbacks, for the hooks. See xolner.h.

struct Matrix_Call {
    double *lower, *current, *upper;
    int *column_status, *row_type;
    double* rhs;
    int *row_status, *column_start, *row_number;
    double* value;
    int* nonlinear_flag;
    int n, m, nz;
};

struct Evaluation_Call {
    const double* x;
    double& g;
    double* jacobian;
    int row;
    const int* columns;
    int mode, ignore_errors;
    int& error_count;
    int new_point, n, column_count;
};

struct Lagrangian_Call {
    const double *x, *u;
    int *rows, *columns;
    double* values;
    int& not_available;
    int n, m;
    int& count;
    int mode;
};

struct Directional_Call {
    const double *x, *direction;
    double* product;
    int row, new_point;
    int& not_available;
};

struct Interval_Call {
    const double *x_min, *x_max;
    double &g_min, &g_max;
    int row;
};

struct Progress_Call {
    std::vector<int> integers;
    std::vector<double> reals;
    std::vector<double> x;
};

struct Order_Call {
    int mode, row, column;
    double value, residual;
    int infinite;
};

struct Model {
    Formula add_variable(double lower = -infinity, double start = 0.0, double upper = infinity);
    std::vector<Formula> add_variables(int count, double lower = -infinity, double start = 0.0,
                                       double upper = infinity);
    /// Returns the row's number.
    int add_row(Row row);

    /// A single variable becomes the objective variable; for any other formula a free row is added.
    void minimize(const Formula& objective) { optimize(XOI_MINIMIZE, objective); }
    void maximize(const Formula& objective) { optimize(XOI_MAXIMIZE, objective); }
    void optimize(int objective_direction, const Formula& objective);

    /// Calls an XOIDEF_ function, after everything else has been defined: set(XOIDEF_SQUARE, 1).
    template <class T>
    void set(int(XOI_CALL* define)(int*, const T*), std::type_identity_t<T> value) {
        settings.push_back([=](int* control) { return define(control, &value); });
    }

    /// Makes a callback return `code`, after doing its work, from its `first_call`-th call on.
    void fail(Callback callback, int code, int first_call = 1) { failures[callback] = {code, first_call}; }

    std::vector<Variable> variables;
    std::vector<Row> rows;
    int direction = 0;
    int objective_variable = -1;
    int objective_row = -1;

    int base = 1;
    bool values_include_linear_terms = false;  // FVINCLIN
    bool values_for_all_rows = false;          // FVFORALL
    Second_Derivatives second_derivatives = Second_Derivatives::none;
    std::vector<Bound_Update> bound_updates;  // they need set(XOIDEF_INISTAT, 1) too

    std::vector<std::pair<std::string, double>> options;  // control cells of any type, for the Option callback
    std::string options_file;                             // its text; empty for none
    std::string save_file;                                // its name; empty for none

    // Each hook runs after the model has given its own answer. It may look at that answer or spoil it.
    std::function<void(Matrix_Call&)> after_read_matrix;
    std::function<void(Evaluation_Call&)> after_fdeval;
    std::function<void(Lagrangian_Call&)> after_lagrangian;
    std::function<void(Directional_Call&)> after_directional;

    // These are whole callbacks, which are registered only when they are set.
    std::function<void(Interval_Call&)> on_interval;
    std::function<int(const Progress_Call&)> on_progress;
    std::function<void(const Order_Call&)> on_order;
    std::function<int(int unit)> on_save;
    std::function<int(int unit)> on_restore;

    struct Failure {
        int code;
        int first_call;
    };
    std::map<Callback, Failure> failures;
    std::vector<std::function<int(int* control)>> settings;
};

/// What Solution says about the variables, or about the rows.
struct Solution_Arrays {
    std::vector<double> value;
    std::vector<double> marginal;
    std::vector<int> basis;
    std::vector<int> status;
    bool operator==(const Solution_Arrays&) const = default;
};

/// What one OUTPUT delivers. The statuses are 0, and the arrays empty, until their callback has been called.
struct Report {
    int model_status = 0;
    int solver_status = 0;
    int iterations = 0;
    double objective = 0.0;
    Solution_Arrays variables{};
    Solution_Arrays rows{};
    bool operator==(const Report&) const = default;
};

using Error_Report = Test_Record::Error_Report;

/// The last report of a solve, and everything else that the caller has been told.
struct Result : Report {
    /// The value of a formula, such as a variable, at the point reported.
    double operator[](const Formula& formula) const { return formula(variables.value); }

    int code = 0;  // of XOI_SOLVE
    int words_used = 0;
    std::vector<Report> reports;  // one for each call of Solution
    Message_Log log;
    std::vector<Error_Report> error_reports;
    std::map<Callback, int> calls;
};

/// Solves the model through the exported interface.
Result solve(const Model& model);

/// A circle and a parabola that cross, with an objective that pulls along the circle: the Newton steps of the first
/// iterations of the search for an optimum hold the rows only to the solver's early, loose tolerance.
Model crossing_model();

}  // namespace xolner::test
