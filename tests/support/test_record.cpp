/*
 * Sets up a solver record whose callbacks store messages and error reports in the owning
 * Test_Record. The record finds its way back through UsrMem, and log() flushes before a test
 * reads, so pending lines are seen too.
 */
#include "support/test_record.hpp"

#include <algorithm>

#include "core/vector_printers.hpp"
#include "messages/line_store.hpp"

namespace xolner::test {

void Message_Log::add_batch(int screen_count, int document_count, int message_count, const int* lengths,
                            const char* lines, int line_size) {
    for (int k = 0; k < std::max(screen_count, document_count); ++k) {
        const std::string line(lines + k * line_size, lengths[k]);
        if (k < screen_count) screen.push_back(line);
        if (k < document_count) document.push_back(line);
        if (k < message_count) messages.push_back(line);
    }
}

bool Message_Log::contains(std::string_view text) const {
    return std::any_of(document.begin(), document.end(),
                       [text](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::string Message_Log::text() const {
    std::string all;
    for (const std::string& line : document) all += line + '\n';
    return all;
}

Test_Record::Test_Record(int work_words) {
    XMI.slots.Message = on_message;
    XMI.slots.ErrMsg = on_errmsg;
    // The callbacks cast this pointer back, so the object must stay at its address while the
    // record is in use.
    XMI.slots.UsrMem = this;
    XMI.own_work_array.reset(new std::byte[static_cast<std::size_t>(work_words) * word_size]);
    XMI.work_array = XMI.own_work_array.get();
    XMI.Work_Length = work_words;
    XMI.Print_Width = 80;
    Xorini(XMI);
    Xoplay(XMI);
}

const Message_Log& Test_Record::log() {
    // The flush delivers pending lines through on_message into log_, so the reference returned
    // also shows lines that arrive later.
    Xomflu(XMI);
    return log_;
}

bool Test_Record::has_system_error(int number) {
    return log().contains(format_text(" **** System Error Number", I(5, number)));
}

int Test_Record::on_message(const int* screen_count, const int* document_count, const int* message_count,
                            const int* lengths, void* user_memory, const char* lines, int line_size) {
    auto& record = *static_cast<Test_Record*>(user_memory);
    // Lines are stored before the answer is given, so they are kept even when a test makes the
    // callback return an error.
    record.log_.add_batch(*screen_count, *document_count, *message_count, lengths, lines, line_size);
    return record.message_result;
}

int Test_Record::on_errmsg(const int* row, const int* column, const int* position, const int* length, void* user_memory,
                           const char* text, int) {
    auto& record = *static_cast<Test_Record*>(user_memory);
    record.error_reports.push_back({*row, *column, *position, std::string(text, *length)});
    return record.errmsg_result;
}

}  // namespace xolner::test
