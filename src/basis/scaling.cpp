/*
 * Xoscal replaces the scale factors in CSCL and carries the scaled data of the record over to the
 * new ones. It keeps the old factors in OSCL, measures the Jacobian into AMAT and the variables
 * into XUNS in the caller's units, marks in LW what takes part, and lets Geometric_Scaling or
 * Xosclt set the factors. Rounding comes next, because the conversion must work with the final
 * factors. The conversion turns OSCL into ratios of new to old and applies them to the point, the
 * residuals, the reduced gradient, the reduced Hessian and the Jacobian.
 */
#include "basis/scaling.hpp"

#include <algorithm>
#include <cmath>

#include "basis/factorization_driver.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_services.hpp"
#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/kept_values.hpp"
#include "model/model_measures.hpp"
#include "model/model_reports.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// The methods, LMSCAL. Between them lies 1: the largest terms at the current point.
constexpr int geometric_mean = 0;
constexpr int largest_mean_terms = 2;  // from the running means of the squares, XSQR and JSQR

// How a variable takes part, LW.
constexpr int not_scaled = 0;
constexpr int scaled = 1;
constexpr int relaxed_slack = 2;  // keeps its factor, which weighs its row in the sum of infeasibilities

double limited_factor(const Xolner_Model_Information& XMI, double factor) {
    return project(factor, XMI.RTMINS, XMI.RTMAXS);
}

// The unscaled model

/// Puts the sizes of the Jacobian's elements, in the caller's units, into AMAT.
void load_element_sizes(Xolner_Model_Information& XMI) {
    const int count = structural_element_count(XMI);
    for (int k = 1; k <= count; ++k) {
        // An internal element is the caller's times its column's factor over its row's, and this
        // undoes both: an internal 3 with a row factor of 4 and a column factor of 2 gives 3 * 4 /
        // 2 = 6. CSCL must still hold the old factors here.
        XMI.AMAT(k) = XMI.LMSCAL == largest_mean_terms
                          ? std::sqrt(XMI.JSQR(k))
                          : std::abs(XMI.JACE(k) * XMI.CSCL(XMI.LJNSTR + XMI.RNUM(k)) / XMI.CSCL(XMI.CNUM(k)));
    }
    if (XMI.LOSCAL > 2) {
        to_document(XMI, Spacing::line, "Initial Jacobian with", count, " elements:");
        Xopsrl(XMI, XMI.AMAT, count);
    }
}

/// Puts the sizes of the variables, in the caller's units, into XUNS, and resets their factors.
void load_variable_sizes(Xolner_Model_Information& XMI) {
    // Only the structural variables are measured and reset on this path. The slacks' entries of
    // XUNS and CSCL stay as they stood.
    if (XMI.LMSCAL != largest_mean_terms) {
        for (int j = 1; j <= XMI.LJNSTR; ++j) {
            // A variable at zero gets the size RTMINS instead of 0. The old factor is used before
            // the next line resets it.
            XMI.XUNS(j) = std::max(XMI.RTMINS, std::abs(XMI.XSOL(j) * XMI.CSCL(j)));
            XMI.CSCL(j) = 1.0;
        }
        return;
    }
    for (int j = 1; j <= XMI.LJNCOL; ++j) {
        XMI.XUNS(j) = std::max(XMI.RTMINS, std::sqrt(XMI.XSQR(j)));
        XMI.CSCL(j) = 1.0;
    }
    if (XMI.LOSCAL > 2) {
        to_document(XMI, Spacing::line, "The squared variabes");
        Xopvrl(XMI, XMI.XSQR);
        to_document(XMI, Spacing::line, "And Xuns:");
        Xopvrl(XMI, XMI.XUNS);
    }
}

// Fills LW through Xomkcl and then takes the slacks with a nonzero IFSL out of the scaling. Both
// methods set a row's factor only where LW is `scaled`, so these slacks keep theirs. When the
// reason is `rescale`, no such exception is made.
void choose_participants(Xolner_Model_Information& XMI) {
    Xomkcl(XMI, XMI.LW);
    if (XMI.LBINVR != Reason::rescale) {
        for (int row = 1; row <= XMI.LJNROW; ++row) {
            if (XMI.IFSL(row) == 0) continue;
            const int slack = XMI.LJNSTR + row;
            XMI.LW(slack) = relaxed_slack;
            // The running-mean method has just set this factor to 1 in load_variable_sizes, so the
            // old one is fetched back from OSCL.
            XMI.CSCL(slack) = XMI.OSCL(slack);
        }
    }
    if (XMI.LOSCAL > 2) {
        to_document(XMI, Spacing::line, "The variables not to be scaled, LW=0");
        Xopvjl(XMI, XMI.LW);
    }
    if (XMI.LOSCAL > 1) Xojdst(XMI, XMI.AMAT);
}

// The geometric-mean method

struct Range {
    double lowest;
    double highest;

    // Each value is tested against both ends, so the first one included in a range that starts
    // reversed can set both.
    void include(double value) {
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
};

/// Divides columns and rows in turn by the geometric mean of their extreme elements in AMAT, until little changes.
class Geometric_Scaling {
public:
    explicit Geometric_Scaling(Xolner_Model_Information& record) : XMI(record) {}

    void run() {
        constexpr int iteration_limit = 100;
        // Elements below RTMINJ become zero and stay out of every mean, where one tiny entry could
        // otherwise dominate the factor of its row or column.
        for (int k = 1; k <= structural_element_count(XMI); ++k) {
            if (XMI.AMAT(k) < XMI.RTMINJ) XMI.AMAT(k) = 0.0;
        }
        // AMAT is unscaled, so a row that started from its old factor would be scaled twice, and more at every call.
        for (int slack = XMI.LJNSTR + 1; slack <= XMI.LJNCOL; ++slack) {
            if (XMI.LW(slack) == scaled) XMI.CSCL(slack) = 1.0;
        }
        int iteration = 0;
        // Another round follows while some factor changed to 0.7 of its old value or less, or to
        // 1.4 times or more. A round whose changes all lie between 0.8 and 1.3 is the last.
        do {
            changes_ = column_factors_ = row_factors_ = {XMI.RVINFI, 0.0};
            for (int column = 1; column <= XMI.LJNSTR; ++column) scale_column(column);
            if (XMI.LOSCAL > 1) trace_column_pass();
            // The rows see the elements as the new column factors have left them. Rows of the
            // steps up to LKPPTR are not visited and keep the factor they entered the loop with.
            for (int step = XMI.LKPPTR + 1; step <= XMI.LJNROW; ++step) scale_row(XMI.RNTO(step));
            ++iteration;
            if (XMI.LOSCAL > 0) trace_iteration(iteration);
        } while (iteration < iteration_limit && (changes_.lowest <= 0.7 || changes_.highest >= 1.4));
    }

private:
    // Makes the extreme counted elements of the column reciprocals of each other. Elements 2 and 8
    // have the geometric mean 4, so a factor of 1 becomes 1/4 and the elements become 0.5 and 2,
    // unless the limits on the factor step in.
    void scale_column(int column) {
        if (XMI.LW(column) == not_scaled) return;
        // The starting ends also bound the mean: the lowest never counts as more than RTMAXJ, nor
        // the highest as less than RTMINJ.
        Range sizes{XMI.RTMAXJ, XMI.RTMINJ};
        bool counted = false;
        for (const int k : column_elements(XMI, column)) {
            if (XMI.AMAT(k) == 0.0 || XMI.LW(XMI.LJNSTR + XMI.RNUM(k)) == not_scaled) continue;
            sizes.include(XMI.AMAT(k));
            counted = true;
        }
        // Without this exit the starting ends alone would yield a factor that no element supports.
        if (!counted) return;

        const double factor = limited_factor(XMI, XMI.CSCL(column) / std::sqrt(sizes.lowest * sizes.highest));
        // Taken from the limited factor, so that AMAT keeps matching CSCL. It applies to all
        // elements of the column, also to those not counted above.
        const double change = factor / XMI.CSCL(column);
        XMI.CSCL(column) = factor;
        for (const int k : column_elements(XMI, column)) XMI.AMAT(k) *= change;
        changes_.include(change);
        column_factors_.include(factor);
    }

    // Mirrors scale_column, but a row's elements are divided by its factor. Elements 1 and 9 have
    // the mean 3, so the factor is tripled and the elements become 1/3 and 3.
    void scale_row(int row) {
        const int slack = XMI.LJNSTR + row;
        if (XMI.LW(slack) != scaled) return;
        Range sizes{XMI.RTMAXJ, XMI.RTMINJ};
        bool counted = false;
        for (const int p : row_elements(XMI, row)) {
            // LJNR leads from a position in the row-wise order to the element's place in the
            // column-wise order, which AMAT follows.
            const double size = XMI.AMAT(XMI.LJNR(p));
            if (size == 0.0 || XMI.LW(XMI.RCNU(p)) == not_scaled) continue;
            sizes.include(size);
            counted = true;
        }
        if (!counted) return;

        const double factor = limited_factor(XMI, XMI.CSCL(slack) * std::sqrt(sizes.lowest * sizes.highest));
        const double change = XMI.CSCL(slack) / factor;
        XMI.CSCL(slack) = factor;
        for (const int p : row_elements(XMI, row)) XMI.AMAT(XMI.LJNR(p)) *= change;
        changes_.include(change);
        row_factors_.include(factor);
    }

    void trace_column_pass() {
        to_document(XMI, Spacing::line, "After CS Minfac=", E(15, 4, changes_.lowest),
                    " Maxfac=", E(15, 4, changes_.highest));
        trace_column_factors();
        if (XMI.LOSCAL > 2) {
            trace_columns_with(column_factors_.highest, " has cscl=max=");
            trace_columns_with(column_factors_.lowest, " has cscl=min=");
        }
        Xojdst(XMI, XMI.AMAT);
    }

    void trace_iteration(int iteration) {
        to_document(XMI, Spacing::line, "Iter=", I(3, iteration), " Minfac=", E(15, 4, changes_.lowest),
                    " Maxfac=", E(15, 4, changes_.highest));
        trace_column_factors();
        to_document(XMI, Spacing::line, "        MinRC =", E(15, 4, row_factors_.lowest),
                    " MaxRC =", E(15, 4, row_factors_.highest));
        if (XMI.LOSCAL > 2) {
            trace_rows_with(row_factors_.highest, " has Ccnt=max=");
            trace_rows_with(row_factors_.lowest, " has Ccnt=min=");
        }
        if (XMI.LOSCAL > 1) Xojdst(XMI, XMI.AMAT);
    }

    void trace_column_factors() {
        to_document(XMI, Spacing::line, "        MinCC =", E(15, 4, column_factors_.lowest),
                    " MaxCC =", E(15, 4, column_factors_.highest));
    }

    void trace_columns_with(double factor, const char* label) {
        for (int column = 1; column <= XMI.LJNSTR; ++column) {
            // An exact comparison works because the range holds the factor just as it was stored
            // in CSCL.
            if (XMI.CSCL(column) != factor) continue;
            to_document(XMI, Spacing::line, "Column", column, label, factor);
            for (const int k : column_elements(XMI, column)) {
                to_document(XMI, Spacing::line, XMI.RNUM(k), XMI.LW(XMI.LJNSTR + XMI.RNUM(k)), XMI.AMAT(k));
            }
        }
    }

    void trace_rows_with(double factor, const char* label) {
        for (int step = XMI.LKPPTR + 1; step <= XMI.LJNROW; ++step) {
            const int row = XMI.RNTO(step);
            if (XMI.LW(XMI.LJNSTR + row) != scaled || XMI.CSCL(XMI.LJNSTR + row) != factor) continue;
            to_document(XMI, Spacing::line, "Row", row, label, factor);
            for (const int p : row_elements(XMI, row)) {
                to_document(XMI, Spacing::line, XMI.RCNU(p), XMI.LW(XMI.RCNU(p)), XMI.AMAT(XMI.LJNR(p)));
            }
        }
    }

    Xolner_Model_Information& XMI;
    // Of the current iteration.
    Range changes_{};
    Range column_factors_{};
    Range row_factors_{};
};

// The largest-terms methods

/// Scales each variable by its own size, and each row by its largest term, right-hand side or slack.
void Xosclt(Xolner_Model_Information& XMI) {
    const int n = XMI.LJNSTR;
    // With a right-hand side of 10, a slack of 3 and one term of 4 * 5 = 20, the row gets the size
    // 20. The element 4, with a column factor of 5, then scales to 4 * 5 / 20 = 1.
    for (int row = 1; row <= XMI.LJNROW; ++row) XMI.RWSZ(row) = std::max(std::abs(XMI.RHSV(row)), XMI.XUNS(n + row));
    for (int column = 1; column <= n; ++column) {
        for (const int k : column_elements(XMI, column)) {
            double& row_size = XMI.RWSZ(XMI.RNUM(k));
            row_size = std::max(row_size, XMI.AMAT(k) * XMI.XUNS(column));
        }
    }
    if (XMI.LOSCAL > 2) {
        to_document(XMI, Spacing::line, "The largest terms in each row:");
        Xopvrl(XMI, XMI.RWSZ);
    }

    for (int step = XMI.LKPPTR + 1; step <= XMI.LJNROW; ++step) {
        const int row = XMI.RNTO(step);
        if (XMI.LW(n + row) != scaled) continue;
        XMI.RWSZ(row) = limited_factor(XMI, XMI.RWSZ(row));
        XMI.CSCL(n + row) = XMI.RWSZ(row);
    }
    for (int column = 1; column <= n; ++column) {
        if (XMI.LW(column) != not_scaled) XMI.CSCL(column) = limited_factor(XMI, XMI.XUNS(column));
    }
}

void trace_factors(Xolner_Model_Information& XMI, const char* title) {
    if (XMI.LOSCAL <= 2) return;
    to_document(XMI, Spacing::line, title);
    Xopvrl(XMI, XMI.CSCL);
}

// Putting 0.5 in place of the fraction that frexp finds, which is at least 0.5 and below 1, leaves
// the largest power of two not above the factor. So 6 = 0.75 * 2^3 becomes 0.5 * 2^3 = 4, and 4
// stays 4. As this follows the limiting, a factor at RTMINS can end below it, unless RTMINS is
// itself a power of two.
void round_down_to_powers_of_two(Xolner_Model_Information& XMI) {
    trace_factors(XMI, "The unrounded scale factors:");
    for (int j = 1; j <= XMI.LJNCOL; ++j) {
        if (XMI.LW(j) == not_scaled) continue;
        int exponent = 0;
        std::frexp(XMI.CSCL(j), &exponent);
        XMI.CSCL(j) = std::ldexp(0.5, exponent);
    }
    trace_factors(XMI, "The rounded scale factors:");
}

// Conversion to the new factors; `ratio` is the new factor of each variable over the old

void convert_point(Xolner_Model_Information& XMI, const Real_Vector& ratio) {
    const auto convert_bounds = [&XMI](double& lower, double& upper, double divisor) {
        // Both tests read both bounds, so they are decided before either bound is divided. A bound
        // whose test says no keeps its value.
        const bool scale_lower = scales_lower_bound(XMI, lower, upper);
        if (scales_upper_bound(XMI, lower, upper)) upper /= divisor;
        if (scale_lower) lower /= divisor;
    };
    for (int j = 1; j <= XMI.LJNCOL; ++j) {
        XMI.XSOL(j) /= ratio(j);
        convert_bounds(XMI.XMIN(j), XMI.XMAX(j), ratio(j));
    }
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const double row_ratio = ratio(XMI.LJNSTR + row);
        convert_bounds(XMI.OMIN(row), XMI.OMAX(row), row_ratio);
        // UM goes the opposite way to the residuals, so the product of a row's UM and GRES is
        // unchanged: 3 * 8 with a ratio of 2 becomes 6 * 4.
        XMI.UM(row) *= row_ratio;
        XMI.GRES(row) /= row_ratio;
        XMI.GRSL(row) /= row_ratio;
    }
}

// Has to run after convert_point, since the measures must come from the converted residuals.
void renew_residual_measures(Xolner_Model_Information& XMI) {
    const auto trace = [&XMI](const char* label) {
        if (XMI.LOSCAL <= 0) return;
        to_document(XMI, Spacing::line, label, E(12, 6, XMI.RVGLCM), " RVGMAX=", E(12, 6, XMI.RVGMAX),
                    " and RVOBJO=", E(13, 6, XMI.RVOBJO));
    };
    trace("Before scaling. RVGLCM=");
    measure_residuals(XMI);
    if (XMI.LJPHAS == Phase::newton) XMI.RVOBJO = Xorwvi(XMI);
    trace("After  scaling. RVGLCM=");
}

void convert_gradient_and_direction(Xolner_Model_Information& XMI, const Real_Vector& ratio) {
    const auto trace = [&XMI](const char* label) {
        if (XMI.LOSCAL <= 0) return;
        to_document(XMI, Spacing::line, label, XMI.RVSLOP, " RVDIRM=", XMI.RVDIRM);
        to_document(XMI, Spacing::line, "    RVRGRM=", XMI.RVRGRM);
    };
    trace("Old RVSLOP=");
    // A derivative by a scaled variable grows with the variable's factor, so it is multiplied
    // where the point is divided. All LJNSTR entries are converted, while the measures below take
    // only the superbasics, the first LKNSUP.
    for (int k = 1; k <= XMI.LJNSTR; ++k) {
        XMI.RGRA(k) *= ratio(XMI.RGFR(k));
        XMI.RGLD(k) *= ratio(XMI.RGFR(k));
    }
    // The entries have different ratios, so no single factor could convert these measures, and
    // they are built anew.
    XMI.RVSLOP = XMI.RVDIRM = XMI.RVRGRM = XMI.RVRGSQ = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        XMI.DIR(k) *= ratio(XMI.RGFR(k));
        XMI.RVSLOP += XMI.DIR(k) * XMI.RGRA(k);
        XMI.RVDIRM = std::max(XMI.RVDIRM, std::abs(XMI.DIR(k)));
        XMI.RVRGRM = std::max(XMI.RVRGRM, std::abs(XMI.RGRA(k)));
        XMI.RVRGSQ += square(XMI.RGRA(k));
    }
    trace("New RVSLOP=");
}

// RHES is packed by columns, so the running index meets (1,1), (1,2), (2,2), (1,3) in turn. Each
// element takes its column's ratio only, as suits a triangular factor: the product of its
// transpose with itself then gains the ratios of both variables.
void convert_reduced_hessian(Xolner_Model_Information& XMI, const Real_Vector& ratio) {
    if (XMI.LOSCAL > 0) to_document(XMI, Spacing::line, "Xoscal: Scaling Hessian");
    int element = 0;
    for (int column = 1; column <= XMI.LKNSUP; ++column) {
        const double column_ratio = ratio(XMI.RGFR(column));
        for (int row = 1; row <= column; ++row) XMI.RHES(++element) *= column_ratio;
    }
}

// An element of 3 with a column ratio of 2 and a row ratio of 4 becomes 1.5. RJAC is the row-wise
// copy of JACE and is refilled last, or the two would be in different units.
void convert_jacobian(Xolner_Model_Information& XMI, const Real_Vector& ratio) {
    const View<double> elements = XMI.JACE.write();
    for (int column = 1; column <= XMI.LJNSTR; ++column) {
        for (const int k : column_elements(XMI, column)) {
            elements(k) = elements(k) * ratio(column) / ratio(XMI.LJNSTR + XMI.RNUM(k));
        }
    }
    for (int p = 1; p < XMI.STLR(XMI.LJNROW + 1); ++p) XMI.RJAC(p) = XMI.JACE(XMI.LJNR(p));
}

/// Converts from the factors in OSCL, which is overwritten, to those in CSCL.
void convert_to_new_factors(Xolner_Model_Information& XMI) {
    Real_Vector& ratio = XMI.OSCL;
    for (int j = 1; j <= XMI.LJNCOL; ++j) ratio(j) = XMI.CSCL(j) / XMI.OSCL(j);

    convert_point(XMI, ratio);
    renew_residual_measures(XMI);
    const bool has_gradient = XMI.LJPHAS != Phase::newton && XMI.LMSMOD != Mode::feasibility && !XMI.LSRGOD;
    if (has_gradient) convert_gradient_and_direction(XMI, ratio);
    const bool has_hessian = !XMI.LSNOHS && is_second_order(XMI.LMSMOD);
    if (has_hessian && XMI.LJRAGE > 1) convert_reduced_hessian(XMI, ratio);
    convert_jacobian(XMI, ratio);
}

}  // namespace

void Xoscal(Xolner_Model_Information& XMI) {
    const Stopwatch stopwatch(XMI, XMI.LOSCAL > 0 || XMI.LOINVL > 0);
    XMI.RVSOBJ = XMI.CSCL(XMI.LJOBJC);

    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.OSCL, XMI.LJNCOL);
    // The factors and the scaled data are still untouched here, so the old scaling stays in force.
    if (!XMI.LSSPAC || XMI.failed()) return;
    Xorcop(XMI, XMI.CSCL, XMI.OSCL);

    // Has to precede load_variable_sizes, which resets factors that this step reads.
    load_element_sizes(XMI);
    load_variable_sizes(XMI);
    choose_participants(XMI);
    if (XMI.LMSCAL == geometric_mean) {
        Geometric_Scaling(XMI).run();
    } else {
        Xosclt(XMI);
    }
    round_down_to_powers_of_two(XMI);
    convert_to_new_factors(XMI);
    temporaries.remove();
    Xonwtl(XMI);

    // Geometric factors come from the Jacobian's elements, which are constant when the constraints
    // are linear. The other methods also read the sizes of the variables, so they are not turned
    // off.
    if (XMI.LSLINR && XMI.LMSCAL == geometric_mean) {
        to_document(XMI, Spacing::line, "The constraints are linear. Turn additional scaling off.");
        XMI.LFSCAL = XMI.Integer_Limit;
    }
    // The column norms and the pivot row are in the old units.
    XMI.LSANIN = true;
    forget_pivot_row(XMI);
    XMI.LKSCAL = 0;
    // During the scaling XUNS held sizes; it now gets the signed values in the caller's units.
    for (int j = 1; j <= XMI.LJNCOL; ++j) XMI.XUNS(j) = XMI.XSOL(j) * XMI.CSCL(j);
    XMI.RVSOBJ = XMI.CSCL(XMI.LJOBJC);

    if (XMI.LOSCAL > 1) Xojdst(XMI, XMI.JACE);
    stopwatch.report("Time in Xoscal:");
}

}  // namespace xolner
