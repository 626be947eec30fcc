/*
 * Judges the model that the caller has supplied: bounds and starting point, then the pattern of
 * the Jacobian and the rows, then the values of the linear entries. The structural checks run in a
 * fixed order, because later ones use indices that earlier ones have tested and shifted to count
 * from 1, and HLP1 carries the result of the duplicate check to the empty-row check. Index arrays
 * are converted only when their check found no error. Where a model may go on with defects the
 * answer is a Verdict, otherwise a bool.
 */
#include "model/matrix_checks.hpp"

#include <cmath>

#include "messages/error_reports.hpp"
#include "messages/number_format.hpp"
#include "messages/numbered_messages.hpp"
#include "model/findings.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// Goes through the structural columns once. The flags outlive a single column, so that a heading
// appears once and the verdict can be formed after the last column.
class Bound_Check {
public:
    explicit Bound_Check(Xolner_Model_Information& record) : XMI(record) {}

    Verdict run() {
        for (int column = 1; column <= XMI.LJOSTR; ++column) {
            // Both bounds are settled before the start is placed, since place_start compares them
            // and projects onto them. A column with bad bounds does not end the loop unless the
            // record has failed, so further ones are reported too.
            limit_upper_bound(column);
            if (!XMI.failed()) limit_lower_bound(column);
            if (!XMI.failed()) place_start(column);
            if (XMI.failed()) return Verdict::refused;
        }
        // A NaN or an empty interval outranks bounds that were merely cut to RTMAXV: the cut ones
        // still leave a model that can be examined.
        if (inconsistent_) return Verdict::refused;
        return upper_too_large_ || lower_too_small_ ? Verdict::flawed : Verdict::sound;
    }

private:
    // A fixed variable may have any finite value.

    void limit_upper_bound(int column) {
        double& upper = XMI.XMAX(column);
        // A NaN fails both comparisons and is left for place_start to refuse.
        if (upper == XMI.Upper_Bound_Unset) {
            upper = XMI.RTMAXV;
        } else if (upper > XMI.RTMAXV && upper != XMI.XMIN(column)) {
            // The cut can leave the upper bound below the lower one: with RTMAXV = 1e10, bounds
            // 1e11 and 1e12 become 1e11 and 1e10, which place_start then refuses. Equal bounds of
            // 1e12 stay as they are.
            upper = XMI.RTMAXV;
            announce_once(upper_too_large_, Message::upper_bound_too_large, upper);
            Xoercl(XMI, column, "Upper bound too large.");
        }
    }

    void limit_lower_bound(int column) {
        // XMAX has been through limit_upper_bound by now, which does not cut an upper bound equal
        // to the lower one, so the comparison below still recognizes a fixed variable.
        double& lower = XMI.XMIN(column);
        if (lower == XMI.Lower_Bound_Unset) {
            lower = -XMI.RTMAXV;
        } else if (lower < -XMI.RTMAXV && lower != XMI.XMAX(column)) {
            lower = -XMI.RTMAXV;
            announce_once(lower_too_small_, Message::lower_bound_too_small, lower);
            Xoercl(XMI, column, "Lower bound too small.");
        }
    }

    void place_start(int column) {
        const double lower = XMI.XMIN(column);
        const double upper = XMI.XMAX(column);
        if (std::isnan(lower)) {
            refuse(column, nan_heading_, Message::bound_is_nan, "Lower bound is NaN.");
        } else if (std::isnan(upper)) {
            refuse(column, nan_heading_, Message::bound_is_nan, "Upper bound is NaN.");
        } else if (!(lower <= upper && std::isfinite(lower))) {
            // NaN is ruled out above, so this catches lower > upper and an infinite lower bound.
            // The second test matters where both bounds are the same infinity, which the limits
            // let through as a fixed variable.
            refuse(column, bounds_heading_, Message::inconsistent_bounds, "Inconsistent lower and upper bounds.");
        } else if (std::isnan(XMI.XSOL(column))) {
            refuse(column, start_heading_, Message::initial_value_is_nan, "Initial value is NaN.");
        } else {
            XMI.XSOL(column) = project(XMI.XSOL(column), lower, upper);
        }
    }

    void announce_once(bool& announced, Message heading, double limit) {
        if (announced) return;
        announced = true;
        Xonmsg(XMI, heading, Delivery::screen, {.P1 = limit});
        Xonmsg(XMI, Message::hint_change_rtmaxv, Delivery::document_flushed);
    }

    /// Each kind of refusal gets its heading once, before its first column.
    void refuse(int column, bool& announced, Message heading, std::string_view text) {
        // Lower and upper NaN bounds share one flag, so they come under a single heading even in
        // different columns.
        if (!announced) Xonmsg(XMI, heading, Delivery::screen_flushed);
        announced = true;
        inconsistent_ = true;
        Xoercl(XMI, column, text);
    }

    Xolner_Model_Information& XMI;
    bool upper_too_large_ = false;
    bool lower_too_small_ = false;
    bool bounds_heading_ = false;
    bool nan_heading_ = false;
    bool start_heading_ = false;
    bool inconsistent_ = false;
};

// Indices are tested as the caller gave them, before any arithmetic, so that no value can overflow into range.

bool check_row_numbers(Xolner_Model_Information& XMI) {
    Findings errors(XMI, Message::illegal_row_numbers);
    for (int k = 1; k <= caller_entries(XMI); ++k) {
        const int row = XMI.RNUM(k);
        // The marker is tested first, so that an entry left unwritten is told apart from a wrong
        // number.
        if (row == undefined_index(XMI)) {
            errors.report(Message::row_number_undefined, to_caller_base(XMI, k));
        } else if (!caller_index_in_range(XMI, row, XMI.LJOROW)) {
            errors.report(Message::row_number_illegal, to_caller_base(XMI, k), row);
        }
    }
    // RNUM is converted as a whole or not at all. With one bad entry it stays in the caller's
    // numbering and check_structure stops, so no later check uses it as an index.
    if (errors.none()) convert_from_caller_base(XMI, XMI.RNUM.write(), caller_entries(XMI));
    return errors.none();
}

bool check_nonlinear_flags(Xolner_Model_Information& XMI) {
    if (XMI.Linear_Model) return true;
    Findings errors(XMI, Message::illegal_nlflags);
    int nonlinear = 0;
    for (int k = 1; k <= caller_entries(XMI); ++k) {
        const int flag = XMI.JACT(k);
        if (flag == 0 || flag == 1) {
            // The flag is 0 or 1 here, so the sum counts the nonlinear entries: flags 0, 1, 1 give
            // 2.
            nonlinear += flag;
        } else if (flag == undefined_code) {
            errors.report(Message::nlflag_undefined, to_caller_base(XMI, k));
        } else {
            errors.report(Message::nlflag_illegal, to_caller_base(XMI, k), flag);
        }
    }
    if (!errors.none()) return false;
    // The totals are compared only once the flags are legal, since a flag left out of the sum
    // would make the count meaningless.
    if (nonlinear == XMI.Nonlinear_Nonzeros) return true;
    Xonmsg(XMI, Message::nonlinear_count_mismatch, Delivery::screen_flushed,
           {.P3 = XMI.Nonlinear_Nonzeros, .P4 = nonlinear});
    return false;
}

bool check_column_starts(Xolner_Model_Information& XMI) {
    Findings errors(XMI, Message::inconsistent_column_starts);
    // STCL is still in the caller's numbering. If that counts from 0, five entries in three
    // columns need a first start of 0 and a closing one of 5; starts 0, 2, 2, 5 then make the
    // second column empty.
    const int first = to_caller_base(XMI, 1);
    const int end = to_caller_base(XMI, caller_entries(XMI) + 1);
    if (XMI.STCL(1) != first) {
        errors.report(Message::first_column_start_wrong, XMI.STCL(1), first);
        return false;
    }
    if (XMI.STCL(XMI.LJOSTR + 1) != end) {
        errors.report(Message::last_column_start_wrong, end, XMI.STCL(XMI.LJOSTR + 1));
        return false;
    }

    Findings empty(XMI, Message::empty_columns_warning);
    for (int column = 1; column <= XMI.LJOSTR; ++column) {
        if (XMI.STCL(column + 1) > XMI.STCL(column)) continue;
        // Without LSAZCL an empty column is as much an error as a decreasing start. With it, an
        // empty column goes to the separate warnings, which do not affect the result.
        if (!XMI.LSAZCL) {
            errors.report(Message::column_count_not_positive, to_caller_base(XMI, column));
        } else if (XMI.STCL(column + 1) < XMI.STCL(column)) {
            errors.report(Message::column_count_negative, to_caller_base(XMI, column));
        } else {
            empty.report(Message::column_is_empty, to_caller_base(XMI, column));
        }
    }
    if (!empty.none()) Xonmsg(XMI, Message::empty_column_count, Delivery::document_flushed, {.P3 = empty.count()});
    // With the two outer starts right and none decreasing, the column ranges lie within the
    // caller's entries, which later loops over column_elements rely on. The closing start is
    // converted too.
    if (errors.none()) convert_from_caller_base(XMI, XMI.STCL.write(), XMI.LJOSTR + 1);
    return errors.none();
}

bool check_row_types(Xolner_Model_Information& XMI) {
    Findings errors(XMI, Message::illegal_row_types);
    for (int row = 1; row <= XMI.LJOROW; ++row) {
        const int type = XMI.ROWT(row);
        if (type == undefined_code) {
            errors.report(Message::row_type_undefined, to_caller_base(XMI, row));
        } else if (type < XOI_ROW_EQUAL || type > XOI_ROW_FREE) {
            errors.report(Message::row_type_illegal, to_caller_base(XMI, row), type);
        } else {
            // The type is turned into slack bounds at once, so check_objective_row can judge the
            // row by its bounds alone.
            set_row_type(XMI, row, type);
        }
    }
    return errors.none();
}

bool check_right_hand_sides(Xolner_Model_Information& XMI) {
    bool sound = true;
    for (int row = 1; row <= XMI.LJOROW && !XMI.failed(); ++row) {
        if (std::isfinite(XMI.RHSV(row))) continue;
        if (sound) Xonmsg(XMI, Message::inconsistent_bounds, Delivery::screen_flushed);
        sound = false;
        Xoerrw(XMI, row, "Right hand side is not finite.");
    }
    return sound;
}

/// Leaves in HLP1 the last column of each row, or 0 for a row without entries.
bool check_duplicates(Xolner_Model_Information& XMI) {
    Findings errors(XMI, Message::duplicate_elements);
    // No column has the number 0, so it can stand for a row not met yet.
    XMI.HLP1.fill(0);
    for (int column = 1; column <= XMI.LJOSTR; ++column) {
        for (const int k : column_elements(XMI, column)) {
            const int row = XMI.RNUM(k);
            // Columns are visited in ascending order, so HLP1 can equal the present column only if
            // the row has already occurred in it. Rows 2, 5, 2 in column 3 give one report, at the
            // second 2.
            if (XMI.HLP1(row) == column) {
                errors.report(Message::element_duplicated, to_caller_base(XMI, column), to_caller_base(XMI, row));
            }
            XMI.HLP1(row) = column;
        }
    }
    return errors.none();
}

bool check_empty_rows(Xolner_Model_Information& XMI) {
    // Relies on HLP1 as check_duplicates has just left it. LSAZRW decides whether empty rows are a
    // warning or end the input.
    Findings empty(XMI, XMI.LSAZRW ? Message::empty_rows_warning : Message::empty_rows_error);
    for (int row = 1; row <= XMI.LJOROW; ++row) {
        if (XMI.HLP1(row) == 0) empty.report(Message::row_is_empty, to_caller_base(XMI, row));
    }
    if (empty.none()) return true;
    if (XMI.LSAZRW) Xonmsg(XMI, Message::empty_row_count, Delivery::document_flushed, {.P3 = empty.count()});
    return XMI.LSAZRW;
}

bool check_objective_row(Xolner_Model_Information& XMI) {
    // A column beyond LJOSTR is a slack, so the objective is carried by a row, and that row must
    // be unbounded on both sides. A structural objective column passes untested.
    const int column = XMI.LJOBJC;
    if (column <= XMI.LJOSTR ||
        (is_no_lower_bound(XMI, XMI.XMIN(column)) && is_no_upper_bound(XMI, XMI.XMAX(column)))) {
        return true;
    }
    Xonmsg(XMI, Message::objective_row_not_free, Delivery::screen_flushed);
    return false;
}

}  // namespace

void set_row_type(Xolner_Model_Information& XMI, int row, int type) {
    // Since g + s = RHSV, a row with g >= RHSV needs s <= 0: a right-hand side of 4 and g = 6 give
    // s = -2. Hence the greater type opens the lower side of the slack, the less type the upper
    // side, and an equality fixes it at 0.
    const int slack = XMI.LJNSTR + row;
    XMI.XMIN(slack) = type == XOI_ROW_GREATER || type == XOI_ROW_FREE ? -XMI.RTMAXV : 0.0;
    XMI.XMAX(slack) = type == XOI_ROW_LESS || type == XOI_ROW_FREE ? XMI.RTMAXV : 0.0;
    XMI.XSOL(slack) = 0.0;
}

void free_slacks(Xolner_Model_Information& XMI) {
    const auto take_infinity = [&XMI](int column) {
        XMI.XMIN(column) = lower_or_infinity(XMI, XMI.XMIN(column));
        XMI.XMAX(column) = upper_or_infinity(XMI, XMI.XMAX(column));
    };
    // Runs over the present LJNROW rows, not the caller's LJOROW, so that slacks of added rows are
    // covered.
    for (int slack = XMI.LJNSTR + 1; slack <= XMI.LJNCOL; ++slack) take_infinity(slack);
    if (objective_is_defined_by_its_row(XMI)) take_infinity(XMI.LJOBJC);
}

Verdict check_bounds(Xolner_Model_Information& XMI) {
    return Bound_Check(XMI).run();
}

bool check_structure(Xolner_Model_Information& XMI) {
    // The order matters: check_duplicates needs tested row numbers and column starts,
    // check_empty_rows needs its HLP1, and check_objective_row needs the slack bounds from
    // check_row_types.
    for (const auto check : {check_row_numbers, check_nonlinear_flags, check_column_starts, check_row_types,
                             check_right_hand_sides, check_duplicates, check_empty_rows, check_objective_row}) {
        if (!check(XMI) || XMI.failed()) return false;
    }
    return true;
}

Verdict check_linear_entries(Xolner_Model_Information& XMI) {
    bool undefined_found = false;
    // Tells whether this is the first finding of a kind, and if so restarts the report count, so
    // that an earlier kind does not use up the count of the next.
    const auto first_of_its_kind = [&XMI](bool& found) {
        if (found) return false;
        found = true;
        XMI.Derivative_Report_Count = 0;
        return true;
    };
    Derivative_Limit_Headlines headlines(XMI, /*initial=*/true);

    for (int k = 1; k <= caller_entries(XMI); ++k) {
        if (is_nonlinear_element(XMI, k)) continue;
        const double value = XMI.JACE(k);
        // NaN has to be tested first, because it would fail the comparisons below and pass
        // unnoticed.
        if (std::isnan(value)) {
            if (first_of_its_kind(XMI.LSNAND)) Xonmsg(XMI, Message::initial_derivative_is_nan, Delivery::screen);
            report_jacobian_entry(XMI, XMI.RNUM(k), k, "Initial Jacobian element was NaN.");
        } else if (value == XMI.Jacobian_Unset) {
            if (first_of_its_kind(undefined_found)) {
                Xonmsg(XMI, Message::jacobian_value_undefined, Delivery::screen_flushed);
            }
            report_jacobian_entry(XMI, XMI.RNUM(k), k, "Initial Jacobian element was not defined.");
        } else if (std::isinf(value) || (!XMI.LSSCAL && std::abs(value) >= largest_derivative(XMI, XMI.RNUM(k)))) {
            // With LSSCAL on, only an infinite value gets here; the size limit is applied to
            // unscaled models alone.
            headlines.before_entry(XMI.RNUM(k));
            if (XMI.failed()) return Verdict::refused;
            report_jacobian_entry(XMI, XMI.RNUM(k), k,
                                  "Initial Jacobian element too large = " + Xogtxt(std::abs(value), 8, 1));
        }
        if (XMI.failed()) return Verdict::refused;
    }
    // Only undefined values make the verdict flawed. NaN and oversized values are passed on
    // through LSNAND and LSDOME, which Model_Input::conclude looks at.
    return undefined_found ? Verdict::flawed : Verdict::sound;
}

}  // namespace xolner
