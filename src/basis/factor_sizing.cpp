/*
 * Decides how long the vectors for the factors must be, and grows them. Before an attempt,
 * prepare_attempt judges by the last factors and the elements of the basis. When the elimination
 * runs short, extend_for_bump extrapolates from the steps done, grows the groups and moves U to
 * the new end. Each growth passes through room_for, which keeps a reserve free for the work
 * vectors of the bump, and then through grow. Lack of memory is reported by a false result
 * together with a cleared LSSPAC.
 */
#include "basis/factor_sizing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

/// Up to this order the L file is kept to little more than a full triangle.
constexpr int largest_order_with_l_cap = 32000;
constexpr int least_dense_order = 17;

/// A growth is at least this large, so that a vector is not grown again and again.
int least_increase(const Xolner_Model_Information& XMI, const Any_Vector& vector) {
    return std::max(vector.length() / 4, XMI.LJNROW);
}

}  // namespace

// The 1 keeps lengths that are derived from the order positive when no rows are left for the bump.
int largest_bump_order(const Xolner_Model_Information& XMI) {
    return std::max(1, XMI.LJNROW - XMI.LKPPTR);
}

bool Factor_Sizing::prepare_attempt() {
    const std::int64_t m = XMI.LJNROW;
    const std::int64_t bump_order = largest_bump_order(XMI);
    // The reserve must be set before any sizing, as room_for subtracts it from the free space.
    // With 1000 rows, LKPPTR = 200 and LKMARK = 5000, the bump order is 800, which gives 5000 +
    // 1000 + 1600 = 7600 reals and 6400 + 13000 + 5000 + 1 = 24401 integers. The 64-bit operands
    // keep the products from overflowing.
    reserve_ = {.reals = XMI.LKMARK + m + 2 * bump_order, .integers = 8 * bump_order + 13 * m + XMI.LKMARK + 1};
    basis_elements_ = count_basis_elements();
    // Pivot steps start at 1, so the first shortage of an attempt is never taken for a repeated
    // one.
    step_of_last_shortage_ = 0;
    if (XMI.LOINVL > 1 && !found_dense_) trace_space();
    // The first group that does not fit ends the sizing, and the later ones are left as they are.
    return size_update_groups() && size_u_file() && size_l_file();
}

int Factor_Sizing::count_basis_elements() const {
    int count = 0;
    for (int variable = 1; variable <= XMI.LJNCOL; ++variable) {
        if (is_basic(XMI, variable)) count += column_length(XMI, variable);
    }
    return count;
}

bool Factor_Sizing::size_update_groups() {
    // Wants a third more than LKLSTR. With LKLSTR = 300 a length of 401 is enough, while 400 is
    // not and grows by 101. The product is formed in 64 bits because four times a large count can
    // exceed an int.
    if (4 * std::int64_t{XMI.LKLSTR} / 3 < XMI.LSTR.length()) return true;
    const int increase = XMI.LKLSTR / 3 + 1;
    // The answer is only compared with zero; the increase itself is not shortened to the room
    // found.
    if (room_for(increase, {.integers = 1}, "Attempting to increase Lstr by") == 0) return false;
    trace_growth("Increasing Lstr by", XMI.LSTR, increase);
    return grow({&XMI.LSTR}, increase);
}

bool Factor_Sizing::size_u_file() {
    // Expects to need the largest of three lengths. With 6000 basis elements, RVLUFC = 1.5, LKUFIN
    // = 10000 and 1000 rows these are 18000 for the work files, and 17000 and 12000 from the last
    // U, so 18000 is wanted. A present length of 16000 lacks 2000, but least_increase raises the
    // growth to 4000.
    const double work_files = basis_elements_ * std::max(2.0 * XMI.RVLUFC, 2.5);
    const int wanted = to_integer(std::max({1.7 * XMI.LKUFIN, XMI.LKUFIN + 2.0 * XMI.LJNROW, work_files}));
    const int length = XMI.AMAT.length();
    if (wanted <= length) return true;
    const int increase = std::max(wanted - length, least_increase(XMI, XMI.AMAT));
    if (!grow_u_file(increase, "Attempting to increase Bmat by")) return false;

    // After a growth that was cut, the work files must still fit.
    const bool was_cut = XMI.AMAT.length() - length < increase;
    // The estimate contains a margin that can be given up, but 2 * RVLUFC places for each basis
    // element cannot. Clearing LSSPAC here makes the result false although grow_u_file succeeded.
    if (was_cut && XMI.AMAT.length() < 2.0 * XMI.RVLUFC * basis_elements_) XMI.LSSPAC = false;
    return XMI.LSSPAC;
}

bool Factor_Sizing::size_l_file() {
    const double m = XMI.LJNROW;
    double estimate =
        std::max({m + XMI.LKLFIL, static_cast<double>(basis_elements_), XMI.LKLFIN + 2.0 * m, 1.2 * XMI.LKLFIN});
    // A strict triangle of order 100 has 4950 elements, and the cap is about 5940. Larger orders
    // than the constant keep the estimate uncapped.
    if (XMI.LJNROW <= largest_order_with_l_cap) estimate = std::min(estimate, double{0.6f} * m * (m - 1.0));
    const int missing = to_integer(estimate) - XMI.LMAT.length();
    return missing <= 0 || grow_l_file(std::max(missing, least_increase(XMI, XMI.LMAT)));
}

bool Factor_Sizing::extend_for_bump() {
    Wanted_Lengths wanted = estimate_remainder();
    // The exchange stores the present step and returns the one of the previous shortage. If they
    // are equal, the last growth did not get the elimination any further.
    if (std::exchange(step_of_last_shortage_, XMI.LKINDX) == XMI.LKINDX) insist_on_growth(wanted);
    XMI.LKMARK = wanted.m_lists;
    // The shortage that led here is taken as dealt with. The growths below clear the flag again if
    // they fail.
    XMI.LSSPAC = true;
    const int u_length = XMI.AMAT.length();
    const int l_length = XMI.LMAT.length();
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "Current Allocations and New Memory Estimates:");
        to_document(XMI, Spacing::line, "Amat:", u_length, wanted.u_file);
        to_document(XMI, Spacing::line, "Lmat:", l_length, wanted.l_file);
        to_document(XMI, Spacing::line, "Mmat:", XMI.LKMARO, XMI.LKMARK);
    }

    if (wanted.u_file > u_length && !grow_u_file(wanted.u_file - u_length, "Attempting to increase Amat by")) {
        return false;
    }
    if (wanted.l_file > l_length && !grow_l_file(wanted.l_file - l_length)) return false;
    if (XMI.LKMARK > XMI.LKMARO && !grow_m_lists(XMI.LKMARK - XMI.LKMARO)) return false;
    // U is moved only after all groups have grown. When a later group is refused, U and the
    // pointers to it still agree, at the old positions.
    if (XMI.AMAT.length() != u_length) move_u_up(u_length);
    return true;
}

Factor_Sizing::Wanted_Lengths Factor_Sizing::estimate_remainder() {
    int elements = 0;
    for (int column = 1; column <= XMI.LJNROW; ++column) elements += XMI.CLEN(column);
    // Counts the present step as well. With 1000 rows and LKINDX = 901 the order is 100, and 3000
    // elements give a density of 0.3. LKINDX must not exceed the number of rows, or the division
    // has no meaning.
    const int order = XMI.LJNROW - XMI.LKINDX + 1;
    const float density = static_cast<float>(elements / square(order));
    if (XMI.LOINVL > 0) trace_shortage(elements, order, density);

    if (order < least_dense_order || density < 0.9 * XMI.RVDLIM) return estimate_sparse(order, density, elements);
    if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Remaining matrix very dense");
    // Stays set for the life of the object, and keeps later attempts from tracing the space.
    found_dense_ = true;
    return estimate_dense(order);
}

/// Room for two full triangles.
Factor_Sizing::Wanted_Lengths Factor_Sizing::estimate_dense(double order) const {
    const double u_so_far = XMI.AMAT.length() - XMI.LKLUF;
    // For an order of 100 the triangle of U with its diagonal has 5050 elements and the strict one
    // of L 4950. The Markowitz lists get 101 * 101 = 10201 places, but never fewer than they have.
    return {.u_file = to_integer(1.1 * (XMI.LJNROW + u_so_far + XMI.LKROWF + order * (order + 1.0) / 2.0 + 1.0)),
            .l_file = to_integer(XMI.LKLFIL + (order - 1.0) * order / 2.0),
            .m_lists = std::max(to_integer(square(order + 1.0)), XMI.LKMARO)};
}

/// Takes the fill to grow with the square of the part of the bump that is done. Early in a large bump that gives
/// figures far beyond the integers, so they stay real until they have been capped.
Factor_Sizing::Wanted_Lengths Factor_Sizing::estimate_sparse(double order, double density, double elements) const {
    // With 200 rows up to LKFIXR, 1000 in all and LKINDX = 600, half of the bump is done, and the
    // share is 0.25. If L has grown by 1000 elements since LKVFPR, about 1.4 * 1000 / 0.25 = 5600
    // are expected in the end.
    const double done = static_cast<double>(XMI.LKINDX - XMI.LKFIXR) / (XMI.LJNROW - XMI.LKFIXR);
    const double share = static_cast<float>(square(done));

    const double lists = XMI.LKMARO;
    // order * density is the average number of elements in a row. Five in a row give 2 * 25 = 50.
    const double typical_count = std::round(2.0 * square(order * density));
    // If the lists were what ran short, their present length is extrapolated and raised by at
    // least a quarter. Otherwise the peak use LKMMAX is extrapolated, and the length is never
    // reduced.
    const double m_lists = XMI.LSMSPC
                               ? std::max({std::trunc(1.25 * lists) + 1.0, std::round(lists / share), typical_count})
                               : std::max({std::round(XMI.LKMMAX / share), typical_count, lists});

    const double l_file = std::max(XMI.LKVFPR + std::trunc(double{1.4f} * (XMI.LKLFIL - XMI.LKVFPR) / share + 1.0),
                                   XMI.LKLFIL + double{0.7f} * elements);

    const int u_length = XMI.AMAT.length();
    const double base = XMI.LKBMPE - (u_length - XMI.LKLUIN);
    const double u_file = base + double{1.7f} * (elements + (u_length - XMI.LKLUF) - base + 1.0) / share;

    // The caps are multiples of the present lengths, so one call cannot ask for more than that
    // growth. A result below the present length does no harm, since extend_for_bump only grows.
    return {.u_file = to_integer(std::min(XMI.RVSPAC * u_length, u_file)),
            .l_file = to_integer(std::min(XMI.RVSPAC * XMI.LMAT.length(), l_file)),
            .m_lists = to_integer(std::min(4.0 * lists, m_lists))};
}

/// The estimates do not know what a single pivot needs. When they have not got the factorization past a step, the
/// vectors that were short grow whatever they say.
void Factor_Sizing::insist_on_growth(Wanted_Lengths& wanted) const {
    // A length of 8000 with 1000 rows is raised to 10000 at least. A larger estimate is kept.
    const auto raise = [this](int& length, const Any_Vector& vector) {
        length = std::max(length, to_integer(static_cast<double>(vector.length()) + least_increase(XMI, vector)));
    };
    if (XMI.LSLSPC) raise(wanted.l_file, XMI.LMAT);
    if (XMI.LSMSPC) raise(wanted.m_lists, XMI.STMC);
    // With neither flag set, the shortage is put down to the U file.
    if (!XMI.LSLSPC && !XMI.LSMSPC) raise(wanted.u_file, XMI.AMAT);
}

void Factor_Sizing::move_u_up(int old_length) const {
    const int shift = XMI.AMAT.length() - old_length;
    // Runs downwards because the old and new places can overlap; upwards, elements would be
    // overwritten before they were moved. With an old length of 100, LKLUF = 91 and a shift of 20,
    // positions 91 to 100 go to 111 to 120.
    for (int position = old_length; position >= XMI.LKLUF; --position) {
        XMI.AMAT(position + shift) = XMI.AMAT(position);
        XMI.IC(position + shift) = XMI.IC(position);
    }
    // The start of a row does not tell whether it is in U: an empty row of the row file can start at LKLUF.
    for (int step = 1; step < XMI.LKINDX; ++step) XMI.RSTR(XMI.RNTO(step)) += shift;
    XMI.LKLUF += shift;
    XMI.LKLUIN += shift;
}

bool Factor_Sizing::grow_u_file(int increase, const char* refusal) {
    // The counts must match the vectors in the group below: AMAT and BMAT are the reals, the other
    // four the integers.
    increase = room_for(increase, {.reals = 2, .integers = 4}, refusal);
    if (increase == 0) return false;
    trace_growth("Increasing Ir, Ic, Amat, Bmat, C2rp, and R2cp by", XMI.IC, increase);
    return grow({&XMI.IC, &XMI.IR, &XMI.AMAT, &XMI.BMAT, &XMI.R2CP, &XMI.C2RP}, increase);
}

/// Unlike the other groups, the L file gets its whole increase or nothing.
bool Factor_Sizing::grow_l_file(int increase) {
    if (room_for(increase, {.reals = 1, .integers = 2}, "Attempting to increase Lmat by") == 0) return false;
    trace_growth("Increasing Lmat, Lpiv, Lr, and Lc by", XMI.LMAT, increase);
    return grow({&XMI.LMAT, &XMI.LPIV, &XMI.LROW}, increase);
}

bool Factor_Sizing::grow_m_lists(int increase) {
    increase = room_for(increase, {.reals = 1, .integers = 1}, "Attempting to increase Mmat by");
    const bool grown = increase > 0 && grow({&XMI.STMC, &XMI.MMAT}, increase);
    // Set from the real length in every case, because the increase may have been cut or refused
    // and LKMARK was already raised to the wanted value.
    XMI.LKMARK = XMI.STMC.length();
    if (grown && XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Increasing Stmc and Mmat by", increase);
    return grown;
}

/// The part of an increase that fits beside the reserve. A quarter or less is not worth having: that gives 0, and
/// clears LSSPAC.
int Factor_Sizing::room_for(int increase, Type_Counts group, const char* refusal) {
    const int room = Xorlft(XMI, group, reserve_);
    // For an increase of 1000, room for 251 is accepted and returned as the new increase, while
    // 250 is refused.
    if (room > increase / 4) return std::min(increase, room);
    if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, refusal, increase, " elements but only space for", room);
    XMI.LSSPAC = false;
    return 0;
}

// Vectors of a group share their positions and must stay equally long, so they all get the same
// increase. Success is read from the flags after Xorupd.
bool Factor_Sizing::grow(std::initializer_list<Any_Vector*> group, int increase) {
    for (Any_Vector* vector : group) Xorcha(XMI, *vector, increase);
    Xorupd(XMI);
    return XMI.LSSPAC && !XMI.failed();
}

void Factor_Sizing::trace_growth(const char* heading, const Any_Vector& member, int increase) const {
    if (XMI.LOINVL <= 1) return;
    to_document(XMI, Spacing::line, heading, increase);
    // Called before the growth, so length() is still the old one. The sum is formed in 64 bits
    // because the new length may be too large for an int.
    to_document(XMI, Spacing::line, "Original length=", member.length(),
                " and new length=", std::int64_t{member.length()} + increase);
}

void Factor_Sizing::trace_space() const {
    const auto line = [this](const auto&... items) { to_document(XMI, Spacing::line, items...); };
    line("Space: LKUFIN=", XMI.LKUFIN, " Elemnt=", basis_elements_, " and LJAMAT=", XMI.AMAT.length());
    line("Space: LKLFIN=", XMI.LKLFIN, " LKLFPR=", XMI.LKLFPR, " and LJLMAT=", XMI.LMAT.length());
    line("Space: LKLSTR=", XMI.LKLSTR, " and LJLSTR=", XMI.LSTR.length());
    line("Space: LKLFIL=", XMI.LKLFIL, " and LKUFIL=", XMI.LKUFIL);
    line("Space: LKMARK=", XMI.LKMARK);
}

void Factor_Sizing::trace_shortage(int elements, int order, float density) const {
    const auto line = [this](const auto&... items) { to_document(XMI, Spacing::line, items...); };
    line("LSSPAC = .false. After Xoinv3. LKLFIL=", XMI.LKLFIL, " LKUFIL=", XMI.LKUFIL);
    line("LKLUF=", XMI.LKLUF, " LKROWF=", XMI.LKROWF, " LKCOLF=", XMI.LKCOLF);
    line("LKINDX=", XMI.LKINDX);
    line("LSLSPC=", XMI.LSLSPC, " LSMSPC=", XMI.LSMSPC);
    line("Elements in Amat=", elements);
    line("Elements in Umat=", XMI.AMAT.length() - XMI.LKLUF + 1);
    line("Elements in Lmat=", XMI.LKLFIL);
    line("Extra Elem. Amat=", elements - XMI.LKBMPE);
    line("Extra Elem. Umat=", XMI.LKLUIN - XMI.LKLUF);
    line("Extra Elem. Lmat=", XMI.LKLFIL - XMI.LKVFPR);
    line("Rows left in Amat", order);
    line("Density of Amat=", double{density});
}

}  // namespace xolner
