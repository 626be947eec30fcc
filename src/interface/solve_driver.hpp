// One solve, from the caller's control vector to the return code.
#pragma once

#include "control/option_readers.hpp"
#include "messages/numbered_messages.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Runs a whole solve on an initialised control vector and returns its code.
int solve(int* control);

/// The three stages of solve(). The driver owns the record, the work array and the options file.
class Solve_Driver {
public:
    /// `control` is an initialised control vector that outlives the driver.
    explicit Solve_Driver(int* control) : control_(control) {}

    /// Fills the record from the defaults, the control vector and the head of the options file, and provides an empty
    /// work array. After true the record is ready for any verb of the control program, such as INPUT.
    bool set_up();

    /// Compiles the rest of the options file, followed by the main program, and runs it.
    void run();

    /// Delivers the pending lines, stores the memory figures in the control vector, and returns the solve's code.
    int finish();

    Xolner_Model_Information& record() { return XMI; }

private:
    // The steps of set_up(). Each reports a failure through the record's error words.
    void start();
    void check_callbacks();
    void check_model_sizes();
    void copy_settings();
    void check_sizes();
    void choose_objective();
    void size_work_array();
    void read_head_of_options_file();
    void provide_work_array();

    void copy_callbacks();
    void derive_limits();
    bool open_options_file();
    bool has_caller_area() const;
    void stop(int code, Message message, const Message_Parameters& parameters = {});

    int* control_;
    Xolner_Model_Information XMI;
    Options_File options_;
    bool refused_ = false;  // the options file cannot be compiled, so the program is not run
};

}  // namespace xolner
