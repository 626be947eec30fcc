#pragma once

namespace xolner {

/// The integers from `first` to `last`, fixed when the range is made.
struct Index_Range {
    struct Iterator {
        int index;
        int operator*() const { return index; }
        void operator++() { ++index; }
        bool operator!=(const Iterator& end) const { return index < end.index; }
    };

    Iterator begin() const { return {first}; }
    Iterator end() const { return {last + 1}; }
    bool contains(int index) const { return first <= index && index <= last; }

    int first;
    int last;
};

}  // namespace xolner
