// The functions that the library exports; xolner.h documents them.
#include <algorithm>
#include <limits>
#include <new>
#include <string_view>

#include "control/cell_defaults.hpp"
#include "interface/control_vector.hpp"
#include "interface/memory_estimate.hpp"
#include "interface/solve_driver.hpp"
#include "xolner.h"

using namespace xolner;

namespace {

// The marks are tested before the value, so an uninitialized vector gives XOI_NOT_INITIALIZED even
// when the value is bad too. On either error nothing is written and the earlier setting stands.
template <class T>
int store(int* control, Control_Field<T> place, T value, bool acceptable = true) {
    if (!is_initialized(control)) return XOI_NOT_INITIALIZED;
    if (!acceptable) return XOI_OUT_OF_RANGE;
    place.write(control, value);
    return XOI_OK;
}

// Both limits are allowed values. Without `most` there is no upper limit but that of int.
int store_in_range(int* control, Control_Field<int> place, int value, int least,
                   int most = std::numeric_limits<int>::max()) {
    return store(control, place, value, least <= value && value <= most);
}

// Variable and row objectives share one index field, so the later call wins: OBJVAR with 3 and
// then OBJCON with 5 leave index 5 and kind -1. The kind is written only after the index has been
// accepted, so the two always belong together.
int store_objective(int* control, int kind, int index) {
    const int result = store_in_range(control, field::objective_index, index, 0);
    if (result == XOI_OK) field::objective_kind.write(control, kind);
    return result;
}

// The error code comes back through the same int as the value, so a caller has to tell them apart.
int fetch(const int* control, Control_Field<int> place) {
    return is_initialized(control) ? place.read(control) : XOI_NOT_INITIALIZED;
}

// Fills at most 40 characters, padded with blanks and without a terminating zero. A smaller buffer
// gets the beginning of the text, a negative size counts as 0, and whatever lies beyond the 40th
// character is left as it was.
void write_identification(std::string_view text, char* buffer, int buffer_size) {
    constexpr int record_size = 40;
    const auto size = static_cast<std::size_t>(std::clamp(buffer_size, 0, record_size));
    std::fill_n(buffer, size, ' ');
    std::copy_n(text.begin(), std::min(size, text.size()), buffer);
}

/// No exception may reach a C caller. The library raises none of its own, but the heap can run out, and a callback
/// written in C++ can break the rule not to throw.
template <class Work>
int without_exceptions(Work work) {
    // The handler for bad_alloc must stand before the general one, which would otherwise take it
    // and report a system error instead of an allocation failure.
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return XOI_ERROR_RECORD_ALLOCATION;
    } catch (...) {
        return XOI_ERROR_SYSTEM;
    }
}

}  // namespace

// The size is in four-byte words, not bytes.
int XOI_CALL XOIDEF_SIZE() {
    return XOI_CONTROL_WORDS;
}

// Has to come before all the other calls on a vector, since they check the marks that it writes.
// It does not look for marks itself, so a second call puts the settings back to their defaults and
// clears the registered callbacks.
int XOI_CALL XOIDEF_INI(int* control) {
    initialize_control_vector(control);
    return XOI_OK;
}

// As in the other setters that take a number, the pointer is read before the marks are checked, so
// it must be valid even if the vector is not initialized.
int XOI_CALL XOIDEF_BASE(int* control, const int* base) {
    return store_in_range(control, field::BASE, *base, 0, 1);
}
int XOI_CALL XOIDEF_NUMVAR(int* control, const int* count) {
    return store_in_range(control, field::NUMVAR, *count, 1);
}
int XOI_CALL XOIDEF_NUMCON(int* control, const int* count) {
    return store_in_range(control, field::NUMCON, *count, 1);
}
int XOI_CALL XOIDEF_NUMNZ(int* control, const int* count) {
    return store_in_range(control, field::NUMNZ, *count, 1);
}
// 0 is allowed here, unlike in the three sizes above, and differs from the initial -1, which makes
// has_sizes fail.
int XOI_CALL XOIDEF_NUMNLNZ(int* control, const int* count) {
    return store_in_range(control, field::NUMNLNZ, *count, 0);
}
int XOI_CALL XOIDEF_NUM2D(int* control, const int* count) {
    return store_in_range(control, field::NUM2D, *count, 0);
}
int XOI_CALL XOIDEF_NDUAL(int* control, const int* count) {
    return store_in_range(control, field::NDUAL, *count, 0);
}
// The two constants serve as the ends of the range, so XOI_MINIMIZE must not be the larger.
int XOI_CALL XOIDEF_OPTDIR(int* control, const int* direction) {
    return store_in_range(control, field::OPTDIR, *direction, XOI_MINIMIZE, XOI_MAXIMIZE);
}
// Accepts 0, which is also the default, 1 for square_system and 2 for triangular_system. A further
// kind would need a new upper limit here.
int XOI_CALL XOIDEF_SQUARE(int* control, const int* kind) {
    return store_in_range(control, field::SQUARE, *kind, 0, triangular_system);
}
int XOI_CALL XOIDEF_INISTAT(int* control, const int* kind) {
    return store_in_range(control, field::INISTAT, *kind, 0, 2);
}
// Flags are strictly 0 or 1. Another nonzero value, such as 2 or -1, is refused rather than taken
// as true.
int XOI_CALL XOIDEF_FVINCLIN(int* control, const int* flag) {
    return store_in_range(control, field::FVINCLIN, *flag, 0, 1);
}
int XOI_CALL XOIDEF_FVFORALL(int* control, const int* flag) {
    return store_in_range(control, field::FVFORALL, *flag, 0, 1);
}
int XOI_CALL XOIDEF_DISCONT(int* control, const int* flag) {
    return store_in_range(control, field::DISCONT, *flag, 0, 1);
}
int XOI_CALL XOIDEF_EMPTYROW(int* control, const int* flag) {
    return store_in_range(control, field::EMPTYROW, *flag, 0, 1);
}
int XOI_CALL XOIDEF_EMPTYCOL(int* control, const int* flag) {
    return store_in_range(control, field::EMPTYCOL, *flag, 0, 1);
}
int XOI_CALL XOIDEF_STDOUT(int* control, const int* flag) {
    return store_in_range(control, field::STDOUT, *flag, 0, 1);
}
int XOI_CALL XOIDEF_CLEARM(int* control, const int* flag) {
    return store_in_range(control, field::CLEARM, *flag, 0, 1);
}
int XOI_CALL XOIDEF_ITLIM(int* control, const int* limit) {
    return store_in_range(control, field::ITLIM, *limit, 0);
}
int XOI_CALL XOIDEF_ERRLIM(int* control, const int* limit) {
    return store_in_range(control, field::ERRLIM, *limit, 0);
}
// For this limit and the two debug frequencies below, -1 is still accepted; -2 is out of range.
int XOI_CALL XOIDEF_MAXSUP(int* control, const int* limit) {
    return store_in_range(control, field::MAXSUP, *limit, -1);
}
int XOI_CALL XOIDEF_DEBUGFV(int* control, const int* frequency) {
    return store_in_range(control, field::DEBUGFV, *frequency, -1);
}
int XOI_CALL XOIDEF_DEBUG2D(int* control, const int* frequency) {
    return store_in_range(control, field::DEBUG2D, *frequency, -1);
}

// A NaN fails the comparison and is refused, here and in the next three functions, while positive
// infinity passes.
int XOI_CALL XOIDEF_RESLIM(int* control, const double* seconds) {
    return store(control, field::RESLIM, *seconds, *seconds >= 0.0);
}
int XOI_CALL XOIDEF_ZERONOISE(int* control, const double* noise) {
    return store(control, field::ZERONOISE, *noise, *noise >= 0.0);
}
int XOI_CALL XOIDEF_WORKSPACE(int* control, const double* words) {
    return store(control, field::WORKSPACE, *words, *words >= 0.0);
}
// Zero is refused here, though the three settings above accept it.
int XOI_CALL XOIDEF_WORKFACTOR(int* control, const double* factor) {
    return store(control, field::WORKFACTOR, *factor, *factor > 0.0);
}

// The callback setters have no range to check, so a null pointer is stored like any other and
// replaces an earlier registration. Each callback type has its own slot of two words, which store
// fills bytewise, so the slot need not be aligned for a pointer.
int XOI_CALL XOIDEF_READMATRIX(int* control, XOI_ReadMatrix_Callback callback) {
    return store(control, field::READMATRIX, callback);
}
int XOI_CALL XOIDEF_FDEVAL(int* control, XOI_FDEval_Callback callback) {
    return store(control, field::FDEVAL, callback);
}
int XOI_CALL XOIDEF_STATUS(int* control, XOI_Status_Callback callback) {
    return store(control, field::STATUS, callback);
}
int XOI_CALL XOIDEF_SOLUTION(int* control, XOI_Solution_Callback callback) {
    return store(control, field::SOLUTION, callback);
}
int XOI_CALL XOIDEF_MESSAGE(int* control, XOI_Message_Callback callback) {
    return store(control, field::MESSAGE, callback);
}
int XOI_CALL XOIDEF_PROGRESS(int* control, XOI_Progress_Callback callback) {
    return store(control, field::PROGRESS, callback);
}
int XOI_CALL XOIDEF_OPTFILE(int* control, XOI_Optfile_Callback callback) {
    return store(control, field::OPTFILE, callback);
}
int XOI_CALL XOIDEF_OPTION(int* control, XOI_Option_Callback callback) {
    return store(control, field::OPTION, callback);
}
int XOI_CALL XOIDEF_ERRMSG(int* control, XOI_ErrMsg_Callback callback) {
    return store(control, field::ERRMSG, callback);
}
int XOI_CALL XOIDEF_TRIORD(int* control, XOI_TriOrd_Callback callback) {
    return store(control, field::TRIORD, callback);
}
int XOI_CALL XOIDEF_FDINTERVAL(int* control, XOI_FDInterval_Callback callback) {
    return store(control, field::FDINTERVAL, callback);
}
// A C++ name cannot begin with a digit, so the fields for the two 2D callbacks do not repeat the
// names of their functions.
int XOI_CALL XOIDEF_2DDIR(int* control, XOI_2DDir_Callback callback) {
    return store(control, field::DIRECTIONAL_HESSIAN, callback);
}
int XOI_CALL XOIDEF_2DLAGR(int* control, XOI_2DLagr_Callback callback) {
    return store(control, field::LAGRANGIAN_HESSIAN, callback);
}
int XOI_CALL XOIDEF_SRFILE(int* control, XOI_SRFile_Callback callback) {
    return store(control, field::SRFILE, callback);
}
int XOI_CALL XOIDEF_SAVE(int* control, XOI_Save_Callback callback) {
    return store(control, field::SAVE, callback);
}
int XOI_CALL XOIDEF_RESTORE(int* control, XOI_Restore_Callback callback) {
    return store(control, field::RESTORE, callback);
}
int XOI_CALL XOIDEF_DUALBND(int* control, XOI_DualBnd_Callback callback) {
    return store(control, field::DUALBND, callback);
}

int XOI_CALL XOIDEF_OBJVAR(int* control, const int* column) {
    return store_objective(control, objective_is_variable, *column);
}
int XOI_CALL XOIDEF_OBJCON(int* control, const int* row) {
    return store_objective(control, objective_is_row, *row);
}

// This call keeps the address alone; it neither reads nor copies the memory behind it.
int XOI_CALL XOIDEF_USRMEM(int* control, void* user_memory) {
    return store(control, field::USRMEM, user_memory);
}

// The size is checked first, and the address is written only if it passes. A negative size
// therefore leaves the previous area and its size in place as a pair.
int XOI_CALL XOIDEF_WORKMEM(int* control, double* area, const int* words) {
    const int result = store_in_range(control, field::work_area_words, *words, 0);
    if (result == XOI_OK) field::WORKMEM.write(control, area);
    return result;
}

int XOI_CALL XOI_SOLVE(int* control) {
    // Without the marks the memory may not be a control vector at all, so the code is returned and
    // not written into it.
    if (!is_initialized(control)) return XOI_NOT_INITIALIZED;
    // The result of the solve, or the code for a caught exception, replaces whatever the return
    // code field held, so the caller finds the same number in the vector and as the function's
    // result.
    field::return_code.write(control, without_exceptions([&] { return solve(control); }));
    return field::return_code.read(control);
}

// The vector is const, so unlike XOI_SOLVE this leaves no return code in it. Both outputs are set
// on every path that returns.
int XOI_CALL XOI_MEMEST(const int* control, double* minimum, double* estimate) {
    Memory_Estimate figures{};
    // The callback slots of a vector that was never initialized hold whatever lay in that memory.
    if (!is_initialized(control)) {
        *minimum = *estimate = figures.minimum;
        return XOI_NOT_INITIALIZED;
    }
    // `figures` lives outside the lambda, so if estimate_memory throws, the assignment does not
    // happen and the initial figures are reported along with the error code.
    const int result = without_exceptions([&] {
        figures = estimate_memory(control);
        // Replaces the whole record and not just the result, so figures computed before the
        // options file proved too long are not passed on.
        if (figures.options_file_too_long) figures = {XOI_ESTIMATE_OPTFILE_FAILED};
        return figures.result;
    });
    *minimum = figures.minimum;
    *estimate = figures.estimate;
    return result;
}

// Gives 0 between initialization and the first time a count is recorded, since
// initialize_control_vector clears this field and the one read below.
int XOI_CALL XOIGET_MAXUSED(const int* control) {
    return fetch(control, field::most_words_used);
}
int XOI_CALL XOIGET_CURUSED(const int* control) {
    return fetch(control, field::words_in_use);
}

void XOI_CALL XOI_VERSION(float* version, char* letter, int letter_size) {
    *version = version_number;
    // Writes a single character without a terminating zero; with a size of 0 or less, `letter` is
    // not touched.
    if (letter_size > 0) *letter = release_letter;
}

void XOI_CALL XOSRCID(char* date, int date_size, char* version, int version_size, char* product, int product_size,
                      char* key, int key_size) {
    // Each text is cut or padded to its own buffer. The longest, the product text, has 39
    // characters and so fits the record of 40; a text with more than 40 would lose its end even in
    // a larger buffer.
    write_identification("_VORK_XOL_SRC_DAT_May 14, 2003", date, date_size);
    write_identification("_VORK_XOL_SRC_VER_311C", version, version_size);
    write_identification("_VORK_XOL_SRC_NAM_X O L N E R 3/Library", product, product_size);
    write_identification("_VORK_XOL_SRC_KEY_0", key, key_size);
}
