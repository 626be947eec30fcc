#include "lu/density_modes.hpp"

#include <algorithm>
#include <cstdint>

#include "lu/traces.hpp"
#include "messages/line_store.hpp"

namespace xolner::lu {
namespace {

constexpr int least_density_limit = 8;

// The cost of the keys is judged over stretches of this many pivots, or of this share of the order if that is more.
constexpr int shortest_stretch = 100;
constexpr int most_stretches = 1024;

/// Sets the three density limits in the ratios 4 : 5 : 6, and lets the search go up to the first.
void set_limits_from(Xolner_Model_Information& XMI, std::int64_t first_limit) {
    const auto capped = [&](std::int64_t limit) {
        return static_cast<int>(std::min<std::int64_t>(limit, XMI.Integer_Limit));
    };
    XMI.LFDLM1 = XMI.LFMMAX = capped(first_limit);
    XMI.LFDLM2 = capped(5 * first_limit / 4);
    XMI.LFDLM3 = capped(6 * first_limit / 4);
}

/// Keys were made without the dense rows, so a row that becomes sparse can lower them.
void lower_keys_in_row(Bump& bump, int row) {
    Xolner_Model_Information& XMI = bump.XMI;
    for (const int position : row_entries(XMI, row)) {
        const int column = XMI.IC(position);
        if (XMI.MACT(column) <= 0) continue;
        const int count = markowitz_count(XMI, row, column);
        XMI.MLOW(column) = std::min(XMI.MLOW(column), count);
        if (count > 0 && count < XMI.MACT(column)) bump.lists.lower_key(column, count);
    }
}

/// Moves the dense lines that are sparse by the present limits to the count lists, and tells whether there were any.
bool release_dense_lines(Bump& bump) {
    Xolner_Model_Information& XMI = bump.XMI;
    Markowitz_Lists& lists = bump.lists;
    const int dense_before = XMI.LKNMDR + XMI.LKNMDC;
    for (const int row : listed_rows(XMI, XMI.LKPTDR)) {
        if (!lists.row_becomes_sparse(row)) continue;
        lists.move_row_to_count_list(row, XMI.RLEN(row));
        lower_keys_in_row(bump, row);
    }
    for (const int column : listed_columns(XMI, XMI.LKPTDC)) {
        if (lists.column_becomes_sparse(column)) lists.move_column_to_count_list(column, XMI.CLEN(column));
    }
    return XMI.LKNMDR + XMI.LKNMDC < dense_before;
}

void empty_m_list(Bump& bump, int list) {
    Xolner_Model_Information& XMI = bump.XMI;
    for (const int column : listed_columns(XMI, XMI.STMC(list))) {
        bump.lists.Remove_Col_From_M_Head(column, list);
        bump.lists.Add_Col_To_Count_List(column, XMI.CLEN(column));
    }
}

/// Gives the columns with the infinite key another chance, and keys the columns of the scanned rows again.
void reconsider_columns(Bump& bump) {
    Xolner_Model_Information& XMI = bump.XMI;
    empty_m_list(bump, bump.lists.infinite_list());
    for (const int row : listed_rows(XMI, XMI.LKPTMR)) {
        if (XMI.RLEN(row) <= XMI.LKCRRC) {
            bump.lists.Scan_New_Row_for_M(row);
        } else {
            bump.lists.key_unkeyed_columns(row);
        }
    }
}

void add_scans_to_totals(Xolner_Model_Information& XMI, const Scan_Counts& scans) {
    add_to_counter(XMI.LKNSCC, scans.columns);
    add_to_counter(XMI.LKNSCR, scans.rows);
    add_to_counter(XMI.LKNRSC, scans.revised_rows);
    add_to_counter(XMI.LKNLOW, scans.low_rows);
    add_to_counter(XMI.lu.updated_row_scans, scans.updated_rows);
    add_to_counter(XMI.LKNCMX, scans.column_maxima);
}

/// At the end of a stretch of pivots, weighs the work of revising keys against that of the eliminations. LSPRSW
/// remembers that the keys cost too much in the last stretch.
void test_for_switch(Xolner_Model_Information& XMI) {
    const int pivots = XMI.LKINDX - XMI.LKSWCK;
    if (pivots < std::max(shortest_stretch, XMI.LJNROW / most_stretches)) return;
    const double elimination_work = XMI.RVMSUM - XMI.RVMSU0;
    const double revision_work = XMI.RVRSCN - XMI.RVRSC0;
    const bool keys_cost_too_much =
        elimination_work > static_cast<double>(XMI.LFMARK) * pivots && XMI.LFRSCN * elimination_work < revision_work;
    if (keys_cost_too_much && XMI.LSPRSW) {
        XMI.LKSWIX = XMI.LKINDX;
        if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Turning switch on. Indx=", XMI.LKINDX);
    }
    XMI.LSPRSW = keys_cost_too_much;
    if (XMI.LSPRSW && XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Turning pre_switch on. Indx=", XMI.LKINDX);
    XMI.LKSWCK = XMI.LKINDX;
    XMI.RVRSC0 = XMI.RVRSCN;
    XMI.RVMSU0 = XMI.RVMSUM;
}

}  // namespace

void set_density_limits(Xolner_Model_Information& XMI) {
    int shortest_column = XMI.LJNROW + 1;
    int shortest_row = XMI.LJNROW + 1;
    for (const int step : remaining_steps(XMI)) {
        shortest_column = std::min(shortest_column, XMI.CLEN(XMI.CNTO(step)));
        shortest_row = std::min(shortest_row, XMI.RLEN(XMI.RNTO(step)));
    }
    const int from_lines = std::min(5 * std::max(shortest_column, shortest_row) / 4, rows_left(XMI));
    set_limits_from(XMI, std::max({from_lines, least_density_limit, XMI.LFDLM0}));
    if (XMI.LOINVL > 1) {
        trace_density_limits(XMI);
        to_document(XMI, Spacing::line, " Rows in block=", rows_left(XMI));
    }
}

void Redefine_Dense(Bump& bump) {
    Xolner_Model_Information& XMI = bump.XMI;
    set_limits_from(XMI, std::int64_t{2} * XMI.LFDLM1);
    if (rows_left(XMI) <= XMI.LFDLM1) XMI.LFMMAX = XMI.STMC.length() + 1;  // no line can be dense: no limit
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "Enter Redefine_Dense. Dense rows", XMI.LKNMDR);
        to_document(XMI, Spacing::line, "                      Dense cols", XMI.LKNMDC);
        trace_density_limits(XMI);
        to_document(XMI, Spacing::line, "     Rows left=", rows_left(XMI), " Elements left=", active_elements(XMI));
    }
    const bool released = release_dense_lines(bump);
    if (XMI.failed()) return;
    if (released) reconsider_columns(bump);
    if (XMI.LOINVL > 1) {
        trace_dense_lines(XMI);
        Print_Distribution(XMI);
        to_document(XMI, Spacing::line, "Leave Redefine_Dense.");
    }
}

void Switch_To_Semidense(Bump& bump) {
    Xolner_Model_Information& XMI = bump.XMI;
    XMI.LFDLM1 = std::max(XMI.LFDLM1, XMI.LJNROW);
    Redefine_Dense(bump);
    if (XMI.failed()) return;

    for (int list = XMI.STMC.length(); list >= 1; --list) empty_m_list(bump, list);
    for (const int step : remaining_steps(XMI)) {
        const int row = XMI.RNTO(step);
        if (XMI.MROW(row) != 0) bump.lists.move_row_to_count_list(row, XMI.RLEN(row));
        // From here on these hold the stamps and estimates of the search.
        XMI.MREX(row) = 0;
        XMI.MACT(XMI.CNTO(step)) = XMI.MLOW(XMI.CNTO(step)) = 0;
    }
    XMI.LSSEMI = true;
    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "Switching to semi-dense mode. Indx=", XMI.LKINDX,
                    " Rows left=", rows_left(XMI));
    }
}

void Pivot_Progress(Bump& bump, bool final) {
    Xolner_Model_Information& XMI = bump.XMI;
    const bool report_due = XMI.LOINVL > 1 && (XMI.LKINDX >= XMI.lu.next_progress_step || XMI.LKINDX > XMI.LJNROW);
    if (report_due) trace_progress(XMI);
    if (!final) {
        XMI.RVMSUM += bump.pivot.Mbst;
        XMI.LKMMAX = std::max(XMI.LKMMAX, bump.pivot.Mbst);
        add_scans_to_totals(XMI, bump.lists.scans);
    }
    if (report_due || XMI.LOINVL > (final ? 1 : 3)) trace_work(bump);
    if (final) {
        if (XMI.LOINVL > 1) trace_general_pivots(XMI);
        return;
    }
    bump.lists.scans = {};
    if (!XMI.LSSEMI) test_for_switch(XMI);
}

}  // namespace xolner::lu
