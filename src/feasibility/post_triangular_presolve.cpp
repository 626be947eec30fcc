#include "feasibility/post_triangular_presolve.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/vector_printers.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

constexpr int singleton_without_row = 17;  // system error

// The stages, named by the multipliers of their rows. HLP3 holds the stage in which a row was set aside, and HLP4 the
// first stage in which a column may take one.
namespace stage {
constexpr int none = 0;
constexpr int zero = 1;
constexpr int constant = 2;
constexpr int varying = 3;
constexpr int pre_triangular = 4;
}  // namespace stage

/// Columns with one remaining row, in one half of PCOL.
struct Singleton_List {
    int base;
    int count = 0;
};

/// CCNT counts the remaining rows of each column, and X2 gathers its reduced cost from the rows set aside.
class Post_Triangular_Search {
public:
    Post_Triangular_Search(Xolner_Model_Information& record, Presolve_Structure& structure)
        : XMI(record), structure_(structure), current_{0}, deferred_{record.LJNCOL} {}

    void run();

private:
    void append(Singleton_List& list, int column) {
        ++list.count;
        XMI.PCOL(list.base + list.count) = column;
    }

    void find_singletons();
    int run_stage(int number);
    int remaining_element(int column);
    void try_singleton(int column);
    void set_row_aside(int element);
    void release_element(int element, double multiplier);
    bool seed_objective();
    void settle_objective_columns();
    bool move_to_better_bound(int column);
    void trace_column(int column);

    Xolner_Model_Information& XMI;
    Presolve_Structure& structure_;
    Singleton_List current_;
    Singleton_List deferred_;  // to a later stage
    int stage_ = stage::none;
};

void Post_Triangular_Search::run() {
    structure_.Ktri = XMI.LKNPRE;
    find_singletons();
    XMI.LKREDU = XMI.LKPOSL = XMI.LKPOST = run_stage(stage::zero);
    if (!XMI.failed() && seed_objective()) {
        XMI.LKPOSL = run_stage(stage::constant);
        XMI.LKPOST = run_stage(stage::varying);
    }
    if (!XMI.failed()) settle_objective_columns();
}

void Post_Triangular_Search::find_singletons() {
    XMI.HLP3.fill(stage::none);
    for (int position = 1; position <= XMI.LKNPRE; ++position) XMI.HLP3(XMI.RNTO(position)) = stage::pre_triangular;
    XMI.X2.fill(0.0);
    XMI.HLP4.fill(stage::none);
    XMI.CCNT.fill(0);

    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        if (is_basic(XMI, column)) continue;
        for (const int element : column_elements(XMI, column)) {
            XMI.HLP4(column) = std::max(XMI.HLP4(column), XMI.HLP3(XMI.RNUM(element)));
        }
        if (XMI.HLP4(column) == stage::pre_triangular) continue;
        XMI.CCNT(column) = column_length(XMI, column);
        if (XMI.CCNT(column) == 1) append(current_, column);
    }
    if (XMI.RPSOBJ != 0.0) XMI.HLP4(XMI.LJOBJC) = stage::constant;
}

/// Returns the number of rows set aside so far. The list grows while it is walked.
int Post_Triangular_Search::run_stage(int number) {
    stage_ = number;
    for (int k = 1; k <= current_.count && !XMI.failed(); ++k) {
        const int column = XMI.PCOL(current_.base + k);
        if (XMI.CCNT(column) <= 0) continue;
        if (XMI.HLP4(column) <= stage_) {
            try_singleton(column);
        } else {
            append(deferred_, column);
        }
    }
    current_.count = 0;
    std::swap(current_, deferred_);
    return structure_.Ktri - XMI.LKNPRE;
}

/// The element of a singleton column in its remaining row; 0 after a system error.
int Post_Triangular_Search::remaining_element(int column) {
    for (const int element : column_elements(XMI, column)) {
        if (XMI.HLP3(XMI.RNUM(element)) == stage::none) return element;
    }
    to_document(XMI, Spacing::line, "Icol=", column, " Hlp4=", XMI.HLP4(column));
    Xopvjl(XMI, XMI.HLP3);
    Xopvjl(XMI, XMI.HLP4);
    Xopvjl(XMI, XMI.CCNT);
    Xosyse(XMI, singleton_without_row);
    return 0;
}

void Post_Triangular_Search::try_singleton(int column) {
    const int element = remaining_element(column);
    if (element == 0 || is_nonlinear_element(XMI, element)) return;
    if (element == XMI.Dual_Objective_Position) return;  // this weight changes, and may end at 0
    if (std::abs(XMI.JACE(element)) >= XMI.RTPIVA && XMI.JPIV(element) == 1) set_row_aside(element);
}

void Post_Triangular_Search::set_row_aside(int element) {
    const int row = XMI.RNUM(element);
    const int column = XMI.CNUM(element);
    const double pivot = XMI.JACE(element);
    const double multiplier = -(XMI.X2(column) / pivot);

    const int position = structure_.append_pivot(row, column);
    XMI.CCOL(column) = 0;
    XMI.CROW(row) = 0;
    XMI.BASC(column) = status::triangular;
    XMI.HLP3(row) = stage_;
    XMI.AMAT(position) = pivot;
    XMI.RSTR(row) = position;
    XMI.LSPRDN = XMI.LSPRDN && XMI.FUNC(row) == 0;
    if (XMI.LSCRTR) structure_.drop_row(row);

    for (const int entry : row_elements(XMI, row)) release_element(XMI.LJNR(entry), multiplier);
    release_element(XMI.STCL(XMI.LJNSTR + row), multiplier);
    XMI.HLP4(column) = stage::none;

    if (XMI.LOTRIA <= 0) return;
    const char* const kind = stage_ == stage::zero ? "Dual=0" : stage_ == stage::constant ? "Dual=C" : "Dual=V";
    to_document(XMI, Spacing::line, "Jace(", row, ",", column, ")=", E(18, 8, std::abs(pivot)), X(1), "Post",
                "-triangular no", position, kind);
    to_document(XMI, Spacing::line, "Dual=", multiplier, " and Red.Cost(", column, ")=", XMI.X2(column));
}

/// The element's row has been set aside. Through a nonlinear element a multiplier stays constant only if it is zero.
void Post_Triangular_Search::release_element(int element, double multiplier) {
    const int column = XMI.CNUM(element);
    XMI.X2(column) += multiplier * XMI.JACE(element);
    if (is_basic(XMI, column)) return;

    const bool varies = is_nonlinear_element(XMI, element) && stage_ != stage::zero;
    XMI.HLP4(column) = std::max(XMI.HLP4(column), varies ? stage::varying : stage_);
    if (--XMI.CCNT(column) == 1) append(current_, column);
}

/// Starts the reduced costs, which are those of a minimization. Returns false if the later stages have no work.
bool Post_Triangular_Search::seed_objective() {
    if (XMI.RPSOBJ == 0.0) return false;
    if (XMI.LJOBJR == 0) {
        if (XMI.CCNT(XMI.LJOBJC) != 1) return true;
        const int element = remaining_element(XMI.LJOBJC);
        if (element == 0 || is_nonlinear_element(XMI, element)) return false;
    }
    XMI.X2(XMI.LJOBJC) = -XMI.RPSOBJ;
    return true;
}

/// Deals with the columns that have no row left.
void Post_Triangular_Search::settle_objective_columns() {
    int fixed = 0;
    int others = 0;
    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        if (XMI.CCNT(column) != 0 || is_basic(XMI, column)) continue;
        if (is_fixed(XMI, column)) continue;

        const int level = XMI.HLP4(column);
        if (level == stage::constant) {
            if (move_to_better_bound(column)) ++fixed;
        } else if (XMI.LOTRIA > 1 && level != stage::none && level != stage::pre_triangular) {
            ++others;
            to_document(XMI, Spacing::line, "Column", column, " is only in objective. HLP4=", level);
            trace_column(column);
            Xoercl(XMI, column, "Appears in objective only. Can it be removed?");
        }
        if (XMI.failed()) return;
    }
    if (XMI.LOTRIA > 1) to_document(XMI, Spacing::line, "Nfixed=", fixed, " Nsingl=", others);
}

/// Returns false if the objective is indifferent, or if that bound is infinite.
bool Post_Triangular_Search::move_to_better_bound(int column) {
    const double cost = XMI.X2(column);
    if (XMI.LOTRIA > 1) {
        to_document(XMI, Spacing::line, "Column", column, " appears linearly in the objective and not in constraints.");
        to_document(XMI, Spacing::line, "The coefficient is", cost);
        trace_column(column);
    }
    if (!(std::abs(cost) > XMI.Root_Epsilon)) return false;

    const bool lower = cost > 0.0;
    if (lower ? is_no_lower_bound(XMI, XMI.XMIN(column)) : is_no_upper_bound(XMI, XMI.XMAX(column))) {
        to_document(XMI, Spacing::line, "*** Unbounded solution.");
        return false;
    }
    XMI.XSOL(column) = lower ? XMI.XMIN(column) : XMI.XMAX(column);
    if (XMI.LOTRIA > 1) {
        to_document(XMI, Spacing::line,
                    lower ? "Value fixed a lower bound=" : "Value fixed a upper bound=", XMI.XSOL(column));
        Xoercl(XMI, column,
               lower ? "Fixed lower: Appears linearly in objective only."
                     : "Fixed upper: Appears linearly in objective only.");
    }
    return true;
}

void Post_Triangular_Search::trace_column(int column) {
    to_document(XMI, Spacing::line, "Xmin=", XMI.XMIN(column));
    to_document(XMI, Spacing::line, "Xsol=", XMI.XSOL(column));
    to_document(XMI, Spacing::line, "Xmax=", XMI.XMAX(column));
    to_document(XMI, Spacing::line, "X2  =", XMI.X2(column));
    to_document(XMI, Spacing::line, "Nele=", column_length(XMI, column));
}

}  // namespace

void Xopotr(Xolner_Model_Information& XMI, Presolve_Structure& structure) {
    Post_Triangular_Search(XMI, structure).run();
}

}  // namespace xolner
