// The longer traces of the factorization of a bump. The callers test the print level LOINVL, except where noted.
#pragma once

#include "lu/bump.hpp"
#include "lu/work_matrix.hpp"

namespace xolner::lu {

/// The limits at which lines count as dense.
void trace_density_limits(Xolner_Model_Information& XMI);
/// The numbers of dense and sparse lines, and their entries.
void trace_dense_lines(Xolner_Model_Information& XMI);
/// With LOINVL > 2, a table of the active elements by the counts of their rows and columns.
void Print_Distribution(Xolner_Model_Information& XMI);
/// The block in MMAT from row and column `first` on.
void Print_Mmat(Xolner_Model_Information& XMI, const Work_Matrix& block, int first);

/// Starts the times of trace_progress, and sets the step at which its first report is due.
void start_progress_clock(Xolner_Model_Information& XMI);
/// The size and density of what is left, and the time taken. Sets the step at which the next report is due.
void trace_progress(Xolner_Model_Information& XMI);
/// The counters of scans, merges and kinds of pivot.
void trace_work(const Bump& bump);
/// How far the searches for further pivots of a gather came.
void trace_general_pivots(Xolner_Model_Information& XMI);
/// The statistics at the end of a call of Xoinv3.
void trace_summary(Xolner_Model_Information& XMI, double seconds);

}  // namespace xolner::lu
