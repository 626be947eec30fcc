// A large sparse model with exact second derivatives: how hard to fish, season by season.
//
//     maximize    the sum of  e[k] s[k] - e[k]^2 / 2                      (the last row: catch less cost)
//     subject to  s[k+1] - s[k] - s[k] (1 - s[k]) / 2 + e[k] s[k] = 0     (row k: growth and catch)
//                 s[0] = 1,  s >= 0,  0 <= e <= 1
//
// The stock s[k] is variable 2k and the effort e[k] is variable 2k + 1. In the long run s = 0.6 and e = 0.2.
#include "printing.h"

constexpr int seasons = 5000, profit_row = seasons;

static int XOI_CALL read_matrix(double* lower, double* start, double* upper, int* column_status, int* row_type,
                                double* rhs, int* row_status, int* column_start, int* row, double* value,
                                int* nonlinear, const int* n, const int* m, const int* nz, void* user) {
    for (int k = 0; k < seasons; ++k) row_type[k] = XOI_ROW_EQUAL;
    row_type[profit_row] = XOI_ROW_FREE;

    int entry = 0;
    for (int j = 0; j < *n; ++j) {
        const int k = j / 2;
        const bool is_stock = j % 2 == 0;
        lower[j] = 0.0;
        if (!is_stock) upper[j] = 1.0;
        start[j] = is_stock ? 0.8 : 0.1;
        column_start[j] = entry;
        if (is_stock && k > 0) {  // s[k] in the row of the season before
            row[entry] = k - 1;
            value[entry] = 1.0;
            nonlinear[entry++] = 0;
        }
        if (k == seasons) continue;
        row[entry] = k;
        nonlinear[entry++] = 1;
        row[entry] = profit_row;
        nonlinear[entry++] = 1;
    }
    column_start[*n] = entry;
    lower[0] = upper[0] = 1.0;
    return 0;
}

static int XOI_CALL evaluate(const double* x, double* g, double* jacobian, const int* row, const int* columns,
                             const int* mode, const int* ignore_errors, int* errors, const int* new_point, const int* n,
                             const int* column_count, void* user) {
    if (*row == profit_row) {
        double profit = 0.0;
        for (int j = 0; j < 2 * seasons; j += 2) {
            const double s = x[j], e = x[j + 1];
            profit += e * s - e * e / 2;
            if (*mode == XOI_EVALUATE_DERIVATIVES) {
                jacobian[j] = e;
                jacobian[j + 1] = s - e;
            }
        }
        if (*mode == XOI_EVALUATE_FUNCTION) *g = profit;
        return 0;
    }
    const int j = 2 * *row;
    const double s = x[j], e = x[j + 1];
    if (*mode == XOI_EVALUATE_FUNCTION) {
        *g = -s - s * (1 - s) / 2 + e * s;  // without s[k+1], which is linear
    } else {
        jacobian[j] = -1.5 + s + e;
        jacobian[j + 1] = s;
    }
    return 0;
}

// The lower triangle by columns: (s, s), (e, s) and (e, e) for each season. The objective has a weight in u, like any
// row.
static int XOI_CALL hessian(const double* x, const double* u, int* rows, int* columns, double* values,
                            int* not_available, const int* n, const int* m, int* count, const int* mode, void* user) {
    if (*mode == XOI_HESSIAN_COUNT) *count = 3 * seasons;
    for (int k = 0; k < seasons; ++k) {
        const int first = 3 * k;
        if (*mode == XOI_HESSIAN_STRUCTURE) {
            rows[first] = columns[first] = columns[first + 1] = 2 * k;
            rows[first + 1] = rows[first + 2] = columns[first + 2] = 2 * k + 1;
        } else if (*mode == XOI_HESSIAN_VALUES) {
            values[first] = u[k];
            values[first + 1] = u[k] + u[profit_row];
            values[first + 2] = -u[profit_row];
        }
    }
    return 0;
}

static int XOI_CALL status(const int* model_status, const int* solver_status, const int* iterations,
                           const double* objective, void* user) {
    printf("%s: profit %.2f\n", *model_status == XOI_MODEL_LOCALLY_OPTIMAL ? "Locally optimal" : "Not solved",
           *objective);
    return 0;
}

static int XOI_CALL solution(const double* x, const double* x_marginal, const int* x_basis, const int* x_status,
                             const double* row_value, const double* row_marginal, const int* row_basis,
                             const int* row_status, const int* n, const int* m, void* user) {
    const int j = 2 * (seasons / 2);
    printf("Halfway: stock %.4f, effort %.4f\n", x[j], x[j + 1]);
    return 0;
}

int main() {
    const int base = 0, variables = 2 * seasons + 1, rows = seasons + 1, direction = XOI_MAXIMIZE;
    const int entries = 5 * seasons, nonlinear_entries = 4 * seasons, hessian_entries = 3 * seasons;
    int control[XOI_CONTROL_WORDS];

    XOIDEF_INI(control);
    XOIDEF_BASE(control, &base);
    XOIDEF_NUMVAR(control, &variables);
    XOIDEF_NUMCON(control, &rows);
    XOIDEF_NUMNZ(control, &entries);
    XOIDEF_NUMNLNZ(control, &nonlinear_entries);
    XOIDEF_NUM2D(control, &hessian_entries);
    XOIDEF_OPTDIR(control, &direction);
    XOIDEF_OBJCON(control, &profit_row);
    XOIDEF_READMATRIX(control, read_matrix);
    XOIDEF_FDEVAL(control, evaluate);
    XOIDEF_2DLAGR(control, hessian);
    XOIDEF_MESSAGE(control, print_screen_lines);
    XOIDEF_ERRMSG(control, print_error);
    XOIDEF_STATUS(control, status);
    XOIDEF_SOLUTION(control, solution);
    return XOI_SOLVE(control) == 0 ? 0 : 1;
}
