// A caller that uses nothing but the public header, and leaves its control vector open for a test to spoil.
//
// The model: minimize (x - 1)^2 + (y - 2)^2 subject to x + y <= 2, with the optimum 0.5 at (0.5, 1.5).
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_file.hpp"
#include "support/test_record.hpp"
#include "xolner.h"

namespace xolner::test {

// The library hands the object back to each callback as user memory, and each callback ends in
// answer, which counts it and can make it fail. The object must stay where it was made: the
// control vector holds its address, and control points into its own storage_.
class Bare_Caller {
public:
    // An option whose value is offered in all three types.
    struct Option {
        std::string name;
        double value;
    };

    explicit Bare_Caller(const std::optional<std::string>& options_text = std::nullopt) {
        // A word that XOIDEF_INI left out would stay -1, and not pass by luck as a zero.
        std::fill(std::begin(storage_), std::end(storage_), -1);
        XOIDEF_INI(control);
        set(XOIDEF_BASE, 0);
        set(XOIDEF_NUMVAR, 2);
        set(XOIDEF_NUMCON, 2);
        set(XOIDEF_NUMNZ, 4);
        set(XOIDEF_NUMNLNZ, 2);
        set(XOIDEF_OPTDIR, int{XOI_MINIMIZE});
        set(XOIDEF_OBJCON, 1);
        XOIDEF_USRMEM(control, this);
        XOIDEF_READMATRIX(control, read_matrix);
        XOIDEF_FDEVAL(control, evaluate);
        XOIDEF_STATUS(control, on_status);
        XOIDEF_SOLUTION(control, on_solution);
        XOIDEF_MESSAGE(control, on_message);
        XOIDEF_ERRMSG(control, on_errmsg);
        XOIDEF_OPTFILE(control, on_optfile);
        XOIDEF_OPTION(control, on_option);
        // The scratch file lives as long as the caller. Without a text file_name stays empty, and
        // on_optfile then reports no file.
        if (options_text) file_name = options_file_.emplace(*options_text).name;
    }

    // T is deduced from the setter and from the value, so the two must agree exactly: a setter for
    // doubles takes 0.0 but not 0.
    template <class T>
    int set(int(XOI_CALL* setter)(int*, const T*), T value) {
        return setter(control, &value);
    }
    int solve() { return XOI_SOLVE(control); }

    int* const control = storage_ + 1;  // aligned to 4 bytes only
    std::string file_name;
    std::vector<Option> options;
    // Starts again at the first option after the last, so the list has no end; options must then
    // hold at least one.
    bool repeat_options = false;

    int calls = 0;         // of all callbacks
    // Counted from 1 over all callbacks together. With 2, the first answers 0, the second
    // `failure` and the third 0 again; 0 matches no call, as the count is raised before it is
    // compared.
    int failing_call = 0;  // this one answers `failure`
    int failure = 7;

    Message_Log log;
    int model_status = 0;
    int solver_status = 0;
    double objective = 0.0;

private:
    static Bare_Caller& self(void* user) { return *static_cast<Bare_Caller*>(user); }
    static int answer(void* user) { return ++self(user).calls == self(user).failing_call ? self(user).failure : 0; }

    static int XOI_CALL read_matrix(double*, double*, double*, int*, int* type, double* rhs, int*, int* start, int* row,
                                    double* value, int* nonlinear, const int*, const int*, const int*, void* user) {
        type[0] = XOI_ROW_LESS;
        type[1] = XOI_ROW_FREE;
        rhs[0] = 2;
        // Both columns are full, so the starts are 0, 2 and 4 and the rows run 0, 1, 0, 1. Row 1
        // is the objective, and its entries are the nonlinear ones, hence one expression for both
        // arrays. Bounds and starting point stay as the library set them.
        for (int j = 0; j <= 2; ++j) start[j] = 2 * j;
        for (int k = 0; k < 4; ++k) {
            row[k] = nonlinear[k] = k % 2;
            value[k] = 1;
        }
        return answer(user);
    }
    static int XOI_CALL evaluate(const double* x, double* g, double* jacobian, const int*, const int*, const int* mode,
                                 const int*, int*, const int*, const int*, const int*, void* user) {
        // Row 1 is the one nonlinear row, so the row number needs no look.
        if (*mode == XOI_EVALUATE_FUNCTION) {
            *g = (x[0] - 1) * (x[0] - 1) + (x[1] - 2) * (x[1] - 2);
        } else {
            jacobian[0] = 2 * (x[0] - 1);
            jacobian[1] = 2 * (x[1] - 2);
        }
        return answer(user);
    }
    static int XOI_CALL on_status(const int* model_status, const int* solver_status, const int*,
                                  const double* objective, void* user) {
        self(user).model_status = *model_status;
        self(user).solver_status = *solver_status;
        self(user).objective = *objective;
        return answer(user);
    }
    static int XOI_CALL on_solution(const double*, const double*, const int*, const int*, const double*, const double*,
                                    const int*, const int*, const int*, const int*, void* user) {
        return answer(user);
    }
    static int XOI_CALL on_message(const int* screen, const int* document, const int* messages, const int* lengths,
                                   void* user, const char* lines, int line_size) {
        self(user).log.add_batch(*screen, *document, *messages, lengths, lines, line_size);
        return answer(user);
    }
    static int XOI_CALL on_errmsg(const int*, const int*, const int*, const int*, void* user, const char*, int) {
        return answer(user);
    }
    static int XOI_CALL on_optfile(int* length, void* user, char* name, int room) {
        // Copies no terminating zero; the length tells where the name ends.
        self(user).file_name.copy(name, room);
        if (!self(user).file_name.empty()) *length = static_cast<int>(self(user).file_name.size());
        return answer(user);
    }
    /// Past its last option it writes nothing at all.
    static int XOI_CALL on_option(const int* call, double* real, int* integer, int* logical, void* user, char* name,
                                  int room) {
        const std::vector<Option>& options = self(user).options;
        // Calls count from 0. With two options and repeat_options, calls 0 to 3 give options 0, 1,
        // 0, 1.
        const std::size_t place = self(user).repeat_options ? *call % options.size() : *call;
        if (place < options.size()) {
            options[place].name.copy(name, room);
            *real = options[place].value;
            *integer = *logical = static_cast<int>(options[place].value);
        }
        return answer(user);
    }

    // One word more than the vector needs, because control begins at the second. The alignment to
    // 8 makes sure that this second word is off an 8-byte boundary on every run.
    alignas(8) int storage_[XOI_CONTROL_WORDS + 1];
    std::optional<Scratch_File> options_file_;
};

}  // namespace xolner::test
