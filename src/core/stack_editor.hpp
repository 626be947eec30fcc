// What the files of the memory manager share. Nothing outside core/ includes this.
#pragma once

#include <algorithm>
#include <cstdint>

#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// The only code that changes a vector's handle.
class Stack_Editor {
public:
    static void place(Xolner_Model_Information& XMI, Any_Vector& vector, int first_word) {
        vector.Vector_Base = (first_word - 1) * Items_Per_Word(vector.type());
        vector.storage_ = XMI.work_array + static_cast<std::size_t>(first_word - 1) * word_size;
    }

    // A vector that is defined, changes its length or takes over another's place holds other elements, so each of these
    // raises its version. A move keeps the elements, and so the version.

    static void set_length(Any_Vector& vector, int length) {
        vector.Vector_Length = length;
        ++vector.version_;
    }

    static void undefine(Xolner_Model_Information& XMI, Any_Vector& vector) {
        vector.Vector_Base = Any_Vector::undefined_base;
        vector.Vector_Length = -1;
        vector.storage_ = nullptr;
        XMI.Stack_Position[vector.number()] = 0;
    }

    /// Places the vector where another's elements lie, which it takes over.
    static void take_over(Xolner_Model_Information& XMI, Any_Vector& vector, int first_word) {
        place(XMI, vector, first_word);
        ++vector.version_;
    }
};

/// The word of the work array at which a vector starts.
inline int first_word(const Any_Vector& vector) {
    return vector.base() / Items_Per_Word(vector.type()) + 1;
}

/// The words that `length` elements of this vector take. A vector of length 0 still takes one.
inline std::int64_t words_for(const Any_Vector& vector, std::int64_t length) {
    const int items = Items_Per_Word(vector.type());
    return std::max<std::int64_t>(1, (length + items - 1) / items);
}

inline int free_words(const Xolner_Model_Information& XMI) {
    return XMI.Work_Length - XMI.First_Free + 1;
}

/// Blanks that align a second detail line with the text after " ** Systems Error **  ".
inline constexpr int detail_indent = 22;

/// Explains a misuse in the document and raises the fatal system error `number`.
template <class... Items>
void refuse(Xolner_Model_Information& XMI, int number, const Items&... detail) {
    to_document(XMI, Spacing::blank_before, detail...);
    Xosyse(XMI, number);
}

/// As `refuse`, with a detail of two lines.
inline void refuse_in_two_lines(Xolner_Model_Information& XMI, int number, const std::string& first,
                                const std::string& second) {
    to_document(XMI, Spacing::blank_before, first);
    to_document(XMI, Spacing::line, X(detail_indent), second);
    Xosyse(XMI, number);
}

}  // namespace xolner
