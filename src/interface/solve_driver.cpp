/*
 * Carries one solve from the control vector to a return code. solve() puts the driver on the heap,
 * lets set_up() work through a fixed list of steps, runs the control program only if they succeed,
 * and calls finish() in either case. The steps hand their results on in the record: the callbacks
 * come first because messages and several settings depend on them, and the work array comes last,
 * once its length is known. A failed step leaves its code in the record, where finish() picks it
 * up.
 */
#include "interface/solve_driver.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "control/cell_defaults.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "interface/control_vector.hpp"
#include "interface/memory_estimate.hpp"
#include "interface/program_executor.hpp"
#include "messages/line_store.hpp"
#include "messages/text_messages.hpp"
#include "platform/large_pages.hpp"
#include "platform/standard_output.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

constexpr int largest_int = std::numeric_limits<int>::max();
constexpr int first_m_list_count = 100;  // LKMARK until the first factorization raises it
// With a 32-bit int this is below most_usable_words, which is then 1,073,741,823, so an array
// allocated here needs no second cut; only the caller's own area does.
constexpr double most_allocated_words = 249'036'800;
constexpr int most_usable_words = largest_int / 2;  // a word holds two integers, whose places must fit an int

/// For errors that cannot reach the Message callback.
void report_on_standard_output(const int* control, std::string_view line) {
    if (field::STDOUT.read(control) == 1) write_to_standard_output(format_text(X(1), line));
}

}  // namespace

int solve(int* control) {
    // The nothrow form gives a null pointer instead of an exception, so a failed allocation can
    // still be answered with a code. No finish() can store the memory figures then, which is why
    // they are written as zero below.
    const std::unique_ptr<Solve_Driver> driver(new (std::nothrow) Solve_Driver(control));
    if (!driver) {
        report_on_standard_output(control, "** Fatal error ** Could not allocate Xolner_Model_Information");
        field::most_words_used.write(control, 0);
        field::words_in_use.write(control, 0);
        return XOI_ERROR_RECORD_ALLOCATION;
    }
    if (driver->set_up()) driver->run();
    return driver->finish();
}

bool Solve_Driver::set_up() {
    // The order matters: copy_settings derives flags from the slots that start fills, check_sizes
    // and choose_objective read LJNSTR and LJNROW from copy_settings, and provide_work_array
    // allocates what size_work_array worked out.
    for (const auto step : {&Solve_Driver::start, &Solve_Driver::check_callbacks, &Solve_Driver::check_model_sizes,
                            &Solve_Driver::copy_settings, &Solve_Driver::check_sizes, &Solve_Driver::choose_objective,
                            &Solve_Driver::size_work_array, &Solve_Driver::read_head_of_options_file,
                            &Solve_Driver::provide_work_array}) {
        (this->*step)();
        // refused_ ends the setup even if no error word is set.
        if (XMI.failed() || refused_) return false;
    }
    return true;
}

void Solve_Driver::run() {
    Run_Control_Program(XMI, options_);
}

int Solve_Driver::finish() {
    Xomflu(XMI);
    options_.file.close();
    field::most_words_used.write(control_, XMI.Work_Max_Used);
    field::words_in_use.write(control_, 0);

    if (XMI.Termination_Code != 0) return XMI.Termination_Code;
    // A callback's error is returned as a negative number whatever its sign: 5 gives -5, and -5
    // stays -5. It counts only when no Termination_Code is set.
    if (XMI.Callback_Error != 0) return XMI.Callback_Error < 0 ? XMI.Callback_Error : -XMI.Callback_Error;
    if (!XMI.Output_Done) return XOI_ERROR_NO_OUTPUT;
    return XOI_OK;
}

void Solve_Driver::start() {
    copy_callbacks();
    XMI.Stdout_Flag = field::STDOUT.read(control_);
    // stop() would send its text through the message routines, so without a Message callback the
    // code is set directly and the text goes to standard output.
    if (!XMI.slots.Message) {
        report_on_standard_output(control_, " ** Fatal error ** Message routine was not supplied by modeler");
        XMI.Termination_Code = XOI_ERROR_NO_MESSAGE;
        return;
    }
    set_defaults(XMI);
    Xonmst(XMI, Text_Message::banner, Delivery::screen_flushed,
           "version " + Xoftxt(XMI.Version_Number, 4, 2) + XMI.Release_Letter);
}

void Solve_Driver::copy_callbacks() {
    // Later steps test these slots for null to learn what the caller supplied; copy_settings turns
    // some of them into flags such as LSDUAL and Use_2DLagr.
    XMI.slots = {
        .ReadMatrix = field::READMATRIX.read(control_),
        .FDEval = field::FDEVAL.read(control_),
        .Status = field::STATUS.read(control_),
        .Solution = field::SOLUTION.read(control_),
        .Message = field::MESSAGE.read(control_),
        .Progress = field::PROGRESS.read(control_),
        .Optfile = field::OPTFILE.read(control_),
        .Option = field::OPTION.read(control_),
        .ErrMsg = field::ERRMSG.read(control_),
        .TriOrd = field::TRIORD.read(control_),
        .FDInterval = field::FDINTERVAL.read(control_),
        .TwoDDir = field::DIRECTIONAL_HESSIAN.read(control_),
        .TwoDLagr = field::LAGRANGIAN_HESSIAN.read(control_),
        .SRFile = field::SRFILE.read(control_),
        .Save = field::SAVE.read(control_),
        .Restore = field::RESTORE.read(control_),
        .DualBnd = field::DUALBND.read(control_),
        .UsrMem = field::USRMEM.read(control_),
        .WorkMem = field::WORKMEM.read(control_),
    };
}

/// Everything that is missing is reported; the last gives the code.
void Solve_Driver::check_callbacks() {
    if (!XMI.slots.ReadMatrix) stop(XOI_ERROR_NO_READMATRIX, Message::read_matrix_missing);
    if (!XMI.slots.ErrMsg) stop(XOI_ERROR_NO_ERRMSG, Message::errmsg_missing);
    if (!XMI.slots.Status) stop(XOI_ERROR_NO_STATUS, Message::status_missing);
    if (!XMI.slots.Solution) stop(XOI_ERROR_NO_SOLUTION, Message::solution_missing);
    if (field::BASE.read(control_) == not_set) stop(XOI_ERROR_NO_BASE, Message::base_missing);
    if (XMI.failed()) return;

    // A linear model needs FDEval too if FVFORALL is 1.
    const bool evaluates = field::NUMNLNZ.read(control_) > 0 || field::FVFORALL.read(control_) == 1;
    if (evaluates && !XMI.slots.FDEval) stop(XOI_ERROR_NO_FDEVAL, Message::fdeval_missing);
}

/// Before any size is used, so that an unset one is named as such rather than counted. Every unset size gets its
/// message, and the solve ends as the memory estimate does without them.
void Solve_Driver::check_model_sizes() {
    // A count below `least` is treated as unset, so NUMVAR = 0 is reported like a missing one.
    // NUMNLNZ may be 0, which makes the model linear.
    const struct {
        int count;
        int least;
        Message message;
    } sizes[] = {{field::NUMVAR.read(control_), 1, Message::numvar_missing},
                 {field::NUMCON.read(control_), 1, Message::numcon_missing},
                 {field::NUMNZ.read(control_), 1, Message::numnz_missing},
                 {field::NUMNLNZ.read(control_), 0, Message::numnlnz_missing}};
    bool complete = true;
    for (const auto& size : sizes) {
        if (size.count >= size.least) continue;
        complete = false;
        Xonmsg(XMI, size.message, Delivery::screen_flushed);
    }
    if (!complete) keep_callback_error(XMI, XOI_ESTIMATE_NO_SIZES);
}

void Solve_Driver::copy_settings() {
    XMI.Base_Zero = field::BASE.read(control_) == 0;
    XMI.LJNSTR = field::NUMVAR.read(control_);
    XMI.LJNROW = field::NUMCON.read(control_);
    XMI.Nonlinear_Nonzeros = field::NUMNLNZ.read(control_);
    XMI.Linear_Model = XMI.Nonlinear_Nonzeros == 0;
    XMI.Initial_Status_Mode = field::INISTAT.read(control_);
    XMI.Initial_Status_Given = XMI.Initial_Status_Mode > 0;
    XMI.LSSQRS = field::SQUARE.read(control_) == square_system;
    XMI.LSTRIA = field::SQUARE.read(control_) == triangular_system;
    XMI.LSAZCL = field::EMPTYCOL.read(control_) == 1;
    XMI.LSAZRW = field::EMPTYROW.read(control_) == 1;
    XMI.LSDNLP = field::DISCONT.read(control_) == 1;
    XMI.LSDUAL = XMI.slots.DualBnd != nullptr;
    XMI.LKNBND = field::NDUAL.read(control_);

    XMI.LSFVLN = field::FVINCLIN.read(control_) == 1;
    XMI.FV_For_All = field::FVFORALL.read(control_) == 1;
    XMI.RTZERN = field::ZERONOISE.read(control_);
    XMI.Use_2DLagr = XMI.slots.TwoDLagr != nullptr;
    XMI.Use_2DDir = XMI.slots.TwoDDir != nullptr;
    XMI.No_Second_Derivatives = !XMI.Use_2DLagr && !XMI.Use_2DDir;
    XMI.Hessian_Count = field::NUM2D.read(control_);
    XMI.LKDEBG = field::DEBUGFV.read(control_);
    XMI.LKDEB2 = field::DEBUG2D.read(control_);

    XMI.LFITER = std::min(field::ITLIM.read(control_), XMI.Integer_Limit);
    XMI.LFEERR = field::ERRLIM.read(control_);
    XMI.RVTIME = field::RESLIM.read(control_);
    XMI.LFNSUP = field::MAXSUP.read(control_);
    XMI.LKMARK = first_m_list_count;
    // Must follow the assignments of LJNSTR, LJNROW and Linear_Model, which it reads.
    derive_limits();
    Xoplay(XMI);
}

/// A larger model logs more often; a smaller or linear one is allowed larger values and derivatives.
void Solve_Driver::derive_limits() {
    const int n = XMI.LJNSTR;
    const int m = XMI.LJNROW;
    const bool medium = n > 1000 || m > 500;
    const bool large = n > 3000 || m > 2000;
    // One dimension is enough to raise the class: 2000 columns with 100 rows are medium, so LFILOG
    // becomes 5 and LFILOS 1.
    XMI.LFILOG = large ? 1 : medium ? 5 : 10;
    XMI.LFILOS = medium ? 1 : 5;

    // The factors accumulate. A linear model with 50 columns meets three of the four conditions,
    // so both limits grow by 100 * 100 * 100 = 1,000,000. The products overwrite the base values,
    // so this must run only once for a record.
    for (const bool tolerant : {n < 1000, n < 100, n < 10, XMI.Linear_Model}) {
        if (!tolerant) continue;
        XMI.Base_Rtmaxv *= 100;
        XMI.Base_Rtmaxj *= 100;
    }
    XMI.RTMAXV = XMI.Base_Rtmaxv;
    XMI.RTMAXJ = XMI.Base_Rtmaxj;
}

void Solve_Driver::check_sizes() {
    const int limit = XMI.Integer_Limit;
    // Each row adds a slack column and one element for it. The sums are formed in 64 bits because
    // they can exceed an int: 2,000,000,000 columns and 200,000,000 rows give 2,200,000,000.
    const std::int64_t rows = XMI.LJNROW;
    const std::int64_t columns = XMI.LJNSTR + rows;
    const std::int64_t elements = field::NUMNZ.read(control_) + rows;
    if (rows > limit) return stop(XOI_ERROR_TOO_MANY_ROWS, Message::too_many_rows, {.P3 = limit});
    if (XMI.LJNSTR > limit) return stop(XOI_ERROR_TOO_MANY_COLUMNS, Message::too_many_columns, {.P3 = limit});
    // Rows and columns have each passed alone by now, so this message means that only their sum is
    // too large.
    if (columns > limit) {
        return stop(XOI_ERROR_TOO_MANY_ROWS_AND_COLUMNS, Message::too_many_rows_and_columns, {.P3 = limit});
    }
    if (elements > limit) return stop(XOI_ERROR_TOO_MANY_NONZEROS, Message::too_many_nonzeros, {.P3 = limit});
    XMI.LJNCOL = static_cast<int>(columns);
    XMI.LKJACE = static_cast<int>(elements);
}

/// An objective row is optimized through its slack, which moves the other way.
void Solve_Driver::choose_objective() {
    // Square and triangular systems have no objective, so an index given for them is ignored. The
    // 64-bit type lets the shift to base one go past the largest int.
    std::int64_t index = XMI.LSSQRS || XMI.LSTRIA ? not_set : field::objective_index.read(control_);
    if (index != not_set && XMI.Base_Zero) ++index;
    // Without an objective, column 1 stands in with weight zero; LJOBJR and Minimize_Sign are left
    // as they were.
    if (index < 0) {
        XMI.LJOBJC = 1;
        XMI.RPSOBJ = 0.0;
        return;
    }

    const bool is_variable = field::objective_kind.read(control_) == objective_is_variable;
    // The clamp keeps the cast in range. A clamped index is still rejected below, since
    // check_sizes has kept columns plus rows within an int and there is at least one of each.
    const int number = static_cast<int>(std::min<std::int64_t>(index, largest_int));
    if (number == 0 || number > (is_variable ? XMI.LJNSTR : XMI.LJNROW)) {
        return stop(XOI_ERROR_OBJECTIVE_INDEX, Message::objective_index_out_of_range, {.P3 = number});
    }
    const int direction = field::OPTDIR.read(control_);
    // With 5 variables, row 2 and direction 1 give LJOBJC = 7, LJOBJR = 2 and RPSOBJ = -1;
    // variable 2 would give 2, 0 and 1.
    XMI.LJOBJC = is_variable ? number : XMI.LJNSTR + number;
    XMI.LJOBJR = is_variable ? 0 : number;
    XMI.RPSOBJ = is_variable ? direction : -direction;
    XMI.Minimize_Sign = -direction;
}

void Solve_Driver::size_work_array() {
    if (const int nonzeros = field::NUMNZ.read(control_); XMI.Nonlinear_Nonzeros > nonzeros) {
        return stop(XOI_ERROR_NONLINEAR_NONZEROS, Message::too_many_nonlinear_nonzeros,
                    {.P3 = XMI.Nonlinear_Nonzeros, .P4 = nonzeros});
    }

    const double factor = field::WORKFACTOR.read(control_);
    int error = 0;
    // The caller's own area comes before WORKSPACE, and WORKSPACE before the estimate. WORKFACTOR
    // scales the last two but not the caller's area, whose length is a fact.
    if (has_caller_area()) {
        XMI.Work_Size_Estimate = XMI.Work_Size_Minimum = field::work_area_words.read(control_);
    } else if (const double words = field::WORKSPACE.read(control_); words > 0.0) {
        XMI.Work_Size_Estimate = XMI.Work_Size_Minimum = std::min(words * factor, most_allocated_words);
    } else {
        const Memory_Estimate figures = estimate_memory(control_);
        XMI.Work_Size_Minimum = figures.minimum;
        XMI.Work_Size_Estimate = std::min(figures.estimate * factor, most_allocated_words);
        error = figures.result;
    }
    keep_callback_error(XMI, error);
    // Where the options come from is told even now, as long as the caller need not be asked.
    if (error != 0 && !XMI.slots.Optfile) Xonmst(XMI, Text_Message::using_default_options, Delivery::screen_flushed);
}

void Solve_Driver::read_head_of_options_file() {
    const bool has_file = open_options_file();
    // open_options_file returns false both for a failure and for having no file; only the second
    // means that the defaults are used.
    if (XMI.failed()) return;
    if (has_file) {
        Parse_Crcell_Assignments(XMI, options_);
        refused_ = options_.too_large;
    } else {
        Xonmst(XMI, Text_Message::using_default_options, Delivery::screen_flushed);
    }
}

bool Solve_Driver::open_options_file() {
    if (!XMI.slots.Optfile) return false;
    // Pending lines are delivered before the caller is asked for the name, and that delivery can
    // itself fail.
    Xomflu(XMI);
    if (XMI.failed()) return false;
    File_Name_Answer answer;
    if (const int error = call_optfile(XMI, answer.length, answer.text)) {
        Xonmsg(XMI, Message::optfile_failed, Delivery::screen_flushed, {.P3 = error});
        return false;
    }
    if (answer.length < 1) return false;

    const bool found = options_.open(answer.name());
    Xonmst(XMI, found ? Text_Message::using_options_file : Text_Message::options_file_not_found, Delivery::screen,
           answer.name());
    return found;
}

void Solve_Driver::provide_work_array() {
    if (has_caller_area()) {
        // The caller's area is not given to own_work_array, so the record does not free it.
        XMI.Work_Length = std::min(field::work_area_words.read(control_), most_usable_words);
        XMI.work_array = static_cast<std::byte*>(XMI.slots.WorkMem);
    } else {
        // A negative length would turn into a huge byte count in the unsigned conversion below.
        XMI.Work_Length = std::max(to_integer(XMI.Work_Size_Estimate), 0);
        const std::size_t bytes = static_cast<std::size_t>(XMI.Work_Length) * word_size;
        XMI.own_work_array.reset(new (std::nothrow) std::byte[bytes]);
        XMI.work_array = XMI.own_work_array.get();
        if (XMI.work_array) prefer_large_pages(XMI.work_array, bytes);
        // The new array is uninitialized; it is zeroed only on request.
        if (XMI.work_array && field::CLEARM.read(control_) == 1) std::fill_n(XMI.work_array, bytes, std::byte{0});
    }
    Xorini(XMI);
    if (XMI.work_array) return;

    XMI.LSSPAC = false;
    report_lack_of_memory(XMI, Message::no_memory_to_start);
    XMI.Termination_Code = XOI_ERROR_WORK_ALLOCATION;
}

bool Solve_Driver::has_caller_area() const {
    // size_work_array and provide_work_array both decide by this test, so the length and the
    // memory come from the same source.
    return XMI.slots.WorkMem != nullptr && field::work_area_words.read(control_) >= 2;
}

// A later call replaces the code of an earlier one. check_callbacks relies on this to go on
// reporting; the other callers return at once.
void Solve_Driver::stop(int code, Message message, const Message_Parameters& parameters) {
    Xonmsg(XMI, message, Delivery::screen_flushed, parameters);
    XMI.Termination_Code = code;
}

}  // namespace xolner
