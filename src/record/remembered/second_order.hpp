// What the second-order layer keeps between calls.
#pragma once

#include <cstdint>
#include <vector>

namespace xolner {

/// The elements of the diagonal of the reduced Hessian that the SQP procedure has computed, by variable, and all that
/// went into them. They hold for as long as that stays the same.
struct Second_Order_Memory {
    std::vector<std::uint64_t> diagonal_inputs;  // what the computation of an element reads, as words
    std::vector<double> diagonal;                // by variable, from 1
    std::vector<char> diagonal_is_kept;          // by variable, from 1: its element of `diagonal` holds
};

}  // namespace xolner
