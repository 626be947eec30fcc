/*
 * Advises the system about the whole 2 MiB pages of an area, past its start.
 */
#include "platform/large_pages.hpp"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace xolner {

void prefer_large_pages([[maybe_unused]] std::byte* area, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t large_page = std::size_t{2} << 20;
    // Between 2 and 4 MiB, ending on a boundary: 3 MiB for an area 1 MiB past one.
    const std::size_t skipped = 2 * large_page - reinterpret_cast<std::uintptr_t>(area) % large_page;
    if (bytes < skipped + large_page) return;
    const std::size_t pages = (bytes - skipped) / large_page;
    madvise(area + skipped, pages * large_page, MADV_HUGEPAGE);
#endif
}

}  // namespace xolner
