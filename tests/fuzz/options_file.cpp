// Any text as the options file. The first byte of the input chooses the model.
#include <random>
#include <string>

#include "control/statements.hpp"
#include "fuzz/fuzz_target.hpp"
#include "record/cell_directory.hpp"
#include "support/scratch_file.hpp"
#include "support/varied_problems.hpp"

using namespace xolner;
using namespace xolner::test;

namespace {

/// A line that is likely to be accepted, which changes to single bytes would seldom arrive at.
std::string plausible_line(std::minstd_rand& random) {
    const auto any = [&random](const auto& choices) { return std::string(choices[random() % std::size(choices)]); };
    static const char* const integers[] = {"0", "1", "2", "3", "5", "9", "100", "-1", "2147483647", "-2147483647"};
    static const char* const reals[] = {"0", "1", "0.5", "-1", "1e-4", "1e-9", "1e-300", "1e3", "1e15", "1e308"};
    static const char* const logicals[] = {"TRUE", "FALSE"};
    static const char* const starts[] = {"", "", "SET ", "SET ", "SET ", "STEP ", "TEST "};
    static const char* const actions[] = {"INPUT", "OPTIMIZE", "OUTPUT", "SAVE", "RESTART", "INPUT\nOPTIMIZE\nOUTPUT"};
    static const char* const jumps[] = {"BRANCH A", "BRANCH A B", "PERFORM B", "A TIME", "B NEXT", "CRPRINT LFITER"};

    switch (random() % 8) {
        case 0: return std::string(verb_name(static_cast<Verb>(1 + random() % static_cast<int>(Verb::check))));
        case 1: return any(jumps);
        case 2: return any(actions);
        default:
            const Control_Cell& cell = Cell_Directory()[random() % Cell_Directory().size()];
            const Cell_Type type = cell.address.type;
            return any(starts) + std::string(cell.Cell_Name) + ' ' +
                   (type == Cell_Type::real      ? any(reals)
                    : type == Cell_Type::integer ? any(integers)
                                                 : any(logicals));
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t capacity,
                                               unsigned seed) {
    std::minstd_rand random(seed);
    if (size == 0 || random() % 3 == 0) return LLVMFuzzerMutate(data, size, capacity);

    std::string text(data, data + size);
    const std::size_t line_end = text.rfind('\n', random() % size);
    text.insert(line_end == std::string::npos ? 1 : line_end + 1, plausible_line(random) + '\n');
    if (random() % 4 == 0) text[0] = static_cast<char>(random());
    return text.copy(reinterpret_cast<char*>(data), capacity);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<Classic_Problem> problems = varied_problems();
    if (size == 0) return 0;

    const Scratch_File save_file("");
    Model model = problems[data[0] % problems.size()].model;
    model.options_file.assign(data + 1, data + size);
    model.save_file = save_file.name;
    // A program may loop for ever, but every BRANCH writes a line; and its options may make a solve very slow.
    model.fail(Callback::message, 1, 1000);
    model.fail(Callback::fdeval, 1, 5000);
    model.fail(Callback::progress, 1, 300);

    const Result result = solve(model);
    // An INPUT or RESTART that meets the vectors of an earlier one is refused with a system error, at the first of
    // them.
    const bool loads_twice =
        result.log.contains("Vector RHSV is already defined") || result.log.contains("Vector LBND is already defined");
    require(result.code != XOI_ERROR_SYSTEM || loads_twice, "A system error.", result.log);
    return 0;
}
