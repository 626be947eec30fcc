/*
 * Xolner: large sparse nonlinear optimization by the generalized reduced-gradient method.
 *
 * A model has n variables x with bounds and m rows g_i(x), each with a type and a right-hand side. One variable, or one
 * free row, may be named as the objective. The caller describes the model in a control vector and answers callbacks:
 *
 *     int control[XOI_CONTROL_WORDS];
 *     XOIDEF_INI(control);
 *     XOIDEF_BASE(control, &base);               sizes and settings, in any order
 *     XOIDEF_READMATRIX(control, read_matrix);   callbacks
 *     code = XOI_SOLVE(control);                 the answer arrives through the Status and Solution callbacks
 *
 * Conventions
 *   - Numbers are passed by address. Only the user-memory pointer and the size of a text are passed by value.
 *   - Row, column and position numbers count from BASE, which is 0 or 1 and has no default.
 *   - Texts are padded with blanks and have no terminating NUL, in both directions.
 *   - A callback returns 0 for success. Any other value e ends the solve, and XOI_SOLVE returns -|e|; the exceptions
 *     are noted at Progress and 2DLagr. A callback must not throw, and must not keep the pointers that it receives.
 *   - All values are in the caller's own units, whatever scaling the solver uses inside.
 *   - The library starts no threads and keeps no state between calls: everything is in the control vector.
 *   - Solves may run side by side in threads, each with its own control vector (and its own XOIDEF_WORKMEM area and
 *     user memory). One control vector serves one solve at a time.
 */
#ifndef XOLNER_H
#define XOLNER_H

/* XOI_CALL is the calling convention of the exported functions and of every callback. */
#if defined(_WIN32)
#define XOI_CALL __stdcall
#define XOI_API
#else
#define XOI_CALL
#if defined(__GNUC__)
#define XOI_API __attribute__((visibility("default")))
#else
#define XOI_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Constants --------------------------------------------------------------------------------------------------- */

/* The length of the control vector, in ints. */
enum { XOI_CONTROL_WORDS = 78 };

/* Directions of optimization, for XOIDEF_OPTDIR. */
enum { XOI_MINIMIZE = -1, XOI_MAXIMIZE = 1 };

/* Row types, for ReadMatrix. */
enum {
    XOI_ROW_EQUAL = 0,   /* g(x) = rhs */
    XOI_ROW_GREATER = 1, /* g(x) >= rhs */
    XOI_ROW_LESS = 2,    /* g(x) <= rhs */
    XOI_ROW_FREE = 3     /* no restriction; an objective row must be free */
};

/* Modes of FDEval. */
enum { XOI_EVALUATE_FUNCTION = 1, XOI_EVALUATE_DERIVATIVES = 2 };

/* Modes of 2DLagr, and its answer to the first that declines to give second derivatives. */
enum { XOI_HESSIAN_COUNT = 1, XOI_HESSIAN_STRUCTURE = 2, XOI_HESSIAN_VALUES = 3 };
enum { XOI_HESSIAN_DECLINED = -1 };

/* Model statuses, for Status: what is known about the point returned. */
enum {
    XOI_MODEL_OPTIMAL = 1,                 /* optimal, and the model is in effect linear */
    XOI_MODEL_LOCALLY_OPTIMAL = 2,         /* no better point nearby */
    XOI_MODEL_UNBOUNDED = 3,               /* a variable has reached the solver's infinity, RTMAXV */
    XOI_MODEL_INFEASIBLE = 4,              /* no feasible point exists */
    XOI_MODEL_LOCALLY_INFEASIBLE = 5,      /* no feasible point nearby; another start may find one */
    XOI_MODEL_INTERMEDIATE_INFEASIBLE = 6, /* stopped before a feasible point was found */
    XOI_MODEL_INTERMEDIATE_FEASIBLE = 7,   /* stopped at a feasible point that is not known to be optimal */
    XOI_MODEL_ERROR_NO_SOLUTION = 13,      /* the point means nothing */
    XOI_MODEL_SOLVED_UNIQUE = 15,          /* a square system is solved, and is in effect linear */
    XOI_MODEL_SOLVED = 16,                 /* a square system is solved */
    XOI_MODEL_SOLVED_SINGULAR = 17         /* a square system is satisfied, but singular or not square there */
};

/* Solver statuses, for Status: why the solver stopped. */
enum {
    XOI_SOLVER_NORMAL = 1,
    XOI_SOLVER_ITERATION_LIMIT = 2,
    XOI_SOLVER_TIME_LIMIT = 3,
    XOI_SOLVER_TERMINATED = 4,       /* no further progress was possible; the messages say why */
    XOI_SOLVER_EVALUATION_LIMIT = 5, /* more evaluation errors than ERRLIM allows */
    XOI_SOLVER_USER_INTERRUPT = 8,   /* Progress asked for the stop */
    XOI_SOLVER_SETUP_FAILURE = 9,
    XOI_SOLVER_OUT_OF_MEMORY = 11
};

/* Basis codes, for Solution and for ReadMatrix under INISTAT 2. */
enum { XOI_BASIS_AT_LOWER = 0, XOI_BASIS_AT_UPPER = 1, XOI_BASIS_BASIC = 2, XOI_BASIS_SUPERBASIC = 3 };

/* Status words of single variables and rows, for Solution. */
enum {
    XOI_STATUS_NORMAL = 0,
    XOI_STATUS_NONOPTIMAL = 1, /* the marginal does not fit the basis code, or a square system failed here */
    XOI_STATUS_INFEASIBLE = 2,
    XOI_STATUS_UNBOUNDED = 3
};

/* Results of the XOIDEF_ functions. Unless the result is XOI_OK, nothing is stored. */
enum { XOI_OK = 0, XOI_NOT_INITIALIZED = 1, XOI_OUT_OF_RANGE = 2 };

/* Results of XOI_MEMEST besides XOI_OK. */
enum { XOI_ESTIMATE_NO_SIZES = 2, XOI_ESTIMATE_OPTFILE_FAILED = 3, XOI_ESTIMATE_OPTION_FAILED = 4 };

/* Positive results of XOI_SOLVE besides XOI_NOT_INITIALIZED. */
enum {
    XOI_ERROR_RECORD_ALLOCATION = 105, /* no memory for the solver's own state */
    XOI_ERROR_TOO_MANY_ROWS = 106,
    XOI_ERROR_TOO_MANY_COLUMNS = 107,
    XOI_ERROR_TOO_MANY_ROWS_AND_COLUMNS = 108,
    XOI_ERROR_TOO_MANY_NONZEROS = 109,
    XOI_ERROR_OBJECTIVE_INDEX = 111,
    XOI_ERROR_NONLINEAR_NONZEROS = 112, /* NUMNLNZ exceeds NUMNZ */
    XOI_ERROR_WORK_ALLOCATION = 113,    /* no memory for the work array */
    XOI_ERROR_SYSTEM = 200,             /* an internal error, or a save file that cannot be written or is damaged */
    XOI_ERROR_NO_OUTPUT = 400,          /* the model or the options file was refused, or the work array is too small */
    XOI_ERROR_NO_READMATRIX = 1002,
    XOI_ERROR_NO_FDEVAL = 1003,
    XOI_ERROR_NO_ERRMSG = 1004,
    XOI_ERROR_NO_MESSAGE = 1005,
    XOI_ERROR_NO_STATUS = 1009,
    XOI_ERROR_NO_SOLUTION = 1010,
    XOI_ERROR_NO_BASE = 1012,
    XOI_ERROR_NO_SRFILE = 1015
};

/* ---- Callbacks that describe the model --------------------------------------------------------------------------- */

/*
 * ReadMatrix (mandatory) supplies the bounds, the starting point, the rows and the Jacobian, by columns.
 *
 *   lower, upper    [n] Leave an infinite bound unset: a bound beyond the option RTMAXV is an error.
 *   current         [n] The starting point; preset to 0, and moved inside the bounds afterwards.
 *   column_status   [n] and row_status [m]: the initial basis, read only as XOIDEF_INISTAT says.
 *   row_type        [m] XOI_ROW_ constants.
 *   rhs             [m] Right-hand sides; preset to 0.
 *   column_start    [n + 1] The position of each column's first entry; the last element is nz + BASE.
 *   row_number      [nz] The row of each entry.
 *   value           [nz] The coefficient of each linear entry; not read for a nonlinear entry.
 *   nonlinear_flag  [nz] 1 for an entry that varies with x, else 0; not read when NUMNLNZ is 0.
 */
typedef int(XOI_CALL* XOI_ReadMatrix_Callback)(double* lower, double* current, double* upper, int* column_status,
                                               int* row_type, double* rhs, int* row_status, int* column_start,
                                               int* row_number, double* value, int* nonlinear_flag, const int* n,
                                               const int* m, const int* nz, void* user_memory);

/*
 * FDEval (mandatory when NUMNLNZ > 0 or FVFORALL is 1) evaluates one row at x [n].
 *
 *   g              XOI_EVALUATE_FUNCTION: receives the nonlinear part of the row only. The solver adds the linear
 *                  entries itself, unless FVINCLIN is 1.
 *   jacobian       [n] XOI_EVALUATE_DERIVATIVES: receives the derivative by each of the row's nonlinear variables, at
 *                  that variable's own place, as in x. Write zeros too.
 *   columns        [column_count] XOI_EVALUATE_DERIVATIVES: those variables.
 *   ignore_errors  1 when the point is a trial whose failure does not count against ERRLIM.
 *   error_count    Add 1, and return 0, when the row is not defined at x: the solver then tries another point.
 *   new_point      0 when x is the same as in the call before.
 */
typedef int(XOI_CALL* XOI_FDEval_Callback)(const double* x, double* g, double* jacobian, const int* row,
                                           const int* columns, const int* mode, const int* ignore_errors,
                                           int* error_count, const int* new_point, const int* n,
                                           const int* column_count, void* user_memory);

/*
 * 2DLagr (optional) supplies the lower triangle of the sum over the rows i of u[i] times the Hessian of row i.
 *
 *   XOI_HESSIAN_COUNT      Store the number of entries in *count, or return XOI_HESSIAN_DECLINED to go on without.
 *   XOI_HESSIAN_STRUCTURE  Store rows and columns [count], sorted by column and then by row, with row >= column. Only
 *                          nonlinear variables may appear.
 *   XOI_HESSIAN_VALUES     Store values [count] for x [n] and u [m], or set *not_available if they are not defined.
 */
typedef int(XOI_CALL* XOI_2DLagr_Callback)(const double* x, const double* u, int* rows, int* columns, double* values,
                                           int* not_available, const int* n, const int* m, int* count, const int* mode,
                                           void* user_memory);

/*
 * 2DDir (optional) multiplies the Hessian of one row at x [n] by direction [n]. Store the result in product [n], at the
 * places of the row's nonlinear variables, columns [column_count], or set *not_available. new_point is as in FDEval.
 */
typedef int(XOI_CALL* XOI_2DDir_Callback)(const double* x, const double* direction, double* product, const int* row,
                                          const int* columns, const int* new_point, int* not_available, const int* n,
                                          const int* column_count, void* user_memory);

/*
 * FDInterval (optional) bounds the nonlinear part of one row over the box x_min, x_max [n], which lets the presolve
 * find bounds that can never bind. *g_min and *g_max are preset to minus and plus *infinity. The mode is always 1, and
 * the bounds on the derivatives, jacobian_min and jacobian_max [n], are not read.
 */
typedef int(XOI_CALL* XOI_FDInterval_Callback)(const double* x_min, const double* x_max, double* g_min, double* g_max,
                                               double* jacobian_min, double* jacobian_max, const int* row,
                                               const int* columns, const int* mode, const double* infinity,
                                               const int* n, const int* column_count, void* user_memory);

/*
 * DualBnd (optional; needs XOIDEF_NDUAL, an objective and an initial basis) supplies new bounds that the starting point
 * violates, for a warm start. The arrays have *count elements. The variable numbers in columns count from 1 whatever
 * BASE is, and only the violated side of each update is enforced.
 */
typedef int(XOI_CALL* XOI_DualBnd_Callback)(double* lower, double* upper, int* columns, const int* count,
                                            void* user_memory);

/* ---- Callbacks that receive results ------------------------------------------------------------------------------ */

/* Status (mandatory) receives an XOI_MODEL_ and an XOI_SOLVER_ constant. It is called just before Solution. */
typedef int(XOI_CALL* XOI_Status_Callback)(const int* model_status, const int* solver_status, const int* iterations,
                                           const double* objective, void* user_memory);

/*
 * Solution (mandatory) receives the value, marginal, XOI_BASIS_ code and XOI_STATUS_ word of the variables [n] and of
 * the rows [m]. At an optimum a marginal is the rate at which the objective changes with the variable's value or the
 * row's right-hand side.
 */
typedef int(XOI_CALL* XOI_Solution_Callback)(const double* x_value, const double* x_marginal, const int* x_basis,
                                             const int* x_status, const double* row_value, const double* row_marginal,
                                             const int* row_basis, const int* row_status, const int* n, const int* m,
                                             void* user_memory);

/*
 * Message (mandatory) receives all text, some lines at a time. Line k, from 0, starts at lines + k * line_size and has
 * lengths[k] characters. The first *screen_count lines are meant for the screen and the first *document_count for the
 * log file; the first *message_count are messages to the modeller, as opposed to reports and traces. Once it has
 * returned an error, it is not called again in that solve.
 */
typedef int(XOI_CALL* XOI_Message_Callback)(const int* screen_count, const int* document_count,
                                            const int* message_count, const int* lengths, void* user_memory,
                                            const char* lines, int line_size);

/*
 * ErrMsg (mandatory) receives a text of *length characters about one row, one variable or, with both and a position,
 * one entry of the Jacobian. A number that does not apply is BASE - 1.
 */
typedef int(XOI_CALL* XOI_ErrMsg_Callback)(const int* row, const int* column, const int* position, const int* length,
                                           void* user_memory, const char* text, int text_size);

/*
 * Progress (optional) is called after each iteration, and now and then within a long one, with the current point x [n].
 *
 *   integers  The iteration, the phase, the number of infeasibilities and two counts of superbasic variables.
 *   reals     The sum of infeasibilities, the objective and the largest reduced gradient.
 *
 * A nonzero result is no error: it ends the optimization, and the point reached is reported as usual.
 */
typedef int(XOI_CALL* XOI_Progress_Callback)(const int* integer_count, const int* integers, const int* real_count,
                                             const double* reals, const double* x, void* user_memory);

/*
 * TriOrd (optional) follows the presolve as it solves rows one variable at a time. Mode 1 reports each step as it is
 * made; mode 2 repeats the steps that led to a row that cannot be solved. *column is BASE - 1 when the step fixes no
 * variable, and *infinite is +1 or -1 when the value has reached plus or minus infinity, else 0.
 */
typedef int(XOI_CALL* XOI_TriOrd_Callback)(const int* mode, const int* row, const int* column, const double* value,
                                           const double* residual, const int* infinite, void* user_memory);

/* ---- Callbacks for options, saving and restarting ---------------------------------------------------------------- */

/*
 * Optfile (optional) stores the name of an options file and its length; length 0 means none. It is asked once by the
 * memory estimate, if that is used, and once by the solve. A file longer than 16,777,216 bytes is refused, and one that
 * is not a regular file (a directory, a device, a FIFO) is taken for one that cannot be found.
 */
typedef int(XOI_CALL* XOI_Optfile_Callback)(int* length, void* user_memory, char* name, int name_size);

/*
 * Option (optional) supplies options one at a time, with *call_number counting from BASE, until it leaves the name
 * blank. Store the name, without a NUL, and the one value that fits the option's type; a nonzero logical is true. The
 * whole sequence is asked for once by the memory estimate, if that is used, and once by the solve. It ends after 20
 * names that are unknown or cannot be set, or after 10,000 calls.
 */
typedef int(XOI_CALL* XOI_Option_Callback)(const int* call_number, double* real_value, int* integer_value,
                                           int* logical_value, void* user_memory, char* name, int name_size);

/* SRFile (mandatory for the verbs SAVE and RESTART) stores the name of the save file and its length. */
typedef int(XOI_CALL* XOI_SRFile_Callback)(int* length, void* user_memory, char* name, int name_size);

/* Save (optional) appends the caller's own records to the save file, with XOI_WRITE_RECORD. */
typedef int(XOI_CALL* XOI_Save_Callback)(const int* unit, void* user_memory);

/* Restore (optional) reads them back in the same order, with XOI_READ_RECORD. */
typedef int(XOI_CALL* XOI_Restore_Callback)(const int* unit, void* user_memory);

/* ---- The control vector ------------------------------------------------------------------------------------------ */

/* Returns XOI_CONTROL_WORDS, for callers that load the library without this header. */
XOI_API int XOI_CALL XOIDEF_SIZE(void);

/* Fills a control vector with the defaults. Call it first. A control vector serves any number of solves. */
XOI_API int XOI_CALL XOIDEF_INI(int* control);

/* Mandatory: the first row, column and position number, 0 or 1. */
XOI_API int XOI_CALL XOIDEF_BASE(int* control, const int* base);
/* Mandatory: the number of variables, at least 1. */
XOI_API int XOI_CALL XOIDEF_NUMVAR(int* control, const int* count);
/* Mandatory: the number of rows, an objective row included; at least 1. */
XOI_API int XOI_CALL XOIDEF_NUMCON(int* control, const int* count);
/* Mandatory: the number of Jacobian entries, at least 1. */
XOI_API int XOI_CALL XOIDEF_NUMNZ(int* control, const int* count);
/* Mandatory: how many of these entries are nonlinear; 0 for a linear model. */
XOI_API int XOI_CALL XOIDEF_NUMNLNZ(int* control, const int* count);
/* The number of entries that 2DLagr will give, at least 0. Only the memory estimate uses it; by default it guesses. */
XOI_API int XOI_CALL XOIDEF_NUM2D(int* control, const int* count);
/* The number of bound updates that DualBnd will give. Default 0. */
XOI_API int XOI_CALL XOIDEF_NDUAL(int* control, const int* count);

/* XOI_MINIMIZE or XOI_MAXIMIZE. With the default, 0, the solver only looks for a feasible point. */
XOI_API int XOI_CALL XOIDEF_OPTDIR(int* control, const int* direction);
/* Names a variable as the objective. The later of XOIDEF_OBJVAR and XOIDEF_OBJCON holds; the default is neither. */
XOI_API int XOI_CALL XOIDEF_OBJVAR(int* control, const int* column);
/* Names a row as the objective, which is then g(x) - rhs. Its type must be XOI_ROW_FREE. */
XOI_API int XOI_CALL XOIDEF_OBJCON(int* control, const int* row);
/* 1: a square system of equations. 2: one that can be solved a row at a time. Both ignore the objective. Default 0. */
XOI_API int XOI_CALL XOIDEF_SQUARE(int* control, const int* kind);
/* The statuses from ReadMatrix. 0 (default): not read. 1: 1 is basic and 0 is not. 2: XOI_BASIS_ codes. */
XOI_API int XOI_CALL XOIDEF_INISTAT(int* control, const int* kind);

/* 1: the value from FDEval includes the row's linear terms. Default 0. */
XOI_API int XOI_CALL XOIDEF_FVINCLIN(int* control, const int* flag);
/* 1: FDEval is asked for the value of rows without nonlinear entries too. Default 0. */
XOI_API int XOI_CALL XOIDEF_FVFORALL(int* control, const int* flag);
/* 1: functions or derivatives may be discontinuous. Default 0. */
XOI_API int XOI_CALL XOIDEF_DISCONT(int* control, const int* flag);
/* 0: a row without entries is an error. Default 1: a warning. */
XOI_API int XOI_CALL XOIDEF_EMPTYROW(int* control, const int* flag);
/* 0: a column without entries is an error. Default 1: a warning. */
XOI_API int XOI_CALL XOIDEF_EMPTYCOL(int* control, const int* flag);
/* The noise in the caller's function values, at least 0 (option RTZERN). Default 0. */
XOI_API int XOI_CALL XOIDEF_ZERONOISE(int* control, const double* noise);

/* The iteration limit, at least 0. Default 1,000,000. */
XOI_API int XOI_CALL XOIDEF_ITLIM(int* control, const int* limit);
/* The time limit in seconds, at least 0, for the whole solve, a control program included. Default 1,000,000. */
XOI_API int XOI_CALL XOIDEF_RESLIM(int* control, const double* seconds);
/*
 * How many evaluation errors the solver may recover from. Default 0: the first counted error ends the optimization.
 * Errors at points for which FDEval is told ignore_errors = 1 are not counted, nor are errors on a bound that the
 * solver moves a rounding unit inside because a row is undefined on it.
 */
XOI_API int XOI_CALL XOIDEF_ERRLIM(int* control, const int* limit);
/* The most superbasic variables for which a dense reduced Hessian is kept, at least -1. Default 500. */
XOI_API int XOI_CALL XOIDEF_MAXSUP(int* control, const int* limit);

/* Checks FDEval's derivatives against differences. 0 (default): never. -1: at the start. k: every k-th iteration. */
XOI_API int XOI_CALL XOIDEF_DEBUGFV(int* control, const int* frequency);
/* Likewise for 2DLagr, counting the iterations that use second derivatives. */
XOI_API int XOI_CALL XOIDEF_DEBUG2D(int* control, const int* frequency);
/* 1: fatal errors that cannot reach the Message callback are written to standard output. Default 0. */
XOI_API int XOI_CALL XOIDEF_STDOUT(int* control, const int* flag);

/*
 * Memory. A solve keeps all large arrays in one work array of 8-byte words, which never grows. It is the area given to
 * XOIDEF_WORKMEM, if that has at least 2 words. Otherwise the library allocates WORKSPACE words or, when that is 0 (the
 * default), the estimate of XOI_MEMEST; either is multiplied by WORKFACTOR (above 0, default 1) and limited to
 * 249,036,800 words. CLEARM 1 zeroes an array that the library allocates (default 0).
 */
XOI_API int XOI_CALL XOIDEF_WORKMEM(int* control, double* area, const int* words);
XOI_API int XOI_CALL XOIDEF_WORKSPACE(int* control, const double* words);
XOI_API int XOI_CALL XOIDEF_WORKFACTOR(int* control, const double* factor);
XOI_API int XOI_CALL XOIDEF_CLEARM(int* control, const int* flag);

/* The pointer that every callback receives as user_memory. Default NULL. */
XOI_API int XOI_CALL XOIDEF_USRMEM(int* control, void* user_memory);

/* Each registers one callback; NULL withdraws it. */
XOI_API int XOI_CALL XOIDEF_READMATRIX(int* control, XOI_ReadMatrix_Callback callback);
XOI_API int XOI_CALL XOIDEF_FDEVAL(int* control, XOI_FDEval_Callback callback);
XOI_API int XOI_CALL XOIDEF_STATUS(int* control, XOI_Status_Callback callback);
XOI_API int XOI_CALL XOIDEF_SOLUTION(int* control, XOI_Solution_Callback callback);
XOI_API int XOI_CALL XOIDEF_MESSAGE(int* control, XOI_Message_Callback callback);
XOI_API int XOI_CALL XOIDEF_PROGRESS(int* control, XOI_Progress_Callback callback);
XOI_API int XOI_CALL XOIDEF_OPTFILE(int* control, XOI_Optfile_Callback callback);
XOI_API int XOI_CALL XOIDEF_OPTION(int* control, XOI_Option_Callback callback);
XOI_API int XOI_CALL XOIDEF_ERRMSG(int* control, XOI_ErrMsg_Callback callback);
XOI_API int XOI_CALL XOIDEF_TRIORD(int* control, XOI_TriOrd_Callback callback);
XOI_API int XOI_CALL XOIDEF_FDINTERVAL(int* control, XOI_FDInterval_Callback callback);
XOI_API int XOI_CALL XOIDEF_2DDIR(int* control, XOI_2DDir_Callback callback);
XOI_API int XOI_CALL XOIDEF_2DLAGR(int* control, XOI_2DLagr_Callback callback);
XOI_API int XOI_CALL XOIDEF_SRFILE(int* control, XOI_SRFile_Callback callback);
XOI_API int XOI_CALL XOIDEF_SAVE(int* control, XOI_Save_Callback callback);
XOI_API int XOI_CALL XOIDEF_RESTORE(int* control, XOI_Restore_Callback callback);
XOI_API int XOI_CALL XOIDEF_DUALBND(int* control, XOI_DualBnd_Callback callback);

/* ---- Solving ----------------------------------------------------------------------------------------------------- */

/*
 * Solves the model. The result is 0 when Status and Solution have been called, whatever they said about the model;
 * XOI_NOT_INITIALIZED or an XOI_ERROR_ constant; or -|e| when a callback returned e. Missing sizes and a failure of the
 * memory estimate give minus the XOI_ESTIMATE_ constant.
 */
XOI_API int XOI_CALL XOI_SOLVE(int* control);

/*
 * Estimates the work array, in 8-byte words, from the sizes, the options file and the Option callback. Fill-in of the
 * basis factors can only be guessed, so a hard model may need more. Returns XOI_OK, or XOI_NOT_INITIALIZED or an
 * XOI_ESTIMATE_ constant with both figures -1. Should the heap run out or a callback throw, the result is that of
 * XOI_SOLVE.
 */
XOI_API int XOI_CALL XOI_MEMEST(const int* control, double* minimum, double* estimate);

/* The most words of the work array that the last solve used. Both return 1 for a vector that is not initialized. */
XOI_API int XOI_CALL XOIGET_MAXUSED(const int* control);
/* The words still in use after the last solve: always 0. */
XOI_API int XOI_CALL XOIGET_CURUSED(const int* control);

/* ---- The caller's records in a save file ------------------------------------------------------------------------- */

/*
 * Writes one record of *size bytes. Returns 0, or nonzero outside the Save callback, for another unit than the one that
 * Save received, or when the write fails, which also fails the SAVE.
 */
XOI_API int XOI_CALL XOI_WRITE_RECORD(const int* unit, const void* data, const int* size);

/*
 * Reads the next record into a buffer of *capacity bytes and stores its length in *size. Returns 0, or nonzero outside
 * the Restore callback, for another unit, at the end of the file, or when the record is damaged or does not fit.
 */
XOI_API int XOI_CALL XOI_READ_RECORD(const int* unit, void* data, const int* capacity, int* size);

/* ---- Identification ---------------------------------------------------------------------------------------------- */

/* Stores the version number, and the release letter in the first character of letter. */
XOI_API void XOI_CALL XOI_VERSION(float* version, char* letter, int letter_size);

/* Stores four identification records of 40 characters each; a shorter buffer receives what fits. */
XOI_API void XOI_CALL XOSRCID(char* date, int date_size, char* version, int version_size, char* product,
                              int product_size, char* key, int key_size);

#ifdef __cplusplus
}
#endif

#endif /* XOLNER_H */
