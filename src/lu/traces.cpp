#include "lu/traces.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"

namespace xolner::lu {
namespace {

/// The fields that `field_of` makes for a range of indices, side by side.
template <class Field_Of>
std::string fields(Index_Range indices, Field_Of field_of) {
    std::string text;
    for (const int index : indices) text += format_text(field_of(index));
    return text;
}

/// A total that is kept as a real, in an integer field.
Field whole(int width, double total) {
    return I(width, static_cast<std::int64_t>(std::min(total, 1e18)));
}

double single_precision_ratio(double numerator, double denominator) {
    return static_cast<float>(numerator) / static_cast<float>(denominator);
}

constexpr int class_count = 10;
constexpr std::array<int, class_count> class_starts{2, 3, 4, 6, 9, 14, 21, 31, 46, 69};

/// Counts are classed on a scale that grows by a half from one class to the next. Classes count from 0.
int count_class(int count) {
    const auto next_class = std::upper_bound(class_starts.begin() + 1, class_starts.end(), count);
    return static_cast<int>(next_class - class_starts.begin()) - 1;
}

void schedule_progress_report(Xolner_Model_Information& XMI) {
    const std::int64_t last = XMI.LKINDX;
    const std::int64_t next = std::max(last + XMI.LFIST2, std::min(last + XMI.LFIST1, (XMI.LJNROW + last) / 2));
    XMI.lu.last_progress_step = XMI.LKINDX;
    XMI.lu.next_progress_step = static_cast<int>(std::min<std::int64_t>(next, XMI.Integer_Limit));
}

void trace_scans(Xolner_Model_Information& XMI, const char* heading, double columns, double rows, double revised_rows,
                 double low_rows, double updated_rows, double column_maxima) {
    to_document(XMI, Spacing::line, heading, whole(10, columns), " Rows", whole(10, rows), " Rescans",
                whole(10, revised_rows), " Low-row:", whole(10, low_rows), " 2*P", whole(10, updated_rows), " Clmx",
                whole(10, column_maxima));
}

void trace_merges(Xolner_Model_Information& XMI) {
    const double merged = XMI.RVMRGC + XMI.RVMRGR;
    const bool large = std::max({merged, XMI.RVGTHC, XMI.RVGTHR}) > XMI.Integer_Limit;
    const auto total = [large](double value) { return large ? E(15, 7, value) : whole(11, value); };
    to_document(XMI, Spacing::line, "Extracted/Merged non-pivot elements by Column:", total(XMI.RVMRGC),
                " and by Row:", total(XMI.RVMRGR), " Total", total(merged));
    to_document(XMI, Spacing::line, X(14), " do. with only Column structure:", total(XMI.RVGTHC),
                " or Row Str:", total(XMI.RVGTHR));
}

}  // namespace

void trace_density_limits(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, "Limits: LFDLM1=", XMI.LFDLM1);
    to_document(XMI, Spacing::line, "        LFDLM2=", XMI.LFDLM2);
    to_document(XMI, Spacing::line, "        LFDLM3=", XMI.LFDLM3);
    to_document(XMI, Spacing::line, "        LFMMAX=", XMI.LFMMAX);
}

void trace_dense_lines(Xolner_Model_Information& XMI) {
    const auto write = [&](const char* heading, int lines, int entries, const char* unit) {
        to_document(XMI, Spacing::line, heading, I(7, lines), " with", I(10, entries),
                    " elements=", F(9, 1, single_precision_ratio(entries, std::max(lines, 1))), unit);
    };
    int in_dense_rows = 0;
    int in_dense_columns = 0;
    for (const int row : listed_rows(XMI, XMI.LKPTDR)) in_dense_rows += XMI.RLEN(row);
    for (const int column : listed_columns(XMI, XMI.LKPTDC)) in_dense_columns += XMI.CLEN(column);
    write("Dense  rows", XMI.LKNMDR, in_dense_rows, " per row");
    write("Dense  cols", XMI.LKNMDC, in_dense_columns, " per col");
    write("Sparse rows", rows_left(XMI) - XMI.LKNMDR, active_elements(XMI) - in_dense_rows, " per row");
    write("Sparse cols", rows_left(XMI) - XMI.LKNMDC, active_elements(XMI) - in_dense_columns, " per col");
}

void Print_Distribution(Xolner_Model_Information& XMI) {
    if (XMI.LOINVL <= 2) return;
    using Tally = std::array<int, class_count>;
    std::array<Tally, class_count> elements{};
    Tally rows{}, columns{}, by_row_class{}, by_column_class{};
    int total = 0;
    for (const int step : remaining_steps(XMI)) {
        const int row_class = count_class(XMI.RLEN(XMI.RNTO(step)));
        ++rows[row_class];
        ++columns[count_class(XMI.CLEN(XMI.CNTO(step)))];
        for (const int position : row_entries(XMI, XMI.RNTO(step))) {
            const int column_class = count_class(XMI.CLEN(XMI.IC(position)));
            ++elements[row_class][column_class];
            ++by_row_class[row_class];
            ++by_column_class[column_class];
            ++total;
        }
    }

    const Index_Range classes{0, class_count - 1};
    const int order = rows_left(XMI);
    const auto class_end = [&](int k) { return k < classes.last ? class_starts[k + 1] - 1 : XMI.LJNROW; };
    const auto percent = [](int part, int sum) { return 100.0 * part / std::max(sum, 1); };
    const auto counts = [&](const Tally& tally) { return fields(classes, [&](int k) { return I(7, tally[k]); }); };
    const auto shares = [&](const Tally& tally, int sum) {
        return fields(classes, [&](int k) { return F(7, 1, percent(tally[k], sum)); });
    };
    to_document(XMI, Spacing::blank_before, X(4), "CC low :", counts(class_starts));
    to_document(XMI, Spacing::line, X(4), "CC high:", fields(classes, [&](int k) { return I(7, class_end(k)); }),
                " =  Tot.Nz Tot.Row % of Nz % of Rows");
    for (const int k : classes) {
        to_document(XMI, Spacing::line, I(5, class_starts[k]), "-", I(5, class_end(k)), ":", counts(elements[k]), " =",
                    I(8, by_row_class[k]), I(8, rows[k]), F(8, 1, percent(by_row_class[k], total)),
                    F(8, 1, percent(rows[k], order)));
    }
    to_document(XMI, Spacing::line, " =Total Nz :", counts(by_column_class), " =", I(8, total));
    to_document(XMI, Spacing::line, " =Total Cols", counts(columns), " =", I(8, order));
    to_document(XMI, Spacing::line, X(4), "% of Nz:", shares(by_column_class, total));
    to_document(XMI, Spacing::line, X(2), "% of Cols:", shares(columns, order));
    to_document(XMI, Spacing::line, "Number of dense rows=", XMI.LKNMDR, " and columns=", XMI.LKNMDC);
}

void Print_Mmat(Xolner_Model_Information& XMI, const Work_Matrix& block, int first) {
    constexpr int panel_width = 5;
    if (first > 1) to_document(XMI, Spacing::line, "MMAT Excluding the first", first - 1, " rows and columns.");
    if (first >= std::min(XMI.LJPIVR, XMI.LJPIVC)) return to_document(XMI, Spacing::line, "Remaining Matrix is empty.");

    for (int start = first; start <= XMI.LJPIVR; start += panel_width) {
        const Index_Range panel{start, std::min(start + panel_width - 1, XMI.LJPIVR)};
        const auto heading = [&](auto field_of) {
            return fields(panel, [&](int j) { return field_of(j == start ? 7 : 17, XMI.LISC(j)); });
        };
        to_document(XMI, Spacing::line, X(18), "Col:", heading([](int width, int column) { return I(width, column); }));
        to_document(XMI, Spacing::line, X(17),
                    "Clen:", heading([&](int width, int column) { return I(width, XMI.CLEN(column)); }));
        to_document(XMI, Spacing::line, X(16),
                    "Dense:", heading([&](int width, int column) { return L(width, is_dense_column(XMI, column)); }));
        to_document(XMI, Spacing::line, R"(  Row   Rl D  Ext\Low:)", heading([&](int width, int column) {
                        return I(width, XMI.CLEN(column) - column_count_before_tail(XMI, column));
                    }));
        for (int i = first; i <= XMI.LJPIVC; ++i) {
            const int row = XMI.LISR(i);
            to_document(XMI, Spacing::line, I(5, row), I(5, XMI.RLEN(row)), L(2, is_dense_row(XMI, row)),
                        I(5, XMI.RLEN(row) - row_count_before_tail(XMI, row)),
                        fields(panel, [&](int j) { return E(17, 8, block(i, j)); }));
        }
    }
}

void start_progress_clock(Xolner_Model_Information& XMI) {
    XMI.lu.first_progress_time = XMI.lu.last_progress_time = Xoclel(XMI);
    schedule_progress_report(XMI);
}

void trace_progress(Xolner_Model_Information& XMI) {
    const int order = rows_left(XMI);
    const int elements = active_elements(XMI);
    const double per_column = single_precision_ratio(elements, order);
    const double density = order > 0 ? single_precision_ratio(per_column, order) * 100.0 : 0.0;
    const double now = Xoclel(XMI);
    const double pace =
        1000.0 * (now - XMI.lu.last_progress_time) / std::max(XMI.LKINDX - XMI.lu.last_progress_step, 1);
    to_document(XMI, Spacing::blank_before, "Rows processed:", I(7, XMI.LKINDX - XMI.LKFIXR - 1),
                " and left:", I(9, order), " Max. Markowitz:", I(7, XMI.LKMMAX));
    to_document(XMI, Spacing::line, "Element fill:", I(9, elements), " and left:", I(9, XMI.LKRFIL),
                " Per column:", F(11, 1, per_column));
    to_document(XMI, Spacing::line, "Density:", F(7, 2, density), "% Time:", F(9, 3, now - XMI.lu.first_progress_time),
                " and time per 1000 rows:", F(8, 3, pace));
    XMI.lu.last_progress_time = now;
    schedule_progress_report(XMI);
}

void trace_work(const Bump& bump) {
    Xolner_Model_Information& XMI = bump.XMI;
    if (const Scan_Counts& step = bump.lists.scans; XMI.LFIST1 < 2 || XMI.LFIST2 < 2) {
        trace_scans(XMI, "Part.: Scanned cols", step.columns, step.rows, step.revised_rows, step.low_rows,
                    step.updated_rows, step.column_maxima);
    }
    trace_scans(XMI, "Total: Scanned cols", XMI.LKNSCC, XMI.LKNSCR, XMI.LKNRSC, XMI.LKNLOW, XMI.lu.updated_row_scans,
                XMI.LKNCMX);
    trace_scans(XMI, "Elemt: Scanned cols", XMI.RVSCNC, XMI.RVSCNR, XMI.RVRSCN, XMI.RVLOWR, XMI.RVREV2, XMI.RVCMXW);
    trace_merges(XMI);
    to_document(XMI, Spacing::line, "Markowitz revisions:", I(9, XMI.LKMINS),
                " of which in Test_Mcount:", I(9, XMI.LKMREF));
    to_document(XMI, Spacing::line, "Content of M-lists. Cols", I(7, XMI.LKNMCL), " and Rows", I(7, XMI.LKNMRL),
                " out of", I(7, rows_left(XMI)));
    const int pivots = XMI.LKPRC1 + XMI.LKPCC1 + XMI.LKP2X2 + XMI.LKPRC2 + XMI.LKPCC2 + XMI.LKNGEN + XMI.LKNDNS;
    to_document(XMI, Spacing::line, "Pivots: RC1", I(7, XMI.LKPRC1), " CC1", I(7, XMI.LKPCC1), " RC2*CC2",
                I(7, XMI.LKP2X2), " RC2", I(7, XMI.LKPRC2), " CC2", I(7, XMI.LKPCC2), " Gen", I(7, XMI.LKNGEN),
                " (calls", I(6, XMI.LKNGPC), ") Dense", I(5, XMI.LKNDNS), ". Total", I(7, pivots));
    to_document(XMI, Spacing::line, "Markowitz: Current:", I(8, bump.pivot.Mbst), " Max:", I(8, XMI.LKMMAX), " Sum",
                whole(11, XMI.RVMSUM));
}

void trace_general_pivots(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::blank_before, "Statistics for General_Pivot");
    to_document(XMI, Spacing::line, "NPCLMX =", I(8, XMI.NPCLMX));
    to_document(XMI, Spacing::line, "NPRLMX =", I(8, XMI.NPRLMX));
    to_document(XMI, Spacing::line, "NCEXTR =", I(8, XMI.NCEXTR));
    to_document(XMI, Spacing::line, "NCEXTC =", I(8, XMI.NCEXTC));
    to_document(XMI, Spacing::line, "NEXTRC =", I(8, XMI.NEXTRC));
    to_document(XMI, Spacing::line, "NACCPT =", I(8, XMI.NACCPT));
}

void trace_summary(Xolner_Model_Information& XMI, double seconds) {
    const int stored = factor_elements(XMI);
    const double growth = XMI.LKBMPE == 0 ? 0.0 : single_precision_ratio(100.0 * (stored - XMI.LKBMPE), XMI.LKBMPE);
    const double work_per_fill = XMI.LKRFIL < 1 ? 0.0 : single_precision_ratio(XMI.RVMSUM, XMI.LKRFIL);
    to_document(XMI, Spacing::blank_before,
                "End of Xoinv3: Total number of rows in block:", I(7, XMI.LJNROW - XMI.LKFIXR));
    to_document(XMI, Spacing::line, "Elements: Initial:", I(9, XMI.LKBMPE), " Final:", I(9, stored), " and Fill",
                I(9, XMI.LKRFIL), "=", F(6, 1, growth), "%");
    to_document(XMI, Spacing::line, "Markowitz: Max:", I(9, XMI.LKMMAX), " and Sum:", whole(12, XMI.RVMSUM), " = ",
                F(6, 1, work_per_fill), " * Fill");
    to_document(XMI, Spacing::line, "Compressions: Row struct:", I(7, XMI.LKRCMP), " and Col struct:", I(7, XMI.LKCCMP),
                " Singularities:", I(4, XMI.LKNSNG));
    to_document(XMI, Spacing::line, "Compressions: Row ele:", I(10, XMI.LKRCEL), " and Col ele:", I(10, XMI.LKCCEL));
    to_document(XMI, Spacing::line, "Movements   : Row ele:", I(10, XMI.LKRMOV), " and Col ele:", I(10, XMI.LKCMOV));
    to_document(XMI, Spacing::line, "Number of scanned Columns", I(9, XMI.LKNSCC), " and rows", I(9, XMI.LKNSCR),
                I(9, XMI.LKNRSC), I(9, XMI.LKNLOW));
    to_document(XMI, Spacing::line, "Accumulated of non-pivot columns", I(9, XMI.LKACCL), " and rows",
                I(9, XMI.LKACRW));
    to_document(XMI, Spacing::line, "Number of dense col compressions", I(6, XMI.LKDCCP), " with", I(9, XMI.LKDCEL),
                " elements.");
    to_document(XMI, Spacing::line, "Number of dense row compressions", I(6, XMI.LKDRCP), " with", I(9, XMI.LKDREL),
                " elements.");
    to_document(XMI, Spacing::line, "Number of L-elements in blocks", I(8, XMI.LKNLGN));
    to_document(XMI, Spacing::line, "Number of U-elements in blocks", I(8, XMI.LKNUGN));
    to_document(XMI, Spacing::line, "Time in Xoinv3:", F(8, 3, seconds), " Seconds");
}

}  // namespace xolner::lu
