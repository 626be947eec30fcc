// Messages that carry a text: lines of the options file, file names and the banner. They are numbered on their own.
#pragma once

#include <string_view>

#include "messages/numbered_messages.hpp"

namespace xolner {

enum class Text_Message {
    options_file_line = 3999,       // the text behind one blank
    plain_line = 4000,              // the text as it is
    restart_file_not_found = 4001,  // the text is the file's name
    using_options_file = 4002,      // the text is the file's name
    using_default_options = 4003,   // the text is not shown
    options_file_not_found = 4004,  // the text is the file's name
    line_after_blank = 4006,        // a blank line, then the text behind one blank
    line_between_blanks = 4007,     // the same with a blank line after it
    save_file_not_written = 4013,   // the text is the file's name, the detail the system's reason
    banner = 4999,                  // the text is the version
};

/// Writes a message into the line store. Trailing blanks of the text do not count, and a long file name gets lines of
/// its own. A number outside the catalogue is a fatal system error.
void Xonmst(Xolner_Model_Information& XMI, Text_Message message, Delivery delivery, std::string_view text = {},
            std::string_view detail = {});

}  // namespace xolner
