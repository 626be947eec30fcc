// The texts of the numbered messages whose wording is fixed; numbered_messages.cpp words the other four.
//
// Every line of a text ends with a newline. Braces enclose a field: {P3} is an integer, {P1 G10.2} a real in general
// form without blanks, and {P1 F10.3} a real in fixed form that fills its whole width.
#pragma once

#include <span>
#include <string_view>

#include "messages/numbered_messages.hpp"

namespace xolner {

struct Catalogue_Entry {
    Message message;
    std::string_view text;
};

std::span<const Catalogue_Entry> message_catalogue();

/// What both catalogues do with a number that they do not hold: one line, which ends with `place`, and a fatal system
/// error.
void report_unknown_message(Xolner_Model_Information& XMI, int number, Delivery delivery, const char* place);

}  // namespace xolner
