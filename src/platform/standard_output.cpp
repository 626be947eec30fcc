/*
 * Prints a text through the C stream and flushes it at once.
 */
#include "platform/standard_output.hpp"

#include <cstdio>

namespace xolner {

void write_to_standard_output(std::string_view text) {
    std::printf("\n%.*s\n\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
}

}  // namespace xolner
