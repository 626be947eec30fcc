// Sequential files of binary records. Each record is a 32-bit length, that many bytes, and a CRC-32 of both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace xolner {

/// The CRC-32 that follows a record.
std::uint32_t record_checksum(std::span<const std::byte> record);

/// Writes a file beside its target and then renames it, so that the target is never left half written. Where the system
/// allows, the file has no name until it is complete, so that a writer that is killed leaves nothing behind.
class Record_Writer {
public:
    explicit Record_Writer(const std::string& target);
    Record_Writer(const Record_Writer&) = delete;
    Record_Writer& operator=(const Record_Writer&) = delete;
    /// Deletes a file that was not committed.
    ~Record_Writer();

    /// Whether the file was created and every write has succeeded.
    bool good() const { return good_; }
    /// Appends a record. Returns good().
    bool write(std::span<const std::byte> record);
    /// Closes the file and, if all is well, puts it in the place of the target.
    [[nodiscard]] bool commit();
    /// Why the file could not be created, written or put in place: the system's words for its first failure.
    std::string failure() const;

private:
    bool create_named();
    bool create_unnamed();
    bool give_name();
    bool fail();

    std::string target_;
    std::string temporary_;  // empty when there is no named file to delete
    std::FILE* stream_ = nullptr;
    bool good_ = false;
    bool unnamed_ = false;  // the file has no name yet
    int error_ = 0;         // the system's code of the first failure
};

/// A file that ends within a record, or could not be opened, counts as `end_of_file`.
enum class Read_Result { ok, end_of_file, damaged, too_long };

/// Reads the records of a file in turn, and verifies their checksums.
class Record_Reader {
public:
    explicit Record_Reader(const std::string& name);
    Record_Reader(const Record_Reader&) = delete;
    Record_Reader& operator=(const Record_Reader&) = delete;
    ~Record_Reader();

    bool is_open() const { return stream_ != nullptr; }
    /// Whether the name is that of something other than a regular file, such as a directory, a device or a FIFO, which
    /// is not opened: it holds no records, and a FIFO would hold up the open until something writes to it.
    bool names_no_regular_file() const { return not_regular_; }
    /// Reads the next record into the front of `buffer`, and its length into `size`. A failure is final: every later
    /// read gives the same result.
    [[nodiscard]] Read_Result read(std::span<std::byte> buffer, std::size_t& size);
    /// Reads a record that has to fill `buffer`: one of any other length is damaged.
    [[nodiscard]] Read_Result read_exactly(std::span<std::byte> buffer);

private:
    bool read_bytes(void* destination, std::size_t count);

    std::FILE* stream_;
    Read_Result state_ = Read_Result::ok;
    bool not_regular_ = false;
};

/// For its lifetime, lets callbacks in this thread reach a file by a unit number. Loans nest, since a callback may run
/// a solve of its own.
class Unit_Loan {
public:
    Unit_Loan(int unit, Record_Writer& writer) : Unit_Loan(unit, &writer, nullptr) {}
    Unit_Loan(int unit, Record_Reader& reader) : Unit_Loan(unit, nullptr, &reader) {}
    Unit_Loan(const Unit_Loan&) = delete;
    Unit_Loan& operator=(const Unit_Loan&) = delete;
    ~Unit_Loan();

    // The file that is lent under this number, or null.
    static Record_Writer* writer(int unit);
    static Record_Reader* reader(int unit);

private:
    Unit_Loan(int unit, Record_Writer* writer, Record_Reader* reader);

    int unit_;
    Record_Writer* writer_;
    Record_Reader* reader_;
    const Unit_Loan* outer_;
};

}  // namespace xolner
