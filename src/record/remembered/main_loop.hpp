#pragma once

namespace xolner {

/// What the main loop needs when an interrupted optimization is resumed within the same solve.
struct Main_Loop_Memory {
    double Dlast = 0.0;  // the dual variable at the last test of its weight
    int Ncall = 0;       // sweeps over the rows that the last step took
    int N15 = 0;         // successive requests for an exchange proposal
};

}  // namespace xolner
