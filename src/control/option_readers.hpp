// The two ways of setting control cells outside the compiled control program.
#pragma once

#include <optional>
#include <string>

#include "control/program_text.hpp"
#include "messages/callback_calls.hpp"
#include "messages/number_format.hpp"
#include "platform/text_file.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// What Optfile answers, preset so that what it leaves unwritten means no file.
struct File_Name_Answer {
    int length = 0;
    File_Name_Buffer text = padded<std::tuple_size_v<File_Name_Buffer>>("");

    std::string name() const;
};

/// What Option answers, preset so that what it leaves unwritten ends the sequence.
struct Option_Answer {
    double real = 0.0;
    int integer = 0;
    int logical = 0;
    Text_Item text = padded<sizeof(Text_Item)>("");

    std::string name() const { return Xoblnk({text.data(), text.size()}); }
    Cell_Value value(Cell_Type type) const;
};

/// After this many unknown or protected names the Option callback is asked no more.
inline constexpr int most_option_refusals = 20;

/// Nor after this many options in all. There are a few hundred control cells, so only a callback that does not end
/// its sequence offers more.
inline constexpr int most_option_calls = 10'000;

/// An options file longer than this is refused: no sound program comes near it, and an endless file ends here.
inline constexpr std::size_t most_options_file_bytes = std::size_t{16} << 20;

/// The line that refuses such a file.
inline constexpr std::string_view options_file_too_large =
    " ** The options file is longer than 16,777,216 bytes. It is refused.";

/// The options file on its way from the reader of its head to the compiler.
struct Options_File {
    Text_File file;
    int line_number = 0;       // of the last line read
    std::string pending_line;  // while the file is open: the line that ended the head, already listed and counted
    bool too_large = false;    // the file went on past most_options_file_bytes, and has been closed

    bool open(const std::string& name) { return file.open(name, most_options_file_bytes); }

    /// The next line. The end of the file counts as one more, empty line, and a line with a NUL as none; either closes
    /// the file. A file that is too large has no more lines.
    std::optional<std::string> read_line();
};

/// Lists and applies the SET and STEP lines at the head of an open options file. This needs no work array, so these
/// lines can shape the whole solve. The first other statement is left as the pending line; without one the file is
/// closed. A file that is too large is refused with a line on the screen.
void Parse_Crcell_Assignments(Xolner_Model_Information& XMI, Options_File& options);

/// Asks the Option callback, if there is one, for options until it gives a blank name, has been refused too often or
/// has offered too many.
void Xoopcb(Xolner_Model_Information& XMI);

}  // namespace xolner
