/*
 * Obtains the Hessian pattern from 2DLagr in two calls, one for the number of entries and one for
 * their rows and columns, and checks it before use. Indices stay in the caller's numbering through
 * the range and order checks, and count from 1 only afterwards. Findings collect in errors_, and
 * sound() keeps later steps from working on a faulty pattern. On a restart the same two questions
 * are asked, but the answers are only compared with the saved pattern.
 */
#include "model/hessian_structure.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "messages/callback_calls.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/model_vectors.hpp"

namespace xolner {
namespace {

/// The pattern depends on no point, so 2DLagr is shown zeros.
int ask_for_pattern(Xolner_Model_Information& XMI, Hessian_Request request, int& count, int* rows, int* columns) {
    Xomflu(XMI);
    // The 0 is no success: succeeded() then sends no message of its own, but still returns false
    // because XMI has failed.
    if (XMI.failed()) return 0;
    const std::vector<double> point(XMI.LJNSTR), multipliers(XMI.LJNROW);
    double value = 0.0;
    int not_available = 0;
    return call_2dlagr(XMI, point.data(), multipliers.data(), rows, columns, &value, not_available, XMI.LJOSTR,
                       XMI.LJOROW, count, request);
}

// The result only chooses whether a message is sent; the answer comes from XMI.failed(), which
// also covers a failure before the callback was reached.
bool succeeded(Xolner_Model_Information& XMI, int result) {
    if (result != 0) Xonmsg(XMI, Message::lagrangian_hessian_failed, Delivery::screen_flushed, {.P3 = result});
    return !XMI.failed();
}

/// Whether 2DLagr offers a Hessian: it answers the count with -1 when it does not. Returns false after a failure. The
/// count is -1 before the question, so that one the callback leaves alone is seen.
bool ask_for_count(Xolner_Model_Information& XMI, int& count) {
    count = -1;
    int row = 0;
    int column = 0;
    const int result = ask_for_pattern(XMI, Hessian_Request::count, count, &row, &column);
    // Declining is not a failure, so this returns true, and callers must test Use_2DLagr before
    // they rely on the count.
    if (result == hessian_not_offered) {
        XMI.slots.TwoDLagr = nullptr;
        XMI.Use_2DLagr = false;
        XMI.No_Second_Derivatives = !XMI.Use_2DDir;
        return true;
    }
    if (!succeeded(XMI, result)) return false;
    if (count < 0) {
        Xonmsg(XMI, Message::hessian_count_undefined, Delivery::screen_flushed);
        return false;
    }
    return true;
}

}  // namespace

bool confirm_saved_pattern(Xolner_Model_Information& XMI) {
    int count = -1;
    if (!ask_for_count(XMI, count)) return false;
    if (!XMI.Use_2DLagr) return true;
    // The counts are compared first because the vectors below are sized by the new count and
    // indexed up to the saved one.
    if (count != XMI.Hessian_Count) {
        Xonmsg(XMI, Message::restart_other_hessian_count, Delivery::screen_flushed,
               {.P3 = XMI.Hessian_Count, .P4 = count});
        return false;
    }

    // With as many entries as the file has, 2DLagr writes no more than these can hold.
    const auto size = static_cast<std::size_t>(std::max(count, 1));
    // An entry that 2DLagr leaves unwritten keeps the undefined index, which equals no valid saved
    // index and so shows up as a difference.
    std::vector<int> rows(size, undefined_index(XMI)), columns(size, undefined_index(XMI));
    if (!succeeded(XMI, ask_for_pattern(XMI, Hessian_Request::structure, count, rows.data(), columns.data()))) {
        return false;
    }
    for (int k = 1; k <= XMI.Hessian_Count; ++k) {
        const auto at = static_cast<std::size_t>(k - 1);
        // The saved indices count from 1 and the fresh ones follow the caller, so under Base_Zero
        // a saved row 5 matches a fresh 4. The entries must also come in the same order.
        if (rows[at] != to_caller_base(XMI, XMI.HSRW(k)) || columns[at] != to_caller_base(XMI, XMI.HSCL(k))) {
            Xonmsg(XMI, Message::restart_other_hessian, Delivery::screen_flushed, {.P3 = to_caller_base(XMI, k)});
            return false;
        }
    }
    return true;
}

bool Hessian_Structure::read_count() {
    if (!ask_for_count(XMI, XMI.Hessian_Count)) return false;
    if (!XMI.Use_2DLagr) return true;
    define_zeroed(XMI, XMI.HSRW, XMI.Hessian_Count);
    define_zeroed(XMI, XMI.HSCL, XMI.Hessian_Count);
    // One element more than there are columns, so that the last column has an end too.
    define_zeroed(XMI, XMI.HSST, XMI.LJNSTR + 1);
    return !XMI.failed();
}

bool Hessian_Structure::read_entries() {
    // Filled before the call so that check_indices can tell an entry that was never written from
    // one with a wrong index.
    XMI.HSRW.fill(undefined_index(XMI));
    XMI.HSCL.fill(undefined_index(XMI));
    const int result =
        ask_for_pattern(XMI, Hessian_Request::structure, XMI.Hessian_Count, XMI.HSRW.data(), XMI.HSCL.data());
    if (!succeeded(XMI, result)) return false;

    check_indices(XMI.HSRW, Message::hessian_row_undefined, Message::hessian_row_out_of_range);
    check_indices(XMI.HSCL, Message::hessian_column_undefined, Message::hessian_column_out_of_range);
    // The order is compared only between valid indices; otherwise one bad index would bring a
    // misleading second report.
    if (sound()) check_order();
    if (sound()) {
        // Conversion has to follow the checks, which expect the caller's numbering, and precede
        // build_column_starts, which compares with columns counted from 1.
        convert_from_caller_base(XMI, XMI.HSRW, XMI.Hessian_Count);
        convert_from_caller_base(XMI, XMI.HSCL, XMI.Hessian_Count);
        build_column_starts();
    }
    // Findings alone do not make this false unless XMI has failed; sound() tells whether the
    // pattern is usable.
    return !XMI.failed();
}

void Hessian_Structure::check_indices(const Integer_Vector& indices, Message undefined, Message out_of_range) {
    for (int k = 1; k <= XMI.Hessian_Count; ++k) {
        // Tested first because the undefined index is also out of range. Under Base_Zero it is -2,
        // so a written -1 is reported as out of range.
        if (indices(k) == undefined_index(XMI)) {
            errors_.report(undefined, to_caller_base(XMI, k));
        } else if (!caller_index_in_range(XMI, indices(k), XMI.LJOSTR)) {
            errors_.report(out_of_range, to_caller_base(XMI, k), indices(k));
        }
    }
}

/// One entry out of place makes many look wrong, so only the first is reported.
void Hessian_Structure::check_order() {
    const int count = XMI.Hessian_Count;
    for (int k = 2; k <= count && sound(); ++k) {
        if (XMI.HSCL(k) < XMI.HSCL(k - 1)) {
            errors_.report(Message::hessian_column_decreasing, to_caller_base(XMI, k), XMI.HSCL(k));
        }
    }
    for (int k = 2; k <= count && sound(); ++k) {
        // Rows must rise strictly within a column, so a repeated entry is reported as well.
        if (XMI.HSCL(k) == XMI.HSCL(k - 1) && XMI.HSRW(k) <= XMI.HSRW(k - 1)) {
            errors_.report(Message::hessian_row_decreasing, to_caller_base(XMI, k), XMI.HSCL(k));
        }
    }
    for (int k = 1; k <= count && sound(); ++k) {
        if (XMI.HSRW(k) < XMI.HSCL(k)) errors_.report(Message::hessian_above_diagonal, to_caller_base(XMI, k));
    }
}

// Needs columns that never decrease. With three columns and entries in columns 1, 1 and 3, HSST
// becomes 1, 3, 3, 4: the empty column 2 starts where column 3 does.
void Hessian_Structure::build_column_starts() {
    int k = 1;
    for (int column = 1; column <= XMI.LJNSTR + 1; ++column) {
        XMI.HSST(column) = k;
        while (k <= XMI.Hessian_Count && XMI.HSCL(k) == column) ++k;
    }
}

void Hessian_Structure::check_against_jacobian() {
    if (!sound()) return;
    for (int k = 1; k <= XMI.Hessian_Count; ++k) {
        mark_variable(XMI.HSRW(k), k, Message::hessian_row_linear);
        mark_variable(XMI.HSCL(k), k, Message::hessian_column_linear);
        if (XMI.HSRW(k) == XMI.HSCL(k)) ++diagonal_entries_;
    }
    // In a discontinuous model a variable can be nonlinear and yet have no curvature, as in abs(x).
    const bool all_must_appear = sound() && !XMI.LSDNLP;
    // all_must_appear is settled before this loop, so the first missing variable does not silence
    // the reports on the others.
    for (int variable = 1; variable <= XMI.LJNSTR; ++variable) {
        if (XMI.VARI(variable) > 0) {
            ++nonlinear_variables_;
            if (all_must_appear && XMI.HLPZ(variable) == 0) {
                errors_.report(Message::variable_not_in_hessian, to_caller_base(XMI, variable));
            }
        }
        // Clears the marks of mark_variable, since the test above relies on HLPZ being 0 for a
        // variable without an entry.
        XMI.HLPZ(variable) = 0;
    }
}

void Hessian_Structure::mark_variable(int variable, int entry, Message if_linear) {
    if (XMI.VARI(variable) == 0) {
        errors_.report(if_linear, to_caller_base(XMI, entry), to_caller_base(XMI, variable));
    } else {
        XMI.HLPZ(variable) = 1;
    }
}

// Both counts are gathered by check_against_jacobian and are 0 until it has run on a sound
// pattern.
void Hessian_Structure::report_statistics() const {
    Xonmsg(XMI, Message::model_statistics, Delivery::document);
    Xonmsg(XMI, Message::hessian_statistics, Delivery::document_flushed,
           {.P3 = nonlinear_variables_, .P4 = diagonal_entries_});
}

}  // namespace xolner
