/*
 * Formats residuals, single rows and Jacobian sizes as text lines in the document. The residual
 * summary prints totals already stored in the record, and at higher print levels searches the
 * remaining rows for the worst ones and hands these to one of the two row reports. Both row
 * reports scan the whole element list for entries of their row and add up the changes that the
 * variables' moves should make in it. The Jacobian report counts entries in a histogram and, for
 * an unscaled model, uses the scale vector as scratch space before restoring it. Apart from that
 * loan, the code here assigns nothing in the record itself.
 */
#include "model/model_reports.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/vector_printers.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// Rows

bool is_row(const Xolner_Model_Information& XMI, int row) {
    // Row 0 fails this test, so the row reports print nothing when the search for the worst rows
    // found none.
    return row >= 1 && row <= XMI.LJNROW;
}

// The scale vector holds the n columns first and then the rows, hence the offset LJNSTR. RWSZ is
// read only under LSSCAL because define_vectors gives it a length only for a scaled model;
// otherwise 1 is printed.
void write_row_heading(Xolner_Model_Information& XMI, int row, bool with_scale) {
    const std::string scale = with_scale ? format_text(" Scale=", E(15, 8, XMI.CSCL(XMI.LJNSTR + row))) : "";
    to_document(XMI, Spacing::line, "Information about row", I(6, row), ". Residual=", E(17, 10, XMI.GRES(row)),
                " u=", E(17, 10, XMI.UM(row)), scale);
    const std::string relaxation = XMI.LJPHAS < Phase::feasible ? format_text(" Ifsl=", I(2, XMI.IFSL(row))) : "";
    to_document(XMI, Spacing::line, "Rwsz=", E(15, 8, XMI.LSSCAL ? XMI.RWSZ(row) : 1.0), relaxation);
}

// For by_row, looks through CBTO for the position that holds the variable, maps that position to
// its row through RNTO and negates GRSL there. A variable found at no position gets step 0. Xorwif
// does not call this with Row_Step::none, which would be treated like by_row.
double newton_step(const Xolner_Model_Information& XMI, int variable, Row_Step source, View<const double> steps) {
    if (source == Row_Step::by_variable) return steps(variable);
    for (int position = 1; position <= XMI.LJNROW; ++position) {
        if (XMI.CBTO(position) == variable) return -XMI.GRSL(XMI.RNTO(position));
    }
    return 0.0;
}

/// The signed distance from the base point to the bound that `step` leads towards.
double room_for_step(const Xolner_Model_Information& XMI, int variable, double step) {
    if (step > 0.0) return XMI.XMAX(variable) - XMI.X1(variable);
    if (step < 0.0) return XMI.XMIN(variable) - XMI.X1(variable);
    return 0.0;
}

void write_worst_rows(Xolner_Model_Information& XMI, bool labelled) {
    const Largest_Residuals worst = Xomxrs(XMI);
    to_document(XMI, Spacing::line, "Max. Infeasibility=", E(12, 4, worst.residual), " in row",
                I(6, worst.residual_row));
    to_document(XMI, Spacing::line, "Max. Error        =", E(12, 4, worst.error), " in row", I(6, worst.error_row));

    // A labelled report shows the tangent step if Tangent_Flag is set, and otherwise the values
    // alone. A blank label selects by_row whatever the flag says, so GRSL must then hold the
    // current Newton step.
    const auto write_row = [&](int row) {
        if (XMI.Tangent_Flag && labelled) {
            Xorwit(XMI, row, XMI.RVTHE3);
        } else {
            Xorwif(XMI, row, labelled ? Row_Step::none : Row_Step::by_row);
        }
    };
    write_row(worst.residual_row);
    // One row is often worst in both senses, and is then printed once.
    if (worst.error_row != worst.residual_row) write_row(worst.error_row);
}

// Distributions

/// Counts sizes in classes: zero, up to a smallest size of interest, and then one class for each power of ten.
class Size_Histogram {
public:
    static constexpr int classes = 20;

    explicit Size_Histogram(double smallest) : smallest_(smallest) {}

    void add(double size) {
        ++counts_[class_of(size) - 1];
        ++total_;
    }

    int total() const { return total_; }
    int count(int size_class) const { return counts_[size_class - 1]; }
    // The floor of 1 makes an empty histogram print 0 percent instead of dividing by zero.
    double percentage(int size_class) const { return 100.0 * count(size_class) / std::max(total_, 1); }

    /// The limits, count and percentage of a class.
    std::string line(int size_class) const {
        return format_text(E(8, 1, upper_limit(size_class - 1)), E(9, 1, upper_limit(size_class)),
                           I(6, count(size_class)), F(6, 1, percentage(size_class)));
    }

private:
    // Classes count from 1. Zero is taken out first because its logarithm is not finite, and a
    // size that is not a number passes both comparisons and is put in the last class.
    int class_of(double size) const {
        if (size == 0.0) return 1;
        if (size <= smallest_) return 2;
        const double size_class = std::log10(size / smallest_) + 2.501f;
        return std::isnan(size_class) ? classes : project(to_integer(size_class), 2, classes);
    }

    // Class 1 ends at 0, class 2 at the smallest size, and each later class ten times higher. With
    // a smallest size of 1e-6, class 3 is printed as 1e-6 to 1e-5 and class 20 ends at 1e12.
    double upper_limit(int size_class) const {
        return size_class < 2 ? 0.0 : smallest_ * std::pow(10.0, size_class - 2);
    }

    double smallest_;
    std::array<int, classes> counts_{};
    int total_ = 0;
};

void write_element_sizes(Xolner_Model_Information& XMI, View<const double> jacobian, int elements) {
    Size_Histogram all(XMI.RTMINJ);
    Size_Histogram marked(XMI.RTMINJ);
    for (int k = 1; k <= elements; ++k) {
        const double size = std::abs(jacobian(k));
        all.add(size);
        // An entry joins the second count only if both its column and its row are flagged; the row
        // flags follow the n column flags in LW.
        if (XMI.LW(XMI.CNUM(k)) != 0 && XMI.LW(XMI.LJNSTR + XMI.RNUM(k)) != 0) marked.add(size);
    }

    to_document(XMI, Spacing::blank_before, " Distribution of Jacobian sizes:");
    to_document(XMI, Spacing::line, "  From       To   Number   %   Exc.Tr.  %");
    for (int size_class = 1; size_class <= Size_Histogram::classes; ++size_class) {
        to_document(XMI, Spacing::line, all.line(size_class), I(7, marked.count(size_class)),
                    F(6, 1, marked.percentage(size_class)));
    }
    to_document(XMI, Spacing::line, "Total elements", I(9, elements), X(6), I(7, marked.total()));
}

void write_maxima(Xolner_Model_Information& XMI, const char* title, const Real_Vector& maxima, int first, int last) {
    Size_Histogram histogram(/*smallest=*/1.0e-6);
    for (int j = first; j <= last; ++j) histogram.add(maxima(j));

    to_document(XMI, Spacing::blank_before, title);
    to_document(XMI, Spacing::line, "  From       To   Number   %");
    for (int size_class = 1; size_class <= Size_Histogram::classes; ++size_class) {
        to_document(XMI, Spacing::line, histogram.line(size_class));
    }
}

}  // namespace

Largest_Residuals Xomxrs(const Xolner_Model_Information& XMI) {
    Largest_Residuals worst;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        // The search starts from -1, so a row is named even if all residuals are zero. A residual
        // that is not a number fails the comparison and is passed over.
        if (const double residual = std::abs(XMI.GRES(row)); residual > worst.residual) {
            worst.residual = residual;
            worst.residual_row = row;
        }
        if (const double error = std::abs(XMI.GRES(row) * XMI.UM(row)); error > worst.error) {
            worst.error = error;
            worst.error_row = row;
        }
    }
    return worst;
}

// RVGLCM and RVGMAX are printed as they stand, so measure_residuals must have run for the present
// point. The worst rows, by contrast, are searched afresh in GRES.
void Xoresr(Xolner_Model_Information& XMI, std::string_view label, double objective_error) {
    to_document(XMI, Spacing::line, A(7, label), " sum of absolute residuals=", E(20, 10, XMI.RVGLCM));
    to_document(XMI, Spacing::line, A(7, label), " maximal residual=", E(29, 10, XMI.RVGMAX),
                " Feas=", L(2, XMI.RVGMAX <= XMI.RTNEW));
    to_document(XMI, Spacing::line, "and estimated error in objective:", E(21, 10, objective_error),
                " Feas=", L(2, std::abs(objective_error) <= XMI.RTOBJT));
    if (XMI.LONEWT > 3) write_worst_rows(XMI, !trim_right(label).empty());
    if (XMI.LONEWT > 4) Xopvrl(XMI, XMI.GRES);
}

void Xorwif(Xolner_Model_Information& XMI, int row, Row_Step source, View<const double> steps) {
    if (!is_row(XMI, row)) return;
    write_row_heading(XMI, row, XMI.LSSCAL);
    to_document(XMI, Spacing::line, "   col bs nl      Jac               Xsol               Dx             Dxbnd",
                XMI.LSSCAL ? "          Scale" : "");

    double expected = 0.0;
    double projected = 0.0;
    double absolute_sum = 0.0;
    // Entries are not looked up by row here, so each report costs a pass over all elements.
    for (int k = 1; k <= XMI.CNUM.length(); ++k) {
        if (XMI.RNUM(k) != row) continue;
        const int j = XMI.CNUM(k);
        std::string line = format_text(I(6, j), L(2, is_basic(XMI, j)), L(3, is_nonlinear_element(XMI, k)),
                                       E(16, 8, XMI.JACE(k)), E(20, 12, XMI.XSOL(j)));
        // Only basic variables have a Newton step; the line of any other variable ends after its
        // value, and it adds nothing to the sums.
        if (source != Row_Step::none && is_basic(XMI, j)) {
            const double step = newton_step(XMI, j, source, steps);
            const double room = room_for_step(XMI, j, step);
            expected += step * XMI.JACE(k);
            absolute_sum += std::abs(step * XMI.JACE(k));
            // Cuts the step off at the bound it leads towards. With a step of 5, room for 3 and a
            // derivative of 2, the expected change grows by 10 but the projected one by 6.
            projected += (step > 0.0 ? std::min(step, room) : std::max(step, room)) * XMI.JACE(k);
            line += format_text(E(16, 8, step), E(16, 8, room), XMI.LSSCAL ? E(16, 8, XMI.CSCL(j)) : X(0));
        }
        to_document(XMI, Spacing::line, line);
    }
    if (source == Row_Step::none) return;
    to_document(XMI, Spacing::line, "Expected change=", E(18, 8, expected), " Projected=", E(18, 8, projected));
    // A ratio near 0 shows that the terms cancel: terms 5 and -4 give 1 / 9, about 0.11. The floor
    // 1e-30 yields 0 when no variable moves.
    to_document(XMI, Spacing::line, "Absolute sum   =", E(18, 8, absolute_sum),
                " Exp./Abss=", E(18, 8, std::abs(expected) / std::max(absolute_sum, 1.0e-30)));
}

void Xorwit(Xolner_Model_Information& XMI, int row, double step_length) {
    if (!is_row(XMI, row)) return;
    write_row_heading(XMI, row, /*with_scale=*/false);
    to_document(
        XMI, Spacing::line,
        "   col bs nl      Jac               Xbas              Xsol             Tang              Min              Max");

    double tangent_change = 0.0;
    double step_change = 0.0;
    for (int k = 1; k <= XMI.CNUM.length(); ++k) {
        if (XMI.RNUM(k) != row) continue;
        const int j = XMI.CNUM(k);
        const bool moves = is_basic(XMI, j) || is_superbasic(XMI, j);
        // X2 is used only for basic and superbasic variables; any other counts as standing still
        // along the tangent.
        const double tangent = moves ? XMI.X2(j) : 0.0;
        tangent_change += tangent * XMI.JACE(k);
        // Uses the actual move from the base point, for nonbasic variables too. The tangent sum is
        // not multiplied by the step length: with derivative 2, tangent 3 and length 0.5, a move
        // exactly along the tangent gives 6 there and 3 here.
        step_change += (XMI.XSOL(j) - XMI.X1(j)) * XMI.JACE(k);

        const char* const kind = is_basic(XMI, j) ? "B" : moves ? "S" : "N";
        to_document(XMI, Spacing::line, I(6, j), X(1), kind, X(2), is_nonlinear_element(XMI, k) ? "N" : "L",
                    E(16, 8, XMI.JACE(k)), E(20, 12, XMI.X1(j)), E(16, 8, XMI.XSOL(j)), E(16, 8, tangent),
                    E(16, 8, XMI.XMIN(j)), E(16, 8, XMI.XMAX(j)));
    }
    to_document(XMI, Spacing::line, "Steplength                  =", E(18, 8, step_length));
    to_document(XMI, Spacing::line, "Expected change from tangent=", E(18, 8, tangent_change));
    to_document(XMI, Spacing::line, "Expected change from delta X=", E(18, 8, step_change));
}

void Xojdst(Xolner_Model_Information& XMI, View<const double> jacobian) {
    const int n = XMI.LJNSTR;
    const int elements = structural_element_count(XMI);
    write_element_sizes(XMI, jacobian, elements);
    // In a scaled model CSCL holds real factors that must not be overwritten, and a vector shorter
    // than n + m has no room for the maxima.
    if (XMI.LSSCAL || XMI.CSCL.length() < XMI.LJNCOL) return;

    // The factors of an unscaled model are all 1, so their vector can be borrowed.
    Real_Vector& maxima = XMI.CSCL;
    maxima.fill(0.0, XMI.LJNCOL);
    for (int k = 1; k <= elements; ++k) {
        // One pass serves both reports: with n = 3, an entry in column 1 and row 2 updates places
        // 1 and 5. An entry that is not a number leaves the maxima as they are.
        for (const int j : {XMI.CNUM(k), n + XMI.RNUM(k)}) maxima(j) = std::max(maxima(j), std::abs(jacobian(k)));
    }
    write_maxima(XMI, " Distribution of maximum Jacobian in each row:", maxima, n + 1, XMI.LJNCOL);
    write_maxima(XMI, " Distribution of maximum Jacobian in each column:", maxima, 1, n);
    // Gives the borrowed vector its ones back. A return added between the first fill and this one
    // would leave maxima behind as scale factors.
    maxima.fill(1.0, XMI.LJNCOL);
}

}  // namespace xolner
