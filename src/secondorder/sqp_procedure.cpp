// The frame of the SQP procedure: its preparation, and the hand-over of the direction to the line search.
#include "secondorder/sqp_procedure.hpp"

#include <algorithm>
#include <cmath>

#include "basis/ratio_tests.hpp"
#include "core/vector_services.hpp"
#include "core/vector_stack.hpp"
#include "messages/wall_clock.hpp"
#include "model/model_measures.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/hessian_debugger.hpp"
#include "secondorder/kept_diagonal.hpp"
#include "secondorder/reduced_hessian.hpp"
#include "secondorder/sqp_preconditioner.hpp"
#include "secondorder/sqp_subproblem.hpp"
#include "secondorder/trial_move.hpp"

namespace xolner {

// Defines the four work vectors that Sqp_Subproblem needs before it is constructed. The result
// does not travel in them: the direction is left in DIR and X2.
Sqp_Outcome Xosqp(Xolner_Model_Information& XMI) {
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.UBAS, XMI.LJNROW);
    temporaries.define(XMI.XSLP, XMI.LJNCOL);
    temporaries.define(XMI.DELX, XMI.LJNCOL);
    temporaries.define(XMI.DHES, XMI.LJNSTR);
    // Callers look at the outcome only while LSSPAC is true, so the flag has to be set again here
    // for Failure to reach them and bring on steepest descent.
    if (!XMI.LSSPAC) {
        XMI.LSSPAC = true;  // steepest descent needs none of them
        return Sqp_Outcome::Failure;
    }
    return Sqp_Subproblem(XMI).solve();
}

// Each stage returns the one to run next. If start() already returns done, no stage runs and the
// outcome that end_with() stored stands.
Sqp_Outcome Sqp_Subproblem::solve() {
    for (Stage stage = start(); stage != Stage::done;) stage = run(stage);
    // Cleared here because the stages leave by many routes, and LSISQP may still be set on each of
    // them.
    XMI.LSISQP = false;
    return outcome_;
}

Sqp_Subproblem::Stage Sqp_Subproblem::run(Stage stage) {
    // Checked before each stage, so a stage may record a failure and still name a successor: the
    // next pass ends the call and restores the point.
    if (XMI.failed()) return end_with(Sqp_Outcome::Failure);
    switch (stage) {
        case Stage::restart: return restart();
        case Stage::iterate: return iterate();
        case Stage::degenerate_iteration: return degenerate_iteration();
        case Stage::move: return move();
        case Stage::next_direction: return next_direction();
        case Stage::hand_over: return hand_over();
        case Stage::done: break;
    }
    return Stage::done;
}

/// Ends the call without a direction, back at the starting point.
Sqp_Subproblem::Stage Sqp_Subproblem::end_with(Sqp_Outcome outcome) {
    // On the exits from start() nothing has moved and RGLD has not been filled yet, so copying it
    // back would destroy a good gradient.
    if (Moved) {
        Xorcop(XMI, XMI.XSLP, XMI.XSOL);
        Xorcop(XMI, XMI.RGLD, XMI.RGRA);
    }
    outcome_ = outcome;
    return Stage::done;
}

Sqp_Subproblem::Stage Sqp_Subproblem::start() {
    trace("Enter Xosqp:  LFSQPI=", XMI.LFSQPI, " LKNSUP=", XMI.LKNSUP);
    refresh_callback_point(XMI);
    // The check runs before LSISQP is set and before the starting point is saved.
    if (XMI.LKDEB2 != 0 && XMI.Use_2DLagr && !run_debugger()) return end_with(Sqp_Outcome::Failure);

    XMI.LSISQP = true;
    XMI.LSSQPN = false;
    // Kept for the whole call, unlike Onorm0, which each restart measures anew. restart() compares
    // the two.
    Enorm0 = gradient_size().squared_norm;
    Xorcop(XMI, XMI.XSOL, XMI.XSLP);
    // DELX is the sum of the steps taken, so it has to start from zero.
    XMI.DELX.fill(0.0);
    XMI.X2.fill(0.0);
    // True on every fifth iteration, such as LKITER 10 or 15, and whenever there is no factor to
    // supply a better first direction.
    steepest_start_ = XMI.LSNOHS || XMI.LKITER % 5 == 0;
    choose_derivative_source();
    return Stage::restart;
}

/// A positive LKDEB2 is the number of calls from one check to the next, and a negative one asks for a single check.
/// Returns whether the optimization may go on.
bool Sqp_Subproblem::run_debugger() {
    // With LKDEB2 = 3 the check runs when LKDB2C is 0, 3, 6 and so on. The caller rules out LKDEB2
    // = 0, which would make the remainder undefined.
    if (XMI.LKDEB2 < 0 || XMI.LKDB2C % XMI.LKDEB2 == 0) {
        Debug_2DLagr(XMI, callback_point(XMI));
        // Turns a negative request into 0, so that start() does not ask again; a positive interval
        // stays as it is.
        XMI.LKDEB2 = std::max(XMI.LKDEB2, 0);
        if (XMI.failed() || XMI.LSFERR) return false;
    }
    ++XMI.LKDB2C;
    return true;
}

/// Given the choice, the whole Hessian pays off only over many products, or near the optimum.
void Sqp_Subproblem::choose_derivative_source() {
    // With at most one source on offer there is no choice: LSUSEH is true exactly when that source
    // is the Hessian of the Lagrangian.
    if (!XMI.Use_2DLagr || !XMI.Use_2DDir) {
        XMI.LSUSEH = XMI.Use_2DLagr;
    } else if (XMI.LSNEGC) {
        to_document(XMI, Spacing::line, "Lsnegc was on. Hessian not used. Lfsqpi=", XMI.LFSQPI);
        // LSNEGC rules out the Hessian for this call only. Clearing it lets the next call choose
        // freely again.
        XMI.LSUSEH = XMI.LSNEGC = false;
    } else {
        XMI.LSUSEH = XMI.LFSQPI > 9 || XMI.RVDOBM <= XMI.RTDFLV;
    }
}

// Begins the subproblem afresh on the current superbasic set. With LKNSUP = 12 and LKNSDR = 9, for
// example, Addsup is 3 and the new superbasics stand at positions 10 to 12.
Sqp_Subproblem::Stage Sqp_Subproblem::restart() {
    Nsup0 = XMI.LKNSUP;
    old_superbasics_ = XMI.LKNSDR;
    Addsup = XMI.LKNSUP - XMI.LKNSDR;
    Ressup = Dlnsup = 0;
    XMI.LKSQPI = XMI.LKSQPB = 0;
    FINAL = basis_change_wanted_ = false;
    const Gradient_Size size = gradient_size();
    Onorm0 = Nnorm = size.squared_norm;
    Rmax = size.largest;
    // The norms are squared, so the factor 0.01 means that the gradient has shrunk to less than a
    // tenth since entry: Enorm0 = 400 and Onorm0 = 3 end the call. On the first restart both norms
    // are equal, and only the test of Rmax can succeed.
    if (Rmax <= XMI.RTREDI || 0.01 * Enorm0 > Onorm0) {
        trace("Return OPTIMAL from Xosqp without moving.");
        return end_with(Sqp_Outcome::Optimal);
    }

    // The weights come first because the Hessian of the Lagrangian depends on them. New weights
    // also make any stored Hessian stale.
    if (duals_changed_) {
        set_lagrangian_weights(XMI);
        stored_hessian_ = Stored_Hessian::stale;
    }
    // From here on RGRA follows the quadratic model, while RGLD keeps the true gradient for
    // end_with() and hand_over().
    Xorcop(XMI, XMI.RGRA, XMI.RGLD);
    Xoclmx(XMI);
    XMI.RVEXDO = 0.0;
    const bool needs_hessian = XMI.LSUSEH || (XMI.TESTLG && XMI.Use_2DLagr);
    if (needs_hessian && !compute_hessian()) return end_with(Sqp_Outcome::Failure);

    // Has to follow compute_hessian(), which may clear LSUSEH. The diagonal is taken from the
    // stored Hessian, so it can serve only when that is in use.
    XMI.LSHDIA = XMI.LSUSEH && XMI.LSNOHS;
    if (duals_changed_ && XMI.LSHDIA) {
        if (!set_up_diagonal_preconditioner()) return end_with(Sqp_Outcome::Toslp);
    } else if (duals_changed_ && XMI.LSUSEH && Addsup > 0) {
        set_up_new_factor_columns();
    }
    // Cleared last, since compute_hessian() and both branches above still read it.
    duals_changed_ = false;

    raise_change_limits();
    if (tracing()) trace_method();
    return Stage::iterate;
}

/// Brings HSVL up to date, or else turns to 2DDir. Returns false when no source of second derivatives is left.
bool Sqp_Subproblem::compute_hessian() {
    if (!duals_changed_) {
        trace("No change in Duals. Keeping Hessian.");
        return true;
    }
    trace("Computing the Hessian of the Lagrangian.");
    const Stopwatch stopwatch(XMI, /*running=*/true);
    XMI.HSVL.fill(0.0, XMI.Hessian_Count);
    const bool available = request_hessian_values(XMI, callback_point(XMI));
    if (XMI.failed()) return false;
    XMI.RV2DLG += stopwatch.seconds();
    ++XMI.LK2DLG;

    // Losing the Hessian is no failure while directional derivatives remain: LSUSEH is cleared and
    // the call goes on with them.
    if (!available) {
        XMI.LSUSEH = false;
        if (!XMI.Use_2DDir) trace("Could not compute the Hessian.");
        return XMI.Use_2DDir;
    }
    if (XMI.LSSCAL) {
        // By the chain rule a second derivative in scaled variables gains the scale factors of
        // both its row and its column. A value of 3 with factors 2 and 4 becomes 24, and a
        // diagonal element gains the square of its one factor.
        for (int k = 1; k <= XMI.Hessian_Count; ++k) XMI.HSVL(k) *= XMI.CSCL(XMI.HSRW(k)) * XMI.CSCL(XMI.HSCL(k));
    }
    stored_hessian_ = Stored_Hessian::current;
    return true;
}

/// Fills HDIA with the diagonal of the reduced Hessian, made positive. Returns false when no element is positive.
bool Sqp_Subproblem::set_up_diagonal_preconditioner() {
    const Stopwatch stopwatch(XMI, tracing());
    trace("Starting Hdia loop. LKNSUP=", XMI.LKNSUP);
    double largest = -XMI.RVINFI;
    double smallest = XMI.RVINFI;
    Kept_Diagonal diagonals(XMI);
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        const double diagonal = diagonals.at(k);
        XMI.HDIA(k) = diagonal;
        largest = std::max(largest, diagonal);
        smallest = std::min(smallest, diagonal);
        if (diagonal <= 0.0) trace("Ir=", k, " Icol=", XMI.RGFR(k), " Hdia=", diagonal);
    }
    if (tracing()) {
        trace("XOHDIA: Time=", stopwatch.seconds());
        trace("Maxdia=", largest, " Mindia=", smallest);
    }
    if (largest <= 0.0) {
        to_document(XMI, Spacing::line, "Only negative diagonals. Toslp true.");
        return false;
    }

    // Limits the spread of HDIA to 1e10 and keeps each element positive. Diagonals of 4e6, 0.2 and
    // -3 give a floor of 4e-4, which replaces the -3. The floor is kept in a member so that it
    // outlives this method.
    diagonal_floor_ = 1e-10 * std::max(largest, 1.0);
    for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.HDIA(k) = std::max(XMI.HDIA(k), diagonal_floor_);
    if (tracing()) {
        trace("Ratio Maxdia/Mindia=", largest / std::max(smallest, diagonal_floor_));
        trace("Slope0 revised to", -preconditioned_norm());
    }
    return true;
}

/// Replaces the guessed curvature of the superbasics just added by the true one, and solves for the direction again.
void Sqp_Subproblem::set_up_new_factor_columns() {
    trace("Initializing diagonal of reduced Hessian.");
    Kept_Diagonal diagonals(XMI);
    for (int k = XMI.LKNSDR + 1; k <= XMI.LKNSUP; ++k) {
        // RHES holds the factor R of R'R, not the Hessian itself, hence the square root: a
        // curvature of 9 is stored as 3.
        XMI.RHES(packed_index(k, k)) = std::sqrt(joining_curvature(diagonals.at(k)));
    }

    // The direction found with the old factor no longer solves R'R DIR = -RGRA. Its largest
    // component, squared length and slope are renewed with it, so that they describe the same
    // vector.
    for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.DIR(k) = -XMI.RGRA(k);
    Xorsol(XMI, XMI.RHES, XMI.DIR, XMI.ANRM, XMI.RGFR, XMI.LKNSUP);
    XMI.RVDIRM = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.RVDIRM = std::max(XMI.RVDIRM, std::abs(XMI.DIR(k)));
    XMI.RVDRSQ = dot_with_direction(XMI.DIR);
    XMI.RVSLOP = dot_with_direction(XMI.RGRA);
    trace("Rvslop changed to", XMI.RVSLOP);
}

void Sqp_Subproblem::raise_change_limits() {
    trace("Onorm0=", Onorm0, " Rmax  =", Rmax);
    trace("RTOBJT=", XMI.RTOBJT, " RTDFMN=", XMI.RTDFMN);
    trace("RVDOBM=", XMI.RVDOBM, " RTNMSS=", XMI.RTNMSS);
    trace("RVLMDO=", XMI.RVLMDO, " RVLIDO=", XMI.RVLIDO, " (Org).");
    // The order matters, as the second limit builds on the first. With RTDFLV = 1e-6, RVLIDO =
    // 1e-8 and RVLMDO = 1e-7, the limits become 1e-6 and 2e-6.
    XMI.RVLIDO = std::max(XMI.RVLIDO, XMI.RTDFLV);
    XMI.RVLMDO = std::max(2.0 * XMI.RVLIDO, XMI.RVLMDO);
    trace("RVLMDO=", XMI.RVLMDO, " RVLIDO=", XMI.RVLIDO, " (Adj.)");
}

void Sqp_Subproblem::trace_method() {
    trace(XMI.LSUSEH ? "Using the Hessian of the Lagrangian" : "Using Directional Second Derivatives.");
    if (XMI.TESTLG && !XMI.LSUSEH) trace("The Hessian of the Lagrangian is computed for testing only.");
    if (XMI.LSHDIA) {
        trace("Using Diagonal of Reduced Hessian as a preconditioner.");
    } else if (XMI.LSNOHS) {
        trace("Using standard Conjugate Directions.");
    } else {
        trace("Using Estimate of Reduced Hessian as a preconditioner.");
    }
    if (steepest_start_) trace("Starting with Steepest Descend Direction.");
}

Sqp_Subproblem::Stage Sqp_Subproblem::hand_over() {
    if (!Moved) return end_with(Sqp_Outcome::Failure);
    // The report prints the model's gradient at the final point, so it has to come before RGRA is
    // overwritten below.
    if (tracing()) write_closing_report();
    XMI.RVESQN = XMI.RVNMSQ = Nnorm;
    XMI.RVISQN = Onorm0;
    Xorcop(XMI, XMI.RGLD, XMI.RGRA);
    // Remembers how many superbasics are still active, and then takes the inactive ones back into
    // the set. With Nsup0 = 10 and two at a bound, LKQPSP is 8 and LKNSUP is 10, so the moves of
    // those two enter the direction as well.
    XMI.LKQPSP = XMI.LKNSUP;
    XMI.LKNSUP = Nsup0;

    form_overall_direction();
    limit_overall_step();
    outcome_ = Sqp_Outcome::Direction;
    return Stage::done;
}

/// Turns the whole move into the direction, and goes back to the starting point.
void Sqp_Subproblem::form_overall_direction() {
    // Many iterations or a noticeable predicted change let the move be taken from the two points
    // themselves.
    const bool is_significant = XMI.LKSQPI > Nsup0 || std::abs(XMI.RVEXDO) >= XMI.RTDFLV;
    if (is_significant) {
        turn_move_into_tangent(XMI);
    } else {
        // The difference of two points this close is mostly rounding error; the sum of the steps is not.
        Xorcop(XMI, XMI.XSLP, XMI.XSOL);
        Xorcop(XMI, XMI.DELX, XMI.X2);
        trace("Expected change small: RVEXDO=", XMI.RVEXDO, " RTDFLV=", XMI.RTDFLV);
    }

    int moving = 0;
    XMI.RVSLOP = XMI.RVDRSQ = XMI.RVDIRM = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        // X2 is indexed by variable and DIR by position in the free list; RGFR translates. The
        // slope uses the true gradient that hand_over() has just restored.
        const double component = XMI.X2(XMI.RGFR(k));
        XMI.DIR(k) = component;
        if (component == 0.0) continue;
        XMI.RVSLOP += component * XMI.RGRA(k);
        XMI.RVDRSQ += square(component);
        XMI.RVDIRM = std::max(XMI.RVDIRM, std::abs(component));
        ++moving;
    }
    XMI.RVDRS2 = XMI.RVDRSQ;
    XMI.RVRGRM = gradient_size().largest;
    XMI.LKASUP = XMI.LKNSUP;

    trace(is_significant ? "Using Xsol-Xslp. RVSLOP=" : "RVSLOP=", XMI.RVSLOP, " LKASUP=", moving,
          " LKNSUP=", XMI.LKNSUP);
    if (!is_significant) {
        trace("Turning Special Linesearch on.");
        XMI.LKNOUI = XMI.LFNOUI + XMI.LKITER - 1;
    }
}

/// Finds the line search's largest step along the overall direction. The full step is never exceeded.
void Sqp_Subproblem::limit_overall_step() {
    XMI.LSDEGI = false;
    Xomxss(XMI, /*max_one=*/true);
    list_whole_tangent(XMI);

    trace("Testing the overall change.");
    const bool has_product = multiply_by_hessian(XMI.X2);
    if (XMI.failed()) return;
    if (tracing() && has_product) {
        // The model predicts slope + curvature / 2 for the full step, with its minimum at -slope /
        // curvature. A slope of -4 and a curvature of 6 give -1 and 0.67. The first figure can be
        // compared with RVEXDO, which was summed up step by step.
        const double curvature = dot_with_direction(XMI.DHES);
        trace("RVSLOP=", XMI.RVSLOP, " Curve=", curvature);
        trace("ThOpt =", -XMI.RVSLOP / curvature);
        trace("Rvexdo=", XMI.RVEXDO, " Revised at 1=", XMI.RVSLOP + 0.5 * curvature);
    }
    if (tracing()) Test_curve(XMI.DELX, /*compare=*/false);

    // The point is the starting one again, where the rows must hold: a step of length zero evaluates them on the bound.
    XMI.LSISQP = false;
    Xomxsb(XMI, /*unit_step=*/true);
    XMI.LSISQP = true;
    if (XMI.failed()) return;
    const int critical = XMI.LJCLCR;
    trace("After xomxsb. RVTHMX=", XMI.RVTHMX, " Ljclcr=", critical);
    cut_at_full_step(XMI);
    // Traced only when a variable cuts the step to half or less. A critical position of 0 means
    // that there is none to show.
    if (tracing() && XMI.RVTHE3 <= 0.5 && critical != 0) {
        trace("Data for critical variable. Basc=", XMI.BASC(critical));
        trace("Xsol=", XMI.XSOL(critical));
        trace("Delx=", XMI.X2(critical));
        trace("Xmin=", XMI.XMIN(critical));
        trace("Xmax=", XMI.XMAX(critical));
    }
}

}  // namespace xolner
