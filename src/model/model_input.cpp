/*
 * Takes the model from the ReadMatrix callback through checking and completion to the evaluation
 * of the starting point. The work is a chain of stages in Model_Input, each run only if the one
 * before returned true, with the record as their shared state. Xoiin first stores the outcome of a
 * failed input, so a stage can stop at once without describing the failure. Defects that allow
 * further work are remembered and turned into the outcome at the end.
 */
#include "model/model_input.hpp"

#include "control/option_readers.hpp"
#include "core/vector_services.hpp"
#include "core/vector_stack.hpp"
#include "messages/callback_calls.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/dual_bound_extension.hpp"
#include "model/findings.hpp"
#include "model/hessian_structure.hpp"
#include "model/kept_values.hpp"
#include "model/matrix_checks.hpp"
#include "model/model_vectors.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

/// INISTAT for statuses that are given as the basis codes of Solution.
constexpr int statuses_are_basis_codes = 2;

/// The stages return false when the input has to end.
class Model_Input {
public:
    explicit Model_Input(Xolner_Model_Information& record) : XMI(record), hessian_(record), scratch_(record) {}

    void run() {
        // The && chain fixes the order: vectors exist before the callback fills them, and the
        // checks are over before slack entries and extra rows are laid out.
        const bool has_matrix = define_vectors() && read_matrix() && check_model() && complete_matrix();
        if (has_matrix) free_slacks(XMI);
        if (has_matrix && set_up_optimization()) conclude();
    }

private:
    bool define_vectors();
    bool read_matrix();
    bool check_model();
    bool complete_matrix();
    bool set_up_optimization();
    void conclude();

    void preset_arrays();
    void number_columns();
    void convert_statuses();
    void add_slack_entries();
    bool vectors_fit(Message otherwise);
    bool accept(Verdict verdict);

    Xolner_Model_Information& XMI;
    Hessian_Structure hessian_;
    // Holds ROWT and HLP1, which are needed only until check_structure is done.
    Temporary_Vectors scratch_;
    bool flawed_ = false;
};

bool Model_Input::define_vectors() {
    // The caller's sizes are noted before the dual option is prepared, since the extension adds
    // rows. LKJACE counts one slack entry per row: with 3 rows and LKJACE = 10 the caller supplies
    // 7 entries.
    XMI.LJOROW = XMI.LJNROW;
    XMI.LJOSTR = XMI.LJNSTR;
    XMI.Caller_Elements = XMI.LKJACE;
    if (XMI.LSDUAL && !prepare_dual_option(XMI)) {
        // Called for its report and the outcome it stores if memory was the cause; the stage ends
        // either way.
        vectors_fit(Message::no_memory_for_matrix);
        return false;
    }
    XMI.RTREDI = XMI.RTREDG;

    const auto define = [this](int length, auto&... vectors) { (define_zeroed(XMI, vectors, length), ...); };
    if (XMI.LSDUAL) define(XMI.LKNBND, XMI.LBND, XMI.UBND, XMI.COLS);
    define(XMI.LJNROW, XMI.RHSV);
    define(XMI.LJNCOL, XMI.XMIN, XMI.XMAX, XMI.XSOL);
    define(XMI.LJNCOL + 1, XMI.STCL);
    define(XMI.LJNCOL, XMI.BASC);
    define(XMI.LKJACE, XMI.JACE, XMI.RNUM, XMI.CNUM, XMI.JACT);
    if (XMI.failed()) return false;
    scratch_.define(XMI.ROWT, XMI.LJNROW);
    scratch_.define(XMI.HLP1, XMI.LJNROW);
    return vectors_fit(Message::no_memory_for_matrix);
}

/// Markers show afterwards what ReadMatrix has left out. The starting point and the right-hand sides may stay 0.
void Model_Input::preset_arrays() {
    // Only the structural columns get markers here. The slack bounds are written later by
    // set_row_type.
    XMI.XMIN.fill(XMI.Lower_Bound_Unset, XMI.LJNSTR);
    XMI.XMAX.fill(XMI.Upper_Bound_Unset, XMI.LJNSTR);
    XMI.ROWT.fill(undefined_code);
    std::ranges::fill(XMI.STCL.write(), undefined_index(XMI));
    std::ranges::fill(XMI.RNUM.write(), undefined_index(XMI));
    std::ranges::fill(XMI.JACE.write(), XMI.Jacobian_Unset);
    XMI.JACT.fill(undefined_code);
    XMI.model.examined_bounds.clear();
}

bool Model_Input::read_matrix() {
    preset_arrays();
    Xomflu(XMI);
    if (XMI.failed()) return false;
    // BASC is handed over in two parts, the variables from its start and the rows from LJNSTR + 1.
    // The sizes passed are the caller's, not those of an extended model.
    const int result =
        call_read_matrix(XMI, XMI.XMIN.data(), XMI.XSOL.data(), XMI.XMAX.data(), XMI.BASC.data(), XMI.ROWT.data(),
                         XMI.RHSV.data(), &XMI.BASC(XMI.LJNSTR + 1), XMI.STCL.write().data(), XMI.RNUM.write().data(),
                         XMI.JACE.write().data(), XMI.JACT.data(), XMI.LJOSTR, XMI.LJOROW, caller_entries(XMI));
    if (result != 0) Xonmsg(XMI, Message::read_matrix_failed, Delivery::screen_flushed, {.P3 = result});
    if (XMI.failed()) return false;
    return (!XMI.Use_2DLagr || hessian_.read_count()) && vectors_fit(Message::no_memory_for_matrix);
}

bool Model_Input::check_model() {
    if (!accept(check_bounds(XMI)) || !check_structure(XMI)) return false;
    // Needs the column starts already counting from 1, and has to precede check_linear_entries,
    // which requires CNUM.
    number_columns();
    scratch_.remove();
    if (XMI.Linear_Model) {
        // A linear model has no use for the flags, so JACT is given up here; add_slack_entries
        // therefore tests whether it is defined.
        Xorrem(XMI, XMI.JACT);
        Xorupd(XMI);
    }
    return accept(check_linear_entries(XMI));
}

void Model_Input::number_columns() {
    for (int column = 1; column <= XMI.LJOSTR; ++column) {
        // Expands the starts into one column number per entry: starts 1, 3, 4 give CNUM 1, 1, 2.
        for (const int e : column_elements(XMI, column)) XMI.CNUM(e) = column;
    }
}

bool Model_Input::complete_matrix() {
    convert_statuses();
    if (!XMI.LSDUAL) {
        add_slack_entries();
        return true;
    }
    if (!read_bound_updates(XMI)) return false;
    // The extension comes before the slack entries, whose positions and column numbers depend on
    // the final number of rows.
    const bool laid_out = extend_model(XMI);
    add_slack_entries();
    to_document(XMI, Spacing::line, "Duaerr=", !laid_out);
    return laid_out && !XMI.failed();
}

/// Leaves 1 in BASC for a column that the caller wants basic.
void Model_Input::convert_statuses() {
    // In the other modes the values in BASC are kept as the caller gave them.
    if (!XMI.Initial_Status_Given || XMI.Initial_Status_Mode != statuses_are_basis_codes) return;
    for (int& code : XMI.BASC.view()) code = code == XOI_BASIS_BASIC ? 1 : 0;
}

void Model_Input::add_slack_entries() {
    // The slack entries fill the last LJNROW positions. With 2 variables, 2 rows and LKJACE = 5,
    // the entries at 4 and 5 belong to columns 3 and 4, and the starts from column 3 on become 4,
    // 5 and the closing 6.
    const int structural_entries = XMI.LKJACE - XMI.LJNROW;
    const View<double> values = XMI.JACE.write();
    const View<int> rows = XMI.RNUM.write();
    const View<int> starts = XMI.STCL.write();
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int position = structural_entries + row;
        values(position) = 1.0;
        rows(position) = row;
        XMI.CNUM(position) = XMI.LJNSTR + row;
        if (XMI.JACT.defined()) XMI.JACT(position) = 0;
        starts(XMI.LJNSTR + row) = position;
    }
    starts(XMI.LJNCOL + 1) = XMI.LKJACE + 1;
}

bool Model_Input::set_up_optimization() {
    if (XMI.Use_2DLagr && !hessian_.read_entries()) return false;
    Xosetp(XMI);
    if (!vectors_fit(Message::no_memory_for_vectors)) return false;
    if (XMI.Use_2DLagr) hessian_.check_against_jacobian();
    return !XMI.failed();
}

void Model_Input::conclude() {
    // Function errors are looked at first, so they decide the branch even if the model is flawed
    // as well.
    if (XMI.LSFERR || XMI.LSDOME || XMI.LSNAND) {
        XMI.LSFERR = true;
        XMI.LBRANCH = branch::start_not_evaluable;
        XMI.LJSTAT = State::function_errors;
        // A derivative beyond RTMAXJ, or one that is NaN, says nothing against a start that satisfies the rows.
        XMI.main_loop.final_point = holds_for_caller(XMI) ? Final_Point::holds : Final_Point::misses;
    } else if (flawed_ || !hessian_.sound()) {
        // The vectors exist, so Model_Read_In is left alone; LSFERR is what keeps the model from
        // being optimized.
        XMI.LSFERR = true;
        XMI.LBRANCH = branch::input_failed;
    } else if (XMI.Use_2DLagr) {
        hessian_.report_statistics();
    }
}

bool Model_Input::vectors_fit(Message otherwise) {
    // After a failure nothing more is reported or overwritten. Only a lack of space without one
    // leads to the message and the reset outcome below.
    if (XMI.failed()) return false;
    if (XMI.LSSPAC) return true;
    report_lack_of_memory(XMI, otherwise);
    // Room can also run out after the model has been set up, in the evaluation of the starting point.
    XMI.Model_Read_In = false;
    XMI.LJSTAT = State::input_incomplete;
    XMI.LBRANCH = branch::input_failed;
    return false;
}

bool Model_Input::accept(Verdict verdict) {
    // A flawed model goes on to the next stage, and the flag is never cleared again, so a later
    // sound verdict cannot hide it.
    if (verdict == Verdict::flawed) flawed_ = true;
    return verdict != Verdict::refused;
}

}  // namespace

void Xoiin(Xolner_Model_Information& XMI) {
    if (XMI.LOVRKI > 0) {
        to_document(XMI, Spacing::blank_before, "Content of core at entry to Xoiin.");
        Xordmp(XMI, Dump::contents);
    }
    // These values stand for a failed input and are what the caller finds if any step below
    // returns early.
    XMI.LJSTAT = State::input_incomplete;
    XMI.Model_Read_In = false;
    XMI.LBRANCH = branch::input_failed;
    XMI.main_loop.final_point = Final_Point::not_judged;
    Xoopcb(XMI);
    if (XMI.failed()) return;
    Model_Input(XMI).run();
}

}  // namespace xolner
