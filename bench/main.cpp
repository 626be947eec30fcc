// Solves generated models and prints a table of what each cost, in Markdown. See docs/benchmarks.md.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "families.hpp"
#include "timed_solve.hpp"

namespace bench {
namespace {

// The default of 300 and the minimum size of 20 quoted here repeat values held in Settings and
// read_settings, and the family names repeat those in the families table, so a change to one needs
// a change here.
constexpr char usage[] =
    "usage: xolner_bench [--family NAME] [--size N] [--seconds LIMIT] [--log]\n"
    "  --family   recursive, summed, banded, grid, control or linear (default: all)\n"
    "  --size     one size, at least 20, in place of each family's own\n"
    "  --seconds  the time limit of one solve (default: 300)\n"
    "  --log      write the solver's log to standard error\n";

// A null family selects all of them, and an empty size leaves each family its own list of sizes.
struct Settings {
    const Family* family = nullptr;
    std::optional<int> size;
    double time_limit = 300.0;
    bool show_log = false;
};

// The result points into the families table itself, which lets run_all recognise the chosen family
// by its address.
const Family* find_family(std::string_view name) {
    for (const Family& family : families) {
        if (family.name == name) return &family;
    }
    return nullptr;
}

// Returns nothing on the first argument that it cannot accept, and main then prints the usage. A
// later option overrides an earlier one of the same name.
std::optional<Settings> read_settings(int argc, char** argv) {
    Settings settings;
    for (int k = 1; k < argc; ++k) {
        const std::string_view option = argv[k];
        // An option that needs a value but stands last fails its test below and falls through to
        // the final branch, as an unknown option does.
        const bool has_value = k + 1 < argc;
        if (option == "--log") {
            settings.show_log = true;
        } else if (option == "--family" && has_value) {
            settings.family = find_family(argv[++k]);
            if (!settings.family) return std::nullopt;
        } else if (option == "--size" && has_value) {
            settings.size = std::atoi(argv[++k]);
            // Text that is not a number becomes 0 in atoi and is refused here as well.
            if (settings.size < 20) return std::nullopt;
        } else if (option == "--seconds" && has_value) {
            settings.time_limit = std::atof(argv[++k]);
            // Written as a negation so that NaN, which atof accepts, is refused along with zero
            // and negative limits.
            if (!(settings.time_limit > 0.0)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return settings;
}

/// The library claims a solution, and the model agrees that the point is feasible.
bool solved(const Measurement& result) {
    const int status = result.model_status;
    const bool claimed = status == XOI_MODEL_OPTIMAL || status == XOI_MODEL_LOCALLY_OPTIMAL ||
                         status == XOI_MODEL_SOLVED || status == XOI_MODEL_SOLVED_UNIQUE;
    return result.return_code == 0 && claimed && result.violation <= 1e-6;
}

// The order matters: a nonzero return code is reported ahead of any status, since the statuses may
// then still be zero. A point that the library calls optimal but that violates the model by 1e-3
// ends up in the last line, with its status numbers.
std::string outcome(const Measurement& result) {
    if (solved(result)) return "solved";
    if (result.return_code != 0) return "error " + std::to_string(result.return_code);
    if (result.solver_status == XOI_SOLVER_TIME_LIMIT) return "time limit";
    return "status " + std::to_string(result.model_status) + "/" + std::to_string(result.solver_status);
}

/// Prints one line of the table. Returns whether the model was solved.
bool run(const Family& family, int size, const Settings& settings) {
    const Model model = family.generate(size);
    const Measurement result = timed_solve(model, settings.time_limit, settings.show_log);
    std::printf("| %-9s | %9zu | %9zu | %-10s | %10d | %12.6f | %9.3f | %11.3f | %10d |\n",
                std::string(family.name).c_str(), model.rows.size(), model.variables.size(), outcome(result).c_str(),
                result.iterations, result.objective, result.library_seconds, result.callback_seconds,
                result.words_used);
    // Each line appears as soon as its solve ends, even when the output goes to a file or a pipe.
    std::fflush(stdout);
    return solved(result);
}

/// Returns whether every model was solved.
bool run_all(const Settings& settings) {
    std::puts(
        "| family    |      rows | variables | status     | iterations |    objective | library s | callbacks s | words used |");
    std::puts(
        "|-----------|----------:|----------:|------------|-----------:|-------------:|----------:|------------:|-----------:|");
    bool all_solved = true;
    for (const Family& family : families) {
        if (settings.family && settings.family != &family) continue;
        if (settings.size) {
            // The compound assignment evaluates run every time, so a failed model does not stop
            // the ones after it.
            all_solved &= run(family, *settings.size, settings);
        } else {
            for (const int size : family.sizes) {
                // A size of 0 marks an unused place in the list, as in the summed family, which
                // runs at 6000 and 60000 only.
                if (size > 0) all_solved &= run(family, size, settings);
            }
        }
    }
    return all_solved;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    const auto settings = bench::read_settings(argc, argv);
    if (!settings) {
        std::fputs(bench::usage, stderr);
        return 2;
    }
    // The exit code is 0 if every model was solved, 1 if one was not, and 2 above for a bad
    // command line.
    return bench::run_all(*settings) ? 0 : 1;
}
