/*
 * Counts a message by having a scratch record write it and then searching the log's document for
 * that same run of lines.
 */
#include "support/message_checks.hpp"

#include <algorithm>

namespace xolner::test {

int times_logged(const Message_Log& log, Message message, const Message_Parameters& parameters) {
    Test_Record record(/*work_words=*/1);
    Xonmsg(record.XMI, message, Delivery::document_flushed, parameters);
    const std::vector<std::string>& lines = record.log().document;

    int count = 0;
    // Ends where fewer lines remain than the message has, so the comparison cannot run past the
    // log; each starting line is tried.
    for (auto at = log.document.begin(); log.document.end() - at >= std::ssize(lines); ++at) {
        count += std::equal(lines.begin(), lines.end(), at);
    }
    return count;
}

testing::AssertionResult is_logged(const Message_Log& log, Message message, const Message_Parameters& parameters) {
    if (times_logged(log, message, parameters) > 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "Message " << static_cast<int>(message) << " is not in the log:\n"
                                       << log.text();
}

}  // namespace xolner::test
