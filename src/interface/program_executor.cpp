/*
 * Runs the compiled control program stored in the solver record, one instruction at a time. The
 * address moves past an instruction before it is executed, so a jump only has to overwrite it and
 * PERFORM can save it as the place to return to. TEST and OPTIMIZE leave a code in LBRANCH, and
 * the next BRANCH or PERFORM uses that code to choose among its labels and then resets it. The
 * loop ends at EXIT, when the PERFORM stack overflows, when the record has failed, or when the
 * time limit is found passed at a backward jump.
 */
#include "interface/program_executor.hpp"

#include <algorithm>
#include <vector>

#include "control/compiled_program.hpp"
#include "control/program_compiler.hpp"
#include "interface/resource_reports.hpp"
#include "interface/save_restart.hpp"
#include "interface/solution_report.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "messages/wall_clock.hpp"
#include "model/model_input.hpp"
#include "optimizer/main_loop.hpp"

namespace xolner {
namespace {

constexpr std::size_t deepest_perform = 10;

/// The branch code that TEST leaves. Logicals are only equal or different.
int compare(const Cell_Value& value, const Cell_Value& other) {
    // The codes start at 1 because take_target counts labels from 1. Testing 3 against 5 gives 1,
    // the first label. Equality is code 2 for numbers but code 1 for logicals.
    enum Number_Code { less = 1, equal, greater };
    enum Logical_Code { same = 1, different };
    if (std::holds_alternative<bool>(value)) return value == other ? same : different;
    if (value < other) return less;
    return value == other ? equal : greater;
}

// Factors that are all 1 scale nothing, so they do not count.
bool has_scale_factors(const Xolner_Model_Information& XMI) {
    const View<double> factors = XMI.CSCL.view();
    return std::any_of(factors.begin(), factors.end(), [](double factor) { return factor != 1.0; });
}

/// Whether changing this cell would contradict the vectors that have been set up for the model.
bool is_fixed_by_model(const Xolner_Model_Information& XMI, std::string_view name) {
    if (!XMI.Model_Read_In) return false;
    // These three cells are fixed only while they are switched on, and the first two only while
    // RGFR is undefined. The two in the last line are fixed as soon as the model is read in.
    if (name == "LSSQRS") return XMI.LSSQRS && !XMI.RGFR.defined();
    if (name == "LSTRIA") return XMI.LSTRIA && !XMI.RGFR.defined();
    if (name == "LSSCAL") return XMI.LSSCAL && has_scale_factors(XMI);
    return name == "LSDUAL" || name == "LKNBND";
}

class Executor {
public:
    explicit Executor(Xolner_Model_Information& record) : XMI(record) {}

    void run();

private:
    void execute();
    void branch();
    void perform();
    void next();
    void take_target();
    void assign();
    void test();
    void print_cells();
    void message();
    void input();
    void optimize();
    void call(void (&routine)(Xolner_Model_Information&));
    void time();
    void exit();
    void stop_at_time_limit();

    // The operands of the current instruction. `first` is the place of a cell's words among the parameters.
    std::string cell_name(std::size_t first = 0) const { return stored_text(XMI.PCHR, current_.parameters[first], 1); }
    Cell_Address cell(std::size_t first = 0) const { return address_at(first + 1); }
    // A named cell takes cell_words parameters: its stored name, its type and its index. This
    // reads the last two, so `place` must point at the type.
    Cell_Address address_at(std::size_t place) const {
        return {static_cast<Cell_Type>(current_.parameters[place]), current_.parameters[place + 1]};
    }
    Cell_Value second_operand() const;

    template <class... Items>
    void trace(Spacing spacing, const Items&... items) {
        to_document(XMI, spacing, "  ***  Line", I(5, current_.line_number), items...);
    }
    template <class... Items>
    void trace_verb(const Items&... items) {
        trace(Spacing::blank_before, X(2), A(8, verb_name(current_.verb)), items...);
    }
    void remark(const char* text) { to_document(XMI, Spacing::blank_before, text); }

    Xolner_Model_Information& XMI;
    Instruction current_{};
    // Address of the instruction to run after the current one; a program starts at 1.
    int next_address_ = 1;
    bool finished_ = false;
    // One entry for each PERFORM that has not yet met its NEXT, the innermost last.
    std::vector<int> return_addresses_;
    double last_time_ = 0.0;  // of the last TIME statement
};

void Executor::run() {
    XMI.LBRANCH = branch::normal;
    while (!finished_ && !XMI.failed()) {
        // Kept so that a jump backwards, or to the same instruction, can be recognized once the
        // instruction has run.
        const int address = next_address_;
        current_ = instruction_at(XMI, address);
        next_address_ += current_.words();
        execute();
        // A program can run for ever only by jumping back, so the time limit is tested at every such jump.
        if (!finished_ && next_address_ <= address && Xotlim(XMI)) stop_at_time_limit();
    }
}

void Executor::execute() {
    switch (current_.verb) {
        case Verb::branch: return branch();
        case Verb::perform: return perform();
        case Verb::next: return next();
        case Verb::set:
        case Verb::step: return assign();
        case Verb::test: return test();
        case Verb::crprint: return print_cells();
        case Verb::message: return message();
        case Verb::input: return input();
        case Verb::optimize: return optimize();
        case Verb::output: return call(OUTPUT);
        case Verb::save: return call(Xosave);
        case Verb::restart: return call(Xorest);
        case Verb::time: return time();
        case Verb::exit: return exit();
        default: return;  // the other verbs are accepted and do nothing
    }
}

void Executor::branch() {
    // The trace has to come before take_target, which resets LBRANCH.
    trace(Spacing::blank_before, "  BRANCH with Lbranch =", I(3, XMI.LBRANCH));
    take_target();
}

void Executor::perform() {
    trace(Spacing::blank_before, "  PERFORM with Lbranch =", I(3, XMI.LBRANCH));
    // The eleventh nested PERFORM ends the program at once, without the closing reports that EXIT
    // prints.
    if (return_addresses_.size() == deepest_perform) {
        remark("  ***             Perform stack overflow - abort.");
        finished_ = true;
        return;
    }
    return_addresses_.push_back(next_address_);
    take_target();
}

void Executor::next() {
    trace(Spacing::blank_before, "  NEXT with level =", I(3, return_addresses_.size()));
    // A NEXT outside any PERFORM does nothing, and the program goes on with the following
    // statement.
    if (return_addresses_.empty()) return;
    next_address_ = return_addresses_.back();
    return_addresses_.pop_back();
}

/// The last label also takes every code beyond it.
void Executor::take_target() {
    // With three labels, code 5 takes the third, and a code below 1 takes the first. The statement
    // must have at least one label, since std::clamp needs its lower bound not to exceed the
    // upper.
    const int position = std::clamp(XMI.LBRANCH, 1, static_cast<int>(current_.parameters.size()));
    // An entry of no_target leaves the address alone, so the program falls through to the
    // following statement.
    if (const int target = current_.parameters[position - 1]; target != no_target) next_address_ = target;
    // A code serves one jump only: a second BRANCH without a new TEST or OPTIMIZE starts from the
    // normal code.
    XMI.LBRANCH = branch::normal;
}

Cell_Value Executor::second_operand() const {
    // A constant is a single word after the first cell and is read with that cell's type. A second
    // cell takes two words, type and index, without a name.
    const bool is_constant = current_.parameters.size() == cell_words + 1;
    return is_constant ? Get_Program_Literal(XMI, current_.parameters.back(), cell().type)
                       : cell_value(XMI, address_at(cell_words));
}

void Executor::assign() {
    const Cell_Value old_value = cell_value(XMI, cell());
    const Cell_Value value = current_.verb == Verb::step ? stepped(old_value, second_operand()) : second_operand();
    // Assigning the value that a fixed cell already has is allowed; only a real change is refused,
    // with a warning and the cell left as it was.
    if (value != old_value && is_fixed_by_model(XMI, cell_name())) {
        return diagnose(XMI, not_settable_warning(cell_name()));
    }
    Xosetc(XMI, cell(), value);
    Xoeclg(XMI, current_.line_number, verb_name(current_.verb), cell_name(), value);
}

void Executor::test() {
    XMI.LBRANCH = compare(cell_value(XMI, cell()), second_operand());
    trace_verb("Lbranch =", I(3, XMI.LBRANCH));
}

void Executor::print_cells() {
    // The parameters are one group of cell_words after another, one group for each cell to print.
    for (std::size_t first = 0; first < current_.parameters.size(); first += cell_words) {
        Xoeclg(XMI, current_.line_number, verb_name(current_.verb), cell_name(first), cell_value(XMI, cell(first)));
    }
}

void Executor::message() {
    trace_verb(X(2), stored_text(XMI.PCHR, current_.parameters.front(), message_items));
}

void Executor::input() {
    trace_verb();
    if (XMI.Model_Read_In) {
        remark("  ***             Problem already read in - INPUT skipped.");
    } else if (!XMI.failed()) {
        Xoiin(XMI);
    }
}

void Executor::optimize() {
    trace_verb();
    // Stands for the paths that do not replace it, such as a model not yet read in or a record
    // that has failed.
    XMI.LBRANCH = branch::major_error;
    if (!XMI.Model_Read_In) {
        remark("  ***             Problem not read in - OPTIMIZE skipped.");
    } else if (XMI.LSFERR) {
        // With LSFERR already set the solve is not started; the state is set here because no
        // solver run will set it.
        XMI.LBRANCH = branch::aborted;
        XMI.LJSTAT = State::function_errors;
    } else if (!XMI.failed()) {
        Xolner(XMI);
    }
}

void Executor::call(void (&routine)(Xolner_Model_Information&)) {
    trace_verb();
    // The loop in run tested failed() before the trace line was written, so it is tested again
    // before the routine starts.
    if (!XMI.failed()) routine(XMI);
}

void Executor::time() {
    const double now = Xoclel(XMI);
    trace(Spacing::line, "  TIME =", F(11, 3, now), " Seconds total");
    // The first TIME statement shows the same figure twice, as last_time_ starts at 0. Calls at
    // 2.5 and 4.0 seconds show 1.5 on the second.
    to_document(XMI, Spacing::blank_before, X(24), F(11, 3, now - last_time_), " Seconds since last call");
    last_time_ = now;
    Print_Memory_Use(XMI);
}

void Executor::exit() {
    if (XMI.Model_Read_In && XMI.LJSTAT != State::no_model) {
        // The bounds of the rows follow those of the LJNSTR structural columns: with LJNSTR = 100,
        // row 3 is at 103.
        for (int row = 1; row <= XMI.LJNROW; ++row) {
            XMI.XMIN(XMI.LJNSTR + row) = XMI.OMIN(row);
            XMI.XMAX(XMI.LJNSTR + row) = XMI.OMAX(row);
        }
    }
    // Read before anything is printed, so the reported time leaves out these closing reports.
    const double seconds = Xoclel(XMI);
    trace_verb();
    print_time_use(XMI, seconds);
    Print_Memory_Use(XMI);
    print_call_statistics(XMI);
    Xomflu(XMI);
    finished_ = true;
}

/// Ends a program that has run past the time limit as OPTIMIZE ends at it: a solve that has not reached a conclusion
/// reports the point so far with the time-limit status, and one that has reports its conclusion.
void Executor::stop_at_time_limit() {
    remark("  ***             Time limit reached in the control program - abort.");
    Xonmsg(XMI, Message::time_limit, Delivery::screen_flushed);
    XMI.LBRANCH = branch::time_limit;
    // No need to set finished_ here or after OUTPUT: the loop in run ends by itself on a failed
    // record.
    if (XMI.failed()) return;
    if (XMI.Model_Read_In) {
        // The ranges rest on the order of the State enumerators, so a new state must be placed
        // with care. A state outside both ranges is a conclusion, or means that no model was read,
        // and is kept.
        if (XMI.LJSTAT >= State::model_read && XMI.LJSTAT < State::optimizing) {
            XMI.LJSTAT = State::feasibility_time_limit;
        } else if (XMI.LJSTAT >= State::optimizing && XMI.LJSTAT < State::time_limit) {
            XMI.LJSTAT = State::time_limit;
        }
        OUTPUT(XMI);
        if (XMI.failed()) return;
    }
    // Comes after OUTPUT because it overwrites the row bounds and ends the program.
    exit();
}

}  // namespace

void Run_Control_Program(Xolner_Model_Information& XMI, Options_File& options) {
    const int errors = Parse_Control_Program(XMI, options);
    // A program with errors is not started at all, not even up to its first faulty statement.
    if (errors == 0 && XMI.LSSPAC && !XMI.failed()) Run_Control_Statements(XMI);
}

void Run_Control_Statements(Xolner_Model_Information& XMI) {
    // A fresh Executor starts at address 1 with an empty PERFORM stack, whatever an earlier run
    // left.
    Executor(XMI).run();
}

}  // namespace xolner
