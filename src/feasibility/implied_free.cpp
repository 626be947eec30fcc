/*
 * Finds variables whose own bounds are superfluous because a row, with the bounds of its other
 * variables, already keeps them inside. Xoimfv takes the rows outside the pre-triangular part one
 * by one: Xorwlm adds up the least and the most that the left-hand side can reach, and
 * Implied_Free_Row solves the row for one variable at a time from these two sums. Marks and counts
 * go to JPIV, CCOL and CROW, which are only added to here. Values in XSOL may move, but TMIN and
 * TMAX stay, so a range remains valid while its row is processed.
 */
#include "feasibility/implied_free.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "messages/callback_calls.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "messages/wall_clock.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

/// The smallest or the largest value that the left-hand side of a row can take.
struct Activity_Limit {
    // Two is enough to rule out every column, since solve_for accepts at most one unbounded term,
    // and that one must be the column's own.
    static constexpr int many = 2;

    double sum = 0.0;         // of the bounded terms
    int unbounded_terms = 0;  // an unbounded nonlinear part counts as `many`
    // The last unbounded column added. It identifies the term only while unbounded_terms is 1.
    int unbounded_column = 0;

    void add(int column, double coefficient, double bound, bool infinite) {
        if (infinite) {
            ++unbounded_terms;
            unbounded_column = column;
        } else {
            sum += coefficient * bound;
        }
    }

    /// The value that a variable takes when all other terms are at this limit, if they are bounded. `own_bound` is the
    /// bound with which it entered the sum.
    std::optional<double> solve_for(int column, double coefficient, double own_bound, double right_hand_side) const {
        // The sum still holds the variable's own term, so adding own_bound takes it out again. For
        // 2x + y = 10 with x and y at least 1, the least sum is 3, and (10 - 3) / 2 + 1 = 4.5 is
        // the largest x.
        const double value = (right_hand_side - sum) / coefficient;
        if (unbounded_terms == 0) return value + own_bound;
        // The variable's own infinite term never entered the sum, so there is nothing to take out.
        if (unbounded_terms == 1 && unbounded_column == column) return value;
        return std::nullopt;
    }
};

struct Activity_Range {
    Activity_Limit least;
    Activity_Limit most;
};

struct Interval {
    double lower;
    double upper;
};

/// Calls visit(element) for the linear elements of a row and then for its slack.
template <class Visit>
void for_linear_elements(const Xolner_Model_Information& XMI, int row, Visit visit) {
    // Xorwlm and Implied_Free_Row must visit the same elements, because solve_for takes a term out
    // of the sum that add put in. With the slack as a term the row is an equation, and the slack
    // can be found implied free too.
    for (int entry = XMI.STLR(row); entry < XMI.STLR(row) + XMI.LNLR(row); ++entry) visit(XMI.LJNR(entry));
    visit(XMI.STCL(XMI.LJNSTR + row));
}

Activity_Range range_of_nonlinear_part(Xolner_Model_Information& XMI, int row) {
    // Without FDInterval both ends stay infinite, and Xorwlm gives up on the linear terms.
    double least = -XMI.RTMAXV;
    double most = XMI.RTMAXV;
    if (XMI.slots.FDInterval) {
        const Stopwatch stopwatch(XMI, /*running=*/true);
        const Nonlinear_Entries entries = Xojcol(XMI, row);
        Xomflu(XMI);
        const int result =
            call_fdinterval(XMI, XMI.TMIN.data(), XMI.TMAX.data(), least, most, XMI.JMIN.data(), XMI.JMAX.data(),
                            entries.caller_row, XMI.JCNM.data(), XMI.LJOSTR, entries.count);
        if (result != 0) {
            Xonmsg(XMI, Message::fdinterval_failed, Delivery::screen_flushed, {.P3 = result});
            return {};
        }
        XMI.FDEval_Fnc_Time += stopwatch.seconds();
    }
    if (XMI.LOBDTG > 0) to_document(XMI, Spacing::line, "Gmin=", least, " and gmax=", most);
    return {{least, least > -XMI.RTMAXV ? 0 : Activity_Limit::many},
            {most, most < XMI.RTMAXV ? 0 : Activity_Limit::many}};
}

/// The range of a row's left-hand side, slack included, over the bounds TMIN and TMAX.
Activity_Range Xorwlm(Xolner_Model_Information& XMI, int row) {
    const bool linear = XMI.FUNC(row) == 0;
    if (XMI.LOBDTG > 0) {
        to_document(XMI, Spacing::line, "Xorwlm in row", row,
                    linear ? " ** Linear. Rhs=" : " ** Nonlinear. Rhs=", XMI.RHSV(row));
    }
    Activity_Range range = linear ? Activity_Range{} : range_of_nonlinear_part(XMI, row);
    auto& [least, most] = range;
    // Bounded linear terms cannot make up for a nonlinear part that is unbounded both ways, so no
    // bound could be derived.
    if (XMI.failed() || (least.unbounded_terms > 0 && most.unbounded_terms > 0)) return range;

    for_linear_elements(XMI, row, [&XMI, &range](int element) {
        const int column = XMI.CNUM(element);
        const double coefficient = XMI.JACE(element);
        // A negative coefficient swaps the ends: with -2 and bounds 1 and 3, the least gets -6 and
        // the most gets -2.
        Activity_Limit& at_upper = coefficient > 0.0 ? range.most : range.least;
        Activity_Limit& at_lower = coefficient > 0.0 ? range.least : range.most;
        at_upper.add(column, coefficient, XMI.TMAX(column), is_no_upper_bound(XMI, XMI.TMAX(column)));
        at_lower.add(column, coefficient, XMI.TMIN(column), is_no_lower_bound(XMI, XMI.TMIN(column)));
    });

    if (XMI.LOBDTG > 0) {
        to_document(XMI, Spacing::line, " Lhsmin=", least.sum, " mininf=", least.unbounded_terms,
                    " mincol=", least.unbounded_column);
        to_document(XMI, Spacing::line, " Lhsmax=", most.sum, " maxinf=", most.unbounded_terms,
                    " maxcol=", most.unbounded_column);
    }
    return range;
}

Interval implied_bounds(const Xolner_Model_Information& XMI, int element, const Activity_Range& range) {
    const int column = XMI.CNUM(element);
    const double coefficient = XMI.JACE(element);
    const double right_hand_side = XMI.RHSV(XMI.RNUM(element));
    const bool rises = coefficient > 0.0;
    // A sum near infinity has lost too many digits to be of use.
    const double limit = 0.01 * XMI.RTMAXV;
    const bool least_usable = range.least.sum > -limit;
    const bool most_usable = range.most.sum < limit;

    // These values stand for nothing implied, and remain where a sum is unusable or another term
    // is unbounded.
    Interval bounds{-XMI.RTMAXV, XMI.RTMAXV};
    if (rises ? least_usable : most_usable) {
        // The variable is largest when the other terms are at their least, or at their most if its
        // coefficient is negative. In both cases its own term entered that sum with TMIN. The
        // lower bound below mirrors this with TMAX.
        const Activity_Limit& others = rises ? range.least : range.most;
        if (const auto value = others.solve_for(column, coefficient, XMI.TMIN(column), right_hand_side)) {
            bounds.upper = std::min(*value, XMI.RTMAXV);
        }
    }
    if (rises ? most_usable : least_usable) {
        const Activity_Limit& others = rises ? range.most : range.least;
        if (const auto value = others.solve_for(column, coefficient, XMI.TMAX(column), right_hand_side)) {
            bounds.lower = std::max(*value, -XMI.RTMAXV);
        }
    }
    return bounds;
}

int trace_level(const Xolner_Model_Information& XMI) {
    return std::max(XMI.LOINIB, XMI.LOTRIA);
}

void mark_if_implied_free(Xolner_Model_Information& XMI, int element, Interval implied) {
    const int column = XMI.CNUM(element);
    const int row = XMI.RNUM(element);
    // The tolerance is relative, but at least RTNWMI itself. If RTNWMI were 1e-6, an implied
    // 200.0001 would pass against a TMAX of 200, as 0.0002 is allowed. A variable with TMIN and
    // TMAX at minus and plus RTMAXV passes even when the row implies nothing.
    const bool free_above = implied.upper - std::max(std::abs(implied.upper), 1.0) * XMI.RTNWMI <= XMI.TMAX(column);
    const bool free_below = XMI.TMIN(column) <= implied.lower + std::max(std::abs(implied.lower), 1.0) * XMI.RTNWMI;
    if (!free_above || !free_below) return;
    // A column can be implied free in several rows, so CCOL counts rows for it and CROW counts
    // columns for the row.
    ++XMI.CCOL(column);
    ++XMI.CROW(row);
    XMI.JPIV(element) = 1;

    if (trace_level(XMI) > 1) to_document(XMI, Spacing::line, "Column", column, " is implied free in row", row);
    if (trace_level(XMI) <= 2) return;
    to_document(XMI, Spacing::line, "Icol=", column, " Imp", "max=", implied.upper, " T", "max=", XMI.TMAX(column),
                " fre=", free_above);
    to_document(XMI, Spacing::line, "Icol=", column, " Imp", "min=", implied.lower, " T", "min=", XMI.TMIN(column),
                " fre=", free_below);
    to_document(XMI, Spacing::line, "Original bounds:", XMI.XMIN(column), XMI.XMAX(column));
}

/// Returns true if the value lay outside. The variable's own bounds come first.
bool move_into(Xolner_Model_Information& XMI, int column, int row, Interval implied) {
    bool moved = false;
    const auto move = [&](std::string_view side, double bound, double value) {
        if (trace_level(XMI) > 1) {
            to_document(XMI, Spacing::line, "Icol=", column, " Current value", XMI.XSOL(column), " violates implied ",
                        side, bound, " from row", row);
        }
        // The trace above needs the old value, so the assignment follows it.
        XMI.XSOL(column) = value;
        moved = true;
    };
    // With an implied maximum of 2, an XMIN of 3 and a value of 5, the variable goes to 3. The
    // test below then sees the moved value.
    if (XMI.XSOL(column) > implied.upper) move("max", implied.upper, std::max(implied.upper, XMI.XMIN(column)));
    if (XMI.XSOL(column) < implied.lower) move("min", implied.lower, std::min(implied.lower, XMI.XMAX(column)));
    return moved;
}

/// Marks the implied free variables of one row. Returns whether a value was moved into its implied bounds.
bool Implied_Free_Row(Xolner_Model_Information& XMI, int row, const Activity_Range& range) {
    bool moved = false;
    for_linear_elements(XMI, row, [&](int element) {
        const int column = XMI.CNUM(element);
        // This test must precede implied_bounds, which divides by the coefficient. It also keeps
        // tiny elements from being marked in JPIV.
        if (XMI.LW(column) == 0 || std::abs(XMI.JACE(element)) <= XMI.RTPIVA) return;
        const Interval implied = implied_bounds(XMI, element, range);
        mark_if_implied_free(XMI, element, implied);
        // A value is moved whether or not the variable was marked.
        moved |= move_into(XMI, column, row, implied);
    });
    return moved;
}

}  // namespace

bool Xoimfv(Xolner_Model_Information& XMI) {
    // LW is 1 for the variables that may be marked or moved. Fixed ones drop out here, and those
    // that the pre-triangular rows were solved for drop out next.
    for (int column = 1; column <= XMI.LJNCOL; ++column) XMI.LW(column) = XMI.TMIN(column) != XMI.TMAX(column);
    for (int position = 1; position <= XMI.LKNPRE; ++position) XMI.LW(XMI.CBTO(position)) = 0;

    bool moved = false;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.ROTN(row) <= XMI.LKNPRE) continue;
        const Activity_Range range = Xorwlm(XMI, row);
        // After a failure the remaining rows are left unmarked, and the result tells only of the
        // rows before it, so callers have to check failed() as well.
        if (XMI.failed()) break;
        moved |= Implied_Free_Row(XMI, row, range);
    }
    return moved;
}

}  // namespace xolner
