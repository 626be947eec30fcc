#pragma once

#include <cstddef>

namespace xolner {

/// Asks the system to back a large, new area with large pages as it comes into use: the page faults of first use are
/// otherwise a third of the time of a big model that is easy to solve. The area is not touched, and its first megabytes
/// keep small pages, so a small model pays nothing. This is only a hint, and some systems have no way to give it.
void prefer_large_pages(std::byte* area, std::size_t bytes);

}  // namespace xolner
