// Any arrays from ReadMatrix. The input describes a well-formed model, so that many solves get past the checks, and
// then a list of elements to overwrite.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <vector>

#include "fuzz/fuzz_target.hpp"

using namespace xolner::test;

namespace {

/// A nonlinear entry stands for its value times the square of its variable.
class Fuzzed_Caller {
public:
    // By the time this body runs, the initializers of the fields have drawn the sizes. Each column
    // draws two bit masks over the rows: rows = 5 makes entries in rows 0 and 2, and nonlinear = 4
    // marks just the second of them. Appending column by column gives the order that read_matrix
    // depends on.
    explicit Fuzzed_Caller(FuzzedDataProvider& input) : input_(input) {
        for (int j = 0; j < n_; ++j) {
            const int rows = pick(0, 255), nonlinear = pick(0, 255);
            for (int i = 0; i < m_; ++i) {
                if (rows >> i & 1) entries_.push_back({i, j, (nonlinear >> i & 1) != 0, number()});
            }
        }
    }

    void solve() {
        int control[XOI_CONTROL_WORDS];
        const auto set = [&control](auto define, int value) { define(control, &value); };
        int nonlinear_entries = 0;
        for (const Entry& entry : entries_) nonlinear_entries += entry.nonlinear;

        // Has to precede the setters, which answer XOI_NOT_INITIALIZED on a vector without its
        // marks.
        XOIDEF_INI(control);
        set(XOIDEF_BASE, base_);
        set(XOIDEF_NUMVAR, n_);
        set(XOIDEF_NUMCON, m_);
        set(XOIDEF_NUMNZ, static_cast<int>(entries_.size()));
        set(XOIDEF_NUMNLNZ, nonlinear_entries);
        set(XOIDEF_OPTDIR, pick(-1, 1));
        set(has_objective_row_ ? XOIDEF_OBJCON : XOIDEF_OBJVAR, base_);
        set(XOIDEF_SQUARE, std::max(pick(0, 7) - 5, 0));
        set(XOIDEF_INISTAT, pick(0, 2));
        set(XOIDEF_ERRLIM, 100 * pick(0, 1));
        set(XOIDEF_ITLIM, 200);
        XOIDEF_USRMEM(control, this);
        XOIDEF_READMATRIX(control, read_matrix);
        XOIDEF_FDEVAL(control, evaluate);
        if (pick(0, 1)) XOIDEF_2DDIR(control, directional);
        XOIDEF_MESSAGE(control, message);
        XOIDEF_ERRMSG(control, errmsg);
        XOIDEF_STATUS(control, [](auto...) { return 0; });
        XOIDEF_SOLUTION(control, [](auto...) { return 0; });
        // Random models may well be refused or end without a solution, so any other code passes.
        require(XOI_SOLVE(control) != XOI_ERROR_SYSTEM, "A system error.", log_);
    }

private:
    struct Entry {
        int row, column;
        bool nonlinear;
        double value;
    };

    static Fuzzed_Caller& self(void* user) { return *static_cast<Fuzzed_Caller*>(user); }
    int pick(int lowest, int highest) { return input_.ConsumeIntegralInRange(lowest, highest); }

    /// Mostly a small one, and now and then a power of ten.
    double number() {
        // Codes below 224, seven in eight, give quarters from -3 to 4.75: code 12 is 0 and code 31
        // is 4.75. The rest give 1e-20 to 1e11.
        const int code = pick(0, 255);
        return code < 224 ? (code % 32 - 12) / 4.0 : std::pow(10.0, code - 244);
    }

    template <class T>
    void overwrite(T* array, int length) {
        // Starts at zero because ConsumeData copies fewer bytes when the input runs out. Raw bytes
        // can make a double NaN or infinite; the alternative, -2 to 12, lies in and just around
        // the valid indices and codes. The length must be at least 1, as pick needs a range that
        // is not empty.
        T value{};
        input_.ConsumeData(&value, sizeof value);
        array[pick(0, length - 1)] = pick(0, 1) ? value : static_cast<T>(pick(-2, 12));
    }

    static int read_matrix(double* lower, double* current, double* upper, int* column_status, int* row_type,
                           double* rhs, int* row_status, int* column_start, int* row_number, double* value,
                           int* nonlinear_flag, const int* n, const int* m, const int* nz, void* user) {
        Fuzzed_Caller& caller = self(user);
        // k runs on from column to column and is not reset, which works because entries_ is sorted
        // by columns.
        for (int j = 0, k = 0; j < *n; ++j) {
            // Bit 1 gives a lower bound and bit 2 an upper one; a bound without its bit keeps what
            // the library put in the array. The upper bound is low plus an absolute value, so the
            // two do not cross before the overwriting.
            const int bounds = caller.pick(0, 3);
            const double low = caller.number();
            if (bounds & 1) lower[j] = low;
            if (bounds & 2) upper[j] = low + std::abs(caller.number());
            current[j] = caller.number();
            column_status[j] = caller.pick(0, 3);
            column_start[j] = k + caller.base_;
            for (; k < *nz && caller.entries_[k].column == j; ++k) {
                row_number[k] = caller.entries_[k].row + caller.base_;
                nonlinear_flag[k] = caller.entries_[k].nonlinear;
                value[k] = caller.entries_[k].value;
            }
        }
        // The end of the last column, which is why column_start is listed below with *n + 1
        // elements.
        column_start[*n] = *nz + caller.base_;
        for (int i = 0; i < *m; ++i) {
            row_type[i] = i == 0 && caller.has_objective_row_ ? XOI_ROW_FREE : caller.pick(0, 3);
            rhs[i] = caller.number();
            row_status[i] = caller.pick(0, 3);
        }

        // Each array goes with its length, so that overwrite spoils values but stays inside the
        // array. The picks in the loop below must match the number of arrays in each list.
        const std::pair<double*, int> reals[] = {{lower, *n}, {current, *n}, {upper, *n}, {rhs, *m}, {value, *nz}};
        const std::pair<int*, int> integers[] = {{column_status, *n},    {row_type, *m},    {row_status, *m},
                                                 {column_start, *n + 1}, {row_number, *nz}, {nonlinear_flag, *nz}};
        // Goes on with a chance of one in four. An exhausted input makes pick return its lowest
        // value, here 0, so the loop comes to an end.
        while (caller.pick(0, 3) == 3) {
            const auto overwrite = [&caller](const auto& array) { caller.overwrite(array.first, array.second); };
            caller.pick(0, 1) ? overwrite(reals[caller.pick(0, 4)]) : overwrite(integers[caller.pick(0, 5)]);
        }
        return 0;
    }

    /// Zero for an entry that only the overwriting has made.
    double coefficient(int row, int column) const {
        for (const Entry& entry : entries_) {
            // The row comes in the caller's numbering and the column counts from zero, so the base
            // is taken off the row alone.
            if (entry.nonlinear && entry.row == row - base_ && entry.column == column) return entry.value;
        }
        return 0.0;
    }

    static int evaluate(const double* x, double* g, double* jacobian, const int* row, const int* columns,
                        const int* mode, const int*, int*, const int*, const int* n, const int* count, void* user) {
        const Fuzzed_Caller& caller = self(user);
        *g = 0.0;
        for (int j = 0; j < *n; ++j) *g += caller.coefficient(*row, j) * x[j] * x[j];
        // The jacobian is indexed by variable, not by the position k in the list. A coefficient of
        // 3 at x = 5 adds 75 to the value and has the derivative 30.
        for (int k = 0; *mode == XOI_EVALUATE_DERIVATIVES && k < *count; ++k) {
            const int j = columns[k] - caller.base_;
            jacobian[j] = 2.0 * caller.coefficient(*row, j) * x[j];
        }
        return 0;
    }

    // The second derivative of c times x squared is 2c wherever x is, so the point goes unused.
    static int directional(const double*, const double* direction, double* product, const int* row, const int* columns,
                           const int*, int*, const int*, const int* count, void* user) {
        for (int k = 0; k < *count; ++k) {
            const int j = columns[k] - self(user).base_;
            product[j] = 2.0 * self(user).coefficient(*row, j) * direction[j];
        }
        return 0;
    }

    static int message(const int* screen, const int* document, const int* messages, const int* lengths, void* user,
                       const char* lines, int line_size) {
        self(user).log_.add_batch(*screen, *document, *messages, lengths, lines, line_size);
        return 0;
    }

    static int errmsg(const int* row, const int* column, const int*, const int*, void* user, const char*, int) {
        const Fuzzed_Caller& caller = self(user);
        const auto exists = [&caller](int number, int count) {
            // One below the first number passes too, as the mark for none: with base_ 1 and three
            // rows, 0 to 3 are accepted.
            return number >= caller.base_ - 1 && number < caller.base_ + count;
        };
        require(exists(*row, caller.m_) && exists(*column, caller.n_), "ErrMsg names no row or column.", caller.log_);
        return 0;
    }

    // Must stay ahead of the fields below, whose initializers call pick and so read from it in the
    // order of declaration.
    FuzzedDataProvider& input_;
    const int base_ = pick(0, 1);
    const int n_ = pick(1, 10);
    // At most 8, since the constructor takes one bit per row from a number up to 255.
    const int m_ = pick(1, 8);
    const bool has_objective_row_ = pick(0, 1);
    std::vector<Entry> entries_;  // by columns
    Message_Log log_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The temporary lives until solve returns, so the address given to XOIDEF_USRMEM holds for all
    // callbacks.
    Fuzzed_Caller(input).solve();
    return 0;
}
