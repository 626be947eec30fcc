#pragma once

#include "xolner.h"

namespace xolner {

/// What the caller registered in the control vector. A null callback is not offered. They are called only through
/// messages/callback_calls.hpp.
struct Callback_Slots {
    XOI_ReadMatrix_Callback ReadMatrix = nullptr;
    XOI_FDEval_Callback FDEval = nullptr;
    XOI_Status_Callback Status = nullptr;
    XOI_Solution_Callback Solution = nullptr;
    XOI_Message_Callback Message = nullptr;
    XOI_Progress_Callback Progress = nullptr;
    XOI_Optfile_Callback Optfile = nullptr;
    XOI_Option_Callback Option = nullptr;
    XOI_ErrMsg_Callback ErrMsg = nullptr;
    XOI_TriOrd_Callback TriOrd = nullptr;
    XOI_FDInterval_Callback FDInterval = nullptr;
    XOI_2DDir_Callback TwoDDir = nullptr;
    XOI_2DLagr_Callback TwoDLagr = nullptr;
    XOI_SRFile_Callback SRFile = nullptr;
    XOI_Save_Callback Save = nullptr;
    XOI_Restore_Callback Restore = nullptr;
    XOI_DualBnd_Callback DualBnd = nullptr;
    void* UsrMem = nullptr;   // handed to every callback
    void* WorkMem = nullptr;  // the caller's work area, if it supplies one
};

}  // namespace xolner
