// Runs the control program, which sequences the whole solve.
#pragma once

#include "control/option_readers.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Compiles the program and, unless that fails, runs it.
void Run_Control_Program(Xolner_Model_Information& XMI, Options_File& options);

/// Runs the compiled program until EXIT, until PERFORM is nested too deeply, or until the solve fails.
void Run_Control_Statements(Xolner_Model_Information& XMI);

}  // namespace xolner
