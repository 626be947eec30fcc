/*
 * Holds the wording of the solver's messages as one constant table that pairs each Message value
 * with a text template. Templates contain line breaks and placeholders in braces, which name a
 * value and may add a format such as G10.2 or F8.2; the values themselves are filled in elsewhere.
 * Code outside reaches the table through message_catalogue, which gives a read-only view of it.
 * Some texts open a block and others are written to follow one, so a complete report can take
 * several entries, sent in the right order by the caller.
 */
#include "messages/message_catalogue.hpp"

namespace xolner {
namespace {

using enum Message;

// Adjacent literals are joined with nothing between them, so each output line needs its own \n. A
// text starting with \n opens a block; one starting with blanks continues a block. P1 and P2 carry
// a format here, while P3 and P4 do not. Slots mean different things in different entries and need
// not appear in order: free_variable_out_of_range prints P2 before P1, and row_number_illegal
// prints P4 before P3. Fill them by name, not by position. Option names such as Rtmaxj or Lspost
// are plain words in the texts, so renaming an option means editing them here too.
constexpr Catalogue_Entry entries[] = {
    // Hints that follow a headline
    {pretriangular_residual,
     "    Residual=           {P1 G18.8}\n"
     "    Tolerance (Rtnwtr)= {P2 G18.8}\n\n"},
    {hint_relax_rtnwtr,
     "    The pre-triangular feasibility tolerance may be relaxed with\n"
     "    a line:\n\n"
     "    Rtnwtr = x.xx\n\n"
     "    in the XOLNER control program (Options file).\n\n"},
    {hint_change_rtmaxv,
     "    The allowable range can be changed with a line:\n\n"
     "    Rtmaxv = x.xxe+xx\n\n"
     "    in the XOLNER control program (Options file).\n\n"},
    {request_more_memory,
     "                    You must request more memory.\n"
     "                    Current   XOLNER space ={current_megabytes F8.2} Mbytes\n"
     "                    Estimated XOLNER space ={estimated_megabytes F8.2} Mbytes\n"
     "                    Minimum   XOLNER space ={minimum_megabytes F8.2} Mbytes\n\n"},
    {hint_relax_rtnwmi,
     "    The feasibility tolerance (Rtnwmi) is {P1 G13.5}\n"
     "    It may be relaxed with a line:\n\n"
     "    Rtnwmi = x.xx\n\n"
     "    in the XOLNER control program (Options file).\n\n"},
    {hint_increase_rtmaxj,
     "    The critical limit may be increased with the line:\n\n"
     "    Rtmaxj = x.xxe+xx\n\n"
     "    in the XOLNER control program (Options file).\n\n"},
    {hint_make_model_recursive,
     "    The number of non-fixed non-recursive variables appearing in\n"
     "    each non-recursive equations is defined by the negative\n"
     "    marginals on the equations. And the number of non-recursive\n"
     "    equations that each non-fixed non-recursive variable appears\n"
     "    in is defined by the negative marginals on the variables.\n"
     "    (Scaling may change the counts. If so, rerun without scaling.)\n\n"
     "    You must fix at least one variable with a negative marginal or\n"
     "    change an inequality with a negative marginal to an equality\n"
     "    to get a recursive model.\n\n"},
    {hint_recursive_order,
     "    The recursive order of the {P3} equations and variables solved\n"
     "    until now is defined by the positive values of the nonzero\n"
     "    marginals.\n\n"
     "    Equations without positive marginals have not been solved yet\n"
     "    and you can therefore ignore infeasibility messages for these\n"
     "    equations.\n\n"},
    {hint_turn_off_lspost,
     "    The Post-triangular equations may be turned into ordinary\n"
     "    equations with a line:\n\n"
     "    Lspost = False\n\n"
     "    in the XOLNER control program (Options file).\n\n"},
    {hint_turn_off_lspret,
     "    The Pre-triangular equations may be turned into ordinary\n"
     "    equations with a line:\n\n"
     "    Lspret = False\n\n"
     "    in the XOLNER control program (Options file).\n\n"},

    // The timing report
    {time_total, "\n XOLNER time Total                       {P1 F10.3} seconds\n"},
    {time_in_functions, "   of which: Function evaluations        {P1 F10.3} ={P2 F5.1}%\n"},
    {time_in_derivatives, "             1st Derivative evaluations  {P1 F10.3} ={P2 F5.1}%\n"},
    {time_in_hessians, "             2nd Derivative evaluations  {P1 F10.3} ={P2 F5.1}%\n"},
    {time_in_directional_derivatives, "             Directional 2nd Derivative  {P1 F10.3} ={P2 F5.1}%\n"},
    {end_of_timing_report, "\n"},

    // Headings of the derivative debugger
    {debugger_significant_errors,
     "\n ** The Derivative Debugger has found the following significant\n"
     "    differences between the derivatives computed by the modeler\n"
     "    (Computed) and numerical differences computed by XOLNER\n"
     "    (Approx) and/or in the structure of the Jacobian:\n\n"},
    {debugger_insignificant_errors,
     "\n ** The Derivative Debugger has found the following insignificant\n"
     "    error(s):\n"
     "    (You can use the Jcnm argument of FDEval to clear only the\n"
     "    nonzero positions of Jac.)\n\n"},

    // Diagnoses of the model
    {pretriangular_inconsistent,
     "\n ** An equation is inconsistent with other equations in the\n"
     "    pre-triangular part of the model.\n\n"},
    {pretriangular_pivot_too_small,
     "\n ** An equation in the pre-triangular part of the model cannot\n"
     "    be solved because of too small pivot.\n"
     "    Adding a bound or initial value may help.\n\n"},
    {pretriangular_variable_at_bound,
     "\n ** An equation in the pre-triangular part of the model cannot\n"
     "    be solved because the critical variable is at a bound.\n\n"},
    {pretriangular_slack_at_bound,
     "\n ** An equation in the pre-triangular part of the model cannot\n"
     "    be solved because the critical slack is at a bound.\n\n"},
    {pretriangular_no_free_variable,
     "\n ** An equation in the pre-triangular part of the model cannot\n"
     "    be solved because there are no non-fixed variables left.\n\n"},
    {derivative_too_large,
     "\n ** A derivative is too large (larger than Rtmaxj={P1 G8.1}).\n"
     "    Scale the variables and/or equations or add bounds.\n\n"},
    {initial_derivative_too_large,
     "\n ** An initial derivative is too large (larger than Rtmaxj={P1 G8.1}).\n"
     "    Scale the variables and/or equations or add bounds.\n\n"},
    {objective_derivative_too_large,
     "\n ** A derivative of the objective is too large (larger than {P1 G8.1}).\n"
     "    Scale the variables and/or equations or add bounds.\n\n"},
    {initial_objective_derivative_too_large,
     "\n ** An initial derivative of the objective is too large (larger than {P1 G8.1}).\n"
     "    Scale the variables and/or equations or add bounds.\n\n"},
    {upper_bound_too_large,
     "\n ** An Upper bound is too large (larger than {P1 G8.1}).\n"
     "    Change the bound or Scale the variable\n"
     "    Note: The bound value may have been changed by scaling.\n\n"},
    {lower_bound_too_small,
     "\n ** An Lower bound is too small (smaller than -Rtmaxv = {P1 G8.1}).\n"
     "    Change the bound or Scale the variable\n"
     "    Note: The bound value may have been changed by scaling.\n\n"},
    {pretriangular_discontinuous,
     "\n ** An equation in the pre-triangular part of the model cannot\n"
     "    be solved because the equation or its derivatives appear to\n"
     "    be discontinuous.\n\n"},
    {pretriangular_variable_infinite,
     "\n ** An equation in the pre-triangular part of the model cannot\n"
     "    be solved because the critical variable has reached 'Infinity'.\n"
     "    Largest legal value (Rtmaxv) is {P1 G10.2}\n\n"},
    {pretriangular_slack_infinite,
     "\n ** An equation in the pre-triangular part of the model cannot\n"
     "    be solved because the critical slack has reached 'Infinity'.\n"
     "    Largest legal value (Rtmaxv) is {P1 G10.2}\n\n"},
    {further_messages_skipped, "    (Messages beyond {P3}=Lfemsg are skipped.)\n\n"},
    {derivative_is_nan,
     "\n ** A derivative is returned as NaN (Not a Number).\n"
     "    Add bounds to ensure that the derivatives are defined.\n\n"},
    {initial_derivative_is_nan,
     "\n ** An initial derivative is NaN (Not a Number).\n"
     "    Add bounds to ensure that the derivatives are defined.\n\n"},

    // How an optimization ended
    {optimal_slow_convergence,
     "\n ** Optimal solution. Convergence too slow. The change in objective\n"
     "    has been less than {P1 G12.4} for {P3} consecutive iterations\n\n"},
    {feasible_slow_convergence,
     "\n ** Feasible solution. Convergence too slow. The change in objective\n"
     "    has been less than {P1 G12.4} for {P3} consecutive iterations\n\n"},
    {infeasible_slow_convergence,
     "\n ** Infeasible solution. Convergence too slow. The change in objective\n"
     "    has been less than {P1 G12.4} for {P3} consecutive iterations\n\n"},
    {infeasible_no_change,
     "\n ** Infeasible solution. The tolerances are minimal and\n"
     "    there is no change in objective although the reduced\n"
     "    gradient is greater than the tolerance.\n\n"},
    {feasible_no_change,
     "\n ** Feasible solution. The tolerances are minimal and\n"
     "    there is no change in objective although the reduced\n"
     "    gradient is greater than the tolerance.\n\n"},
    {rows_short_of_newton_tolerance,
     "\n ** The tolerances are minimal, but a row still misses its limits\n"
     "    by more than the Newton tolerance in the units of the solver.\n\n"},
    {infeasible_no_superbasics, "\n ** Infeasible solution. There are no superbasic variables.\n\n"},
    {optimal_no_superbasics, "\n ** Optimal solution. There are no superbasic variables.\n\n"},
    {infeasible_variable_infinite,
     "\n ** Infeasible solution. A variable has reached 'Infinity'.\n"
     "    Largest legal value (Rtmaxv) is {P1 G10.2}\n\n"},
    {unbounded,
     "\n ** Unbounded solution. A variable has reached 'Infinity'.\n"
     "    Largest legal value (Rtmaxv) is {P1 G10.2}\n\n"},
    {infinite_but_not_unbounded,
     "\n ** A variable has reached 'Infinity', but the model is not known to be unbounded.\n"
     "    Largest legal value (Rtmaxv) is {P1 G10.2}\n\n"},
    {infeasible_small_gradient, "\n ** Infeasible solution. Reduced gradient less than tolerance.\n\n"},
    {optimal_small_gradient, "\n ** Optimal solution. Reduced gradient less than tolerance.\n\n"},
    {infeasible_small_objective_error,
     "\n ** Infeasible solution. The error in the optimal objective function\n"
     "    value estimated from the reduced gradient and the estimated\n"
     "    Hessian is less than the minimal tolerance on the objective.\n\n"},
    {optimal_small_objective_error,
     "\n ** Optimal solution. The error in the optimal objective function value\n"
     "    value estimated from the reduced gradient and the estimated\n"
     "    Hessian is less than the minimal tolerance on the objective.\n\n"},
    {free_variable_out_of_range,
     "\n ** Infeasible solution. A free variable exceeds the allowable range.\n"
     "    Current value is {P2 G10.2} and current upper bound (Rtmaxv) is {P1 G10.2}\n\n"},
    {not_recursive,
     "\n ** Infeasible solution. The equations were assumed to be recursive,\n"
     "    but they are not.\n\n"},
    {not_recursive_small_pivot,
     "\n ** Infeasible solution. The equations were assumed to be recursive,\n"
     "    but they are not. A pivot element is too small.\n\n"},
    {recursive_model_solved, "\n ** Feasible solution to a recursive model.\n\n"},
    {square_system_solved, "\n ** Feasible solution to a square system.\n\n"},
    {artificials_in_recursive_model,
     "\n ** Infeasible solution. {P3} artificial(s) have been\n"
     "    introduced into the recursive equations.\n\n"},
    {square_slow_convergence, "\n ** Infeasible solution to square system. Convergence too slow.\n\n"},
    {hint_artificials,
     "    The artificial(s) are introduced in the equations that are\n"
     "    both marked infeasible and have positive marginals.\n\n"
     "    Variables and equations with negative marginals or marginals\n"
     "    of zero or Eps have not been considered yet in the solution\n"
     "    sequence.\n\n"},
    {square_bound_exceeded, "\n ** Error in Square System: A variable tries  to exceed its bound.\n\n"},
    {pivot_too_small, "\n ** Error in Square System: Pivot too small.\n\n"},
    {hint_posttriangular_inefficient,
     "\n    It may be more efficient to turn the Post-triangular equations\n"
     "    into ordinary equations with a line:\n\n"
     "    Lspost = False\n\n"
     "    in the XOLNER control program (Options file).\n\n"},
    {lstcrs_turned_off,
     "\n ** Lstcrs = true is inconsistent with Lssqrs = true.\n"
     "    Lstcrs is changed to false.\n\n"},

    // Evaluation errors and findings of the debuggers
    {domain_errors,
     "\n ** Domain error(s) in nonlinear functions.\n"
     "    Check bounds on variables.\n\n"},
    {jacobian_definition_error,
     "\n ** Error in the definition of the Jacobian and/or in the function\n"
     "    and derivative evaluation subroutine.\n\n"},
    {debugger_message_limit, "\n ** Limit on error messages from the function and derivative debugger.\n"},
    {function_jump, "    The function has a discontinuous jump of {P1 G15.5}\n"},
    {derivative_jump, "    The derivative has a discontinuous jump of {P1 G15.5}\n"},
    {debugger_fdeval_error,
     "\n ** Function and Derivative Debugger terminated because FDEval\n"
     "    returned an error.\n\n"},
    {hessian_debugger_fdeval_error,
     "\n ** 2nd Derivative Debugger terminated because FDEval\n"
     "    returned an error.\n\n"},
    {hessian_definition_error, "\n ** Error in the definition of the Hessian and/or in subroutine 2DLagr.\n\n"},
    {hessian_largest_error,
     "    The largest relative error was {P1 G10.2} and the tolerance is {P2 G10.2}.\n"
     "    The tolerance can be changed by changing Rt2drv.\n\n"},
    {jump_interval, "    in the interval between {P1 G20.9} and {P2 G20.9}.\n\n"},

    // Limits
    {time_limit, "\n ** The time limit has been reached.\n\n"},
    {iteration_limit, "\n ** The iteration limit has been reached.\n\n"},
    {user_interrupt, "\n ** User Interrupt.\n\n"},

    // Warnings
    {initial_zero_derivatives,
     "\n ** Warning **  The number of nonlinear derivatives equal to zero\n"
     "                in the initial point is large (= {P3} percent).\n"
     "                A better initial point will probably help the\n"
     "                optimization.\n\n"},
    {initial_derivative_variance,
     "\n ** Warning **  The variance of the derivatives in the initial\n"
     "                point is large (= {P1 G9.2} ). A better initial\n"
     "                point, a better scaling, or better bounds on the\n"
     "                variables will probably help the optimization.\n\n"},
    {final_zero_derivatives,
     "\n ** Warning **  The number of nonlinear derivatives equal to zero\n"
     "                in the final point is large (= {P3} percent).\n"
     "                Better bounds on the variables may help the\n"
     "                optimization.\n\n"},
    {final_derivative_variance,
     "\n ** Warning **  The variance of the derivatives in the final\n"
     "                point is large (= {P1 G9.2} ). A better scaling or\n"
     "                better bounds on the variables will probably\n"
     "                help the optimization.\n\n"},
    {rows_below_pivot_tolerance,
     "\n ** Warning **  All Jacobian elements in the rows marked below are\n"
     "                less than the absolute pivot tolerance {P1 G9.1} (Rtpiva)\n"
     "                in the final point. Only slacks or artificials can\n"
     "                be basic in these rows.\n"
     "                A better scaling or better bounds on the variables\n"
     "                may help the optimization.\n\n"},
    {too_many_superbasics,
     "\n ** Warning **  Cannot switch to a Quasi-Newton Method because\n"
     "                there are too many superbasics. If convergence is\n"
     "                slow you may try to increase Lfnsup from its\n"
     "                current value of {P3}.\n\n"},
    {hint_memory_increase, "                This can increase memory usage significantly.\n\n"},

    // Major errors
    {output_before_optimize, "\n ** Major Error **  Output called before Optimize.\n\n"},
    {newton_tolerances_inconsistent,
     "\n ** Major Error **  Minimum Newton tolerance Rtnwmi = {P1 G9.1}\n"
     "                    is greater than Maximum Newton Tolerance,\n"
     "                    Rtnwma = {P2 G9.1}. Change one of them.\n\n"},
    {restart_version_mismatch, "\n ** Major Error **  Restarting from a different version of XOLNER.\n\n"},
    {restart_file_damaged, "\n ** Major Error **  The restart file is damaged, or is not a save file.\n\n"},
    {no_memory_for_restart, "\n ** Major Error **  Insufficient memory for Restarting.\n\n"},
    {restart_other_variables,
     "\n ** Major Error **  The restart file is of another model: it has {P3}\n"
     "                    variables, and this model has {P4}.\n\n"},
    {restart_other_rows,
     "\n ** Major Error **  The restart file is of another model: it has {P3}\n"
     "                    rows, and this model has {P4}.\n\n"},
    {restart_other_nonzeros,
     "\n ** Major Error **  The restart file is of another model: it has {P3}\n"
     "                    nonzeros, and this model has {P4}.\n\n"},
    {restart_other_nonlinear,
     "\n ** Major Error **  The restart file is of another model: it has {P3}\n"
     "                    nonlinear nonzeros, and this model has {P4}.\n\n"},
    {restart_other_hessian_count,
     "\n ** Major Error **  The restart file is of another model: its Hessian\n"
     "                    has {P3} entries, and 2DLagr gives {P4}.\n\n"},
    {restart_other_hessian,
     "\n ** Major Error **  The restart file is of another model: entry {P3}\n"
     "                    of its Hessian is not where 2DLagr puts it.\n\n"},
    {restart_file_inconsistent,
     "\n ** Major Error **  The restart file is damaged: its contents do not fit\n"
     "                    together. The document tells where.\n\n"},

    // Fatal errors
    {no_memory_for_output, "\n ** Fatal Error **  Insufficient memory for Output.\n\n"},
    {hessian_count_undefined,
     "\n ** Fatal Error **  Hessian should be used, but the number of\n"
     "                    Hessian elements is not defined.\n\n"},
    {no_memory_to_continue,
     "\n ** Fatal Error **  Insufficient memory to continue the\n"
     "                    optimization.\n\n"},
    {no_memory_for_matrix, "\n ** Fatal Error **  Insufficient memory for setup of matrix.\n\n"},
    {no_memory_for_vectors,
     "\n ** Fatal Error **  Insufficient memory for setup of optimization\n"
     "                    vectors.\n\n"},
    {no_memory_to_start, "\n ** Fatal Error **  Insufficient memory to start XOLNER.\n\n"},
    {too_many_rows,
     "\n ** Fatal Error **  Too many rows.\n"
     "                    The upper limit is {P3}.\n\n"},
    {too_many_columns,
     "\n ** Fatal Error **  Too many columns.\n"
     "                    The upper limit is {P3}.\n\n"},
    {too_many_rows_and_columns,
     "\n ** Fatal Error **  Too many rows + columns.\n"
     "                    The upper limit is {P3}.\n\n"},
    {too_many_nonzeros,
     "\n ** Fatal Error **  Too many non zeros.\n"
     "                    The upper limit is {P3}.\n\n"},
    {no_memory_for_control_program,
     "\n ** Fatal Error **  Insufficient memory to process control\n"
     "                    program (options file).\n\n"},
    {inconsistent_bounds, "\n ** Fatal Error **  Inconsistent bounds in input\n\n"},
    {function_error_initial_point, "\n ** Fatal Error **  Function error in initial point.\n\n"},
    {function_error_pretriangular, "\n ** Fatal Error **  Function error in Pre-triangular equations.\n\n"},
    {function_error_after_pretriangular,
     "\n ** Fatal Error **  Function error after solving Pre-triangular\n"
     "                    equations.\n\n"},
    {function_error_phase_zero,
     "\n ** Fatal Error **  Function error after small step in Phase 0\n"
     "                    procedure.\n\n"},
    {function_error_near_feasible_point, "\n ** Fatal Error **  Function error very close to a feasible point.\n\n"},
    {function_error_tightening, "\n ** Fatal Error **  Function error while reducing tolerances.\n\n"},
    {function_error_posttriangular, "\n ** Fatal Error **  Function error in Post-triangular equation.\n\n"},
    {objective_row_not_free, "\n ** Fatal Error **  The objective constraint is not a free equation.\n\n"},
    {too_many_nonlinear_nonzeros, "\n ** Fatal Error **  More Nonlinear Nonzeros ({P3}) than Nonzeros ({P4}).\n\n"},
    {initial_value_is_nan, "\n ** Fatal Error **  Initial values that are NaN in input\n\n"},
    {bound_is_nan, "\n ** Fatal Error **  Bounds that are NaN in input\n\n"},
    {function_error_derivatives, "\n ** Fatal Error **  Function error while computing derivatives.\n\n"},

    // Errors in the data from ReadMatrix
    {illegal_row_numbers, "\n ** Fatal Error **  Illegal row number returned from ReadMatrix.\n\n"},
    {inconsistent_column_starts,
     "\n ** Fatal Error **  Inconsistent Start of Column pointers\n"
     "                    returned from ReadMatrix.\n\n"},
    {illegal_row_types, "\n ** Fatal Error **  Illegal row type returned from ReadMatrix.\n\n"},
    {duplicate_elements,
     "\n ** Fatal Error **  Duplicate position in the Jacobian\n"
     "                    returned from ReadMatrix.\n\n"},
    {row_number_illegal, "                    Illegal row number ({P4}) in position {P3}.\n\n"},
    {column_count_not_positive, "                    Implied column count is not positive in column {P3}.\n\n"},
    {row_type_illegal, "                    Illegal row type (= {P4}) in row {P3}.\n\n"},
    {element_duplicated,
     "                    Duplicate (row,column) pair in column {P3}\n"
     "                    and row {P4}.\n\n"},
    {empty_rows_error, "\n ** Fatal Error **  There are empty rows in the model.\n\n"},
    {row_is_empty, "                    Row number {P3} is empty.\n\n"},
    {row_type_undefined, "                    Row type not defined in row {P3}\n\n"},
    {row_number_undefined, "                    Row number was not defined in position {P3}.\n\n"},
    {jacobian_value_undefined,
     "\n ** Fatal Error **  An initial Jacobian value was not\n"
     "                    returned from ReadMatrix.\n\n"},
    {column_count_negative, "                    Implied column count is negative in column {P3}.\n\n"},
    {empty_column_count, "\n  The model has {P3} empty column(s).\n\n"},
    {empty_rows_warning, "\n   ** Warning **    There are empty rows in the model.\n\n"},
    {empty_columns_warning, "\n   ** Warning **    There are empty columns in the model.\n\n"},
    {column_is_empty, "                    Column number {P3} is empty.\n\n"},
    {empty_row_count, "\n  The model has {P3} empty row(s).\n\n"},
    {illegal_nlflags, "\n ** Fatal Error **  Illegal Nlflag returned from ReadMatrix.\n\n"},
    {nlflag_undefined, "                    Nlflag was not defined in position {P3}.\n\n"},
    {nlflag_illegal, "                    Illegal Nlflag ({P4}) in position {P3}.\n\n"},
    {nonlinear_count_mismatch,
     "\n ** Fatal Error ** The number of nonlinear Jacobian elements\n"
     "                   defined in ReadMatrix is not correct.\n"
     "                   NlNz = {P3} but {P4} nonlinear elements\n"
     "                   were found.\n\n"},

    // Errors in the structure from 2DLagr
    {hessian_structure_error,
     "\n ** Fatal Error **  The definition of the Hessian in 2DLagr\n"
     "                    is not correct.\n\n"},
    {hessian_row_undefined, "                    Row number in element ({P3}) is not defined.\n\n"},
    {hessian_row_out_of_range,
     "                    Row number in element ({P3}) = {P4}\n"
     "                    is out of range.\n\n"},
    {hessian_column_undefined, "                    Column number in element ({P3}) is not defined.\n\n"},
    {hessian_column_out_of_range,
     "                    Column number in element ({P3}) = {P4}\n"
     "                    is out of range.\n\n"},
    {hessian_column_decreasing,
     "                    Column number in element ({P3}) = {P4}\n"
     "                    is decreasing.\n\n"},
    {hessian_row_decreasing,
     "                    Row number in element ({P3}) in column {P4}\n"
     "                    is decreasing.\n\n"},
    {hessian_above_diagonal,
     "                    Row number in element ({P3}) is less than\n"
     "                    column number.\n\n"},
    {hessian_row_linear,
     "                    Row number in element ({P3}) = {P4} refers to a\n"
     "                    linear variable.\n\n"},
    {hessian_column_linear,
     "                    Column number in element ({P3}) = {P4} refers to a\n"
     "                    linear variable.\n\n"},
    {variable_not_in_hessian,
     "                    Variable {P3} is nonlinear but does not appear\n"
     "                    in the Hessian.\n\n"},

    // The dual option
    {dual_count_out_of_range,
     "\n ** Fatal Error ** The number of bound updates in the dual\n"
     "                    option({P3}) is out of range.\n\n"},
    {dual_needs_basis,
     "\n ** Fatal Error ** An initial basis must be supplied with the\n"
     "                   dual option.\n\n"},
    {dual_needs_objective,
     "\n ** Fatal Error ** The dual option can only be used with an objective\n"
     "                   constraint or an objective variable.\n\n"},
    {dual_column_repeated,
     "\n ** Fatal Error ** Column {P3} is updated more than once in the\n"
     "                   data from DualBnd.\n\n"},
    {dual_column_out_of_range,
     "\n ** Fatal Error ** Column index {P3} = {P4} from DualBnd\n"
     "                   is out of range.\n\n"},
    {dual_bounds_not_violated,
     "\n ** Fatal Error ** The new bounds from DualBnd on variable{P3}\n"
     "                   are not violated.\n\n"},
    {dual_turned_off, "\n ** Warning ** No bound updates. The dual option turned off.\n\n"},

    // Reports
    {largest_residuals, "\n  The {P3} largest (scaled) residuals are:\n\n"},
    {model_statistics,
     "\n    The model has {variables} variables and {rows} constraints\n"
     "    with {elements} Jacobian elements, {nonlinear_elements} of which are nonlinear.\n"},
    {hessian_statistics,
     "    The Hessian of the Lagrangian has {P4} elements on the diagonal,\n"
     "    {below_diagonal} elements below the diagonal, and {P3} nonlinear variables.\n"},
    {control_program_dump,
     "\n CONTROL PROGRAM DUMP\n\n"
     "    ADR LINE  VERB-N  PARAMS\n\n"},

    // A callback returned an error
    {read_matrix_failed, "\n ** Fatal Error ** ReadMatrix routine returned Error={P3}\n\n"},
    {fdeval_failed, "\n ** Fatal Error ** FDEval returned Error={P3}\n\n"},
    {fdinterval_failed, "\n ** Fatal Error ** FDInterval routine returned Error={P3}\n\n"},
    {lagrangian_hessian_failed, "\n ** Fatal Error ** 2DLagr routine returned Error={P3}\n\n"},
    {directional_hessian_failed, "\n ** Fatal Error ** 2DDir routine returned Error={P3}\n\n"},
    {status_failed, "\n ** Fatal Error ** Status routine returned Error={P3}\n\n"},
    {solution_failed, "\n ** Fatal Error ** Solution routine returned Error={P3}\n\n"},
    {errmsg_failed, "\n ** Fatal Error ** ErrMsg routine returned Error={P3}\n\n"},
    {optfile_failed, "\n ** Fatal Error ** Optfile routine returned Error={P3}\n\n"},
    {option_failed, "\n ** Fatal Error ** Option routine returned Error={P3}\n\n"},
    {triord_failed, "\n ** Fatal Error ** TriOrd routine returned Error={P3}\n\n"},
    {dualbnd_failed, "\n ** Fatal Error ** DualBnd routine returned Error={P3}\n\n"},
    {srfile_failed, "\n ** Fatal Error ** SRFile routine returned Error={P3}\n\n"},
    {save_failed, "\n ** Fatal Error ** Save routine returned Error={P3}\n\n"},
    {restore_failed, "\n ** Fatal Error ** Restore routine returned Error={P3}\n\n"},

    // The caller left something out
    {read_matrix_missing, "\n ** Fatal Error ** ReadMatrix routine was not supplied by modeler.\n\n"},
    {fdeval_missing, "\n ** Fatal Error ** FDEval was not supplied by modeler.\n\n"},
    {errmsg_missing, "\n ** Fatal Error ** ErrMsg routine was not supplied by modeler.\n\n"},
    {status_missing, "\n ** Fatal Error ** Status routine was not supplied by modeler.\n\n"},
    {solution_missing, "\n ** Fatal Error ** Solution routine was not supplied by modeler.\n\n"},
    {base_missing, "\n ** Fatal Error ** XOIDEF_Base has not been called to define a base.\n\n"},
    {numvar_missing, "\n ** Fatal Error ** XOIDEF_NUMVAR has not been called to define the number of variables.\n\n"},
    {numcon_missing, "\n ** Fatal Error ** XOIDEF_NUMCON has not been called to define the number of constraints.\n\n"},
    {numnz_missing, "\n ** Fatal Error ** XOIDEF_NUMNZ has not been called to define the number of nonzeros.\n\n"},
    {numnlnz_missing,
     "\n ** Fatal Error ** XOIDEF_NUMNLNZ has not been called to define the number of nonlinear\n"
     "                   nonzeros.\n\n"},
    {srfile_missing, "\n ** Fatal Error ** SRFile routine was not supplied by modeler.\n\n"},
};

}  // namespace

// Gives the entries in the order they are written above, which is by subject. A search must
// therefore not assume that they are sorted by Message value. The view is read-only and stays
// valid for the whole run, because the table is a constexpr array at namespace scope; a caller may
// keep it.
std::span<const Catalogue_Entry> message_catalogue() {
    // The span takes its length from the array type, and the array takes its size from the
    // initializer, so an entry can be added or removed without updating a count. Nothing is
    // copied.
    return entries;
}

}  // namespace xolner
