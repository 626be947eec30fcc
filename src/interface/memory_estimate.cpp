/*
 * Estimates the work array of a model from nothing but its control vector, which it reads and does
 * not change. Options are gathered in a fixed order: the control vector first, then the options
 * file, then the Option callback, so a later source replaces an earlier one. The model's sizes,
 * the gathered options and a count of Hessian elements then go to words_needed, which adds up the
 * vectors of a solve. A missing size or a failing callback ends the work early with a result code,
 * and both sizes stay at -1.
 */
#include "interface/memory_estimate.hpp"

#include <algorithm>
#include <span>

#include "control/option_readers.hpp"
#include "control/program_text.hpp"
#include "interface/control_vector.hpp"
#include "platform/text_file.hpp"

namespace xolner {
namespace {

/// The control cells on which the size depends.
struct Sizing_Options {
    int LFNSUP;
    bool LSSQRS;
    bool LSTRIA;
    bool DOHESS = false;
    // Hessian elements assumed for each nonlinear Jacobian element when no count is declared; see
    // hessian_elements.
    double RVHESS = 10.0;

    bool is_square() const { return LSSQRS || LSTRIA; }

    // Cells of other names are ignored, so a caller can pass whatever cell it finds. The value
    // must have been read with the cell's own type, because std::get throws on a variant that
    // holds another one.
    void set(const Control_Cell& cell, const Cell_Value& value) {
        if (cell.Cell_Name == "LFNSUP") LFNSUP = std::get<int>(value);
        if (cell.Cell_Name == "LSSQRS") LSSQRS = std::get<bool>(value);
        if (cell.Cell_Name == "LSTRIA") LSTRIA = std::get<bool>(value);
        if (cell.Cell_Name == "DOHESS") DOHESS = std::get<bool>(value);
        if (cell.Cell_Name == "RVHESS") RVHESS = std::get<double>(value);
    }
};

/// In double precision, so that no product overflows.
struct Model_Size {
    double columns;
    double rows;
    double elements;
};

struct Factor_Size {
    double lower;
    double upper;
};

Sizing_Options options_in_control_vector(const int* control) {
    const int square = field::SQUARE.read(control);
    Sizing_Options options{.LFNSUP = field::MAXSUP.read(control),
                           .LSSQRS = square == square_system,
                           .LSTRIA = square == triangular_system};
    // A Hessian callback counts only for a model that is not square. The options file or the
    // Option callback can still switch DOHESS afterwards.
    options.DOHESS = !options.is_square() && field::LAGRANGIAN_HESSIAN.read(control) != nullptr;
    return options;
}

/// Takes every unlabelled assignment of a constant, wherever it stands in the program. False for a file longer than
/// the solve accepts, which it refuses.
bool scan_options_file(const std::string& name, Sizing_Options& options) {
    Text_File file;
    // A file that does not open counts as read and leaves the options as they are.
    if (!file.open(name, most_options_file_bytes)) return true;
    while (std::optional<std::string> line = file.read_line(program_line_width)) {
        if (Xoctxt(*line)) continue;
        const Analysed_Line analysed = Xotokn(*line);
        std::span<const Token> tokens = analysed.tokens;
        // The verb is optional: the tokens SET, LFNSUP, 50 become LFNSUP, 50. A line whose first
        // token is then not a cell name is passed over.
        if (!tokens.empty() && tokens.front().word == "SET") tokens = tokens.subspan(1);
        const Control_Cell* cell = tokens.size() >= 2 ? Xofndc(tokens[0].name()) : nullptr;
        if (!cell) continue;
        const Parsed_Value parsed = Xovalu(tokens[1].word, cell->address.type);
        // Nothing is executed here, so a value that is not a constant is skipped and the earlier
        // setting stays. Of several constants for one cell the last in the file wins.
        if (parsed.kind == Parsed_Value::Kind::constant) options.set(*cell, parsed.value);
    }
    return !file.too_large();
}

enum class File_Verdict { read, callback_failed, too_long };

File_Verdict read_options_file(const int* control, Sizing_Options& options) {
    const XOI_Optfile_Callback optfile = field::OPTFILE.read(control);
    if (!optfile) return File_Verdict::read;
    File_Name_Answer answer;
    const int error =
        optfile(&answer.length, field::USRMEM.read(control), answer.text.data(), static_cast<int>(answer.text.size()));
    if (error != 0) return File_Verdict::callback_failed;
    // An answer of length zero names no file, which is as good as having no callback.
    if (answer.length > 0 && !scan_options_file(answer.name(), options)) return File_Verdict::too_long;
    return File_Verdict::read;
}

/// False when the callback fails.

bool read_option_callback(const int* control, Sizing_Options& options) {
    const XOI_Option_Callback option = field::OPTION.read(control);
    const int base = field::BASE.read(control);
    if (!option || base == not_set) return true;
    int refusals = 0;
    // The calls are numbered upwards from BASE until an empty name ends the list. The two bounds
    // stop a callback that never gives one.
    for (int call = base; refusals < most_option_refusals && call - base < most_option_calls; ++call) {
        Option_Answer answer;
        // The callback receives a pointer, so it gets a copy: writing to it cannot disturb the
        // loop counter.
        int call_number = call;
        const int error = option(&call_number, &answer.real, &answer.integer, &answer.logical,
                                 field::USRMEM.read(control), answer.text.data(), static_cast<int>(answer.text.size()));
        if (error != 0) return false;
        if (answer.name().empty()) break;
        const Control_Cell* cell = Xofndc(answer.name());
        // An unknown name and a cell that may not be set both count as refusals.
        if (cell && cell->settable) {
            options.set(*cell, answer.value(cell->address.type));
        } else {
            ++refusals;
        }
    }
    return true;
}

/// With room for what the dual option adds.
Model_Size model_size(const int* control) {
    Model_Size size{1.0 * field::NUMVAR.read(control), 1.0 * field::NUMCON.read(control),
                    1.0 * field::NUMNZ.read(control)};
    if (field::DUALBND.read(control)) {
        // With NDUAL = 10 this adds 11 columns, 21 rows and 43 elements.
        const double updates = field::NDUAL.read(control);
        size.columns += updates + 1;
        size.rows += 2 * updates + 1;
        size.elements += 4 * updates + 3;
    }
    return size;
}

double hessian_elements(const int* control, const Sizing_Options& options) {
    const int declared = field::NUM2D.read(control);
    if (declared == not_set && options.DOHESS) {
        const int nonlinear = field::NUMNLNZ.read(control);
        // A negative RVHESS counts as 1. With RVHESS = 10 and 200 nonlinear elements the result is
        // 2000; without a positive nonlinear count all Jacobian elements are taken instead.
        const double density = options.RVHESS >= 0.0 ? options.RVHESS : 1.0;
        return density * (nonlinear >= 1 ? nonlinear : field::NUMNZ.read(control));
    }
    // A declared count holds whatever the options file says about DOHESS.
    return options_in_control_vector(control).DOHESS ? std::max(declared, 0) : 0;
}

/// A guess at the LU factors, from the average length of a column.
Factor_Size factor_size(const Model_Size& size) {
    const auto [n, m, structural_elements] = size;
    const double elements = structural_elements + m;
    // A basis has m columns, of which at most n can be structural; the remaining ones are counted
    // below with one element each.
    const double basic_structurals = std::min(m, n);
    const double column_length = elements / n;
    const double filled_length = std::min({column_length + basic_structurals, 2.5 * column_length, m});
    // For n = 100, m = 50 and 450 structural elements: elements = 500, column length 5, filled
    // length min(55, 12.5, 50) = 12.5. The lower factor gets about 1.2 * 500 = 600, well under its
    // dense limit, and the upper 12.5 * 50 + 0 + 100 = 725.
    return {1.2f * std::min((m + 1) * (m + 1) / 2, std::max(elements, 1.0)),
            std::max(filled_length * basic_structurals + (m - basic_structurals) + 2 * m, elements)};
}

/// Adds up the vectors of a solve, for n variables, m rows and z Jacobian entries, at the three moments when the most
/// are in use. Two integers share a word.
Memory_Estimate words_needed(const Model_Size& size, const Sizing_Options& options, double hessian) {
    const auto [n, m, z] = size;
    const auto [lower, upper] = options.LSTRIA ? Factor_Size{1, 1} : factor_size(size);

    // What stays for the whole solve.
    double integers = std::min(2 * m, 500.0) + 2 * lower + 4 * upper + std::max(m + 1, n) + 24 * m + 4 * n + 5 * z + 14;
    double reals = 2 * upper + lower + 9 * n + 20 * m + 3 * z + 2;
    // Included in reals on both paths below, so that factorizing can subtract it and put the full
    // reduced Hessian in its place.
    double first_reduced_hessian = 1;
    if (options.is_square()) {
        reals += 1;
    } else {
        const double order = std::min(m, 25.0);
        first_reduced_hessian = order * (order - 1) / 2;
        integers += 2 * m + 4 * n + 2 * hessian + 1;
        reals += 100 + 5 * n + m + first_reduced_hessian + hessian;
    }
    // LFNSUP can come from a file or a callback with any value, so it is held between 0 and n. For
    // n = 100, a setting of 500 gives 100 superbasics and 5050 elements.
    const double superbasics = std::clamp<double>(options.LFNSUP, 0.0, n);
    const double full_reduced_hessian = superbasics * (superbasics + 1) / 2;

    constexpr double overhead = 1070;
    constexpr double least = 2000;
    const double at_rest = reals + integers / 2 + overhead;
    const double factorizing =
        reals + 5 * m + full_reduced_hessian - first_reduced_hessian + (integers + 25 * m + 1) / 2 + overhead;
    const double presolving = reals + 6 * n + 4 * m + (integers + 15 * m + 7 * n + 2 * z + 1) / 2 + overhead;
    // Only the factorizing moment is enlarged for the estimate, so the estimate never falls below
    // the minimum. Moments of 10000, 12000 and 9000 words give a minimum of 12000 and an estimate
    // of 14000.
    return {XOI_OK, std::max({factorizing, presolving, at_rest, least}),
            std::max({1.4 * factorizing, presolving, at_rest, least})};
}

}  // namespace

Memory_Estimate estimate_memory(const int* control) {
    if (!has_sizes(control)) return {XOI_ESTIMATE_NO_SIZES};
    Sizing_Options options = options_in_control_vector(control);
    const File_Verdict file = read_options_file(control, options);
    if (file == File_Verdict::callback_failed) return {XOI_ESTIMATE_OPTFILE_FAILED};
    if (!read_option_callback(control, options)) return {XOI_ESTIMATE_OPTION_FAILED};
    Memory_Estimate figures = words_needed(model_size(control), options, hessian_elements(control, options));
    // A file that is too long does not stop the estimate, unlike a failing callback: the figures
    // are returned with this mark.
    figures.options_file_too_long = file == File_Verdict::too_long;
    return figures;
}

}  // namespace xolner
