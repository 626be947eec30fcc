// The end of the line search: back to the best point, and the outcome for the main loop.

#include <cmath>
#include <utility>

#include "basis/basis_solves.hpp"
#include "basis/free_list.hpp"
#include "core/vector_services.hpp"
#include "feasibility/post_triangular_adjustment.hpp"
#include "model/bound_placement.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/variables.hpp"
#include "optimizer/line_searcher.hpp"
#include "optimizer/step_kernels.hpp"
#include "record/arithmetic.hpp"

namespace xolner {

void Line_Searcher::finish() {
    XMI.LSGRES = XMI.RVTHLN == XMI.RVTHOP && XMI.LSRSOK;
    if (XMI.LSONDS) XMI.RVSLOP = Slope0;
    trace(3, "At Exit: RVTHOP=", XMI.RVTHOP, " RVTHE1=", XMI.RVTHE1, " RVTHE2=", XMI.RVTHE2, " RVTHE3=", XMI.RVTHE3);
    trace(3, "RVTHIN=", XMI.RVTHIN, " RVTHLN=", XMI.RVTHLN, " LSRSOK=", XMI.LSRSOK, " LSGRES=", XMI.LSGRES,
          " Maxopt=", Maxopt);
    trace(3, "Icolop=", Icolop, " Icindx=", Icindx, " Bndop=", Bndop);
    restore_best_point();
    if (XMI.failed()) return;

    if (Maxopt) XMI.LSONWL = true;
    if (Maxopt && Icolop != 0 && !place_critical_on_bound()) {
        if (XMI.failed()) return;
        Maxopt = false;
        Icolop = Icindx = 0;
    }
    XMI.LSMXST = Maxopt;
    XMI.LJCLCR = Icolop;
    XMI.LJINCR = Icindx;
    if (!XMI.LSONWL && !XMI.LSNEWB && XMI.LJCLCR == 0) choose_leaving_variable();
    if (XMI.LSONWL && !XMI.LSMXST) find_infinite_post_triangular();
}

/// Puts the best point into XSOL, and its residuals into GRES.
void Line_Searcher::restore_best_point() {
    if (XMI.RVTHOP != XMI.RVTHE3) {
        Xostpe(XMI, XMI.XSOL, XMI.X1, XMI.DIR, XMI.RVTHOP);
        Xocpyl(XMI, XMI.RVTHOP == XMI.RVTHE1 ? XMI.X1 : XMI.X2, XMI.XSOL);
    }
    if (XMI.LSGRES) return;

    const double error = Xonst3(XMI, /*full=*/true, XMI.LKPPTR + 1, XMI.LJNROW);
    if (XMI.evaluation_failed()) return;
    XMI.RTOBJE = error;
    if (XMI.LJPHAS == Phase::feasible) Xoptad(XMI, /*report=*/false);
    trace(3, "After Xonedm: RVGMAX=", XMI.RVGMAX, " RTNEW=", XMI.RTNEW, " RTOBJE=", XMI.RTOBJE);
    XMI.LSGRES = true;
}

/// Puts the critical variable on its bound. A superbasic may arrive there from as far as CLMX, and its rows were
/// evaluated where it arrived; so where it enters rows nonlinearly, they are evaluated on the bound too. If one of them
/// is undefined there, the superbasic stays where they were evaluated, and false is returned. A slack whose bound is
/// the true infinity was stopped only at the range of the variables, and stays there too.
bool Line_Searcher::place_critical_on_bound() {
    const int j = Icolop;
    if (is_true_infinity(XMI, Bndop)) {
        trace(1, "The variable has reached the range of the variables. It stays at ", XMI.XSOL(j));
        return false;
    }
    const int position = find_in_free_list(XMI, j, 1, XMI.LKNSUP);
    if (position == 0) {
        XMI.XSOL(j) = Bndop;
        return true;
    }
    XMI.XSOL(j) = project(XMI.X1(j) + XMI.RVTHOP * XMI.DIR(position), XMI.XMIN(j), XMI.XMAX(j));
    if (put_on_bound_where_defined(XMI, j, Bndop)) return true;
    if (!XMI.failed()) trace(1, "The functions are undefined at the bound. The variable stays at ", XMI.XSOL(j));
    return false;
}

/// After a bad search, names the basic variable that is most likely to blame.
void Line_Searcher::choose_leaving_variable() {
    if (XMI.LSX1AB && XMI.LJDOTI != 0) XMI.LSDOTI = true;
    if (XMI.LSDOTI) {
        XMI.LJCLCR = XMI.LJDOTI;
    } else if (XMI.LSGRES && !XMI.LSFERR) {
        // The Newton correction is computed from GRES, so it means something only while GRES holds the residuals of
        // the point that is kept; with stale residuals, or after an evaluation error, no variable is named.
        find_most_changing_column();
    }
}

/// The structural variable with the largest Newton correction. A nonlinear one counts tenfold.
void Line_Searcher::find_most_changing_column() {
    Xorcop(XMI, XMI.GRES, XMI.GRSL);
    Xosolf(XMI, XMI.GRSL, XMI.X1);
    XMI.RTPIVB = 0.0;
    double largest = 0.0;
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const int j = XMI.CBTO(k);
        if (is_slack(XMI, j)) continue;
        const double change = std::abs(XMI.X1(j)) * (XMI.VARI(j) != 0 ? 10.0 : 1.0);
        if (change > largest) {
            largest = change;
            XMI.LJCLCR = j;
            XMI.LJINCR = k;
        }
    }
    trace(2, "Most changing column=", XMI.LJCLCR);
}

void Line_Searcher::find_infinite_post_triangular() {
    for (int i = 1; i <= XMI.LKPOST; ++i) {
        const int j = XMI.CBTO(XMI.LKPPTR - i + 1);
        if (std::abs(XMI.XSOL(j)) >= infinite_size(XMI, j)) {
            XMI.LJCLCR = j;
            XMI.LJINCR = i;
            XMI.LSMXST = true;
        }
    }
}

/// Undoes the set-up, on every way out, and measures the steps from the start of the search again.
void Line_Searcher::leave() {
    for (double* step : {&XMI.RVTHOP, &XMI.RVTHIN, &XMI.RVTHE3, &XMI.RVTHMA}) *step += XMI.RVTHAD;
    XMI.LSINLS = false;
    XMI.Ignore_Errors = 0;
    scale_tolerances(1.0 / tolerance_widening);
    if (XMI.LOONED >= 1 && !XMI.failed()) {
        trace(1, "End of Xonedm. LSMXST=", XMI.LSMXST, " and LSONWL=", XMI.LSONWL);
        stopwatch_.report("Time in Xonedm:");
    }
}

void Line_Searcher::final_checks() {
    for (int j = 1; j <= XMI.LJNCOL; ++j) {
        if (std::abs(XMI.XSOL(j)) >= infinite_size(XMI, j)) {
            XMI.LSRANG = true;
            XMI.LJCLCR = j;
            break;
        }
    }
    // Only a fall all the way bears out a variable at the limit: the parabola through the start, with its slope, and
    // through the point taken must have its lowest point no nearer than that point, as when the search extrapolates.
    const bool falls_all_the_way = XMI.RVOBJA - XMI.RVOBJO >= -0.5 * Slope0 * XMI.RVTHOP;
    XMI.main_loop.limit_without_fall = XMI.LSRANG && !falls_all_the_way;
    XMI.LSBSOK = XMI.RVTHIN == XMI.RVTHOP && !XMI.LSMXST && XMI.LSONWL;
    trace(2, "Basis reuse: LSBSOK=", XMI.LSBSOK);
    if (XMI.RVTHOP > 0.0) XMI.LSMINT = false;
}

}  // namespace xolner
