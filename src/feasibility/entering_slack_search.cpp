#include "feasibility/entering_slack_search.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "core/vector_printers.hpp"
#include "feasibility/row_relaxation.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int no_row_to_relax = 9;
constexpr int no_variable_to_leave = 10;

class Entering_Slack_Search {
public:
    explicit Entering_Slack_Search(Xolner_Model_Information& record)
        : XMI(record), nonlinear_weight_(record.LSFSSM ? 1.0 : record.RVNLWG) {}

    void run(bool has_pivot_row);

private:
    bool may_relax(int row) const { return XMI.IFSL(row) == 0 && XMI.FZSL(row) == 0; }
    double weight(int row) const { return XMI.FUNC(row) != 0 ? nonlinear_weight_ : 1.0; }
    double error(int row) const { return std::abs(XMI.GRES(row)) * weight(row); }

    void find_worst_row(double threshold);
    void end_without_row();
    void prefer_slack_for_critical_variable();
    void prepare_exchange();
    void prefer_degenerate_variable();

    Xolner_Model_Information& XMI;
    double nonlinear_weight_;
    int row_ = 0;
    double Errmax = 0.0;  // the weighted residual of row_
    double Errors = 0.0;  // the sum of the weighted residuals
    bool Samerw = false;  // the slack of row_ replaces the critical variable, with the pivot Minpiv
    double Minpiv = 0.0;
};

void Entering_Slack_Search::run(bool has_pivot_row) {
    if (XMI.LOFFS >= 2) {
        to_document(XMI, Spacing::line, "Entering Xoffso. LSSMPT=", XMI.LSSMPT, " X1exst=", has_pivot_row,
                    " LSBDPT=", XMI.LSBDPT);
        to_document(XMI, Spacing::line, "Nlwg=", nonlinear_weight_, " LSFAST=", XMI.LSFAST, " LSFSSM=", XMI.LSFSSM);
    }
    XMI.LJCOLI = 0;
    XMI.LJNIRG = 0;
    if (has_pivot_row) {
        for (int row = 1; row <= XMI.LJNROW; ++row) XMI.X1(XMI.LJNSTR + row) = -XMI.UM(row);
    }

    find_worst_row(XMI.RTNEW);
    if (row_ == 0) find_worst_row(0.0);
    if (row_ == 0) return end_without_row();
    if (XMI.LOFFS >= 2) to_document(XMI, Spacing::line, "Max error=", Errmax, " and LJCOLI=", XMI.LJNSTR + row_);
    if (has_pivot_row) prefer_slack_for_critical_variable();

    if (XMI.LJPHAS == Phase::feasible) XMI.LJPHAS = Phase::infeasible;
    relax_row(XMI, row_);
    if (!is_basic(XMI, XMI.LJNSTR + row_)) return prepare_exchange();

    XMI.LBINVR = Reason::none;
    XMI.LJCLCR = 0;
    XMI.LJINCR = 0;
    XMI.RVFPIV = 1.0;
}

void Entering_Slack_Search::find_worst_row(double threshold) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (!may_relax(row) || std::abs(XMI.GRES(row)) < threshold) continue;
        Errors += error(row);
        if (error(row) > Errmax) {
            Errmax = error(row);
            row_ = row;
        }
    }
}

/// No residual is left. That is in order when a shortened step happened to reach a feasible point.
void Entering_Slack_Search::end_without_row() {
    XMI.LBINVR = Reason::none;
    if (XMI.RVGMAX <= XMI.RTNWMJ) return;
    Xopvrl(XMI, XMI.GRES);
    Xopvjl(XMI, XMI.IFSL);
    Xosyse(XMI, no_row_to_relax);
}

/// Among the rows whose residuals are not below the average, takes the one whose slack has the largest pivot. A row at
/// the average counts: where every residual is the same, as along a chain of like rows, none would be above it, and
/// the slack would replace some other basic variable than the critical one, which then stays critical.
void Entering_Slack_Search::prefer_slack_for_critical_variable() {
    const int unrelaxed_rows = XMI.LJNROW - XMI.LKPPTR - XMI.LKNINF;
    const double Errmin = XMI.LSBDPT ? std::max(Errmax * XMI.RTERRF, std::sqrt(Errmax * Errors / unrelaxed_rows))
                                     : Errors / unrelaxed_rows;
    Minpiv = std::sqrt(XMI.Root_Epsilon);
    if (XMI.LOFFS >= 2) {
        to_document(XMI, Spacing::line, "Minpiv=", Minpiv, " RTEPS2=", XMI.Root_Epsilon, " Errors=", Errors,
                    " Errmin=", Errmin);
    }

    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const double pivot = std::abs(XMI.UM(row));
        if (may_relax(row) && pivot >= Minpiv && error(row) >= Errmin) {
            Minpiv = pivot;
            Samerw = true;
            Errmax = error(row);
            row_ = row;
        }
    }
    if (XMI.LOFFS >= 2) {
        to_document(XMI, Spacing::line, "Samerw=", Samerw, " Error=", Errmax, " LJCOLI=", XMI.LJNSTR + row_,
                    " Minpiv=", Minpiv);
    }
}

void Entering_Slack_Search::prepare_exchange() {
    XMI.LJCOLI = XMI.LJNSTR + row_;
    XMI.LBINVR = XMI.LSSMPT ? Reason::exchange_after_step : Reason::exchange_and_invert;
    Xosolj(XMI, XMI.LJCOLI, XMI.UM, /*x_is_clear=*/false);
    if (XMI.LOFFS >= 3) {
        to_document(XMI, Spacing::line, " Xoffso: Incoming column=");
        Xopvrl(XMI, XMI.UM);
    }

    if (Samerw) {
        XMI.RVFPIV = Minpiv;
    } else {
        choose_structural_to_leave(XMI);
        if (XMI.LSDEGI) prefer_degenerate_variable();
    }
    if (XMI.LJCLCR == 0) {
        Xopvrl(XMI, XMI.UM);
        return Xosyse(XMI, no_variable_to_leave);
    }

    if (XMI.LOFFS >= 1) {
        to_document(XMI, Spacing::line, " Xoffso: Column", XMI.LJCOLI, " (Slack in row", row_, ") replaces", XMI.LJCLCR,
                    " in the basis.");
        to_document(XMI, Spacing::line, " Pivot=", XMI.RVFPIV, " Residual=", Errmax / weight(row_),
                    " nonlin=", XMI.FUNC(row_) != 0);
    }
    XMI.LSDEGI = false;
    XMI.LKDEGI = 0;
}

/// X2 holds the pivots of the structural basic variables.
void Entering_Slack_Search::prefer_degenerate_variable() {
    double threshold = std::max(XMI.RVFPIV, 1.0) * XMI.Root_Epsilon;
    for (int k = 1; k <= XMI.LJDEGI; ++k) {
        const int column = std::abs(XMI.DCOL(k));
        if (!is_slack(XMI, column) && XMI.BASC(column) == status::basic && std::abs(XMI.X2(column)) > threshold) {
            XMI.LJCLCR = column;
            XMI.LJINCR = 0;
            XMI.RVFPIV = threshold = std::abs(XMI.X2(column));
        }
    }
}

}  // namespace

void Xoffso(Xolner_Model_Information& XMI, bool has_pivot_row) {
    Entering_Slack_Search(XMI).run(has_pivot_row);
}

}  // namespace xolner
