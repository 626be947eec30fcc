#include "platform/text_file.hpp"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace xolner {

#ifdef _WIN32
std::FILE* open_regular_file(const std::string& name) {
    std::FILE* stream = std::fopen(name.c_str(), "rb");
    if (!stream) return nullptr;
    struct _stat64 status;
    if (_fstat64(_fileno(stream), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG) return stream;
    std::fclose(stream);
    return nullptr;
}
#else
/// The open does not wait, as it would for a FIFO that nothing writes to; reads wait as usual.
std::FILE* open_regular_file(const std::string& name) {
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat status;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && flags >= 0 &&
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        if (std::FILE* stream = ::fdopen(descriptor, "rb")) return stream;
    }
    ::close(descriptor);
    return nullptr;
}
#endif

namespace {

/// What some editors write at the head of a file in UTF-8: it belongs to no line.
constexpr unsigned char byte_order_mark[] = {0xEF, 0xBB, 0xBF};

}  // namespace

// Only a regular file is taken: a directory, a device or a FIFO holds no text to read, and reading one could wait or go
// on for ever.
bool Text_File::open(const std::string& name, std::size_t most_bytes) {
    bytes_left_ = most_bytes;
    too_large_ = false;
    stream_.reset(open_regular_file(name));
    if (is_open()) skip_byte_order_mark();
    return is_open();
}

void Text_File::skip_byte_order_mark() {
    unsigned char head[sizeof byte_order_mark];
    const std::size_t read = std::fread(head, 1, sizeof head, stream_.get());
    if (read == sizeof head && std::equal(head, head + read, byte_order_mark) && bytes_left_ >= read) {
        bytes_left_ -= read;
    } else {
        std::rewind(stream_.get());  // a regular file can be read again from its start
    }
}

int Text_File::next_character() {
    const int character = std::getc(stream_.get());
    if (character == EOF) return EOF;
    if (bytes_left_ == 0) {
        too_large_ = true;
        return EOF;
    }
    --bytes_left_;
    return character;
}

bool Text_File::take(int expected) {
    const int character = next_character();
    if (character == expected || character == EOF) return character == expected;
    std::ungetc(character, stream_.get());
    ++bytes_left_;
    return false;
}

// A line ends at LF, at CR LF or at a CR alone, as editors on different systems write them.
std::optional<std::string> Text_File::read_line(std::size_t width) {
    if (!is_open() || too_large_ || std::ferror(stream_.get())) return std::nullopt;
    int character = next_character();
    if (character == EOF) return std::nullopt;

    std::string line;
    for (; character != EOF && character != '\n' && character != '\r'; character = next_character()) {
        if (line.size() < width) line += static_cast<char>(character);
    }
    if (character == '\r') take('\n');
    if (too_large_) return std::nullopt;
    return line;
}

}  // namespace xolner
