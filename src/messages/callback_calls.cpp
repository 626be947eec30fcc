/*
 * Passes each request to the matching function pointer in XMI.slots, together with the caller's
 * UsrMem. Scalars that are pure input arrive by value and go out as the address of that local
 * copy, while arrays and reference parameters are written in place. Most routines go through
 * call_and_keep_error, which records the first nonzero result. The Hessian and progress calls use
 * call directly because a nonzero answer there need not be an error, and the message call handles
 * a missing callback itself.
 */
#include "messages/callback_calls.hpp"

#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"

namespace xolner {
namespace {

constexpr int missing_callback = 1103;  // system error
constexpr int errmsg_text_size = 80;
constexpr int function_bounds = 1;  // the only mode in which FDInterval is called

// Returns 0 when the callback is missing, just as after a success. The failure then shows in
// Termination_Code, which Xosyse sets, so testing the result alone is not enough.
template <class Callback, class... Arguments>
int call(Xolner_Model_Information& XMI, Callback callback, Arguments... arguments) {
    if (callback) return callback(arguments...);
    Xosyse(XMI, missing_callback);
    return 0;
}

// The result is returned even when it is not the one that is kept. If Callback_Error is already 5
// and the callback returns 7, the 5 stays and the sender gets 7.
template <class Callback, class... Arguments>
int call_and_keep_error(Xolner_Model_Information& XMI, Callback callback, Arguments... arguments) {
    const int result = call(XMI, callback, arguments...);
    keep_callback_error(XMI, result);
    return result;
}

}  // namespace

int call_read_matrix(Xolner_Model_Information& XMI, double* lower, double* current, double* upper, int* column_status,
                     int* row_type, double* rhs, int* row_status, int* column_start, int* row_number, double* value,
                     int* nonlinear_flag, int n, int m, int nz) {
    // The sizes are the addresses of this routine's parameters, so a callback that changes them
    // does not change the sender's values. The arrays are the sender's own and are filled
    // directly.
    return call_and_keep_error(XMI, XMI.slots.ReadMatrix, lower, current, upper, column_status, row_type, rhs,
                               row_status, column_start, row_number, value, nonlinear_flag, &n, &m, &nz,
                               XMI.slots.UsrMem);
}

int call_fdeval(Xolner_Model_Information& XMI, const double* x, double& g, double* jacobian, int row,
                const int* columns, Evaluation mode, int ignore_errors, int& error_count, bool new_point, int n,
                int column_count) {
    // The callback takes pointers to int, so the enumeration and the flag first need int variables
    // of their own.
    int mode_word = static_cast<int>(mode);
    int new_point_word = new_point;
    // g and error_count are references, so their addresses lead to the sender's variables and the
    // callback's answers arrive there.
    return call_and_keep_error(XMI, XMI.slots.FDEval, x, &g, jacobian, &row, columns, &mode_word, &ignore_errors,
                               &error_count, &new_point_word, &n, &column_count, XMI.slots.UsrMem);
}

int call_2dlagr(Xolner_Model_Information& XMI, const double* x, const double* u, int* rows, int* columns,
                double* values, int& not_available, int n, int m, int& count, Hessian_Request mode) {
    int mode_word = static_cast<int>(mode);
    // The callback works on a copy, so that a change made in structure or values mode is lost and
    // the sender's count remains the one from the counting call.
    int count_word = count;
    // The plain call is used because the result has to be judged with the mode before it may be
    // stored.
    const int result = call(XMI, XMI.slots.TwoDLagr, x, u, rows, columns, values, &not_available, &n, &m, &count_word,
                            &mode_word, XMI.slots.UsrMem);
    const bool counting = mode == Hessian_Request::count;
    // The count is taken over whatever the result was, so the sender must look at the result
    // before relying on it.
    if (counting) count = count_word;
    // A result of -1 to a count request is returned but not stored. The same -1 to a structure or
    // values request is stored as an error.
    if (!(counting && result == hessian_not_offered)) keep_callback_error(XMI, result);
    return result;
}

int call_2ddir(Xolner_Model_Information& XMI, const double* x, const double* direction, double* product, int row,
               const int* columns, bool new_point, int& not_available, int n, int column_count) {
    int new_point_word = new_point;
    return call_and_keep_error(XMI, XMI.slots.TwoDDir, x, direction, product, &row, columns, &new_point_word,
                               &not_available, &n, &column_count, XMI.slots.UsrMem);
}

int call_fdinterval(Xolner_Model_Information& XMI, const double* x_min, const double* x_max, double& g_min,
                    double& g_max, double* jacobian_min, double* jacobian_max, int row, const int* columns, int n,
                    int column_count) {
    // The callback wants the address of a modifiable int, which the constant cannot give.
    int mode = function_bounds;
    double infinity = XMI.RTMAXV;
    return call_and_keep_error(XMI, XMI.slots.FDInterval, x_min, x_max, &g_min, &g_max, jacobian_min, jacobian_max,
                               &row, columns, &mode, &infinity, &n, &column_count, XMI.slots.UsrMem);
}

int call_dualbnd(Xolner_Model_Information& XMI, double* lower, double* upper, int* columns, int count) {
    return call_and_keep_error(XMI, XMI.slots.DualBnd, lower, upper, columns, &count, XMI.slots.UsrMem);
}

int call_status(Xolner_Model_Information& XMI, int model_status, int solver_status, int iterations, double objective) {
    return call_and_keep_error(XMI, XMI.slots.Status, &model_status, &solver_status, &iterations, &objective,
                               XMI.slots.UsrMem);
}

int call_solution(Xolner_Model_Information& XMI, const double* x_value, const double* x_marginal, const int* x_basis,
                  const int* x_status, const double* row_value, const double* row_marginal, const int* row_basis,
                  const int* row_status, int n, int m) {
    return call_and_keep_error(XMI, XMI.slots.Solution, x_value, x_marginal, x_basis, x_status, row_value, row_marginal,
                               row_basis, row_status, &n, &m, XMI.slots.UsrMem);
}

int call_message(Xolner_Model_Information& XMI, int screen_count, int document_count, int message_count,
                 const int* lengths) {
    // Going through call would make Xosyse report the missing callback through this very routine,
    // again and again unless message_callback_failed is set. So the termination code is set
    // directly.
    if (!XMI.slots.Message) {  // a system error with nowhere to be reported
        XMI.Termination_Code = system_error_code;
        return 0;
    }
    // The callback receives one pointer and the line length, and finds line n, counted from 0, at
    // n * line_length characters. Padding between lines would break that.
    static_assert(sizeof XMI.Line_Store == line_store_size * line_length, "the lines lie one after the other");
    return XMI.slots.Message(&screen_count, &document_count, &message_count, lengths, XMI.slots.UsrMem,
                             reinterpret_cast<const char*>(&XMI.Line_Store), line_length);
}

int call_errmsg(Xolner_Model_Information& XMI, int row, int column, int position, std::string_view text) {
    // Text is passed in a field of 80 characters. The length is taken from that field rather than
    // from the original text, so it fits what is handed over.
    auto buffer = padded<errmsg_text_size>(text);
    int length = reported_length({buffer.data(), buffer.size()});
    return call_and_keep_error(XMI, XMI.slots.ErrMsg, &row, &column, &position, &length, XMI.slots.UsrMem,
                               buffer.data(), errmsg_text_size);
}

int call_progress(Xolner_Model_Information& XMI, std::array<int, 5> integers, std::array<double, 3> reals,
                  const double* x) {
    int integer_count = static_cast<int>(integers.size());
    int real_count = static_cast<int>(reals.size());
    // Both arrays came by value, so the callback sees copies. A nonzero answer goes back
    // unrecorded, and the sender decides about stopping.
    return call(XMI, XMI.slots.Progress, &integer_count, integers.data(), &real_count, reals.data(), x,
                XMI.slots.UsrMem);
}

int call_triord(Xolner_Model_Information& XMI, Order_Report mode, int row, int column, double value, double residual,
                int infinite) {
    int mode_word = static_cast<int>(mode);
    return call_and_keep_error(XMI, XMI.slots.TriOrd, &mode_word, &row, &column, &value, &residual, &infinite,
                               XMI.slots.UsrMem);
}

int call_optfile(Xolner_Model_Information& XMI, int& length, File_Name_Buffer& name) {
    // The callback writes the name and its length in place. As with the other text arguments, the
    // characters and the size of their buffer follow UsrMem, and the size tells the callback how
    // much room there is.
    return call_and_keep_error(XMI, XMI.slots.Optfile, &length, XMI.slots.UsrMem, name.data(),
                               static_cast<int>(name.size()));
}

int call_option(Xolner_Model_Information& XMI, int call_number, double& real_value, int& integer_value,
                int& logical_value, Text_Item& name) {
    // The three values and the name are the sender's own variables, to be filled by the callback,
    // while the call number is a copy.
    return call_and_keep_error(XMI, XMI.slots.Option, &call_number, &real_value, &integer_value, &logical_value,
                               XMI.slots.UsrMem, name.data(), static_cast<int>(name.size()));
}

int call_srfile(Xolner_Model_Information& XMI, int& length, File_Name_Buffer& name) {
    return call_and_keep_error(XMI, XMI.slots.SRFile, &length, XMI.slots.UsrMem, name.data(),
                               static_cast<int>(name.size()));
}

int call_save(Xolner_Model_Information& XMI, int unit) {
    // The unit is a copy too, so the sender's number survives the call.
    return call_and_keep_error(XMI, XMI.slots.Save, &unit, XMI.slots.UsrMem);
}

int call_restore(Xolner_Model_Information& XMI, int unit) {
    return call_and_keep_error(XMI, XMI.slots.Restore, &unit, XMI.slots.UsrMem);
}

}  // namespace xolner
