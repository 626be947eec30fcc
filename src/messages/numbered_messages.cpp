/*
 * Turns a message number and its parameters into lines in the line store. text_of supplies a text
 * with open fields, from the catalogue or worded on the spot, and Xonmsg replaces each field with
 * a number from the parameters or the model information. The finished text is then written line by
 * line between begin_message and end_message. An empty text marks an unknown number and ends in a
 * system error instead.
 */
#include "messages/numbered_messages.hpp"

#include <charconv>
#include <string>

#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/message_catalogue.hpp"

namespace xolner {
namespace {

constexpr int unknown_message = 14;  // system error
// With words of eight bytes this is 1048576 bytes. Being a double, it also keeps the fraction in
// the divisions below.
constexpr double words_per_megabyte = 131072.0;

/// Warns about each of the two limits once in a solve.
std::string large_limits_text(Xolner_Model_Information& XMI) {
    // Both decisions are made before either flag is cleared. If Rtmaxj gives no reason to warn,
    // Rtmaxv is named without a test, so this message must be requested only when at least one
    // limit is newly large. Large means at least 100 times the base value.
    const bool derivatives = XMI.Large_Rtmaxj_Warning && 100 * XMI.Base_Rtmaxj <= XMI.RTMAXJ;
    const bool values = !derivatives || (XMI.Large_Rtmaxv_Warning && 100 * XMI.Base_Rtmaxv <= XMI.RTMAXV);
    if (derivatives) XMI.Large_Rtmaxj_Warning = false;
    if (values) XMI.Large_Rtmaxv_Warning = false;

    std::string text;
    if (derivatives && values) {
        text =
            "\n ** Warning **  Rtmaxj and Rtmaxv are both very large.\n"
            "                Try to scale the model.\n";
    } else if (derivatives) {
        text = "\n ** Warning **  Rtmaxj is very large. Try to scale the model.\n";
    } else {
        text = "\n ** Warning **  Rtmaxv is very large. Try to scale the model.\n";
    }
    return text +
           "                XOLNER may become unreliable and there are no\n"
           "                guaranties.\n";
}

/// The text with its fields still open; empty for a number outside the catalogue.
std::string text_of(Xolner_Model_Information& XMI, Message message, const Message_Parameters& parameters) {
    const bool never_set = parameters.P3 == -1;
    const int unwritten_start = XMI.Base_Zero ? -2 : -1;  // what a column start holds that ReadMatrix did not write
    switch (message) {
        case Message::very_large_limits: return large_limits_text(XMI);
        case Message::objective_index_out_of_range:
            return format_text("\n ** Fatal Error **  The objective index is out of range.\n",
                               never_set ? "                    It has probably not been initialized.\n\n" : "\n");
        case Message::first_column_start_wrong:
            // The braces stay in the text here; Xonmsg fills them later, just as it does for
            // catalogue texts. With Base_Zero set, both -1 and -2 count as undefined; otherwise
            // the two tests coincide at -1.
            return format_text("                    First element must be {P4}. Was {P3}.\n",
                               never_set || parameters.P3 == unwritten_start
                                   ? "                    It has probably not been defined.\n\n"
                                   : "\n");
        case Message::square_count_mismatch:
            // The middle line appears only when there are slacks to count, so the sentence reads
            // on correctly without it.
            return format_text("\n ** Error in Square System: The number of non-fixed variables ({P3})\n",
                               parameters.P4 > 0 ? "    and of the slacks of inequalities ({P4})\n" : "",
                               "    is not equal to the number of equations ({rows})\n\n");
        case Message::last_column_start_wrong:
            return format_text(
                XMI.Base_Zero ? "                    Last element must be number of nonzeros = {P3}.\n"
                              : "                    Last element must be number of nonzeros+1 = {P3}.\n",
                "                    Was {P4}.\n",
                parameters.P4 == unwritten_start ? "                    It has probably not been defined.\n\n" : "\n");
        default:
            for (const Catalogue_Entry& entry : message_catalogue()) {
                // The catalogue's text is copied because the caller replaces the fields in place.
                if (entry.message == message) return std::string(entry.text);
            }
            return {};
    }
}

int integer_field(const Xolner_Model_Information& XMI, const Message_Parameters& parameters, std::string_view name) {
    if (name == "variables") return XMI.LJNSTR;
    if (name == "rows") return XMI.LJNROW;
    if (name == "elements") return XMI.LKJACE - XMI.LJNROW;
    if (name == "nonlinear_elements") return XMI.Nonlinear_Nonzeros;
    if (name == "below_diagonal") return XMI.Hessian_Count - parameters.P4;
    // Any name not matched above yields P4, so a field name in a text must match one of these
    // exactly.
    return name == "P3" ? parameters.P3 : parameters.P4;
}

double real_field(const Xolner_Model_Information& XMI, const Message_Parameters& parameters, std::string_view name) {
    if (name == "current_megabytes") return XMI.Reported_Length / words_per_megabyte;
    if (name == "estimated_megabytes") return XMI.Work_Size_Estimate / words_per_megabyte;
    if (name == "minimum_megabytes") return XMI.Work_Size_Minimum / words_per_megabyte;
    return name == "P1" ? parameters.P1 : parameters.P2;
}

/// `field` is what stands between the braces.
std::string field_text(const Xolner_Model_Information& XMI, const Message_Parameters& parameters,
                       std::string_view field) {
    const std::size_t blank = field.find(' ');
    if (blank == std::string_view::npos) return Xoitxt(integer_field(XMI, parameters, field));

    const std::string_view format = field.substr(blank + 1);
    const char* const end = format.data() + format.size();
    int width = 0;
    int digits = 0;
    // For "P1 G10.2" the format is "G10.2": parsing starts behind the letter, reads 10 and stops
    // at the point, and the next call reads 2. A real field therefore needs a letter, a width, a
    // point and a digit count.
    const char* const point = std::from_chars(format.data() + 1, end, width).ptr;
    std::from_chars(point + 1, end, digits);
    const double value = real_field(XMI, parameters, field.substr(0, blank));
    // G results come without blanks and suit running sentences, while F results keep their full
    // width and suit columns.
    return format.front() == 'G' ? Xogtxt(value, width, digits) : Xoftxt(value, width, digits);
}

}  // namespace

void Xonmsg(Xolner_Model_Information& XMI, Message message, Delivery delivery, const Message_Parameters& parameters) {
    std::string text = text_of(XMI, message, parameters);
    // This test comes before begin_message because report_unknown_message opens and closes a
    // message of its own.
    if (text.empty()) return report_unknown_message(XMI, static_cast<int>(message), delivery, " in Xonmsg.");

    // Each search resumes where the last field stood. That is enough, since the number put there
    // contains no brace. Every opening brace needs its closing one.
    for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open)) {
        const std::size_t close = text.find('}', open);
        text.replace(open, close + 1 - open, field_text(XMI, parameters, text.substr(open + 1, close - open - 1)));
    }

    begin_message(XMI, goes_to_screen(delivery));
    // The loop relies on the newline at the end of every text. Without it, find would return npos,
    // npos + 1 would wrap to 0, and the rest would never shrink. A newline at the start of a text
    // produces an empty line.
    for (std::string_view rest = text; !rest.empty(); rest.remove_prefix(rest.find('\n') + 1)) {
        write_message_line(XMI, rest.substr(0, rest.find('\n')));
    }
    end_message(XMI, is_flushed(delivery));
}

void report_lack_of_memory(Xolner_Model_Information& XMI, Message headline) {
    Xonmsg(XMI, headline, Delivery::screen);
    // The flush is requested only with this second message, which goes to the document alone,
    // while the headline also goes to the screen.
    Xonmsg(XMI, Message::request_more_memory, Delivery::document_flushed);
}

void report_unknown_message(Xolner_Model_Information& XMI, int number, Delivery delivery, const char* place) {
    begin_message(XMI, goes_to_screen(delivery));
    write_message_line(XMI, format_text(" ** Unknown message number ", Xoitxt(number), place));
    // The line is flushed whatever `delivery` says, so that it is out before the system error is
    // raised.
    end_message(XMI, /*flush_now=*/true);
    Xosyse(XMI, unknown_message);
}

}  // namespace xolner
