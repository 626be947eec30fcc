/*
 * Tests the caller's second derivatives against difference quotients of the first derivatives, one
 * nonlinear row at a time. For each row it takes the gradient at x, then the row's own Hessian,
 * and then moves the testable columns one by one and differences the gradient again. The steps of
 * a row share HSVL and the quotients, and each step relies on what the one before it has cleared,
 * so their order matters. Findings collect in flags across the rows, and the verdict at the end
 * turns them into messages and error marks.
 */
#include "secondorder/hessian_debugger.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/vector_stack.hpp"
#include "messages/callback_calls.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/derivative_debugger.hpp"
#include "model/variables.hpp"
#include "secondorder/hessian_product.hpp"

namespace xolner {
namespace {

/// While a row is checked, its nonlinear columns are marked in HLPZ. Each entry of HSVL and each difference quotient is
/// set to zero once it has found its partner, so what remains nonzero is an error of structure.
class Hessian_Debugger {
public:
    Hessian_Debugger(Xolner_Model_Information& record, Real_Vector& x)
        : XMI(record), x_(x), gradient_(record.JACR), perturbed_gradient_(record.DHES), quotients_(record.XSLP) {}

    void run() {
        XMI.UBAS.fill(0.0, XMI.LJNROW);
        // A row checked to its end leaves HSVL all zero again, so an entry that 2DLagr does not
        // set for the next row reads as zero and not as a value of an earlier row.
        XMI.HSVL.fill(0.0, XMI.Hessian_Count);
        for (int row = 1; row <= XMI.LJNROW && evaluation_errors_ == 0; ++row) {
            if (XMI.FUNC(row) == 0) continue;
            entries_ = Xojcol(XMI, row);
            mark_columns(1);
            check_row(row);
            // Unmarking comes before the exit test, so HLPZ is cleared even when the check of the
            // row broke off.
            mark_columns(0);
            if (XMI.failed() || hessian_undefined_) return;
        }
        report_verdict();
    }

private:
    void mark_columns(int mark) {
        for (int k = entries_.first; k <= entries_.last; ++k) XMI.HLPZ(XMI.RCNU(k)) = mark;
    }

    // Testing the row index is enough, because the callers reach the entry through a column that
    // already belongs to the row.
    bool is_in_row(int hessian_entry) const { return XMI.HLPZ(XMI.HSRW(hessian_entry)) != 0; }

    void check_row(int row) {
        if (!evaluate_gradient(gradient_) || !evaluate_hessian(row)) return;
        for (int k = entries_.first; k <= entries_.last; ++k) {
            const int column = XMI.RCNU(k);
            // A fixed column, or one with no declared entry in this row, is not perturbed. Its
            // entries are cleared, or report_unmatched_entries would list them although no
            // quotient was ever formed for them.
            if (!can_be_tested(column)) {
                for (int entry = XMI.HSST(column); entry < XMI.HSST(column + 1); ++entry) XMI.HSVL(entry) = 0.0;
                continue;
            }
            if (!form_quotients(k)) return;
            compare_declared_entries(column);
            report_undeclared_entries(k);
        }
        // This has to wait until the last column is done; before that, HSVL still holds entries
        // whose quotients are yet to come.
        report_unmatched_entries();
    }

    bool evaluate_gradient(Real_Vector& gradient) {
        Xomflu(XMI);
        if (XMI.failed()) return false;
        double value = 0.0;
        const int result = call_fdeval(XMI, x_.data(), value, gradient.data(), entries_.caller_row, XMI.JCNM.data(),
                                       Evaluation::derivatives, /*ignore_errors=*/0, evaluation_errors_,
                                       /*new_point=*/true, XMI.LJOSTR, entries_.count);
        // Either a nonzero return code or a counted evaluation error makes the gradient unusable.
        // The function value is dropped, since the check needs derivatives alone.
        if (result != 0) Xonmsg(XMI, Message::fdeval_failed, Delivery::screen_flushed, {.P3 = result});
        return result == 0 && evaluation_errors_ == 0;
    }

    /// Leaves the Hessian of this row alone in HSVL.
    bool evaluate_hessian(int row) {
        to_document(XMI, Spacing::blank_before, "Checking 2DLagr for constraint", I(7, entries_.caller_row));
        // With a weight of 1 here and 0 in all other rows, the Hessian of the Lagrangian is that
        // of this row. The weight is taken back right after the call, whatever its result, so that
        // the next row is again alone.
        XMI.UBAS(row) = 1.0;
        hessian_undefined_ = !request_hessian_values(XMI, x_);
        XMI.UBAS(row) = 0.0;
        // The request also returns false when the solve has failed, so this test must come first,
        // or a failure would be announced as an undefined derivative.
        if (XMI.failed()) return false;
        if (hessian_undefined_) {
            to_document(XMI, Spacing::line, "2D Debugger stopped. 2nd Derivative not defined for constraint",
                        entries_.caller_row);
            return false;
        }
        // Taken now because the comparison clears HSVL as it goes. Entries up to 250 give a scale
        // of 250, while entries up to 0.01 give 1, which makes the test absolute. A NaN does not
        // change the scale, since std::max keeps its first argument then; the comparison catches
        // it.
        scale_ = 1.0;
        for (int entry = 1; entry <= XMI.Hessian_Count; ++entry) scale_ = std::max(scale_, std::abs(XMI.HSVL(entry)));
        return true;
    }

    /// A quotient of first derivatives over a step of relative size 1.49e-8 misses a correct entry by about that much
    /// times the curvature of the first derivatives. RT2DRV is that relative size and RTMXJ2 bounds the curvature, as
    /// in the check of the first derivatives; beyond 1 the test is relative to the row's largest entry.
    double relative_tolerance() const { return XMI.RTMXJ2 * XMI.RT2DRV; }

    bool can_be_tested(int column) const {
        if (is_fixed(XMI, column)) return false;
        for (int entry = XMI.HSST(column); entry < XMI.HSST(column + 1); ++entry) {
            if (is_in_row(entry)) return true;
        }
        return false;
    }

    /// Differences the gradient for the column at `position` of the row, from the diagonal downward.
    bool form_quotients(int position) {
        const int column = XMI.RCNU(position);
        const Perturbation perturbation = Xofdst(XMI, x_, column, XMI.LSSCAL);
        to_document(XMI, Spacing::line, "Perturbing variable", I(6, to_caller_base(XMI, column)), " from",
                    E(18, 10, perturbation.saved), " to", E(18, 10, x_(column)), " Dx=", E(15, 7, perturbation.step));
        to_document(XMI, Spacing::line,
                    "  Index    Row    Col     Hessian             Approximation       Difference        OK");
        const bool evaluated = evaluate_gradient(perturbed_gradient_);
        // Restored before the result is tested, so that x comes back unchanged even when the
        // evaluation failed.
        x_(column) = perturbation.saved;
        if (!evaluated) return false;

        // Each pair of columns is handled once, with the earlier one perturbed. For columns 2, 5
        // and 9, moving 5 gives the pairs (5,5) and (9,5); the pair (5,2) belongs to column 2.
        for (int k = position; k <= entries_.last; ++k) {
            const int other = XMI.RCNU(k);
            // For x squared at 3 and a step of 1e-7, the first derivative goes from 6 to
            // 6.0000002, and the quotient is 2.
            quotients_(other) = (perturbed_gradient_(other) - gradient_(other)) / perturbation.step;
        }
        return true;
    }

    void compare_declared_entries(int column) {
        for (int entry = XMI.HSST(column); entry < XMI.HSST(column + 1); ++entry) {
            // An entry whose row is not among the columns of this constraint has no quotient. It
            // stays in HSVL, and report_unmatched_entries lists it if it is nonzero.
            if (!is_in_row(entry)) continue;
            const int other = XMI.HSRW(entry);
            const double difference = XMI.HSVL(entry) - quotients_(other);
            const bool finite = std::isfinite(difference);
            // A NaN compares false with any limit and would pass as correct, hence the separate
            // test for finiteness. With a relative tolerance of 1.5e-6 and a scale of 200, a
            // difference of up to 3e-4 is accepted.
            const bool wrong = !finite || std::abs(difference) > relative_tolerance() * scale_;
            to_document(XMI, Spacing::line, I(7, entry), I(7, to_caller_base(XMI, other)),
                        I(7, to_caller_base(XMI, column)), E(20, 10, XMI.HSVL(entry)), E(20, 10, quotients_(other)),
                        E(20, 10, difference), X(1), wrong ? "*Error*" : " OK    ");
            if (wrong) {
                wrong_value_ = true;
                // Once infinite, the largest error stays so, because std::max with a later finite
                // error returns the infinity.
                largest_error_ =
                    finite ? std::max(largest_error_, std::abs(difference)) : std::numeric_limits<double>::infinity();
            }
            quotients_(other) = 0.0;
            XMI.HSVL(entry) = 0.0;
        }
    }

    void report_undeclared_entries(int position) {
        for (int k = position; k <= entries_.last; ++k) {
            const int other = XMI.RCNU(k);
            // Compared with zero exactly, without a tolerance: a first derivative that does not
            // depend on the perturbed variable comes out the same twice, provided FDEval repeats
            // its arithmetic, and the quotient is then exactly 0. A NaN is unequal to zero and is
            // reported too.
            if (quotients_(other) == 0.0) continue;
            to_document(XMI, Spacing::line, "*** Undeclared Second derivative in constraint", entries_.caller_row);
            to_document(XMI, Spacing::line, "    Hessian Row=", to_caller_base(XMI, other),
                        " Hessian Column=", to_caller_base(XMI, XMI.RCNU(position)));
            wrong_structure_ = true;
        }
    }

    void report_unmatched_entries() {
        for (int entry = 1; entry <= XMI.Hessian_Count; ++entry) {
            if (XMI.HSVL(entry) == 0.0) continue;
            to_document(XMI, Spacing::line, "*** Second derivative declared but no change in first derivatives.");
            to_document(XMI, Spacing::line, "    Constraint", I(7, entries_.caller_row),
                        "    Hessian Row=", I(7, to_caller_base(XMI, XMI.HSRW(entry))),
                        " Hessian Column=", I(7, to_caller_base(XMI, XMI.HSCL(entry))));
            wrong_structure_ = true;
            XMI.HSVL(entry) = 0.0;
        }
    }

    void report_verdict() {
        if (evaluation_errors_ != 0) Xonmsg(XMI, Message::hessian_debugger_fdeval_error, Delivery::document_flushed);
        if (XMI.LFDERR < 1) Xonmsg(XMI, Message::debugger_message_limit, Delivery::document_flushed);
        if (!wrong_value_ && !wrong_structure_) {
            to_document(XMI, Spacing::blank_around, "No Errors were found in the 2nd derivatives.");
            return;
        }
        XMI.LSFERR = true;
        XMI.Function_Error = true;
        Xonmsg(XMI, Message::hessian_definition_error, Delivery::screen_flushed);
        if (!wrong_structure_) {
            Xonmsg(XMI, Message::hessian_largest_error, Delivery::document_flushed,
                   {.P1 = largest_error_ / scale_, .P2 = relative_tolerance()});
        }
    }

    Xolner_Model_Information& XMI;
    Real_Vector& x_;
    Real_Vector& gradient_;
    Real_Vector& perturbed_gradient_;
    Real_Vector& quotients_;

    Nonlinear_Entries entries_{};  // of the row that is being checked
    double scale_ = 1.0;           // its largest second derivative, and at least 1
    double largest_error_ = 0.0;
    int evaluation_errors_ = 0;
    // Also set when the request failed for another reason; in both cases run ends without a
    // verdict.
    bool hessian_undefined_ = false;
    bool wrong_value_ = false;
    bool wrong_structure_ = false;
};

}  // namespace

void Debug_2DLagr(Xolner_Model_Information& XMI, Real_Vector& x) {
    to_document(XMI, Spacing::blank_before, "Calling the 2nd Derivative Debugger.");
    Temporary_Vectors temporaries(XMI);
    // JACR and JCNM must be defined before the debugger is built and stay so while it runs: it
    // keeps a reference to JACR as its gradient and hands JCNM to FDEval.
    temporaries.define(XMI.JACR, XMI.LJNSTR);
    temporaries.define(XMI.JCNM, XMI.LJNSTR);
    if (!XMI.LSSPAC) {
        XMI.LSFERR = true;
        to_document(XMI, Spacing::blank_before, "2D Debugger stopped: Insufficient memory.");
        return;
    }
    Hessian_Debugger(XMI, x).run();
}

}  // namespace xolner
