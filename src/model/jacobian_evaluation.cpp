#include "model/jacobian_evaluation.hpp"

#include <algorithm>
#include <cmath>

#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "messages/wall_clock.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/derivative_debugger.hpp"
#include "model/fdeval_calls.hpp"
#include "model/findings.hpp"
#include "model/kept_values.hpp"
#include "model/model_measures.hpp"
#include "model/model_reports.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

/// The scaling works on running means of squares, so that one odd point does not upset it: a new value counts for an
/// eighth.
void update_mean_square(double& mean, double value) {
    mean = (7.0 * mean + square(value)) * 0.125;
}

void unscale_point_and_update_means(Xolner_Model_Information& XMI) {
    for (int j = 1; j <= XMI.LJNCOL; ++j) {
        XMI.XUNS(j) = XMI.XSOL(j) * XMI.CSCL(j);
        update_mean_square(XMI.XSQR(j), XMI.XUNS(j));
    }
}

/// A negative LKDEBG asks for one run, and a positive one for a run in every LKDEBG-th iteration.
bool debugger_due(const Xolner_Model_Information& XMI) {
    if (XMI.LKDEBG == 0 || XMI.Keep_Point) return false;
    return XMI.LKDEBG < 0 || XMI.LKITER % XMI.LKDEBG == 0;
}

/// Reports a derivative at or beyond the limit of its row: RTMAXJ, or the true infinity in the row that carries the
/// objective.
void Xobigj(Xolner_Model_Information& XMI, int row, int position, Derivative_Limit_Headlines& headlines) {
    if (!XMI.LSDOME) XMI.LSFERR = true;
    headlines.before_entry(row);
    if (XMI.failed()) return;
    report_jacobian_entry(XMI, row, position,
                          "Jacobian element too large = " + Xogtxt(std::abs(XMI.JACE(position)), 8, 1));
}

/// Checks the new derivatives of a row, which lie unscaled in JACE, and stores them in both copies of the Jacobian.
void store_row(Xolner_Model_Information& XMI, int row, bool scaled, Derivative_Limit_Headlines& headlines) {
    const double limit = largest_derivative(XMI, row);
    for (int p = XMI.STLR(row) + XMI.LNLR(row); p < XMI.STLR(row + 1); ++p) {
        const int position = XMI.LJNR(p);
        double derivative = XMI.JACE(position);
        if (std::abs(derivative) >= limit) {
            Xobigj(XMI, row, position, headlines);
            if (XMI.failed()) return;
        }
        if (scaled) {
            update_mean_square(XMI.JSQR(position), derivative);
            derivative = derivative * XMI.CSCL(XMI.RCNU(p)) / XMI.CSCL(XMI.LJNSTR + row);
            XMI.JACE.write()(position) = derivative;
        }
        XMI.RJAC(p) = derivative;
    }
}

void store_rows(Xolner_Model_Information& XMI, int from, int to, bool scaled) {
    if (XMI.Nleq_List_Mode) {
        from = 1;
        to = XMI.LJPHAS == Phase::feasible ? XMI.NLEQ.length() : XMI.Nleq_Used;
    }
    const Integer_Vector& rows = XMI.Nleq_List_Mode ? XMI.NLEQ : XMI.RNTO;
    Derivative_Limit_Headlines headlines(XMI, /*initial=*/false);
    for (int k = from; k <= to && !XMI.failed(); ++k) store_row(XMI, rows(k), scaled, headlines);
}

void trace_jacobian_statistics(Xolner_Model_Information& XMI) {
    Temporary_Vectors temporaries(XMI);
    if (XMI.LW.length() != XMI.LJNCOL) temporaries.define(XMI.LW, XMI.LJNCOL);
    if (XMI.failed()) return;
    if (!XMI.LSSPAC) {
        XMI.LSSPAC = true;
        return;
    }
    Xomkcl(XMI, XMI.LW);
    Xojdst(XMI, XMI.JACE);
}

}  // namespace

void Xonst4(Xolner_Model_Information& XMI, int from, int to) {
    const Stopwatch stopwatch(XMI, XMI.LOXON4 > 0);
    if (XMI.LOXON4 > 0) {
        to_document(XMI, Spacing::blank_before, " Xonst4 called. From=", I(6, from), " and To=", I(6, to));
    }
    if (from > to) return;

    XMI.model.jacobian_is_newer = true;
    XMI.Evaluation_Trace = XMI.LOXON4 > 2;
    const bool scaled = point_needs_unscaling(XMI);
    if (scaled) unscale_point_and_update_means(XMI);
    Real_Vector& x = scaled ? XMI.XUNS : XMI.XSOL;

    XMI.Derivative_Mode = true;
    Xofdev(XMI, from, to, x);
    XMI.Derivative_Mode = false;
    if (XMI.evaluation_failed()) return;

    if (debugger_due(XMI)) {
        Xodebg(XMI, x, scaled);
        XMI.LKDEBG = std::max(XMI.LKDEBG, 0);
        if (XMI.evaluation_failed()) return;
    }

    store_rows(XMI, from, to, scaled);
    if (XMI.failed()) return;

    stopwatch.report(" Time in Xonst4:");
    if (XMI.LOXON4 > 1 && !XMI.Keep_Point) trace_jacobian_statistics(XMI);
}

void restore_jacobian(Xolner_Model_Information& XMI) {
    const View<double> elements = XMI.JACE.write();
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        for (int p = XMI.STLR(row) + XMI.LNLR(row); p < XMI.STLR(row + 1); ++p) elements(XMI.LJNR(p)) = XMI.RJAC(p);
    }
}

}  // namespace xolner
