// The tightening iterations: the entry, the test of the point, the failure exits and the end.

#include "optimizer/tightening.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "basis/reduced_gradient.hpp"
#include "feasibility/post_triangular_adjustment.hpp"
#include "feasibility/slack_placement.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"
#include "optimizer/final_status.hpp"
#include "optimizer/line_search.hpp"
#include "optimizer/objective_phase.hpp"
#include "optimizer/step_kernels.hpp"
#include "optimizer/tightener.hpp"
#include "secondorder/superbasic_addition.hpp"
#include "secondorder/superbasic_selection.hpp"

namespace xolner {
namespace {

/// Rebuilds the free list, with its reduced gradients, and chooses superbasics unless the main loop is going to.
void rebuild_superbasic_set(Xolner_Model_Information& XMI) {
    for (int k = 1; k <= XMI.LJNSTR; ++k) XMI.X1(XMI.RGFR(k)) = XMI.RGRA(k);
    Xoirgr(XMI);
    if (XMI.failed()) return;
    for (int k = 1; k <= XMI.LJNSTR; ++k) XMI.RGRA(k) = XMI.X1(XMI.RGFR(k));
    if (!XMI.LSTGOK) return;

    Xosuin(XMI);
    if (XMI.failed()) return;
    XMI.RVSUPL = XMI.RVSUPN;
    Xosuad(XMI);
}

}  // namespace

void Xoslab(Xolner_Model_Information& XMI, int keep) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int slack = XMI.LJNSTR + row;
        if (slack != keep && is_basic(XMI, slack)) absorb_residual(XMI, row);
    }
}

bool Xotigh(Xolner_Model_Information& XMI) {
    return Tightener(XMI).run();
}

bool Tightener::run() {
    if (XMI.LSSPAC) prepare();
    Stage stage = XMI.LSSPAC ? Stage::test_point : run_out_of_memory();
    while (stage < Stage::finished && !XMI.failed()) stage = run_stage(stage);
    if (!XMI.failed()) finish(stage);
    return !gave_up_;
}

Tightener::Stage Tightener::run_stage(Stage stage) {
    switch (stage) {
        case Stage::test_point: return test_point();
        case Stage::find_step: return find_step();
        case Stage::try_step: return try_step();
        case Stage::change_basis: return change_basis();
        case Stage::converged: return converged();
        default: return stage;
    }
}

void Tightener::prepare() {
    Moved = !XMI.LSDEGI && !XMI.LSDOTI;
    FORCE = XMI.RTOBJT <= 10.0 * XMI.RTDFMN || XMI.RTNEW <= 10.0 * XMI.RTNWMJ || XMI.LSDOTI;
    XMI.LSTGOK = true;
    XMI.LSDEGI = XMI.LSGRES = false;
    XMI.RVLPIV = 0.0;
    if (XMI.LOTIGH >= 2) {
        trace(2, " Call of Xotigh with Newton tolerance=", E(18, 10, XMI.RTNEW));
        trace(2, "              and objective tolerance=", E(18, 10, XMI.RTOBJT));
    }
    if (FORCE) trace(1, "FORCE turned on in Xotigh. Moved=", Moved);
}

/// Forms the residuals and Errest. Returns the stage to end with if that fails.
std::optional<Tightener::Stage> Tightener::evaluate(bool full, int keep) {
    Errest = Xonst3(XMI, full, XMI.LKPPTR + 1, XMI.LJNROW, keep);
    if (XMI.failed()) return Stage::aborted;
    if (XMI.LSFERR) return Stage::interrupted;
    if (XMI.Function_Error) {
        report_error_at_current_point(XMI);
        return Stage::interrupted;
    }
    XMI.LSGRES = full;
    return std::nullopt;
}

/// What an evaluation does after forming GRES.
void Tightener::remeasure(int keep) {
    Xoslab(XMI, keep);
    measure_residuals(XMI);
    Errest = Xodotl(XMI);
}

/// Compares the residuals with the tolerances, and makes them the next right-hand side.
void Tightener::assess_point() {
    for_each_newton_row(XMI, [&](int row) { XMI.GRSL(row) = -XMI.GRES(row); });
    XMI.RTOBJE = Errest;
    Infbad = XMI.RVGMAX > XMI.RTNEW;
    Objbad = XMI.RVGMAX > XMI.RTNWMJ && std::abs(Errest) > XMI.RTOBJT;
    if (XMI.LOTIGH >= 2) {
        trace(2, "        Maximum infeasibility=", E(18, 10, XMI.RVGMAX), " (Infeas=", L(1, Infbad), ")");
        trace(2, " Estimated error in objective=", E(18, 10, Errest), " (Infeas=", L(1, Objbad), ")");
    }
}

Tightener::Stage Tightener::test_point() {
    ncon3 = 0;
    XMI.LJCOLI = 0;
    if (XMI.LSGRES) {
        remeasure();
    } else if (const auto end = evaluate(/*full=*/true)) {
        return *end;
    }
    assess_point();
    if (XMI.LJPHAS == Phase::infeasible && entry_point_.empty()) remember_entry_point();
    Moved0 = Moved;
    if (Moved && !FORCE && !Objbad && !Infbad) return Stage::converged;
    FORCE = XMI.LSNWIN = false;
    return Stage::find_step;
}

Tightener::Stage Tightener::run_out_of_memory() {
    gave_up_ = true;
    XMI.LSTGOK = false;
    return Stage::interrupted;
}

Tightener::Stage Tightener::fail_because(const char* reason) {
    trace(2, reason);
    return fail(" Go to phase-1 with RTNEW=");
}

/// The iterations get no further. That is a failure unless the residuals are as small as is ever asked.
Tightener::Stage Tightener::fail(const char* trace_text) {
    if (XMI.RVGMAX > XMI.RTNWMJ) {
        XMI.RTNEW = std::max(std::min(0.5 * Glmold, XMI.RTNEW), XMI.RTNWMJ);
        trace(2, trace_text, XMI.RTNEW);
        ++XMI.LKITER;
        ++XMI.LKITFS;
        gave_up_ = true;
        if (const auto end = hand_on_better_point()) return *end;
        return Stage::finished;
    }
    if (XMI.LOTIGH > 0 || XMI.LOXLNR > 0) to_document(XMI, Spacing::line, "Feasible but slow convergence.");
    if (!Moved && XMI.LSDOTI) {
        request_special_search(XMI);
        if (XMI.LORHES > 0) to_document(XMI, Spacing::line, "Turning Special Linesearch on.");
    }
    XMI.RTNEW *= 2.0;
    return Stage::converged;
}

void Tightener::remember_entry_point() {
    entry_point_.resize(static_cast<std::size_t>(XMI.LJNCOL));
    for (int j = 1; j <= XMI.LJNCOL; ++j) entry_point_[static_cast<std::size_t>(j - 1)] = XMI.XSOL(j);
    entry_infeasibility_ = Xosinf(XMI) + XMI.RVGLCM;
}

/// Having given up in phase 1, goes back to the point of entry if the point reached is the more infeasible. Returns the
/// stage to end with if the evaluation there fails.
std::optional<Tightener::Stage> Tightener::hand_on_better_point() {
    if (entry_point_.empty() || out_of_time_ || XMI.LJPHAS != Phase::infeasible) return std::nullopt;
    // After the last cut of a step the point is again the one before the step, whose residuals are those of Glsold.
    const double reached = Xosinf(XMI) + (cuts_given_up_ ? Glsold : XMI.RVGLCM);
    if (XMI.failed()) return Stage::aborted;
    if (reached <= entry_infeasibility_) return std::nullopt;

    trace(1, "Returning to the point of entry. Infeasibility=", reached, " at entry=", entry_infeasibility_);
    for (int j = 1; j <= XMI.LJNCOL; ++j) XMI.XSOL(j) = entry_point_[static_cast<std::size_t>(j - 1)];
    XMI.LKNSUP = 0;
    XMI.RVTHMX = 0.0;
    // The derivatives, the factors and the reduced gradient are those of a point that the iterations have left: the
    // next factorization evaluates the derivatives here.
    XMI.LSINVN = XMI.LSREDG = false;
    if (const auto end = evaluate(/*full=*/true)) return end;
    assess_point();
    return std::nullopt;
}

/// Recomputes the objective, and the tolerances that go with its size.
Tightener::Stage Tightener::converged() {
    if (XMI.LJPHAS == Phase::infeasible) {
        XMI.RVDOBM = XMI.RVOBJO = std::max(XMI.RTOBJE, 0.0) + Xosinf(XMI);
    } else {
        if (Xoptad(XMI, /*report=*/true).position != 0 || XMI.failed()) return Stage::interrupted;
        XMI.RTOBJE *= XMI.RPSOBJ;
        XMI.RVOBJO = -XMI.XSOL(XMI.LJOBJC) * XMI.RVSOBJ * XMI.RPSOBJ + XMI.RTOBJE;
    }
    update_objective_size(XMI);
    update_objective_levels(XMI);
    XMI.LSDEGI = false;
    if (XMI.LOTIGH >= 2) {
        trace(2, " Xotigh converged. Objective=", E(20, 12, XMI.RVOBJO));
        trace(2, "              Error Estimate=", E(20, 12, XMI.RTOBJE));
    }
    return Stage::finished;
}

void Tightener::finish(Stage end) {
    if (end == Stage::finished) {
        XMI.LSMXST = false;
        stopwatch_.report(" Time in Xotigh:");
    }
    XMI.LSNEWR = XMI.LSREDG;
    trace(1, "End of Xotigh: LKNSUP=", XMI.LKNSUP, " LSGRES=", XMI.LSGRES, " LSREDG=", XMI.LSREDG);
    Xoclmx(XMI);
    const bool factors_usable = XMI.LSSPAC && !XMI.LSFERR;
    if (XMI.LKNSUP == 0 && factors_usable) rebuild_superbasic_set(XMI);
    XMI.LSBDPT = false;
}

}  // namespace xolner
