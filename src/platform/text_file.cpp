#include "platform/text_file.hpp"

namespace xolner {

bool Text_File::open(const std::string& name, std::size_t most_bytes) {
    bytes_left_ = most_bytes;
    too_large_ = false;
    stream_.reset(std::fopen(name.c_str(), "rb"));
    if (!is_open()) return false;

    // Some systems open a directory and refuse only to read it.
    const int first = std::getc(stream_.get());
    if (std::ferror(stream_.get())) {
        close();
    } else if (first != EOF) {
        std::ungetc(first, stream_.get());
    }
    return is_open();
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

std::optional<std::string> Text_File::read_line(std::size_t width) {
    if (!is_open() || too_large_ || std::ferror(stream_.get())) return std::nullopt;
    int character = next_character();
    if (character == EOF) return std::nullopt;

    // One character more than the width tells a CR that ends the line from one in its last column.
    std::string line;
    for (; character != EOF && character != '\n'; character = next_character()) {
        if (line.size() <= width) line += static_cast<char>(character);
    }
    if (too_large_) return std::nullopt;
    if (line.size() > width || line.ends_with('\r')) line.pop_back();
    return line;
}

}  // namespace xolner
