/*
 * Prints the factor, damps its scale and formats numbers for the document. The first two walk the
 * packed columns of RHES up to LKNSUP and do nothing while LSNOHS is set.
 */
#include "secondorder/reduced_hessian_tools.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "messages/line_store.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/reduced_hessian.hpp"

namespace xolner {

void Print_Rhes(Xolner_Model_Information& XMI) {
    constexpr int elements_per_line = 7;
    if (XMI.LSNOHS || is_first_order(XMI.LMSMOD)) return;

    to_document(XMI, Spacing::line, " The Cholesky factor of the estimated Hessian:");
    if (XMI.LKNSUP < 1) to_document(XMI, Spacing::line, " Empty");
    for (int column = 1; column <= XMI.LKNSUP; ++column) {
        std::string line = format_text(I(5, column));
        for (int row = 1; row <= column; ++row) {
            line += format_text(E(18, 10, XMI.RHES(packed_index(row, column))));
            // A column of 9 elements takes two lines, of 7 and 2; one of exactly 7 is written
            // once, as both conditions hold together.
            if (row % elements_per_line == 0 || row == column) {
                to_document(XMI, Spacing::line, line);
                line = format_text(X(5));
            }
        }
    }
}

void Scale_Rhes(Xolner_Model_Information& XMI) {
    if (XMI.LSNOHS) return;
    if (XMI.LORHES > 0) to_document(XMI, Spacing::line, "Scaling Hessian");

    for (int column = 1; column <= XMI.LKNSUP; ++column) {
        double& diagonal = XMI.RHES(packed_index(column, column));
        double above = 0.0;
        for (int row = 1; row < column; ++row) above += square(XMI.RHES(packed_index(row, column)));
        const double old_square = square(diagonal) + above;
        const double new_square = std::sqrt(old_square);

        // Replaces H(j, j) by its square root, with at most half of that from above the diagonal,
        // so the new diagonal cannot vanish. Column (3, 4) has square 25, which becomes 5: the 9
        // above shrinks to 0.9, and the diagonal to the root of 4.1.
        const double factor = std::sqrt(0.5 * new_square / old_square);
        for (int row = 1; row < column; ++row) XMI.RHES(packed_index(row, column)) *= factor;
        const double size = std::sqrt(new_square - 0.5 * above * new_square / old_square);
        diagonal = diagonal < 0.0 ? -size : size;
    }
}

std::string with_fractional_mantissa(double value) {
    std::string text = format_text(E(17, 9, 10.0 * value));
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return ' ' + text;
    // The tenfold value supplies the exponent for the shifted point: 2.5 is formatted as
    // 2.500000000E+01 and becomes 0.2500000000E+01.
    std::swap(text[point - 1], text[point]);
    return text.insert(point - 1, 1, '0');
}

}  // namespace xolner
