// The checked build's proof that a value kept from an earlier computation equals the one computed afresh.
#pragma once

#include <functional>

namespace xolner {

/// Stops the process with a message at the first index from `first` to `last` where the kept value and the fresh one
/// differ in any bit. Only the checked build calls it.
void check_kept_values(const char* what, int first, int last, const std::function<double(int)>& kept,
                       const std::function<double(int)>& fresh);

}  // namespace xolner
