/*
 * Plays the modelling system for a solver run on a test model. The constructor splits each row
 * into constant Jacobian entries and a part that FDEval evaluates, then describes the model in the
 * control vector and registers static callbacks. The solver reaches the object again through the
 * user memory pointer. Callbacks that deliver data mostly fill the solver's arrays from the model
 * and let a hook alter them, while the reporting ones store what they are told in `result`. Each
 * ends in `answer`, which counts the call and can return a planned failure.
 */
#include "support/model_caller.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "record/arithmetic.hpp"

namespace xolner::test {
namespace {

// A model that offers `both` passes for either kind, so it gets a Hessian pattern and both second
// derivative callbacks.
bool offers(const Model& model, Second_Derivatives kind) {
    return model.second_derivatives == kind || model.second_derivatives == Second_Derivatives::both;
}

// The copy stops at name_size and adds no null, so the length says where the name ends. A text of
// 10 characters in a buffer of 8 gives 8 characters and a length of 8.
void put_name(const std::string& text, int* length, char* name, int name_size) {
    *length = static_cast<int>(text.copy(name, name_size));
}

}  // namespace

/// The functions that are registered with the solver.
struct Callbacks {
    // The pointer is the `this` that register_callbacks stored in the control vector, so the
    // Model_Caller has to stay at its address for as long as the solver may call back.
    static Model_Caller& caller_of(void* user_memory) { return *static_cast<Model_Caller*>(user_memory); }

    static int XOI_CALL read_matrix(double* lower, double* current, double* upper, int* column_status, int* row_type,
                                    double* rhs, int* row_status, int* column_start, int* row_number, double* value,
                                    int* nonlinear_flag, const int* n, const int* m, const int* nz, void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        Matrix_Call call{lower,        current,    upper, column_status,  row_type, rhs, row_status,
                         column_start, row_number, value, nonlinear_flag, *n,       *m,  *nz};
        caller.read_matrix(call);
        // The hook runs after the arrays are filled, so it can overwrite what the model says, and
        // before `answer`, so this call is not yet in result.calls when it runs.
        if (caller.model.after_read_matrix) caller.model.after_read_matrix(call);
        return caller.answer(Callback::read_matrix);
    }

    static int XOI_CALL fdeval(const double* x, double* g, double* jacobian, const int* row, const int* columns,
                               const int* mode, const int* ignore_errors, int* error_count, const int* new_point,
                               const int* n, const int* column_count, void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        Evaluation_Call call{x,          *g, jacobian,     *row, columns, *mode, *ignore_errors, *error_count,
                             *new_point, *n, *column_count};
        caller.evaluate(call);
        if (caller.model.after_fdeval) caller.model.after_fdeval(call);
        return caller.answer(Callback::fdeval);
    }

    static int XOI_CALL lagrangian(const double* x, const double* u, int* rows, int* columns, double* values,
                                   int* not_available, const int* n, const int* m, int* count, const int* mode,
                                   void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        Lagrangian_Call call{x, u, rows, columns, values, *not_available, *n, *m, *count, *mode};
        caller.lagrangian(call);
        if (caller.model.after_lagrangian) caller.model.after_lagrangian(call);
        return caller.answer(Callback::lagrangian);
    }

    static int XOI_CALL directional(const double* x, const double* direction, double* product, const int* row,
                                    const int*, const int* new_point, int* not_available, const int*, const int*,
                                    void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        Directional_Call call{x, direction, product, *row, *new_point, *not_available};
        caller.directional(call);
        if (caller.model.after_directional) caller.model.after_directional(call);
        return caller.answer(Callback::directional);
    }

    static int XOI_CALL interval(const double* x_min, const double* x_max, double* g_min, double* g_max, double*,
                                 double*, const int* row, const int*, const int*, const double*, const int*, const int*,
                                 void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        Interval_Call call{x_min, x_max, *g_min, *g_max, *row};
        // Called without a test for an empty hook, because the callback is registered only if
        // on_interval is set. A test that changes the hook later must not clear it.
        caller.model.on_interval(call);
        return caller.answer(Callback::interval);
    }

    static int XOI_CALL dual_bounds(double* lower, double* upper, int* columns, const int* count, void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        for (int k = 0; k < *count; ++k) {
            // `at` throws if the solver asks for more updates than the model has, where an index
            // would read past the vector.
            const Bound_Update& update = caller.model.bound_updates.at(k);
            columns[k] = update.variable + 1;
            // An infinite bound is not written, so that element keeps the value the array came
            // with.
            if (update.lower != -infinity) lower[k] = update.lower;
            if (update.upper != infinity) upper[k] = update.upper;
        }
        return caller.answer(Callback::dual_bounds);
    }

    static int XOI_CALL status(const int* model_status, const int* solver_status, const int* iterations,
                               const double* objective, void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        // Assigns just the Report part of the result; the log, the call counts and the stored
        // solutions keep their contents.
        static_cast<Report&>(caller.result) = {*model_status, *solver_status, *iterations, *objective};
        return caller.answer(Callback::status);
    }

    static int XOI_CALL solution(const double* x_value, const double* x_marginal, const int* x_basis,
                                 const int* x_status, const double* row_value, const double* row_marginal,
                                 const int* row_basis, const int* row_status, const int* n, const int* m,
                                 void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        // The element type follows the pointer, so one lambda serves the real and the integer
        // arrays. The data is copied because the arrays belong to the solver.
        const auto copy = [](const auto* first, const int* count) { return std::vector(first, first + *count); };
        caller.result.variables = {copy(x_value, n), copy(x_marginal, n), copy(x_basis, n), copy(x_status, n)};
        caller.result.rows = {copy(row_value, m), copy(row_marginal, m), copy(row_basis, m), copy(row_status, m)};
        // Files the report that `status` stored last, so each entry pairs with its solution only
        // if the status arrives before it.
        caller.result.reports.push_back(static_cast<const Report&>(caller.result));
        return caller.answer(Callback::solution);
    }

    static int XOI_CALL message(const int* screen_count, const int* document_count, const int* message_count,
                                const int* lengths, void* user_memory, const char* lines, int line_size) {
        Model_Caller& caller = caller_of(user_memory);
        caller.result.log.add_batch(*screen_count, *document_count, *message_count, lengths, lines, line_size);
        return caller.answer(Callback::message);
    }

    static int XOI_CALL errmsg(const int* row, const int* column, const int* position, const int* length,
                               void* user_memory, const char* text, int) {
        Model_Caller& caller = caller_of(user_memory);
        // The text is taken by its length and need not end in a null.
        caller.result.error_reports.push_back({*row, *column, *position, std::string(text, *length)});
        return caller.answer(Callback::errmsg);
    }

    static int XOI_CALL progress(const int* integer_count, const int* integers, const int* real_count,
                                 const double* reals, const double* x, void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        const Progress_Call call{std::vector(integers, integers + *integer_count),
                                 std::vector(reals, reals + *real_count),
                                 std::vector(x, x + caller.model.variables.size())};
        // The hook runs even when a failure is planned for this call. Its return value goes in as
        // `otherwise`, so the code of the failure wins over it.
        return caller.answer(Callback::progress, caller.model.on_progress ? caller.model.on_progress(call) : 0);
    }

    static int XOI_CALL order(const int* mode, const int* row, const int* column, const double* value,
                              const double* residual, const int* infinite, void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        if (caller.model.on_order) caller.model.on_order({*mode, *row, *column, *value, *residual, *infinite});
        return caller.answer(Callback::order);
    }

    static int XOI_CALL option(const int* call_number, double* real_value, int* integer_value, int* logical_value,
                               void* user_memory, char* name, int name_size) {
        Model_Caller& caller = caller_of(user_memory);
        // The difference becomes unsigned, so a call number below the base turns into a huge k and
        // fails the range test as well. With base 1 and two options, call 1 gives k = 0 and takes
        // the first, while call 3 gives k = 2 and leaves all outputs as they came.
        const std::size_t k = *call_number - caller.model.base;
        if (k < caller.model.options.size()) {
            // One number serves all three types, and the outputs are all set because the type of
            // the cell is not known here. A value of 2.0 gives the real 2.0, the integer form of
            // 2.0 and a logical 1.
            const auto& [cell, value] = caller.model.options[k];
            cell.copy(name, name_size);
            *real_value = value;
            *integer_value = to_integer(value);
            *logical_value = value != 0.0;
        }
        return caller.answer(Callback::option);
    }

    static int XOI_CALL options_file(int* length, void* user_memory, char* name, int name_size) {
        Model_Caller& caller = caller_of(user_memory);
        // Without an options file, the length and the name stay as the solver passed them.
        if (caller.options_file_) put_name(caller.options_file_->name, length, name, name_size);
        return caller.answer(Callback::options_file);
    }

    static int XOI_CALL save_file(int* length, void* user_memory, char* name, int name_size) {
        Model_Caller& caller = caller_of(user_memory);
        put_name(caller.model.save_file, length, name, name_size);
        return caller.answer(Callback::save_file);
    }

    static int XOI_CALL save(const int* unit, void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        return caller.answer(Callback::save, caller.model.on_save ? caller.model.on_save(*unit) : 0);
    }

    static int XOI_CALL restore(const int* unit, void* user_memory) {
        Model_Caller& caller = caller_of(user_memory);
        return caller.answer(Callback::restore, caller.model.on_restore ? caller.model.on_restore(*unit) : 0);
    }
};

// The order matters. The rows are analysed first because the Hessian pattern needs the evaluated
// parts and define_model needs the counts from both. XOIDEF_INI prepares the control vector before
// anything is defined in it, and the model's own settings come last, on top of the complete
// definition.
Model_Caller::Model_Caller(Model test_model) : model(std::move(test_model)) {
    analyse_rows();
    if (offers(model, Second_Derivatives::lagrangian)) find_hessian_pattern();
    if (!model.options_file.empty()) options_file_.emplace(model.options_file + '\n');

    XOIDEF_INI(control);
    define_model();
    register_callbacks();
    for (const auto& setting : model.settings) EXPECT_EQ(setting(control), XOI_OK) << "A setting was refused.";
}

/// A variable that appears nonlinearly in a row has its linear term there evaluated by FDEval too.
void Model_Caller::analyse_rows() {
    columns_.resize(model.variables.size());
    // Rows are visited in ascending order and add at most one entry to a column, so each column's
    // entries end up sorted by row and free of duplicates.
    for (int row = 0; row < std::ssize(model.rows); ++row) {
        const Formula& function = model.rows[row].function;
        const std::set<int> nonlinear = function.nonlinear_variables();
        Formula linear_part;
        for (const int variable : nonlinear) columns_[variable].push_back({row, 0.0, true});
        for (const auto& [variable, coefficient] : function.linear_terms()) {
            // The nonlinear loop has already made this variable's entry; a second one would
            // duplicate it in the matrix and in the count of entries.
            if (nonlinear.contains(variable)) continue;
            columns_[variable].push_back({row, coefficient, false});
            linear_part += coefficient * Formula::variable(variable);
        }
        // For 3 x0 + 2 x1 + x0^2, x0 is nonlinear and x1 gets the constant coefficient 2. The
        // evaluated part is then 3 x0 + x0^2, or the whole function if values include linear
        // terms. A constant in the function stays in the evaluated part either way.
        evaluated_parts_.push_back(model.values_include_linear_terms ? function : function - linear_part);
        nonlinear_variables_.emplace_back(nonlinear.begin(), nonlinear.end());
    }
}

void Model_Caller::find_hessian_pattern() {
    // The point does not affect the pattern, since `evaluate` lists each entry that can be nonzero
    // anywhere, even if its value here is 0 or not finite.
    const std::vector<double> any_point(model.variables.size(), 1.0);
    for (const Formula& part : evaluated_parts_) {
        // Rows with the same entry share one key, so the map holds the union over the rows. The 0
        // is a placeholder until all entries are known.
        for (const auto& [entry, value] : part.evaluate(any_point, /*order=*/2).hessian) hessian_positions_[entry] = 0;
    }
    int next = 0;
    // Positions follow the map's order, by column and then by row: entries (0, 0), (0, 2) and (1,
    // 1) get 0, 1 and 2. The structure call relies on positions that rise along the map.
    for (auto& [entry, position] : hessian_positions_) position = next++;
}

void Model_Caller::define_model() {
    const auto define = [this](auto setter, auto value) {
        // The setters read an int through a pointer, so sizes, flags and enumerators all have to
        // become an int with an address first.
        const int word = static_cast<int>(value);
        EXPECT_EQ(setter(control, &word), XOI_OK) << "The model has no variables, no rows or no entries.";
    };
    // Counted from the same columns_ that read_matrix walks, so the declared number of entries
    // agrees with what is filled in later.
    int entries = 0;
    int nonlinear_entries = 0;
    for (const auto& column : columns_) entries += static_cast<int>(column.size());
    for (const auto& variables : nonlinear_variables_) nonlinear_entries += static_cast<int>(variables.size());

    define(XOIDEF_BASE, model.base);
    define(XOIDEF_NUMVAR, model.variables.size());
    define(XOIDEF_NUMCON, model.rows.size());
    define(XOIDEF_NUMNZ, entries);
    define(XOIDEF_NUMNLNZ, nonlinear_entries);
    define(XOIDEF_FVINCLIN, model.values_include_linear_terms);
    define(XOIDEF_FVFORALL, model.values_for_all_rows);
    if (model.direction != 0) define(XOIDEF_OPTDIR, model.direction);
    // A negative index means that there is no such objective, and then nothing is defined for it.
    // Other indices are shifted to the base of the model.
    if (model.objective_variable >= 0) define(XOIDEF_OBJVAR, model.objective_variable + model.base);
    if (model.objective_row >= 0) define(XOIDEF_OBJCON, model.objective_row + model.base);
    // The map is also empty when the model offers no Lagrangian, because the constructor then
    // skips the search for the pattern.
    if (!hessian_positions_.empty()) define(XOIDEF_NUM2D, hessian_positions_.size());
    if (!model.bound_updates.empty()) define(XOIDEF_NDUAL, model.bound_updates.size());
}

void Model_Caller::register_callbacks() {
    // A planned failure needs its callback registered even without a hook, since `answer` can
    // return the code only if it is called. The choice is made at construction: giving the model
    // an on_progress hook afterwards does not register the callback.
    const auto fails = [this](Callback callback) { return model.failures.contains(callback); };
    XOIDEF_USRMEM(control, this);
    XOIDEF_READMATRIX(control, Callbacks::read_matrix);
    XOIDEF_FDEVAL(control, Callbacks::fdeval);
    XOIDEF_STATUS(control, Callbacks::status);
    XOIDEF_SOLUTION(control, Callbacks::solution);
    XOIDEF_MESSAGE(control, Callbacks::message);
    XOIDEF_ERRMSG(control, Callbacks::errmsg);
    XOIDEF_OPTION(control, Callbacks::option);
    XOIDEF_OPTFILE(control, Callbacks::options_file);
    if (offers(model, Second_Derivatives::lagrangian)) XOIDEF_2DLAGR(control, Callbacks::lagrangian);
    if (offers(model, Second_Derivatives::directional)) XOIDEF_2DDIR(control, Callbacks::directional);
    if (!model.bound_updates.empty()) XOIDEF_DUALBND(control, Callbacks::dual_bounds);
    if (!model.save_file.empty()) XOIDEF_SRFILE(control, Callbacks::save_file);
    if (model.on_interval) XOIDEF_FDINTERVAL(control, Callbacks::interval);
    if (model.on_progress || fails(Callback::progress)) XOIDEF_PROGRESS(control, Callbacks::progress);
    if (model.on_order || fails(Callback::order)) XOIDEF_TRIORD(control, Callbacks::order);
    if (model.on_save || fails(Callback::save)) XOIDEF_SAVE(control, Callbacks::save);
    if (model.on_restore || fails(Callback::restore)) XOIDEF_RESTORE(control, Callbacks::restore);
}

void Model_Caller::read_matrix(Matrix_Call& call) const {
    int position = 0;
    for (int j = 0; j < call.n; ++j) {
        const Variable& variable = model.variables.at(j);
        // Only finite lower bounds are written; for the others the solver's own value in the array
        // stands. The upper bounds work alike.
        if (variable.lower != -infinity) call.lower[j] = variable.lower;
        if (variable.upper != infinity) call.upper[j] = variable.upper;
        call.current[j] = variable.start;
        call.column_status[j] = variable.status;
        // Starts are positions shifted by the base. With base 1 and columns of 2 and 1 entries
        // they are 1 and 3, and the closing start after the loop is 4.
        call.column_start[j] = position + model.base;
        for (const Entry& entry : columns_[j]) {
            call.row_number[position] = entry.row + model.base;
            call.nonlinear_flag[position] = entry.nonlinear;
            // A nonlinear entry has no constant coefficient, so its value is left alone; its
            // derivative comes from FDEval.
            if (!entry.nonlinear) call.value[position] = entry.coefficient;
            ++position;
        }
    }
    // The extra start marks the end of the last column, so the length of any column is the
    // difference of two neighbours.
    call.column_start[call.n] = position + model.base;
    for (int i = 0; i < call.m; ++i) {
        const Row& row = model.rows.at(i);
        call.row_type[i] = row.type;
        call.rhs[i] = row.rhs;
        call.row_status[i] = row.status;
    }
}

void Model_Caller::evaluate(Evaluation_Call& call) const {
    const int row = call.row - model.base;
    const bool with_derivatives = call.mode == XOI_EVALUATE_DERIVATIVES;
    const int order = with_derivatives ? 1 : 0;
    const Derivatives part = evaluated_parts_.at(row).evaluate({call.x, model.variables.size()}, order);
    bool defined = std::isfinite(part.value);
    // An undefined value is replaced by 0, so no NaN or infinity goes out in g; the error count
    // carries the news.
    call.g = defined ? part.value : 0.0;
    for (int k = 0; with_derivatives && k < call.column_count; ++k) {
        const int variable = call.columns[k] - model.base;
        // The Jacobian is indexed by variable and not by k, and only the requested columns are
        // written. `at` throws if the evaluated part has no derivative for a requested column.
        call.jacobian[variable] = part.gradient.at(variable);
        defined = defined && std::isfinite(call.jacobian[variable]);
    }
    // Counts one error for the whole call, however many of the value and the derivatives are not
    // finite.
    if (!defined) ++call.error_count;
}

void Model_Caller::lagrangian(Lagrangian_Call& call) const {
    if (call.mode == XOI_HESSIAN_COUNT) {
        call.count = static_cast<int>(hessian_positions_.size());
    } else if (call.mode == XOI_HESSIAN_STRUCTURE) {
        for (const auto& [entry, position] : hessian_positions_) {
            // Positions rise along the map, so the first one at or past the count ends the work,
            // and no later entry could still fit.
            if (position >= call.count) break;  // a hook has lowered the count
            call.columns[position] = entry.first + model.base;
            call.rows[position] = entry.second + model.base;
        }
    } else {
        // The rows add into these values, so they have to start from 0.
        std::fill_n(call.values, call.count, 0.0);
        for (int row = 0; row < call.m; ++row) {
            // A row with multiplier 0 is not evaluated at all, so a second derivative that is not
            // finite there does not make the Hessian unavailable.
            if (call.u[row] == 0.0 || nonlinear_variables_.at(row).empty()) continue;
            const Derivatives part = evaluated_parts_[row].evaluate({call.x, model.variables.size()}, /*order=*/2);
            for (const auto& [entry, value] : part.hessian) {
                // Rows can share a position, so the products are summed. Multipliers 2 and -1 with
                // second derivatives 3 and 4 at the same entry give 2 * 3 - 4 = 2.
                call.values[hessian_positions_.at(entry)] += call.u[row] * value;
                if (!std::isfinite(value)) call.not_available = 1;
            }
        }
    }
}

void Model_Caller::directional(Directional_Call& call) const {
    const int row = call.row - model.base;
    // Clears only the places of the row's nonlinear variables, which are the ones summed into
    // below; the rest of the product is left as it came.
    for (const int variable : nonlinear_variables_.at(row)) call.product[variable] = 0.0;
    const Derivatives part = evaluated_parts_[row].evaluate({call.x, model.variables.size()}, /*order=*/2);
    for (const auto& [entry, value] : part.hessian) {
        const auto [i, j] = entry;
        call.product[i] += value * call.direction[j];
        // Only the lower triangle is stored, so an entry off the diagonal counts for its mirror
        // image too, and a diagonal one must not count twice. With entries (0, 0) = 2 and (0, 1) =
        // 3 and direction (1, 4), the product is 2 * 1 + 3 * 4 = 14 and 3 * 1 = 3.
        if (i != j) call.product[j] += value * call.direction[i];
        if (!std::isfinite(value)) call.not_available = 1;
    }
}

int Model_Caller::answer(Callback callback, int otherwise) {
    const int call = ++result.calls[callback];
    const auto failure = model.failures.find(callback);
    // A failure lasts from its first call onwards: with first_call 3, calls 1 and 2 return
    // `otherwise` and calls 3, 4 and later return the code. The table is read at each call, so a
    // test can change it between calls.
    return failure != model.failures.end() && call >= failure->second.first_call ? failure->second.code : otherwise;
}

}  // namespace xolner::test
