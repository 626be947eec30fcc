/*
 * Hands a model to the solver through callbacks and measures what the solve costs. timed_solve
 * builds a Client, registers it as the user memory and starts the solver, which then calls back
 * for the matrix, the nonlinear values and the second derivatives, and reports its log, status and
 * solution. Each callback reaches the Client through a Visit, which also adds up the time spent
 * there. Afterwards that total divides the processor time between callbacks and library.
 */
#include "timed_solve.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <numeric>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

/// What the callbacks share.
struct Client {
    const Model& model;
    bool show_log;
    std::vector<int> nonlinear_variables;  // in ascending order: the entries of the diagonal Hessian
    // Scratch space for the Hessian callback, kept here so that its memory is reused between
    // calls.
    std::vector<double> diagonal;
    Clock::duration time_in_callbacks{};
    Measurement result;
};

/// Gives a callback its client, and charges it for the time until the end of the scope.
class Visit {
public:
    explicit Visit(void* user_memory) : client_(*static_cast<Client*>(user_memory)) {}
    Visit(const Visit&) = delete;
    // A Visit is the first local of every callback, so it is destroyed last and its time covers
    // the rest of the body.
    ~Visit() { client_.time_in_callbacks += Clock::now() - start_; }

    Client* operator->() const { return &client_; }

private:
    Client& client_;
    Clock::time_point start_ = Clock::now();
};

int XOI_CALL read_matrix(double* lower, double* start, double* upper, int*, int* row_type, double* rhs, int*,
                         int* column_start, int* row_number, double* value, int* nonlinear, const int* n, const int* m,
                         const int*, void* user_memory) {
    const Visit client(user_memory);
    const Model& model = client->model;
    for (int j = 0; j < *n; ++j) {
        const Variable& variable = model.variables[j];
        start[j] = variable.start;
        // Only bounds that exist are written. For the others the array keeps what it held on
        // entry.
        if (variable.lower) lower[j] = *variable.lower;
        if (variable.upper) upper[j] = *variable.upper;
    }

    // Each column is filled from its end, which leaves column_start at its beginning.
    std::fill_n(column_start, *n + 1, 0);
    // With two terms in column 0 and one in column 1, the counts 2, 1, 0 become the column ends 2,
    // 3, 3 in the running sum. Filling then lowers them to the starts 0, 2, 3. The last entry
    // belongs to no variable, so it keeps the total.
    for (const Term& term : model.terms) ++column_start[term.variable];
    std::partial_sum(column_start, column_start + *n + 1, column_start);
    // Going through the rows backwards while filling each column from its end leaves the row
    // numbers ascending within a column.
    for (int i = *m - 1; i >= 0; --i) {
        row_type[i] = model.rows[i].type;
        rhs[i] = model.rows[i].rhs;
        for (const Term& term : model.terms_of(i)) {
            const int position = --column_start[term.variable];
            row_number[position] = i;
            value[position] = term.slope;
            nonlinear[position] = term.nonlinear();
        }
    }
    return 0;
}

int XOI_CALL evaluate(const double* x, double* g, double* jacobian, const int* row, const int*, const int* mode,
                      const int*, int*, const int*, const int*, const int*, void* user_memory) {
    const Visit client(user_memory);
    double sum = 0.0;
    for (const Term& term : client->model.terms_of(*row)) {
        // Linear terms are left out because their slopes were already given as constants in
        // read_matrix. A nonlinear term counts whole, with its linear part: in a banded row, 3 x -
        // 2 x^2 is summed here and the neighbours are not.
        if (!term.nonlinear()) continue;
        if (*mode == XOI_EVALUATE_FUNCTION) {
            sum += term.value(x);
        } else {
            // Plain assignment is enough, since a variable appears in only one term of a row.
            jacobian[term.variable] = term.derivative(x);
        }
    }
    if (*mode == XOI_EVALUATE_FUNCTION) *g = sum;
    return 0;
}

int XOI_CALL hessian(const double* x, const double* multipliers, int* rows, int* columns, double* values, int*,
                     const int* n, const int* m, int* count, const int* mode, void* user_memory) {
    const Visit client(user_memory);
    // All three modes work from this one list, so the count, the positions and the values agree in
    // length and order.
    const std::vector<int>& entries = client->nonlinear_variables;
    if (*mode == XOI_HESSIAN_COUNT) {
        *count = static_cast<int>(entries.size());
    } else if (*mode == XOI_HESSIAN_STRUCTURE) {
        std::copy(entries.begin(), entries.end(), rows);
        std::copy(entries.begin(), entries.end(), columns);
    } else {
        std::vector<double>& diagonal = client->diagonal;
        // Sums over all rows are gathered by variable number first, as one variable can be
        // nonlinear in several rows. Linear terms add zero.
        diagonal.assign(*n, 0.0);
        for (int i = 0; i < *m; ++i) {
            for (const Term& term : client->model.terms_of(i)) {
                diagonal[term.variable] += multipliers[i] * term.second_derivative(x);
            }
        }
        for (const int variable : entries) *values++ = diagonal[variable];
    }
    return 0;
}

int XOI_CALL message(const int* screen_count, const int*, const int*, const int* lengths, void* user_memory,
                     const char* lines, int line_size) {
    const Visit client(user_memory);
    if (!client->show_log) return 0;
    // The lines lie line_size characters apart in one buffer, and each is printed by its own
    // length rather than up to a terminator.
    for (int k = 0; k < *screen_count; ++k) std::fprintf(stderr, "%.*s\n", lengths[k], lines + k * line_size);
    return 0;
}

int XOI_CALL error_message(const int* row, const int* column, const int*, const int* length, void* user_memory,
                           const char* text, int) {
    const Visit client(user_memory);
    if (client->show_log) std::fprintf(stderr, "Row %d, column %d: %.*s\n", *row, *column, *length, text);
    return 0;
}

int XOI_CALL status(const int* model_status, const int* solver_status, const int* iterations, const double* objective,
                    void* user_memory) {
    const Visit client(user_memory);
    client->result.model_status = *model_status;
    client->result.solver_status = *solver_status;
    client->result.iterations = *iterations;
    client->result.objective = *objective;
    return 0;
}

int XOI_CALL solution(const double* x, const double*, const int*, const int*, const double*, const double*, const int*,
                      const int*, const int*, const int*, void* user_memory) {
    const Visit client(user_memory);
    // Measured against the model itself, so that solved() in the table does not rest on the
    // solver's own claim.
    client->result.violation = client->model.violation(x);
    return 0;
}

// Sorting brings duplicates together for std::unique: terms in variables 2, 0 and 2 give 0, 2.
std::vector<int> nonlinear_variables(const Model& model) {
    std::vector<int> variables;
    for (const Term& term : model.terms) {
        if (term.nonlinear()) variables.push_back(term.variable);
    }
    std::sort(variables.begin(), variables.end());
    variables.erase(std::unique(variables.begin(), variables.end()), variables.end());
    return variables;
}

void describe(int* control, const Model& model) {
    // The defining calls take the address of an int, so sizes and constants are first converted
    // into a local one.
    const auto set = [control](auto define, auto number) {
        const int value = static_cast<int>(number);
        define(control, &value);
    };
    const auto nonlinear_entries =
        std::count_if(model.terms.begin(), model.terms.end(), [](const Term& term) { return term.nonlinear(); });
    set(XOIDEF_BASE, 0);
    set(XOIDEF_NUMVAR, model.variables.size());
    set(XOIDEF_NUMCON, model.rows.size());
    set(XOIDEF_NUMNZ, model.terms.size());
    set(XOIDEF_NUMNLNZ, nonlinear_entries);
    // An objective row makes this an optimization, and its presence alone decides that. Otherwise
    // the model is declared square, which needs as many equations as variables.
    if (model.objective_row) {
        set(XOIDEF_OPTDIR, XOI_MINIMIZE);
        set(XOIDEF_OBJCON, *model.objective_row);
        // A purely linear model has no second derivatives to offer, so the callback is not
        // registered for it.
        if (nonlinear_entries > 0) XOIDEF_2DLAGR(control, hessian);
    } else {
        set(XOIDEF_SQUARE, 1);
    }
    XOIDEF_READMATRIX(control, read_matrix);
    XOIDEF_FDEVAL(control, evaluate);
    XOIDEF_MESSAGE(control, message);
    XOIDEF_ERRMSG(control, error_message);
    XOIDEF_STATUS(control, status);
    XOIDEF_SOLUTION(control, solution);
}

}  // namespace

Measurement timed_solve(const Model& model, double time_limit, bool show_log) {
    constexpr double work_factor = 20.0;  // room for the fill-in of the grid; what is not used costs nothing
    // The control vector receives this object's address, so it must outlive the solve. The model
    // is held by reference and must do so too.
    Client client{model, show_log, nonlinear_variables(model)};
    int control[XOI_CONTROL_WORDS];
    XOIDEF_INI(control);
    describe(control, model);
    XOIDEF_USRMEM(control, &client);
    XOIDEF_RESLIM(control, &time_limit);
    XOIDEF_WORKFACTOR(control, &work_factor);

    // Both clocks start after the setup, so building the Client and filling the control vector are
    // not charged to the solve.
    const std::clock_t processor_start = std::clock();
    const Clock::time_point start = Clock::now();
    const int return_code = XOI_SOLVE(control);
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    const double processor_seconds = static_cast<double>(std::clock() - processor_start) / CLOCKS_PER_SEC;

    // Processor time is too costly to read in every callback, so it is split as the elapsed time was.
    Measurement result = client.result;
    result.return_code = return_code;
    // If callbacks took 2 of 10 elapsed seconds and the process used 8 processor seconds, they are
    // charged 1.6 and the library 6.4.
    result.callback_seconds = processor_seconds * (client.time_in_callbacks / elapsed);
    result.library_seconds = processor_seconds - result.callback_seconds;
    result.words_used = XOIGET_MAXUSED(control);
    return result;
}

}  // namespace bench
