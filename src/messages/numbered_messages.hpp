// The catalogue of messages to the modeller: diagnoses, final states, warnings and errors.
#pragma once

namespace xolner {

struct Xolner_Model_Information;

/// Where a message goes, and whether the line store is flushed after it. What goes to the screen goes to the document
/// too.
enum class Delivery { document, document_flushed, screen, screen_flushed };

constexpr bool goes_to_screen(Delivery delivery) {
    return delivery == Delivery::screen || delivery == Delivery::screen_flushed;
}
constexpr bool is_flushed(Delivery delivery) {
    return delivery == Delivery::document_flushed || delivery == Delivery::screen_flushed;
}

/// The numbers that a message shows. The comments below say which of them each message uses.
struct Message_Parameters {
    double P1 = 0.0;
    double P2 = 0.0;
    int P3 = 0;
    int P4 = 0;
};

/// The messages by number. Their texts are in message_catalogue.cpp.
enum class Message {
    // Hints that follow a headline
    pretriangular_residual = 1002,  // P1 residual, P2 RTNWTR
    hint_relax_rtnwtr = 1003,
    hint_change_rtmaxv = 1004,
    request_more_memory = 1005,
    hint_relax_rtnwmi = 1006,  // P1 RTNWMI
    hint_increase_rtmaxj = 1007,
    hint_make_model_recursive = 1009,
    hint_recursive_order = 1010,  // P3 equations solved so far
    hint_turn_off_lspost = 1011,
    hint_turn_off_lspret = 1012,

    // The timing report: P1 seconds, P2 percentage of the total
    time_total = 1013,
    time_in_functions = 1014,
    time_in_derivatives = 1015,
    time_in_hessians = 1016,
    time_in_directional_derivatives = 1017,
    end_of_timing_report = 1018,

    // Headings of the derivative debugger
    debugger_significant_errors = 1100,
    debugger_insignificant_errors = 1101,

    // Diagnoses of the model
    pretriangular_inconsistent = 2000,
    pretriangular_pivot_too_small = 2001,
    pretriangular_variable_at_bound = 2002,
    pretriangular_slack_at_bound = 2003,
    pretriangular_no_free_variable = 2004,
    derivative_too_large = 2005,          // P1 RTMAXJ
    initial_derivative_too_large = 2006,  // P1 RTMAXJ
    upper_bound_too_large = 2007,         // P1 RTMAXV
    lower_bound_too_small = 2008,         // P1 -RTMAXV
    // The same as 2005 and 2006 for the row that carries the objective: P1 its limit, the true infinity
    objective_derivative_too_large = 2009,
    initial_objective_derivative_too_large = 2014,
    pretriangular_discontinuous = 2010,
    pretriangular_variable_infinite = 2011,  // P1 RTMAXV
    pretriangular_slack_infinite = 2012,     // P1 RTMAXV
    further_messages_skipped = 2013,         // P3 LFEMSG
    derivative_is_nan = 2015,
    initial_derivative_is_nan = 2016,

    // How an optimization ended
    optimal_slow_convergence = 2100,     // P1 tolerance, P3 iterations
    feasible_slow_convergence = 2101,    // P1 tolerance, P3 iterations
    infeasible_slow_convergence = 2102,  // P1 tolerance, P3 iterations
    infeasible_no_change = 2105,
    feasible_no_change = 2106,
    rows_short_of_newton_tolerance = 2107,
    infeasible_no_superbasics = 2109,
    optimal_no_superbasics = 2110,
    infeasible_variable_infinite = 2113,  // P1 RTMAXV
    unbounded = 2114,                     // P1 RTMAXV
    infinite_but_not_unbounded = 2116,    // P1 RTMAXV
    infeasible_small_gradient = 2117,
    optimal_small_gradient = 2118,
    infeasible_small_objective_error = 2121,
    optimal_small_objective_error = 2122,
    free_variable_out_of_range = 2125,  // P1 RTMAXV, P2 value
    not_recursive = 2127,
    not_recursive_small_pivot = 2128,
    recursive_model_solved = 2130,
    square_system_solved = 2131,
    artificials_in_recursive_model = 2132,  // P3 count
    square_slow_convergence = 2133,
    hint_artificials = 2134,
    square_count_mismatch = 2136,  // P3 non-fixed structural variables, P4 non-fixed slacks
    square_bound_exceeded = 2138,
    pivot_too_small = 2140,
    hint_posttriangular_inefficient = 2142,
    lstcrs_turned_off = 2150,

    // Evaluation errors and findings of the debuggers
    domain_errors = 2800,
    jacobian_definition_error = 2801,
    debugger_message_limit = 2802,
    function_jump = 2803,    // P1 size
    derivative_jump = 2804,  // P1 size
    debugger_fdeval_error = 2805,
    hessian_debugger_fdeval_error = 2806,
    hessian_definition_error = 2807,
    hessian_largest_error = 2808,  // P1 error, P2 tolerance
    jump_interval = 2810,          // P1 and P2 its ends

    // Limits
    time_limit = 2900,
    iteration_limit = 2901,
    user_interrupt = 2902,

    // Warnings
    initial_zero_derivatives = 3000,     // P3 percentage
    initial_derivative_variance = 3001,  // P1 variance
    final_zero_derivatives = 3002,       // P3 percentage
    final_derivative_variance = 3003,    // P1 variance
    rows_below_pivot_tolerance = 3004,   // P1 RTPIVA
    too_many_superbasics = 3005,         // P3 LFNSUP
    hint_memory_increase = 3007,
    very_large_limits = 3008,  // clears the warning flag of each limit that it names

    // Major errors
    output_before_optimize = 3010,
    newton_tolerances_inconsistent = 3011,  // P1 RTNWMI, P2 RTNWMA
    restart_version_mismatch = 3012,
    restart_file_damaged = 3013,
    no_memory_for_restart = 3014,
    restart_other_variables = 3015,  // P3 in the file, P4 in the model
    restart_other_rows = 3016,       // P3 in the file, P4 in the model
    restart_other_nonzeros = 3017,   // P3 in the file, P4 in the model
    restart_other_nonlinear = 3018,  // P3 in the file, P4 in the model
    restart_file_inconsistent = 3019,
    restart_other_hessian_count = 3151,  // P3 in the file, P4 from 2DLagr
    restart_other_hessian = 3152,        // P3 the first entry that differs

    // Fatal errors
    no_memory_for_output = 3020,
    hessian_count_undefined = 3021,
    no_memory_to_continue = 3022,
    no_memory_for_matrix = 3023,
    no_memory_for_vectors = 3024,
    no_memory_to_start = 3025,
    too_many_rows = 3026,              // P3 limit
    too_many_columns = 3027,           // P3 limit
    too_many_rows_and_columns = 3028,  // P3 limit
    too_many_nonzeros = 3029,          // P3 limit
    no_memory_for_control_program = 3031,
    inconsistent_bounds = 3032,
    function_error_initial_point = 3033,
    function_error_pretriangular = 3034,
    function_error_after_pretriangular = 3035,
    function_error_phase_zero = 3036,
    function_error_near_feasible_point = 3038,
    function_error_tightening = 3039,
    function_error_posttriangular = 3040,
    objective_row_not_free = 3041,
    objective_index_out_of_range = 3042,  // P3 index
    too_many_nonlinear_nonzeros = 3043,   // P3 nonlinear nonzeros, P4 nonzeros
    initial_value_is_nan = 3044,
    bound_is_nan = 3045,
    function_error_derivatives = 3068,

    // Errors in the data from ReadMatrix: headlines, and the details that follow them
    illegal_row_numbers = 3051,
    inconsistent_column_starts = 3052,
    illegal_row_types = 3053,
    duplicate_elements = 3054,
    row_number_illegal = 3055,         // P3 position, P4 row
    first_column_start_wrong = 3056,   // P3 found, P4 required
    last_column_start_wrong = 3057,    // P3 required, P4 found
    column_count_not_positive = 3058,  // P3 column
    row_type_illegal = 3060,           // P3 row, P4 type
    element_duplicated = 3061,         // P3 column, P4 row
    empty_rows_error = 3071,
    row_is_empty = 3072,          // P3 row
    row_type_undefined = 3073,    // P3 row
    row_number_undefined = 3074,  // P3 position
    jacobian_value_undefined = 3076,
    column_count_negative = 3083,  // P3 column
    empty_column_count = 3084,     // P3 count
    empty_rows_warning = 3086,
    empty_columns_warning = 3087,
    column_is_empty = 3088,  // P3 column
    empty_row_count = 3089,  // P3 count
    illegal_nlflags = 3104,
    nlflag_undefined = 3105,          // P3 position
    nlflag_illegal = 3106,            // P3 position, P4 flag
    nonlinear_count_mismatch = 3107,  // P3 declared, P4 found

    // Errors in the structure from 2DLagr: P3 element, P4 its row or column
    hessian_structure_error = 3130,
    hessian_row_undefined = 3131,
    hessian_row_out_of_range = 3132,
    hessian_column_undefined = 3133,
    hessian_column_out_of_range = 3134,
    hessian_column_decreasing = 3135,
    hessian_row_decreasing = 3136,  // P4 column
    hessian_above_diagonal = 3137,
    hessian_row_linear = 3138,
    hessian_column_linear = 3139,
    variable_not_in_hessian = 3150,  // P3 variable

    // The dual option
    dual_count_out_of_range = 3140,  // P3 count
    dual_needs_basis = 3141,
    dual_needs_objective = 3143,
    dual_column_repeated = 3144,      // P3 column
    dual_column_out_of_range = 3145,  // P3 place, P4 column
    dual_bounds_not_violated = 3146,  // P3 column
    dual_turned_off = 3147,

    // Reports
    largest_residuals = 3085,  // P3 count
    model_statistics = 3200,
    hessian_statistics = 3201,  // P3 nonlinear variables, P4 diagonal elements
    control_program_dump = 5000,

    // A callback returned an error: P3 its result
    read_matrix_failed = 4002,
    fdeval_failed = 4003,
    fdinterval_failed = 4005,
    lagrangian_hessian_failed = 4007,
    directional_hessian_failed = 4008,
    status_failed = 4009,
    solution_failed = 4010,
    errmsg_failed = 4012,
    optfile_failed = 4017,
    option_failed = 4018,
    triord_failed = 4019,
    dualbnd_failed = 4020,
    srfile_failed = 4029,
    save_failed = 4030,
    restore_failed = 4031,

    // The caller left something out
    read_matrix_missing = 4102,
    fdeval_missing = 4103,
    errmsg_missing = 4104,
    status_missing = 4109,
    solution_missing = 4110,
    base_missing = 4112,
    numvar_missing = 4113,
    numcon_missing = 4114,
    numnz_missing = 4115,
    numnlnz_missing = 4116,
    srfile_missing = 4129,
};

/// Writes a message into the line store. A number outside the catalogue is a fatal system error.
void Xonmsg(Xolner_Model_Information& XMI, Message message, Delivery delivery,
            const Message_Parameters& parameters = {});

/// Writes `headline`, which tells what the memory did not suffice for, and then the request for more.
void report_lack_of_memory(Xolner_Model_Information& XMI, Message headline);

}  // namespace xolner
