/*
 * Keeps part of a matrix factorized while new pivots are taken, leaving the rest of the block out
 * of date by Npiv - Npused pivots. A pivot's column and row are brought up to date with
 * update_column and update_row, and the remaining columns catch up together in
 * apply_delayed_pivots. Finished rows and multipliers are then copied to the U and L storage under
 * basis row and column numbers.
 */
#include "lu/work_matrix.hpp"

#include <array>
#include <cstddef>
#include <utility>

#include "lu/pivot_steps.hpp"

namespace xolner::lu {
namespace {

/// The product of a row of multipliers, `stride` apart, with a piece of a column of U, summed from left to right.
template <std::size_t... l>
double unrolled_product(const double* multipliers, std::ptrdiff_t stride, const std::array<double, sizeof...(l)>& u,
                        std::index_sequence<l...>) {
    // Adding with a left fold fixes the rounding order, and needs at least one index in the pack.
    return (... + (multipliers[static_cast<std::ptrdiff_t>(l) * stride] * u[l]));
}

}  // namespace

// Npiv must already count this pivot, which must be nonzero. The loop starts below the diagonal,
// so the pivot itself stays for U.
void Work_Matrix::form_multipliers() {
    const Work_Matrix& a = *this;
    const double pivot = a(Npiv, Npiv);
    for (int i = Npiv + 1; i <= XMI.LJPIVC; ++i) a(i, Npiv) /= pivot;
}

void Work_Matrix::Block_Updt() {
    if (Npiv == Npused + XMI.LFBLCK) apply_delayed_pivots();
}

void Work_Matrix::apply_delayed_pivots() {
    // Npused may move only after the update, because update_columns takes the number of pending
    // pivots from Npiv - Npused.
    update_columns(Npiv + 1, XMI.LJPIVR);
    Npused = Npiv;
}

void Work_Matrix::update_column(int j) {
    // Npused stays put, so a later full update would subtract the same pivots again if column j
    // still lay right of Npiv.
    update_columns(j, j);
}

/// LFBLCK is at most 8. Each number of delayed pivots has its own loop, which passes over the columns just once.
void Work_Matrix::update_columns(int first, int last) {
    switch (Npiv - Npused) {
        case 1: return update_columns_by<1>(first, last);
        case 2: return update_columns_by<2>(first, last);
        case 3: return update_columns_by<3>(first, last);
        case 4: return update_columns_by<4>(first, last);
        case 5: return update_columns_by<5>(first, last);
        case 6: return update_columns_by<6>(first, last);
        case 7: return update_columns_by<7>(first, last);
        case 8: return update_columns_by<8>(first, last);
        default: return;
    }
}

template <int pivots>
void Work_Matrix::update_columns_by(int first, int last) {
    const Work_Matrix& a = *this;
    const int rows = XMI.LJPIVC;
    // With Npused = 2 and Npiv = 4, element (7, j) loses a(7, 3) * a(3, j) + a(7, 4) * a(4, j).
    // The pointer starts at row 1, hence i - 1, and a stride of Mr leads to the next multiplier in
    // the row.
    const double* const multipliers = &a(1, Npused + 1);
    for (int j = first; j <= last; ++j) {
        std::array<double, pivots> u;
        for (int l = 0; l < pivots; ++l) u[l] = a(Npused + 1 + l, j);
        for (int i = Npiv + 1; i <= rows; ++i) {
            a(i, j) -= unrolled_product(multipliers + (i - 1), Mr, u, std::make_index_sequence<pivots>{});
        }
    }
}

void Work_Matrix::update_row(int i, int last_column) {
    const Work_Matrix& a = *this;
    if (Npused + 1 >= i) return;
    for (int j = i + 1; j <= last_column; ++j) {
        double sum = 0.0;
        // Rows l above i must already be up to date. With Npused = 2 and i = 5, l is 3 and 4.
        for (int l = Npused + 1; l < i; ++l) sum += a(i, l) * a(l, j);
        a(i, j) -= sum;
    }
}

void Work_Matrix::swap_rows(int one, int other) {
    const Work_Matrix& a = *this;
    if (one == other) return;
    std::swap(XMI.LISR(one), XMI.LISR(other));
    XMI.HLP1(XMI.LISR(one)) = one;
    XMI.HLP1(XMI.LISR(other)) = other;
    // Starting at column 1 moves the stored multipliers along with their rows.
    for (int j = 1; j <= XMI.LJPIVR; ++j) std::swap(a(one, j), a(other, j));
}

int Work_Matrix::store_u_rows() const {
    const Work_Matrix& a = *this;
    const int old_lowest = XMI.LKLUF;
    for (int k = 1; k <= Npiv; ++k) {
        const int end = XMI.LKLUF;
        // U grows downwards, so going from right to left puts the pivot at the row's lowest index,
        // where RSTR points. From LKLUF = 100, a pivot and two kept elements fill 99, 98 and 97,
        // giving RSTR 97 and RLEN 3.
        for (int j = XMI.LJPIVR; j >= k; --j) {
            // An acceptable pivot can be below the drop tolerance of its column.
            if (j > k && should_drop(XMI, a(k, j), XMI.LISC(j))) continue;
            --XMI.LKLUF;
            XMI.IC(XMI.LKLUF) = XMI.LISC(j);
            XMI.AMAT(XMI.LKLUF) = a(k, j);
        }
        XMI.RSTR(XMI.LISR(k)) = XMI.LKLUF;
        XMI.RLEN(XMI.LISR(k)) = end - XMI.LKLUF;
    }
    return old_lowest - XMI.LKLUF;
}

int Work_Matrix::store_l_column(int k) const {
    const int old_end = XMI.LKLFIL;
    for (int i = k + 1; i <= XMI.LJPIVC; ++i) store_multiplier(XMI, XMI.LISR(k), XMI.LISR(i), (*this)(i, k));
    if (XMI.LKLFIL > old_end) close_l_column(XMI);
    return XMI.LKLFIL - old_end;
}

void Work_Matrix::clear_markers() const {
    // LISR and LISC must still describe the block here, since they locate the markers to reset.
    for (int i = 1; i <= XMI.LJPIVC; ++i) XMI.HLP1(XMI.LISR(i)) = 0;
    for (int j = 1; j <= XMI.LJPIVR; ++j) XMI.HLP3(XMI.LISC(j)) = 0;
}

}  // namespace xolner::lu
