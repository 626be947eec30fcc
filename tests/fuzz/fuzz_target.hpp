// What the fuzz targets share. A finding is a crash, a report of a sanitizer, a hang, or a failed `require`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/test_model.hpp"

/// libFuzzer's own mutations.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t capacity);

namespace xolner::test {

inline void require(bool condition, const char* complaint, const Message_Log& log) {
    if (condition) return;
    std::fprintf(stderr, "%s\n%s\n", log.text().c_str(), complaint);
    std::abort();
}

}  // namespace xolner::test
