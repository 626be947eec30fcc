/*
 * Turns a model whose starting point violates new bounds into a larger one, in three stages that
 * must run in order. The first checks the preconditions and raises the size counts, the second
 * fetches, checks, sorts and signs the updates, and the third writes the new rows and columns into
 * the enlarged vectors. The stages share state only through the record: LJNROW, LJNSTR and LKJACE
 * hold the enlarged sizes, while LJOROW and LJOSTR still mark where the caller's part ends. A
 * refused input makes its stage return false.
 */
#include "model/dual_bound_extension.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/vector_printers.hpp"
#include "messages/callback_calls.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "model/kept_values.hpp"
#include "model/matrix_checks.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// The range of the first weight, in which both the objective and the penalty count.
constexpr double least_weight = 0.001;
constexpr double largest_weight = 0.999;

/// Tells why the updates cannot be used, and returns false.
bool refuse(Xolner_Model_Information& XMI, Message message, int first = 0, int second = 0) {
    // Once the run has failed, further refusals stay silent but still return false.
    if (!XMI.failed()) Xonmsg(XMI, message, Delivery::screen_flushed, {.P3 = first, .P4 = second});
    return false;
}

// With two updates and an objective that is a row, the model gains 5 rows, 4 structurals and 16
// entries. Of the 6 entries per update, 4 lie in structural columns and 2 belong to the slacks of
// its two rows. The sums are formed in 64 bits and tested before any size is stored, so a refusal
// leaves the sizes as they were.
bool enlarge_sizes(Xolner_Model_Information& XMI) {
    const bool objective_is_row = XMI.LJOBJC > XMI.LJOSTR;
    const std::int64_t updates = XMI.LKNBND;
    const std::int64_t rows = XMI.LJNROW + 2 * updates + 1;
    const std::int64_t structurals = XMI.LJNSTR + updates + 1 + objective_is_row;
    const std::int64_t entries = XMI.LKJACE + 6 * updates + 3 + objective_is_row;
    if (std::max(structurals + rows, entries) > XMI.Integer_Limit) {
        XMI.LSSPAC = false;
        return false;
    }
    XMI.LJNROW = static_cast<int>(rows);
    XMI.LJNSTR = static_cast<int>(structurals);
    XMI.LJNCOL = XMI.LJNSTR + XMI.LJNROW;
    XMI.LKJACE = static_cast<int>(entries);
    // The slack of a row is column LJNSTR + row, so the objective's slack moves when LJNSTR grows.
    // A structural objective keeps its index.
    if (objective_is_row) XMI.LJOBJC = XMI.LJNSTR + XMI.LJOBJR;
    return true;
}

void print_updates(Xolner_Model_Information& XMI, const char* heading) {
    to_document(XMI, Spacing::line, heading);
    Xopvjl(XMI, XMI.COLS);
    Xopvrl(XMI, XMI.LBND);
    Xopvrl(XMI, XMI.UBND);
}

/// DualBnd counts the variables from 1, whatever BASE is.
bool check_variables(Xolner_Model_Information& XMI) {
    bool sound = true;
    for (int k = 1; k <= XMI.LKNBND; ++k) {
        const int column = XMI.COLS(k);
        if (column < 1 || column > XMI.LJOSTR) sound = refuse(XMI, Message::dual_column_out_of_range, k, column);
    }
    return sound;
}

/// Returns whether the variables are all different.
bool sort_updates(Xolner_Model_Information& XMI) {
    bool distinct = true;
    for (int i = 1; i < XMI.LKNBND; ++i) {
        for (int j = i + 1; j <= XMI.LKNBND; ++j) {
            if (XMI.COLS(j) < XMI.COLS(i)) {
                std::swap(XMI.COLS(i), XMI.COLS(j));
                std::swap(XMI.LBND(i), XMI.LBND(j));
                std::swap(XMI.UBND(i), XMI.UBND(j));
            } else if (XMI.COLS(j) == XMI.COLS(i)) {
                distinct = refuse(XMI, Message::dual_column_repeated, XMI.COLS(i));
            }
        }
    }
    print_updates(XMI, "The sorted new bounds:");
    return distinct;
}

/// The side of an update that is enforced.
double violated_bound(const Xolner_Model_Information& XMI, int update) {
    return XMI.COLS(update) < 0 ? XMI.LBND(update) : XMI.UBND(update);
}

bool find_violated_sides(Xolner_Model_Information& XMI) {
    bool all_violated = true;
    for (int k = 1; k <= XMI.LKNBND; ++k) {
        const int column = XMI.COLS(k);
        if (XMI.XSOL(column) < XMI.LBND(k)) {
            // From here on the sign of COLS selects the bound, so the variable itself must be read
            // through its absolute value.
            XMI.COLS(k) = -column;
        } else if (!(XMI.XSOL(column) > XMI.UBND(k))) {
            all_violated = refuse(XMI, Message::dual_bounds_not_violated, column);
        }
    }
    to_document(XMI, Spacing::line, "Cols negative for LB and positive for UB.");
    Xopvjl(XMI, XMI.COLS);
    return all_violated;
}

// Looks only at the enforced side; the other may still hold the infinite default from
// read_bound_updates.
bool check_bounds_are_finite(Xolner_Model_Information& XMI) {
    for (int k = 1; k <= XMI.LKNBND; ++k) {
        if (std::abs(violated_bound(XMI, k)) > XMI.RTMAXV) return refuse(XMI, Message::inconsistent_bounds);
    }
    return true;
}

/// Works in place. The entries are laid down from the last position to the first, so that the caller's own have moved
/// up before anything overwrites them.
class Model_Extension {
public:
    explicit Model_Extension(Xolner_Model_Information& record)
        : XMI(record), updates_(record.LKNBND), filled_from_(record.LKJACE - record.LJNROW + 1) {}

    bool run() {
        add_rows();
        weigh_objective();
        add_d_column();
        add_s_columns();
        if (objective_is_row()) add_z_column();
        move_caller_columns();

        // The new objective is recorded last, because the steps above still read the caller's
        // LJOBJC and LJOBJR.
        XMI.LJOBJR = XMI.LJNROW;
        XMI.LJOBJC = XMI.LJNCOL;
        print("Final: LJOBJC=", XMI.LJOBJC, " LJOBJR=", XMI.LJOBJR);
        print("Final RPSOBJ=", XMI.RPSOBJ);
        print("Final value of Index=", filled_from_);
        // Any other value means that the entries written do not match the count from
        // enlarge_sizes.
        return filled_from_ == 1;
    }

private:
    // The statuses of the model input.
    static constexpr int not_basic = 0;
    static constexpr int basic = 1;

    bool objective_is_row() const { return XMI.LJOBJC > XMI.LJOSTR; }
    int variable(int update) const { return std::abs(XMI.COLS(update)); }
    bool raises_lower_bound(int update) const { return XMI.COLS(update) < 0; }
    double violation(int update) const { return std::abs(violated_bound(XMI, update) - XMI.XSOL(variable(update))); }
    int x_s_row(int update) const { return XMI.LJOROW + update; }
    int s_d_row(int update) const { return XMI.LJOROW + updates_ + update; }

    template <class... Items>
    void print(const Items&... items) {
        to_document(XMI, Spacing::line, items...);
    }

    void define_row(int row, int type, double right_hand_side, int slack_status) {
        set_row_type(XMI, row, type);
        XMI.RHSV(row) = right_hand_side;
        XMI.BASC(XMI.LJNSTR + row) = slack_status;
    }

    /// Call this once the column's entries are in place.
    void define_column(int column, double lower, double value, double upper, int column_status) {
        XMI.XMIN(column) = lower;
        XMI.XSOL(column) = value;
        XMI.XMAX(column) = upper;
        XMI.BASC(column) = column_status;
        XMI.STCL.write()(column) = filled_from_;
    }

    /// Puts an entry in front of those laid down so far, and returns its position.
    int put_entry(int row, int column, double value, int nonlinear = 0) {
        const int position = --filled_from_;
        XMI.RNUM.write()(position) = row;
        XMI.CNUM(position) = column;
        XMI.JACE.write()(position) = value;
        if (XMI.JACT.defined()) XMI.JACT(position) = nonlinear;
        return position;
    }

    // The new rows start consistent with the point. For x = 2 and a new lower bound of 5, S starts
    // at 3, so x + S = 5 meets its bound with a nonbasic slack, and S - 3 D = 0 leaves a basic
    // slack at 0. The basic S columns, S-D slacks and objective slack together number 2K + 1, one
    // for each added row.
    void add_rows() {
        define_row(XMI.LJNROW, XOI_ROW_FREE, 0.0, basic);
        print("New objective row,col=", XMI.LJNROW, XMI.LJNCOL);
        for (int update = updates_; update >= 1; --update) {
            define_row(s_d_row(update), XOI_ROW_LESS, 0.0, basic);
            print("S-D rows/slacks with basic slack:", s_d_row(update), XMI.LJNSTR + s_d_row(update));
        }
        for (int update = updates_; update >= 1; --update) {
            const int type = raises_lower_bound(update) ? XOI_ROW_GREATER : XOI_ROW_LESS;
            define_row(x_s_row(update), type, violated_bound(XMI, update), not_basic);
            print("X-S rows", x_s_row(update), " based on X=", variable(update));
        }
    }

    /// The new objective is a slack, which has the opposite sign of its row.
    void weigh_objective() {
        print("Adding elements. Last=", filled_from_ - 1, " LKJACE=", XMI.LKJACE, " LJNROW=", XMI.LJNROW);
        print("LJNCOL=", XMI.LJNCOL, " LJNSTR=", XMI.LJNSTR);
        print("RVWEIG=", XMI.RVWEIG);
        print("Direction of optimization=", XMI.RPSOBJ);
        double size = 1.0;
        // An objective that is a row was already represented by a slack, so only a structural one
        // has its direction reversed. For RPSOBJ = 1 and a value of -250, RPSOBJ becomes -1 and
        // RVWSGN -250, which puts the penalty on the scale of the objective.
        if (!objective_is_row()) {
            XMI.RPSOBJ = -XMI.RPSOBJ;
            size = std::max(1.0, std::abs(XMI.XSOL(XMI.LJOBJC)));
        }
        XMI.RVWSGN = size * XMI.RPSOBJ;
        print("RVWSGN=", XMI.RVWSGN);
    }

    void add_d_column() {
        const int column = XMI.LJNSTR;
        // D is the last structural column, so the entry after it marks where the slack entries
        // begin.
        XMI.STCL.write()(column + 1) = filled_from_;
        // The position is kept because this entry depends on the weight; Dual_Objective_Position
        // does the same for the other weighted entry.
        XMI.Dual_D_Position = put_entry(XMI.LJNROW, column, XMI.RVWEIG * XMI.RVWSGN);
        for (int update = updates_; update >= 1; --update) put_entry(s_d_row(update), column, -violation(update));
        define_column(column, 0.0, 1.0, 2.0, not_basic);
        print("First element in column D =", column, "=", filled_from_);
        print("The column is not basic.");
    }

    void add_s_columns() {
        for (int update = updates_; update >= 1; --update) {
            // The S columns lie directly before D. With LJNSTR = 13 and two updates they are
            // columns 11 and 12.
            const int column = XMI.LJNSTR - 1 - updates_ + update;
            put_entry(s_d_row(update), column, 1.0);
            put_entry(x_s_row(update), column, raises_lower_bound(update) ? 1.0 : -1.0);
            define_column(column, 0.0, violation(update), XMI.RTMAXV, basic);
            print("S-column", column, " is basic.");
        }
        print("After adding", updates_, " S columns. Index=", filled_from_);
        print("LJOBJC=", XMI.LJOBJC, " LJOSTR=", XMI.LJOSTR);
        print("LJOBJR=", XMI.LJOBJR);
    }

    /// The objective row becomes an equation, in which Z takes the place of the slack.
    void add_z_column() {
        const int column = XMI.LJOSTR + 1;
        put_objective_entry(column);
        put_entry(XMI.LJOBJR, column, -1.0);
        define_column(column, -XMI.RTMAXV, 0.0, XMI.RTMAXV, basic);
        // Z becomes basic in exchange for the slack, which turns nonbasic, so the size of the
        // basis still matches the rows.
        define_row(XMI.LJOBJR, XOI_ROW_EQUAL, XMI.RHSV(XMI.LJOBJR), not_basic);
    }

    void put_objective_entry(int column) {
        XMI.Dual_Objective_Position = put_entry(XMI.LJNROW, column, 1.0 - XMI.RVWEIG);
        print("Adding", 1.0 - XMI.RVWEIG, " for objective variable", column);
    }

    void move_caller_columns() {
        int update = updates_;
        int last = caller_entries(XMI);
        for (int column = XMI.LJOSTR; column >= 1; --column) {
            // Both the columns and the updates run downward, so one comparison per column finds
            // its update. This needs COLS sorted by variable and free of duplicates.
            if (update >= 1 && variable(update) == column) {
                put_entry(x_s_row(update), column, 1.0);
                --update;
                print("Adding +1 for bounded variable", column);
                print("Next column to look for is", update >= 1 ? variable(update) : 0);
            }
            if (column == XMI.LJOBJC) put_objective_entry(column);

            // The old start has to be read before STCL is overwritten below, because it also gives
            // the end of the preceding column.
            const int first = XMI.STCL(column);
            for (int e = last; e >= first; --e) {
                put_entry(XMI.RNUM(e), column, XMI.JACE(e), XMI.JACT.defined() ? XMI.JACT(e) : 0);
            }
            XMI.STCL.write()(column) = filled_from_;
            last = first - 1;
        }
    }

    Xolner_Model_Information& XMI;
    const int updates_;
    int filled_from_;  // the lowest position laid down so far
};

}  // namespace

bool prepare_dual_option(Xolner_Model_Information& XMI) {
    if (XMI.LKNBND < 1 || !XMI.slots.DualBnd) {
        XMI.LSDUAL = false;
        Xonmsg(XMI, Message::dual_turned_off, Delivery::document_flushed, {.P3 = XMI.LKNBND});
        return !XMI.failed();
    }
    // More updates than variables would have to repeat a variable.
    if (XMI.LKNBND > XMI.LJOSTR) return refuse(XMI, Message::dual_count_out_of_range, XMI.LKNBND);
    if (!XMI.Initial_Status_Given) return refuse(XMI, Message::dual_needs_basis);
    if (XMI.Minimize_Sign == 0.0) return refuse(XMI, Message::dual_needs_objective);
    if (!enlarge_sizes(XMI)) return false;

    // The caller's basis is to be used as it is, and the weighted objective is not worth optimizing closely.
    XMI.LSTCRS = false;
    XMI.LSMXBS = false;
    // Saved before the next line raises RTREDG to at least RTREDD.
    XMI.Saved_RTREDG = XMI.RTREDG;
    XMI.RTREDG = std::max(XMI.RTREDD, XMI.RTREDG);
    XMI.RVWEIG = project(XMI.RVWINI, least_weight, largest_weight);
    XMI.LSDWGT = true;
    return true;
}

bool read_bound_updates(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, "Testing the matrix before extension.");
    Xomflu(XMI);
    if (XMI.failed()) return false;

    // A side that DualBnd leaves alone keeps an infinite bound, which a finite point cannot
    // violate.
    XMI.LBND.fill(-XMI.RTMAXV);
    XMI.UBND.fill(XMI.RTMAXV);
    const int result = call_dualbnd(XMI, XMI.LBND.data(), XMI.UBND.data(), XMI.COLS.data(), XMI.LKNBND);
    if (result != 0) Xonmsg(XMI, Message::dualbnd_failed, Delivery::screen_flushed, {.P3 = result});
    if (XMI.failed()) return false;

    print_updates(XMI, "Data returned from DualBnd.");
    // The order matters: the range check protects the indexing of XSOL, and sorting must come
    // before the signs are set. The first check that fails ends the chain.
    return check_variables(XMI) && sort_updates(XMI) && find_violated_sides(XMI) && check_bounds_are_finite(XMI) &&
           !XMI.failed();
}

bool extend_model(Xolner_Model_Information& XMI) {
    return Model_Extension(XMI).run();
}

}  // namespace xolner
