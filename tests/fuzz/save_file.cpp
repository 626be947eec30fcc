// Any bytes as the save file: once as they are, and once with new checksums, which lets changes reach the checks of
// what the records hold. A file that is not the library's own may be refused, or it may hold a state that a solve can
// go on from; either way the solve must end in good order and report a point of the caller's sizes.
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "fuzz/fuzz_target.hpp"
#include "platform/record_file.hpp"
#include "support/scratch_file.hpp"
#include "support/varied_problems.hpp"

using namespace xolner;
using namespace xolner::test;

namespace {

const Classic_Problem& problem() {
    static const Classic_Problem first = varied_problems().front();
    return first;
}

std::string contents_of(const Scratch_File& file) {
    std::ifstream stream(file.name, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

/// A file saved in the middle of a solve, without records of the caller.
const std::string& genuine_file() {
    static const std::string bytes = [] {
        const Scratch_File file("");
        Model model = problem().model;
        model.save_file = file.name;
        model.options_file = "LFITER 8\nINPUT\nOPTIMIZE\nSAVE\nEXIT";
        solve(model);
        return contents_of(file);
    }();
    return bytes;
}

std::string with_new_checksums(std::string bytes) {
    constexpr std::size_t word = sizeof(std::uint32_t);
    for (std::size_t start = 0; start + 2 * word <= bytes.size();) {
        std::uint32_t length = 0;
        std::memcpy(&length, &bytes[start], word);
        if (length > bytes.size() - start - 2 * word) break;
        const std::uint32_t crc = record_checksum(std::as_bytes(std::span(&bytes[start + word], length)));
        std::memcpy(&bytes[start + word + length], &crc, word);
        start += length + 2 * word;
    }
    return bytes;
}

void restart_from(const std::string& bytes) {
    const bool genuine = bytes.starts_with(genuine_file());
    const Scratch_File file(bytes);
    Model model = problem().model;
    model.save_file = file.name;
    model.options_file = "RESTART\nSET LFITER 100\nOPTIMIZE\nOUTPUT\nEXIT";
    model.on_restore = [](int unit) {
        char record[64];
        const int capacity = sizeof record;
        int size = 0;
        while (XOI_READ_RECORD(&unit, record, &capacity, &size) == 0) {
        }
        return 0;
    };

    const Result result = solve(model);
    if (genuine) {
        require(result.code == 0 && std::abs(result.objective - problem().optimum) < 1e-6, "No optimum.", result.log);
    }
    for (const Report& report : result.reports) {
        require(
            report.variables.value.size() == model.variables.size() && report.rows.value.size() == model.rows.size(),
            "A solution of another size.", result.log);
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t capacity,
                                               unsigned seed) {
    if (seed % 16 == 0) size = genuine_file().copy(reinterpret_cast<char*>(data), capacity);
    return LLVMFuzzerMutate(data, size, capacity);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(data, data + size);
    restart_from(bytes);
    restart_from(with_new_checksums(bytes));
    return 0;
}
