/*
 * Tests the linked lists, marks, keys and column maxima used for choosing pivots, and ends in
 * Xosyse with a system error code when they contradict each other or the matrix. Xocmst walks the
 * column lists and then the row lists with one List_Audit for each, fed by a Line_Lists record
 * that names the vectors and texts of that kind of line. Lines met are marked in HLP1, which must
 * be zero on entry and is zeroed when an audit ends. Xocmct recounts keys from the stored entries
 * through a Key_Audit. A failed test stops those after it.
 */
#include "lu/list_checks.hpp"

#include <algorithm>
#include <cmath>

#include "lu/markowitz_lists.hpp"
#include "lu/violations.hpp"
#include "messages/error_reports.hpp"

namespace xolner::lu {
namespace {

// System errors.
constexpr int bad_column_maximum = 138;
constexpr int markers_not_clear = 300;
constexpr int bad_row_lists = 301;
constexpr int scanned_row_meets_unkeyed_column = 302;
constexpr int bad_column_lists = 303;
constexpr int bad_keys = 2035;

/// The words in which the reports on rows and those on columns differ.
struct Line_Labels {
    const char *line, *previous, *next, *kind, *count, *dense_count;
    const char *back_link, *step, *has_next, *has_previous, *not_in_block, *of_step;
    const char *count_head, *zero_head, *dense_head, *zero_list, *dense_list;
    const char *step_in_count_list, *step_in_zero_list, *step_in_dense_list;
};

// Designated initializers must keep the order of the members in Line_Labels, and a label left out
// would be a null pointer.
constexpr Line_Labels column_labels{.line = "Xocmsr: Column",
                                    .previous = "Xocmsr: Prvc(",
                                    .next = "Xocmsr: Nxtc(",
                                    .kind = "Xocmsr: Mact(",
                                    .count = "Xocmsr: Clen(",
                                    .dense_count = "Xocmsr: Dense: Clen(",
                                    .back_link = " but Nxtc(",
                                    .step = " with Cotn=",
                                    .has_next = " has Nxtc=",
                                    .has_previous = " has Prvc=",
                                    .not_in_block = "        but not between Blkstr=",
                                    .of_step = " = Cnto(",
                                    .count_head = "Xocmsr: Stcc(",
                                    .zero_head = "Xocmsr: LKPTZC=",
                                    .dense_head = "Xocmsr: LKPTDC=",
                                    .zero_list = "Xocmsr: List of zero columns had",
                                    .dense_list = "Xocmsr: List of dense columns had",
                                    .step_in_count_list = "Xocmsr: Cotn(",
                                    .step_in_zero_list = "Xocmsr: Cotn(",
                                    .step_in_dense_list = "Xocmsr: Cotn("};

constexpr Line_Labels row_labels{.line = "Xocmsr: Row",
                                 .previous = "Xocmsr: Prvr(",
                                 .next = "Xocmsr: Nxtr(",
                                 .kind = "Xocmsr: Mrow(",
                                 .count = "Xocmsr: Rlen(",
                                 .dense_count = "Xocmsr: Dense: Rlen(",
                                 .back_link = " but Nxtr(",
                                 .step = " with Rotn=",
                                 .has_next = " has Nxtr=",
                                 .has_previous = " has Prvr=",
                                 .not_in_block = "        but indx is not between Blkstr=",
                                 .of_step = " = Rnto(",
                                 .count_head = "Xocmsr: Stcr(",
                                 .zero_head = "Xocmsr: LKPTZR=",
                                 .dense_head = "Xocmsr: XMI%LKPTDR=",
                                 .zero_list = "Xocmsr: List of zero rows had",
                                 .dense_list = "Xocmsr: List of dense rows had",
                                 .step_in_count_list = "Xocmsr: B: Rotn(",
                                 .step_in_zero_list = "Xocmsr: C: Rotn(",
                                 .step_in_dense_list = "Xocmsr: D: Rotn("};

/// The lists of the rows, or of the columns.
struct Line_Lists {
    const Line_Labels& labels;
    // Filled by position, and all these vectors have one type: two that change places still
    // compile, and the audit then tests the wrong data.
    const Integer_Vector &count_heads, &next, &previous, &kind, &count, &step_of_line, &line_of_step;
    // Copies taken when the record is built, whereas the vectors are references, so the lists must
    // not change while an audit is alive.
    int zero_head, zero_count, dense_head, dense_count;
};

/// Walks the lists of one kind of line, and marks the lines met in HLP1 for as long as it lives.
class List_Audit {
public:
    List_Audit(Xolner_Model_Information& record, const Line_Lists& lists)
        : violations(record), XMI(record), lists_(lists), labels_(lists.labels) {}
    // Clearing in the destructor also covers the early returns of the tests, so the row audit
    // finds the markers at zero after the column audit.
    ~List_Audit() { XMI.HLP1.fill(0, XMI.LJNROW); }

    /// Tests the links of a list, and each member with `test_member`. Returns the number of members. `head_label` names
    /// the head in a report, and `step_label` the step of a member.
    template <class Test>
    int walk(int head, const char* step_label, Test test_member, const auto&... head_label) {
        if (!is_link(head)) {
            violations.report(head_label..., head, " is out of range.");
            return 0;
        }
        // link() gives the first member a back link of 0, and unlink() relies on that to know that
        // the head must change.
        if (head != 0 && lists_.previous(head) != 0) {
            violations.report(labels_.previous, head, ")=", lists_.previous(head), " is not zero.");
        }
        int members = 0;
        // A circular chain cannot hold the walk, because visit marks a line and refuses one
        // already marked. With links 3, 5, 3 the second 3 is reported and the result is 2.
        for (int line = head; line != 0 && visit(line, step_label); line = checked_next(line)) {
            test_member(line);
            ++members;
        }
        return members;
    }

    void walk_count_lists();
    void walk_zero_list();
    void walk_dense_list();
    /// Tests that the lines met are the active ones, and returns their number.
    int test_coverage();

    Violations violations;

private:
    bool is_link(int link) const { return link >= 0 && link <= XMI.LJNROW; }
    bool visit(int line, const char* step_label);
    int checked_next(int line);
    void expect_kind(int line, int kind, const char* complaint);
    void report_stray(int line, int step);

    Xolner_Model_Information& XMI;
    const Line_Lists lists_;
    const Line_Labels& labels_;
};

/// Marks a line as met. False if it was met before.
bool List_Audit::visit(int line, const char* step_label) {
    // The markers are shared by all the lists of an audit, so this also catches a line that stands
    // in two lists, such as a column filed both under a key and under its count.
    if (XMI.HLP1(line) != 0) {
        violations.report(labels_.line, line, " appears more than once in the lists.");
        return false;
    }
    XMI.HLP1(line) = 1;
    if (const int step = lists_.step_of_line(line); !remaining_steps(XMI).contains(step)) {
        violations.report(step_label, line, ")=", step, " is not between", XMI.LKINDX, " and", XMI.LJNROW);
    }
    return true;
}

/// The next member, or 0 when the walk cannot go on.
int List_Audit::checked_next(int line) {
    const int next = lists_.next(line);
    if (!is_link(next) || next == line) {
        violations.report(labels_.next, line, ")=", next, next == line ? " points to itselt" : " is out of range.");
        return 0;
    }
    // A wrong back link is reported but does not stop the walk, since the forward links alone lead
    // through the list.
    if (next != 0 && lists_.previous(next) != line) {
        violations.report(labels_.previous, next, ")=", lists_.previous(next), labels_.back_link, line, ")=", next);
    }
    return next;
}

void List_Audit::expect_kind(int line, int kind, const char* complaint) {
    if (lists_.kind(line) != kind) violations.report(labels_.kind, line, ")=", lists_.kind(line), complaint);
}

// The heads are indexed by count, so a line in list 3 must have count 3. Its mark must be 0,
// because another mark sends the removal methods to another list. While LSSEMI is set they do not
// read the mark, and it is not tested.
void List_Audit::walk_count_lists() {
    for (int count = 1; count <= lists_.count_heads.length(); ++count) {
        const auto test_member = [&](int line) {
            if (lists_.count(line) != count) {
                violations.report(labels_.count, line, ")=", lists_.count(line), " was expected to be", count);
            }
            if (!XMI.LSSEMI) expect_kind(line, 0, " was expected to be 0.");
        };
        walk(lists_.count_heads(count), labels_.step_in_count_list, test_member, labels_.count_head, count, ")=");
    }
}

void List_Audit::walk_zero_list() {
    const auto test_member = [&](int line) {
        if (lists_.count(line) != 0) {
            violations.report(labels_.count, line, ")=", lists_.count(line), " was expected to be 0");
        }
        expect_kind(line, 0, " was expected to be 0.");
    };
    const int members = walk(lists_.zero_head, labels_.step_in_zero_list, test_member, labels_.zero_head);
    if (members != lists_.zero_count) {
        violations.report(labels_.zero_list, members, " elements but", lists_.zero_count, " was expected.");
    }
}

void List_Audit::walk_dense_list() {
    const auto test_member = [&](int line) {
        // The limit is LFDLM1, which column_becomes_sparse and row_becomes_sparse compare with
        // before they compress a line, and not LFDLM3, above which a line is made dense.
        if (lists_.count(line) <= XMI.LFDLM1) {
            violations.report(labels_.dense_count, line, ")=", lists_.count(line), " was expected to be at least",
                              XMI.LFDLM1);
        }
        expect_kind(line, dense_mark, " was expected to be -1.");
    };
    const int members = walk(lists_.dense_head, labels_.step_in_dense_list, test_member, labels_.dense_head);
    if (members != lists_.dense_count) {
        violations.report(labels_.dense_list, members, " elements but", lists_.dense_count, " was expected.");
    }
}

// Must run after all the walks, since it reads the markers they leave. Going through the steps
// finds active lines that no list holds. With LJNROW = 6 and LKINDX = 4, the lines of steps 4 to 6
// must be marked and those of steps 1 to 3 must not. Strays are included in the result.
int List_Audit::test_coverage() {
    int met = 0;
    for (int step = 1; step <= XMI.LJNROW; ++step) {
        const int line = lists_.line_of_step(step);
        const bool listed = XMI.HLP1(line) != 0;
        met += listed;
        const bool active = step >= XMI.LKINDX;
        if (active && !listed) {
            violations.report(labels_.line, line, labels_.of_step, step, ") was not in list");
            violations.report("        but indx is between Blkstr=", XMI.LKINDX, " and Blkend=", XMI.LJNROW);
        } else if (listed && !active) {
            report_stray(line, step);
        }
    }
    return met;
}

/// Reports a line that is still in a list although it has had its pivot.
void List_Audit::report_stray(int line, int step) {
    // Puts the line and its step before a finding and the bounds of the block after it, so a stray
    // with both links set gives three such pairs.
    const auto report = [&](const auto&... finding) {
        violations.report(labels_.line, line, labels_.step, step, finding...);
        violations.report(labels_.not_in_block, XMI.LKINDX, " and Blkend=", XMI.LJNROW);
    };
    report(" was in list");
    if (lists_.next(line) != 0) report(labels_.has_next, lists_.next(line));
    if (lists_.previous(line) != 0) report(labels_.has_previous, lists_.previous(line));
}

void test_column_lists(Xolner_Model_Information& XMI) {
    List_Audit audit(XMI, {column_labels, XMI.STCC, XMI.NXTC, XMI.PRVC, XMI.MACT, XMI.CLEN, XMI.COTN, XMI.CNTO,
                           XMI.LKPTZC, XMI.LKNMZC, XMI.LKPTDC, XMI.LKNMDC});
    Violations& violations = audit.violations;
    // While LSSEMI is set, columns are filed without keys, so the lists of STMC are left out.
    if (!XMI.LSSEMI) {
        int keyed = 0;
        for (int list = 1; list <= XMI.STMC.length(); ++list) {
            const auto test_member = [&](int column) {
                // MACT holds the number of the list and not the full Markowitz count, so equality
                // also holds in the last two lists, which gather large and infinite keys.
                if (XMI.MACT(column) == list) return;
                violations.report(column_labels.kind, column, ")=", XMI.MACT(column), " was expected to be", list);
            };
            keyed += audit.walk(XMI.STMC(list), "Xocmsr: Cotn(", test_member, "Xocmsr: Stmc(", list, ")=");
        }
        if (keyed != XMI.LKNMCL) {
            violations.report("Xocmsr: LKNMCL=", XMI.LKNMCL, " but", keyed, " columns found in M-lists.");
        }
    }
    audit.walk_count_lists();
    audit.walk_zero_list();
    audit.walk_dense_list();
    if (const int met = audit.test_coverage(); met != rows_left(XMI)) {
        violations.report("Xocmsr: Number of columns in lists was", met, " Expected Number=", rows_left(XMI));
    }
    if (!violations.found()) return;
    violations.report("Xocmsr. Blkstr=", XMI.LKINDX, " and Blkend=", XMI.LJNROW);
    Xosyse(XMI, bad_column_lists);
}

void test_row_lists(Xolner_Model_Information& XMI) {
    List_Audit audit(XMI, {row_labels, XMI.STCR, XMI.NXTR, XMI.PRVR, XMI.MROW, XMI.RLEN, XMI.ROTN, XMI.RNTO, XMI.LKPTZR,
                           XMI.LKNMZR, XMI.LKPTDR, XMI.LKNMDR});
    Violations& violations = audit.violations;
    if (!XMI.LSSEMI) {
        // Scanned rows share one list whatever their counts are, so there is no count to test them
        // against. Links, steps and the total are still tested.
        const auto no_test = [](int) {};
        const int scanned = audit.walk(XMI.LKPTMR, "Xocmsr: A: Rotn(", no_test, "Xocmsr: LKPTMR=");
        if (scanned != XMI.LKNMRL) {
            violations.report("Xocmsr: XMI%LKNMRL=", XMI.LKNMRL, " but", scanned,
                              " rows found in list of scanned rows.");
        }
    }
    audit.walk_count_lists();
    audit.walk_zero_list();
    audit.walk_dense_list();
    if (const int met = audit.test_coverage(); met != rows_left(XMI)) {
        violations.report("Xocmsr: Number of rows in lists was", met, " but Blkstr=", XMI.LKINDX,
                          " and Blkend=", XMI.LJNROW);
    }
    if (!violations.found()) return;
    violations.report("Xocmst. Blkstr=", XMI.LKINDX, " and Blkend=", XMI.LJNROW);
    Xosyse(XMI, bad_row_lists);
}

// A column with two or more entries that meets a scanned row must have a key or be dense. One with
// MACT = 0 and three entries is reported, while one with a single entry may wait in its count
// list. The chain from LKPTMR is followed here, so test_row_lists must have accepted it first.
void test_scanned_rows(Xolner_Model_Information& XMI) {
    Violations violations(XMI);
    for (const int row : listed_rows(XMI, XMI.LKPTMR)) {
        for (const int position : row_entries(XMI, row)) {
            const int column = XMI.IC(position);
            if (XMI.MACT(column) != 0 || XMI.CLEN(column) <= 1) continue;
            violations.report("Mrow", row, " with Rlen=", XMI.RLEN(row), " Intersects column", column,
                              " with Mact=0 and Clen=", XMI.CLEN(column));
        }
    }
    if (violations.found()) Xosyse(XMI, scanned_row_meets_unkeyed_column);
}

/// Compares the keys and bounds with a count from scratch.
class Key_Audit {
public:
    explicit Key_Audit(Xolner_Model_Information& record) : XMI(record), violations_(record) {}

    void run();

private:
    template <class... Items>
    void report(const Items&... items) {
        violations_.open("Xocmct: Blkstr=", XMI.LKINDX, " Blkend=", XMI.LJNROW);
        violations_.report(items...);
    }
    void test_marks(int column);
    void recount(int column);
    void compare(int column, int claimed, double threshold, const char* best_label, const char* row_label);

    Xolner_Model_Information& XMI;
    Violations violations_;
};

// Entries are recounted just for columns with a positive key, since a dense column has a negative
// mark and an unkeyed one claims nothing. A row of count 1 must carry no mark, because it belongs
// in a count list.
void Key_Audit::run() {
    for (const int step : remaining_steps(XMI)) {
        test_marks(XMI.CNTO(step));
        if (XMI.MACT(XMI.CNTO(step)) > 0) recount(XMI.CNTO(step));
    }
    for (const int step : remaining_steps(XMI)) {
        const int row = XMI.RNTO(step);
        if (XMI.MROW(row) != 0 && XMI.RLEN(row) == 1) report("Row", row, " has row count 1, but is in M-list.");
    }
    if (violations_.found()) Xosyse(XMI, bad_keys);
}

void Key_Audit::test_marks(int column) {
    const int key = XMI.MACT(column);
    const int bound = XMI.MLOW(column);
    // A key and its bound are set and cleared together. Dense columns have a negative key and use
    // MLOW to count their tail, so neither condition takes them in.
    if ((key == 0 && bound > 0) || (key > 0 && bound == 0)) {
        report("Column", column, " (new=", XMI.COTN(column), ") has Mact=", key, " and Mlow=", bound);
    }
    // Without a valid maximum any element may prove acceptable, so the key must have been lowered
    // to the bound, as Clear_CLOK does. The last two lists are exempt: with 200 lists, a Markowitz
    // count of 250 is kept as MACT = 199 and MLOW = 250.
    if (key > 0 && key != bound && XMI.CLOK(column) == 0 && key < XMI.STMC.length() - 1) {
        report("Column", column, " (new=", XMI.COTN(column), ") with Mact,Mlow=", key, bound);
        report("  CLok=", 0, " but Mact and Mlow are different.");
    }
}

void Key_Audit::recount(int column) {
    // Keys are not lowered for a row singleton: it takes the column with it before the next search.
    bool meets_singleton = false;
    for (const int position : column_entries(XMI, column)) {
        const int row = XMI.IR(position);
        if (XMI.RLEN(row) != 1 || is_dense_row(XMI, row)) continue;
        to_document(XMI, Spacing::line, "Column", column, " intersects row", row,
                    " with count 1 and Mrow=", XMI.MROW(row));
        meets_singleton = true;
    }
    if (meets_singleton) {
        return to_document(XMI, Spacing::line, "Column", column, " with Mact,Mlow=", XMI.MACT(column), XMI.MLOW(column),
                           " intersects row with count 1");
    }
    // The infinite key is not revised when an element becomes acceptable.
    if (XMI.MACT(column) != XMI.STMC.length()) {
        // A missing maximum is worked out without being stored, so the audit leaves CLMX and CLOK
        // as they were.
        const double largest = XMI.CLOK(column) != 0 ? XMI.CLMX(column) : largest_magnitude(XMI, column);
        compare(column, XMI.MACT(column), pivot_tolerance(XMI, largest), " Best pivot found was Mact=", "RLEN=RLMINA=");
    }
    // Magnitudes are at least 0, so a threshold of -1 lets even zeros pass. The bound must hold
    // for elements too small to be pivots as well.
    constexpr double any_size = -1.0;
    compare(column, XMI.MLOW(column), any_size, " Best pivot found was Mlow=", "RLEN=RLMINL=");
}

/// Tests that no element above `threshold` in a sparse row has a Markowitz count below the one claimed.
void Key_Audit::compare(int column, int claimed, double threshold, const char* best_label, const char* row_label) {
    // An entry that does not count gets LFDLM3 + 1, so a shortest value above LFDLM3 means that
    // the column has no candidate.
    const auto row_count = [&](int position) {
        const bool counts = !is_dense_row(XMI, XMI.IR(position)) && std::abs(XMI.BMAT(position)) > threshold;
        return counts ? XMI.RLEN(XMI.IR(position)) : XMI.LFDLM3 + 1;
    };
    int shortest = XMI.LFDLM3 + 1;
    for (const int position : column_entries(XMI, column)) shortest = std::min(shortest, row_count(position));
    // With 4 entries in the column and a shortest row of 3, the count is (3 - 1) * (4 - 1) = 6: a
    // claim of 8 is reported, and claims up to 6 pass. A key may be too low, because Test_Mcount
    // raises it on reaching the column.
    const int best = count_product(XMI, shortest - 1, XMI.CLEN(column) - 1);
    if (shortest > XMI.LFDLM3 || best >= claimed) return;

    report("Column", column, " (new=", XMI.COTN(column), ") with Mact/Mlow=", XMI.MACT(column), XMI.MLOW(column));
    report("  CLEN=", XMI.CLEN(column), best_label, best);
    for (const int position : column_entries(XMI, column)) {
        if (row_count(position) == shortest) report(row_label, shortest, " in row", XMI.IR(position));
    }
}

}  // namespace

void test_column_maxima(Xolner_Model_Information& XMI) {
    Violations violations(XMI);
    for (const int step : remaining_steps(XMI)) {
        const int column = XMI.CNTO(step);
        if (XMI.CLOK(column) != 1) continue;
        const double largest = largest_magnitude(XMI, column);
        // Reports a stored maximum that overstates the true one by more than the factor RTCLMX
        // allows. If RTCLMX were 0.5, a stored 8 would be reported with a true 3 but not with a
        // true 4. Columns with nothing above RTPIVA are passed over.
        if (!(largest > XMI.RTPIVA && largest < XMI.CLMX(column) * XMI.RTCLMX)) continue;
        // Read before the reports below, after which found() could no longer single out the first
        // column, whose entries are printed.
        const bool is_first = !violations.found();
        violations.open("**Error in Clmx. LKFIXR+1=", XMI.LKFIXR + 1, " LKINDX=", XMI.LKINDX,
                        " and LJNROW=", XMI.LJNROW);
        violations.report("Clmx(", column, ")=", XMI.CLMX(column), " Amax=", largest);
        if (!is_first) continue;
        const Index_Range entries = column_entries(XMI, column);
        violations.report("First column with errors: Istr=", entries.first, " Iend=", entries.last);
        for (const int position : entries) {
            violations.report("I=", position, " Bmat=", XMI.BMAT(position), " Row=", XMI.IR(position));
        }
    }
    if (violations.found()) Xosyse(XMI, bad_column_maximum);
}

void Xocmst(Xolner_Model_Information& XMI) {
    if (report_set_markers(XMI, XMI.HLP1, "Hlp1(")) {
        to_document(XMI, Spacing::line, "Error in Hlp1 before calling Xocmsr.");
        return Xosyse(XMI, markers_not_clear);
    }
    test_column_lists(XMI);
    if (!XMI.failed()) test_row_lists(XMI);
    // A column that meets a row singleton waits in its count list.
    if (!XMI.failed() && !XMI.LSSEMI && XMI.STCR(1) == 0) test_scanned_rows(XMI);
}

void Xocmct(Xolner_Model_Information& XMI) {
    // While LSSEMI is set no keys are maintained, so there is nothing to recount.
    if (!XMI.LSSEMI) Key_Audit(XMI).run();
}

}  // namespace xolner::lu
