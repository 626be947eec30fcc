/*
 * Takes variables out of the superbasic set by moving them within the free list, whose first
 * LKNSUP entries are superbasic and whose first LKNNFX are free. Xodlc1 finds the critical
 * variable's position for Xodlcl, which updates the factor, reorders the list and lowers LKNSUP; a
 * fixed variable goes on to Xosbrm, which lowers LKNNFX. List and factor must change together,
 * because column k of RHES belongs to RGFR(k).
 */
#include "secondorder/superbasic_removal.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "basis/free_list.hpp"
#include "basis/reduced_gradient.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/kernel_timer.hpp"
#include "secondorder/reduced_hessian.hpp"

namespace xolner {
namespace {

/// Moves the columns after `position` one place forward. Each then has one element below the diagonal, which is
/// reflected into the row above it.
void delete_factor_column(View<double> R, int position, int n) {
    for (int column = position + 1; column <= n; ++column) {
        const int diagonal = packed_index(column, column);
        const double norm = std::sqrt(square(R(diagonal - 1)) + square(R(diagonal)));
        // Turns the pair above and on the old diagonal, say 3 and 4, into 5 and 0. The norm must
        // not be zero, which a nonzero diagonal ensures.
        const Reflection reflection{R(diagonal - 1) / norm, R(diagonal) / norm};
        R(diagonal - 1) = norm;
        // Later columns need the same reflection, or the product R'*R of the remaining columns
        // would change.
        for (int later = column + 1; later <= n; ++later) {
            const int element = packed_index(column, later);
            reflection.apply(R(element - 1), R(element));
        }
        const int from = packed_index(0, column);
        const int to = packed_index(0, column - 1);
        for (int row = 1; row < column; ++row) R(to + row) = R(from + row);
    }
}

void swap_list_entries(Xolner_Model_Information& XMI, int first, int second) {
    swap_free_entries(XMI, first, second);
    std::swap(XMI.DIR(first), XMI.DIR(second));
}

/// After a degenerate exchange the superbasics that were added last go too.
int remove_with_latest_additions(Xolner_Model_Information& XMI, int position) {
    const int old_count = std::min(XMI.LKNSDR, XMI.LKNSUP);
    if (XMI.LORHES > 0) {
        to_document(XMI, Spacing::line, " Degenerate: Old superbasics=", I(4, old_count), " Total=", I(4, XMI.LKNSUP),
                    " Critical=", I(4, position));
    }
    // Xodlcl needs the position inside the set, so the cut spares it until the removal is done.
    // With 4 old, 7 in all and position 6, LKNSUP goes 6, 5, 4; with position 2 it goes 4, 3.
    XMI.LKNSUP = std::max(old_count, position);
    const int new_position = Xodlcl(XMI, position);
    if (position > old_count) XMI.LKNSUP = old_count;
    return new_position;
}

void report_not_superbasic(Xolner_Model_Information& XMI, int variable) {
    if (is_basic(XMI, variable)) {
        to_document(XMI, Spacing::line, "Xodlc1: Critical variable=", variable, " is basic.");
    }
    if (XMI.LORHES > 0) to_document(XMI, Spacing::line, "Xodlc1: Critical variable=", variable, " is not superbasic.");
}

}  // namespace

int Xodlc1(Xolner_Model_Information& XMI) {
    const int critical = XMI.LJCLCR;
    if (critical == 0) return 0;

    const int position = find_in_free_list(XMI, critical, 1, XMI.LKNSUP);
    if (position == 0) {
        report_not_superbasic(XMI, critical);
        XMI.LKNBAS = basis_change::general;
        return XMI.LKNSUP + 1;
    }

    // With LSTGRN set, a critical variable off its bounds stays superbasic and nothing changes.
    if (XMI.LSTGRN && !is_on_bound(XMI, critical)) return position;
    if (XMI.LORHES > 0) {
        to_document(XMI, Spacing::line, " Xodlcl applied to delete superbasic", I(5, position), " (=column",
                    I(6, critical), ") from the superbasis");
    }
    if (XMI.LSDEGI && XMI.LKNBAS == basis_change::single) return remove_with_latest_additions(XMI, position);
    return Xodlcl(XMI, position);
}

int Xodlcl(Xolner_Model_Information& XMI, int position) {
    const int n = XMI.LKNSUP;
    const bool has_factor = has_hessian_factor(XMI);
    const Kernel_Timer timer(XMI, XMI.LKCDLC, XMI.RVTDLC, has_factor);
    if (has_factor) delete_factor_column(XMI.RHES, position, n);

    if (has_factor || XMI.LMSMOD == Mode::quasi_newton) {
        // Neighbouring exchanges match the shifted factor columns: removing position 2 from a b c
        // d e gives a c d e b, where one exchange would give a e c d b.
        for (int k = position; k < n; ++k) swap_list_entries(XMI, k, k + 1);  // the others keep their order
    } else {
        swap_list_entries(XMI, position, n);
    }
    XMI.LKNSUP = n - 1;

    const int variable = XMI.RGFR(n);
    if (!is_fixed(XMI, variable)) return n;
    Xosbrm(XMI, n);
    // Xosbrm put the variable at the old LKNNFX and then lowered that count, so it stands just
    // past it.
    return XMI.LKNNFX + 1;
}

void Xosbrm(Xolner_Model_Information& XMI, int position) {
    // The status is set first, because after the exchange RGFR(position) may name another
    // variable.
    XMI.BASC(XMI.RGFR(position)) = status::fixed;
    swap_list_entries(XMI, position, XMI.LKNNFX);
    --XMI.LKNNFX;
}

}  // namespace xolner
