#pragma once

namespace xolner {

/// What the factorization of a bump keeps when it returns for more memory and is restarted.
struct Lu_Memory {
    int m_list_count = 0;  // the length of STMC for which the M-lists are laid out

    // For the traces.
    int updated_row_scans = 0;   // rows whose columns were keyed anew after a pivot with two entries in its column
    int next_progress_step = 0;  // the pivot step at which the next progress lines are due
    int last_progress_step = 0;
    double first_progress_time = 0.0;
    double last_progress_time = 0.0;
};

}  // namespace xolner
