// Solves the chain, and then lifts its middle: a warm start from the first solution, with the dual option.
#include "chain.hpp"

static int XOI_CALL lift_middle(double* lower, double* upper, int* columns, const int* count, void* user) {
    columns[0] = Chain::of(user).middle_y() + 1;  // these numbers count from 1, whatever BASE is
    lower[0] = -6.0;
    upper[0] = 0.0;  // not enforced: the start does not violate it
    return 0;
}

int main() {
    Chain chain(20);
    if (XOI_SOLVE(chain.control) != 0) return 1;
    std::printf("The middle hangs at %.4f\n", chain.point[chain.middle_y()]);

    // ReadMatrix now gives the solution and its basis codes.
    const int basis_codes = 2, updates = 1;
    XOIDEF_INISTAT(chain.control, &basis_codes);
    XOIDEF_NDUAL(chain.control, &updates);
    XOIDEF_DUALBND(chain.control, lift_middle);
    if (XOI_SOLVE(chain.control) != 0) return 1;
    std::printf("The middle hangs at %.4f\n", chain.point[chain.middle_y()]);
}
