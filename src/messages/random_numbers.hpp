#pragma once

#include <cstdint>

#include "record/solver_record.hpp"

namespace xolner {

/// The next pseudo-random number in [0, 1). All users share one sequence, which is the same in every solve.
inline double Xorand(Xolner_Model_Information& XMI) {
    constexpr int modulus = 1 << 20;
    constexpr std::uint32_t multiplier = 1027;
    constexpr std::uint32_t increment = 25;
    const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(XMI.Random_Seed) * multiplier + increment);
    XMI.Random_Seed = next % modulus;
    return static_cast<double>(XMI.Random_Seed) / modulus;
}

}  // namespace xolner
