// The model that several examples share: a chain of unit links that hangs between two hooks.
//
//     minimize    the sum of y[k] / links                              (the last row)
//     subject to  (x[k+1] - x[k])^2 + (y[k+1] - y[k])^2 = 1            (row k, for each link)
//
// x[k] is variable 2k and y[k] is variable 2k + 1, so link k joins variables j and j + 2 for j = 2k and 2k + 1.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "printing.h"

struct Chain {
    // Starts as a half circle, and describes itself in the control vector.
    explicit Chain(int link_count) : links(link_count) {
        const double angle = std::acos(-1.0) / links, radius = 0.5 / std::sin(angle / 2);
        for (int k = 0; k <= links; ++k)
            point.insert(point.end(), {-radius * std::cos(k * angle), -radius * std::sin(k * angle)});

        const int base = 0, variables = 2 * (links + 1), rows = links + 1, direction = XOI_MINIMIZE;
        const int nonlinear_entries = 4 * links, entries = nonlinear_entries + links + 1;
        XOIDEF_INI(control);
        XOIDEF_BASE(control, &base);
        XOIDEF_NUMVAR(control, &variables);
        XOIDEF_NUMCON(control, &rows);
        XOIDEF_NUMNZ(control, &entries);
        XOIDEF_NUMNLNZ(control, &nonlinear_entries);
        XOIDEF_OPTDIR(control, &direction);
        XOIDEF_OBJCON(control, &links);
        XOIDEF_USRMEM(control, this);
        XOIDEF_READMATRIX(control, read_matrix);
        XOIDEF_FDEVAL(control, evaluate);
        XOIDEF_MESSAGE(control, print_screen_lines);
        XOIDEF_ERRMSG(control, print_error);
        XOIDEF_STATUS(control, status);
        XOIDEF_SOLUTION(control, solution);
    }
    Chain(const Chain&) = delete;  // the control vector holds its address

    static Chain& of(void* user) { return *static_cast<Chain*>(user); }

    static int XOI_CALL read_matrix(double* lower, double* start, double* upper, int* column_status, int* row_type,
                                    double* rhs, int* row_status, int* column_start, int* row, double* value,
                                    int* nonlinear, const int* n, const int* m, const int* nz, void* user) {
        const Chain& chain = of(user);
        for (int link = 0; link < chain.links; ++link) {
            row_type[link] = XOI_ROW_EQUAL;
            rhs[link] = 1.0;
        }
        row_type[chain.links] = XOI_ROW_FREE;

        int k = 0;
        for (int j = 0; j < *n; ++j) {
            const int node = j / 2;
            start[j] = chain.point[j];
            if (node == 0 || node == chain.links) lower[j] = upper[j] = start[j];  // on a hook
            column_start[j] = k;
            for (const int link : {node - 1, node}) {
                if (link < 0 || link == chain.links) continue;
                row[k] = link;
                nonlinear[k++] = 1;
            }
            if (j % 2 == 1) {
                row[k] = chain.links;
                value[k] = 1.0 / chain.links;
                nonlinear[k++] = 0;
            }
        }
        column_start[*n] = k;

        // The last solution's basis. The solver reads it only if XOIDEF_INISTAT asks for that.
        std::copy(chain.column_basis.begin(), chain.column_basis.end(), column_status);
        std::copy(chain.row_basis.begin(), chain.row_basis.end(), row_status);
        return 0;
    }

    // Never called for the objective, which is linear.
    static int XOI_CALL evaluate(const double* x, double* g, double* jacobian, const int* row, const int* columns,
                                 const int* mode, const int* ignore_errors, int* errors, const int* new_point,
                                 const int* n, const int* column_count, void* user) {
        const int j = 2 * *row;
        const double dx = x[j + 2] - x[j], dy = x[j + 3] - x[j + 1];
        if (*mode == XOI_EVALUATE_FUNCTION) {
            *g = dx * dx + dy * dy;
        } else {
            jacobian[j] = -2 * dx;
            jacobian[j + 1] = -2 * dy;
            jacobian[j + 2] = 2 * dx;
            jacobian[j + 3] = 2 * dy;
        }
        return 0;
    }

    static int XOI_CALL status(const int* model_status, const int* solver_status, const int* iterations,
                               const double* objective, void* user) {
        std::printf("Model status %d, solver status %d, %d iterations, objective %.4f\n", *model_status, *solver_status,
                    *iterations, *objective);
        return 0;
    }

    static int XOI_CALL solution(const double* x, const double* x_marginal, const int* x_basis, const int* x_status,
                                 const double* row_value, const double* row_marginal, const int* row_codes,
                                 const int* row_status, const int* n, const int* m, void* user) {
        Chain& chain = of(user);
        chain.point.assign(x, x + *n);
        chain.column_basis.assign(x_basis, x_basis + *n);
        chain.row_basis.assign(row_codes, row_codes + *m);
        return 0;
    }

    int middle_y() const { return 2 * (links / 2) + 1; }

    const int links;
    int control[XOI_CONTROL_WORDS];
    std::vector<double> point;  // the start, and after a solve its solution
    std::vector<int> column_basis, row_basis;
};
