// Services on whole vectors of the stack. Misuse is a fatal system error, as in core/vector_stack.hpp.
#pragma once

#include <cstdint>

#include "record/solver_record.hpp"

namespace xolner {

/// Copies one vector into another of the same type and length.
void Xorcop(Xolner_Model_Information& XMI, int from, int to);
/// Exchanges the contents of two vectors of the same type and length, by exchanging their places. No word moves.
void Xorswp(Xolner_Model_Information& XMI, int first, int second);

inline void Xorcop(Xolner_Model_Information& XMI, const Any_Vector& from, Any_Vector& to) {
    Xorcop(XMI, from.number(), to.number());
}
inline void Xorswp(Xolner_Model_Information& XMI, Any_Vector& first, Any_Vector& second) {
    Xorswp(XMI, first.number(), second.number());
}

/// A count for each type of vector.
struct Type_Counts {
    std::int64_t reals = 0;
    std::int64_t integers = 0;
    std::int64_t texts = 0;
};

/// The length that a group of new `vectors` of equal length can have, once `set_aside` elements are kept for others.
/// It is zero or negative when the free words do not suffice.
int Xorlft(Xolner_Model_Information& XMI, Type_Counts vectors, Type_Counts set_aside = {});

/// Writes the elements of a vector of any type to the document.
void print_contents(Xolner_Model_Information& XMI, const Any_Vector& vector);

enum class Dump { table, contents };

/// Writes the table of the stack to the document, and with Dump::contents every vector's elements too.
void Xordmp(Xolner_Model_Information& XMI, Dump what);

/// Removes the working vectors of a solve, and leaves those that hold the model.
void Xoreml(Xolner_Model_Information& XMI);

}  // namespace xolner
