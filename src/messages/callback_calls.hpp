// The only way in which the library calls its caller. The arguments are those of include/xolner.h, in the same order.
//
// Each routine returns the callback's own result, and stores a nonzero one in Callback_Error unless an earlier error
// stands there. So the sender tests the result to decide on the callback's "returned Error=" message, and then tests
// XMI.failed() to decide on returning. Input scalars are passed as copies, which a callback cannot spoil.
//
// Row and column numbers are passed as given: the sender converts them to the caller's base, and flushes the line
// store first. Calling a callback that is not registered is a fatal system error.
#pragma once

#include <array>
#include <string_view>

#include "record/solver_record.hpp"

namespace xolner {

/// What FDEval is asked for.
enum class Evaluation : int { value = 1, derivatives = 2 };
/// What 2DLagr is asked for.
enum class Hessian_Request : int { count = 1, structure = 2, values = 3 };
/// What TriOrd is told: an assignment as it is made, or a row of the final order.
enum class Order_Report : int { assignment = 1, final_order = 2 };

/// 2DLagr's answer to Hessian_Request::count when it offers no second derivatives. It is not an error.
inline constexpr int hessian_not_offered = -1;

/// A file name as Optfile and SRFile deliver it, padded with blanks.
using File_Name_Buffer = std::array<char, 255>;

/// Makes a nonzero `result` the solve's Callback_Error, unless it has one already.
inline void keep_callback_error(Xolner_Model_Information& XMI, int result) {
    if (XMI.Callback_Error == 0) XMI.Callback_Error = result;
}

int call_read_matrix(Xolner_Model_Information& XMI, double* lower, double* current, double* upper, int* column_status,
                     int* row_type, double* rhs, int* row_status, int* column_start, int* row_number, double* value,
                     int* nonlinear_flag, int n, int m, int nz);

int call_fdeval(Xolner_Model_Information& XMI, const double* x, double& g, double* jacobian, int row,
                const int* columns, Evaluation mode, int ignore_errors, int& error_count, bool new_point, int n,
                int column_count);

/// `count` is changed only by Hessian_Request::count.
int call_2dlagr(Xolner_Model_Information& XMI, const double* x, const double* u, int* rows, int* columns,
                double* values, int& not_available, int n, int m, int& count, Hessian_Request mode);

int call_2ddir(Xolner_Model_Information& XMI, const double* x, const double* direction, double* product, int row,
               const int* columns, bool new_point, int& not_available, int n, int column_count);

/// Asks for the bounds of a row's function (mode 1), with RTMAXV for infinity.
int call_fdinterval(Xolner_Model_Information& XMI, const double* x_min, const double* x_max, double& g_min,
                    double& g_max, double* jacobian_min, double* jacobian_max, int row, const int* columns, int n,
                    int column_count);

int call_dualbnd(Xolner_Model_Information& XMI, double* lower, double* upper, int* columns, int count);

int call_status(Xolner_Model_Information& XMI, int model_status, int solver_status, int iterations, double objective);

int call_solution(Xolner_Model_Information& XMI, const double* x_value, const double* x_marginal, const int* x_basis,
                  const int* x_status, const double* row_value, const double* row_marginal, const int* row_basis,
                  const int* row_status, int n, int m);

/// Hands over the first lines of the line store. The result is not stored.
int call_message(Xolner_Model_Information& XMI, int screen_count, int document_count, int message_count,
                 const int* lengths);

int call_errmsg(Xolner_Model_Information& XMI, int row, int column, int position, std::string_view text);

/// The result is a request to stop, not an error, and is not stored.
int call_progress(Xolner_Model_Information& XMI, std::array<int, 5> integers, std::array<double, 3> reals,
                  const double* x);

int call_triord(Xolner_Model_Information& XMI, Order_Report mode, int row, int column, double value, double residual,
                int infinite);

int call_optfile(Xolner_Model_Information& XMI, int& length, File_Name_Buffer& name);

int call_option(Xolner_Model_Information& XMI, int call_number, double& real_value, int& integer_value,
                int& logical_value, Text_Item& name);

int call_srfile(Xolner_Model_Information& XMI, int& length, File_Name_Buffer& name);

int call_save(Xolner_Model_Information& XMI, int unit);

int call_restore(Xolner_Model_Information& XMI, int unit);

}  // namespace xolner
