// The reports on time and memory that the verbs EXIT and TIME write to the document.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The total time and the shares of the caller's evaluations in it.
void print_time_use(Xolner_Model_Information& XMI, double total_seconds);

/// The length of the work array, its estimate, and the most that has been in use.
void Print_Memory_Use(Xolner_Model_Information& XMI);

/// Calls and times of the reduced-Hessian kernels (LORHES) and of the caller's evaluations (DOHESS).
void print_call_statistics(Xolner_Model_Information& XMI);

}  // namespace xolner
