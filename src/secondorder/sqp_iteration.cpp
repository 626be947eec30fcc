// One iteration of the SQP subproblem: a step along the direction, the move, and the next direction.
#include <algorithm>
#include <cmath>

#include "basis/degeneracy.hpp"
#include "basis/ratio_tests.hpp"
#include "basis/tangent.hpp"
#include "core/vector_services.hpp"
#include "messages/error_reports.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/sqp_preconditioner.hpp"
#include "secondorder/sqp_subproblem.hpp"
#include "secondorder/superbasic_direction.hpp"

namespace xolner {
namespace {

constexpr int correction_interval = 25;  // iterations between recomputations of the model's gradient
constexpr int progress_interval = 1000;  // iterations between tests of the time limit and calls of Progress
constexpr int target_newton_steps = 5;

}  // namespace

Sqp_Subproblem::Stage Sqp_Subproblem::iterate() {
    ++XMI.LKSQPI;
    if (XMI.LKSQPI % correction_interval == 0) correct_gradient();
    if (XMI.failed() || (XMI.LKSQPI % progress_interval == 0 && is_interrupted())) return Stage::hand_over;

    if (steepest_start_) start_with_steepest_descent();
    for (int k = XMI.LKNSUP + 1; k <= Nsup0; ++k) XMI.DIR(k) = 0.0;
    trace("XOSQP: Starting iteration", XMI.LKSQPI);

    Xotang(XMI, /*all_rows=*/true);
    Xomxss(XMI, /*max_one=*/false);
    run_basic_ratio_test(XMI, /*unit_step=*/false);
    if (XMI.failed()) return end_with(Sqp_Outcome::Failure);
    if (XMI.RVTHMX <= 0.0) return Stage::degenerate_iteration;

    basis_change_wanted_ = removal_wanted_ = false;
    if (multiply_by_hessian(XMI.X2)) {
        choose_step();
    } else {
        finish_because("Xodrgr returned NODRGR = .true.");
        trace(reason_);
        Thetam = 0.0;
    }
    return Stage::move;
}

/// DHES := the reduced Hessian at the starting point times a direction, for the active and inactive superbasics.
bool Sqp_Subproblem::multiply_by_hessian(Real_Vector& direction) {
    Xorswp(XMI, XMI.XSOL, XMI.XSLP);
    const bool formed = Xodrgr(XMI, XMI.UBAS, direction, XMI.DHES, Nsup0, stored_hessian_);
    Xorswp(XMI, XMI.XSOL, XMI.XSLP);
    return formed;
}

/// Recomputes the model's reduced gradient from the whole move, which undoes the drift of its updates.
void Sqp_Subproblem::correct_gradient() {
    for (int j = 1; j <= XMI.LJNCOL; ++j) XMI.DELX(j) = XMI.XSOL(j) - XMI.XSLP(j);
    if (!multiply_by_hessian(XMI.DELX)) return;

    double correction = 0.0;
    double old_norm = 0.0;
    for (int k = 1; k <= Nsup0; ++k) {
        const double gradient = XMI.RGLD(k) + XMI.DHES(k);
        correction += square(XMI.RGRA(k) - gradient);
        old_norm += square(XMI.RGRA(k));
        XMI.RGRA(k) = gradient;
    }
    trace("Rgra has been corrected.");
    trace("Norm of correction=", correction, " Rgra-norm=", old_norm);
}

/// Gives a sign of life during a long subproblem. Returns whether time is up or the caller wants to stop.
bool Sqp_Subproblem::is_interrupted() {
    if (XMI.LFILOS == 1) to_screen(XMI, Spacing::line, I(7, XMI.LKITER + 1), "i", X(48), I(6, XMI.LKSQPI));
    if (Xotlim(XMI)) return true;
    Xoprog(XMI, {.integers = {XMI.LKITER, static_cast<int>(Mode::sqp), 0, 0, 0}}, XMI.XSOL);
    return XMI.LSUSTP;
}

void Sqp_Subproblem::start_with_steepest_descent() {
    for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.DIR(k) = XMI.LSHDIA ? -XMI.RGRA(k) / XMI.HDIA(k) : -XMI.RGRA(k);
    trace(XMI.LSHDIA ? "Using Scaled Steepest Descend step." : "Using Steepest Descend step.");
}

/// Minimizes the model along DIR, up to the largest step RVTHMX.
void Sqp_Subproblem::choose_step() {
    // One pass, in which the sums do not wait for each other.
    double slope = 0.0;
    double curvature = 0.0;
    double squared_norm = 0.0;
    double weighted_norm = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        slope += XMI.RGRA(k) * XMI.DIR(k);
        curvature += XMI.DHES(k) * XMI.DIR(k);
        squared_norm += square(XMI.RGRA(k));
        if (XMI.LSHDIA) weighted_norm += square(XMI.RGRA(k)) / XMI.HDIA(k);
    }
    XMI.RVSLOP = slope;
    Onorm = squared_norm;
    if (XMI.LSHDIA) Sonorm = weighted_norm;
    const double limit = XMI.RVTHMX;
    trace("RVSLOP=", slope, " Curve=", curvature);

    bool update_due = true;
    if (curvature * limit + slope > 0.0) {
        step_to_minimum(curvature);
    } else {
        update_due = 4.0 * limit * curvature + slope <= 0.0;
        const double change_at_limit = slope * limit + 0.5 * square(limit) * curvature;
        Thetao = Thetam = limit;
        trace("Xosqp: Optimal step exceeds bound.");
        trace("Thetao=", limit, " RVTHMX=", XMI.RVTHMX);
        if (XMI.LJCLCR == 0 || (curvature < 0.0 && std::abs(change_at_limit) >= std::abs(XMI.RVLMDO))) {
            step_to_target(curvature);
        } else {
            step_to_bound(change_at_limit);
        }
    }
    if (update_due && !XMI.LSNOHS) update_preconditioner();
    steepest_start_ = false;
}

void Sqp_Subproblem::step_to_minimum(double curvature) {
    XMI.LJCLCR = 0;
    Thetam = Thetao = -XMI.RVSLOP / curvature;
    const double change = -0.5 * square(XMI.RVSLOP) / curvature;
    XMI.RVEXDO += change;
    ++Numcur;
    trace("Thetao=", Thetao, " RVTHMX=", XMI.RVTHMX);
    trace("Delobj=", change, " RVEXDO=", XMI.RVEXDO);
}

/// The model falls further along the direction than it can be trusted: takes a last step, for a moderate decrease.
void Sqp_Subproblem::step_to_target(double curvature) {
    const double slope = XMI.RVSLOP;
    const auto change_at = [&](double step) { return slope * step + 0.5 * curvature * square(step); };
    Target = std::max({-2.0 * XMI.RVEXDO, 0.1 * XMI.RVDOBM, XMI.RVLIDO});
    trace("Unbounded. Turning FINAL on.");
    trace("RVLMDO=", XMI.RVLMDO, " RVLIDO=", XMI.RVLIDO);
    trace("RVDOBM=", XMI.RVDOBM);
    trace("RVEXDO=", XMI.RVEXDO, " Target=", Target);

    Thetam = -Target / slope;
    for (int k = 0; k < target_newton_steps; ++k) Thetam -= (change_at(Thetam) + Target) / (curvature * Thetam + slope);
    // A step short of the bound leaves the critical variable where it is, and a longer one stops at the bound.
    // Otherwise the critical variable would be put on its bound while the others moved only part of the way there,
    // a point off the search line; keeping the step on the line also halves the iterations of long fitting runs.
    if (XMI.LJCLCR != 0) {
        if (Thetam < XMI.RVTHMX) {
            XMI.LJCLCR = 0;
        } else {
            Thetam = XMI.RVTHMX;
        }
    }
    const double change = change_at(Thetam);
    XMI.RVEXDO += change;
    ++Numunb;
    trace("Delobj=", change, " RVEXDO=", XMI.RVEXDO);

    finish_because("Unbounded Step with Negative Curvature.");
    XMI.LSNEGC = XMI.LKSQPI <= 10;
    to_document(XMI, Spacing::line, "XOSQP: Lsnegc set to", XMI.LSNEGC);
}

void Sqp_Subproblem::step_to_bound(double change) {
    trace("Delobj=", change, " Target=", Target);
    if (is_basic(XMI, XMI.LJCLCR)) {
        trace("       Critical variable", XMI.LJCLCR, " is Basic.");
        basis_change_wanted_ = true;
    } else {
        trace("       Critical variable", XMI.LJCLCR, " is Superbasic no", XMI.LJCLSP, " of", XMI.LKNSUP);
        removal_wanted_ = true;
    }
    ++Numbnd;
    XMI.RVEXDO += change;
}

void Sqp_Subproblem::update_preconditioner() {
    trace("Going to update Hessian. Specia=", steepest_start_);
    const bool updated = steepest_start_ ? Xosqpv(XMI, Thetao) : Xosqpu(XMI);
    if (steepest_start_) {
        // A basis change checks its pivot with DIR, which the update has destroyed.
        for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.DIR(k) = -XMI.RGRA(k);
    }
    if (updated) {
        XMI.LSHUPD = true;
        ++XMI.LJRAGE;
    } else {
        finish_because("XOSQP: Stopping because Xosqpu failed.");
    }
}

Sqp_Subproblem::Stage Sqp_Subproblem::move() {
    if (Thetam > 0.0) {
        XMI.LKNSDR = Nsup0;
        XMI.LKMXST = 0;
        Moved = true;
        trace("Moving with Step=", Thetam, " Bound=", XMI.LJCLCR != 0);
        const double step = Thetam;
        for (int j = 1, count = XMI.LJNCOL; j <= count; ++j) {
            const double change = step * XMI.X2(j);
            XMI.XSOL(j) = project(XMI.XSOL(j) + change, XMI.XMIN(j), XMI.XMAX(j));
            XMI.DELX(j) += change;
        }
        if (XMI.LJCLCR != 0) XMI.XSOL(XMI.LJCLCR) = XMI.RVBDCR;
        for (int k = 1; k <= Nsup0; ++k) XMI.RGRA(k) += step * XMI.DHES(k);
    } else {
        trace("No move since Thetam=", Thetam, " Moved=", Moved);
    }

    if (basis_change_wanted_ && !change_basis()) return end_with(Sqp_Outcome::Failure);
    if (!FINAL) return Stage::next_direction;
    trace("Stopping because of a bad iteration LKSQPI=", XMI.LKSQPI);
    return Stage::hand_over;
}

Sqp_Subproblem::Stage Sqp_Subproblem::next_direction() {
    if (removal_wanted_) remove_critical_superbasic();
    const Gradient_Size size = gradient_size();
    Nnorm = size.squared_norm;
    Rmax = size.largest;
    trace("Onorm =", Onorm, " Nnorm =", Nnorm);
    if (Rmax <= 10.0 * XMI.RTREDI) trace("Rmax   =", Rmax, " RTREDI=", XMI.RTREDI);

    const bool added = XMI.LSADDS && XMI.LKNSUP < Nsup0 && readd_inactive_superbasics();
    if (XMI.LSNOHS) {
        form_conjugate_direction(removal_wanted_ || added);
    } else {
        Xosudi(XMI);
    }

    if (!Moved) return Stage::restart;
    test_termination();
    return FINAL ? Stage::hand_over : Stage::iterate;
}

/// The Fletcher-Reeves direction, preconditioned by HDIA under LSHDIA. Conjugacy is lost when the subspace changes.
void Sqp_Subproblem::form_conjugate_direction(bool start_afresh) {
    const double new_norm = XMI.LSHDIA ? preconditioned_norm() : Nnorm;
    const double beta = start_afresh ? 0.0 : new_norm / (XMI.LSHDIA ? Sonorm : Onorm);
    double slope = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        XMI.DIR(k) = beta * XMI.DIR(k) - (XMI.LSHDIA ? XMI.RGRA(k) / XMI.HDIA(k) : XMI.RGRA(k));
        slope += XMI.RGRA(k) * XMI.DIR(k);
    }
    XMI.RVSLOP = slope;
    if (XMI.LSHDIA) {
        trace("Snnorm =", new_norm, " Sonorm=", Sonorm);
        trace("Doing Preconditioned CG: RVSLOP=", XMI.RVSLOP);
    } else {
        trace("Doing CG: RVSLOP=", XMI.RVSLOP);
    }
}

Sqp_Subproblem::Gradient_Size Sqp_Subproblem::gradient_size() const {
    Gradient_Size size;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        size.squared_norm += square(XMI.RGRA(k));
        size.largest = std::max(size.largest, std::abs(XMI.RGRA(k)));
    }
    return size;
}

double Sqp_Subproblem::preconditioned_norm() const {
    double sum = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) sum += square(XMI.RGRA(k)) / XMI.HDIA(k);
    return sum;
}

double Sqp_Subproblem::dot_with_direction(const Real_Vector& vector) const {
    double sum = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) sum += vector(k) * XMI.DIR(k);
    return sum;
}

}  // namespace xolner
