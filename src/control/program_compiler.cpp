// While it is compiled, the text lies in the vector CP: the built-in lines, the options file and the main program.
// Label k has its name in LABL, its address in LABA(k), and in LABP(k) the last word of CODE that refers to it. Each
// such word holds the one before it until the address is filled in.
#include "control/program_compiler.hpp"

#include <array>
#include <utility>
#include <vector>

#include "control/compiled_program.hpp"
#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "messages/text_messages.hpp"

namespace xolner {
namespace {

// Line n of CP starts at item (n - 1) * items_per_line + 1.
constexpr int items_per_line = program_line_width / sizeof(Text_Item);
constexpr int items_per_label = 2;
constexpr std::size_t deepest_read_stack = 12;

// The lengths that the vectors start with.
constexpr int first_code_length = 500;
constexpr int first_source_length = 600;
constexpr int first_text_count = 100;
constexpr int first_constant_count = 50;
constexpr int first_label_count = 50;

// The steps in which they grow.
constexpr int code_step = 100;
constexpr int source_step = 100;
constexpr int text_step = 30;
constexpr int constant_step = 5;
constexpr int label_step = 10;

/// Lines `first` to `last` of CP.
struct Line_Range {
    // Both ends belong to the range. compile_lines() raises `first` with each line it takes, so
    // {5, 6} is used up when `first` reaches 7.
    int first;
    int last;

    bool empty() const { return first > last; }
};

// These lines are stored behind the options file even when that holds a program of its own.
constexpr std::array<std::string_view, 4> main_program = {"INPUT", "OPTIMIZE", "OUTPUT", "EXIT"};

// default_branch() and error_exits refer to these lines by number, which works because compile()
// stores them before any other line. A line put in between shifts the numbers in both places.
constexpr std::array<std::string_view, 14> built_in_lines = {
    "BRANCH * MAJERR MINERR JACERR",                // 1
    "BRANCH * MAJERR",                              // 2
    "BRANCH *",                                     // 3
    "BRANCH * * * * * * * MAJERR",                  // 4
    "MAJERR MESSAGE MAJOR ERROR - TERMINATE",       // 5
    "EXIT",                                         // 6
    "MINERR MESSAGE MINOR ERROR - TERMINATE",       // 7
    "EXIT",                                         // 8
    "PROBOUT MESSAGE NON OPTIMAL EXIT",             // 9
    "OUTPUT",                                       // 10
    "EXIT",                                         // 11
    "JACERR MESSAGE FUNCTION OR DERIVATIVE ERROR",  // 12
    "OUTPUT",                                       // 13
    "EXIT",                                         // 14
};

/// These are the first labels. Until one is defined, its LABA is minus its number.
struct Error_Exit {
    std::string_view label;
    Line_Range lines;
};
// The place in this array gives the label its number, and resolve_labels() finds the lines again
// from it. No built-in branch names PROBOUT, so its lines are compiled only if the program refers
// to it without defining it.
constexpr std::array<Error_Exit, 4> error_exits = {
    {{"MAJERR", {5, 6}}, {"MINERR", {7, 8}}, {"PROBOUT", {9, 11}}, {"JACERR", {12, 14}}}};

/// The built-in line that follows a verb, or 0.
int default_branch(Verb verb) {
    switch (verb) {
        case Verb::input:
        case Verb::series:
        case Verb::write:
        case Verb::check: return 1;
        case Verb::restart: return 2;
        case Verb::test: return 3;
        case Verb::optimize: return 4;
        default: return 0;
    }
}

/// Lack of memory, a failed callback and an overflow of the read stack all end the compilation at once. From then on
/// stopped() is true, make_room() refuses and report() is silent, so the routines that are under way write nothing
/// more.
class Compiler {
public:
    Compiler(Xolner_Model_Information& record, Options_File& options)
        : XMI(record), options_(options), scratch_(record) {}

    int compile();

private:
    bool stopped() const { return XMI.failed() || !XMI.LSSPAC || aborted_; }

    // Storage.
    bool define_vectors();
    bool make_room(Any_Vector& vector, int needed, int step);
    bool check_memory();
    void release_slack();
    template <class T>
    int append(Vector<T>& vector, int& used, int step, const T& value);
    int append_constant(const Cell_Value& value);
    void append_cell(const Control_Cell& cell);

    // The text.
    void store_line(std::string_view line);
    void store_built_in_line(std::string_view statement);
    void store_options_file();
    Analysed_Line analyse_line(int number) const;
    void compile_lines(Line_Range lines);
    void compile_line(int number);
    void insert_default_branch(Verb verb);

    // Statements. Each parameters_of_ routine fills parameters_, and is false when the statement is to be left out.
    void compile_statement(const Statement& statement, const Analysed_Line& line);
    bool parameters_of(const Statement& statement, const Analysed_Line& line);
    bool parameters_of_branch(const Statement& statement);
    bool parameters_of_assignment(const Statement& statement);
    bool parameters_of_message(const Statement& statement, const Analysed_Line& line);
    bool parameters_of_print(const Statement& statement);
    void emit(Verb verb);

    // Labels.
    std::string label_name(int label) const;
    int find_or_add_label(std::string_view name);
    void define_label(std::string_view name);
    void resolve_labels();

    // Diagnostics.
    void report(int& count, std::string_view text, bool on_screen);
    void warn(std::string_view text) { report(warnings_, text, /*on_screen=*/false); }
    void report_error(std::string_view text) { report(errors_, text, /*on_screen=*/true); }
    void summarize(int count, std::string_view text);

    Xolner_Model_Information& XMI;
    Options_File& options_;
    // CP and the three label vectors, which are needed only until the labels are resolved.
    Temporary_Vectors scratch_;

    std::vector<Line_Range> read_stack_;  // the lines still to be compiled; the last range comes first
    std::vector<int> parameters_;         // of the instruction that is being built
    int pending_line_ = 0;                // the line of CP that has been listed and counted already
    int line_count_ = 0;
    int label_count_ = 0;
    // The counts of used elements are kept apart from the lengths of the vectors, which include
    // room to grow. release_slack() brings the two together at the end.
    int code_used_ = 0;
    int texts_used_ = 0;
    int reals_used_ = 0;
    int integers_used_ = 0;
    int logicals_used_ = 0;
    int errors_ = 0;
    int warnings_ = 0;
    // DUMP leaves no instruction. It sets this flag, and the dump is written once, after the
    // program is complete.
    bool dump_requested_ = false;
    bool aborted_ = false;
};

int Compiler::compile() {
    if (!define_vectors()) return errors_;
    for (const Error_Exit& exit : error_exits) {
        const int label = find_or_add_label(exit.label);
        // LABA tells three states apart: positive is the address of a defined label, 0 a label
        // without a definition, and negative one that has built-in lines to fall back on.
        XMI.LABA(label) = -label;
    }
    for (const std::string_view statement : built_in_lines) store_built_in_line(statement);

    const int first_line = line_count_ + 1;
    store_options_file();
    for (const std::string_view statement : main_program) store_built_in_line(statement);
    compile_lines({first_line, line_count_});
    resolve_labels();
    // The error count can be 0 here although the compilation has stopped, so it does not tell the
    // caller enough by itself.
    if (stopped()) return errors_;

    release_slack();
    // The dump comes after release_slack() because dump_program() reads CODE up to its full
    // length.
    if (dump_requested_) dump_program(XMI);
    summarize(errors_, " Error(s) in control program");
    summarize(warnings_, " Warning(s) in control program");
    return errors_;
}

// The vectors of the finished program are defined first and the scratch vectors behind them;
// release_slack() goes through them in the opposite order.
bool Compiler::define_vectors() {
    Xordef(XMI, XMI.CODE, first_code_length);
    Xordef(XMI, XMI.PCHR, first_text_count);
    Xordef(XMI, XMI.PRL, first_constant_count);
    Xordef(XMI, XMI.PINT, first_constant_count);
    Xordef(XMI, XMI.PLOG, first_constant_count);
    scratch_.define(XMI.CP, first_source_length);
    scratch_.define(XMI.LABA, first_label_count);
    scratch_.define(XMI.LABP, first_label_count);
    scratch_.define(XMI.LABL, first_label_count * items_per_label);
    return check_memory();
}

/// Grows a vector by one step, which always suffices, if it has fewer than `needed` elements.
bool Compiler::make_room(Any_Vector& vector, int needed, int step) {
    if (stopped()) return false;
    if (needed <= vector.length()) return true;
    Xorcha(XMI, vector, step);
    Xorupd(XMI);
    return check_memory();
}

bool Compiler::check_memory() {
    // The lack of memory is reported once: with LSSPAC off, stopped() keeps make_room() and
    // find_or_add_label() from getting here again.
    if (!XMI.failed() && !XMI.LSSPAC) report_lack_of_memory(XMI, Message::no_memory_for_control_program);
    return !stopped();
}

void Compiler::release_slack() {
    scratch_.remove();
    // Each change is the used count minus the length, so it is negative or 0: a CODE of 500 words
    // with 60 in use changes by -440.
    Xorcha(XMI, XMI.PLOG, logicals_used_ - XMI.PLOG.length());
    Xorcha(XMI, XMI.PINT, integers_used_ - XMI.PINT.length());
    Xorcha(XMI, XMI.PRL, reals_used_ - XMI.PRL.length());
    Xorcha(XMI, XMI.PCHR, texts_used_ - XMI.PCHR.length());
    Xorcha(XMI, XMI.CODE, code_used_ - XMI.CODE.length());
    Xorupd(XMI);
}

/// Returns the index of the new element.
template <class T>
int Compiler::append(Vector<T>& vector, int& used, int step, const T& value) {
    // Without room nothing is stored and the old count is returned. That index is of no use, but
    // the compilation has stopped by then and emit() writes nothing.
    if (make_room(vector, used + 1, step)) vector(++used) = value;
    return used;
}

// Each type is counted in its own vector, so the first real and the first integer constant both
// get index 1, and the type of the cell has to tell them apart. Equal constants are not shared.
int Compiler::append_constant(const Cell_Value& value) {
    if (const double* real = std::get_if<double>(&value)) return append(XMI.PRL, reals_used_, constant_step, *real);
    if (const int* integer = std::get_if<int>(&value)) return append(XMI.PINT, integers_used_, constant_step, *integer);
    return append(XMI.PLOG, logicals_used_, constant_step, std::get<bool>(value) ? 1 : 0);
}

void Compiler::append_cell(const Control_Cell& cell) {
    const int name = append(XMI.PCHR, texts_used_, text_step, padded<sizeof(Text_Item)>(cell.Cell_Name));
    parameters_.insert(parameters_.end(), {name, static_cast<int>(cell.address.type), cell.address.index});
}

void Compiler::store_line(std::string_view line) {
    if (!make_room(XMI.CP, (line_count_ + 1) * items_per_line, source_step)) return;
    store_text(XMI.CP, line_count_ * items_per_line + 1, items_per_line, line);
    // Counted only once the line is stored, so line_count_ is always the last complete line of CP.
    ++line_count_;
}

void Compiler::store_built_in_line(std::string_view statement) {
    // The mark lies in the last columns, where Xotokn() recognizes it as the last word and drops
    // it.
    store_line(format_text(A(program_line_width - built_in_mark.size(), statement), built_in_mark));
}

void Compiler::store_options_file() {
    // A closed file means that there is none, or that the reader of the head has already used it
    // up.
    if (!options_.file.is_open()) return;
    store_line(options_.pending_line);
    pending_line_ = line_count_;
    while (options_.file.is_open() && !stopped()) {
        const std::optional<std::string> line = options_.read_line();
        if (!line) {
            // The lines read so far stay in CP and are still compiled, but the error keeps the
            // program from counting as fit to run.
            if (options_.too_large) report_error(options_file_too_large);
            return;
        }
        store_line(*line);
        // The screen shows the line as it is read; the document gets it later, with its number,
        // when it is compiled.
        if (!stopped()) Xonmst(XMI, Text_Message::options_file_line, Delivery::screen, *line);
    }
}

Analysed_Line Compiler::analyse_line(int number) const {
    return Xotokn(stored_text(XMI.CP, (number - 1) * items_per_line + 1, items_per_line));
}

void Compiler::compile_lines(Line_Range lines) {
    // The stack starts afresh, so this must not be called while a line is being compiled.
    // resolve_labels() calls it only between complete runs.
    read_stack_ = {lines};
    while (!read_stack_.empty() && !stopped()) {
        if (read_stack_.back().empty()) {
            read_stack_.pop_back();
        } else {
            compile_line(read_stack_.back().first++);
        }
    }
}

void Compiler::compile_line(int number) {
    const Analysed_Line line = analyse_line(number);
    // Inserted lines are counted too, so behind a default branch the numbers run ahead of those in
    // the options file. emit() writes the same number into the instruction, which makes it agree
    // with the listing.
    if (number != pending_line_) to_document(XMI, Spacing::line, listing_line(++options_.line_number, line));
    if (line.tokens.empty()) return;

    const std::optional<Statement> statement = recognize_statement(line.tokens);
    if (!statement) {
        const std::string text = line_ignored("** Illegal Verb or Crcell " + in_quotes(line.tokens.front().name()));
        return report(warnings_, text, /*on_screen=*/true);
    }
    compile_statement(*statement, line);
    if (!stopped()) insert_default_branch(statement->verb);
}

void Compiler::insert_default_branch(Verb verb) {
    const int branch_line = default_branch(verb);
    if (branch_line == 0) return;
    // The program's own branch has to stand on the very next line of the range. At the end of a
    // range there is no such line, and the default is inserted.
    if (const Line_Range rest = read_stack_.back(); !rest.empty()) {
        const std::vector<Token> next = analyse_line(rest.first).tokens;
        // The verb may follow a label.
        for (std::size_t k = 0; k < next.size() && k < 2; ++k) {
            if (next[k].word == verb_name(Verb::branch) || next[k].word == verb_name(Verb::perform)) return;
        }
    }
    if (read_stack_.size() == deepest_read_stack) {
        report_error("** Abort ** Read stack overflow.");
        aborted_ = true;
        return;
    }
    read_stack_.push_back({branch_line, branch_line});
}

void Compiler::compile_statement(const Statement& statement, const Analysed_Line& line) {
    constexpr int usual_room = 20;
    if (!make_room(XMI.CODE, code_used_ + usual_room, code_step)) return;
    // The label is defined before any code is written, while code_used_ + 1 is still the address
    // at which this statement would start.
    if (!statement.label.empty()) define_label(statement.label);
    // parameters_ is shared between the parameters_of_ routines and emit(), so nothing of the
    // previous instruction may remain in it.
    parameters_.clear();
    if (parameters_of(statement, line)) emit(statement.verb);
}

bool Compiler::parameters_of(const Statement& statement, const Analysed_Line& line) {
    switch (statement.verb) {
        case Verb::branch:
        case Verb::perform: return parameters_of_branch(statement);
        case Verb::set:
        case Verb::step:
        case Verb::test: return parameters_of_assignment(statement);
        case Verb::message: return parameters_of_message(statement, line);
        case Verb::crprint: return parameters_of_print(statement);
        case Verb::dump: dump_requested_ = true; return false;
        case Verb::title: return false;
        // The other verbs take no parameters from the line; their instruction is the head alone,
        // with a count of 0.
        default: return true;
    }
}

bool Compiler::parameters_of_branch(const Statement& statement) {
    if (statement.parameters.empty()) warn(line_ignored("** No labels follow Branch or Perform"));
    // The words do not exist yet, so their addresses are worked out in advance. With 40 words in
    // use the head takes 41 to 43, and the first label goes to 44. This holds only while nothing
    // is added to CODE before emit() writes the instruction.
    int address = code_used_ + instruction_head_words;
    for (const Token& token : statement.parameters) {
        ++address;
        const int label = token.word == "*" ? 0 : find_or_add_label(token.name());
        // The word receives the previous reference to the label, and LABP now points to this word.
        // After references at 44 and 52, LABP holds 52, CODE(52) holds 44, and CODE(44) holds 0,
        // which ends the chain.
        parameters_.push_back(label == 0 ? no_target : std::exchange(XMI.LABP(label), address));
    }
    return !parameters_.empty();
}

bool Compiler::parameters_of_assignment(const Statement& statement) {
    const Operands operands = read_operands(statement);
    if (operands.cell) append_cell(*operands.cell);
    if (!operands.warning.empty()) {
        warn(operands.warning);
        return false;
    }
    // The two forms differ in length: with the three words of the first cell, a second cell makes
    // five parameters and a constant four.
    if (const Control_Cell* second = operands.second_cell) {
        parameters_.insert(parameters_.end(), {static_cast<int>(second->address.type), second->address.index});
    } else {
        parameters_.push_back(append_constant(operands.constant));
    }
    return true;
}

bool Compiler::parameters_of_message(const Statement& statement, const Analysed_Line& line) {
    constexpr int usual_room = 10;
    if (!make_room(XMI.PCHR, texts_used_ + usual_room, text_step)) return false;
    if (statement.parameters.empty()) {
        warn(line_ignored("** Verb " + in_quotes(statement.shown_verb) + " must be followed by a string"));
        return false;
    }
    parameters_.push_back(texts_used_ + 1);
    // The text is taken from the line and not from the tokens, so it keeps its lower case, its
    // inner blanks and words beyond the last token. It is cut at 7 items, which is 56 characters.
    store_text(XMI.PCHR, texts_used_ + 1, message_items, line.text.substr(statement.parameters.front().offset));
    texts_used_ += message_items;
    return true;
}

bool Compiler::parameters_of_print(const Statement& statement) {
    for (const Token& token : statement.parameters) {
        if (const Control_Cell* cell = Xofndc(token.name())) {
            append_cell(*cell);
        } else {
            warn(unknown_cell(token.name()) + ". The Crcell is ignored.");
        }
    }
    // Unknown names are skipped one by one, and the statement is left out only when no cell
    // remains.
    return !parameters_.empty();
}

void Compiler::emit(Verb verb) {
    const int count = static_cast<int>(parameters_.size());
    // A single step is enough here: a line has at most ten tokens, so CRPRINT has at most nine
    // cells and needs 3 + 27 = 30 words, against a step of 100.
    if (!make_room(XMI.CODE, code_used_ + instruction_head_words + count, code_step)) return;
    for (const int word : {options_.line_number, static_cast<int>(verb), count}) XMI.CODE(++code_used_) = word;
    for (const int word : parameters_) XMI.CODE(++code_used_) = word;
}

std::string Compiler::label_name(int label) const {
    return stored_text(XMI.LABL, (label - 1) * items_per_label + 1, items_per_label);
}

/// Returns 0 once the compilation has stopped.
int Compiler::find_or_add_label(std::string_view name) {
    if (stopped()) return 0;
    for (int label = 1; label <= label_count_; ++label) {
        if (label_name(label) == name) return label;
    }

    // The length of LABA stands for all three label vectors, so they must grow together. LABL
    // holds two items for each label and grows by twice as many.
    if (label_count_ == XMI.LABA.length()) {
        Xorcha(XMI, XMI.LABA, label_step);
        Xorcha(XMI, XMI.LABP, label_step);
        Xorcha(XMI, XMI.LABL, label_step * items_per_label);
        Xorupd(XMI);
        if (!check_memory()) return 0;
    }
    store_text(XMI.LABL, label_count_ * items_per_label + 1, items_per_label, name);
    ++label_count_;
    XMI.LABA(label_count_) = 0;
    XMI.LABP(label_count_) = 0;
    return label_count_;
}

/// The label stands for the next instruction, even if that comes from a later line.
void Compiler::define_label(std::string_view name) {
    const int label = find_or_add_label(name);
    if (label == 0) return;
    // A built-in label is still negative here, so the program may define its own MAJERR, and the
    // built-in lines are then not used. Of two definitions the first one stays.
    if (XMI.LABA(label) > 0) {
        report_error("** Error ** Dublicate label " + in_quotes(name));
    } else {
        XMI.LABA(label) = code_used_ + 1;
    }
}

void Compiler::resolve_labels() {
    for (int label = 1; label <= label_count_ && !stopped(); ++label) {
        const int address = XMI.LABA(label);
        if (address > 0) {
            // Walks the chain from the last reference to the first, saving the link before the
            // address overwrites it. With references at 44 and 52, CODE(52) is filled first, then
            // CODE(44), whose 0 ends the loop.
            while (const int word = XMI.LABP(label)) {
                XMI.LABP(label) = XMI.CODE(word);
                XMI.CODE(word) = address;
            }
        } else if (address < 0 && XMI.LABP(label) != 0) {
            compile_lines(error_exits[-address - 1].lines);
            // Labels that are already resolved have an empty chain, so another pass touches only
            // new references. The increment of the loop makes this label 1.
            label = 0;  // start over: the new lines have defined this label, and could refer to others
        }
    }
    for (int label = 1; label <= label_count_; ++label) {
        // Built-in labels that nobody refers to are still negative, not 0, and raise no error.
        if (XMI.LABA(label) == 0) report_error("** Error ** Undefined label: " + in_quotes(label_name(label)));
    }
}

void Compiler::report(int& count, std::string_view text, bool on_screen) {
    if (stopped()) return;
    ++count;
    diagnose(XMI, text, on_screen);
}

void Compiler::summarize(int count, std::string_view text) {
    if (count > 0 && !stopped()) {
        Xonmst(XMI, Text_Message::line_after_blank, Delivery::document, format_text(I(6, count), text));
    }
}

}  // namespace

int Parse_Control_Program(Xolner_Model_Information& XMI, Options_File& options) {
    const int errors = Compiler(XMI, options).compile();
    // A compilation that stops early can leave the file open, so it is closed here whatever the
    // outcome.
    options.file.close();
    return errors;
}

}  // namespace xolner
