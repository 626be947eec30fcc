/*
 * Factorizes the bump pivot by pivot, from step LKFIXR + 1 up to LJNROW. A call first either sets
 * up density limits, tolerances and pivot lists, or picks up where an earlier call stopped, and
 * then repeats take_step. Such a step chooses a pivot, makes sure of the memory, eliminates with a
 * kernel that suits the pivot's shape, and records the result. The search, the lists and the
 * kernels share one Bump and the solver record. A step that returns false ends the loop, and flags
 * in the record tell the caller why.
 */
#include "lu/bump_factorization.hpp"

#include <algorithm>
#include <utility>

#include "lu/bump.hpp"
#include "lu/dense_pivot.hpp"
#include "lu/density_modes.hpp"
#include "lu/factor_room.hpp"
#include "lu/general_pivot.hpp"
#include "lu/pivot_search.hpp"
#include "lu/pivot_steps.hpp"
#include "lu/product_checks.hpp"
#include "lu/sparse_pivots.hpp"
#include "lu/traces.hpp"
#include "lu/work_file_checks.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"

namespace xolner {
namespace lu {
namespace {

// Runs on a fresh start only; resume leaves the totals alone, so they go on across restarts. The
// last line also clears XMI.lu, so anything kept there has to be set after this call.
void reset_statistics(Xolner_Model_Information& XMI) {
    XMI.LKRCMP = XMI.LKCCMP = XMI.LKRCEL = XMI.LKCCEL = XMI.LKRMOV = XMI.LKCMOV = 0;
    XMI.LKDRCP = XMI.LKDREL = XMI.LKDCCP = XMI.LKDCEL = 0;
    XMI.LKMINS = XMI.LKMREF = XMI.LKNCMX = XMI.LKNSCC = XMI.LKNSCR = XMI.LKNRSC = XMI.LKNLOW = 0;
    XMI.LKPRC1 = XMI.LKPCC1 = XMI.LKP2X2 = XMI.LKPRC2 = XMI.LKPCC2 = XMI.LKNGEN = XMI.LKNGPC = XMI.LKNDNS = 0;
    XMI.LKACCL = XMI.LKACRW = XMI.LKNLGN = XMI.LKNUGN = XMI.LKRFIL = XMI.LKMMAX = 0;
    XMI.NPCLMX = XMI.NPRLMX = XMI.NCEXTR = XMI.NCEXTC = XMI.NEXTRC = XMI.NACCPT = 0;
    XMI.RVCMXW = XMI.RVSCNC = XMI.RVSCNR = XMI.RVRSCN = XMI.RVLOWR = XMI.RVREV2 = 0.0;
    XMI.RVMRGC = XMI.RVMRGR = XMI.RVGTHC = XMI.RVGTHR = 0.0;
    XMI.RVMSUM = XMI.RVMSU0 = XMI.RVRSC0 = 0.0;
    XMI.lu = {};
}

/// One call of Xoinv3: `start` or `resume`, and then `factorize`.
class Bump_Factorization {
public:
    explicit Bump_Factorization(Xolner_Model_Information& record)
        : XMI(record),
          bump_(record),
          lists_(bump_.lists),
          pivot_(bump_.pivot),
          semi_dense_search_(bump_),
          sparse_pivots_(bump_) {}

    void start();
    void resume();
    void factorize();

private:
    void set_column_tolerances();
    void file_all_lines();

    // Each of these returns false when the factorization has to stop.
    bool take_step();
    bool pivot_in_empty_column();
    bool pivot_on_best_element();
    bool choose_pivot();
    bool replace_singular_column(int l_columns_before);

    bool make_room_for_slack();
    bool has_sparse_kernel() const;
    void put_pivot_column_back();
    void eliminate(bool sparse_kernel, bool dense);
    void report_singular_square_system();

    /// The consistency tests start in iteration LKDUMI.
    bool checks_enabled() const { return XMI.LKITER >= XMI.LKDUMI && (XMI.LKDUMM > 0 || XMI.LKDUM1 > 0); }
    /// They run before every LKDUMM-th pivot, and before each one from pivot LKDUM1 on.
    bool checks_due() const {
        // With LKDUMM = 10 and LKDUM1 = 95, the tests run at pivots 10, 20 and so on to 90, and
        // then at each pivot from 95 on. A LKDUMM of 0 is caught before the remainder is taken.
        return checks_enabled() &&
               ((XMI.LKDUMM > 0 && XMI.LKINDX % XMI.LKDUMM == 0) || (XMI.LKDUM1 > 0 && XMI.LKINDX >= XMI.LKDUM1));
    }

    Xolner_Model_Information& XMI;
    Bump bump_;
    Markowitz_Lists& lists_;
    Pivot& pivot_;
    Semi_Dense_Search semi_dense_search_;
    Sparse_Pivots sparse_pivots_;
    Matrix_Shape default_shape_ = default_matrix_shape(XMI);
    bool empty_columns_traced_ = false;
};

void Bump_Factorization::start() {
    reset_statistics(XMI);
    XMI.LKLFIN = XMI.LKLFIL;
    XMI.LKINDX = XMI.LKSWCK = XMI.LKFIXR + 1;
    XMI.RTUMAX = 1.0;
    XMI.LSGROW = XMI.LSPRSW = XMI.LSMSPC = XMI.LSLSPC = false;
    // Has to follow reset_statistics, which clears XMI.lu. A later resume compares this count with
    // the length of STMC to see whether the M lists have grown.
    XMI.lu.m_list_count = XMI.STMC.length();
    if (XMI.LOINVL > 1) start_progress_clock(XMI);
    if (rows_left(XMI) < 1) return;

    lists_.clear();
    XMI.HLP1.fill(0, XMI.LJNROW);
    XMI.HLP3.fill(0, XMI.LJNROW);
    if (checks_enabled()) {
        for (const Integer_Vector* links : {&XMI.NXTC, &XMI.PRVC, &XMI.NXTR, &XMI.PRVR}) links->fill(0, XMI.LJNROW);
    }
    // Comes before file_all_lines, which compares lengths with LFDLM2. If the shortest column has
    // 3 entries, the shortest row 2, 100 rows are left and LFDLM0 is 0, the first limit is max(3,
    // 8, 0) = 8 and LFDLM2 is 10: a line of 10 entries is filed by count, one of 11 as dense.
    set_density_limits(XMI);
    set_column_tolerances();
    file_all_lines();
    if (checks_enabled() && XMI.LKDUMM > 0) Xocstr(XMI, Check_Site::entry);
    if (XMI.failed()) return;

    Print_Distribution(XMI);
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "Initial density data:");
        trace_dense_lines(XMI);
    }
    if (XMI.LOINVL > 2) {
        to_document(XMI, Spacing::line, "Block from", XMI.LKINDX, " to ", XMI.LJNROW, " Length=", rows_left(XMI));
    }
    if (checks_enabled()) Test_Permutations(XMI, /*step=*/-1);
}

/// Sets the maximum CLMX and the drop tolerance CLMN of every column.
void Bump_Factorization::set_column_tolerances() {
    for (const int step : remaining_steps(XMI)) {
        const int column = XMI.CNTO(step);
        lists_.Compute_Clmx(column);
        // RTPIVA is the floor. With RTEPSM = 1e-9 and RTPIVA = 1e-10, a column maximum of 50 gives
        // 5e-8, while one of 0.01 would give 1e-11 and gets 1e-10 instead.
        XMI.CLMN(column) = std::max(XMI.RTEPSM * XMI.CLMX(column), XMI.RTPIVA);
    }
    // Resets the scan counter as it is read, because Pivot_Progress later adds the same counter to
    // LKNCMX and would count these scans twice.
    XMI.LKNCMX = std::exchange(lists_.scans.column_maxima, 0);
}

void Bump_Factorization::file_all_lines() {
    for (const int step : remaining_steps(XMI)) {
        if (const int column = XMI.CNTO(step); XMI.CLEN(column) > XMI.LFDLM2) {
            lists_.Add_Col_To_Dense_List(column);
        } else {
            lists_.Add_Col_To_Count_List(column, XMI.CLEN(column));
        }
        if (const int row = XMI.RNTO(step); XMI.RLEN(row) > XMI.LFDLM2) {
            lists_.Add_Row_To_Dense_List(row);
        } else {
            lists_.Add_Row_To_Count_List(row, XMI.RLEN(row));
        }
    }
}

void Bump_Factorization::resume() {
    if (checks_enabled() && XMI.LKDUMM > 0) Xocstr(XMI, Check_Site::entry);
    if (XMI.failed()) return;
    if (XMI.LOINVL > 0) to_document(XMI, Spacing::line, "Enter XOINV3 in restart mode. Lkindx=", I(8, XMI.LKINDX));

    // LKMARK and LKMARO are only wishes: STMC grows by less when memory is short.
    const int old_count = std::exchange(XMI.lu.m_list_count, XMI.STMC.length());
    if (old_count == XMI.STMC.length()) return;
    // Switch_To_Semidense has emptied the M lists and given MACT and MLOW over to the search, so
    // there are no keys to file under the new lists.
    if (XMI.LSSEMI) {
        if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Lkmark has been changed, but we are in SemiDense mode.");
        return;
    }
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "Lkmark has been changed.");
        to_document(XMI, Spacing::line, "We will update M-related info.");
        to_document(XMI, Spacing::line, "Lkmaro=", XMI.LKMARO, " Ljstmc=", XMI.STMC.length());
    }
    lists_.extend_m_lists(old_count);
}

void Bump_Factorization::factorize() {
    if (rows_left(XMI) > 0) Pivot_Progress(bump_, /*final=*/false);
    while (rows_left(XMI) > 0 && take_step()) {
        // take_step leaves LKINDX at the last pivot made. The other kernels make one, but
        // DENSE_PIVOT makes all that are left: entered at step 97 with LJNROW = 100, it ends at
        // 100, and this moves on to 101, which ends the loop.
        ++XMI.LKINDX;
        Pivot_Progress(bump_, /*final=*/false);
        // Follows Pivot_Progress, which may set LKSWIX to the present step; the switch then takes
        // place before the next pivot is sought.
        if (rows_left(XMI) > 0 && !XMI.LSSEMI && XMI.LKSWIX <= XMI.LKINDX) Switch_To_Semidense(bump_);
        if (XMI.failed()) return;
    }
    if (!XMI.failed()) Pivot_Progress(bump_, /*final=*/true);
}

bool Bump_Factorization::take_step() {
    const int l_columns_before = XMI.LKLORG;
    const bool only_empty_columns = XMI.LKNMZC >= rows_left(XMI);
    const bool pivoted = only_empty_columns ? pivot_in_empty_column() : pivot_on_best_element();
    if (!pivoted) return false;
    if (pivot_.singular && !replace_singular_column(l_columns_before)) return false;
    // Growth stops the factorization only while RTPIIR can still be raised; at the largest
    // tolerance the elements are accepted and the work goes on.
    if (XMI.LSGROW && XMI.RTPIIR < largest_relative_tolerance) {
        if (XMI.LOINVL > 0) to_document(XMI, Spacing::line, "Interrupting Xoinv3 to increase Rtpiir.");
        return false;
    }
    return true;
}

/// Pairs the next row and column, both empty, by a unit row of U.
bool Bump_Factorization::pivot_in_empty_column() {
    const int row = XMI.RNTO(XMI.LKINDX);
    const int column = XMI.CNTO(XMI.LKINDX);
    pivot_.row = row;
    pivot_.column = column;
    if (XMI.LOINVL > 1 && !empty_columns_traced_) {
        empty_columns_traced_ = true;
        to_document(XMI, Spacing::line, "No non-empty columns left. Indx=", XMI.LKINDX, " out of", XMI.LJNROW);
    }
    if (XMI.LOINVL > 3) {
        to_document(XMI, Spacing::line, "Row=", row, " Rlen=", XMI.RLEN(row));
        to_document(XMI, Spacing::line, "Col=", column, " Clen=", XMI.CLEN(column));
    }
    if (XMI.LSSQRS) {
        report_singular_square_system();
        return false;
    }
    // Has to come before LKNSNG and the chains change: after a return for memory the caller
    // restarts, and this step is done again from the beginning.
    if (!make_room_for_slack()) return false;

    ++XMI.LKNSNG;
    pivot_.singular = true;
    Xoulk1(XMI, row);
    Xoulk2(XMI, column);
    // U grows downward, so LKLUF is lowered first and then points at the new element: from 500 it
    // goes to 499, and RSTR, IC and AMAT all use 499.
    XMI.RSTR(row) = --XMI.LKLUF;
    XMI.RLEN(row) = 1;
    XMI.IC(XMI.LKLUF) = column;
    XMI.AMAT(XMI.LKLUF) = 1.0;
    ++XMI.LKRFIL;
    return true;
}

bool Bump_Factorization::make_room_for_slack() {
    if (XMI.LKLUF - 1 > XMI.LKROWF) return true;
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "Before row compression (empty cols): LKROWF=", XMI.LKROWF,
                    " and LKLUF=", XMI.LKLUF, " LKINDX=", XMI.LKINDX);
    }
    bump_.files.Compres_Rows();
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "After  row compression (empty cols): LKROWF=", XMI.LKROWF,
                    " and LKLUF=", XMI.LKLUF);
    }
    // Asks for more than the one element needed now, since the other remaining columns are empty
    // too and will each take one. With LKROWF = 480 and LKLUF = 500 there are 19 free positions,
    // enough for at most 18 rows left.
    if (XMI.LKLUF - XMI.LKROWF - 1 > rows_left(XMI)) return true;
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "Insufficient memory in row structure while adding");
        to_document(XMI, Spacing::line, "slacks in empty columns.");
    }
    XMI.LSSPAC = false;
    return false;
}

bool Bump_Factorization::pivot_on_best_element() {
    if (!choose_pivot()) return false;
    const bool sparse_kernel = has_sparse_kernel();
    const bool dense = remainder_is_dense(XMI);
    LU_Space(bump_, dense);
    if (XMI.failed()) return false;
    if (!XMI.LSSPAC) {
        // The search took the pivot column off its list, but the pivot row is still on its own
        // until the removal below, so only the column has to go back.
        put_pivot_column_back();
        return false;
    }

    lists_.Remove_Row_From_List(pivot_.row, XMI.LJPIVR);
    eliminate(sparse_kernel, dense);
    if (XMI.failed()) return false;
    if (XMI.LSSQRS && XMI.LKNSNG > 0) {
        report_singular_square_system();
        return false;
    }
    Record_Pivot(bump_);
    return true;
}

bool Bump_Factorization::choose_pivot() {
    if (checks_due()) Xocstp(XMI);
    if (XMI.failed()) return false;
    if (bump_.files.Estspc) {
        XMI.LSSPAC = false;
        if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Returning based on memory estimate. Indx=", XMI.LKINDX);
        return false;
    }

    if (XMI.LSSEMI) {
        semi_dense_search_.Select_Pivot_Col();
    } else {
        Select_Pivot(bump_);
    }
    if (XMI.failed()) return false;
    if (!XMI.LSSPAC) {
        if (XMI.LOINVL > 1) {
            to_document(XMI, Spacing::line, "Returning after Select_Pivot for memory. Indx=", XMI.LKINDX);
        }
        return false;
    }
    XMI.LKMMAX = std::max(XMI.LKMMAX, pivot_.Mbst);
    XMI.LJPIVC = XMI.CLEN(pivot_.column);
    XMI.LJPIVR = XMI.RLEN(pivot_.row);
    return true;
}

/// The kernels that update a single line search all of it, so it must not be dense.
bool Bump_Factorization::has_sparse_kernel() const {
    if (XMI.LJPIVR == 1 || XMI.LJPIVC == 1 || (XMI.LJPIVR == 2 && XMI.LJPIVC == 2)) return true;
    const auto other_of_two = [](const Integer_Vector& indices, int start, int line) {
        return indices(start) == line ? indices(start + 1) : indices(start);
    };
    if (XMI.LJPIVR == 2) return !is_dense_column(XMI, other_of_two(XMI.IC, XMI.RSTR(pivot_.row), pivot_.column));
    if (XMI.LJPIVC == 2) return !is_dense_row(XMI, other_of_two(XMI.IR, XMI.CSTR(pivot_.column), pivot_.row));
    return false;
}

/// Undoes the search, so that a restart can repeat the step.
void Bump_Factorization::put_pivot_column_back() {
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "Returning after LU_SPACE, Indx=", XMI.LKINDX);
        to_document(XMI, Spacing::line, " Pivot=(", pivot_.row, ",", pivot_.column, ") with Mbst=", pivot_.Mbst);
    }
    if (pivot_.Mbst < 1 || XMI.LSSEMI) {
        lists_.Add_Col_To_Count_List(pivot_.column, XMI.LJPIVC);
    } else {
        lists_.file_by_scan(pivot_.column);
    }
}

void Bump_Factorization::eliminate(bool sparse_kernel, bool dense) {
    // Takes precedence even when the remainder counts as dense. The order of the tests matters: a
    // 1 by 1 pivot goes to PIV_P_BY_1, 2 by 2 is tested before the cases with a single 2, and the
    // last return is left for LJPIVC = 2.
    if (sparse_kernel) {
        if (XMI.LJPIVR == 1) return sparse_pivots_.PIV_P_BY_1();
        if (XMI.LJPIVC == 1) return sparse_pivots_.PIV_1_BY_P();
        if (XMI.LJPIVR == 2 && XMI.LJPIVC == 2) return sparse_pivots_.PIV_2_BY_2();
        if (XMI.LJPIVR == 2) return sparse_pivots_.PIV_P_BY_2();
        return sparse_pivots_.PIV_2_BY_P();
    }
    if (dense) return DENSE_PIVOT(bump_);
    const Matrix_Shape shape = Assign_Mmat(XMI, default_shape_);
    if (!XMI.failed()) GENERAL_PIVOT(bump_, shape);
}

/// The slack that takes the place of the column has no multipliers, so those of this step are discarded.
bool Bump_Factorization::replace_singular_column(int l_columns_before) {
    if (XMI.LSONDI) return false;
    const int l_end = XMI.LSOR(l_columns_before + 1) - 1;
    // LKLFIL must still have its old value here. If the step took L from 112 to 120 elements, its
    // first column starts at 113, l_end is 112, and 8 multipliers are taken out of the fill before
    // L is cut back.
    XMI.LKRFIL -= XMI.LKLFIL - l_end;
    XMI.LKLFIL = l_end;
    XMI.LKLORG = l_columns_before;
    replace_column_by_slack(bump_, "Basis change in Xoinv3:");
    return !XMI.failed();
}

void Bump_Factorization::report_singular_square_system() {
    Xopvts(XMI, pivot_.row, XMI.CBTO(pivot_.column), /*position=*/0);
}

}  // namespace
}  // namespace lu

void Xoinv3(Xolner_Model_Information& XMI, bool restart) {
    const Stopwatch stopwatch(XMI, XMI.LOINVL > 0);
    lu::Bump_Factorization factorization(XMI);
    if (restart) {
        factorization.resume();
    } else {
        factorization.start();
    }
    if (XMI.failed()) return;
    factorization.factorize();
    if (XMI.LOINVL > 0 && !XMI.failed()) lu::trace_summary(XMI, stopwatch.seconds());
}

}  // namespace xolner
