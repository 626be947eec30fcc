// Reading a text file line by line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace xolner {

/// Opens a regular file for reading in binary mode; nothing for a file that does not exist, cannot be read or is not a
/// regular file, such as a directory, a device or a FIFO. The open never waits.
std::FILE* open_regular_file(const std::string& name);

/// Reads at most a given number of bytes, so that a file that grows as it is read cannot hold up its reader.
class Text_File {
public:
    /// False for a file that does not exist, cannot be read or is not a regular file, such as a directory, a device
    /// or a FIFO. The open never waits.
    bool open(const std::string& name, std::size_t most_bytes);
    void close() { stream_.reset(); }
    bool is_open() const { return stream_ != nullptr; }

    /// The next line without its LF, CR LF or CR, cut to `width` characters; nothing at the end of the file, after a
    /// read error, or once the file has turned out to be longer than its bound. The last line needs no terminator, and
    /// a UTF-8 byte-order mark at the head of the file is no part of the first line.
    std::optional<std::string> read_line(std::size_t width);

    /// Whether there was more in the file than the bound allows.
    bool too_large() const { return too_large_; }

private:
    /// EOF at the end of the file, and at the first byte beyond the bound.
    int next_character();
    /// Reads the next character if it is `expected`, and leaves it unread otherwise.
    bool take(int expected);
    void skip_byte_order_mark();

    std::size_t bytes_left_ = 0;
    bool too_large_ = false;

    struct Closer {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };
    std::unique_ptr<std::FILE, Closer> stream_;
};

}  // namespace xolner
