// The steps of the tightening iterations: the Newton direction, the trial point, the tests of the step, the remedies of
// a rejected step while the factors are those it was taken with (new factors at the trial point or at the point before
// it), and the cuts of a step that reduced the residuals too little.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "basis/basis_solves.hpp"
#include "basis/degeneracy.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_services.hpp"
#include "feasibility/newton_iteration.hpp"
#include "model/bound_placement.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/model_measures.hpp"
#include "model/model_reports.hpp"
#include "optimizer/breakpoint_step.hpp"
#include "optimizer/tightener.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

/// Reports the rows with the largest residual and with the largest effect on the objective.
void Xorsrp(Xolner_Model_Information& XMI) {
    const Largest_Residuals worst = Xomxrs(XMI);
    to_document(XMI, Spacing::line, " Maximum infeasibility=", E(18, 10, worst.residual), " in row",
                I(6, worst.residual_row));
    to_document(XMI, Spacing::line, " Maximum error        =", E(18, 10, worst.error), " in row",
                I(6, worst.error_row));
    if (worst.error_row == 0) return;
    to_document(XMI, Spacing::line, " Infeasibility        =", E(18, 10, XMI.GRES(worst.error_row)),
                " u=", E(18, 10, XMI.UM(worst.error_row)));
    Xorwif(XMI, worst.residual_row, Row_Step::by_variable, XMI.X2);
    if (worst.error_row != worst.residual_row) Xorwif(XMI, worst.error_row, Row_Step::by_variable, XMI.X2);
    if (XMI.LOTIGH > 4) {
        to_document(XMI, Spacing::line, " The vector of residuals:");
        Xopvrl(XMI, XMI.GRES);
    }
}

}  // namespace

/// The Newton direction, and the step RVTHMX that the bounds allow.
Tightener::Stage Tightener::find_step() {
    for (int k = 1; k <= XMI.LKPPTR; ++k) XMI.GRSL(XMI.RNTO(k)) = 0.0;
    XMI.X2.fill(0.0, XMI.LJNCOL);
    Xosolf(XMI, XMI.GRSL, XMI.X2);
    if (XMI.LOTIGH >= 4) Xorsrp(XMI);
    Glmold = XMI.RVGMAX;
    Glsold = XMI.RVGLCM;
    Ferold = XMI.RTOBJE;
    {
        // The bound tolerances must be small beside the residuals that are to go, also when the Newton tolerance has
        // been set below its floor.
        const Scoped_Value floor(XMI.RTNWMJ, std::min(XMI.RTNWMJ, XMI.RTNEW));
        const Scoped_Value tolerance(XMI.RTNEW, std::max(std::min(0.1 * XMI.RVGMAX, XMI.RTNEW), XMI.RTNWMJ));
        Xoclmx(XMI);
    }
    for (int k = 0; k < Nslack; ++k) XMI.X2(Lslack[k]) = 0.0;

    if (long_steps_) {
        Xomxs1(XMI);
        if (!XMI.LSSPAC) return run_out_of_memory();
    } else {
        // The ratio test puts a basic variable that stands within its tolerance of a bound on the bound, where its
        // rows are defined there.
        const Scoped_Value phase(XMI.LJPHAS, Phase::newton);  // the ratio test then starts from the full step
        run_basic_ratio_test(XMI, /*unit_step=*/true);
    }
    if (XMI.failed()) return Stage::aborted;
    if (XMI.LOTIGH >= 2) {
        trace(2, " The maximal steplength=", E(18, 10, XMI.RVTHMX), " Critical variable=", I(6, XMI.LJCLCR));
    }

    Xorcop(XMI, XMI.XSOL, XMI.X1);
    X1valid = true;
    const bool blocked = XMI.RVTHMX <= (long_steps_ ? 0.0 : XMI.RTEPS0);
    return blocked ? find_entering_column(/*zero_step=*/true) : Stage::try_step;
}

Tightener::Stage Tightener::try_step() {
    trace(1, "Changing Xsol, RVTHMX=", XMI.RVTHMX);
    Xostpa(XMI, XMI.XSOL, XMI.X2, XMI.RVTHMX);
    const bool defined = trial_is_defined();
    if (XMI.failed()) return Stage::aborted;
    if (!defined) {
        trace(1, "The rows are undefined at the trial point.");
        Oldacc = false;
        return handle_slow_step(Trial::undefined);
    }

    // After a partial step the residuals of the linear rows are known without an evaluation.
    bool full = true;
    if (ncon3 < max_partial_evaluations && !long_steps_ && XMI.RVTHMX < 0.99) {
        full = Ncut > 0 || XMI.RTNEW <= 1000.0 * XMI.RTNWMJ;
        ++ncon3;
        for_each_newton_row(XMI, [&](int row) { XMI.GRSL(row) = XMI.GRES(row); });
    } else {
        ncon3 = 0;
    }
    if (const auto end = evaluate(full, XMI.LJCLCR)) return *end;
    if (!full) {
        const double Factor = 1.0 - XMI.RVTHMX;
        trace(1, "Xonst3 has been called with lin=.false. Factor=", Factor, " and ncon3=", ncon3);
        for_each_newton_row(XMI, [&](int row) {
            if (XMI.FUNC(row) == 0) XMI.GRES(row) = Factor * XMI.GRSL(row);
        });
        remeasure(XMI.LJCLCR);
    }
    assess_point();
    if (XMI.LOTIGH >= 4) Xorsrp(XMI);
    return judge_step();
}

/// Whether the rows that the step does not evaluate can be evaluated at the trial point, as far as the basic variables
/// that the step has put on a bound can tell. A bound may lie where a row is undefined, as 0 does for x log x, and a
/// row solved outside the basis, such as the objective, would not show it before the end. The rows outside the basis
/// that such a variable enters nonlinearly are evaluated there, errors ignored and not counted, and the residuals are
/// left as they were.
bool Tightener::trial_is_defined() {
    std::vector<int> arrived;
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const int variable = XMI.CBTO(k);
        const double value = XMI.XSOL(variable);
        if (value == XMI.X1(variable) || (value != XMI.XMIN(variable) && value != XMI.XMAX(variable))) continue;
        arrived.push_back(variable);
    }
    std::vector<int> rows = nonlinear_rows(XMI, arrived);
    std::erase_if(rows, [&](int row) { return XMI.ROTN(row) > XMI.LKPPTR; });
    return undefined_rows(XMI, rows, /*first_only=*/true).empty();
}

Tightener::Stage Tightener::judge_step() {
    if (std::exchange(Oldacc, false)) {
        trace(1, "Accepting previous point without test.");
        return Ncuts > Mcuts ? fail_slowly() : Stage::test_point;
    }
    if (XMI.RVTHMX <= XMI.Root_Epsilon) return go_on_from_step();  // too short to be judged

    trace(1, "Before Reduction test.", " RVGMAX=", XMI.RVGMAX, " Glmold=", Glmold, " RVTHMX=", XMI.RVTHMX);
    trace(1, "Before Reduction test.", " RVGLCM=", XMI.RVGLCM, " Glsold=", Glsold, " Ferold=", Ferold);
    if (!residuals_fell_enough()) return handle_slow_step(Trial::evaluated);
    if (!Infbad && Objbad) {
        const double kept = long_steps_ ? 1.0 - 0.5 * XMI.RVTHMX : 1.0 - XMI.RVTHMX / 3.0;
        if (std::abs(Errest) > kept * std::abs(Ferold)) return handle_slow_step(Trial::evaluated);
    }
    if (!Infbad && !Objbad && Moved0) {
        XMI.LSREDG = false;
        return Stage::converged;
    }

    const double predicted = long_steps_ ? -XMI.RVEDGL : XMI.RVTHMX * Glmold;
    const double actual = long_steps_ ? Glsold - XMI.RVGLCM : Glmold - XMI.RVGMAX;
    XMI.LSRVNL = actual < (1.0 - XMI.RVNLMX) * predicted || actual > (1.0 + XMI.RVNLMX) * predicted;
    XMI.RVLPIV = 0.0;
    return go_on_from_step();
}

bool Tightener::residuals_fell_enough() const {
    if (long_steps_) return XMI.RVGLCM <= Glsold + 0.25 * XMI.RVEDGL;
    return XMI.RVGMAX <= std::max((1.0 - XMI.RVTHMX / 3.0) * Glmold, std::min(XMI.RTNWMJ, Glmold));
}

Tightener::Stage Tightener::go_on_from_step() {
    XMI.LSREDG = false;
    if (XMI.RVTHMX < 1.0) return end_partial_step();
    if (Ncuts > Mcuts) return fail_slowly();
    // Within the floor of the tolerance every step passes the reduction test. When the Newton tolerance is set below
    // that floor, a full step that does not reduce the residuals as that test asks brings the iterations no further.
    if (Moved0 && XMI.RTNEW < XMI.RTNWMJ && XMI.RVGMAX > (1.0 - XMI.RVTHMX / 3.0) * Glmold) return fail_slowly();
    if (Moved0) return Stage::find_step;
    Moved = true;
    return Stage::test_point;
}

Tightener::Stage Tightener::end_partial_step() {
    if (!Moved0 && XMI.RVTHMX > 0.001) Moved = XMI.RVTHMX >= 0.5 || (!Objbad && !Infbad);
    if (Cutmod) {
        trace(1, "Before Mcut tests. Ncuts=", Ncuts, " Mcuts=", Mcuts);
        if (Ncuts > 2 * Mcuts) return fail_slowly();
        if (Ncut > 0) return accept_cut_step();
    }
    return find_entering_column(/*zero_step=*/false);
}

Tightener::Stage Tightener::accept_cut_step() {
    if (!(XMI.RVTHMX > 0.03 || Ncut <= 2 || (Oldcr == 0 && Ncuts <= Mcuts))) return fail_slowly();
    trace(1, "Cuting succesful. Reinvert. Oldcr=", Oldcr);
    Ncuts += std::exchange(Ncut, 0);
    if (Oldcr == 0) {
        Reinv_Done = false;
        return request(Reason::propose_exchange);
    }
    XMI.LJCLCR = Oldcr;
    return request(Reason::replace_or_propose);
}

Tightener::Stage Tightener::handle_slow_step(Trial trial) {
    trace(1, "At 121 - Slow: LSREDG=", XMI.LSREDG);
    if (XMI.LSREDG) return Cutmod ? cut_step(trial) : improve_basis(trial);

    if (!step_did_harm(trial)) {
        trace(1, "Using the new point for inversion.");
    } else if (const auto end = return_to_old_point()) {
        return *end;
    }
    return request(Reason::refactorize);
}

bool Tightener::step_did_harm(Trial trial) const {
    if (trial == Trial::undefined) return true;
    const bool error_grew = std::abs(Ferold) < std::abs(XMI.RTOBJE);
    if (long_steps_) return XMI.RVGLCM > Glsold || (!Infbad && error_grew);
    return (Infbad && XMI.RVGMAX > Glmold) || (Objbad && error_grew);
}

std::optional<Tightener::Stage> Tightener::return_to_old_point() {
    trace(1, "Swapping Xsol and X1");
    Xorswp(XMI, XMI.XSOL, XMI.X1);
    XMI.LKNSUP = 0;
    XMI.RVTHMX = 0.0;
    return evaluate(/*full=*/true);
}

/// Shortens the step to the minimum of the model (1 - t) Glmold + A t^2 of the largest residual.
Tightener::Stage Tightener::cut_step(Trial trial) {
    Xorcop(XMI, XMI.X1, XMI.XSOL);
    if (Ncut >= max_cuts_of_step) {
        XMI.LSGRES = false;
        cuts_given_up_ = true;
        return fail_slowly();
    }
    if (Ncut > 0 && trial == Trial::evaluated && previous_cut_was_better()) {
        XMI.RVTHMX = Thprv;
        Oldacc = true;
        if (Ncut == 1) XMI.LJCLCR = Oldcr;
        Ncuts += std::exchange(Ncut, 0);
        return Stage::try_step;
    }

    // A trial where the rows are undefined was not evaluated: it is never taken back, and gives the model nothing to
    // fit.
    const double step = XMI.RVTHMX;
    Thprv = step;
    const bool undefined = trial == Trial::undefined;
    Gmxprv = undefined ? std::numeric_limits<double>::infinity() : XMI.RVGMAX;
    Ferprv = undefined ? std::numeric_limits<double>::infinity() : std::abs(Errest);
    if (++Ncut == 1) Oldcr = XMI.LJCLCR;
    XMI.LJCLCR = 0;
    trace(1, "Cuting. Ncut=", Ncut);

    const double curvature = (XMI.RVGMAX - (1.0 - step) * Glmold) / square(step);
    const double Thopt = 0.5 * Glmold / curvature;
    const double Fopt = (1.0 - Thopt) * Glmold + curvature * square(Thopt);
    trace(1, "A=", curvature, " Thopt=", Thopt, " Fopt=", Fopt);
    // A step rejected for its effect on the objective can leave the model almost linear, with a minimum far beyond.
    const bool fitted = !undefined && curvature > 0.0 && Thopt < step;
    XMI.RVTHMX = fitted ? std::max(0.25 * step, Thopt) : 0.25 * step;
    if (long_steps_) XMI.RVEDGL = XMI.RVEDGL * XMI.RVTHMX / step;
    return Stage::try_step;
}

bool Tightener::previous_cut_was_better() const {
    trace(1, "Testing old point");
    if (XMI.RVGMAX < Glmold && XMI.RVGMAX > Gmxprv) {
        trace(1, "Old point accepted - Infeasibility");
        return true;
    }
    if (!Infbad && std::abs(Errest) > Ferprv && std::abs(Ferold) > std::abs(Errest)) {
        trace(1, "Old point accepted - Obj error");
        return true;
    }
    return false;
}

}  // namespace xolner
