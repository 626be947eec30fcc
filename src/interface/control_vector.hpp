// The layout of the caller's control vector: 78 four-byte words, numbered from 1. Callers may fill it by hand, so the
// layout is part of the interface.
#pragma once

#include <cstring>

#include "xolner.h"

namespace xolner {

/// The place of a value of type T. A real or an address takes two words and need not be aligned.
template <class T>
struct Control_Field {
    static_assert(sizeof(T) <= 2 * sizeof(int));
    int word;

    T read(const int* control) const {
        T value;
        std::memcpy(&value, control + word - 1, sizeof value);
        return value;
    }
    void write(int* control, T value) const { std::memcpy(control + word - 1, &value, sizeof value); }
};

/// The fields in capitals are named after the XOIDEF_ functions that set them.
namespace field {

inline constexpr Control_Field<int> first_mark{1};
inline constexpr Control_Field<double> RESLIM{3};
inline constexpr Control_Field<double> WORKSPACE{5};
inline constexpr Control_Field<double> WORKFACTOR{7};
inline constexpr Control_Field<double> ZERONOISE{9};
inline constexpr Control_Field<int> NUMVAR{11};
inline constexpr Control_Field<int> NUMCON{12};
inline constexpr Control_Field<int> NUMNZ{13};
inline constexpr Control_Field<int> NUMNLNZ{14};
inline constexpr Control_Field<int> OPTDIR{15};
inline constexpr Control_Field<int> objective_kind{16};
inline constexpr Control_Field<int> objective_index{17};
inline constexpr Control_Field<int> BASE{18};
inline constexpr Control_Field<int> ITLIM{19};
inline constexpr Control_Field<int> ERRLIM{20};
inline constexpr Control_Field<int> INISTAT{21};
inline constexpr Control_Field<int> FVINCLIN{22};
inline constexpr Control_Field<int> FVFORALL{23};
inline constexpr Control_Field<int> DEBUGFV{24};
inline constexpr Control_Field<int> MAXSUP{25};
inline constexpr Control_Field<int> SQUARE{26};
inline constexpr Control_Field<int> EMPTYROW{27};
inline constexpr Control_Field<int> EMPTYCOL{28};
inline constexpr Control_Field<int> NUM2D{29};
inline constexpr Control_Field<int> DEBUG2D{30};
inline constexpr Control_Field<int> DISCONT{31};
inline constexpr Control_Field<int> STDOUT{32};
inline constexpr Control_Field<int> return_code{33};
inline constexpr Control_Field<int> CLEARM{34};
inline constexpr Control_Field<int> NDUAL{35};
inline constexpr Control_Field<int> work_area_words{36};
inline constexpr Control_Field<int> most_words_used{37};
inline constexpr Control_Field<int> words_in_use{38};
inline constexpr Control_Field<XOI_ReadMatrix_Callback> READMATRIX{40};
inline constexpr Control_Field<XOI_FDEval_Callback> FDEVAL{42};
inline constexpr Control_Field<XOI_Status_Callback> STATUS{44};
inline constexpr Control_Field<XOI_Solution_Callback> SOLUTION{46};
inline constexpr Control_Field<XOI_Message_Callback> MESSAGE{48};
inline constexpr Control_Field<XOI_Progress_Callback> PROGRESS{50};
inline constexpr Control_Field<XOI_Optfile_Callback> OPTFILE{52};
inline constexpr Control_Field<XOI_Option_Callback> OPTION{54};
inline constexpr Control_Field<XOI_ErrMsg_Callback> ERRMSG{56};
inline constexpr Control_Field<XOI_TriOrd_Callback> TRIORD{58};
inline constexpr Control_Field<XOI_FDInterval_Callback> FDINTERVAL{60};
inline constexpr Control_Field<XOI_2DDir_Callback> DIRECTIONAL_HESSIAN{62};
inline constexpr Control_Field<XOI_2DLagr_Callback> LAGRANGIAN_HESSIAN{64};
inline constexpr Control_Field<XOI_SRFile_Callback> SRFILE{66};
inline constexpr Control_Field<XOI_Save_Callback> SAVE{68};
inline constexpr Control_Field<XOI_Restore_Callback> RESTORE{70};
inline constexpr Control_Field<XOI_DualBnd_Callback> DUALBND{72};
inline constexpr Control_Field<void*> USRMEM{74};
inline constexpr Control_Field<double*> WORKMEM{76};
inline constexpr Control_Field<int> last_mark{78};

}  // namespace field

/// A size, BASE or the objective's index that the caller has not given.
inline constexpr int not_set = -1;

// Values of field::objective_kind.
inline constexpr int objective_is_variable = 1;
inline constexpr int objective_is_row = -1;

// Values of field::SQUARE.
inline constexpr int square_system = 1;
inline constexpr int triangular_system = 2;

/// Writes the marks and the defaults. The return code and the two unused words keep what they hold.
void initialize_control_vector(int* control);

/// Whether both marks are in place.
bool is_initialized(const int* control);

/// Whether the numbers of variables, rows and Jacobian entries are all positive, and that of the nonlinear entries is
/// set: the sizes without which a solve ends at once.
bool has_sizes(const int* control);

}  // namespace xolner
