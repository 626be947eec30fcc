// The search for an exchange that improves the basis.
#pragma once

#include "model/variables.hpp"
#include "record/solver_record.hpp"

namespace xolner {

struct Exchange_Proposal {
    double pivot = 0.0;   // its magnitude; 0 when there is no proposal
    double weight = 1.0;  // favours linear variables in the basis, and the exit of the critical variable

    double weighted_pivot() const { return pivot * weight; }
};

/// Proposes an exchange with a large pivot, which makes the basis better conditioned: a free nonbasic column LJCOLI
/// enters, and the structural variable LJCLCR at pivot step LJINCR leaves. Each column tried costs a solve, so the scan
/// stops as soon as a proposal is good enough, and the next call goes on from there. Overwrites X1.
[[nodiscard]] Exchange_Proposal Xomxpv(Xolner_Model_Information& XMI);

/// Whether a variable is at least its tolerance CLMX inside both bounds.
inline bool is_between_bounds(const Xolner_Model_Information& XMI, int j) {
    return XMI.XMIN(j) + XMI.CLMX(j) <= XMI.XSOL(j) && XMI.XSOL(j) <= XMI.XMAX(j) - XMI.CLMX(j);
}

/// Whether a basic variable may be exchanged for the sake of the basis alone.
inline bool is_exchangeable(const Xolner_Model_Information& XMI, int j) {
    return !is_slack(XMI, j) && XMI.BASC(j) == status::basic;
}

/// The least magnitude of an acceptable pivot in the column of the last forward solve.
double least_column_pivot(const Xolner_Model_Information& XMI);

}  // namespace xolner
