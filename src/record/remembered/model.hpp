// What the model layer keeps between calls.
#pragma once

#include <cstdint>
#include <vector>

namespace xolner {

/// The column tolerances that Xoclmx last computed, with what they were computed from. While the SLP procedure runs, a
/// basis change moves the weights of few rows, and the next call recomputes only the columns that meet one of them.
/// They are held here and copied to CLMX, because others write CLMX too (the LU factorization keeps its column maxima
/// there, and the line search scales it).
struct Kept_Column_Tolerances {
    bool current = false;
    std::uint64_t jacobian_version = 0;  // the version of the Jacobian they were computed from
    bool from_rows = false;              // which of the two rules of Xoclmx
    double tolerance = 0.0;              // the rule's constants: the change allowed, and the two floors
    double least_weight = 0.0;
    double least_effect = 0.0;
    std::vector<double> multipliers;  // UM, and the weights max(|UM(i)|, least_weight) that it gave
    std::vector<double> row_weights;
    std::vector<double> values;  // by column, from index 1
};

struct Model_Memory {
    // The JAC argument of FDEval when only a value is wanted. Many callbacks fill JAC whatever the mode, so it must be
    // storage that nothing reads.
    std::vector<double> discarded_derivatives;
    // Derivatives have been evaluated since the basis was factorized, so the factors are those of an older Jacobian.
    bool jacobian_is_newer = false;
    Kept_Column_Tolerances kept_tolerances;
    // The structural columns that meet the rows being looked at, once each, and a mark for each column that is listed.
    std::vector<int> listed_columns;
    std::vector<char> column_is_listed;
    // By structural column, the bounds on which a row has been found undefined, and which have moved inside or stay
    // where they are: 1 for the lower bound, 2 for the upper, each times 4 too when it has moved. Each is looked at
    // once.
    std::vector<unsigned char> examined_bounds;
};

}  // namespace xolner
