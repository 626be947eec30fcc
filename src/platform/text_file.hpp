// Reading a text file line by line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace xolner {

class Text_File {
public:
    /// False for a file that does not exist, cannot be read or is a directory.
    bool open(const std::string& name);
    void close() { stream_.reset(); }
    bool is_open() const { return stream_ != nullptr; }

    /// The next line without its LF or CR LF, cut to `width` characters; nothing at the end of the file or after a read
    /// error. The last line needs no terminator.
    std::optional<std::string> read_line(std::size_t width);

private:
    struct Closer {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };
    std::unique_ptr<std::FILE, Closer> stream_;
};

}  // namespace xolner
