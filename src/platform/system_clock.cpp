#include "platform/system_clock.hpp"

#include <chrono>
#include <cstdint>
#include <limits>

namespace xolner {

Clock_Reading read_system_clock() {
    constexpr int rate = 10'000;  // the count wraps around every two and a half days
    constexpr int max = std::numeric_limits<int>::max();
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, rate>>;

    const auto now = std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch());
    return {static_cast<int>(now.count() & max), rate, max};
}

}  // namespace xolner
