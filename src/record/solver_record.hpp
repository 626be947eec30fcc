// The solver record: all the state of one solve, and the first argument of nearly every routine.
//
// Scalars are the members listed in reals.def, integers.def and logicals.def. These three typed tables can also be
// reached by index, which is how control cells are set and how the save file stores them. Arrays are the vectors listed
// in vectors.def: the record holds their handles, and the elements lie in the work array (core/vector_stack.hpp).
//
// The first two letters of a name tell its kind:
//   RT  tolerance            RV  other real value
//   LF  integer limit        LK  counter or position      LJ  size, index or state word
//   LM  choice of method     LO  print level              LS  logical switch
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/system_clock.hpp"
#include "record/callback_slots.hpp"
#include "record/codes.hpp"
#include "record/remembered/basis.hpp"
#include "record/remembered/lu.hpp"
#include "record/remembered/main_loop.hpp"
#include "record/remembered/model.hpp"
#include "record/remembered/second_order.hpp"
#include "record/remembered/time_limit.hpp"
#include "record/vector.hpp"

namespace xolner {

inline constexpr int real_table_size = 191;
inline constexpr int integer_table_size = 329;
inline constexpr int logical_table_size = 161;

inline constexpr int word_size = 8;      // bytes in a word of the work array
inline constexpr int line_length = 132;  // characters in a printed line
inline constexpr int line_store_size = 30;

/// A printed line, padded with blanks and not terminated.
using Line = std::array<char, line_length>;

/// One position of the vector stack.
struct Stack_Entry {
    int Stack_Vector = 0;  // the number of the vector that lies here
    int Stack_Change = 0;  // the change of length that waits for Xorupd, or 1 while the vector waits to be removed
    int words = 0;         // words held: at least 1, except after a definition that did not fit
};

/// How many items the vector printers put on a line. Set by Xoplay.
struct Print_Layout {
    int reals = 0;
    int integers = 0;
    int texts = 0;
    int pairs = 0;
};

struct Xolner_Model_Information {
    /// Every number is zero, every logical false and every vector undefined.
    Xolner_Model_Information();
    ~Xolner_Model_Information();

    /// A fatal error or a callback has ended the solve, or the time limit has passed between two callback calls:
    /// return at once.
    bool failed() const { return Termination_Code != 0 || Callback_Error != 0; }
    /// The solve has failed, or the model could not be evaluated at the point asked for.
    bool evaluation_failed() const { return failed() || Function_Error || LSFERR; }

    // The typed tables by index, from 1. An unused index reads as zero and ignores what is stored.
    double real_at(int index) const;
    int integer_at(int index) const;
    bool logical_at(int index) const;
    void set_real_at(int index, double value);
    void set_integer_at(int index, int value);
    void set_logical_at(int index, bool value);

    /// The vector with this number, 1 to vector_count.
    Any_Vector& vector(int number) const { return *vectors_by_number_[number]; }

#define XOLNER_REAL(index, name) double name = 0.0;
#define XOLNER_INTEGER(index, name) int name = 0;
#define XOLNER_CODE(index, name, Type) Type name{};
#define XOLNER_LOGICAL(index, name) bool name = false;
#define XOLNER_VECTOR(number, name, kind) kind##_Vector name{number};
#define XOLNER_WATCHED_VECTOR(number, name, kind) Watched_##kind##_Vector name{number};
#include "record/integers.def"
#include "record/logicals.def"
#include "record/reals.def"
#include "record/vectors.def"
#undef XOLNER_REAL
#undef XOLNER_INTEGER
#undef XOLNER_CODE
#undef XOLNER_LOGICAL
#undef XOLNER_VECTOR
#undef XOLNER_WATCHED_VECTOR

    // The caller.
    Callback_Slots slots;
    int Termination_Code = 0;     // nonzero ends the solve and becomes its return code; see stopped_between_calls
    int Callback_Error = 0;       // the first nonzero result of a callback
    int Stdout_Flag = 0;          // 1: errors that cannot reach the Message callback go to standard output
    float Version_Number = 0.0f;  // the library's version, as the banner shows it
    char Release_Letter = ' ';    // the letter that follows the version
    std::vector<double> progress_point;  // the unscaled point that Progress is shown

    // The work array and the stack of vectors in it.
    std::byte* work_array = nullptr;                     // Work_Length words, the caller's or `own_work_array`
    std::unique_ptr<std::byte[]> own_work_array;         // empty when the caller supplied the area
    std::array<Stack_Entry, vector_count + 1> stack{};   // by position, 1 to Stack_Top
    std::array<int, vector_count + 1> Stack_Position{};  // by vector number; 0 when it is not on the stack
    Print_Layout print_layout;

    // The lines that wait for the Message callback. Each count covers the store from its first line.
    Line Line_Buffer{};
    std::array<Line, line_store_size> Line_Store{};
    int Screen_Count = 0;
    int Document_Count = 0;
    int Message_Count = 0;
    bool message_on_screen = false;        // of the message that is being written
    bool message_callback_failed = false;  // Message returned an error, so it is called no more and lines are dropped

    // The wall clock.
    Clock_Reading (*read_clock)() = read_system_clock;
    double Clock_Start = 0.0;      // the clock's reading in seconds when it was started
    double Clock_Wrap = 0.0;       // seconds added for wrap-arounds of the count
    int Clock_Last_Count = 0;      // the count at the last reading
    int Clock_Wrap_Threshold = 0;  // a backward step of more than this many counts is a wrap-around

    // What routines remember from one call to the next. None of it goes to the save file.
    Model_Memory model;
    Lu_Memory lu;
    Main_Loop_Memory main_loop;
    Basis_Memory basis;
    Second_Order_Memory second_order;
    Time_Limit_Memory time_limit;

private:
    std::array<Any_Vector*, vector_count + 1> vectors_by_number_{};
};

}  // namespace xolner
