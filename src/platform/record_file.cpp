/*
 * Writes and reads files of length-prefixed, checksummed records, and lends them to callbacks by
 * unit number. A writer collects its records in a file without a name or, failing that, in a
 * temporary one beside the target; commit() gives it a name if needed, closes it and renames it
 * over the target. Both writer and reader keep their first failure, after which they touch the
 * stream no more. Loans form a chain for each thread, linked through the loan objects themselves.
 */
#include "platform/record_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/text_file.hpp"

namespace xolner {
namespace {

// The innermost loan of this thread; the others hang from it through `outer_`.
thread_local const Unit_Loan* current_loan = nullptr;

constexpr std::uint32_t crc_polynomial = 0xEDB88320u;  // that of CRC-32, with its bits reversed

// Entry n is the effect of shifting byte n through eight single-bit steps, so that a checksum
// advances a byte at a time.
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < table.size(); ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? crc_polynomial : 0u);
        table[byte] = crc;
    }
    return table;
}();

constexpr int attempts = 1000;  // names tried beside the target

#ifdef _WIN32
constexpr int creation_flags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY | O_NOINHERIT;
constexpr int creation_mode = S_IREAD | S_IWRITE;

bool replace_file(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    const DWORD error = GetLastError();
    // fail() takes its code from errno, which MoveFileExA does not set.
    errno = error == ERROR_ACCESS_DENIED                                     ? EACCES
            : error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ENOENT
                                                                             : EIO;
    return false;
}
#else
// With O_EXCL an existing name fails with EEXIST instead of being opened, which create_named()
// relies on to move to the next name.
constexpr int creation_flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
constexpr int creation_mode = 0666;

bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}
#endif

/// The name beside the target that the attempt tries.
std::string temporary_name(const std::string& target, int attempt) {
    return target + ".tmp" + std::to_string(attempt);
}

}  // namespace

std::uint32_t record_checksum(std::span<const std::byte> record) {
    std::uint32_t crc = 0xFFFFFFFFu;
    const auto add = [&crc](std::span<const std::byte> bytes) {
        for (const std::byte byte : bytes) crc = (crc >> 8) ^ crc_table[(crc & 0xFF) ^ std::to_integer<unsigned>(byte)];
    };
    // The length goes in first, so a length altered in the file shows up as well as altered bytes
    // do.
    const auto length = static_cast<std::uint32_t>(record.size());
    add(std::as_bytes(std::span(&length, 1)));
    add(record);
    return ~crc;
}

// The name ends at its first NUL, as it does for the system. Otherwise the suffix of a temporary
// name would lie behind the NUL, and the name opened would be the target itself.
Record_Writer::Record_Writer(const std::string& target) : target_(target, 0, target.find('\0')) {
    if (!create_unnamed() && !create_named()) fail();
}

/// Only a new file will do: one that exists may be the caller's, or that of another solve.
bool Record_Writer::create_named() {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string name = temporary_name(target_, attempt);
        const int descriptor = ::open(name.c_str(), creation_flags, creation_mode);
        if (descriptor < 0 && errno == EEXIST) continue;
        if (descriptor < 0) return false;

        // Stored before fdopen, so that the destructor deletes the new file even if no stream can
        // be made for it.
        temporary_ = std::move(name);
        stream_ = ::fdopen(descriptor, "wb");
        if (!stream_) ::close(descriptor);
        return good_ = stream_ != nullptr;
    }
    return false;
}

/// A file in the target's folder that the system deletes when it is closed without a name.
bool Record_Writer::create_unnamed() {
#ifdef O_TMPFILE
    const std::size_t slash = target_.rfind('/');
    // "dir/out" gives "dir", "out" gives ".", and "/out" gives "/", since at least one character
    // is kept.
    const std::string folder = slash == std::string::npos ? "." : target_.substr(0, std::max<std::size_t>(slash, 1));
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, creation_mode);
    if (descriptor < 0) return false;
    stream_ = ::fdopen(descriptor, "wb");
    if (!stream_) ::close(descriptor);
    return unnamed_ = good_ = stream_ != nullptr;
#else
    return false;
#endif
}

/// Links the complete unnamed file under a new name beside the target.
bool Record_Writer::give_name() {
#ifdef O_TMPFILE
    const int descriptor = ::fileno(stream_);
    const std::string handle = "/proc/self/fd/" + std::to_string(descriptor);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string name = temporary_name(target_, attempt);
        int linked = ::linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        // The second way needs no /proc, but may need a privilege. Its errno then decides whether
        // the next name is tried.
        if (linked != 0 && errno != EEXIST) linked = ::linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            temporary_ = std::move(name);
            unnamed_ = false;
            return true;
        }
        if (errno != EEXIST) return false;
    }
#endif
    return false;
}

// Keeps the first error code, with EIO where errno holds none. It must run before another call can
// change errno.
bool Record_Writer::fail() {
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    good_ = false;
    return false;
}

// After a successful commit there is neither a stream nor a name left, so nothing is closed or
// deleted here.
Record_Writer::~Record_Writer() {
    if (stream_) std::fclose(stream_);
    if (!temporary_.empty()) std::remove(temporary_.c_str());
}

bool Record_Writer::write(std::span<const std::byte> record) {
    const auto write_bytes = [this](const void* source, std::size_t count) {
        return count == 0 || std::fwrite(source, 1, count, stream_) == count;
    };
    const auto length = static_cast<std::uint32_t>(record.size());
    const std::uint32_t crc = record_checksum(record);
    // `good_` is tested first, since the stream may be null without it. A record of 10 bytes takes
    // 4 + 10 + 4 = 18 in the file.
    if (good_ && !(write_bytes(&length, sizeof length) && write_bytes(record.data(), record.size()) &&
                   write_bytes(&crc, sizeof crc))) {
        fail();
    }
    return good_;
}

bool Record_Writer::commit() {
    if (!good_) return false;
    // From here on no write or second commit is accepted, whatever the outcome.
    good_ = false;
    // Flushed before it gets a name, so that buffered bytes that cannot be written are noticed
    // first.
    if (std::fflush(stream_) != 0 || (unnamed_ && !give_name())) return fail();
    // The stream is given up even if fclose fails, as it must not be closed twice.
    if (std::fclose(std::exchange(stream_, nullptr)) != 0 || !replace_file(temporary_, target_)) return fail();
    temporary_.clear();
    return true;
}

std::string Record_Writer::failure() const {
    return std::generic_category().message(error_);
}

Record_Reader::Record_Reader(const std::string& name) : stream_(open_regular_file(name)) {
    if (stream_) return;
    state_ = Read_Result::end_of_file;
    std::error_code error;
    not_regular_ = std::filesystem::exists(name, error) && !std::filesystem::is_regular_file(name, error);
}

Record_Reader::~Record_Reader() {
    if (stream_) std::fclose(stream_);
}

bool Record_Reader::read_bytes(void* destination, std::size_t count) {
    // The state is tested first: it keeps a null stream from being read, and makes a failure
    // final.
    if (state_ == Read_Result::ok && count > 0 && std::fread(destination, 1, count, stream_) != count) {
        state_ = std::ferror(stream_) ? Read_Result::damaged : Read_Result::end_of_file;
    }
    return state_ == Read_Result::ok;
}

Read_Result Record_Reader::read(std::span<std::byte> buffer, std::size_t& size) {
    size = 0;
    std::uint32_t length = 0;
    if (!read_bytes(&length, sizeof length)) return state_;
    // Checked before any byte of the record is read, so a wrong length cannot overrun the buffer.
    if (length > buffer.size()) return state_ = Read_Result::too_long;

    std::uint32_t crc = 0;
    if (!read_bytes(buffer.data(), length) || !read_bytes(&crc, sizeof crc)) return state_;
    if (crc != record_checksum(buffer.first(length))) return state_ = Read_Result::damaged;
    // Set only once the checksum agrees; after a failure `size` is 0, though the buffer may have
    // been overwritten.
    size = length;
    return Read_Result::ok;
}

Read_Result Record_Reader::read_exactly(std::span<std::byte> buffer) {
    std::size_t size = 0;
    const Read_Result result = read(buffer, size);
    if (result == Read_Result::too_long || (result == Read_Result::ok && size != buffer.size())) {
        state_ = Read_Result::damaged;
    }
    return state_;
}

Unit_Loan::Unit_Loan(int unit, Record_Writer* writer, Record_Reader* reader)
    : unit_(unit), writer_(writer), reader_(reader), outer_(std::exchange(current_loan, this)) {}

// Loans have to end in the reverse order of their making, and in the same thread.
Unit_Loan::~Unit_Loan() {
    current_loan = outer_;
}

Record_Writer* Unit_Loan::writer(int unit) {
    // Only the innermost loan counts: an outer one is hidden even if its unit differs. A loan of a
    // reader gives null here.
    return current_loan && current_loan->unit_ == unit ? current_loan->writer_ : nullptr;
}

Record_Reader* Unit_Loan::reader(int unit) {
    return current_loan && current_loan->unit_ == unit ? current_loan->reader_ : nullptr;
}

}  // namespace xolner
