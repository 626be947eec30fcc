/*
 * Compares kept values with fresh ones index by index and aborts at the first difference.
 */
#include "model/kept_value_checks.hpp"

#include <cstdio>
#include <cstdlib>

#include "model/kept_values.hpp"

namespace xolner {

void check_kept_values(const char* what, int first, int last, const std::function<double(int)>& kept,
                       const std::function<double(int)>& fresh) {
    for (int k = first; k <= last; ++k) {
        const double old_value = kept(k);
        const double new_value = fresh(k);
        // Comparing bits lets a NaN match itself and tells 0.0 from -0.0, which == would not.
        if (same_bits(old_value, new_value)) continue;
        std::fprintf(stderr, "xolner: the kept %s of index %d is %.17g, but computed afresh it is %.17g\n", what, k,
                     old_value, new_value);
        std::abort();
    }
}

}  // namespace xolner
