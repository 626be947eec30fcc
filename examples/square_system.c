/*
 * A square system: the temperature u in a rod that heats itself, -u'' = exp(u) with u(0) = u(1) = 0, by central
 * differences on a grid of width h.
 *
 *     (2 u[i] - u[i-1] - u[i+1]) / h^2 - exp(u[i]) = 0      (row i)
 *
 * The neighbours' entries are linear, so the solver adds their terms. FDEval gives all that depends on u[i].
 */
#include <math.h>

#include "printing.h"

enum { POINTS = 99 };
static const double h = 1.0 / (POINTS + 1);

static int XOI_CALL read_matrix(double* lower, double* start, double* upper, int* column_status, int* row_type,
                                double* rhs, int* row_status, int* column_start, int* row, double* value,
                                int* nonlinear, const int* n, const int* m, const int* nz, void* user) {
    int k = 0;
    for (int j = 0; j < POINTS; ++j) {
        row_type[j] = XOI_ROW_EQUAL;
        column_start[j] = k;
        for (int i = j - 1; i <= j + 1; ++i) {
            if (i < 0 || i == POINTS) continue;
            row[k] = i;
            nonlinear[k] = i == j;
            if (i != j) value[k] = -1 / (h * h);
            ++k;
        }
    }
    column_start[POINTS] = k;
    return 0;
}

static int XOI_CALL evaluate(const double* u, double* g, double* jacobian, const int* row, const int* columns,
                             const int* mode, const int* ignore_errors, int* errors, const int* new_point, const int* n,
                             const int* column_count, void* user) {
    const int i = *row;
    if (u[i] > 700) { /* exp would overflow: ask for another point */
        ++*errors;
    } else if (*mode == XOI_EVALUATE_FUNCTION) {
        *g = 2 * u[i] / (h * h) - exp(u[i]);
    } else {
        jacobian[i] = 2 / (h * h) - exp(u[i]);
    }
    return 0;
}

static int XOI_CALL status(const int* model_status, const int* solver_status, const int* iterations,
                           const double* objective, void* user) {
    puts(*model_status == XOI_MODEL_SOLVED ? "Solved" : "Not solved");
    return 0;
}

static int XOI_CALL solution(const double* u, const double* u_marginal, const int* u_basis, const int* u_status,
                             const double* row_value, const double* row_marginal, const int* row_basis,
                             const int* row_status, const int* n, const int* m, void* user) {
    printf("u(0.5) = %.5f\n", u[POINTS / 2]);
    return 0;
}

int main(void) {
    const int base = 0, points = POINTS, entries = 3 * POINTS - 2, square = 1, error_limit = 100;
    int control[XOI_CONTROL_WORDS];

    XOIDEF_INI(control);
    XOIDEF_BASE(control, &base);
    XOIDEF_NUMVAR(control, &points);
    XOIDEF_NUMCON(control, &points);
    XOIDEF_NUMNZ(control, &entries);
    XOIDEF_NUMNLNZ(control, &points);
    XOIDEF_SQUARE(control, &square);
    XOIDEF_ERRLIM(control, &error_limit);
    XOIDEF_READMATRIX(control, read_matrix);
    XOIDEF_FDEVAL(control, evaluate);
    XOIDEF_MESSAGE(control, print_screen_lines);
    XOIDEF_ERRMSG(control, print_error);
    XOIDEF_STATUS(control, status);
    XOIDEF_SOLUTION(control, solution);
    return XOI_SOLVE(control) == 0 ? 0 : 1;
}
