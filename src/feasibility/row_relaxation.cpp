/*
 * Lets phase 0 go on with rows it cannot satisfy, by opening the bounds of their slacks.
 * save_slack_bounds has to run before the first relaxation, because XMIN and XMAX are overwritten
 * then and OMIN and OMAX become the one record of the true bounds. Rows are relaxed in bulk by
 * relax_rows_of_basic_slacks or singly by relax_row, and restore_satisfied_bounds finally gives
 * back what it can and recounts LKNINF.
 */
#include "feasibility/row_relaxation.hpp"

#include <algorithm>
#include <cmath>

#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// The tolerance grows with the bound, but not below RTBNDI itself: with 1e-6, an upper bound of
// 500 is exceeded beyond 500.0005 and one of 0 beyond 0.000001.
bool clearly_outside(const Xolner_Model_Information& XMI, double value, double lower, double upper) {
    return value > upper + std::max(std::abs(upper), 1.0) * XMI.RTBNDI ||
           value < lower - std::max(std::abs(lower), 1.0) * XMI.RTBNDI;
}

// A slack enters its row's residual with coefficient 1, so lowering it by the residual brings the
// residual to zero.
void move_residual_into_slack(Xolner_Model_Information& XMI, int row) {
    XMI.XSOL(XMI.LJNSTR + row) -= XMI.GRES(row);
    XMI.GRES(row) = 0.0;
}

// The mark is 1 whichever bound is violated; restore_satisfied_bounds sets the sign. The row must
// not be relaxed already, or LKNINF counts it twice.
void free_slack(Xolner_Model_Information& XMI, int row) {
    XMI.IFSL(row) = 1;
    relax_slack_bounds(XMI, XMI.LJNSTR + row);
    ++XMI.LKNINF;
}

}  // namespace

void save_slack_bounds(Xolner_Model_Information& XMI) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        XMI.OMIN(row) = XMI.XMIN(XMI.LJNSTR + row);
        XMI.OMAX(row) = XMI.XMAX(XMI.LJNSTR + row);
    }
}

void relax_rows_of_basic_slacks(Xolner_Model_Information& XMI) {
    // What the presolve has accepted stays accepted: phase 1 could not repair a pre-triangular row.
    for (int position = 1; position <= XMI.LKNPRE; ++position) XMI.GRES(XMI.RNTO(position)) = 0.0;

    XMI.LKNINF = 0;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int slack = XMI.LJNSTR + row;
        XMI.IFSL(row) = 0;
        if (!is_basic(XMI, slack)) continue;

        move_residual_into_slack(XMI, row);
        const double value = XMI.XSOL(slack);
        if (clearly_outside(XMI, value, XMI.XMIN(slack), XMI.XMAX(slack))) {
            free_slack(XMI, row);
        } else {
            XMI.XSOL(slack) = project(value, XMI.XMIN(slack), XMI.XMAX(slack));
            // Within the tolerance the slack goes onto its bound and the row keeps the small
            // difference: an upper bound of 10 and a value of 10 + 1e-9 leave a residual of about
            // -1e-9.
            XMI.GRES(row) = XMI.XSOL(slack) - value;
        }
    }
}

void relax_row(Xolner_Model_Information& XMI, int row) {
    free_slack(XMI, row);
    move_residual_into_slack(XMI, row);
    XMI.GRSL(row) = 0.0;
}

void choose_structural_to_leave(Xolner_Model_Information& XMI) {
    XMI.RVFPIV = 0.0;
    XMI.LJCLCR = 0;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int column = XMI.CBTO(position);
        if (is_slack(XMI, column) || XMI.BASC(column) != status::basic) continue;

        const double pivot = XMI.UM(XMI.RNTO(position));
        XMI.X2(column) = pivot;
        // The strict comparison keeps the first of equal pivots and passes over a zero one. LJINCR
        // is not reset, so it means something only when LJCLCR is not 0.
        if (std::abs(pivot) > XMI.RVFPIV) {
            XMI.LJCLCR = column;
            XMI.LJINCR = position;
            XMI.RVFPIV = std::abs(pivot);
        }
    }
}

bool relaxed_row_is_violated(const Xolner_Model_Information& XMI) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.IFSL(row) != 0 && clearly_outside(XMI, XMI.XSOL(XMI.LJNSTR + row), XMI.OMIN(row), XMI.OMAX(row))) {
            return true;
        }
    }
    return false;
}

void restore_satisfied_bounds(Xolner_Model_Information& XMI) {
    XMI.LKNINF = 0;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.IFSL(row) == 0) continue;

        const int slack = XMI.LJNSTR + row;
        // The two bounds are tested separately and without a tolerance. For true bounds 0 and 5
        // and a slack at 7, the lower one returns, the upper one stays open and IFSL becomes 1.
        if (XMI.OMIN(row) <= XMI.XSOL(slack)) XMI.XMIN(slack) = XMI.OMIN(row);
        if (XMI.XSOL(slack) <= XMI.OMAX(row)) XMI.XMAX(slack) = XMI.OMAX(row);

        if (XMI.XMIN(slack) != XMI.OMIN(row)) {
            XMI.IFSL(row) = -1;
        } else {
            XMI.IFSL(row) = XMI.XMAX(slack) != XMI.OMAX(row) ? 1 : 0;
        }
        if (XMI.IFSL(row) != 0) ++XMI.LKNINF;

        // The bounds that came back can make a slack fixed, so a nonbasic one has its status
        // worked out afresh.
        if (!is_basic(XMI, slack)) {
            XMI.BASC(slack) = is_fixed(XMI, slack) ? status::fixed : status::nonbasic;
        }
    }
}

}  // namespace xolner
