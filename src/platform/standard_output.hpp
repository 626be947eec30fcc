#pragma once

#include <string_view>

namespace xolner {

/// Writes `text` between two empty lines to standard output: the last resort for a fatal error that cannot reach the
/// Message callback.
void write_to_standard_output(std::string_view text);

}  // namespace xolner
