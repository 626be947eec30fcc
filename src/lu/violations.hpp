#pragma once

#include "messages/line_store.hpp"

namespace xolner::lu {

/// Writes the lines of a consistency test to the document, and remembers that there were any.
class Violations {
public:
    explicit Violations(Xolner_Model_Information& record) : XMI(record) {}

    template <class... Items>
    void report(const Items&... items) {
        to_document(XMI, Spacing::line, items...);
        found_ = true;
    }
    /// Writes a heading, unless something has been reported already.
    template <class... Items>
    void open(const Items&... items) {
        if (!found_) report(items...);
    }
    bool found() const { return found_; }

private:
    Xolner_Model_Information& XMI;
    bool found_ = false;
};

}  // namespace xolner::lu
