/*
 * Chooses the pivot for the next elimination step, by a search on Markowitz keys or, in semi-dense
 * mode, by a search over count lists. Both take singletons first and then go through counts 2, 3
 * and so on, columns before rows, until what remains untouched cannot do better. The keyed search
 * is built anew for each pivot, and its progress lives in the lists and in marks of the record
 * such as LKMNCC, LKMNRC and LKCRRC. The semi-dense search must live on between pivots, because
 * its pass number and its histories of falling counts tell which lines may be skipped. Both leave
 * the chosen column outside the lists.
 */
#include "lu/pivot_search.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lu/density_modes.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "record/arithmetic.hpp"

namespace xolner::lu {
namespace {

// System errors.
constexpr int lists_inconsistent = 2002;
constexpr int no_pivot_found = 2003;
constexpr int semi_dense_row_missing = 2004;

/// The row with the largest acceptable element of the column (the last of equals) among the rows of this count, or 0.
int choose_row(const Xolner_Model_Information& XMI, int column, int row_count) {
    // CLMX is used as it stands, so it must be up to date for this column. The threshold begins at
    // the pivot tolerance and rises to each accepted magnitude, which makes one pass find the
    // largest.
    double threshold = pivot_tolerance(XMI, XMI.CLMX(column));
    int chosen = 0;
    for (const int position : column_entries(XMI, column)) {
        const double magnitude = std::abs(XMI.BMAT(position));
        if (XMI.RLEN(XMI.IR(position)) == row_count && magnitude >= threshold) {
            chosen = XMI.IR(position);
            threshold = magnitude;
        }
    }
    return chosen;
}

// Prints what choose_row had to go by: the tolerance, the row count it looked for, and the entries
// with their row counts. It raises no error itself; the callers do that afterwards.
void report_missing_row(Xolner_Model_Information& XMI, const char* heading, int column, int row_count) {
    to_document(XMI, Spacing::line, heading, column);
    to_document(XMI, Spacing::line, "Bmin=", pivot_tolerance(XMI, XMI.CLMX(column)), " Clmx=", XMI.CLMX(column));
    to_document(XMI, Spacing::line, "Rmin=", row_count, " Cnt1=", XMI.CLEN(column) - 1, " and Clen=", XMI.CLEN(column));
    if (XMI.LSSEMI) to_document(XMI, Spacing::line, "Cstr=", XMI.CSTR(column));
    for (const int position : column_entries(XMI, column)) {
        const int row = XMI.IR(position);
        to_document(XMI, Spacing::line, "Irow=", row, " RLEN=", XMI.RLEN(row), " Bmat=", XMI.BMAT(position));
    }
}

/// The first active column that has an entry, or 0.
int first_nonempty_column(const Xolner_Model_Information& XMI) {
    for (const int step : remaining_steps(XMI)) {
        if (XMI.CLEN(XMI.CNTO(step)) > 0) return XMI.CNTO(step);
    }
    return 0;
}

/// Looks at the columns and rows of count 2, 3, ... in turn. Once those below a count are keyed, no element that is not
/// covered by a key can beat a known bound, so the M-lists up to that bound hold the best pivot if they hold any.
class Markowitz_Search {
public:
    explicit Markowitz_Search(Bump& bump) : XMI(bump.XMI), bump_(bump), lists_(bump.lists), pivot_(bump.pivot) {}

    void run();

private:
    // A finished search need not have a pivot: it also stands for a system error and for a bound
    // beyond the M-lists. With limits_reached the dense lines are to be redefined before the
    // search starts again.
    enum class Outcome { go_on, finished, limits_reached };

    bool take_singleton();
    Outcome search_all_counts();
    Outcome search_columns(int count);
    Outcome search_rows(int count);
    Outcome verify_keys(int bound, int density_limit);
    void take_from_column(int column, int bound);
    void take_last_resort();

    Xolner_Model_Information& XMI;
    Bump& bump_;
    Markowitz_Lists& lists_;
    Pivot& pivot_;
    int verified_ = 0;  // the M-lists up to this one have been emptied
};

void Markowitz_Search::run() {
    if (take_singleton()) return;
    if (XMI.LOINVL > 3) {
        to_document(XMI, Spacing::line, "MARKOWITZ. Indx=", I(5, XMI.LKINDX - XMI.LKFIXR),
                    " BLKLFT=", I(5, rows_left(XMI)), " LKLFIL=", I(7, XMI.LKLFIL), " LKLUF=", I(7, XMI.LKLUF));
    }
    Outcome outcome = search_all_counts();
    // The repeated search starts with verified_ at 0, so M-lists that were already tested are
    // tested again after Redefine_Dense has run.
    while (outcome == Outcome::limits_reached) {
        Redefine_Dense(bump_);
        if (XMI.failed()) return;
        outcome = search_all_counts();
    }
    if (outcome == Outcome::go_on) take_last_resort();
}

bool Markowitz_Search::take_singleton() {
    // The column is known to be at the head of its count list, so the quick removal will do. In
    // the row case below, the column may be in a list of another kind and needs the general
    // removal, which goes by its count.
    if (const int column = XMI.STCC(1)) {
        pivot_ = {.row = XMI.IR(XMI.CSTR(column)), .column = column};
        if (is_dense_row(XMI, pivot_.row)) bump_.files.Compres_Dense_Row(pivot_.row);
        lists_.Remove_Col_From_Count_Head(column, 1);
        return true;
    }
    XMI.LKMNCC = std::max(XMI.LKMNCC, 2);
    if (const int row = XMI.STCR(1)) {
        const int column = XMI.IC(XMI.RSTR(row));
        pivot_ = {.row = row, .column = column};
        if (is_dense_column(XMI, column)) bump_.files.Compres_Dense_Col(column);
        lists_.Remove_Col_From_List(column, XMI.CLEN(column));
        XMI.MLOW(column) = 0;
        return true;
    }
    XMI.LKMNRC = std::max(XMI.LKMNRC, 2);
    return false;
}

Markowitz_Search::Outcome Markowitz_Search::search_all_counts() {
    verified_ = 0;
    // The lesser mark decides, since either kind of line may still have short members. Including
    // rows_left makes the loop run at least once when both marks exceed the number of rows left.
    for (int count = std::min({rows_left(XMI), XMI.LKMNRC, XMI.LKMNCC}); count <= rows_left(XMI); ++count) {
        Outcome outcome = search_columns(count);
        // Rows of count up to LKCRRC have been scanned already, so their elements are covered by
        // keys and the row step is left out.
        if (outcome == Outcome::go_on && XMI.LKCRRC < count) outcome = search_rows(count);
        if (outcome != Outcome::go_on) return outcome;
    }
    return Outcome::go_on;
}

/// Looks for a pivot in the M-lists up to `bound`, and tests whether the search may go on beyond it.
Markowitz_Search::Outcome Markowitz_Search::verify_keys(int bound, int density_limit) {
    // With 100 lists, list 100 holds the infinite keys, list 99 the overflow, and 98 is the last
    // whose number is the exact key.
    const int last_own_list = lists_.overflow_list() - 1;
    // Each call takes up where the previous one stopped. With LKCRRC at 2, count 3 gives bound 4
    // for columns and 6 for rows, so the row call tests lists 5 and 6; count 4 then gives bound 9
    // and lists 7 to 9.
    const int first = std::exchange(verified_, bound) + 1;
    const int last = std::min({bound, density_limit, last_own_list});
    if (XMI.LKMSMC <= last && (lists_.Test_Mcount(first, last) || XMI.failed())) return Outcome::finished;
    // Beyond this point the lists no longer tell keys apart, so the search ends with the two flags
    // set and with the row and column of the pivot left as they were.
    if (bound > last_own_list) {
        pivot_.Mbst = 0;
        XMI.LSMSPC = true;
        XMI.LSSPAC = false;
        return Outcome::finished;
    }
    return bound > XMI.LFMMAX ? Outcome::limits_reached : Outcome::go_on;
}

Markowitz_Search::Outcome Markowitz_Search::search_columns(int count) {
    // An element without a key lies in a column of at least `count` entries and in a row longer
    // than LKCRRC. With LKCRRC at 5 and count 3 its Markowitz count is at least 5 * 2 = 10.
    const int bound = count_product(XMI, std::max(count - 1, XMI.LKCRRC), count - 1);
    if (const Outcome outcome = verify_keys(bound, XMI.LFMMAX - 1); outcome != Outcome::go_on) return outcome;

    while (const int column = XMI.STCC(count)) {
        lists_.Remove_Col_From_Count_Head(column, count);
        const Column_Key key = lists_.Scan_Col_for_m(column);
        const int list = lists_.Add_Col_To_M_List(column, key.Mact);
        XMI.MLOW(column) = key.Mlow;
        // verify_keys has turned away bounds beyond the last exact list, so equality means that
        // the key itself is the bound. Nothing left can beat it, and the scan has already tested
        // the element's size, so the column is taken at once.
        if (list == bound) take_from_column(column, bound);
        if (list == bound || XMI.failed()) return Outcome::finished;
    }
    XMI.LKMNCC = std::max(XMI.LKMNCC, count - 1);
    return Outcome::go_on;
}

void Markowitz_Search::take_from_column(int column, int bound) {
    // Undoes the product of the two counts. For bound 10 and a column of 3 entries, 10 / 2 + 1
    // gives a row of 6. The divisor is at least 1 because singletons were taken earlier.
    const int row_count = bound / (XMI.CLEN(column) - 1) + 1;
    pivot_ = {.row = choose_row(XMI, column, row_count), .column = column, .Mbst = bound};
    if (pivot_.row == 0) {
        report_missing_row(XMI, "Error after Scan_Col_for_m. Icol=", column, row_count);
        return Xosyse(XMI, lists_inconsistent);
    }
    // The column was filed a moment ago and lines go in at the head, so it is still first in its
    // M-list.
    lists_.Remove_Col_From_M_Head(column, bound);
}

Markowitz_Search::Outcome Markowitz_Search::search_rows(int count) {
    const int bound = count_product(XMI, count - 1, count);
    // The columns of this count have been keyed by now, so an uncovered element has a column of at
    // least count + 1 entries. That gives the factor `count` where the column step has count - 1.
    if (const Outcome outcome = verify_keys(bound, XMI.LFMMAX); outcome != Outcome::go_on) return outcome;

    while (const int row = XMI.STCR(count)) {
        // Such a row should have been scanned already, so finding it in a count list means that
        // the lists and the counts disagree.
        if (XMI.RLEN(row) <= XMI.LKCRRC) {
            to_document(XMI, Spacing::line, "Row count too small. LKCRRC=", XMI.LKCRRC, " Row=", row,
                        " and Len=", XMI.RLEN(row));
            to_document(XMI, Spacing::line, "Mrow=", XMI.MROW(row), " and Mrex=", XMI.MREX(row));
            Xosyse(XMI, lists_inconsistent);
            return Outcome::finished;
        }
        // The row must leave its count list before it is filed as scanned, because both lists use
        // the same links.
        lists_.Remove_Row_From_List(row, count);
        const int least_key = lists_.Scan_Row_for_M(row);
        lists_.Add_Row_To_Scanned_List(row);
        // Scan_Row_for_M gives keys without testing sizes, so a key equal to the bound must still
        // be verified. If Test_Mcount rejects it, the loop goes on with the next row.
        if ((least_key == bound && lists_.Test_Mcount(bound, bound)) || XMI.failed()) return Outcome::finished;
    }
    XMI.LKMNRC = std::max(XMI.LKMNRC, count - 1);
    // Raised only after the whole list has been scanned, because the column bound and the skipping
    // of row steps rely on every row up to LKCRRC being covered.
    XMI.LKCRRC = std::max(XMI.LKCRRC, count);
    return Outcome::go_on;
}

/// No key led to a pivot. A column can keep the infinite key after it has gained an acceptable element, so the largest
/// element is taken if it will do; otherwise the column is dependent, and any entry serves.
void Markowitz_Search::take_last_resort() {
    int column = XMI.STMC(lists_.infinite_list());
    if (column == 0) column = first_nonempty_column(XMI);
    if (column == 0) {
        to_document(XMI, Spacing::line, "Out at the end of the loop. This is not possible.");
        to_document(XMI, Spacing::line, "LKNMZC=", XMI.LKNMZC, " and LKNMZR=", XMI.LKNMZR);
        to_document(XMI, Spacing::line, "LKNMDC=", XMI.LKNMDC, " and LKNMDR=", XMI.LKNMDR);
        to_document(XMI, Spacing::line, "LKMNCC=", XMI.LKMNCC, " and LKMNRC=", XMI.LKMNRC);
        return Xosyse(XMI, no_pivot_found);
    }
    int largest = XMI.CSTR(column);
    for (const int position : column_entries(XMI, column)) {
        if (std::abs(XMI.BMAT(position)) > std::abs(XMI.BMAT(largest))) largest = position;
    }
    // The largest element is held against the absolute tolerance alone. If it falls short, the
    // first entry is taken, however small.
    const int row = XMI.IR(std::abs(XMI.BMAT(largest)) >= XMI.RTPIVA ? largest : XMI.CSTR(column));
    pivot_ = {.row = row, .column = column, .Mbst = markowitz_count(XMI, row, column)};
    lists_.Remove_Col_From_List(column, XMI.CLEN(column));
}

/// The Markowitz count that the semi-dense search settles for when nothing left can beat `bound`.
int good_enough(const Xolner_Model_Information& XMI, int bound) {
    constexpr int least_relaxed_bound = 100;
    constexpr double relaxation = 1.2f;
    if (bound < least_relaxed_bound) return bound;
    // A bound of 99 stays 99, while 100 becomes 120. The cap keeps the result below Integer_Limit,
    // the value that stands for no element found yet, so an empty search cannot pass as good
    // enough.
    return std::min(to_integer(bound * relaxation), XMI.Integer_Limit - 1);
}

}  // namespace

void Select_Pivot(Bump& bump) {
    Markowitz_Search(bump).run();
}

void Semi_Dense_Search::Decrease_History::add_pass(int largest_decrease) {
    // Runs downwards so that each sum is built from the previous pass's value. After falls of 3
    // and then 2, the first two sums are 2 and 5: the most a count can have fallen over one and
    // over two passes. The last element is left alone.
    for (int k = depth - 2; k > 0; --k) sums_[k] = sums_[k - 1] + largest_decrease;
    sums_[0] = largest_decrease;
}

// The histories start at the order of the matrix, so lines that have not been looked at yet appear
// to have changed enough to need a scan.
Semi_Dense_Search::Semi_Dense_Search(Bump& bump)
    : XMI(bump.XMI), lists_(bump.lists), pivot_(bump.pivot), column_history_(XMI.LJNROW), row_history_(XMI.LJNROW) {}

void Semi_Dense_Search::Select_Pivot_Col() {
    ++pass_;
    // The histories advance together with pass_, before a singleton can end the pass. Otherwise
    // the pass number less a line's stamp would no longer pick the right sum. The exchange starts
    // the next fall from 0.
    column_history_.add_pass(std::exchange(lists_.column_decrease, 0));
    row_history_.add_pass(std::exchange(lists_.row_decrease, 0));

    if (const int column = XMI.STCC(1)) {
        pivot_ = {.row = XMI.IR(XMI.CSTR(column)), .column = column};
        XMI.MLOW(column) = 0;
        return lists_.Remove_Col_From_Count_Head(column, 1);
    }
    XMI.LKMNCC = std::max(XMI.LKMNCC, 2);
    if (const int row = XMI.STCR(1)) {
        pivot_ = {.row = row, .column = XMI.IC(XMI.RSTR(row))};
        return lists_.Remove_Col_From_List(pivot_.column, XMI.CLEN(pivot_.column));
    }

    pivot_ = {.Mbst = XMI.Integer_Limit};
    for (int count = 2; count <= rows_left(XMI); ++count) {
        if (search_columns(count) || search_rows(count)) return finish_with_best_column();
    }
    // With n rows and columns left, the last limit is at least (n - 1) * n, which no element
    // exceeds. So the loop runs out only if no acceptable element was found.
    take_any_element();
}

/// Improves the best column so far from the columns of this count, and tells whether it is good enough.
bool Semi_Dense_Search::search_columns(int count) {
    const int limit = good_enough(XMI, count_product(XMI, count - 1, count - 1));
    if (pivot_.Mbst <= limit) return true;
    int row_cutoff = (pivot_.Mbst - 1) / (count - 1) + 1;
    const int hopeless = XMI.LJNROW + 1;  // the stamp of a column without an acceptable element

    for (const int column : listed_columns(XMI, XMI.STCC(count))) {
        // The stamp is larger than the order, so the column is passed over in later passes too,
        // until its MACT is set anew.
        if (XMI.MACT(column) >= hopeless) continue;
        // A least row count of 12 found in pass 5 becomes 7 in pass 7 if the falls since were 2
        // and 3. If that is not below the cutoff, the scan is saved, and 7 is stored with the new
        // stamp.
        int shortest = XMI.MLOW(column) - row_history_.since(pass_ - XMI.MACT(column));
        if (shortest < row_cutoff) {
            shortest = lists_.Scan_Col_for_Rmin(column);
            if (shortest > XMI.LJNROW) {
                XMI.MACT(column) = hopeless;
                continue;
            }
            if (shortest < row_cutoff) {
                // The row is not noted here. finish_with_best_column derives its count from Mbst
                // and the column's count, so the two must be set together.
                pivot_.column = column;
                pivot_.Mbst = count_product(XMI, shortest - 1, count - 1);
                if (pivot_.Mbst <= limit) return true;
                row_cutoff = shortest - 1;
                lists_.move_column_to_count_list(column, count);  // to the head, where the next pass meets it first
            }
        }
        XMI.MACT(column) = pass_;
        XMI.MLOW(column) = shortest;
    }
    return false;
}

/// The same from the rows of this count.
bool Semi_Dense_Search::search_rows(int count) {
    const int limit = good_enough(XMI, count_product(XMI, count - 1, count));
    if (pivot_.Mbst <= limit) return true;
    int column_cutoff = (pivot_.Mbst - 1) / (count - 1) + 1;

    for (const int row : listed_rows(XMI, XMI.STCR(count))) {
        int shortest = XMI.MREX(row) - column_history_.since(pass_ - XMI.MROW(row));
        if (shortest < column_cutoff) {
            shortest = XMI.LJNROW;
            for (const int position : row_entries(XMI, row)) {
                const int column = XMI.IC(position);
                // Comes before the tests that skip an entry, so that MREX covers all columns of
                // the row, including those whose element is too small or already dealt with.
                shortest = std::min(shortest, XMI.CLEN(column));
                // The stamp test passes over columns already settled in this pass. These cheap
                // tests come first, since the next one may have to bring CLMX up to date.
                if (XMI.CLEN(column) >= column_cutoff || XMI.MACT(column) >= pass_) continue;
                // Written as a negated comparison so that a value that is not a number is skipped
                // as well.
                if (!(std::abs(row_file_value(XMI, position)) >= lists_.tolerance(column))) continue;
                pivot_.column = column;
                pivot_.Mbst = markowitz_count(XMI, row, column);
                if (pivot_.Mbst <= limit) return true;
                column_cutoff = XMI.CLEN(column) - 1;
                XMI.MACT(column) = pass_;
                XMI.MLOW(column) = count;
                lists_.move_row_to_count_list(row, count);
            }
        }
        XMI.MROW(row) = pass_;
        XMI.MREX(row) = shortest;
    }
    return false;
}

void Semi_Dense_Search::finish_with_best_column() {
    const int column = pivot_.column;
    // With Mbst 12 and a column of 5 entries, 12 / 4 + 1 gives rows of 4. choose_row then takes
    // the largest acceptable element among them, which need not be the one that the search met.
    const int row_count = pivot_.Mbst / (XMI.CLEN(column) - 1) + 1;
    pivot_.row = choose_row(XMI, column, row_count);
    if (pivot_.row == 0) {
        report_missing_row(XMI, "Error after Scan_Col_for_Rmin. Icol=", column, row_count);
        return Xosyse(XMI, semi_dense_row_missing);
    }
    lists_.Remove_Col_From_List(column, XMI.CLEN(column));
}

void Semi_Dense_Search::take_any_element() {
    const int column = first_nonempty_column(XMI);
    const int row = XMI.IR(XMI.CSTR(column));
    to_document(XMI, Spacing::line, "Bad column", column, " selected with pivot in row", row,
                " Bmat=", XMI.BMAT(XMI.CSTR(column)));
    // Prints the count at which the loop of Select_Pivot_Col ran out, one more than the number of
    // rows left.
    to_document(XMI, Spacing::line, "Last cnt=", rows_left(XMI) + 1);
    pivot_ = {.row = row, .column = column, .Mbst = markowitz_count(XMI, row, column)};
    lists_.Remove_Col_From_List(column, XMI.CLEN(column));
}

}  // namespace xolner::lu
