// The compiler of the control language.
#pragma once

#include "control/option_readers.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Lists and compiles the rest of the options file, if that is still open, followed by the main program. After each
/// verb that leaves a branch code it inserts the default branch, unless the program branches itself, and at the end it
/// adds the built-in error exits that are referred to and not defined.
///
/// Returns the number of errors; a faulty statement is only a warning, and is left out. The program
/// (compiled_program.hpp) can be run when there is no error, LSSPAC is still set and the solve has not failed.
int Parse_Control_Program(Xolner_Model_Information& XMI, Options_File& options);

}  // namespace xolner
