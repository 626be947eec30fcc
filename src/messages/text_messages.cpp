/*
 * Composes messages that carry a caller's text, such as a file name, and writes them to the line
 * store. Unlike the numbered messages, these are built as a list of lines, so a long name can
 * spread over several of them. Xonmst trims the text, has lines_of build the list and writes it
 * between begin_message and end_message; an empty list means an unknown message.
 */
#include "messages/text_messages.hpp"

#include <string>
#include <vector>

#include "messages/line_store.hpp"
#include "messages/message_catalogue.hpp"

namespace xolner {
namespace {

using Lines = std::vector<std::string>;

/// The name follows the headline and the gap if it has at most `room` characters. Otherwise it goes in quotes on lines
/// of its own, at most four.
Lines with_name(std::string_view headline, std::string_view gap, std::string_view name, std::size_t room) {
    constexpr std::size_t piece = 75;
    constexpr std::size_t most_lines = 1 + 4;
    // The rooms passed in keep headline, gap and name within 80 columns: " Cannot find option
    // file" has 24 characters, and with the gap and 55 more the line is full.
    if (name.size() <= room) return {format_text(headline, gap, name)};

    // A name of 76 or 77 characters stays whole, since the blank, two quotes and 77 characters
    // make exactly 80.
    const bool in_pieces = name.size() > piece + 2;
    Lines lines{std::string(headline), " \""};
    // A name of 200 characters is split into 75, 75 and 50. Once four name lines exist, the last
    // takes all that remains, however long.
    for (; in_pieces && name.size() > piece && lines.size() < most_lines; name.remove_prefix(piece)) {
        lines.back() += name.substr(0, piece);
        lines.emplace_back("  ");
    }
    lines.back().append(name).push_back('"');
    return lines;
}

/// Empty for a number outside the catalogue.
Lines lines_of(Text_Message message, std::string_view text, std::string_view detail) {
    Lines lines;
    switch (message) {
        case Text_Message::options_file_line: return {format_text(" ", text)};
        case Text_Message::plain_line: return {std::string(text)};
        case Text_Message::line_after_blank: return {"", format_text(" ", text)};
        case Text_Message::line_between_blanks: return {"", format_text(" ", text), ""};
        case Text_Message::banner: return {"", "", format_text("    X O L N E R 3   ", text), ""};
        case Text_Message::using_default_options: return {std::string(" Using default options."), std::string()};
        case Text_Message::options_file_not_found: return with_name(" Cannot find option file", " ", text, /*room=*/55);
        case Text_Message::using_options_file:
            lines = with_name(" Using option file", " ", text, /*room=*/60);
            lines.emplace_back();
            break;
        case Text_Message::restart_file_not_found:
            lines = with_name(" ** Major Error **  Restart file not found. File name=", "", text, /*room=*/26);
            // The blank line is put in front only now, because with_name returns a list that
            // starts with the headline.
            lines.emplace(lines.begin());
            lines.emplace_back();
            break;
        case Text_Message::save_file_not_written:
            lines = with_name(" ** Error **  The save file was not written. File name=", "", text, /*room=*/24);
            lines.emplace(lines.begin());
            lines.push_back(format_text("              ", detail));
            lines.emplace_back();
            break;
    }
    return lines;
}

}  // namespace

void Xonmst(Xolner_Model_Information& XMI, Text_Message message, Delivery delivery, std::string_view text,
            std::string_view detail) {
    const Lines lines = lines_of(message, trim_right(text), detail);
    // Each known message yields at least one line, even for an empty text, so only an unknown one
    // gets here with none.
    if (lines.empty()) return report_unknown_message(XMI, static_cast<int>(message), delivery, " in Xonmst.");
    begin_message(XMI, goes_to_screen(delivery));
    for (const std::string& line : lines) write_message_line(XMI, line);
    end_message(XMI, is_flushed(delivery));
}

}  // namespace xolner
