// Small arithmetic that has to be done in exactly one way throughout the library.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace xolner {

constexpr double square(double x) {
    return x * x;
}

/// Raises `z` to `lower`, then lowers it to `upper`. Unlike std::clamp this allows lower > upper, and gives upper.
template <class T>
constexpr T project(T z, T lower, T upper) {
    if (z < lower) z = lower;
    if (z > upper) z = upper;
    return z;
}

/// The integer part of `x`, saturating at the limits of int. NaN gives 0.
constexpr int to_integer(double x) {
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return x != x ? 0 : static_cast<int>(project(x, lowest, highest));
}

/// Whether `value` is `of` or the next double after it in either direction: the two differ by no more than the
/// rounding of a single operation. NaN is within a unit of nothing.
inline bool within_one_unit(double value, double of) {
    return value == of || value == std::nextafter(of, value);
}

/// Adds to a counter of work, which stops at the largest integer.
constexpr void add_to_counter(int& counter, int amount) {
    constexpr std::int64_t highest = std::numeric_limits<int>::max();
    const std::int64_t sum = std::int64_t{counter} + amount;
    counter = static_cast<int>(sum < highest ? sum : highest);
}

}  // namespace xolner
