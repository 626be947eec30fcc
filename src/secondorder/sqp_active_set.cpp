// What the SQP subproblem does at a bound: basis changes, and the removal and return of superbasics. Both reduced
// gradients, RGRA and RGLD, and the preconditioner have to follow every such change.
#include <algorithm>
#include <cmath>
#include <utility>

#include "basis/factorization_driver.hpp"
#include "basis/free_list.hpp"
#include "basis/reduced_gradient.hpp"
#include "core/vector_services.hpp"
#include "messages/error_reports.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/quasi_newton_update.hpp"
#include "secondorder/second_order_column.hpp"
#include "secondorder/sqp_preconditioner.hpp"
#include "secondorder/sqp_subproblem.hpp"
#include "secondorder/superbasic_addition.hpp"
#include "secondorder/superbasic_direction.hpp"
#include "secondorder/superbasic_removal.hpp"

namespace xolner {
namespace {

constexpr int no_leaving_variable = 2301;  // system error

}  // namespace

Sqp_Subproblem::Stage Sqp_Subproblem::degenerate_iteration() {
    const int critical = XMI.LJCLCR;
    if (critical == 0) return end_with(Sqp_Outcome::Failure);
    trace("XOSQP: Degenerate iteration. Critical=", critical, " Basc=", XMI.BASC(critical));
    trace("Lsdegi=", XMI.LSDEGI, " Lkdegi=", XMI.LKDEGI);

    if (!is_basic(XMI, critical)) {
        // The degeneracy breaker names the variable, but not its position.
        XMI.LJCLSP = find_in_free_list(XMI, critical, 1, XMI.LKNSUP);
        if (XMI.LJCLSP == 0) return end_with(Sqp_Outcome::Failure);
        removal_wanted_ = true;
        return Stage::next_direction;
    }

    ++degenerate_iterations_;
    if (!Moved) return change_basis_and_restart();
    ++Numbnd;
    Thetam = 0.0;
    basis_change_wanted_ = true;
    return Stage::move;
}

/// A basis change while still at the starting point. Nothing is lost by taking the new multipliers, and by letting new
/// superbasics in.
Sqp_Subproblem::Stage Sqp_Subproblem::change_basis_and_restart() {
    trace("XOSQP: Start of Basis Change. Restart. We have not moved yet.");
    if (degenerate_iterations_ >= XMI.LFDEGI) {
        trace("Too many degenerate iterations.");
        return end_with(Sqp_Outcome::Failure);
    }
    const bool exchanged = exchange_critical_variable();
    release_pivot_row();
    if (!exchanged || !adapt_factor_to_basis() || XMI.LMSMOD != Mode::sqp) return end_with(Sqp_Outcome::Failure);

    XMI.LJCLSP = Xodlc1(XMI);
    trace("Superbasic removed in Xodlc1=", XMI.LJCLSP);
    XMI.LSDEGI = false;
    Xosudi(XMI);
    XMI.RVSUPL = XMI.RVSUPN;
    Xosuad(XMI);
    if (XMI.failed() || !XMI.LSSPAC) return end_with(Sqp_Outcome::Failure);

    trace("XOSQP: End of Basis Change. LJCOLI=", XMI.LJCOLI);
    XMI.LJCOLI = 0;
    XMI.LSSAME = false;
    duals_changed_ = true;
    return Stage::restart;
}

/// A basis change after a move. The leaving variable becomes a superbasic that is due for removal. Returns false when
/// the subproblem has to be abandoned.
bool Sqp_Subproblem::change_basis() {
    ++XMI.LKSQPB;
    trace("XOSQP: Start of Basis Change number", XMI.LKSQPB);

    // The factors, the multipliers and the reduced gradient that Xordgr keeps belong to the starting point.
    const auto swap_start_and_trial = [this] {
        Xorswp(XMI, XMI.XSOL, XMI.XSLP);
        Xorswp(XMI, XMI.RGLD, XMI.RGRA);
    };
    swap_start_and_trial();
    const bool exchanged = exchange_critical_variable();
    swap_start_and_trial();
    if (!exchanged) return false;

    if (XMI.LSX2WG) {
        carry_gradient_to_new_basis();
        if (XMI.LSHDIA) renew_affected_diagonals();
    } else {
        // The basis was factorized afresh, which overwrites CLMX and leaves no pivot row for the model's gradient.
        Xoclmx(XMI);
        finish_because("Lsx2wg is .false.");
        trace(reason_);
    }
    release_pivot_row();

    if (XMI.LJCLCR == 0) {
        to_document(XMI, Spacing::line, "Xosqp: Error- LJCLCR = 0 after basis change.");
        Xosyse(XMI, no_leaving_variable);
        return false;
    }
    XMI.X2(XMI.LJCLCR) = 0.0;
    Onorm0 = 0.0;
    for (int k = 1; k <= Nsup0; ++k) Onorm0 += square(XMI.RGLD(k));
    trace("New Onorm0=", Onorm0);

    if (!adapt_factor_to_basis()) return false;
    if (XMI.LMSMOD != Mode::sqp) finish_because("The reduced Hessian was given up.");
    XMI.LJCLSP = XMI.LJNIRG;
    XMI.LJCOLI = 0;
    removal_wanted_ = true;
    return true;
}

/// Replaces the critical basic variable by a superbasic. Returns whether that, and nothing else, has happened.
bool Sqp_Subproblem::exchange_critical_variable() {
    XMI.LBINVR = Reason::replace_critical;
    Xordgr(XMI);
    return !XMI.failed() && !XMI.LSFERR && XMI.LSSPAC && is_single_exchange();
}

bool Sqp_Subproblem::is_single_exchange() {
    if (XMI.LKNBAS == basis_change::single) return true;
    trace("Xosqp failure. Lknbas =", I(5, XMI.LKNBAS));
    return false;
}

/// Transforms the factor to the new superbasics. One that is too young for that is given up, which ends SQP mode.
bool Sqp_Subproblem::adapt_factor_to_basis() {
    if (XMI.LSNOHS) return true;
    XMI.LSHUPD = true;
    Update_Rhes(XMI);
    return !XMI.failed() && is_single_exchange();
}

/// Eliminates the entering variable from the model's reduced gradient, with the pivot row in X1.
void Sqp_Subproblem::carry_gradient_to_new_basis() {
    const double pivot = XMI.X1(XMI.LJCOLI);
    const double weight = -XMI.RGRA(XMI.LJNIRG) / pivot;
    if (XMI.LOREDG > 0 || tracing()) {
        to_document(XMI, Spacing::line, "Using update. Weight=", weight, " Pivot=", pivot);
        to_document(XMI, Spacing::line, "LKRGIN=", XMI.LKRGIN, " LSUIN=", XMI.LSUIN, " LSRGOK=", XMI.LSRGOK,
                    " LJNIRG=", XMI.LJNIRG);
    }
    add_pivot_row_to_gradient(XMI, weight);
}

/// Recomputes HDIA for the superbasics whose tangent the exchange has changed.
void Sqp_Subproblem::renew_affected_diagonals() {
    // They are listed first, because Xohdia wipes the pivot row.
    const double threshold = std::abs(XMI.X1(XMI.LJCOLI)) * XMI.Root_Epsilon;
    int count = 0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        if (k != XMI.LJNIRG && std::abs(XMI.X1(XMI.RGFR(k))) > threshold) XMI.RGIN(++count) = k;
    }
    for (int entry = 1; entry <= count; ++entry) {
        const int k = XMI.RGIN(entry);
        XMI.HDIA(k) = std::max(Xohdia(XMI, XMI.RGFR(k), /*work_is_clear=*/entry > 1), diagonal_floor_);
    }
}

/// Xordgr leaves the pivot row valid while the SQP procedure runs.
void Sqp_Subproblem::release_pivot_row() {
    forget_pivot_row(XMI);
    XMI.LSUIN = false;
}

void Sqp_Subproblem::remove_critical_superbasic() {
    const int position = XMI.LJCLSP;
    const int last = XMI.LKNSUP;
    trace("Superbasic", position, " (= column", XMI.RGFR(position), ") out of", last, " removed.");
    XMI.X2(XMI.RGFR(position)) = 0.0;

    // The same permutation as Xodlcl applies to the free list: it keeps the order only for the sake of a factor.
    if (XMI.LSNOHS) {
        std::swap(XMI.RGLD(position), XMI.RGLD(last));
        if (XMI.LSHDIA) std::swap(XMI.HDIA(position), XMI.HDIA(last));
    } else {
        for (int k = position; k < last; ++k) std::swap(XMI.RGLD(k), XMI.RGLD(k + 1));
    }
    XMI.LJCLSP = Xodlcl(XMI, position);
    std::swap(XMI.RGLD(last), XMI.RGLD(XMI.LJCLSP));  // a fixed variable has gone on to the end of the free list
    Nsup0 = std::min(Nsup0, XMI.LKNNFX);

    if (position <= old_superbasics_) {
        --old_superbasics_;
    } else if (!basis_change_wanted_) {
        ++Dlnsup;
    }
    XMI.LSHUPD = true;
    XMI.LSSAME = false;
    steepest_start_ = XMI.LSNOHS;
}

/// Brings back, best first, the inactive superbasics that now promise more than the active ones. Returns whether there
/// were any.
bool Sqp_Subproblem::readd_inactive_superbasics() {
    double threshold = Rmax;
    for (bool added = false;; added = true) {
        double best_rate = -XMI.RVINFI;
        int best = 0;
        for (int k = XMI.LKNSUP + 1; k <= Nsup0; ++k) {
            const double rate = feasible_descent_rate(XMI, k);
            if (rate > best_rate) {
                best_rate = rate;
                best = k;
            }
            if (rate > threshold) trace("Inactive SB no", k, " has Rgra=", rate);
        }
        to_document(XMI, Spacing::line, "Inactive SBs tested:", Nsup0 - XMI.LKNSUP);
        to_document(XMI, Spacing::line, "DMAXRG=", best_rate, " Limrgr=", threshold);
        if (!(threshold < best_rate)) return added;

        readd_superbasic(best);
        Nnorm += square(best_rate);
        Rmax = std::max(Rmax, best_rate);
        threshold = std::min(threshold, 0.5 * Rmax);
        if (tracing()) {
            trace("Before repeating add test.");
            Test_curve(XMI.DELX, /*compare=*/true);
            Test_Rgra();
            if (XMI.failed()) return true;
        }
    }
}

void Sqp_Subproblem::readd_superbasic(int position) {
    const int variable = XMI.RGFR(position);
    if (tracing()) {
        trace("Adding Inactive SB no", position, " = col", variable, " Lknsup=", XMI.LKNSUP);
        trace("Xmin=", XMI.XMIN(variable), " Xmax=", XMI.XMAX(variable));
        trace("Xsol=", XMI.XSOL(variable), " Rgra=", XMI.RGRA(position));
        trace("Before adding the Superbasic.");
        Test_curve(XMI.DELX, /*compare=*/true);
    }
    ++Ressup;
    const int last = ++XMI.LKNSUP;
    swap_free_entries(XMI, position, last);
    std::swap(XMI.RGLD(position), XMI.RGLD(last));
    if (XMI.LSHDIA) std::swap(XMI.HDIA(position), XMI.HDIA(last));
    if (!XMI.LSNOHS) {
        // The variable's own curvature is asked for only while the Hessian of the Lagrangian is in use: when that
        // Hessian exists but is not used, its values may be those of an older point.
        const double curvature =
            XMI.LSUSEH ? joining_curvature(Xohdia(XMI, variable, /*work_is_clear=*/false)) : XMI.RVHSSM;
        set_diagonal_column(XMI, last, curvature);
    }
}

/// The curvature with which a variable joins the factor: its own, unless that is below all that the factor holds.
double Sqp_Subproblem::joining_curvature(double own) const {
    return own > XMI.RVHSSM ? own : XMI.RVHSSM;
}

}  // namespace xolner
