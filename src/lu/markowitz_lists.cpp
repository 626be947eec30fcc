/*
 * Files the active rows and columns in doubly linked lists by entry count, by Markowitz key or as
 * dense, and finds the next pivot from the keys. When a pivot has changed the counts, Refile_Col
 * and Refile_Row move the lines to the lists that now fit. A key in MACT may be too low but should
 * not be too high, so Test_Mcount recounts a column before it accepts it or files it higher. MLOW
 * keeps a lower bound over elements of any size, to fall back on when CLOK says that the maximum
 * of a column is out of date.
 */
#include "lu/markowitz_lists.hpp"

#include <cmath>
#include <utility>

#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"

namespace xolner::lu {
namespace {

// System errors.
constexpr int verified_beyond_lists = 2024;
constexpr int key_too_high = 2025;
constexpr int key_below_bound = 2026;
constexpr int key_not_positive = 2027;
constexpr int column_in_wrong_list = 2029;

constexpr int scanned_mark = 1;  // MROW of a scanned row

// Puts the member in front and sets both its links, so stale links from an earlier list do not
// matter. It must be in no list at the time, or its old neighbours would still point to it.
void link(const Integer_Vector& next, const Integer_Vector& previous, int& head, int member) {
    next(member) = head;
    previous(member) = 0;
    if (head != 0) previous(head) = member;
    head = member;
}

// A zero back link means that the member is first, and then `head` is what changes. The caller
// must pass the head of the list that really holds the member: a wrong one goes unnoticed for an
// inner member but is overwritten for a first one.
void unlink(const Integer_Vector& next, const Integer_Vector& previous, int& head, int member) {
    const int after = std::exchange(next(member), 0);
    const int before = std::exchange(previous(member), 0);
    int& link_to_member = before != 0 ? next(before) : head;
    link_to_member = after;
    if (after != 0) previous(after) = before;
}

/// The most entries that one entry of a tail can take with it: itself, and the element that it cancels.
int tail_weight(const Xolner_Model_Information& XMI) {
    return XMI.LSDROP ? 2 : 1;
}

bool meets_scanned_row(const Xolner_Model_Information& XMI, int column) {
    for (const int position : column_entries(XMI, column)) {
        if (XMI.MROW(XMI.IR(position)) > 0) return true;
    }
    return false;
}

}  // namespace

double largest_magnitude(const Xolner_Model_Information& XMI, int column) {
    double largest = 0.0;
    for (const int position : column_entries(XMI, column)) largest = std::max(largest, std::abs(XMI.BMAT(position)));
    return largest;
}

void Markowitz_Lists::clear() {
    XMI.LKPTZC = XMI.LKPTZR = XMI.LKPTDC = XMI.LKPTDR = XMI.LKPTMR = 0;
    XMI.LKNMZC = XMI.LKNMZR = XMI.LKNMDC = XMI.LKNMDR = XMI.LKNMCL = XMI.LKNMRL = 0;
    // LKCRRC = 1 says that no row of count 2 or more has been scanned. LKMSMC, LKMNCC and LKMNRC
    // start high because the Add methods take the minimum with each new member. The links need no
    // clearing, as link() sets them.
    XMI.LKCRRC = 1;
    XMI.LKMSMC = infinite_list();
    XMI.LKMNCC = XMI.LKMNRC = XMI.STCC.length();
    XMI.LSSEMI = false;
    XMI.STCC.fill(0);
    XMI.STCR.fill(0);
    XMI.STMC.fill(0);
    for (const Integer_Vector* vector : {&XMI.MACT, &XMI.MLOW, &XMI.MROW, &XMI.MREX}) vector->fill(0, XMI.LJNROW);
}

void Markowitz_Lists::extend_m_lists(int old_count) {
    // STMC already has its new length, and both heads are read before the loop clears them. When
    // 100 lists grow to 200, the infinite columns move as a chain from list 100 to list 200. Those
    // of list 99 are scanned again: a count of 150 now gets its own list, and 250 goes to list
    // 199.
    const int infinite_head = XMI.STMC(old_count);
    const int overflow_head = XMI.STMC(old_count - 1);
    for (int list = old_count - 1; list < infinite_list(); ++list) XMI.STMC(list) = 0;

    XMI.STMC(infinite_list()) = infinite_head;
    for (const int column : listed_columns(XMI, infinite_head)) XMI.MACT(column) = infinite_list();
    for (const int column : listed_columns(XMI, overflow_head)) {
        --XMI.LKNMCL;
        XMI.MACT(column) = 0;
        file_by_scan(column);
    }
}

// Insertion and removal

int Markowitz_Lists::Add_Col_To_M_List(int column, int key) {
    // A key of 0 belongs to a count list, so it is refused and the column is left in no list. On
    // success, setting MLOW is still up to the caller.
    if (key <= 0) {
        to_document(XMI, Spacing::line, "Attempting to store an M-column with M=0. Column=", column);
        Xosyse(XMI, key_not_positive);
        return key;
    }
    // Two values stand for an infinite key: Integer_Limit, as the scans return it, and the number
    // of the last list. With 200 lists, key 150 goes to list 150, 250 to list 199 and
    // Integer_Limit to list 200. MACT and the result hold the list number, not the key.
    const bool infinite = key == XMI.Integer_Limit || key == infinite_list();
    const int list = infinite ? infinite_list() : std::min(key, overflow_list());
    ++XMI.LKNMCL;
    add_to_counter(XMI.LKMINS, 1);
    XMI.LKMSMC = std::min(XMI.LKMSMC, list);
    XMI.MACT(column) = list;
    link(XMI.NXTC, XMI.PRVC, XMI.STMC(list), column);
    return list;
}

void Markowitz_Lists::Add_Col_To_Count_List(int column, int count) {
    if (count == 0) {
        ++XMI.LKNMZC;
        link(XMI.NXTC, XMI.PRVC, XMI.LKPTZC, column);
    } else {
        XMI.LKMNCC = std::min(XMI.LKMNCC, count);
        link(XMI.NXTC, XMI.PRVC, XMI.STCC(count), column);
    }
}

void Markowitz_Lists::Add_Col_To_Dense_List(int column) {
    ++XMI.LKNMDC;
    XMI.MACT(column) = dense_mark;
    // In a dense column MLOW counts the entries of the tail, which starts empty.
    XMI.MLOW(column) = 0;
    XMI.CLOK(column) = 0;  // the values in a tail are partial sums, so no maximum is kept
    link(XMI.NXTC, XMI.PRVC, XMI.LKPTDC, column);
}

// MACT tells which kind of list holds the column. `count` matters just for a count list and must
// then be the old positive count, as there is no branch for the zero list. A keyed column keeps
// its MLOW, because lower_key and Clear_CLOK move it with its bound unchanged.
void Markowitz_Lists::Remove_Col_From_List(int column, int count) {
    const int kind = XMI.LSSEMI ? 0 : std::exchange(XMI.MACT(column), 0);
    if (kind > 0) {
        --XMI.LKNMCL;
        unlink(XMI.NXTC, XMI.PRVC, XMI.STMC(kind), column);
    } else if (kind < 0) {
        --XMI.LKNMDC;
        XMI.MLOW(column) = 0;
        unlink(XMI.NXTC, XMI.PRVC, XMI.LKPTDC, column);
    } else {
        unlink(XMI.NXTC, XMI.PRVC, XMI.STCC(count), column);
    }
}

void Markowitz_Lists::Remove_Col_From_Count_Head(int column, int count) {
    unlink(XMI.NXTC, XMI.PRVC, XMI.STCC(count), column);
}

void Markowitz_Lists::Remove_Col_From_M_Head(int column, int key) {
    --XMI.LKNMCL;
    if (XMI.MACT(column) != key) {
        to_document(XMI, Spacing::line, "Error in Remove_Col_From_M_Head. Icol=", column, " M=", key,
                    " but, Mact=", XMI.MACT(column));
        return Xosyse(XMI, column_in_wrong_list);
    }
    XMI.MACT(column) = XMI.MLOW(column) = 0;
    unlink(XMI.NXTC, XMI.PRVC, XMI.STMC(key), column);
}

void Markowitz_Lists::Add_Row_To_Scanned_List(int row) {
    ++XMI.LKNMRL;
    XMI.MROW(row) = scanned_mark;
    link(XMI.NXTR, XMI.PRVR, XMI.LKPTMR, row);
}

void Markowitz_Lists::Add_Row_To_Count_List(int row, int count) {
    if (count == 0) {
        ++XMI.LKNMZR;
        link(XMI.NXTR, XMI.PRVR, XMI.LKPTZR, row);
    } else {
        XMI.LKMNRC = std::min(XMI.LKMNRC, count);
        link(XMI.NXTR, XMI.PRVR, XMI.STCR(count), row);
    }
}

void Markowitz_Lists::Add_Row_To_Dense_List(int row) {
    ++XMI.LKNMDR;
    XMI.MROW(row) = dense_mark;
    XMI.MREX(row) = 0;
    link(XMI.NXTR, XMI.PRVR, XMI.LKPTDR, row);
}

void Markowitz_Lists::Remove_Row_From_List(int row, int count) {
    const int kind = XMI.LSSEMI ? 0 : std::exchange(XMI.MROW(row), 0);
    if (kind > 0) {
        --XMI.LKNMRL;
        unlink(XMI.NXTR, XMI.PRVR, XMI.LKPTMR, row);
    } else if (kind < 0) {
        --XMI.LKNMDR;
        XMI.MREX(row) = 0;
        unlink(XMI.NXTR, XMI.PRVR, XMI.LKPTDR, row);
    } else {
        unlink(XMI.NXTR, XMI.PRVR, XMI.STCR(count), row);
    }
}

// CLEN must already have its new value: the removal needs the old count and the filing the new
// one.
void Markowitz_Lists::move_column_to_count_list(int column, int old_count) {
    Remove_Col_From_List(column, old_count);
    Add_Col_To_Count_List(column, XMI.CLEN(column));
    if (!XMI.LSSEMI) XMI.MLOW(column) = 0;
}

void Markowitz_Lists::move_row_to_count_list(int row, int old_count) {
    Remove_Row_From_List(row, old_count);
    Add_Row_To_Count_List(row, XMI.RLEN(row));
}

int Markowitz_Lists::move_column_to_m_list(int column, int old_count, int key) {
    Remove_Col_From_List(column, old_count);
    return Add_Col_To_M_List(column, key);
}

void Markowitz_Lists::lower_key(int column, int key) {
    // The infinite key outlives changes of the column's values, so it says nothing about the other elements.
    if (XMI.MACT(column) == infinite_list()) key = std::min(key, XMI.MLOW(column));
    // The old count is not used, since a positive key is found through MACT. A column with an
    // infinite key and bound 4 goes to list 4 even if the element that became acceptable has count
    // 9.
    move_column_to_m_list(column, /*old_count=*/0, key);
}

/// A column whose scan gives key 0 (it has at most one element, or meets a row of count 1) goes to its count list, so
/// that every column leaves this call in some list; one left out would be missed by the search for good.
void Markowitz_Lists::file_by_scan(int column) {
    // The column must be in no list and have MACT = 0 here, as both branches link it afresh and
    // Add_Col_To_Count_List leaves MACT alone.
    const Column_Key key = Scan_Col_for_m(column);
    if (key.Mact > 0) {
        Add_Col_To_M_List(column, key.Mact);
        XMI.MLOW(column) = key.Mlow;
    } else {
        Add_Col_To_Count_List(column, XMI.CLEN(column));
        XMI.MLOW(column) = 0;
    }
}

void Markowitz_Lists::key_unkeyed_columns(int row) {
    for (const int position : row_entries(XMI, row)) {
        const int column = XMI.IC(position);
        if (XMI.MACT(column) != 0 || XMI.CLEN(column) <= 1 || column == pivot_.column) continue;
        Remove_Col_From_List(column, XMI.CLEN(column));
        file_by_scan(column);
    }
}

// Column maxima

void Markowitz_Lists::Compute_Clmx(int column) {
    XMI.CLMX(column) = largest_magnitude(XMI, column);
    XMI.CLOK(column) = 1;
    ++scans.column_maxima;
    XMI.RVCMXW += XMI.CLEN(column);
}

double Markowitz_Lists::tolerance(int column) {
    if (XMI.CLOK(column) == 0) Compute_Clmx(column);
    return pivot_tolerance(XMI, XMI.CLMX(column));
}

// An unknown maximum counts as acceptable. At worst the key becomes too low, which Test_Mcount
// puts right, whereas a wrong refusal would leave it too high.
bool Markowitz_Lists::may_be_acceptable(int row_position) const {
    const int column = XMI.IC(row_position);
    return XMI.CLOK(column) == 0 ||
           std::abs(row_file_value(XMI, row_position)) > pivot_tolerance(XMI, XMI.CLMX(column));
}

// Once the maximum is invalid any element may have become acceptable, so the key drops to the
// bound: with key 12 and bound 6 the column moves to list 6. The comparisons use overflow_list()
// because the list number is capped and the bound need not be. With 200 lists, key 199 and bound
// 250 agree.
void Markowitz_Lists::Clear_CLOK(int column) {
    XMI.CLOK(column) = 0;
    const int key = XMI.MACT(column);
    const int bound = XMI.MLOW(column);
    if (XMI.LSSEMI || key <= 0) return;
    if (key < overflow_list() && key < bound) {
        to_document(XMI, Spacing::line, "Clear_CLOK(", column, ") with Mact=", key, " and Mlow=", bound);
        to_document(XMI, Spacing::line, "Mact is less than Mlow. STOP.");
        return Xosyse(XMI, key_below_bound);
    }
    if (bound < std::min(key, overflow_list())) move_column_to_m_list(column, /*old_count=*/0, bound);
}

// Scans

void Markowitz_Lists::count_column_scan(int column) {
    ++scans.columns;
    XMI.RVSCNC += XMI.CLEN(column);
}

// Takes the shortest sparse row over the acceptable elements for Mact and over all elements for
// Mlow. Suppose that a column of 4 entries has a too small element in a row of 3 and its shortest
// acceptable one in a row of 5: Mlow is 2 * 3 = 6 and Mact is 4 * 3 = 12. With no acceptable
// element Mact is Integer_Limit.
Column_Key Markowitz_Lists::Scan_Col_for_m(int column) {
    const double threshold = tolerance(column);
    count_column_scan(column);
    const int others = XMI.CLEN(column) - 1;
    if (others < 1) return {0, 0};

    int shortest = XMI.LFDLM3 + 1;
    int shortest_acceptable = shortest;
    for (const int position : column_entries(XMI, column)) {
        const int row = XMI.IR(position);
        if (is_dense_row(XMI, row)) continue;
        const int count = XMI.RLEN(row);
        shortest = std::min(shortest, count);
        if (count < shortest_acceptable && std::abs(XMI.BMAT(position)) > threshold) shortest_acceptable = count;
    }
    if (shortest <= 1) return {0, 0};
    const int key =
        shortest_acceptable > XMI.LFDLM3 ? XMI.Integer_Limit : count_product(XMI, shortest_acceptable - 1, others);
    return {key, count_product(XMI, shortest - 1, others)};
}

// Gives LJNROW + 1 if no element is acceptable. Dense rows are included, unlike in Scan_Col_for_m.
int Markowitz_Lists::Scan_Col_for_Rmin(int column) {
    const double threshold = tolerance(column);
    count_column_scan(column);
    int shortest = XMI.LJNROW + 1;
    for (const int position : column_entries(XMI, column)) {
        if (std::abs(XMI.BMAT(position)) > threshold) shortest = std::min(shortest, XMI.RLEN(XMI.IR(position)));
    }
    return shortest;
}

int Markowitz_Lists::Scan_Row_for_M(int row) {
    ++scans.rows;
    XMI.RVSCNR += XMI.RLEN(row);
    // Raised to one less than this count, since other rows of the same length may still be
    // unscanned. Refile_Row reads LKCRRC to decide whether a shrunken row must join the scanned
    // ones.
    XMI.LKCRRC = std::max(XMI.LKCRRC, XMI.RLEN(row) - 1);
    int least = XMI.Integer_Limit;
    for (const int position : row_entries(XMI, row)) {
        const int column = XMI.IC(position);
        if (XMI.MACT(column) != 0) continue;
        // Key and bound both get the number of the chosen list, without a look at the size of the
        // element, which Test_Mcount checks later. Add_Col_To_M_List refuses a count of 0, so
        // neither the row nor an unkeyed column in it may have a single entry.
        XMI.MLOW(column) = move_column_to_m_list(column, XMI.CLEN(column), markowitz_count(XMI, row, column));
        least = std::min(least, XMI.MLOW(column));
    }
    return least;
}

void Markowitz_Lists::Revise_M_of_Row(int row, int fill, int skipped_column) {
    ++scans.revised_rows;
    XMI.RVRSCN += XMI.RLEN(row) - fill;
    Index_Range old_entries = row_entries(XMI, row);
    // Leaves out the last `fill` entries: with 7 entries and a fill of 2, the first five are
    // revised.
    old_entries.last -= fill;
    // The row keeps its count through the loop, and each column meets it once.
    const int row_factor = XMI.RLEN(row) - 1;
    for (const int position : old_entries) {
        const int column = XMI.IC(position);
        const int key = XMI.MACT(column);
        if (column == skipped_column || key <= 0) continue;
        const int count = count_product(XMI, row_factor, XMI.CLEN(column) - 1);
        int& bound = XMI.MLOW(column);
        // The bound covers elements of all sizes, so it is lowered before acceptability is tested,
        // which concerns the key alone.
        bound = std::min(bound, count);
        if (count >= key || !may_be_acceptable(position)) continue;
        if (count < 1) {
            move_column_to_count_list(column, XMI.CLEN(column));
        } else {
            lower_key(column, count);
        }
    }
}

// For a row that joins the scanned ones. Unkeyed columns must get a key, and keyed ones are
// lowered if this row offers less, whereas Scan_Row_for_M passes over keyed columns.
void Markowitz_Lists::Scan_New_Row_for_M(int row) {
    ++scans.low_rows;
    XMI.RVLOWR += XMI.RLEN(row);
    for (const int position : row_entries(XMI, row)) {
        const int column = XMI.IC(position);
        if (column == pivot_.column || XMI.CLEN(column) <= 1 || is_dense_column(XMI, column)) continue;
        const int count = markowitz_count(XMI, row, column);
        if (XMI.MACT(column) == 0) {
            XMI.MLOW(column) = move_column_to_m_list(column, XMI.CLEN(column), count);
            continue;
        }
        XMI.MLOW(column) = std::min(XMI.MLOW(column), count);
        if (count < XMI.MACT(column) && may_be_acceptable(position)) lower_key(column, count);
    }
}

// Filing the lines that a pivot has changed

void Markowitz_Lists::Refile_Col(int column, int old_count, int row_count, bool rescan) {
    // CLEN is already new, while `old_count` names the list that still holds the column. The order
    // of the cases matters: dense columns are recognized by their negative key before counts are
    // compared, and counts below 2 are dealt with before a key is rescaled.
    const int count = XMI.CLEN(column);
    const int key = XMI.MACT(column);
    if (XMI.LSSEMI) {
        XMI.MACT(column) = XMI.MLOW(column) = 0;
        if (count != old_count) move_column_to_count_list(column, old_count);
        column_decrease = std::max(column_decrease, old_count - count);
    } else if (key < 0) {
        refile_dense_column(column, old_count, rescan);
    } else if (count > XMI.LFDLM3) {
        Remove_Col_From_List(column, old_count);
        Add_Col_To_Dense_List(column);
    } else if (count < 2) {
        move_column_to_count_list(column, old_count);
    } else if (key > 0 ? row_count < 2 : rescan) {
        // A row_count below 2 would rescale the key to 0, which no M list takes, so a scan decides
        // instead.
        Remove_Col_From_List(column, old_count);
        file_by_scan(column);
    } else if (key > 0) {
        const int new_key = rescale_key(column, old_count, row_count);
        if (new_key != key) move_column_to_m_list(column, old_count, new_key);
    } else if (count != old_count) {
        move_column_to_count_list(column, old_count);
    }
}

// With key 12, an old count of 5, a new count of 4 and a row_count of 3, the row factor is 12 / 4
// = 3, limited to 2, and the new key is 2 * 3 = 6. A keyed column had at least 2 entries, so the
// divisor is not 0.
int Markowitz_Lists::rescale_key(int column, int old_count, int row_count) {
    // A key is (r - 1)(c - 1). Recover the row factor, bound it, and multiply by the new column factor.
    const auto rescaled = [&](int old_key) {
        return count_product(XMI, std::min(old_key / (old_count - 1), row_count - 1), XMI.CLEN(column) - 1);
    };
    const int key = XMI.MACT(column);
    const int bound = rescaled(XMI.MLOW(column));
    XMI.MLOW(column) = bound;
    if (XMI.CLOK(column) == 0) return bound;
    if (key == infinite_list()) return key;
    // The key of the overflow list is capped, so its rescaled value may fall below the bound: 199
    // / 10 gives a row factor of 19 where a bound of 240 gives 24. The larger result is used.
    return key == overflow_list() ? std::max(rescaled(key), bound) : rescaled(key);
}

void Markowitz_Lists::refile_dense_column(int column, int old_count, bool rescan) {
    if (!column_becomes_sparse(column)) return;
    Remove_Col_From_List(column, old_count);
    // A column that meets a scanned row may not wait unkeyed in a count list, so it is scanned
    // even if the caller did not ask for that.
    if (rescan || meets_scanned_row(XMI, column)) {
        file_by_scan(column);
    } else {
        Add_Col_To_Count_List(column, XMI.CLEN(column));
    }
}

void Markowitz_Lists::Refile_Row(int row, int old_count, int fill, int skipped_column) {
    // RLEN is already new. Outside LSSEMI, a scanned row keeps its mark even when it grows beyond
    // LFDLM3, until its count drops below 2.
    const int count = XMI.RLEN(row);
    const bool scanned = XMI.MROW(row) > 0;
    if (XMI.LSSEMI) {
        XMI.MROW(row) = XMI.MREX(row) = 0;
        if (count != old_count) move_row_to_count_list(row, old_count);
        row_decrease = std::max(row_decrease, old_count - count);
    } else if (is_dense_row(XMI, row)) {
        refile_dense_row(row, old_count, skipped_column);
    } else if (count < 2) {
        move_row_to_count_list(row, old_count);
    } else if (!scanned && count > XMI.LFDLM3) {
        Remove_Row_From_List(row, old_count);
        Add_Row_To_Dense_List(row);
    } else if (!scanned && count <= XMI.LKCRRC) {
        Remove_Row_From_List(row, old_count);
        Scan_New_Row_for_M(row);
        Add_Row_To_Scanned_List(row);
    } else {
        // A longer row leaves keys too low, which Test_Mcount corrects.
        if (count < old_count && fill < count) Revise_M_of_Row(row, fill, skipped_column);
        if (!scanned && count != old_count) move_row_to_count_list(row, old_count);
    }
}

void Markowitz_Lists::refile_dense_row(int row, int old_count, int skipped_column) {
    if (!row_becomes_sparse(row)) return;
    Remove_Row_From_List(row, old_count);
    const int count = XMI.RLEN(row);
    // A row short enough to be scanned is filed as scanned, as a sparse row that shrinks to that length would be:
    // no count list may hold a row of count 2 to LKCRRC, since the search reads only the lists of longer rows.
    if (count >= 2 && count <= XMI.LKCRRC) {
        Scan_New_Row_for_M(row);
        Add_Row_To_Scanned_List(row);
        return;
    }
    Add_Row_To_Count_List(row, count);
    // Column scans pass over dense rows, so the keys may take no account of this one. A fill of 0
    // works in all its entries.
    if (count >= 2) Revise_M_of_Row(row, /*fill=*/0, skipped_column);
}

bool Markowitz_Lists::row_becomes_sparse(int row) {
    // Spares the compression when it cannot be enough. With 50 entries, 5 of them in the tail, and
    // LSDROP set, at least 50 - 2 * 5 = 40 remain, so an LFDLM1 of 30 keeps the row dense. After
    // compression the actual count is held against LFDLM2.
    if (XMI.RLEN(row) - tail_weight(XMI) * XMI.MREX(row) > XMI.LFDLM1) return false;
    files_.Compres_Dense_Row(row);
    return !XMI.failed() && XMI.RLEN(row) <= XMI.LFDLM2;
}

bool Markowitz_Lists::column_becomes_sparse(int column) {
    if (XMI.CLEN(column) - tail_weight(XMI) * XMI.MLOW(column) > XMI.LFDLM1) return false;
    files_.Compres_Dense_Col(column);
    return !XMI.failed() && XMI.CLEN(column) <= XMI.LFDLM2;
}

// Verification of keys

struct Markowitz_Lists::Best_Element {
    int row = 0;  // 0 when no element is acceptable
    int row_count;
    double magnitude = 0.0;
    int least_row_count;  // of all elements, acceptable or not
};

/// The acceptable element in the shortest row; of several, the first of the largest.
Markowitz_Lists::Best_Element Markowitz_Lists::find_best_element(int column) {
    const double threshold = tolerance(column);
    count_column_scan(column);
    Best_Element best{.row_count = XMI.Integer_Limit, .least_row_count = XMI.Integer_Limit};
    for (const int position : column_entries(XMI, column)) {
        const int row = XMI.IR(position);
        const int count = XMI.RLEN(row);
        const double magnitude = std::abs(XMI.BMAT(position));
        // Updated before the test of size, since the bound that Test_Mcount derives from it must
        // also cover elements that are too small.
        best.least_row_count = std::min(best.least_row_count, count);
        if (magnitude > threshold &&
            (count < best.row_count || (count == best.row_count && magnitude > best.magnitude))) {
            best = {row, count, magnitude, best.least_row_count};
        }
    }
    return best;
}

// True means that pivot_ is set and that its column is already out of the lists.
bool Markowitz_Lists::Test_Mcount(int first, int last) {
    if (last < XMI.LKMSMC) {
        to_document(XMI, Spacing::line, "Testing M-cols with M1/M2=", first, last, " but LKMSMC=", XMI.LKMSMC);
        return false;
    }
    // From overflow_list() on, the list number is no longer the key, so comparing it with a true
    // count would mean nothing.
    if (last >= overflow_list()) {
        to_document(XMI, Spacing::line, "Error in Test_Mcount. M2=", last, " and Ljstmc=", XMI.STMC.length());
        Xosyse(XMI, verified_beyond_lists);
        return false;
    }
    for (int key = std::max(first, XMI.LKMSMC); key <= last; ++key) {
        // The list does empty, because a column is either accepted or filed under a count above
        // `key`. In list 6, a column of 4 entries with a best row of 3 has 2 * 3 = 6 and is taken,
        // while with a best row of 5 it has 12 and moves to list 12.
        while (const int column = XMI.STMC(key)) {
            Remove_Col_From_M_Head(column, key);
            if (XMI.failed()) return false;
            const Best_Element best = find_best_element(column);
            const int count = best.row == 0 ? XMI.Integer_Limit : markowitz_count(XMI, best.row, column);
            if (count <= key) {
                if (count < key) report_key_too_high(column, key, count, best);
                pivot_ = {.row = best.row, .column = column, .Mbst = key};
                return !XMI.failed();
            }
            add_to_counter(XMI.LKMREF, 1);
            Add_Col_To_M_List(column, count);
            XMI.MLOW(column) = count_product(XMI, XMI.CLEN(column) - 1, best.least_row_count - 1);
        }
        XMI.LKMSMC = key + 1;
    }
    return false;
}

/// The element is a good pivot all the same, so this ends the solve only while the consistency tests are on.
void Markowitz_Lists::report_key_too_high(int column, int key, int true_count, const Best_Element& best) {
    to_document(XMI, Spacing::line, "Error. M was better than expected.");
    to_document(XMI, Spacing::line, "M = ", key, " and Mbst=", true_count, " in column", column,
                " with len=", XMI.CLEN(column));
    to_document(XMI, Spacing::line, "Selected pivot row=", best.row, " with RLEN=", best.row_count,
                " and Mrow=", XMI.MROW(best.row));
    to_document(XMI, Spacing::line, "Bmat=", best.magnitude, " and Bmin=", tolerance(column),
                " Clmx=", XMI.CLMX(column));
    if (XMI.LKDUMM > 0 || XMI.LKDUM1 > 0) Xosyse(XMI, key_too_high);
}

}  // namespace xolner::lu
