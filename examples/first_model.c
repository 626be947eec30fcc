/*
 * A first model: the can that holds a litre with the least sheet metal, and is at most 10 cm high.
 *
 *     minimize    2 pi r^2 + 2 pi r h      (row 0, the area)
 *     subject to  pi r^2 h = 1000          (row 1, the volume)
 *                 r >= 1,  1 <= h <= 10
 */
#include <stdio.h>
#include <xolner.h>

#define PI 3.14159265358979323846
enum { RADIUS, HEIGHT, VARIABLES };
enum { AREA, VOLUME, ROWS };

/* Bounds, start, rows, and where the Jacobian has entries: here every variable is nonlinear in every row. */
static int XOI_CALL read_matrix(double* lower, double* start, double* upper, int* column_status, int* row_type,
                                double* rhs, int* row_status, int* column_start, int* row, double* value,
                                int* nonlinear, const int* n, const int* m, const int* nz, void* user) {
    lower[RADIUS] = lower[HEIGHT] = 1.0;
    upper[HEIGHT] = 10.0; /* the radius has no upper bound, so that is left unset */
    start[RADIUS] = start[HEIGHT] = 3.0;
    row_type[AREA] = XOI_ROW_FREE;
    row_type[VOLUME] = XOI_ROW_EQUAL;
    rhs[VOLUME] = 1000.0;
    for (int j = 0; j <= *n; ++j) column_start[j] = j * ROWS;
    for (int k = 0; k < *nz; ++k) {
        row[k] = k % ROWS;
        nonlinear[k] = 1;
    }
    return 0;
}

/* The value or the derivatives of one row. */
static int XOI_CALL evaluate(const double* x, double* g, double* jacobian, const int* row, const int* columns,
                             const int* mode, const int* ignore_errors, int* errors, const int* new_point, const int* n,
                             const int* column_count, void* user) {
    const double r = x[RADIUS], h = x[HEIGHT];
    if (*mode == XOI_EVALUATE_FUNCTION) {
        *g = *row == AREA ? 2 * PI * r * (r + h) : PI * r * r * h;
    } else {
        jacobian[RADIUS] = *row == AREA ? 2 * PI * (2 * r + h) : 2 * PI * r * h;
        jacobian[HEIGHT] = *row == AREA ? 2 * PI * r : PI * r * r;
    }
    return 0;
}

static int XOI_CALL message(const int* screen_count, const int* document_count, const int* message_count,
                            const int* lengths, void* user, const char* lines, int line_size) {
    for (int k = 0; k < *screen_count; ++k) printf("%.*s\n", lengths[k], lines + k * line_size);
    return 0;
}

static int XOI_CALL errmsg(const int* row, const int* column, const int* position, const int* length, void* user,
                           const char* text, int text_size) {
    printf("Row %d, column %d: %.*s\n", *row, *column, *length, text);
    return 0;
}

static int XOI_CALL status(const int* model_status, const int* solver_status, const int* iterations,
                           const double* objective, void* user) {
    printf("%s: area %.3f\n", *model_status == XOI_MODEL_LOCALLY_OPTIMAL ? "Locally optimal" : "Not solved",
           *objective);
    return 0;
}

static int XOI_CALL solution(const double* x, const double* x_marginal, const int* x_basis, const int* x_status,
                             const double* row_value, const double* row_marginal, const int* row_basis,
                             const int* row_status, const int* n, const int* m, void* user) {
    printf("radius %8.3f\n", x[RADIUS]);
    printf("height %8.3f   marginal %6.3f\n", x[HEIGHT], x_marginal[HEIGHT]);
    printf("volume %8.3f   marginal %6.3f\n", row_value[VOLUME], row_marginal[VOLUME]);
    return 0;
}

int main(void) {
    const int base = 0, variables = VARIABLES, rows = ROWS, entries = VARIABLES * ROWS;
    const int direction = XOI_MINIMIZE, objective = AREA;
    int control[XOI_CONTROL_WORDS];

    XOIDEF_INI(control);
    XOIDEF_BASE(control, &base);
    XOIDEF_NUMVAR(control, &variables);
    XOIDEF_NUMCON(control, &rows);
    XOIDEF_NUMNZ(control, &entries);
    XOIDEF_NUMNLNZ(control, &entries);
    XOIDEF_OPTDIR(control, &direction);
    XOIDEF_OBJCON(control, &objective);
    XOIDEF_READMATRIX(control, read_matrix);
    XOIDEF_FDEVAL(control, evaluate);
    XOIDEF_MESSAGE(control, message);
    XOIDEF_ERRMSG(control, errmsg);
    XOIDEF_STATUS(control, status);
    XOIDEF_SOLUTION(control, solution);
    return XOI_SOLVE(control) == 0 ? 0 : 1;
}
