// How faults in the caller's model are reported.
#pragma once

#include <string_view>

#include "messages/numbered_messages.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// The findings of one kind: a heading on the screen before the first, and a detail in the document for each.
class Findings {
public:
    Findings(Xolner_Model_Information& record, Message heading) : XMI(record), heading_(heading) {}

    /// The two numbers are shown as they are: pass them in the caller's numbering.
    void report(Message detail, int first, int second = 0);

    int count() const { return count_; }
    bool none() const { return count_ == 0; }

private:
    Xolner_Model_Information& XMI;
    Message heading_;
    int count_ = 0;
};

/// Tells ErrMsg about the entry at a position of JACE, until LFEMSG entries have been reported since
/// Derivative_Report_Count was cleared.
void report_jacobian_entry(Xolner_Model_Information& XMI, int row, int position, std::string_view text);

/// The headlines before the derivatives beyond their limit that one evaluation or check of the Jacobian reports. The
/// row that carries the objective is held to the true infinity, and every other row to RTMAXJ, which the options can
/// raise: each kind has its own headline, before the first entry of that kind, so that the limit it quotes is the one
/// that the entries below it passed. LSDOME tells that a headline has come in this optimization: where it is set on
/// entry, only the entries are reported.
class Derivative_Limit_Headlines {
public:
    /// `initial`: the check of the Jacobian that the input gives.
    Derivative_Limit_Headlines(Xolner_Model_Information& record, bool initial)
        : XMI(record), initial_(initial), due_(!record.LSDOME) {}

    /// Sends the headline of the row's kind if it is due, and then counts the entries from 0 again.
    void before_entry(int row);

private:
    Xolner_Model_Information& XMI;
    bool initial_;
    bool due_;
    bool objective_sent_ = false;
    bool other_sent_ = false;
};

/// The index that marks an element which a callback has not written.
inline int undefined_index(const Xolner_Model_Information& XMI) {
    return XMI.Base_Zero ? -2 : -1;
}

/// Whether an index in the caller's numbering names one of `count` items.
inline bool caller_index_in_range(const Xolner_Model_Information& XMI, int index, int count) {
    return XMI.Base_Zero ? index >= 0 && index < count : index >= 1 && index <= count;
}

/// Makes the first `count` indices, which have passed their checks, count from 1.
void convert_from_caller_base(const Xolner_Model_Information& XMI, View<int> indices, int count);

}  // namespace xolner
