// A solver record for testing one layer on its own, without a model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/vector_stack.hpp"
#include "record/solver_record.hpp"

namespace xolner::test {

/// Keeps what the Message callback is handed, as the three streams that a caller sees.
struct Message_Log {
    std::vector<std::string> screen;
    std::vector<std::string> document;
    std::vector<std::string> messages;

    void add_batch(int screen_count, int document_count, int message_count, const int* lengths, const char* lines,
                   int line_size);
    /// Whether a line of the document contains `text`.
    bool contains(std::string_view text) const;
    /// The whole document, for the report of a failed test.
    std::string text() const;
};

/// A record with a work array, an initialised memory manager, and Message and ErrMsg callbacks that keep what they are
/// told. The control cells are all zero until the test sets them or stores the defaults.
class Test_Record {
public:
    struct Error_Report {
        int row;
        int column;
        int position;
        std::string text;
        bool operator==(const Error_Report&) const = default;
    };

    explicit Test_Record(int work_words = 100'000);

    /// The lines so far, the pending ones included.
    const Message_Log& log();
    /// Whether system error `number` has been reported.
    bool has_system_error(int number);

    /// Defines a vector with these elements.
    template <class T>
    void define(Vector<T>& vector, const std::vector<std::type_identity_t<T>>& elements) {
        Xordef(XMI, vector, static_cast<int>(elements.size()));
        for (int k = 1; k <= vector.length(); ++k) vector(k) = elements[k - 1];
    }
    template <class T>
    void define(Watched_Vector<T>& vector, const std::vector<std::type_identity_t<T>>& elements) {
        Xordef(XMI, vector, static_cast<int>(elements.size()));
        const View<T> written = vector.write();
        for (int k = 1; k <= written.length(); ++k) written(k) = elements[k - 1];
    }

    Xolner_Model_Information XMI;
    std::vector<Error_Report> error_reports;
    int message_result = 0;  // what the two callbacks answer
    int errmsg_result = 0;

private:
    static int XOI_CALL on_message(const int* screen_count, const int* document_count, const int* message_count,
                                   const int* lengths, void* user_memory, const char* lines, int line_size);
    static int XOI_CALL on_errmsg(const int* row, const int* column, const int* position, const int* length,
                                  void* user_memory, const char* text, int text_size);

    Message_Log log_;
};

/// A copy of a vector's elements, to compare.
template <class T>
std::vector<T> elements_of(const Readable_Vector<T>& vector) {
    const View<const T> view = vector.view();
    return {view.begin(), view.end()};
}

}  // namespace xolner::test
