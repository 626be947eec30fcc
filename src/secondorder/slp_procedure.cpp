#include "secondorder/slp_procedure.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "basis/degeneracy.hpp"
#include "basis/factorization_driver.hpp"
#include "basis/free_list.hpp"
#include "basis/optimality_test.hpp"
#include "basis/ratio_tests.hpp"
#include "basis/reduced_gradient.hpp"
#include "basis/tangent.hpp"
#include "core/vector_services.hpp"
#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/kept_values.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/slp_pivoting.hpp"
#include "secondorder/superbasic_addition.hpp"
#include "secondorder/superbasic_direction.hpp"
#include "secondorder/superbasic_removal.hpp"
#include "secondorder/superbasic_selection.hpp"
#include "secondorder/trial_move.hpp"

namespace xolner {
namespace {

constexpr int max_failed_exchanges = 4;  // in a row, without a move between them
constexpr int max_repeated_passes = 3;

/// One call of the SLP procedure. A pass moves XSOL away from XSLP along the linearized constraints, one bound at a
/// time, and adds up the predicted change of the objective in RVEXDO.
class Slp_Subproblem {
public:
    explicit Slp_Subproblem(Xolner_Model_Information& record) : XMI(record), saved_rows_(record) {}

    /// Returns false when the call was cut short by an error or by lack of memory.
    bool solve() {
        Stage stage = start();
        while (stage != Stage::done && stage != Stage::abandon) stage = run(stage);
        if (stage == Stage::abandon) undo_pass();
        return stage == Stage::done;
    }

private:
    enum class Stage {
        begin_pass,
        move,           // along the direction, to the first bound
        leave_bound,    // take the blocking variable out of the basis or out of the superbasic set
        new_direction,  // or find the subspace exhausted
        end_pass,
        hand_over,
        done,
        abandon,
    };

    Stage run(Stage stage) {
        switch (stage) {
            case Stage::begin_pass: return begin_pass();
            case Stage::move: return move();
            case Stage::leave_bound: return leave_bound();
            case Stage::new_direction: return new_direction();
            case Stage::end_pass: return end_pass();
            case Stage::hand_over: return hand_over();
            case Stage::done:
            case Stage::abandon: break;
        }
        return stage;
    }

    Stage start();
    bool repair_pivots_at_start();
    Stage begin_pass();
    Stage move();
    void find_step();
    void limit_unblocked_step();
    void advance(double step);
    bool has_gained_enough();
    Stage leave_bound();
    Stage continue_or_stop();
    Stage new_direction();
    Stage end_pass();
    void rebuild_superbasics();
    Stage fall_back_to_steepest_descent();
    Stage hand_over();
    Stage repeat_pass();
    void undo_pass();

    bool update_basis();
    bool renew_gradient();
    bool choose_superbasics();
    bool add_superbasics();
    void restore_rows();
    void renew_scan_budget() { XMI.LKSLPL = project(XMI.LJNROW / 4, 100, 500); }
    bool in_phase_one() const { return XMI.LJPHAS == Phase::infeasible; }

    void trace_optimal(const char* headline);
    void trace_bound_counts();
    /// Writes a line when LOSLP is at least `level`.
    template <class... Items>
    void trace(int level, const Items&... items) {
        if (XMI.LOSLP >= level) to_document(XMI, Spacing::line, items...);
    }

    Xolner_Model_Information& XMI;
    Temporary_Vectors saved_rows_;              // SMIN, SMAX and IFSI, during a pass in phase 1
    std::optional<int> saved_infeasibilities_;  // LKNINF, during such a pass
    bool away_from_start_ = false;              // XSOL is a trial point
    bool moved_ = false;
    bool stop_ = false;
    bool tangent_is_current_ = false;
    int failed_exchanges_ = 0;
    int zero_steps_ = 0;
    double largest_gradient_ = 0.0;
};

/// Carries out the request in LBINVR. Returns whether the basis can be used.
bool Slp_Subproblem::update_basis() {
    // A pass keeps to the Jacobian that it began with: the functions need not even be defined at its trial points.
    const bool jacobian_is_current = XMI.LSINVN;
    if (away_from_start_) XMI.LSINVN = true;
    Xordgr(XMI);
    if (away_from_start_) XMI.LSINVN = jacobian_is_current;
    return !XMI.failed() && !XMI.LSFERR && XMI.LSSPAC;
}

/// Recomputes the reduced gradient with the present factors.
bool Slp_Subproblem::renew_gradient() {
    XMI.LSBSOK = true;
    XMI.LBINVR = Reason::refactorize;
    if (!update_basis()) return false;
    Xoclmx(XMI);
    return true;
}

bool Slp_Subproblem::choose_superbasics() {
    Xosuin(XMI);
    XMI.RVSUPL = XMI.RVSUPN;
    return !XMI.failed();
}

bool Slp_Subproblem::add_superbasics() {
    Xosuad(XMI);
    return !XMI.failed() && XMI.LSSPAC;
}

Slp_Subproblem::Stage Slp_Subproblem::start() {
    XMI.LKSLPI = 0;
    XMI.LSSLPO = false;
    if (XMI.LSSLPN) {
        XMI.LSSLPN = false;
        XMI.LSUPSC = true;
        const bool usable = repair_pivots_at_start();
        XMI.LSUPSC = false;
        if (!usable) return Stage::abandon;
    }
    XMI.RVSUPL = XMI.RVSUPN;
    return add_superbasics() ? Stage::begin_pass : Stage::abandon;
}

bool Slp_Subproblem::repair_pivots_at_start() {
    const Stopwatch stopwatch(XMI, XMI.LOSLP > 0);
    renew_scan_budget();
    int exchanges = 0;
    for (Small_Pivot_Scan scan(XMI, /*quiet_level=*/0); scan.propose_exchange(); ++exchanges) {
        XMI.RTPIIR = XMI.RTPIVR;
        if (!update_basis()) return false;
        Xoclmx(XMI);
        if (!choose_superbasics()) return false;
    }
    if (XMI.LOSLP > 0) {
        trace(1, " Time in Xoslps:", F(8, 3, stopwatch.seconds()), " Seconds. Basis Changes:", I(6, exchanges));
    }
    return !XMI.failed();
}

Slp_Subproblem::Stage Slp_Subproblem::begin_pass() {
    if (in_phase_one()) {
        saved_rows_.define(XMI.SMIN, XMI.LJNROW);
        saved_rows_.define(XMI.SMAX, XMI.LJNROW);
        saved_rows_.define(XMI.IFSI, XMI.LJNROW);
        if (!XMI.LSSPAC) return Stage::abandon;
        saved_infeasibilities_ = XMI.LKNINF;
        set_barriers_for_relaxed_rows(XMI);
    }
    Xorcop(XMI, XMI.XSOL, XMI.XSLP);
    away_from_start_ = true;
    moved_ = stop_ = tangent_is_current_ = false;
    XMI.RVEXDO = 0.0;
    XMI.RVSLPM = 0.0;

    if (!Xoptml(XMI).Optim1) return Stage::move;
    trace_optimal("Optimal on subspace");
    return Stage::end_pass;
}

Slp_Subproblem::Stage Slp_Subproblem::move() {
    // A pass ends with the moves made so far when the time limit has passed, and before a direction whose slope has
    // overflowed: a long run of degenerate exchanges can make the reduced gradients grow without bound.
    if (Xotlim(XMI)) {
        trace(1, "Time limit reached in Xoslp.");
        return Stage::end_pass;
    }
    if (std::isinf(XMI.RVSLOP)) {
        trace(1, "Infinite slope in Xoslp. Slope=", XMI.RVSLOP);
        return Stage::end_pass;
    }
    find_step();
    if (XMI.failed()) return Stage::abandon;

    if (XMI.LSDEGI || XMI.RVTHMX <= 0.0) {
        if (XMI.LJCLCR != 0) XMI.XSOL(XMI.LJCLCR) = XMI.RVBDCR;
    } else {
        advance(XMI.RVTHMX);
        const bool objective_changed = in_phase_one() && Xoups1(XMI);
        if (XMI.failed() || (objective_changed && !renew_gradient())) return Stage::abandon;
        trace(2, "LKSLPI=", XMI.LKSLPI, " RVEXDO=", XMI.RVEXDO);
        trace(2, "RVLMDO=", XMI.RVLMDO, " RVLIDO=", XMI.RVLIDO, " Baschs=", objective_changed);
        stop_ = stop_ || has_gained_enough();
    }
    return XMI.LJCLCR != 0 ? Stage::leave_bound : continue_or_stop();
}

/// Leaves the step in RVTHMX, and the variable that blocks it in LJCLCR.
void Slp_Subproblem::find_step() {
    Xomxss(XMI, /*max_one=*/false);
    if (!tangent_is_current_) Xotang(XMI, /*all_rows=*/false);
    tangent_is_current_ = false;
    run_basic_ratio_test(XMI, /*unit_step=*/false);
    if (XMI.failed()) return;
    trace(2, "RVTHMX=", XMI.RVTHMX, " Slope=", XMI.RVSLOP);
    trace(2, "LJCLCR=", XMI.LJCLCR, " RVBDCR=", XMI.RVBDCR, " LSDEGI=", XMI.LSDEGI);
    if (XMI.LJCLCR == 0) limit_unblocked_step();
}

/// No bound limits the step, so the expected decrease RVDOBM does, and the pass ends. A weak direction is not followed
/// at all when enough has been gained.
void Slp_Subproblem::limit_unblocked_step() {
    trace(2, "RVDOBM=", XMI.RVDOBM, " RVEXDO=", XMI.RVEXDO, " RVSLOP=", XMI.RVSLOP);
    const bool worthwhile = XMI.RVSLOP <= 0.5 * XMI.RVEXDO || -XMI.RVEXDO <= 0.5 * XMI.RVDOBM;
    XMI.RVTHMX = worthwhile ? std::min(1.0, (XMI.RVEXDO - XMI.RVDOBM) / XMI.RVSLOP) : 0.0;
    stop_ = true;
    trace(2, "LJCLCR=0, RVTHMX=", XMI.RVTHMX);
}

void Slp_Subproblem::advance(double step) {
    const auto move_variable = [&](int j) { XMI.XSOL(j) += step * XMI.X2(j); };
    const bool is_sparse = XMI.LKNSOL < 3 * std::int64_t{XMI.LJNROW - XMI.LKPPTR} / 4;
    if (is_sparse) {
        for (int k = XMI.LKNSOL; k >= 1; --k) move_variable(XMI.RWCL(XMI.HLP1(k)));
    } else {
        for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) move_variable(XMI.CBTO(k));
    }
    for (int k = 1; k <= XMI.LKNSUP; ++k) move_variable(XMI.RGFR(k));
    if (XMI.LJCLCR != 0) XMI.XSOL(XMI.LJCLCR) = XMI.RVBDCR;

    moved_ = true;
    failed_exchanges_ = 0;
    XMI.RVSLPM = 1.0;
    XMI.RVEXDO += XMI.RVSLOP * step;
    ++XMI.LKSLPI;
}

/// The predicted change that ends the pass falls as the moves near their budget LFSLPI, and further beyond it.
bool Slp_Subproblem::has_gained_enough() {
    const double gain = std::abs(XMI.RVEXDO);
    if (in_phase_one() && gain >= 0.95f * XMI.RVOBJO) return true;
    if (XMI.LKSLPI < XMI.LFSLPI) return gain >= std::ldexp(XMI.RVLMDO, std::min(XMI.LFSLPI - XMI.LKSLPI, 5));
    if (gain >= XMI.RVLIDO) return true;
    XMI.RVLIDO *= 0.7;
    return false;
}

Slp_Subproblem::Stage Slp_Subproblem::leave_bound() {
    if (is_basic(XMI, XMI.LJCLCR)) {
        XMI.LBINVR = Reason::replace_critical;
        XMI.LSONDI = false;
        if (!update_basis()) return Stage::abandon;
        Xoclmx(XMI);
        if (XMI.LKNBAS == basis_change::general && !XMI.LSLVFX) {
            ++failed_exchanges_;
            trace(1, "Infail increased to", failed_exchanges_);
            if (failed_exchanges_ < max_failed_exchanges) return Stage::new_direction;
            XMI.LSNEWB = false;
            return Stage::end_pass;
        }
    } else {
        XMI.LKNBAS = basis_change::none;
        XMI.LBINVR = Reason::superbasic_blocks;
    }
    if (XMI.LBINVR == Reason::refactorize) return continue_or_stop();  // the exchange was given up

    // The direction is worth keeping when the superbasic that leaves was not its leading one.
    const int position = Xodlc1(XMI);
    const bool keep_direction = XMI.LKNBAS == basis_change::none && std::abs(XMI.DIR(position)) <= 0.98f * XMI.RVDIRM &&
                                std::abs(XMI.RGRA(position)) <= 0.98f * XMI.RVRGRM;
    if (!keep_direction) return continue_or_stop();
    Xoslpr(XMI, position);
    XMI.LKNSDR = XMI.LKNSUP;
    tangent_is_current_ = true;
    return stop_ ? Stage::end_pass : Stage::move;
}

/// Late in the budget, a pass stops rather than pay for a factorization that the line search would soon repeat.
Slp_Subproblem::Stage Slp_Subproblem::continue_or_stop() {
    if (!has_room_for_update(XMI) && XMI.LKSLPI > std::max(XMI.LFSLPI - 10, XMI.LFSLPI / 2)) stop_ = true;
    if (!has_room_for_update(XMI) && Xotlim(XMI)) stop_ = true;  // degenerate exchanges use up no budget
    return stop_ ? Stage::end_pass : Stage::new_direction;
}

Slp_Subproblem::Stage Slp_Subproblem::new_direction() {
    if (XMI.LKNBAS != basis_change::general) {
        Xosudi(XMI);
    } else if (!choose_superbasics()) {
        return Stage::abandon;
    }
    if (!add_superbasics()) return Stage::abandon;

    largest_gradient_ = std::max(largest_gradient_, XMI.RVRGRM);
    const bool optimal = Xoptml(XMI).Optim1 || (XMI.RVEXDO > 0.0 && XMI.RVRGRM < 0.0001 * largest_gradient_);
    if (!optimal) return Stage::move;
    trace_optimal("XOSLP: Optimal on subspace");
    XMI.LSSLPO = true;
    return Stage::end_pass;
}

Slp_Subproblem::Stage Slp_Subproblem::end_pass() {
    XMI.LKSLPL -= XMI.LKSLPI;
    trace(2, "End of SLP Loop. LJCLCR=", XMI.LJCLCR, " LKSLPL=", XMI.LKSLPL);
    if (in_phase_one()) {
        restore_rows();
        restore_slack_statuses(XMI);
        if (XMI.failed()) return Stage::abandon;
    }

    // Every LKSLPL moves the small pivots are repaired. Each exchange changes the superbasics that describe the move.
    const Stopwatch stopwatch(XMI, XMI.LOSLP > 0);
    Small_Pivot_Scan scan(XMI, /*quiet_level=*/1);
    const auto end_scan = [&] {
        renew_scan_budget();
        stopwatch.report(" Time in Xoslps:");
    };
    while (true) {
        rebuild_superbasics();
        if (!moved_ || XMI.LKASUP == 0) return fall_back_to_steepest_descent();
        if (XMI.LKSLPL > 0) return Stage::hand_over;
        if (!scan.propose_exchange()) break;
        if (!update_basis()) return Stage::abandon;
        if (XMI.LKNBAS == basis_change::general) end_scan();
    }
    end_scan();
    return XMI.failed() ? Stage::abandon : Stage::hand_over;
}

void Slp_Subproblem::restore_rows() {
    restore_relaxed_rows(XMI);
    XMI.LKNINF = *saved_infeasibilities_;
    saved_infeasibilities_.reset();
    saved_rows_.remove();
}

/// Makes superbasic every nonbasic variable that has moved or lies between its bounds, with its move as its direction.
void Slp_Subproblem::rebuild_superbasics() {
    XMI.LKNSUP = XMI.LKASUP = 0;
    XMI.RVDRSQ = XMI.RVDIRM = 0.0;
    XMI.RVRGRM = in_phase_one() ? largest_gradient_ : 0.0;
    for (int k = 1; k <= XMI.LKNNFX; ++k) {
        const int variable = XMI.RGFR(k);
        const double change = XMI.XSOL(variable) - XMI.XSLP(variable);
        if (change == 0.0 && is_on_bound(XMI, variable)) continue;

        const int last = ++XMI.LKNSUP;
        swap_free_entries(XMI, k, last);
        XMI.DIR(last) = change;
        XMI.RVRGRM = std::max(XMI.RVRGRM, std::abs(XMI.RGRA(last)));
        XMI.RVDRSQ += square(change);
        XMI.RVDIRM = std::max(XMI.RVDIRM, std::abs(change));
        if (change != 0.0) ++XMI.LKASUP;
    }
    XMI.LKNSDR = XMI.LKNSUP;
    XMI.RVDRS2 = XMI.RVDRSQ;
    trace(2, "Number of superbasics =", XMI.LKNSUP);
    trace(2, "and moving superbasics=", XMI.LKASUP, " Moved=", moved_);
}

Slp_Subproblem::Stage Slp_Subproblem::fall_back_to_steepest_descent() {
    XMI.RVSLPM = 0.0;
    XMI.LMSMOD = Mode::steepest_descent;
    XMI.LKMXST = XMI.LKMIDL = 0;
    XMI.RVHSSM = XMI.RVHSSC = 1.0;
    return Stage::done;
}

Slp_Subproblem::Stage Slp_Subproblem::hand_over() {
    XMI.LJCOLI = 0;
    Xoclmx(XMI);
    if (XMI.LOSLP > 1) trace_bound_counts();
    turn_move_into_tangent(XMI);
    away_from_start_ = false;
    list_whole_tangent(XMI);

    XMI.LSDEGI = false;
    XMI.RVTHMX = 1.0;
    XMI.RVSLOP = XMI.RVEXDO;
    XMI.RVDOBM = std::min(-XMI.RVEXDO, 2.0 * XMI.RVDOBM);
    XMI.RTOBJT = std::max(XMI.RTOBJN * XMI.RVDOBM, XMI.RTDFMN);
    Xomxss(XMI, /*max_one=*/false);
    // The point is the starting one again, where the rows must hold: a step of length zero evaluates them on the bound.
    XMI.LSINSL = false;
    Xomxsb(XMI, /*unit_step=*/true);
    XMI.LSINSL = true;
    if (XMI.failed()) return Stage::abandon;
    XMI.LSDEGI = false;
    cut_at_full_step(XMI);
    trace(2, "Updated RVDOBM=", XMI.RVDOBM, " RTOBJT=", XMI.RTOBJT, " and RVTHE3=", XMI.RVTHE3);

    if (!(XMI.RVTHE3 <= 0.0)) return Stage::done;
    ++zero_steps_;
    return zero_steps_ <= max_repeated_passes ? repeat_pass() : Stage::done;
}

Slp_Subproblem::Stage Slp_Subproblem::repeat_pass() {
    trace(1, "Step = 0. Probably do to inversion failure. Redoing SLP");
    trace(1, "Rounds=", zero_steps_);
    return renew_gradient() && choose_superbasics() ? Stage::begin_pass : Stage::abandon;
}

/// The solve is ending, and must report the true point and bounds.
void Slp_Subproblem::undo_pass() {
    if (away_from_start_) Xorcop(XMI, XMI.XSLP, XMI.XSOL);
    if (saved_infeasibilities_) restore_rows();
}

void Slp_Subproblem::trace_optimal(const char* headline) {
    trace(1, headline);
    trace(1, "Rvexdo=", XMI.RVEXDO, " Moved=", moved_);
}

void Slp_Subproblem::trace_bound_counts() {
    const auto report = [&](const char* label, const Real_Vector& point) {
        const auto at_bound = [&](int j) {
            return std::min(point(j) - XMI.XMIN(j), XMI.XMAX(j) - point(j)) <= XMI.CLMX(j);
        };
        int basics = 0;
        int superbasics = 0;
        for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) basics += at_bound(XMI.CBTO(k));
        for (int k = 1; k <= XMI.LKNSUP; ++k) superbasics += at_bound(XMI.RGFR(k));
        trace(2, label, I(5, basics), ". Superbasics at bound", I(5, superbasics));
    };
    report("Final   point. Basics at bound", XMI.XSOL);
    report("Initial point. Basics at bound", XMI.XSLP);
    int constant = 0;
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) constant += XMI.XSOL(XMI.CBTO(k)) == XMI.XSLP(XMI.CBTO(k));
    trace(2, "Constant Basics", I(5, constant));
}

}  // namespace

void Xoslp(Xolner_Model_Information& XMI) {
    const Stopwatch stopwatch(XMI, XMI.LOSLP > 0);
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.XSLP, XMI.LJNCOL);
    temporaries.define(XMI.HLP2, XMI.LJNROW);

    XMI.LSINSL = true;
    forget_kept_values(XMI);
    const bool completed = XMI.LSSPAC && Slp_Subproblem(XMI).solve();
    XMI.LSINSL = false;
    forget_kept_values(XMI);

    if (completed) {
        stopwatch.report(" Time in Xoslp :");
    } else if (!XMI.failed()) {
        to_document(XMI, Spacing::line, "Returning from Xoslp with LSSPAC=", XMI.LSSPAC);
    }
}

}  // namespace xolner
