// Range checks of words and vectors that come from outside the solve, such as those of a save file. Checks that share
// one flaw text report the first flaw found: every later test passes over in silence and answers false.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "record/solver_record.hpp"

namespace xolner {

/// The base of the checks of a restored state, which each layer makes of its own vectors.
class Range_Checks {
public:
    /// `first_flaw` receives the first flaw that any check sharing it finds; it stays empty while none does.
    Range_Checks(const Xolner_Model_Information& record, std::string& first_flaw)
        : XMI(record),
          n(record.LJNSTR),
          m(record.LJNROW),
          columns(record.LJNCOL),
          entries(record.LKJACE),
          structural_entries(Count{record.LKJACE} - record.LJNROW),
          flaw(first_flaw) {}

protected:
    using Count = std::int64_t;

    /// A vector's name without the blanks that pad it.
    static std::string name_of(const Any_Vector& vector) {
        const std::string_view name = vector.name();
        return std::string(name.substr(0, name.find_last_not_of(' ') + 1));
    }

    bool fail(std::string text) {
        if (flaw.empty()) flaw = std::move(text);
        return false;
    }

    /// Whether a word of the tables lies within [lowest, highest].
    bool word(std::string_view name, Count value, Count lowest, Count highest) {
        if (!flaw.empty()) return false;
        if (lowest <= value && value <= highest) return true;
        return fail(std::string(name) + " = " + std::to_string(value) + " is outside " + std::to_string(lowest) +
                    " to " + std::to_string(highest));
    }

    bool has_length(const Any_Vector& vector, Count length) {
        if (!flaw.empty()) return false;
        if (vector.length() == length) return true;
        return fail(name_of(vector) + " has " + std::to_string(vector.length()) + " elements where " +
                    std::to_string(length) + " are needed");
    }

    /// A vector that the solve uses whenever it exists.
    bool defined_with(const Any_Vector& vector, Count length) {
        return !vector.defined() || has_length(vector, length);
    }

    /// A vector that the solve uses without asking whether it exists.
    bool required(const Any_Vector& vector) {
        if (!flaw.empty()) return false;
        return vector.defined() || fail(name_of(vector) + " is missing");
    }
    bool required(const Any_Vector& vector, Count length) { return required(vector) && has_length(vector, length); }

    /// Whether elements first to last of an integer vector lie within [lowest, highest].
    bool elements_within(const Readable_Vector<int>& vector, Count lowest, Count highest, int first = 1,
                         int last = std::numeric_limits<int>::max()) {
        if (!flaw.empty()) return false;
        if (!vector.defined()) return true;
        first = std::max(first, 1);
        last = std::min(last, vector.length());
        for (int k = first; k <= last; ++k) {
            const int value = vector(k);
            if (value < lowest || value > highest) {
                return fail("Element " + std::to_string(k) + " of " + name_of(vector) + ", " + std::to_string(value) +
                            ", is outside " + std::to_string(lowest) + " to " + std::to_string(highest));
            }
        }
        return true;
    }

    /// Whether a vector of count + 1 starts runs from `first` to `end` without going back.
    bool starts(const Readable_Vector<int>& vector, int count, Count first, Count end) {
        if (!required(vector, Count{count} + 1)) return false;
        if (vector(1) != first || vector(count + 1) != end) {
            return fail("The starts in " + name_of(vector) + " do not run from " + std::to_string(first) + " to " +
                        std::to_string(end));
        }
        for (int k = 1; k <= count; ++k) {
            if (vector(k + 1) < vector(k)) {
                return fail("Start " + std::to_string(k + 1) + " of " + name_of(vector) +
                            " lies before the one it follows");
            }
        }
        return true;
    }

    /// Whether every vector of a group has the length of the first, which exists.
    bool same_lengths(std::initializer_list<const Any_Vector*> group) {
        const Any_Vector& first = **group.begin();
        if (!required(first)) return false;
        return std::all_of(group.begin(), group.end(),
                           [&](const Any_Vector* v) { return required(*v, first.length()); });
    }

    const Xolner_Model_Information& XMI;
    const Count n, m, columns, entries, structural_entries;

private:
    std::string& flaw;
};

}  // namespace xolner
