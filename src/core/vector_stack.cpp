#include "core/vector_stack.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/stack_editor.hpp"
#include "core/vector_services.hpp"

namespace xolner {
namespace {

constexpr std::int64_t largest_int = std::numeric_limits<int>::max();
constexpr int marked_for_removal = 1;
constexpr int kept_integers = 850;  // the length of VIS

// System errors.
constexpr int bad_change = 1303;
constexpr int negative_length = 1305;
constexpr int bad_number = 1306;
constexpr int defined_twice = 1307;
constexpr int bad_removal = 1308;  // also a definition while marks are pending

Any_Vector& vector_at(Xolner_Model_Information& XMI, int position) {
    return XMI.vector(XMI.stack[position].Stack_Vector);
}

template <class T>
void fill_from(Any_Vector& vector, int first, T value) {
    T* const elements = reinterpret_cast<T*>(vector.bytes_to_write());
    std::fill(elements + (first - 1), elements + vector.length(), value);
}

/// In the checked build, makes the elements from `first` on useless, so that reading one before it is set shows.
void poison(Any_Vector& vector, int first) {
    if (!checked_build || first > vector.length()) return;
    switch (vector.type()) {
        case Item_Type::Real: fill_from(vector, first, std::numeric_limits<double>::quiet_NaN()); break;
        case Item_Type::Integer: fill_from(vector, first, std::numeric_limits<int>::min()); break;
        case Item_Type::Text: fill_from(vector, first, Text_Item{'?', '?', '?', '?', '?', '?', '?', '?'}); break;
    }
}

void take_words(Xolner_Model_Information& XMI, int words) {
    XMI.First_Free += words;
    XMI.Work_In_Use += words;
    XMI.Work_Max_Used = std::max(XMI.Work_Max_Used, XMI.Work_In_Use);
}

void give_back_words(Xolner_Model_Information& XMI, int words) {
    XMI.First_Free -= words;
    XMI.Work_In_Use -= words;
}

/// Copies `count` words from word `from` to word `to`. The two stretches may overlap.
void Xormov(int from, int to, int count, std::byte* work_array) {
    if (count <= 0) return;
    const auto word = [work_array](int k) { return work_array + static_cast<std::size_t>(k - 1) * word_size; };
    std::memmove(word(to), word(from), static_cast<std::size_t>(count) * word_size);
}

/// Moves a vector, with the contents of its first `words` words, up by `shift` words.
void slide(Xolner_Model_Information& XMI, Any_Vector& vector, int words, int shift) {
    const int from = first_word(vector);
    Xormov(from, from + shift, words, XMI.work_array);
    Stack_Editor::place(XMI, vector, from + shift);
}

/// The point at which a full work array could grow. It never does, because the caller may own it.
void Xorgrw(Xolner_Model_Information& XMI) {
    if (XMI.LOXORP >= 1) {
        to_document(XMI, Spacing::blank_before, "Length of work space changed from", I(8, XMI.Reported_Length), " to",
                    I(8, XMI.Reported_Length), " words.");
    }
}

void trace_use(Xolner_Model_Information& XMI, int indent) {
    to_document(XMI, Spacing::line, X(indent), "Words in use=", I(9, XMI.Work_In_Use),
                " and Max used=", I(9, XMI.Work_Max_Used));
}

void trace_move(Xolner_Model_Information& XMI, const Any_Vector& vector, int length, int shift) {
    if (XMI.LOXORP < 2) return;
    to_document(XMI, Spacing::line, "Xorupd: Vector ", vector.name(), " with length", I(8, length),
                shift > 0 ? " is moved up by" : " is moved down by", I(8, std::abs(shift)), " words.");
}

/// Gives the vector at `position` its marked length, and returns the words that it gains.
int resize(Xolner_Model_Information& XMI, int position) {
    Stack_Entry& entry = XMI.stack[position];
    Any_Vector& vector = vector_at(XMI, position);
    const int length = vector.length() + entry.Stack_Change;
    const int words = static_cast<int>(words_for(vector, length));
    if (XMI.LOXORP >= 2) {
        const bool grows = entry.Stack_Change > 0;
        to_document(XMI, Spacing::line, "Xorupd: Vector ", vector.name(), " with length", I(8, vector.length()), " = ",
                    I(8, entry.words), " words");
        to_document(XMI, Spacing::line, X(grows ? 9 : 12), grows ? "is increased to length" : "is reduced to length",
                    I(8, length), " = ", I(8, words), " words.");
    }
    const int gained = words - entry.words;
    Stack_Editor::set_length(vector, length);
    entry.words = words;
    entry.Stack_Change = 0;
    return gained;
}

// The three passes of Xorupd. Each returns the number of words that it moved.

int carry_out_removals(Xolner_Model_Information& XMI) {
    int moved = 0;
    int freed = 0;
    int removed = 0;
    for (int position = 1; position <= XMI.Stack_Top; ++position) {
        const Stack_Entry entry = XMI.stack[position];
        Any_Vector& vector = vector_at(XMI, position);
        if (entry.Stack_Change == marked_for_removal) {
            if (XMI.LOXORP >= 2) {
                to_document(XMI, Spacing::line, "Xorupd: Vector ", vector.name(), " with length", I(8, vector.length()),
                            " = ", I(8, entry.words), " words is removed.");
            }
            Stack_Editor::undefine(XMI, vector);
            freed += entry.words;
            ++removed;
        } else if (removed > 0) {
            trace_move(XMI, vector, vector.length(), -freed);
            slide(XMI, vector, entry.words, -freed);
            moved += entry.words;
            XMI.stack[position - removed] = entry;
            XMI.Stack_Position[vector.number()] = position - removed;
        }
    }
    XMI.Stack_Top -= removed;
    XMI.Pending_Removals = 0;
    give_back_words(XMI, freed);
    if (XMI.LOXORP >= 2) {
        to_document(XMI, Spacing::line, "Xorupd: Removing vectors. ", I(8, freed), " words of memory recovered.");
    }
    return moved;
}

/// Works from the top down, so that no move overwrites words that have yet to move.
int carry_out_increases(Xolner_Model_Information& XMI, int needed) {
    take_words(XMI, needed);
    if (XMI.LOXORP >= 2) trace_use(XMI, /*indent=*/8);

    int moved = 0;
    int shift = needed;
    for (int position = XMI.Stack_Top; position >= 1; --position) {
        Any_Vector& vector = vector_at(XMI, position);
        const int old_length = vector.length();
        const int old_words = XMI.stack[position].words;
        if (XMI.stack[position].Stack_Change != 0) shift -= resize(XMI, position);
        if (shift != 0) {
            trace_move(XMI, vector, old_length, shift);
            slide(XMI, vector, old_words, shift);
            moved += old_words;
        }
        poison(vector, old_length + 1);
    }
    return moved;
}

int carry_out_decreases(Xolner_Model_Information& XMI) {
    int moved = 0;
    int freed = 0;
    for (int position = 1; position <= XMI.Stack_Top; ++position) {
        const Stack_Entry& entry = XMI.stack[position];
        Any_Vector& vector = vector_at(XMI, position);
        if (freed != 0) {
            const int new_length = vector.length() + entry.Stack_Change;
            const int words = std::min(entry.words, static_cast<int>(words_for(vector, new_length)));
            trace_move(XMI, vector, new_length, -freed);
            slide(XMI, vector, words, -freed);
            moved += words;
        }
        if (entry.Stack_Change != 0) freed -= resize(XMI, position);
    }
    give_back_words(XMI, freed);
    if (XMI.LOXORP >= 2) {
        to_document(XMI, Spacing::line, "Xorupd: Decreasing vectors. ", I(8, freed), " words of memory recovered.");
    }
    return moved;
}

/// The extra words that the marked increases take; more than any work array has if a length would overflow.
std::int64_t words_for_increases(Xolner_Model_Information& XMI) {
    std::int64_t needed = 0;
    for (int position = 1; position <= XMI.Stack_Top; ++position) {
        const Stack_Entry& entry = XMI.stack[position];
        if (entry.Stack_Change == 0) continue;
        const Any_Vector& vector = vector_at(XMI, position);
        const std::int64_t length = std::int64_t{vector.length()} + entry.Stack_Change;
        needed += length > largest_int ? length : words_for(vector, length) - entry.words;
    }
    if (XMI.LOXORP >= 2) {
        to_document(XMI, Spacing::line, "Xorupd: Increasing vectors. Extra memory needed is", I(8, needed), " words.");
    }
    return needed;
}

void drop_increases(Xolner_Model_Information& XMI) {
    Xorgrw(XMI);
    XMI.LSSPAC = false;
    if (XMI.LOXORP >= 1) {
        to_document(XMI, Spacing::line,
                    "Xorupd: Vectors were not increased because of insufficient memory. Lifree=", I(8, XMI.First_Free));
    }
    for (int position = 1; position <= XMI.Stack_Top; ++position) XMI.stack[position].Stack_Change = 0;
}

// These three test a request. They raise the system error for one that is inconsistent, and then return false.

bool may_define(Xolner_Model_Information& XMI, int number, std::int64_t length) {
    if (!is_vector_number(number)) {
        refuse(XMI, bad_number,
               " ** Systems Error **  The vector number in Xordef is out of range: Lnvec=", I(8, number));
    } else if (const Any_Vector& vector = XMI.vector(number); length < 0) {
        refuse(XMI, negative_length, " ** Systems Error **  The length of ", vector.name(), " is negative in Xordef.");
    } else if (vector.defined()) {
        refuse(XMI, defined_twice, " ** Systems Error **  Vector ", vector.name(), " is already defined with length",
               I(8, vector.length()));
    } else if (XMI.Remvng || XMI.Incsng || XMI.Decsng) {
        refuse(XMI, bad_removal, " ** Systems Error **  At vector ", vector.name(),
               " in Xordef: Other memory activities are in progress.");
    } else {
        return true;
    }
    return false;
}

bool may_change(Xolner_Model_Information& XMI, int number, std::int64_t change) {
    if (!is_vector_number(number)) {
        refuse(XMI, bad_change, " ** Systems Error **  The first arguments of Xorcha was Lnvec=", I(6, number));
        return false;
    }
    const Any_Vector& vector = XMI.vector(number);
    const int position = XMI.Stack_Position[number];
    const auto detail = [&vector](const char* fault) {
        return format_text(" ** Systems Error **  Vector ", vector.name(), fault);
    };
    if (position == 0) {
        refuse(XMI, bad_change, detail(" is changed in Xorcha but is not on the stack."));
    } else if (XMI.stack[position].Stack_Change != 0) {
        refuse(XMI, bad_change, detail(" is changed in Xorcha but it is already marked for change."));
    } else if (!vector.defined()) {
        refuse(XMI, bad_change, detail(" is changed in Xorcha before it is defined in Xordef."));
    } else if (vector.length() + change < 0) {
        refuse_in_two_lines(XMI, bad_change, detail(" is changed to a negative length."),
                            format_text("Old length=", I(7, vector.length()), " and change=", I(7, change)));
    } else if (XMI.Remvng) {
        refuse(XMI, bad_change, detail(" is changed before Xorrem is finished."));
    } else if (change > 0 && XMI.Decsng) {
        refuse(XMI, bad_change, detail(" is increased while other vectors are decreased."));
    } else if (change < 0 && XMI.Incsng) {
        refuse(XMI, bad_change, detail(" is decreased while other vectors are increased."));
    } else {
        return true;
    }
    return false;
}

bool may_remove(Xolner_Model_Information& XMI, int number, bool must_exist) {
    if (!is_vector_number(number)) {
        refuse(XMI, bad_removal, " ** Systems Error **  The vector number in Xorrem was Lnvec=", I(8, number));
    } else if (const Any_Vector& vector = XMI.vector(number); !vector.defined()) {
        if (must_exist) {
            refuse(XMI, bad_removal, " ** Systems Error **  Xorrem call for undefined vector ", vector.name());
        } else if (XMI.LOXORP >= 1) {
            to_document(XMI, Spacing::line, vector.name(), " should be removed but was not allocated.");
        }
    } else if (XMI.Incsng || XMI.Decsng) {
        refuse_in_two_lines(XMI, bad_removal, " ** Systems Error **  Xorrem called before Xorcha calls were finished.",
                            format_text("Vector = ", vector.name()));
    } else if (XMI.Stack_Position[number] == 0) {
        refuse(XMI, bad_removal, " ** Systems Error **  The vector ", vector.name(), " was not marked on the stack.");
    } else if (XMI.stack[XMI.Stack_Position[number]].Stack_Change != 0) {
        refuse(XMI, bad_removal, " ** Systems Error **  The vector ", vector.name(), " is already marked for removal.");
    } else {
        return true;
    }
    return false;
}

}  // namespace

void Xorini(Xolner_Model_Information& XMI, bool keep, bool restart) {
    XMI.Work_Base = 0;
    XMI.Reported_Length = XMI.Work_Length;
    XMI.LSSPAC = true;
    if (!restart) {
        XMI.First_Free = 1;
        XMI.Stack_Top = 0;
        for (int number = 1; number <= vector_count; ++number) Stack_Editor::undefine(XMI, XMI.vector(number));
    }
    XMI.Work_In_Use = XMI.Work_Max_Used = XMI.First_Free - 1;
    XMI.Pending_Removals = 0;
    XMI.Remvng = XMI.Incsng = XMI.Decsng = false;

    if (XMI.LOXORP >= 1) {
        to_document(XMI, Spacing::blank_before, "Length of work space initialized to", I(8, XMI.Reported_Length),
                    " words starting at", I(8, XMI.First_Free));
        to_document(XMI, Spacing::line, "Request was", F(9, 0, XMI.Work_Size_Estimate), " words. Minimum was",
                    F(9, 0, XMI.Work_Size_Minimum), " words.");
    }
    if (keep && !restart) {
        Xordef(XMI, XMI.VIS, kept_integers);
        if (XMI.Termination_Code == 0) Xordef(XMI, XMI.VRL, real_table_size);
    }
}

void Xordef(Xolner_Model_Information& XMI, int number, std::int64_t length) {
    if (!may_define(XMI, number, length)) return;

    Any_Vector& vector = XMI.vector(number);
    const int position = ++XMI.Stack_Top;
    XMI.stack[position] = {.Stack_Vector = number};
    XMI.Stack_Position[number] = position;
    Stack_Editor::place(XMI, vector, XMI.First_Free);

    const std::int64_t words = words_for(vector, length);
    if (length > largest_int || words > free_words(XMI)) {
        Xorgrw(XMI);
        XMI.LSSPAC = false;
        Stack_Editor::set_length(vector, 0);
        if (XMI.LOXORP >= 1) {
            to_document(XMI, Spacing::line, vector.name(), " was not defined with length", I(8, length),
                        " because of insufficient memory. lifree=", I(8, XMI.First_Free));
        }
        return;
    }

    Stack_Editor::set_length(vector, static_cast<int>(length));
    XMI.stack[position].words = static_cast<int>(words);
    take_words(XMI, static_cast<int>(words));
    poison(vector, 1);
    if (XMI.LOXORP >= 1) {
        to_document(XMI, Spacing::line, vector.name(), " defined as #", I(3, position), " with length", I(8, length),
                    " elements and base pointer", I(9, vector.base()));
        trace_use(XMI, /*indent=*/6);
    }
}

void Xorcha(Xolner_Model_Information& XMI, int number, std::int64_t change) {
    if (!may_change(XMI, number, change) || change == 0) return;

    const int position = XMI.Stack_Position[number];
    if (change > 0) {
        XMI.Incsng = true;
    } else {
        XMI.Decsng = true;
    }
    XMI.stack[position].Stack_Change = static_cast<int>(std::min(change, largest_int));
    if (XMI.LOXORP >= 1) {
        to_document(XMI, Spacing::line, "Xorcha: Vector ", Vector_Name(number), " (#", I(3, position),
                    change > 0 ? " on stack) will be increased by" : " on stack) will be decreased by",
                    I(8, std::abs(change)), " elements.");
    }
}

void Xorrem(Xolner_Model_Information& XMI, int number, bool must_exist) {
    if (!may_remove(XMI, number, must_exist)) return;

    Any_Vector& vector = XMI.vector(number);
    const int position = XMI.Stack_Position[number];
    XMI.Remvng = true;
    if (position == XMI.Stack_Top) {
        const int words = XMI.stack[position].words;
        if (XMI.LOXORP >= 1) {
            to_document(XMI, Spacing::line, vector.name(), " has been removed from top of stack. Length was",
                        I(8, vector.length()), " = ", I(8, words), " words.");
        }
        Stack_Editor::undefine(XMI, vector);
        --XMI.Stack_Top;
        give_back_words(XMI, words);
    } else {
        XMI.stack[position].Stack_Change = marked_for_removal;
        ++XMI.Pending_Removals;
        if (XMI.LOXORP >= 1) {
            to_document(XMI, Spacing::line, vector.name(), " will be removed. Length was", I(8, vector.length()),
                        " Stack=", I(3, position), " of", I(3, XMI.Stack_Top));
        }
    }
}

void Xorupd(Xolner_Model_Information& XMI) {
    int moved = 0;
    if (XMI.Remvng) {
        XMI.Remvng = false;
        if (XMI.Pending_Removals == 0) {
            if (XMI.LOXORP >= 2) to_document(XMI, Spacing::line, " Xorupd: Nothing to remove.");
            return;
        }
        moved = carry_out_removals(XMI);
    } else if (XMI.Incsng) {
        XMI.Incsng = false;
        const std::int64_t needed = words_for_increases(XMI);
        if (needed > free_words(XMI)) return drop_increases(XMI);
        moved = carry_out_increases(XMI, static_cast<int>(needed));
    } else if (XMI.Decsng) {
        XMI.Decsng = false;
        moved = carry_out_decreases(XMI);
    } else if (XMI.LOXORP >= 2) {
        to_document(XMI, Spacing::line, "Xorupd called and neither of Remvng, Incsng, or Decsng are .true.");
    }

    XMI.Words_Moved = static_cast<int>(std::min(std::int64_t{XMI.Words_Moved} + moved, largest_int));
    if (XMI.LOXORP >= 2) {
        to_document(XMI, Spacing::line, "Xorupd: Total number of words moved =", I(8, moved),
                    ". Accumulated words =", I(9, XMI.Words_Moved));
    }
    if (XMI.LOXORP >= 3) Xordmp(XMI, XMI.LOXORP == 3 ? Dump::table : Dump::contents);
}

void Temporary_Vectors::define(Any_Vector& vector, std::int64_t length) {
    const bool was_defined = vector.defined();
    Xordef(XMI, vector, length);
    if (was_defined || !vector.defined()) return;  // refused, so it is not ours to remove

    // A vector that its user removed and now defines again is listed once, in its new place.
    const auto number = static_cast<std::uint8_t>(vector.number());
    count_ = static_cast<int>(std::remove(numbers_.begin(), numbers_.begin() + count_, number) - numbers_.begin());
    numbers_[count_++] = number;
}

void Temporary_Vectors::remove() {
    bool removed_any = false;
    while (count_ > 0) {
        Any_Vector& vector = XMI.vector(numbers_[--count_]);
        if (!vector.defined()) continue;
        Xorrem(XMI, vector);
        removed_any = true;
    }
    if (removed_any) Xorupd(XMI);
}

}  // namespace xolner
