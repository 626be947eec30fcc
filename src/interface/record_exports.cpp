// The exports through which the Save and Restore callbacks reach the save file; xolner.h documents them.
#include "platform/record_file.hpp"
#include "xolner.h"

using namespace xolner;

namespace {

constexpr int refused = 1;

// A null pointer passes only with a size of zero, so an empty record is legal. The sign test must
// come before the exports cast the size to std::size_t, where -1 would become a huge length.
bool is_buffer(const void* data, const int* size) {
    return size && *size >= 0 && (data || *size == 0);
}

}  // namespace

int XOI_CALL XOI_WRITE_RECORD(const int* unit, const void* data, const int* size) {
    Record_Writer* const file = unit ? Unit_Loan::writer(*unit) : nullptr;
    if (!file || !is_buffer(data, size)) return refused;
    return file->write({static_cast<const std::byte*>(data), static_cast<std::size_t>(*size)}) ? XOI_OK : refused;
}

int XOI_CALL XOI_READ_RECORD(const int* unit, void* data, const int* capacity, int* size) {
    Record_Reader* const file = unit ? Unit_Loan::reader(*unit) : nullptr;
    if (!file || !size || !is_buffer(data, capacity)) return refused;
    // Starts at zero and is copied out even when the read fails; refused arguments leave the
    // caller's size untouched.
    std::size_t length = 0;
    const Read_Result result = file->read({static_cast<std::byte*>(data), static_cast<std::size_t>(*capacity)}, length);
    *size = static_cast<int>(length);
    return result == Read_Result::ok ? XOI_OK : refused;
}
