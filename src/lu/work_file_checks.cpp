#include "lu/work_file_checks.hpp"

#include <initializer_list>

#include "core/vector_printers.hpp"
#include "lu/list_checks.hpp"
#include "lu/product_checks.hpp"
#include "lu/violations.hpp"
#include "lu/work_files.hpp"
#include "messages/error_reports.hpp"

namespace xolner::lu {
namespace {

// System errors.
constexpr int entry_totals_differ = 116;
constexpr int files_disagree = 118;
constexpr int negative_count = 137;
constexpr int bad_division = 222;
constexpr int bad_storage_order = 344;
constexpr int start_out_of_range = 347;
constexpr int bad_tails = 2034;

void fail_with_dump(Xolner_Model_Information& XMI, int error, std::initializer_list<const Integer_Vector*> vectors) {
    for (const Integer_Vector* vector : vectors) Xopvjl(XMI, *vector);
    Xosyse(XMI, error);
}

// Structure and cross pointers

void test_starts(Xolner_Model_Information& XMI, Check_Site site) {
    Violations violations(XMI);
    for (const int step : remaining_steps(XMI)) {
        if (const int column = XMI.CNTO(step); !Index_Range{1, XMI.BMAT.length()}.contains(XMI.CSTR(column))) {
            violations.report("Xocstr: Where=", site, " Cstr out of range.");
            violations.report("Cstr(", column, ")=", XMI.CSTR(column), " at indx=", step,
                              ". LJBMAT=", XMI.BMAT.length());
        }
        if (const int row = XMI.RNTO(step); !Index_Range{1, XMI.AMAT.length()}.contains(XMI.RSTR(row))) {
            violations.report("Xocstr: Where=", site, " Rstr out of range.");
            violations.report("Rstr(", row, ")=", XMI.RSTR(row), " at indx=", step, ". LJAMAT=", XMI.AMAT.length());
        }
    }
    if (violations.found()) fail_with_dump(XMI, start_out_of_range, {&XMI.CSTR, &XMI.RSTR});
}

/// Tests the element at `position` of the column of `step`.
void test_element(Xolner_Model_Information& XMI, Check_Site site, int step, int position, Violations& violations) {
    const int column = XMI.CNTO(step);
    const int row = XMI.IR(position);
    if (row < 1 || row > XMI.LJNROW) {
        return violations.report("Xocstr: Where=", site, " Row number out of range =", row, " and I=", position);
    }
    if (XMI.RSTR(row) >= XMI.LKLUF) {
        violations.report("Xocstr: Where=", site, " Row=", row, " has elements from", XMI.RSTR(row),
                          " with rotn=", XMI.ROTN(row));
        return violations.report("but this is located in the final matrix starting at LKLUF=", XMI.LKLUF);
    }
    const Index_Range in_row = row_entries(XMI, row);
    int twin = in_row.first;
    while (twin <= in_row.last && XMI.IC(twin) != column) ++twin;
    if (twin > in_row.last) {
        violations.report("Xocstr: Where=", site, "row=", row, " and column", column,
                          " does not exist in the row structure.");
        violations.report("The columns in the row:");
        Xoppjl(XMI, XMI.IC, in_row.first - 1, XMI.RLEN(row));
        violations.report("The pointers in the row:");
        return Xoppjl(XMI, XMI.R2CP, in_row.first - 1, XMI.RLEN(row));
    }
    const bool may_repeat = is_dense_row(XMI, row) && is_dense_column(XMI, column);
    if (may_repeat || (XMI.R2CP(twin) == position && XMI.C2RP(position) == twin)) return;
    const Index_Range in_column = column_entries(XMI, column);
    violations.report("Xocstr: Where=", site, " Cross pointers are inconsistent");
    violations.report("Indx=", step, " LKINDX=", XMI.LKINDX, " Col=", column, " Row=", row);
    violations.report("Istr=", in_column.first, " and Iend=", in_column.last, " I=", position,
                      " and C2rp(i)=", XMI.C2RP(position));
    violations.report("Jstr=", in_row.first, " and Jend=", in_row.last, " J=", twin, " and R2cp(j)=", XMI.R2CP(twin));
    violations.report("Mact=", XMI.MACT(column), " and Mrow=", XMI.MROW(row));
}

void test_entry_totals(Xolner_Model_Information& XMI) {
    int in_columns = 0;
    int in_rows = 0;
    for (const int step : remaining_steps(XMI)) in_columns += XMI.CLEN(XMI.CNTO(step));
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.RSTR(row) < XMI.LKLUF) in_rows += XMI.RLEN(row);
    }
    if (in_columns == in_rows) return;
    to_document(XMI, Spacing::line, "nzcol=", in_columns, " not equal to nzrow=", in_rows);
    to_document(XMI, Spacing::line, "Computed from Clen and Rlen for (Rstr lt LKLUF). LKLUF=", XMI.LKLUF);
    fail_with_dump(XMI, entry_totals_differ, {&XMI.CLEN, &XMI.RLEN, &XMI.RSTR});
}

// The border between the factors and the active submatrix

/// The rows of U are stacked in pivot order, and the active rows lie below them and meet only active columns.
void test_row_division(Xolner_Model_Information& XMI, Violations& violations) {
    const auto report_row = [&](const char* heading, int step) {
        const int row = XMI.RNTO(step);
        violations.report(heading, step, " LKINDX=", XMI.LKINDX, " Irow=", row);
        violations.report("Rstr=", XMI.RSTR(row), " Rlen=", XMI.RLEN(row));
    };
    int lowest = XMI.AMAT.length() + 1;
    for (int step = 1; step < XMI.LKINDX; ++step) {
        const Index_Range entries = row_entries(XMI, XMI.RNTO(step));
        if (entries.last + 1 != lowest) {
            report_row("Xocstp(A): Indx=", step);
            violations.report("Rowend=", lowest);
        }
        lowest = entries.first;
    }
    if (lowest != XMI.LKLUF) violations.report("Xocstp(B): Rowend=", lowest, " And LKLUF=", XMI.LKLUF);

    for (const int step : remaining_steps(XMI)) {
        const Index_Range entries = row_entries(XMI, XMI.RNTO(step));
        if (entries.last >= XMI.LKLUF) {
            report_row("Xocstp(C): Indx=", step);
            violations.report(" LKLUF=", XMI.LKLUF);
        }
        for (const int position : entries) {
            const int column = XMI.IC(position);
            if (XMI.COTN(column) >= XMI.LKINDX) continue;
            report_row("Xocstp(D): Indx=", step);
            violations.report(" i=", position, " Icol=", column, " New=", XMI.COTN(column));
        }
    }
}

/// The pivot columns are empty, and the active columns meet only active rows.
void test_column_division(Xolner_Model_Information& XMI, Violations& violations) {
    for (int step = 1; step < XMI.LKINDX; ++step) {
        if (const int column = XMI.CNTO(step); XMI.CLEN(column) != 0) {
            violations.report("Xocstp(E): Indx=", step, " LKINDX=", XMI.LKINDX, " Icol=", column,
                              " Clen=", XMI.CLEN(column), " is not zero");
        }
    }
    for (const int step : remaining_steps(XMI)) {
        const int column = XMI.CNTO(step);
        for (const int position : column_entries(XMI, column)) {
            const int row = XMI.IR(position);
            if (XMI.ROTN(row) >= XMI.LKINDX) continue;
            violations.report("Xocstp(F): Indx=", step, " LKINDX=", XMI.LKINDX, " Icol=", column,
                              " Clen=", XMI.CLEN(column));
            violations.report(" i=", position, " Irow=", row, " New=", XMI.ROTN(row));
        }
    }
}

void test_division(Xolner_Model_Information& XMI) {
    Violations violations(XMI);
    test_row_division(XMI, violations);
    test_column_division(XMI, violations);
    if (violations.found()) {
        fail_with_dump(XMI, bad_division,
                       {&XMI.CSTR, &XMI.CLEN, &XMI.IR, &XMI.RSTR, &XMI.RLEN, &XMI.IC, &XMI.CNTO, &XMI.RNTO});
    }
}

/// No active line has a negative count.
void Xoccnt(Xolner_Model_Information& XMI) {
    Violations violations(XMI);
    for (const int step : remaining_steps(XMI)) {
        if (XMI.RLEN(XMI.RNTO(step)) < 0) {
            violations.report("Xoccnt: Error in row count in row", XMI.RNTO(step));
            violations.report("Current indx=", XMI.LKINDX);
        }
        if (XMI.CLEN(XMI.CNTO(step)) < 0) {
            violations.report("Xoccnt: Error in col count in col", XMI.CNTO(step));
            violations.report("Current indx=", XMI.LKINDX);
        }
    }
    if (violations.found()) fail_with_dump(XMI, negative_count, {&XMI.RNTO, &XMI.RLEN, &XMI.CNTO, &XMI.CLEN});
}

// Tails

struct Tail_Labels {
    const char *element, *outside_tail, *sparse_line;
};

Index_Range tail_entries(const Line_File& file, int line) {
    return {file.end(line) - file.tail_length(line), file.end(line) - 1};
}

void report_tail_positions(Xolner_Model_Information& XMI, int column_position, Violations& violations) {
    const int row_position = XMI.C2RP(column_position);
    const int row = XMI.IR(column_position);
    const int column = XMI.IC(row_position);
    const Index_Range column_tail = tail_entries(Line_File::of_columns(XMI), column);
    const Index_Range row_tail = tail_entries(Line_File::of_rows(XMI), row);
    violations.report("Cstr,Clen,Mlow=", XMI.CSTR(column), XMI.CLEN(column), XMI.MLOW(column));
    violations.report("Istr,Iend,I=", column_tail.first, column_tail.last, column_position);
    violations.report("Rstr,Rlen,Mrex=", XMI.RSTR(row), XMI.RLEN(row), XMI.MREX(row));
    violations.report("Jstr,Jend,J=", row_tail.first, row_tail.last, row_position);
}

/// Tests that the entries in the tails of one file lie in tails of the other, and returns their number.
int test_tails(Xolner_Model_Information& XMI, const Line_File& file, const Line_File& other,
               const Integer_Vector& line_of_step, const Tail_Labels& labels, Violations& violations) {
    int entries = 0;
    for (int step = XMI.LKFIXR + 1; step <= XMI.LJNROW; ++step) {
        const int line = line_of_step(step);
        entries += file.tail_length(line);
        for (const int position : tail_entries(file, line)) {
            const int crossing = file.index(position);
            if (!other.is_dense(crossing)) {
                violations.report(labels.element, line, labels.sparse_line, crossing);
            } else if (!tail_entries(other, crossing).contains(file.cross(position))) {
                violations.report(labels.element, line, labels.outside_tail, crossing);
                report_tail_positions(XMI, file.holds_values ? position : file.cross(position), violations);
            }
        }
    }
    return entries;
}

/// The tails of the rows and those of the columns hold the same entries.
void Xocstd(Xolner_Model_Information& XMI) {
    static constexpr Tail_Labels column_labels{"Xocstd: Uncompressed element in dense column",
                                               " intersects compressed element in row", " intersects sparse row"};
    static constexpr Tail_Labels row_labels{"Xocstd: Uncompressed element in dense row",
                                            " intersects compressed element in column", " intersects sparse column"};
    const Line_File rows = Line_File::of_rows(XMI);
    const Line_File columns = Line_File::of_columns(XMI);
    Violations violations(XMI);
    const int in_columns = test_tails(XMI, columns, rows, XMI.CNTO, column_labels, violations);
    const int in_rows = test_tails(XMI, rows, columns, XMI.RNTO, row_labels, violations);
    if (in_columns != in_rows) {
        violations.report("Uncompressed elements in columns=", in_columns);
        violations.report("Uncompressed elements in rows   =", in_rows);
    }
    if (violations.found()) Xosyse(XMI, bad_tails);
}

// Storage order

struct Chain_Labels {
    const char *bad_link, *link, *overlap, *start, *bad_last, *over_limit, *limit, *over_mark, *mark;
    const char *last, *last_start, *last_count;
};

void test_chain(const Xolner_Model_Information& XMI, const Line_File& file, const Chain_Labels& labels,
                Violations& violations) {
    int previous = 0;
    int previous_end = 0;
    for (int line = file.first; line != 0; line = file.next(line)) {
        // A line that is met twice shows as a wrong backward link, so the walk always ends.
        const bool in_range = line >= 1 && line <= XMI.LJNROW;
        if (!in_range || file.previous(line) != previous) {
            return violations.report(labels.bad_link, line, " Prev=", previous, labels.link,
                                     in_range ? file.previous(line) : 0);
        }
        if (file.start(line) <= previous_end) {
            violations.report(labels.overlap, line, " Prev=", previous, " iend=", previous_end, labels.start,
                              file.start(line));
        }
        previous = line;
        previous_end = file.end(line) - 1;
    }
    if (previous != file.last) violations.report(labels.bad_last, file.last, " and Prev=", previous);
    if (previous_end > file.limit()) violations.report(labels.over_limit, previous_end, labels.limit, file.limit());
    if (previous != 0 && previous_end > file.high_water) {
        violations.report(labels.over_mark, previous_end, labels.mark, file.high_water);
        violations.report(labels.last, previous, labels.last_start, file.start(previous), labels.last_count,
                          file.count(previous));
    }
}

/// The storage chains are linked both ways, and their lines neither overlap nor pass the end of the file.
void Test_Position(Xolner_Model_Information& XMI) {
    static constexpr Chain_Labels row_labels{.bad_link = "Test_Position_RA: Irow=",
                                             .link = " and RPpr=",
                                             .overlap = "Test_Position_RB: Irow=",
                                             .start = " and Rstr=",
                                             .bad_last = "Test_Position_RC: RPlast=",
                                             .over_limit = "Test_Position_RD: Iend=",
                                             .limit = " and Lkluf=",
                                             .over_mark = "Test_Position_RE: Iend=",
                                             .mark = " and Lkrowf=",
                                             .last = "RPlast=",
                                             .last_start = " with Rstr=",
                                             .last_count = " and Rlen="};
    static constexpr Chain_Labels column_labels{.bad_link = "Test_Position_CA: Icol=",
                                                .link = " and CPpr=",
                                                .overlap = "Test_Position_CB: Icol=",
                                                .start = " and Cstr=",
                                                .bad_last = "Test_Position_CC: CPlast=",
                                                .over_limit = "Test_Position_CD: Iend=",
                                                .limit = " and Ljbmat=",
                                                .over_mark = "Test_Position_CE: Iend=",
                                                .mark = " and Lkcolf=",
                                                .last = "Cplast=",
                                                .last_start = " with Cstr=",
                                                .last_count = " and Clen="};
    Violations violations(XMI);
    test_chain(XMI, Line_File::of_rows(XMI), row_labels, violations);
    test_chain(XMI, Line_File::of_columns(XMI), column_labels, violations);
    if (!violations.found()) return;
    violations.report("Rpfrst=", XMI.RPFRST, " Rplast=", XMI.RPLAST);
    violations.report("CPfrst=", XMI.CPFRST, " CPlast=", XMI.CPLAST);
    fail_with_dump(XMI, bad_storage_order, {&XMI.RPNX, &XMI.RPPR, &XMI.CPNX, &XMI.CPPR});
}

}  // namespace

void Xocstr(Xolner_Model_Information& XMI, Check_Site site) {
    test_starts(XMI, site);
    if (XMI.failed()) return;
    Violations violations(XMI);
    for (const int step : remaining_steps(XMI)) {
        for (const int position : column_entries(XMI, XMI.CNTO(step))) {
            test_element(XMI, site, step, position, violations);
        }
    }
    if (violations.found()) return Xosyse(XMI, files_disagree);
    test_entry_totals(XMI);
}

void Xocstp(Xolner_Model_Information& XMI) {
    Test_Permutations(XMI, XMI.LKINDX);
    if (!XMI.failed()) Xocstr(XMI, Check_Site::before_pivot);
    for (const auto test : {test_division, Xoccnt, test_column_maxima, Xocmst, Xocmct, Xocstd, Test_Position}) {
        if (!XMI.failed()) test(XMI);
    }
    if (XMI.LKDUMP > 0 && !XMI.failed()) Test_LUeqB(XMI);
}

}  // namespace xolner::lu
