// Values that the SLP procedure keeps from one basis change to the next: the column tolerances of Xoclmx and the prices
// of the structural columns. After a basis change only the rows whose weight or multiplier has changed say which
// columns to recompute, so each value is recomputed exactly as before, or kept when its inputs are bit for bit those of
// the last computation.
//
// The multipliers are compared with a copy, element by element, and the Jacobian by its version (jacobian_version):
// JACE and the vectors of its layouts can be written only through an entry that raises it, so no writer can leave a
// kept value stale. The kept tolerances are held apart from CLMX, which the factorization also uses as scratch, and
// copied to it, so that nothing else that writes CLMX has to say so.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "record/solver_record.hpp"

namespace xolner {

/// Values are kept only while the SLP procedure runs, between this call at its start and the same at its end, which
/// also frees what they took.
void forget_kept_values(Xolner_Model_Information& XMI);

/// The version of all that the kept values read of the Jacobian: its elements and layout by columns (JACE, STCL,
/// RNUM), and its layout by rows (STLR, RCNU), which tells which columns meet a row. Each of these is a Watched_Vector,
/// so the sum goes up whenever one of them changes, and an equal sum means that none has.
inline std::uint64_t jacobian_version(const Xolner_Model_Information& XMI) {
    return XMI.JACE.version() + XMI.STCL.version() + XMI.RNUM.version() + XMI.STLR.version() + XMI.RCNU.version();
}

/// Whether the row-wise copy of the Jacobian is there to tell which columns meet a row.
bool can_keep_values(const Xolner_Model_Information& XMI);

/// The same number, bit for bit; a NaN equals itself.
inline bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

/// Calls `changed(i)` for every index i from 1 whose element of `now` differs in any bit from the element i - 1 of
/// `kept`, which is then brought up to date. Both hold as many elements.
template <class Changed>
void for_each_change(View<const double> now, std::vector<double>& kept, Changed changed) {
    constexpr int block = 32;  // compared at once; few blocks hold a change
    const int length = now.length();
    for (int first = 0; first < length; first += block) {
        const int count = std::min(block, length - first);
        const double* fresh = now.begin() + first;
        double* old = kept.data() + first;
        if (std::memcmp(fresh, old, sizeof(double) * count) == 0) continue;
        for (int k = 0; k < count; ++k) {
            if (same_bits(fresh[k], old[k])) continue;
            old[k] = fresh[k];
            changed(first + k + 1);
        }
    }
}

/// The structural columns that meet a set of rows, each once, in the order in which they were found.
class Columns_Of_Rows {
public:
    explicit Columns_Of_Rows(Xolner_Model_Information& XMI);
    ~Columns_Of_Rows();
    Columns_Of_Rows(const Columns_Of_Rows&) = delete;
    Columns_Of_Rows& operator=(const Columns_Of_Rows&) = delete;

    void add_row(int row);
    auto begin() const { return XMI.model.listed_columns.cbegin(); }
    auto end() const { return XMI.model.listed_columns.cend(); }

private:
    Xolner_Model_Information& XMI;
};

}  // namespace xolner
