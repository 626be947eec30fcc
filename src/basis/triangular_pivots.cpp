#include "basis/triangular_pivots.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "basis/pretriangular_factors.hpp"
#include "core/vector_printers.hpp"
#include "lu/basis_exchange.hpp"
#include "lu/index_ranges.hpp"
#include "lu/work_files.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// System errors.
constexpr int basis_not_square = 36;
constexpr int work_files_too_long = 220;
constexpr int column_order_incomplete = 2001;
constexpr int row_order_incomplete = 2002;

class Triangular_Pivots {
public:
    explicit Triangular_Pivots(Xolner_Model_Information& record) : XMI(record), m_(record.LJNROW) {}

    Triangular_Result take_all();

private:
    // Those that return a bool return false when the inversion cannot go on.
    bool lay_out_fixed_parts();
    bool list_basic_variables();
    void report_wrong_basis_size(int columns);

    void Xomkab();  // builds both work files
    void build_column_file();
    int untested_pivot_row(int column) const;
    void build_row_file();
    int place_rows();
    bool work_files_fit();

    void take_fixed_columns_and_slacks();
    bool take_column_singletons();
    bool take_row_singletons();
    bool reject_pivot(int row, int column);
    void record_step(int row, int column);
    bool complete_permutations();

    void Xotpcs(int row, int column);  // pivots on a column singleton
    void Xotprs(int row, int column);  // pivots on a row singleton
    void append_to_u(int column, double value);
    void list_singleton(int line) { XMI.HLP1(++XMI.LKSELC) = line; }

    template <class... Items>
    void trace(const Items&... items) {
        if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, items...);
    }

    Xolner_Model_Information& XMI;
    const int m_;
    int steps_ = 0;  // pivots taken so far
    int basic_slacks_ = 0;
    int dropped_ = 0;
};

Triangular_Result Triangular_Pivots::take_all() {
    XMI.LKNSNG = 0;
    if (!lay_out_fixed_parts() || !list_basic_variables()) return {};
    Xomkab();
    if (!work_files_fit()) return {};
    const int column_file_length = XMI.LKCOLF;

    take_fixed_columns_and_slacks();
    if (!take_column_singletons() || !take_row_singletons()) return {};
    XMI.LKFIXR = steps_;
    XMI.LKLUF = XMI.LKLUIN;
    const bool complete = complete_permutations();
    return {.complete = complete, .dropped_elements = dropped_, .column_file_length = column_file_length};
}

bool Triangular_Pivots::lay_out_fixed_parts() {
    for (int step = XMI.LKPPTR + 1; step <= m_; ++step) XMI.ROTN(XMI.RNTO(step)) = 0;
    XMI.COTN.fill(0, m_);
    for (int step = 1; step <= XMI.LKPPTR; ++step) XMI.CNTO(step) = XMI.COTN(step) = step;
    Xolsck(XMI, /*refresh=*/false);
    if (XMI.failed()) return false;
    trace(" Number of Fixed Pretriangulars    ", I(8, XMI.LKNPRE));
    trace(" Number of Fixed Posttriangulars   ", I(8, XMI.LKPOST));
    return true;
}

/// The basis columns after the fixed parts are the slacks, and then the structural variables.
bool Triangular_Pivots::list_basic_variables() {
    for (int variable = 1; variable <= XMI.LJNCOL; ++variable) XMI.LW(variable) = XMI.BASC(variable);
    for (int step = 1; step <= XMI.LKPPTR; ++step) XMI.LW(XMI.CBTO(step)) = status::nonbasic;

    int columns = XMI.LKPPTR;
    const auto list = [&](int first, int last) {
        for (int variable = first; variable <= last; ++variable) {
            if (XMI.LW(variable) > status::nonbasic && ++columns <= m_) XMI.CBTO(columns) = variable;
        }
    };
    list(XMI.LJNSTR + 1, XMI.LJNCOL);
    basic_slacks_ = columns - XMI.LKPPTR;
    trace(" Number of Basic Slacks            ", I(8, basic_slacks_));
    list(1, XMI.LJNSTR);

    if (columns != m_) report_wrong_basis_size(columns);
    return columns == m_;
}

void Triangular_Pivots::report_wrong_basis_size(int columns) {
    const auto count = [this](int wanted) { return std::count(XMI.BASC.data(), XMI.BASC.data() + XMI.LJNCOL, wanted); };
    to_document(XMI, Spacing::line, "Basis is not Square: Number of Columns=", columns, " and number of rows=", m_);
    to_document(XMI, Spacing::line, "Columns with Basc=1:", count(status::triangular));
    to_document(XMI, Spacing::line, "Columns with Basc=2:", count(status::basic));

    // Show the basic variables that the last factors did not have. Before the first factors RWCL holds anything.
    for (int row = 1; row <= m_; ++row) {
        if (const int variable = XMI.RWCL(row); variable >= 1 && variable <= XMI.LJNCOL) {
            XMI.BASC(variable) = status::nonbasic;
        }
    }
    for (int variable = 1; variable <= XMI.LJNCOL; ++variable) {
        if (is_basic(XMI, variable)) {
            to_document(XMI, Spacing::line, "Column", variable, " has Basc=", XMI.BASC(variable));
        }
    }
    Xosyse(XMI, basis_not_square);
}

/// Builds the work files of everything after the fixed pre-triangular part. Each line gets RVLUFC times its length.
void Triangular_Pivots::Xomkab() {
    for (int step = XMI.LKNPRE + 1; step <= m_; ++step) XMI.RLEN(XMI.RNTO(step)) = 0;
    build_column_file();
    build_row_file();
}

void Triangular_Pivots::build_column_file() {
    const int first_column = XMI.LKNPRE + 1;
    int next = 1;
    for (int column = first_column; column <= m_; ++column) {
        const int variable = XMI.CBTO(column);
        const int pivot_row = untested_pivot_row(column);
        int position = XMI.CSTR(column) = next;
        for (const int e : column_elements(XMI, variable)) {
            // A pivot that is taken without a test keeps its value, as the fixed pre-triangular pivots do: it is a
            // coefficient that the presolve accepted, or a slack's, and the solves and the post-triangular adjustment
            // divide by it. Only the other elements count as zero when tiny.
            const bool pivot = XMI.RNUM(e) == pivot_row;
            const bool tiny = !XMI.LSNOZR && !pivot && std::abs(XMI.JACE(e)) <= XMI.RTMINA;
            if (tiny && XMI.LSDROP) {
                ++dropped_;
                continue;
            }
            XMI.IR(position) = XMI.RNUM(e);
            XMI.BMAT(position) = tiny ? 0.0 : XMI.JACE(e);
            ++XMI.RLEN(XMI.RNUM(e));
            ++position;
        }
        XMI.CLEN(column) = position - next;
        XMI.CPPR(column) = column > first_column ? column - 1 : 0;
        XMI.CPNX(column) = column < m_ ? column + 1 : 0;
        next = to_integer(next + XMI.CLEN(column) * XMI.RVLUFC);
    }
    XMI.LKCOLF = next - 1;
    XMI.CPFRST = first_column <= m_ ? first_column : 0;
    XMI.CPLAST = first_column <= m_ ? m_ : 0;
}

/// The row of a column's pivot when the pivot is taken without a test: a fixed post-triangular column's row, or a basic
/// slack's own. Otherwise 0.
int Triangular_Pivots::untested_pivot_row(int column) const {
    if (column <= XMI.LKPPTR) return XMI.RNTO(column);
    if (column <= XMI.LKPPTR + basic_slacks_) return XMI.CBTO(column) - XMI.LJNSTR;
    return 0;
}

void Triangular_Pivots::build_row_file() {
    // RSTR serves as the next free position of each row, and is set again afterwards.
    place_rows();
    for (int column = XMI.LKNPRE + 1; column <= m_; ++column) {
        for (const int position : lu::column_entries(XMI, column)) {
            const int twin = XMI.RSTR(XMI.IR(position))++;
            XMI.IC(twin) = column;
            XMI.R2CP(twin) = position;
            XMI.C2RP(position) = twin;
        }
    }
    XMI.LKROWF = place_rows();

    XMI.RPFRST = XMI.RPLAST = 0;
    for (int step = XMI.LKNPRE + 1; step <= m_; ++step) {
        const int row = XMI.RNTO(step);
        XMI.RPPR(row) = XMI.RPLAST;
        XMI.RPNX(row) = 0;
        if (XMI.RPLAST != 0) {
            XMI.RPNX(XMI.RPLAST) = row;
        } else {
            XMI.RPFRST = row;
        }
        XMI.RPLAST = row;
    }
}

/// Sets the starts of the rows, in the order of the last factors. Returns the last position reserved.
int Triangular_Pivots::place_rows() {
    int next = 1;
    for (int step = XMI.LKNPRE + 1; step <= m_; ++step) {
        const int row = XMI.RNTO(step);
        XMI.RSTR(row) = next;
        next = to_integer(next + XMI.RVLUFC * XMI.RLEN(row));
    }
    return next - 1;
}

/// Every row may move to U before the row file gives up any room.
bool Triangular_Pivots::work_files_fit() {
    const std::int64_t excess = 2 * std::int64_t{XMI.LKCOLF} - XMI.LKLUIN;
    if (excess <= 0) return true;
    to_document(XMI, Spacing::line, "After Xomkab: LKCOLF=", XMI.LKCOLF, " and LJAMAT=", XMI.AMAT.length(),
                " LKLUIN=", XMI.LKLUIN, " Idel=", excess);
    for (const Integer_Vector* vector : {&XMI.RNTO, &XMI.RSTR, &XMI.RLEN}) Xopvjl(XMI, *vector);
    Xosyse(XMI, work_files_too_long);
    return false;
}

void Triangular_Pivots::take_fixed_columns_and_slacks() {
    XMI.RTPIVI = XMI.RTMAXV;
    XMI.LKSELC = 0;
    for (int step = XMI.LKNPRE + 1; step <= XMI.LKPPTR; ++step) Xotpcs(XMI.RNTO(step), step);
    steps_ = XMI.LKPPTR;
    for (int column = XMI.LKPPTR + 1; column <= XMI.LKPPTR + basic_slacks_; ++column) {
        const int row = XMI.CBTO(column) - XMI.LJNSTR;
        Xotpcs(row, column);
        record_step(row, column);
    }
}

bool Triangular_Pivots::take_column_singletons() {
    XMI.LKSELC = 0;
    for (int column = steps_ + 1; column <= m_; ++column) {
        if (XMI.CLEN(column) == 1) list_singleton(column);
    }

    int pivots = 0;
    for (int entry = 1; entry <= XMI.LKSELC; ++entry) {  // the list grows as the pivots shorten other columns
        const int column = XMI.HLP1(entry);
        if (XMI.CLEN(column) != 1) {
            trace("Missing element in Column=", XMI.CBTO(column), " LKSELC=", XMI.LKSELC);
            trace("Ctaken=", entry, " Indx=", steps_, " Icol=", column, " CL=", XMI.CLEN(column));
            continue;
        }
        const int row = XMI.IR(XMI.CSTR(column));
        if (const double size = std::abs(XMI.BMAT(XMI.CSTR(column))); size <= XMI.RTPIVA) {
            if (!XMI.LSSQRS) {
                trace("Small pivot in Variable Post-triangular (Row,Col)=(", row, ",", XMI.CBTO(column), ")");
                trace("Jac=", size, " LKSELC=", XMI.LKSELC, " Ctaken=", entry);
                trace("Indx=", steps_, " RTPIVA=", XMI.RTPIVA);
            }
            if (!reject_pivot(row, column)) return false;
        } else {
            ++pivots;
        }
        Xotpcs(row, column);
        record_step(row, column);
    }
    trace(" Number of Variable Post-triangular", I(8, pivots));
    return true;
}

bool Triangular_Pivots::take_row_singletons() {
    XMI.LKSELC = 0;
    for (int row = 1; row <= m_; ++row) {
        if (XMI.ROTN(row) == 0 && XMI.RLEN(row) == 1) list_singleton(row);
    }

    XMI.LKVFPR = XMI.LKLFPR;
    int l_columns = XMI.LKLFCN;
    int pivots = 0;
    for (int entry = 1; entry <= XMI.LKSELC; ++entry) {  // the list grows as the pivots shorten other rows
        const int row = XMI.HLP1(entry);
        if (XMI.RLEN(row) < 1) {
            trace("Missing element in Row=", row, " LKSELC=", XMI.LKSELC, " Rtaken=", entry, " indx=", steps_,
                  " Rl=", XMI.RLEN(row));
            continue;
        }
        const int column = XMI.IC(XMI.RSTR(row));
        if (const double size = std::abs(lu::row_file_value(XMI, XMI.RSTR(row))); size <= XMI.RTPIVA) {
            if (!XMI.LSSQRS) {
                trace("Small pivot in Variable Pre-triangular (Row,Col)=(", row, ",", XMI.CBTO(column), ")=");
                trace(size, " LKSELC=", XMI.LKSELC, " Rtaken=", entry, " Indx=", steps_);
                trace("RTPIVA=", XMI.RTPIVA);
            }
            if (!reject_pivot(row, column)) return false;
        } else {
            ++pivots;
        }
        Xotprs(row, column);
        record_step(row, column);
        ++l_columns;
        XMI.LSOR(l_columns + 1) = XMI.LKVFPR + 1;
    }
    trace(" Number of Variable Pre-triangular ", I(8, pivots));
    XMI.LKLFIL = XMI.LKVFPR;
    XMI.LKLORG = XMI.LKLFCN + pivots;
    return true;
}

/// Deals with a singleton that is too small. The caller still pivots on it, so that one pass finds all of them.
bool Triangular_Pivots::reject_pivot(int row, int column) {
    if (XMI.LSSQRS) {
        Xopvts(XMI, row, XMI.CBTO(column), 0);
        return false;
    }
    ++XMI.LKNSNG;
    if (XMI.LSONDI) return true;
    Xobchn(XMI, XMI.LJNSTR + row, XMI.CBTO(column));
    if (XMI.failed()) return false;
    trace("Incoming column=", XMI.LJNSTR + row);
    return true;
}

void Triangular_Pivots::record_step(int row, int column) {
    ++steps_;
    XMI.RNTO(steps_) = row;
    XMI.CNTO(steps_) = column;
    XMI.ROTN(row) = XMI.COTN(column) = steps_;
}

/// Gives the rows and columns of the bump the remaining steps, in their natural order.
bool Triangular_Pivots::complete_permutations() {
    const auto complete = [this](const Integer_Vector& line_of_step, const Integer_Vector& step_of_line, int error) {
        int step = steps_;
        for (int line = 1; line <= m_; ++line) {
            if (step_of_line(line) != 0 || ++step > m_) continue;
            line_of_step(step) = line;
            step_of_line(line) = step;
        }
        if (step != m_) Xosyse(XMI, error);
        return step == m_;
    };
    return complete(XMI.RNTO, XMI.ROTN, row_order_incomplete) && complete(XMI.CNTO, XMI.COTN, column_order_incomplete);
}

/// Pivots on the only element of a column: its row moves to U as it is.
void Triangular_Pivots::Xotpcs(int row, int column) {
    Xoulk1(XMI, row);
    Xoulk2(XMI, column);
    const int first = XMI.RSTR(row);
    if (XMI.IC(first) != column) {
        const int pivot = XMI.C2RP(XMI.CSTR(column));
        std::swap(XMI.IC(first), XMI.IC(pivot));
        std::swap(XMI.R2CP(first), XMI.R2CP(pivot));
        XMI.C2RP(XMI.R2CP(first)) = first;
        XMI.C2RP(XMI.R2CP(pivot)) = pivot;
    }

    for (int position = first + XMI.RLEN(row) - 1; position >= first; --position) {
        const int crossing = std::exchange(XMI.IC(position), 0);
        const int hole = std::exchange(XMI.R2CP(position), 0);
        append_to_u(crossing, XMI.BMAT(hole));
        if (--XMI.CLEN(crossing) == 1) list_singleton(crossing);
        if (const int last = XMI.CSTR(crossing) + XMI.CLEN(crossing); hole != last) {
            XMI.BMAT(hole) = XMI.BMAT(last);
            XMI.IR(hole) = XMI.IR(last);
            XMI.C2RP(hole) = XMI.C2RP(last);
            XMI.R2CP(XMI.C2RP(hole)) = hole;
        }
    }
    XMI.RSTR(row) = XMI.LKLUIN;
    XMI.RTPIVI = std::min(XMI.RTPIVI, std::abs(XMI.AMAT(XMI.LKLUIN)));
}

/// Pivots on the only element of a row: the rest of its column becomes a column of L.
void Triangular_Pivots::Xotprs(int row, int column) {
    Xoulk1(XMI, row);
    Xoulk2(XMI, column);
    const auto [first, last] = lu::column_entries(XMI, column);
    XMI.CLEN(column) = 0;
    if (XMI.IR(first) != row) {
        const int position = XMI.R2CP(XMI.RSTR(row));
        std::swap(XMI.IR(first), XMI.IR(position));
        std::swap(XMI.BMAT(first), XMI.BMAT(position));
        std::swap(XMI.C2RP(first), XMI.C2RP(position));
        XMI.R2CP(XMI.C2RP(first)) = first;
        XMI.R2CP(XMI.C2RP(position)) = position;
    }

    const double pivot = XMI.BMAT(first);
    if (std::abs(pivot) > XMI.RTPIVA) {
        XMI.RTPIVI = std::min(XMI.RTPIVI, std::abs(pivot));
        for (int position = first + 1; position <= last; ++position) {
            ++XMI.LKVFPR;
            XMI.LMAT(XMI.LKVFPR) = XMI.BMAT(position) / pivot;
            XMI.LROW(XMI.LKVFPR) = XMI.IR(position);
            XMI.LPIV(XMI.LKVFPR) = row;
        }
    }

    for (int position = first; position <= last; ++position) {
        const int crossing = std::exchange(XMI.IR(position), 0);
        const int hole = std::exchange(XMI.C2RP(position), 0);
        if (--XMI.RLEN(crossing) == 1) list_singleton(crossing);
        if (const int end = XMI.RSTR(crossing) + XMI.RLEN(crossing); hole != end) {
            XMI.IC(hole) = XMI.IC(end);
            XMI.R2CP(hole) = XMI.R2CP(end);
            XMI.C2RP(XMI.R2CP(hole)) = hole;
        }
    }
    append_to_u(column, pivot);
    XMI.RSTR(row) = XMI.LKLUIN;
    XMI.RLEN(row) = 1;
}

void Triangular_Pivots::append_to_u(int column, double value) {
    --XMI.LKLUIN;
    XMI.IC(XMI.LKLUIN) = column;
    XMI.AMAT(XMI.LKLUIN) = value;
}

}  // namespace

Triangular_Result take_triangular_pivots(Xolner_Model_Information& XMI) {
    return Triangular_Pivots(XMI).take_all();
}

}  // namespace xolner
