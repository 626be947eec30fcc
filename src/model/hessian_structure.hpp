// The pattern of the Hessian of the Lagrangian, from the caller's 2DLagr.
//
// It is the lower triangle, by columns with ascending rows: entry k lies in row HSRW(k) and column HSCL(k), and column
// c has the entries HSST(c) to HSST(c + 1) - 1. Only nonlinear variables appear in it.
#pragma once

#include "model/findings.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// INPUT calls these in the order given, and only while Use_2DLagr is set. Those with a result return false when the
/// input cannot go on.
class Hessian_Structure {
public:
    explicit Hessian_Structure(Xolner_Model_Information& record)
        : XMI(record), errors_(record, Message::hessian_structure_error) {}

    /// Asks for the number of entries and defines the vectors; test LSSPAC. Clears Use_2DLagr if 2DLagr declines.
    bool read_count();
    /// Asks for the entries, checks their indices and order, and builds HSST.
    bool read_entries();
    /// Checks that the entries cover the nonlinear variables and no others. Needs the vectors of Xosetp.
    void check_against_jacobian();
    void report_statistics() const;

    bool sound() const { return errors_.none(); }

private:
    void check_indices(const Integer_Vector& indices, Message undefined, Message out_of_range);
    void check_order();
    void build_column_starts();
    void mark_variable(int variable, int entry, Message if_linear);

    Xolner_Model_Information& XMI;
    Findings errors_;
    int diagonal_entries_ = 0;
    int nonlinear_variables_ = 0;
};

/// RESTART, while the saved solve used 2DLagr: asks 2DLagr again for the count and the pattern, which the file holds
/// too, so that the Hessian that the solve goes on with is this caller's. Returns false, after a report, when they
/// differ or 2DLagr fails. Clears Use_2DLagr if 2DLagr now declines.
bool confirm_saved_pattern(Xolner_Model_Information& XMI);

}  // namespace xolner
