// How large a work array a model needs, judged from its sizes before any solver record exists.
#pragma once

namespace xolner {

/// Sizes in 8-byte words, with their fractions.
struct Memory_Estimate {
    int result;  // XOI_OK, or an XOI_ESTIMATE_ constant and both sizes -1
    double minimum = -1.0;
    double estimate = -1.0;
    // The options file goes on past the bound at which the solve refuses it; the figures come from what lies before.
    // The solve says so when it reads the file, and needs the figures until then; XOI_MEMEST refuses them.
    bool options_file_too_long = false;
};

/// Reads the options that bear on memory from the options file and the Option callback on its own, and prints nothing.
Memory_Estimate estimate_memory(const int* control);

}  // namespace xolner
