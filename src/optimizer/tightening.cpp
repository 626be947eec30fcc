// A step that does not reduce the residuals enough is met by ever stronger remedies: new factors; then a slack in the
// basis for a row with a large dual, or a better conditioned basis; and at last shorter steps.
//
// X2 is the Newton direction, X1 the point before the step, and GRSL the right-hand side, which is minus the residuals.

#include "optimizer/tightening.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "basis/basis_solves.hpp"
#include "basis/column_norms.hpp"
#include "basis/degeneracy.hpp"
#include "basis/factorization_driver.hpp"
#include "basis/free_list.hpp"
#include "basis/reduced_gradient.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_services.hpp"
#include "feasibility/breakpoint_step_search.hpp"
#include "feasibility/entering_column_search.hpp"
#include "feasibility/newton_iteration.hpp"
#include "feasibility/post_triangular_adjustment.hpp"
#include "feasibility/slack_placement.hpp"
#include "messages/error_reports.hpp"
#include "messages/iteration_log.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/bound_placement.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/model_measures.hpp"
#include "model/model_reports.hpp"
#include "model/variables.hpp"
#include "optimizer/breakpoint_step.hpp"
#include "optimizer/final_status.hpp"
#include "optimizer/line_search.hpp"
#include "optimizer/objective_phase.hpp"
#include "optimizer/step_kernels.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/quasi_newton_update.hpp"
#include "secondorder/superbasic_addition.hpp"
#include "secondorder/superbasic_removal.hpp"
#include "secondorder/superbasic_selection.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int no_critical_variable = 19;
constexpr int fixed_slack_not_listed = 155;

constexpr int Mcuts = 25;  // of all steps together
constexpr int max_cuts_of_step = 10;
constexpr int max_basis_failures = 5;
constexpr int max_dual_slacks = 10;
constexpr int max_partial_evaluations = 3;  // in one pass
constexpr int unlogged_inversions = 5;      // between two lines of the log

/// Gives a variable another value until the end of the scope.
template <class T>
class Scoped_Value {
public:
    Scoped_Value(T& variable, T value) : variable_(variable), saved_(std::exchange(variable, value)) {}
    Scoped_Value(const Scoped_Value&) = delete;
    Scoped_Value& operator=(const Scoped_Value&) = delete;
    ~Scoped_Value() { variable_ = saved_; }

private:
    T& variable_;
    T saved_;
};

template <class Action>
void for_each_newton_row(const Xolner_Model_Information& XMI, Action action) {
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) action(XMI.RNTO(k));
}

/// Every basic slack but the column `keep` takes up its row's residual, as far as its bounds allow.
void Xoslab(Xolner_Model_Information& XMI, int keep = 0) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int slack = XMI.LJNSTR + row;
        if (slack != keep && is_basic(XMI, slack)) absorb_residual(XMI, row);
    }
}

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

/// Whether the basis change that has been asked for can be made without a refactorization.
bool update_is_possible(const Xolner_Model_Information& XMI) {
    return allows_update(XMI.LBINVR) && XMI.LJCOLI > 0 && has_room_for_update(XMI);
}

/// Counts, logs and reports an iteration in the style of phase 0.
void log_iteration(Xolner_Model_Information& XMI) {
    ++XMI.LKITER;
    ++XMI.LKITFS;
    Xoslab(XMI);
    measure_residuals(XMI);
    const bool phase_one = XMI.LJPHAS == Phase::infeasible;
    const double infeasibility = (phase_one ? Xosinf(XMI) : 0.0) + XMI.RVGLCM;
    if (XMI.failed()) return;

    Xohddc(XMI);
    set_line_buffer(
        XMI, {I(7, XMI.LKITER), I(4, Phase::newton), X(6), E(18, 10, infeasibility), X(13), E(9, 1, XMI.RVTHMX)});
    if (XMI.LKITER % XMI.LFILOG == 0) {
        Xoprbt(XMI, Spacing::line);
    } else {
        Xoprdc(XMI, Spacing::line);
    }
    const int relaxed_rows = phase_one ? XMI.LKNINF : 0;
    Xoprog(XMI, {{XMI.LKITER, static_cast<int>(Phase::newton), relaxed_rows, 0, 0}, {infeasibility, 0.0, 0.0}},
           XMI.XSOL);
}

/// The Newton row whose residual has the largest effect on the objective, if that exceeds RTOBJT; else 0.
int row_with_large_dual(const Xolner_Model_Information& XMI) {
    int Irowcr = 0;
    double Dfmax = XMI.RTOBJT;
    for_each_newton_row(XMI, [&](int row) {
        if (const double effect = std::abs(XMI.GRES(row) * XMI.UM(row)); effect > Dfmax) {
            Dfmax = effect;
            Irowcr = row;
        }
    });
    return Irowcr;
}

/// Moves a fixed slack into the free list, from where it can enter the basis.
void free_fixed_slack(Xolner_Model_Information& XMI, int slack) {
    XMI.BASC(slack) = status::nonbasic;
    const int last = ++XMI.LKNNFX;
    const int position = find_in_free_list(XMI, slack, last, XMI.RGFR.length());
    if (position == 0) {
        to_document(XMI, Spacing::line, "Fixed slack", slack, " not found in Rgfr. LKNNFX=", XMI.LKNNFX);
        Xopvjl(XMI, XMI.RGFR);
        return Xosyse(XMI, fixed_slack_not_listed);
    }
    swap_free_entries(XMI, position, last);
    XMI.ANRM(slack) = unknown_norm;
}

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

class Tightening {
public:
    explicit Tightening(Xolner_Model_Information& record)
        : XMI(record), stopwatch_(record, record.LOTIGH > 0), long_steps_(record.LMMXST == breakpoint_search) {}

    bool run();

private:
    enum class Stage {
        test_point,
        find_step,
        try_step,
        change_basis,
        converged,
        // The ends.
        finished,
        interrupted,  // by a function error, a variable at infinity or lack of memory
        aborted,      // the solve has failed
    };

    void prepare();
    Stage run_stage(Stage stage);
    Stage test_point();
    Stage find_step();
    Stage try_step();
    Stage change_basis();
    Stage converged();
    void finish(Stage end);

    std::optional<Stage> evaluate(bool full, int keep = 0);
    void remeasure(int keep = 0);
    void assess_point();
    Stage judge_step();
    bool residuals_fell_enough() const;
    Stage go_on_from_step();
    bool trial_is_defined();
    Stage end_partial_step();
    Stage accept_cut_step();
    void place_critical_on_bound();
    Stage find_entering_column(bool zero_step);
    Stage handle_missing_pivot(double Crchg);
    Stage handle_slow_step();
    bool step_did_harm() const;
    std::optional<Stage> return_to_old_point();
    Stage cut_step();
    bool previous_cut_was_better() const;
    Stage improve_basis();
    bool remove_large_dual();
    bool choose_leaving_for_slack();
    Stage request(Reason reason);
    void review_proposed_exchange();
    Stage run_out_of_memory();
    Stage fail_slowly() { return fail(" Failure - convergence too slow. RTNEW set to"); }
    Stage fail_because(const char* reason);
    Stage fail(const char* trace_text);

    template <class... Items>
    void trace(int level, const Items&... items) const {
        if (XMI.LOTIGH >= level) to_document(XMI, Spacing::line, items...);
    }

    Xolner_Model_Information& XMI;
    const Stopwatch stopwatch_;
    const bool long_steps_;  // steps pass breakpoints, and are judged by the sum of the residuals, not by the largest
    bool gave_up_ = false;
    bool undefined_trial_ = false;  // a row is undefined at the last trial point, which was therefore not evaluated

    bool FORCE = false;   // make one iteration even if the point passes the tests
    bool Moved = false;   // the point has moved enough, or was not asked to
    bool Moved0 = false;  // Moved at the last test of the point
    bool Infbad = false;  // a residual is too large
    bool Objbad = false;  // the effect of the residuals on the objective is too large
    double Errest = 0.0;  // that effect, at the last evaluation

    // The point before the step.
    double Glmold = 0.0;   // RVGMAX
    double Glsold = 0.0;   // RVGLCM
    double Ferold = 0.0;   // RTOBJE
    bool X1valid = false;  // X1 still holds it: a search for an entering column overwrites it

    // The cutting of steps.
    bool Cutmod = false;  // it is allowed
    bool Oldacc = false;  // the previous trial is being repeated, to be accepted
    int Ncut = 0;         // cuts of this step
    int Ncuts = 0;        // cuts of the earlier steps
    int Oldcr = 0;        // the critical variable of the uncut step
    double Thprv = 0.0;   // the previous trial's step
    double Gmxprv = 0.0;  // its largest residual
    double Ferprv = 0.0;  // its error in the objective

    bool Reinv_Done = false;  // the last search for a better basis found none
    int Nrefac = 0;           // the searches that did find one
    int Nbadin = 0;           // failed inversions and failed searches for a pivot
    int Nlog = 0;             // inversions since the last line of the log
    int ncon3 = 0;            // partial evaluations in a row

    int Nslack = 0;                             // the slacks that were made basic to remove large duals
    std::array<int, max_dual_slacks> Lslack{};  // those slacks
};

bool Tightening::run() {
    if (XMI.LSSPAC) prepare();
    Stage stage = XMI.LSSPAC ? Stage::test_point : run_out_of_memory();
    while (stage < Stage::finished && !XMI.failed()) stage = run_stage(stage);
    if (!XMI.failed()) finish(stage);
    return !gave_up_;
}

Tightening::Stage Tightening::run_stage(Stage stage) {
    switch (stage) {
        case Stage::test_point: return test_point();
        case Stage::find_step: return find_step();
        case Stage::try_step: return try_step();
        case Stage::change_basis: return change_basis();
        case Stage::converged: return converged();
        default: return stage;
    }
}

void Tightening::prepare() {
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
std::optional<Tightening::Stage> Tightening::evaluate(bool full, int keep) {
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
void Tightening::remeasure(int keep) {
    Xoslab(XMI, keep);
    measure_residuals(XMI);
    Errest = Xodotl(XMI);
}

/// Compares the residuals with the tolerances, and makes them the next right-hand side.
void Tightening::assess_point() {
    for_each_newton_row(XMI, [&](int row) { XMI.GRSL(row) = -XMI.GRES(row); });
    XMI.RTOBJE = Errest;
    Infbad = XMI.RVGMAX > XMI.RTNEW;
    Objbad = XMI.RVGMAX > XMI.RTNWMJ && std::abs(Errest) > XMI.RTOBJT;
    if (XMI.LOTIGH >= 2) {
        trace(2, "        Maximum infeasibility=", E(18, 10, XMI.RVGMAX), " (Infeas=", L(1, Infbad), ")");
        trace(2, " Estimated error in objective=", E(18, 10, Errest), " (Infeas=", L(1, Objbad), ")");
    }
}

Tightening::Stage Tightening::test_point() {
    ncon3 = 0;
    XMI.LJCOLI = 0;
    if (XMI.LSGRES) {
        remeasure();
    } else if (const auto end = evaluate(/*full=*/true)) {
        return *end;
    }
    assess_point();
    Moved0 = Moved;
    if (Moved && !FORCE && !Objbad && !Infbad) return Stage::converged;
    FORCE = XMI.LSNWIN = false;
    return Stage::find_step;
}

/// The Newton direction, and the step RVTHMX that the bounds allow.
Tightening::Stage Tightening::find_step() {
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

Tightening::Stage Tightening::try_step() {
    trace(1, "Changing Xsol, RVTHMX=", XMI.RVTHMX);
    Xostpa(XMI, XMI.XSOL, XMI.X2, XMI.RVTHMX);
    undefined_trial_ = !trial_is_defined();
    if (XMI.failed()) return Stage::aborted;
    if (undefined_trial_) {
        trace(1, "The rows are undefined at the trial point.");
        Oldacc = false;
        return handle_slow_step();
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
bool Tightening::trial_is_defined() {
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

Tightening::Stage Tightening::judge_step() {
    if (std::exchange(Oldacc, false)) {
        trace(1, "Accepting previous point without test.");
        return Ncuts > Mcuts ? fail_slowly() : Stage::test_point;
    }
    if (XMI.RVTHMX <= XMI.Root_Epsilon) return go_on_from_step();  // too short to be judged

    trace(1, "Before Reduction test.", " RVGMAX=", XMI.RVGMAX, " Glmold=", Glmold, " RVTHMX=", XMI.RVTHMX);
    trace(1, "Before Reduction test.", " RVGLCM=", XMI.RVGLCM, " Glsold=", Glsold, " Ferold=", Ferold);
    if (!residuals_fell_enough()) return handle_slow_step();
    if (!Infbad && Objbad) {
        const double kept = long_steps_ ? 1.0 - 0.5 * XMI.RVTHMX : 1.0 - XMI.RVTHMX / 3.0;
        if (std::abs(Errest) > kept * std::abs(Ferold)) return handle_slow_step();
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

bool Tightening::residuals_fell_enough() const {
    if (long_steps_) return XMI.RVGLCM <= Glsold + 0.25 * XMI.RVEDGL;
    return XMI.RVGMAX <= std::max((1.0 - XMI.RVTHMX / 3.0) * Glmold, std::min(XMI.RTNWMJ, Glmold));
}

Tightening::Stage Tightening::go_on_from_step() {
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

Tightening::Stage Tightening::end_partial_step() {
    if (!Moved0 && XMI.RVTHMX > 0.001) Moved = XMI.RVTHMX >= 0.5 || (!Objbad && !Infbad);
    if (Cutmod) {
        trace(1, "Before Mcut tests. Ncuts=", Ncuts, " Mcuts=", Mcuts);
        if (Ncuts > 2 * Mcuts) return fail_slowly();
        if (Ncut > 0) return accept_cut_step();
    }
    return find_entering_column(/*zero_step=*/false);
}

Tightening::Stage Tightening::accept_cut_step() {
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

/// Puts the critical variable, which stands within its tolerance of the bound, on the bound, unless a row that it
/// enters nonlinearly is undefined there: it then stays where it stands.
void Tightening::place_critical_on_bound() {
    const int j = XMI.LJCLCR;
    if (put_on_bound_where_defined(XMI, j, XMI.RVBDCR) || XMI.failed()) return;
    trace(1, "The rows are undefined at the bound. The critical variable stays at ", XMI.XSOL(j));
}

/// Looks for a column to replace the basic variable that has stopped the step.
Tightening::Stage Tightening::find_entering_column(bool zero_step) {
    if (XMI.LJCLCR == 0) {
        Xosyse(XMI, no_critical_variable);
        return Stage::aborted;
    }
    if (zero_step) {
        XMI.RVTHMX = 0.0;
        place_critical_on_bound();
        if (XMI.failed()) return Stage::aborted;
    }
    XMI.LSSMPT = zero_step;
    const double Crchg = -(1.0 - XMI.RVTHMX) * XMI.X2(XMI.LJCLCR);
    {
        const Scoped_Value phase(XMI.LJPHAS, Phase::newton);
        Xorcop(XMI, XMI.UM, XMI.GRSL);
        Xobsch(XMI, /*fast=*/true, /*fallback=*/false, Crchg);
        Xorcop(XMI, XMI.GRSL, XMI.UM);
    }
    X1valid = false;
    if (XMI.failed()) return Stage::aborted;
    return XMI.LJCOLI != 0 ? Stage::change_basis : handle_missing_pivot(Crchg);
}

Tightening::Stage Tightening::handle_missing_pivot(double Crchg) {
    if (!XMI.LSREDG) {
        XMI.LJCLCR = XMI.LJINCR = 0;
        return request(Reason::refactorize);
    }
    ++Nbadin;
    trace(1, "Increasing Nbadin to", Nbadin);
    if (Nbadin <= max_basis_failures) {
        if (XMI.RVTHMX == 0.0 && !long_steps_) {  // have the ratio test pass over this pivot
            XMI.LSDEGI = true;
            XMI.LKDEGI = 0;
            XMI.RTPIVM = 2.0 * std::abs(Crchg);
            trace(1, "Update RTPIVM to=", XMI.RTPIVM);
            return Stage::test_point;
        }
        if (XMI.RVTHMX != 0.0 && Glmold <= XMI.RTNEW) return improve_basis();
    }
    return fail_because(" An inversion is needed, but there is no suitable incoming variable.");
}

Tightening::Stage Tightening::handle_slow_step() {
    trace(1, "At 121 - Slow: LSREDG=", XMI.LSREDG);
    if (XMI.LSREDG) return Cutmod ? cut_step() : improve_basis();

    if (!step_did_harm()) {
        trace(1, "Using the new point for inversion.");
    } else if (const auto end = return_to_old_point()) {
        return *end;
    }
    return request(Reason::refactorize);
}

bool Tightening::step_did_harm() const {
    if (undefined_trial_) return true;
    const bool error_grew = std::abs(Ferold) < std::abs(XMI.RTOBJE);
    if (long_steps_) return XMI.RVGLCM > Glsold || (!Infbad && error_grew);
    return (Infbad && XMI.RVGMAX > Glmold) || (Objbad && error_grew);
}

std::optional<Tightening::Stage> Tightening::return_to_old_point() {
    trace(1, "Swapping Xsol and X1");
    Xorswp(XMI, XMI.XSOL, XMI.X1);
    XMI.LKNSUP = 0;
    XMI.RVTHMX = 0.0;
    return evaluate(/*full=*/true);
}

/// Shortens the step to the minimum of the model (1 - t) Glmold + A t^2 of the largest residual.
Tightening::Stage Tightening::cut_step() {
    Xorcop(XMI, XMI.X1, XMI.XSOL);
    if (Ncut >= max_cuts_of_step) {
        XMI.LSGRES = false;
        return fail_slowly();
    }
    if (Ncut > 0 && !undefined_trial_ && previous_cut_was_better()) {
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
    Gmxprv = undefined_trial_ ? std::numeric_limits<double>::infinity() : XMI.RVGMAX;
    Ferprv = undefined_trial_ ? std::numeric_limits<double>::infinity() : std::abs(Errest);
    if (++Ncut == 1) Oldcr = XMI.LJCLCR;
    XMI.LJCLCR = 0;
    trace(1, "Cuting. Ncut=", Ncut);

    const double curvature = (XMI.RVGMAX - (1.0 - step) * Glmold) / square(step);
    const double Thopt = 0.5 * Glmold / curvature;
    const double Fopt = (1.0 - Thopt) * Glmold + curvature * square(Thopt);
    trace(1, "A=", curvature, " Thopt=", Thopt, " Fopt=", Fopt);
    // A step rejected for its effect on the objective can leave the model almost linear, with a minimum far beyond.
    const bool fitted = !undefined_trial_ && curvature > 0.0 && Thopt < step;
    XMI.RVTHMX = fitted ? std::max(0.25 * step, Thopt) : 0.25 * step;
    if (long_steps_) XMI.RVEDGL = XMI.RVEDGL * XMI.RVTHMX / step;
    return Stage::try_step;
}

bool Tightening::previous_cut_was_better() const {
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

/// The step was slow although the factors are fresh, so the basis itself is to blame.
Tightening::Stage Tightening::improve_basis() {
    trace(1, "Slow with LSREDG .true. GLMOLD=", Glmold);
    if (X1valid && step_did_harm()) {
        if (const auto end = return_to_old_point()) return *end;
        Errest = Ferold;
        assess_point();
        trace(2, " The previous point was restored.");
    }
    if (remove_large_dual()) return request(Reason::exchange);
    if (Glmold <= XMI.RTNWMJ || !Reinv_Done) return request(Reason::propose_exchange);

    trace(1, "Slow convergence B");
    if (!Infbad && !Objbad) return Stage::converged;
    const bool error_stayed = std::abs(XMI.RTOBJE) > (1.0 - 0.25 * XMI.RVTHMX) * std::abs(Ferold);
    if (XMI.RVGMAX > Glmold && (Infbad || error_stayed)) return fail_slowly();
    XMI.LSREDG = false;
    return request(Reason::refactorize);
}

/// A row whose slack is basic has the dual 0. Returns whether an exchange to that end has been prepared.
bool Tightening::remove_large_dual() {
    if (Nslack >= max_dual_slacks) return false;
    trace(3, "Trying to remove large duals. Nslack=", Nslack);
    const int Irowcr = row_with_large_dual(XMI);
    trace(3, "Irowcr=", Irowcr);
    const int slack = XMI.LJNSTR + Irowcr;
    if (Irowcr == 0 || is_basic(XMI, slack)) return false;

    XMI.LJCOLI = slack;
    if (!choose_leaving_for_slack()) return false;
    if (XMI.BASC(slack) == status::fixed) free_fixed_slack(XMI, slack);
    Lslack[Nslack++] = slack;
    XMI.LJNIRG = XMI.LKDEGI = 0;
    Moved = false;
    return true;
}

/// Among the basic variables with a large pivot in the column LJCOLI, takes the one that the Newton step moves most.
bool Tightening::choose_leaving_for_slack() {
    Xosolj(XMI, XMI.LJCOLI, XMI.X1, /*x_is_clear=*/false);
    double maxpiv = 0.0;
    for_each_newton_row(XMI, [&](int row) { maxpiv = std::max(maxpiv, std::abs(XMI.X1(row))); });
    const double Dxmax = maxpiv > 1.0 ? std::sqrt(maxpiv) : std::max(0.9 * maxpiv, XMI.RTPIVA);

    XMI.RVFPIV = 0.0;
    XMI.LJCLCR = 0;
    double largest_move = 0.0;
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const double pivot = std::abs(XMI.X1(XMI.RNTO(k)));
        const double move = std::abs(XMI.X2(XMI.CBTO(k)));
        if (pivot > Dxmax && move > largest_move) {
            largest_move = move;
            XMI.LJCLCR = XMI.CBTO(k);
            XMI.LJINCR = k;
            XMI.RVFPIV = pivot;
        }
    }
    trace(3, "LJCOLI=", XMI.LJCOLI, " LJCLCR=", XMI.LJCLCR, " maxpiv=", maxpiv, " Dxmax=", Dxmax,
          " RVFPIV=", XMI.RVFPIV);
    return XMI.LJCLCR != 0;
}

Tightening::Stage Tightening::request(Reason reason) {
    XMI.LBINVR = reason;
    return Stage::change_basis;
}

Tightening::Stage Tightening::change_basis() {
    if (XMI.LBINVR == Reason::exchange_and_invert && XMI.LSRVNL) XMI.LBINVR = Reason::exchange_by_update;
    const bool Updok = update_is_possible(XMI);
    const bool proposal = XMI.LBINVR == Reason::propose_exchange;
    if (proposal) {
        XMI.LSBDPT = true;
        trace(1, "LSBDPT set to .true.");
    }
    XMI.LSINVN = XMI.LSREDG;
    XMI.LSONDI = false;
    Xordgr(XMI);
    if (XMI.failed()) return Stage::aborted;
    if (XMI.LSFERR || !XMI.LSSPAC) return Stage::finished;

    if (XMI.LBINVR == Reason::propose_exchange) XMI.LKMAXP = 0;
    if (XMI.LSNEWB || XMI.LKNBAS > basis_change::single) {
        XMI.LSTGOK = false;
        ++Nbadin;
        trace(1, "Inversion failure. Nbadin=", Nbadin);
        if (Nbadin > max_basis_failures) return fail_because(" Several inversions have failed.");
    }
    if (XMI.LKNBAS != basis_change::none) XMI.LKNSDR = XMI.LKNSUP;
    if (XMI.LKNBAS == basis_change::single) {
        XMI.LSTGOK = false;
        if (is_second_order(XMI.LMSMOD)) Update_Rhes(XMI);
        if (XMI.failed()) return Stage::aborted;
        Xodlc1(XMI);
    }
    XMI.LSREDG = XMI.LSINVN;

    if (!Updok && ++Nlog > unlogged_inversions) {
        log_iteration(XMI);
        Nlog = 0;
        if (Xotlim(XMI)) return fail_slowly();  // the caller then meets the time limit
    }
    if (proposal) review_proposed_exchange();
    return Stage::test_point;
}

/// Once the search for a better basis finds none, or has found three, steps may be cut.
void Tightening::review_proposed_exchange() {
    Reinv_Done = XMI.LKNBAS == basis_change::none;
    if (!Reinv_Done) {
        Nbadin = std::max(Nbadin - 1, 0);
        if (++Nrefac <= 5) Ncuts = 0;
    }
    if (Cutmod || (Nrefac < 3 && !Reinv_Done)) return;
    trace(1, "** We will now try to cut the step.");
    trace(1, "LSGRES=", XMI.LSGRES);
    Cutmod = true;
}

Tightening::Stage Tightening::run_out_of_memory() {
    gave_up_ = true;
    XMI.LSTGOK = false;
    return Stage::interrupted;
}

Tightening::Stage Tightening::fail_because(const char* reason) {
    trace(2, reason);
    return fail(" Go to phase-1 with RTNEW=");
}

/// The iterations get no further. That is a failure unless the residuals are as small as is ever asked.
Tightening::Stage Tightening::fail(const char* trace_text) {
    if (XMI.RVGMAX > XMI.RTNWMJ) {
        XMI.RTNEW = std::max(std::min(0.5 * Glmold, XMI.RTNEW), XMI.RTNWMJ);
        trace(2, trace_text, XMI.RTNEW);
        ++XMI.LKITER;
        ++XMI.LKITFS;
        gave_up_ = true;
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

/// Recomputes the objective, and the tolerances that go with its size.
Tightening::Stage Tightening::converged() {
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

void Tightening::finish(Stage end) {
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

}  // namespace

bool Xotigh(Xolner_Model_Information& XMI) {
    return Tightening(XMI).run();
}

}  // namespace xolner
