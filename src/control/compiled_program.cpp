/*
 * Turns the compiled program in the work array back into readable form: single instructions,
 * constants, texts, and a listing of the whole. The listing walks CODE from address 1, and the
 * length of each decoded instruction gives the address of the next. Texts pass through a pair of
 * routines, one that spreads a string over the items of a vector and one that joins them again.
 */
#include "control/compiled_program.hpp"

#include <algorithm>

#include "core/vector_services.hpp"
#include "messages/number_format.hpp"
#include "messages/text_messages.hpp"

namespace xolner {
namespace {

void dump_instruction(Xolner_Model_Information& XMI, int address, const Instruction& instruction) {
    constexpr std::size_t parameters_per_line = 5;
    const std::size_t count = instruction.parameters.size();
    // Addresses are shown from 0, so the instruction at CODE(1) is listed at 0.
    std::string line =
        format_text(X(1), I(6, address - 1), I(5, instruction.line_number), I(8, instruction.verb), I(8, count));
    const std::size_t indent = line.size();
    for (std::size_t k = 0; k < count; ++k) {
        // A line is written here only when another parameter follows: five parameters give one
        // line, six give two.
        if (k > 0 && k % parameters_per_line == 0) {
            Xonmst(XMI, Text_Message::plain_line, Delivery::document, line);
            if (XMI.failed()) return;
            line.assign(indent, ' ');
        }
        line += format_text(I(10, instruction.parameters[k]));
    }
    Xonmst(XMI, Text_Message::plain_line, Delivery::document, line);
}

}  // namespace

Instruction instruction_at(const Xolner_Model_Information& XMI, int address) {
    Instruction instruction{XMI.CODE(address), static_cast<Verb>(XMI.CODE(address + 1)), {}};
    for (int k = 0; k < XMI.CODE(address + 2); ++k) {
        instruction.parameters.push_back(XMI.CODE(address + instruction_head_words + k));
    }
    return instruction;
}

Cell_Value Get_Program_Literal(const Xolner_Model_Information& XMI, int index, Cell_Type type) {
    if (type == Cell_Type::real) return XMI.PRL(index);
    if (type == Cell_Type::integer) return XMI.PINT(index);
    return XMI.PLOG(index) != 0;
}

void store_text(Text_Vector& vector, int first, int count, std::string_view text) {
    for (int item = first; item < first + count; ++item) {
        vector(item) = padded<sizeof(Text_Item)>(text);
        // The minimum keeps the cut within the text. Once that is used up, the remaining items
        // become blank: ABCDEFGHIJ in three items gives ABCDEFGH, IJ and a blank one.
        text.remove_prefix(std::min(text.size(), sizeof(Text_Item)));
    }
}

std::string stored_text(const Text_Vector& vector, int first, int count) {
    std::string text(count * sizeof(Text_Item), ' ');
    for (int k = 0; k < count; ++k) {
        std::copy_n(vector(first + k).data(), sizeof(Text_Item), &text[k * sizeof(Text_Item)]);
    }
    text.resize(trim_right(text).size());
    return text;
}

void dump_program(Xolner_Model_Information& XMI) {
    Xonmsg(XMI, Message::control_program_dump, Delivery::document);
    // The length of CODE is taken as the end of the program, so the vector must have been cut to
    // the words in use.
    for (int address = 1; address <= XMI.CODE.length() && !XMI.failed();) {
        const Instruction instruction = instruction_at(XMI, address);
        dump_instruction(XMI, address, instruction);
        address += instruction.words();
    }
    if (!XMI.failed()) Xordmp(XMI, Dump::contents);
}

}  // namespace xolner
