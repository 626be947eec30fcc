#include "interface/save_restart.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "basis/saved_basis_checks.hpp"
#include "control/option_readers.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_services.hpp"
#include "core/vector_stack.hpp"
#include "lu/saved_factor_checks.hpp"
#include "messages/callback_calls.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/text_messages.hpp"
#include "model/hessian_structure.hpp"
#include "model/kept_values.hpp"
#include "model/saved_state_checks.hpp"
#include "optimizer/final_status.hpp"
#include "platform/record_file.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int unknown_vector = 1300;
constexpr int file_error = 1301;
constexpr int file_too_short = 1302;
constexpr int bad_vector_number = 1309;
constexpr int bad_type = 1325;

// The records

using Table_Sizes = std::array<std::int32_t, 4>;
constexpr Table_Sizes table_sizes{integer_table_size, logical_table_size, real_table_size, vector_count};

struct Tables {
    std::array<std::int32_t, integer_table_size> integers{};
    std::array<std::int32_t, logical_table_size> logicals{};
    std::array<double, real_table_size> reals{};
};

Tables tables_of(const Xolner_Model_Information& XMI) {
    Tables tables;
    for (int k = 1; k <= integer_table_size; ++k) tables.integers[k - 1] = XMI.integer_at(k);
    for (int k = 1; k <= logical_table_size; ++k) tables.logicals[k - 1] = XMI.logical_at(k) ? -1 : 0;
    for (int k = 1; k <= real_table_size; ++k) tables.reals[k - 1] = XMI.real_at(k);
    return tables;
}

void put_tables(Xolner_Model_Information& XMI, const Tables& tables) {
    for (int k = 1; k <= integer_table_size; ++k) XMI.set_integer_at(k, tables.integers[k - 1]);
    for (int k = 1; k <= logical_table_size; ++k) XMI.set_logical_at(k, tables.logicals[k - 1] != 0);
    for (int k = 1; k <= real_table_size; ++k) XMI.set_real_at(k, tables.reals[k - 1]);
}

struct Vector_Header {
    std::array<char, 4> name{};
    std::int32_t length = 0;
};
static_assert(sizeof(Vector_Header) == 8);

constexpr std::string_view end_name = "*END";
constexpr int elements_per_record = 750;

template <class T>
void write_record(Record_Writer& file, const T& record) {
    file.write(std::as_bytes(std::span(&record, 1)));
}

template <class T>
Read_Result read_record(Record_Reader& file, T& record) {
    return file.read_exactly(std::as_writable_bytes(std::span(&record, 1)));
}

/// The bytes in an element, or 0 for a type that does not exist.
std::size_t element_size(const Any_Vector& vector) {
    switch (vector.type()) {
        case Item_Type::Real: return sizeof(double);
        case Item_Type::Integer: return sizeof(int);
        case Item_Type::Text: return sizeof(Text_Item);
    }
    return 0;
}

/// The elements of the record that follows the first `done` elements, in `bytes`, the vector's storage.
template <class Byte>
std::span<Byte> element_record(Byte* bytes, const Any_Vector& vector, int done) {
    const auto count = static_cast<std::size_t>(std::min(elements_per_record, vector.length() - done));
    return {bytes + static_cast<std::size_t>(done) * element_size(vector), count * element_size(vector)};
}

/// Whether a vector's elements can be transferred. Raises a system error if not.
bool has_legal_type(Xolner_Model_Information& XMI, const Any_Vector& vector, const char* complaint) {
    if (element_size(vector) > 0) return true;
    to_document(XMI, Spacing::blank_before, complaint, vector.name());
    Xosyse(XMI, bad_type);
    return false;
}

// The callbacks

std::optional<std::string> ask_file_name(Xolner_Model_Information& XMI) {
    if (!XMI.slots.SRFile) {
        Xonmsg(XMI, Message::srfile_missing, Delivery::screen_flushed);
        XMI.Termination_Code = XOI_ERROR_NO_SRFILE;
        return std::nullopt;
    }
    Xomflu(XMI);
    File_Name_Answer answer;
    if (const int error = call_srfile(XMI, answer.length, answer.text)) {
        Xonmsg(XMI, Message::srfile_failed, Delivery::screen_flushed, {.P3 = error});
    }
    if (XMI.failed()) return std::nullopt;
    return answer.name();
}

/// Lets Save write, or Restore read, the caller's own records.
template <class File>
void lend_to_caller(Xolner_Model_Information& XMI, File& file, int (*call)(Xolner_Model_Information&, int),
                    Message failure) {
    Xomflu(XMI);
    const Unit_Loan loan(XMI.Save_Unit, file);
    if (const int error = call(XMI, XMI.Save_Unit)) Xonmsg(XMI, failure, Delivery::screen_flushed, {.P3 = error});
}

// Saving

/// Writes the sizes of the three tables, and then the tables.
void Write_Record_State(const Xolner_Model_Information& XMI, Record_Writer& file) {
    const Tables tables = tables_of(XMI);
    write_record(file, table_sizes);
    write_record(file, tables.integers);
    write_record(file, tables.logicals);
    write_record(file, tables.reals);
}

/// Writes one vector to the save file.
void Xorsav(Xolner_Model_Information& XMI, Record_Writer& file, int number) {
    if (!is_vector_number(number)) {
        to_document(XMI, Spacing::blank_before, " ** Systems Error **  The argument of Xorsav was out of range.");
        to_document(XMI, Spacing::line, X(22), "Lnvec=", I(6, number));
        return Xosyse(XMI, bad_vector_number);
    }
    const Any_Vector& vector = XMI.vector(number);
    if (!has_legal_type(XMI, vector, " ** Systems Error **  Illegal vector type in Xorsav for vector ")) return;

    write_record(file, Vector_Header{padded<4>(vector.name()), vector.length()});
    for (int done = 0; done < vector.length(); done += elements_per_record) {
        file.write(element_record(vector.bytes(), vector, done));
    }
    if (XMI.LOXORP >= 1) {
        to_document(XMI, Spacing::line, "Vector ", vector.name(), " with length", I(8, vector.length()),
                    " is saved on unit", I(4, XMI.Save_Unit));
    }
    if (XMI.LOXORP >= 2) print_contents(XMI, vector);
}

// The words that the solve keeps outside the work array are written and read under the names of vectors, and traced
// as the vectors are.
template <class T>
void trace_saved_words(Xolner_Model_Information& XMI, const Any_Vector& named, std::span<const T> words) {
    const int length = static_cast<int>(words.size());
    if (XMI.LOXORP >= 1) {
        to_document(XMI, Spacing::line, "Vector ", named.name(), " with length", I(8, length), " is saved on unit",
                    I(4, XMI.Save_Unit));
    }
    if (XMI.LOXORP >= 2) print_kept_elements(XMI, named.number(), View<const T>(words.data(), length));
}

template <class T>
void trace_restored_words(Xolner_Model_Information& XMI, const Any_Vector& named, std::span<const T> words) {
    const int length = static_cast<int>(words.size());
    if (XMI.LOXORP >= 1) {
        to_document(XMI, Spacing::line, "Vector ", named.name(), " with length", I(7, length), " is restored from unit",
                    I(4, XMI.Save_Unit));
    }
    if (XMI.LOXORP >= 2) print_kept_elements(XMI, named.number(), View<const T>(words.data(), length));
}

bool belongs_to_control_program(const Xolner_Model_Information& XMI, int number) {
    return number == XMI.CODE.number() || number == XMI.PCHR.number() || number == XMI.PINT.number() ||
           number == XMI.PLOG.number() || number == XMI.PRL.number();
}

// The marks of the bounds that have moved inside, off points where a row is undefined, are kept outside the work
// array. The file holds them as a vector of integers with the name of one that no build uses, so that a build that
// knows nothing of them reads them as that vector and leaves them alone. A file without them is read as one of a solve
// that moved no bound.
constexpr std::string_view bound_marks_name = "CCC";
constexpr std::int32_t largest_bound_mark = 15;  // both sides, each examined and moved

std::span<std::byte> marks_record(std::vector<std::int32_t>& marks, std::size_t done) {
    return std::as_writable_bytes(
        std::span(marks).subspan(done, std::min<std::size_t>(elements_per_record, marks.size() - done)));
}

void write_bound_marks(Xolner_Model_Information& XMI, Record_Writer& file) {
    const std::vector<unsigned char>& examined = XMI.model.examined_bounds;
    if (std::all_of(examined.begin(), examined.end(), [](unsigned char mark) { return mark == 0; })) return;
    std::vector<std::int32_t> marks(static_cast<std::size_t>(XMI.LJNSTR), 0);
    for (std::size_t j = 1; j < examined.size() && j <= marks.size(); ++j) marks[j - 1] = examined[j];
    write_record(file, Vector_Header{padded<4>(bound_marks_name), XMI.LJNSTR});
    for (std::size_t done = 0; done < marks.size(); done += elements_per_record) file.write(marks_record(marks, done));
    trace_saved_words(XMI, XMI.CCC, std::span<const std::int32_t>(marks));
}

// Two words of the main loop's memory, which lies outside the work array, decide endings that RESTART reports again or
// that a resumed optimization reaches: the objective when phase 2 began, whose change since then counts in the size of
// the objective that the tests of stationarity and of a slack that gains rest on, and whether the last line search
// reached the limit without the fall that its slope promised. The file holds them, where they are known, as a vector
// of reals under the name of one that no build uses, as it holds the bound marks, followed by the iteration count and
// the objective of the state that they belong to: a build that knows nothing of them keeps them as that vector and
// saves them again with a state that may have moved on, and they are taken only with the state that they describe. A
// file without them, or with words of another state, is read as that of a solve in which phase 2 has not begun.
constexpr std::string_view main_loop_words_name = "UPDT";
// The places of the words in the record: the flag (1 or 0), the objective when phase 2 began, and the iteration count
// and the objective of the state that they belong to.
enum Main_Loop_Word : std::size_t { limit_without_fall_word, phase_2_objective_word, iteration_word, objective_word };
constexpr std::int32_t main_loop_word_count = 4;

void write_main_loop_words(Xolner_Model_Information& XMI, Record_Writer& file) {
    const Main_Loop_Memory& memory = XMI.main_loop;
    if (std::isnan(memory.objective_at_phase_2_start) && !memory.limit_without_fall) return;
    std::array<double, main_loop_word_count> words{};
    words[limit_without_fall_word] = memory.limit_without_fall ? 1.0 : 0.0;
    words[phase_2_objective_word] = memory.objective_at_phase_2_start;
    words[iteration_word] = static_cast<double>(XMI.LKITER);
    words[objective_word] = XMI.RVOBJO;
    write_record(file, Vector_Header{padded<4>(main_loop_words_name), main_loop_word_count});
    file.write(std::as_writable_bytes(std::span(words)));
    trace_saved_words(XMI, XMI.UPDT, std::span<const double>(words));
}

// A third word decides how RESTART reports an ending at the limit: whether its rows held there only within the rounding
// of their nonlinear terms, which the ending measured by derivatives that the file does not keep. The file holds it
// where it is set, followed by the iteration count and the objective of its state, in the same way, under the name of
// another vector that no build keeps in memory.
constexpr std::string_view limit_words_name = "THCR";
enum Limit_Word : std::size_t { held_within_nonlinear_terms_word, limit_iteration_word, limit_objective_word };
constexpr std::int32_t limit_word_count = 3;

void write_limit_words(Xolner_Model_Information& XMI, Record_Writer& file) {
    if (!XMI.main_loop.held_within_nonlinear_terms) return;
    std::array<double, limit_word_count> words{};
    words[held_within_nonlinear_terms_word] = 1.0;
    words[limit_iteration_word] = static_cast<double>(XMI.LKITER);
    words[limit_objective_word] = XMI.RVOBJO;
    write_record(file, Vector_Header{padded<4>(limit_words_name), limit_word_count});
    file.write(std::as_writable_bytes(std::span(words)));
    trace_saved_words(XMI, XMI.THCR, std::span<const double>(words));
}

void write_state(Xolner_Model_Information& XMI, Record_Writer& file) {
    Write_Record_State(XMI, file);
    for (int position = 1; position <= XMI.Stack_Top && !XMI.failed(); ++position) {
        const int number = XMI.stack[position].Stack_Vector;
        if (!belongs_to_control_program(XMI, number)) Xorsav(XMI, file, number);
    }
    if (XMI.failed()) return;
    write_bound_marks(XMI, file);
    if (XMI.failed()) return;
    write_main_loop_words(XMI, file);
    if (XMI.failed()) return;
    write_limit_words(XMI, file);
    if (XMI.failed()) return;
    write_record(file, Vector_Header{padded<4>(end_name), XMI.Stack_Top});
}

// Restarting

/// What the tables hold of the running solve, its memory and its caller, and a restart must leave alone. The limits
/// are the caller's terms for this solve, whatever the saved one was given; the counts that they bound go on.
auto running_components(Xolner_Model_Information& XMI) {
    return std::tie(XMI.Work_Base, XMI.First_Free, XMI.Work_Length, XMI.Stack_Top, XMI.LSUSTP, XMI.Output_Done,
                    XMI.Base_Zero, XMI.LFITER, XMI.RVTIME, XMI.LFEERR);
}

constexpr std::int64_t largest_size = std::numeric_limits<int>::max();

/// The sizes of the model as the caller gave them. INPUT keeps them aside before the dual option enlarges the model;
/// until then they are the working sizes. A file's words may be anything, so the difference is formed in 64 bits.
struct Model_Sizes {
    std::int64_t variables, rows, nonzeros, nonlinear_nonzeros;
    bool operator==(const Model_Sizes&) const = default;
};

Model_Sizes caller_sizes(const Xolner_Model_Information& XMI) {
    using Size = std::int64_t;
    if (XMI.LJOSTR > 0) {
        return {XMI.LJOSTR, XMI.LJOROW, Size{XMI.Caller_Elements} - XMI.LJOROW, XMI.Nonlinear_Nonzeros};
    }
    return {XMI.LJNSTR, XMI.LJNROW, Size{XMI.LKJACE} - XMI.LJNROW, XMI.Nonlinear_Nonzeros};
}

/// Names each size in which the saved model differs from the running one.
void report_other_model(Xolner_Model_Information& XMI, const Model_Sizes& saved, const Model_Sizes& running) {
    const auto compare = [&XMI](std::int64_t in_file, std::int64_t in_model, Message message) {
        const auto shown = [](std::int64_t size) {
            return static_cast<int>(std::clamp(size, -largest_size, largest_size));
        };
        if (in_file == in_model) return;
        Xonmsg(XMI, message, Delivery::screen_flushed, {.P3 = shown(in_file), .P4 = shown(in_model)});
    };
    compare(saved.variables, running.variables, Message::restart_other_variables);
    compare(saved.rows, running.rows, Message::restart_other_rows);
    compare(saved.nonzeros, running.nonzeros, Message::restart_other_nonzeros);
    compare(saved.nonlinear_nonzeros, running.nonlinear_nonzeros, Message::restart_other_nonlinear);
}

void report_flaw(Xolner_Model_Information& XMI, const std::string& flaw) {
    to_document(XMI, Spacing::blank_before, " ", flaw, ".");
    Xonmsg(XMI, Message::restart_file_inconsistent, Delivery::screen_flushed);
}

enum class Tables_Verdict { taken, damaged, other_version, refused };

/// Takes over the three tables. Changes nothing, and reports why, unless their records are sound and hold a state of
/// the running model.
Tables_Verdict Read_Record_State(Xolner_Model_Information& XMI, Record_Reader& file) {
    Table_Sizes sizes{};
    Tables tables;
    const auto read = [&file](auto& record) { return read_record(file, record) == Read_Result::ok; };
    if (!read(sizes)) return Tables_Verdict::damaged;
    if (sizes != table_sizes) return Tables_Verdict::other_version;
    if (!read(tables.integers) || !read(tables.logicals) || !read(tables.reals)) return Tables_Verdict::damaged;

    const Tables running = tables_of(XMI);
    const Model_Sizes running_sizes = caller_sizes(XMI);
    const auto kept = std::apply([](auto... values) { return std::tuple(values...); }, running_components(XMI));
    put_tables(XMI, tables);
    running_components(XMI) = kept;
    XMI.Reported_Length = XMI.Work_Length;
    XMI.Work_In_Use = XMI.Work_Max_Used = XMI.First_Free - 1;

    // This caller may offer fewer callbacks than the one that saved.
    if (!XMI.slots.TwoDLagr) XMI.Use_2DLagr = false;
    if (!XMI.slots.TwoDDir) XMI.Use_2DDir = false;
    XMI.No_Second_Derivatives = !XMI.Use_2DLagr && !XMI.Use_2DDir;

    const Model_Sizes saved_sizes = caller_sizes(XMI);
    const std::string flaw = saved_sizes == running_sizes ? flaw_in_tables(XMI) : std::string();
    if (saved_sizes == running_sizes && flaw.empty()) return Tables_Verdict::taken;
    put_tables(XMI, running);
    if (saved_sizes != running_sizes) {
        report_other_model(XMI, saved_sizes, running_sizes);
    } else {
        report_flaw(XMI, flaw);
    }
    return Tables_Verdict::refused;
}

/// The saved times belong to another run. The clock is the running solve's, which started with it, so that the time
/// limit holds for the whole solve, the restart and what went before it included.
void reset_timing(Xolner_Model_Information& XMI) {
    XMI.FDEval_Fnc_Time = XMI.FDEval_Drv_Time = XMI.RV2DDR = XMI.RV2DLG = XMI.RVTIST = 0.0;
    XMI.RVXORT = XMI.RVTADD = XMI.RVTSUB = XMI.RVTPRD = XMI.RVTSOL = XMI.RVTMUL = XMI.RVTDLC = 0.0;
    XMI.LKXORC = XMI.LKCADD = XMI.LKCSUB = XMI.LKCPRD = XMI.LKCSOL = XMI.LKCMUL = XMI.LKCDLC = 0;
}

/// Returns false after a system error.
bool read_elements(Xolner_Model_Information& XMI, Record_Reader& file, Any_Vector& vector) {
    if (!has_legal_type(XMI, vector, " ** Systems Error **  Illegal vector type in Xorres for vector ")) return false;
    std::byte* const elements = vector.bytes_to_write();
    for (int done = 0; done < vector.length(); done += elements_per_record) {
        const Read_Result result = file.read_exactly(element_record(elements, vector, done));
        if (result == Read_Result::end_of_file) {
            to_document(XMI, Spacing::line, "End-of-file while reading ", vector.name(), " element=", I(7, done + 1));
            Xosyse(XMI, file_too_short);
            return false;
        }
        if (result != Read_Result::ok) {
            to_document(XMI, Spacing::line, "Error while reading ", vector.name(), " element=", I(9, done + 1),
                        " Llvec=", I(9, vector.base()), " and Ljvec=", I(9, vector.length()));
            Xosyse(XMI, file_error);
            return false;
        }
    }
    return true;
}

/// Reads the marks of the moved bounds, which must be one for each structural column. Returns false after a system
/// error or a callback error in the trace.
bool read_bound_marks(Xolner_Model_Information& XMI, Record_Reader& file, std::int32_t length) {
    const auto fail = [&XMI](int error, int element) {
        to_document(XMI, Spacing::line, error == file_too_short ? "End-of-file while reading " : "Error while reading ",
                    bound_marks_name, " element=", I(9, element));
        Xosyse(XMI, error);
        return false;
    };
    if (length != XMI.LJNSTR) return fail(file_error, 0);
    std::vector<std::int32_t> marks(static_cast<std::size_t>(length), 0);
    for (std::size_t done = 0; done < marks.size(); done += elements_per_record) {
        const Read_Result result = file.read_exactly(marks_record(marks, done));
        if (result != Read_Result::ok) {
            return fail(result == Read_Result::end_of_file ? file_too_short : file_error, static_cast<int>(done) + 1);
        }
    }
    std::vector<unsigned char>& examined = XMI.model.examined_bounds;
    examined.assign(marks.size() + 1, 0);
    for (std::size_t j = 1; j <= marks.size(); ++j) {
        if (marks[j - 1] < 0 || marks[j - 1] > largest_bound_mark) return fail(file_error, static_cast<int>(j));
        examined[j] = static_cast<unsigned char>(marks[j - 1]);
    }
    trace_restored_words(XMI, XMI.CCC, std::span<const std::int32_t>(marks));
    return !XMI.failed();
}

/// Reads a record of `Count` words of the main loop under the name of `named`, and returns them where they belong to
/// the restored state, whose iteration count and objective are the words at `iteration` and `objective`. Returns false
/// after a system error or a callback error in the trace.
template <std::size_t Count>
bool read_words(Xolner_Model_Information& XMI, Record_Reader& file, std::int32_t length, const Any_Vector& named,
                std::size_t iteration, std::size_t objective, std::optional<std::array<double, Count>>& taken) {
    const std::string_view name = named.name();
    const auto fail = [&XMI, name](int error) {
        to_document(XMI, Spacing::line, error == file_too_short ? "End-of-file while reading " : "Error while reading ",
                    name, " element=", I(9, 1));
        Xosyse(XMI, error);
        return false;
    };
    if (length != static_cast<std::int32_t>(Count)) return fail(file_error);
    std::array<double, Count> words{};
    if (const Read_Result result = file.read_exactly(std::as_writable_bytes(std::span(words)));
        result != Read_Result::ok) {
        return fail(result == Read_Result::end_of_file ? file_too_short : file_error);
    }
    trace_restored_words(XMI, named, std::span<const double>(words));
    if (XMI.failed()) return false;
    if (words[iteration] == static_cast<double>(XMI.LKITER) && words[objective] == XMI.RVOBJO) taken = words;
    return true;
}

/// Reads the main loop's two words. Returns false after a system error or a callback error in the trace.
bool read_main_loop_words(Xolner_Model_Information& XMI, Record_Reader& file, std::int32_t length) {
    std::optional<std::array<double, main_loop_word_count>> words;
    if (!read_words(XMI, file, length, XMI.UPDT, iteration_word, objective_word, words)) return false;
    if (words) {
        XMI.main_loop.limit_without_fall = (*words)[limit_without_fall_word] != 0.0;
        XMI.main_loop.objective_at_phase_2_start = (*words)[phase_2_objective_word];
    }
    return true;
}

/// Reads the word of an ending at the limit. Returns false after a system error or a callback error in the trace.
bool read_limit_words(Xolner_Model_Information& XMI, Record_Reader& file, std::int32_t length) {
    std::optional<std::array<double, limit_word_count>> words;
    if (!read_words(XMI, file, length, XMI.THCR, limit_iteration_word, limit_objective_word, words)) {
        return false;
    }
    if (words) XMI.main_loop.held_within_nonlinear_terms = (*words)[held_within_nonlinear_terms_word] != 0.0;
    return true;
}

/// Defines and reads the next vector. Returns false at the end record, after an error, and when it does not fit.
bool Xorres(Xolner_Model_Information& XMI, Record_Reader& file) {
    Vector_Header header;
    if (const Read_Result result = read_record(file, header); result != Read_Result::ok) {
        const bool cut = result == Read_Result::end_of_file;
        to_document(XMI, Spacing::line, cut ? "End-of-file while reading " : "Error while reading ",
                    "the name of a vector");
        Xosyse(XMI, cut ? file_too_short : file_error);
        return false;
    }
    const std::string_view name(header.name.data(), header.name.size());
    if (name == end_name) return false;
    if (name == std::string_view(padded<4>(bound_marks_name).data(), 4)) {
        return read_bound_marks(XMI, file, header.length);
    }
    if (name == main_loop_words_name) return read_main_loop_words(XMI, file, header.length);
    if (name == limit_words_name) return read_limit_words(XMI, file, header.length);
    const int number = find_vector(name);
    if (number == 0) {
        to_document(XMI, Spacing::blank_before, " ** Systems Error **  Unrecognized vector ", name, " in Xorres.");
        Xosyse(XMI, unknown_vector);
        return false;
    }

    Xordef(XMI, number, header.length);
    Any_Vector& vector = XMI.vector(number);
    if (XMI.failed() || !XMI.LSSPAC || !read_elements(XMI, file, vector)) return false;
    if (XMI.LOXORP >= 1) {
        to_document(XMI, Spacing::line, "Vector ", name, " with length", I(7, vector.length()),
                    " is restored from unit", I(4, XMI.Save_Unit));
    }
    if (XMI.LOXORP >= 2) print_contents(XMI, vector);
    return !XMI.failed();
}

/// Whether the solve has set up the basis and its factors, and in the main loop the superbasic set, which OPTIMIZE
/// then resumes from and OUTPUT reports.
bool has_basis(const Xolner_Model_Information& XMI) {
    switch (XMI.LJSTAT) {
        case State::optimizing:
        case State::iteration_limit:
        case State::time_limit:
        case State::optimal_interior:
        case State::optimal_vertex:
        case State::no_progress:
        case State::unbounded: return true;
        // A square system gives up after its Newton iterations, with the factors that they used. A recursive one is
        // solved by the presolve alone, which builds the basis and no factors, unless the search resumed a basis that
        // an earlier stop had left: it then factorizes it and goes on to its Newton iterations, and keeps the stage
        // that it reached.
        case State::slow_progress:
            return !XMI.LSTRIA || XMI.Feasibility_Stage_Reached != Feasibility_Stage::first_basis;
        default: return false;
    }
}

/// Whether a resumed search for a feasible point goes straight on with its Newton iterations, and so with the factors
/// that it had. Where the stage reached was not kept, the iteration count tells.
bool resumes_newton_iterations(const Xolner_Model_Information& XMI) {
    switch (XMI.Feasibility_Stage_Reached) {
        case Feasibility_Stage::iterations: return true;
        case Feasibility_Stage::first_basis:
        case Feasibility_Stage::first_factorization:
        case Feasibility_Stage::presolve_interrupted:
        case Feasibility_Stage::start_again: return false;
        case Feasibility_Stage::unknown: break;
    }
    return XMI.LKITER >= 2;
}

/// What is wrong with the restored vectors, or with the words of the tables that point into them; empty when nothing
/// is. Each layer tests its own vectors, in the order in which a resumed solve comes to them.
std::string flaw_in_vectors(const Xolner_Model_Information& XMI) {
    if (!XMI.Model_Read_In) return {};
    std::string flaw;
    Saved_Model_Checks model(XMI, flaw);
    lu::Saved_Factor_Checks factors(XMI, flaw);
    Saved_Basis_Checks basis(XMI, flaw);
    if (!model.tolerances() || !model.model_vectors() || !factors.bump_vectors()) return flaw;
    // A solve goes on from the basis once it has been built, whether or not the main loop has begun.
    if (XMI.LSIBAS || has_basis(XMI)) basis.fixed_pivots();
    // The search for a feasible point goes on from its first basis once it has been built, even where the first
    // factorization, which orders the basis, is still to come; its iterations go on with the factors they had.
    const bool resumes_feasibility_search =
        XMI.LJSTAT == State::feasibility_started || XMI.LJSTAT == State::feasibility_time_limit;
    if (XMI.LSIBAS && resumes_feasibility_search && basis.basic_variables() && resumes_newton_iterations(XMI) &&
        basis.basis_steps()) {
        factors.factor_vectors();
    }
    if (has_basis(XMI) && basis.basis_vectors()) factors.factor_vectors();
    return flaw;
}

/// Reads the library's own records. Returns false, after a report, when the solve cannot go on from them.
bool read_state(Xolner_Model_Information& XMI, Record_Reader& file, const std::string& name) {
    if (file.names_no_regular_file()) {
        Xonmsg(XMI, Message::restart_file_damaged, Delivery::screen_flushed);
        return false;
    }
    if (!file.is_open()) {
        Xonmst(XMI, Text_Message::restart_file_not_found, Delivery::screen_flushed, name);
        return false;
    }
    switch (Read_Record_State(XMI, file)) {
        case Tables_Verdict::taken: break;
        case Tables_Verdict::damaged:
            Xonmsg(XMI, Message::restart_file_damaged, Delivery::screen_flushed);
            return false;
        case Tables_Verdict::other_version:
            Xonmsg(XMI, Message::restart_version_mismatch, Delivery::screen_flushed);
            return false;
        case Tables_Verdict::refused: return false;
    }
    reset_timing(XMI);
    forget_kept_values(XMI);
    if ((!XMI.Linear_Model || XMI.FV_For_All) && !XMI.slots.FDEval) {
        Xonmsg(XMI, Message::fdeval_missing, Delivery::screen_flushed);
        XMI.Termination_Code = XOI_ERROR_NO_FDEVAL;
        return false;
    }

    to_screen(XMI, Spacing::line, "Restarting");
    XMI.main_loop.limit_without_fall = false;
    XMI.main_loop.objective_at_phase_2_start = std::numeric_limits<double>::quiet_NaN();
    XMI.main_loop.held_within_nonlinear_terms = false;
    while (Xorres(XMI, file)) {
    }
    if (XMI.failed()) return false;
    if (!XMI.LSSPAC) {
        Xonmsg(XMI, Message::no_memory_for_restart, Delivery::screen_flushed);
        return false;
    }
    if (const std::string flaw = flaw_in_vectors(XMI); !flaw.empty()) {
        report_flaw(XMI, flaw);
        return false;
    }
    return true;
}

/// What a refused file must leave as it was: the tables, and the stack, to which RESTART only adds.
struct Running_State {
    Tables tables;
    int stack_top = 0;
    std::vector<unsigned char> examined_bounds;
    bool limit_without_fall = false;
    double objective_at_phase_2_start = 0.0;
    bool held_within_nonlinear_terms = false;
};

/// Removes the vectors read from a refused file and puts the running tables back, so that a program that goes on with
/// INPUT solves with its own options and counts, as if RESTART had not run.
void take_back(Xolner_Model_Information& XMI, const Running_State& running) {
    if (XMI.Stack_Top > running.stack_top) {
        // A removal that is refused leaves the stack as it is: the solve is over then.
        while (XMI.Stack_Top > running.stack_top) {
            Xorrem(XMI, XMI.stack[XMI.Stack_Top].Stack_Vector);
            if (XMI.failed()) return;
        }
        Xorupd(XMI);
        if (XMI.failed()) return;
    }
    const int most_used = XMI.Work_Max_Used;
    put_tables(XMI, running.tables);
    XMI.model.examined_bounds = running.examined_bounds;
    XMI.main_loop.limit_without_fall = running.limit_without_fall;
    XMI.main_loop.objective_at_phase_2_start = running.objective_at_phase_2_start;
    XMI.main_loop.held_within_nonlinear_terms = running.held_within_nonlinear_terms;
    XMI.Work_Max_Used = std::max(XMI.Work_Max_Used, most_used);
}

void refuse(Xolner_Model_Information& XMI, const Running_State& running) {
    if (!XMI.failed()) take_back(XMI, running);
    XMI.LBRANCH = branch::input_failed;
    XMI.Model_Read_In = false;
}

}  // namespace

void Xosave(Xolner_Model_Information& XMI) {
    const std::optional<std::string> name = ask_file_name(XMI);
    if (!name) return;

    Record_Writer file(*name);
    if (file.good()) write_state(XMI, file);
    if (XMI.failed()) return;
    if (file.good() && XMI.slots.Save) lend_to_caller(XMI, file, call_save, Message::save_failed);
    if (XMI.failed()) return;

    // The solve goes on without the file: its answer matters more.
    if (!file.commit()) {
        Xonmst(XMI, Text_Message::save_file_not_written, Delivery::screen_flushed, *name, file.failure());
    }
}

void Xorest(Xolner_Model_Information& XMI) {
    const std::optional<std::string> name = ask_file_name(XMI);
    if (!name) return;

    const Running_State running{tables_of(XMI),
                                XMI.Stack_Top,
                                XMI.model.examined_bounds,
                                XMI.main_loop.limit_without_fall,
                                XMI.main_loop.objective_at_phase_2_start,
                                XMI.main_loop.held_within_nonlinear_terms};
    Record_Reader file(*name);
    if (!read_state(XMI, file, *name)) return refuse(XMI, running);
    if (XMI.slots.Restore) lend_to_caller(XMI, file, call_restore, Message::restore_failed);
    if (XMI.failed()) return;
    // A caller may set up its model again from its own records in Restore, so 2DLagr is asked only after it.
    if (XMI.Use_2DLagr && !confirm_saved_pattern(XMI)) return refuse(XMI, running);
    // The judgement of a stopped solve's point is not in the file: an OUTPUT before the next OPTIMIZE must find it.
    if (XMI.Model_Read_In) judge_restored_point(XMI);
    XMI.LBRANCH = branch::normal;
}

}  // namespace xolner
