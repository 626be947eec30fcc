// What the basis layer keeps between calls.
#pragma once

#include <cstdint>
#include <vector>

namespace xolner {

/// The prices -u'a_j of every structural column j, with the multipliers u that they belong to. While the SLP procedure
/// runs, the multipliers of few rows change from one pricing to the next, and only the columns that meet those rows
/// are priced again. Each price is formed exactly as the column-wise pricing forms it.
struct Kept_Prices {
    bool current = false;
    std::uint64_t jacobian_version = 0;  // the version of the Jacobian they were formed from
    std::vector<double> multipliers;
    std::vector<double> prices;  // by structural column, from index 1
};

struct Basis_Memory {
    Kept_Prices kept_prices;
};

}  // namespace xolner
