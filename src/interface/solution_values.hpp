// The solution in the caller's terms: values, marginals, basis codes and status words.
//
// The solver's own state is scaled, and its row bounds are relaxed until a feasible point has been found. It is
// converted in place, and converted back afterwards so that the solve can go on. The results are in
//
//     XSOL  values of the columns       X1          marginals of the columns and, from n + 1 on, of the rows
//     NWK2  values of the rows          BSTA, ESTA  basis codes and status words, laid out like X1
#pragma once

#include <vector>

#include "record/solver_record.hpp"

namespace xolner {

class Solution_Values {
public:
    /// `stationary` says that the solver takes the point for an optimum of the objective or of the infeasibility. BSTA
    /// and ESTA must be defined.
    Solution_Values(Xolner_Model_Information& record, bool stationary, bool without_marginals);

    /// Fills the results. It stops early when ErrMsg fails.
    void convert();
    /// Gives the caller's variables and objective row what was found for their stand-ins under the dual option.
    void fold_dual_extension();
    /// Puts the solver's state back.
    void restore();

private:
    void price();
    template <class Operation, class Inverse>
    void apply_scale_factors(Operation apply, Inverse apply_inverse);
    void exchange_row_bounds();
    void compute_row_values();
    void classify_unsatisfied_row(int row);
    double noise_level(int row) const;
    void report_fixed_basics();
    void report_superbasics();
    void place_nonbasic_slacks();
    void finish_row(int row);
    void describe_row_in_phase_zero(int row);
    void describe_columns();
    void describe_nonbasic_column(int column, double reduced_gradient, bool superbasic);
    void override_for_square_system();
    void mark_if_unbounded(int column);

    bool is_off_lower_bound(int column) const;
    bool is_off_upper_bound(int column) const;
    double bound_tolerance(int column, double size) const;
    double row_marginal_size(int row) const;
    bool multiplier_fits(int row) const;
    /// A marginal of the caller's, in the solver's units: the tolerances that say whether it is zero hold there.
    double in_solver_units(int column, double marginal) const {
        return scaled_ ? marginal * XMI.CSCL(column) : marginal;
    }
    /// Square systems have no free list.
    int superbasics() const { return XMI.RGFR.defined() ? XMI.LKNSUP : 0; }

    Xolner_Model_Information& XMI;
    const bool NODUAL;  // no marginals are reported
    const bool scaled_;
    const double marginal_sign_;       // the solver minimizes; this gives the caller's direction
    const double row_tolerance_;       // a row that is violated by less counts as satisfied
    const double zero_marginal_;       // marginals below this in the solver's units are reported as zero
    const double fitting_zero_;        // the same for a marginal whose sign fits the bound or limit that holds it
    int priced_ = 0;                   // the positions of RGFR for which RGRA has been computed
    std::vector<double> true_values_;  // of the variables that fold_dual_extension has moved
};

}  // namespace xolner
