/*
 * Recomputes one kept diagonal element and, if it disagrees, reports both values on stderr and
 * aborts.
 */
#include "secondorder/kept_diagonal_checks.hpp"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "secondorder/sqp_preconditioner.hpp"

namespace xolner {

void test_kept_diagonal(Xolner_Model_Information& XMI, int variable, double kept) {
    const double computed = Xohdia(XMI, variable, /*work_is_clear=*/false);
    // Bits are compared, not values: 0.0 and -0.0 differ, while identical NaNs agree.
    if (std::bit_cast<std::uint64_t>(computed) == std::bit_cast<std::uint64_t>(kept)) return;
    std::fprintf(stderr, "xolner: the kept diagonal element %.17g of variable %d differs from %.17g, computed now\n",
                 kept, variable, computed);
    std::abort();
}

}  // namespace xolner
