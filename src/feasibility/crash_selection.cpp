#include "feasibility/crash_selection.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

/// Candidates wait in buckets, the best in the highest: PSTR holds the first column of each and PINV the next. An
/// element is acceptable when it reaches its column's threshold WMXC. The acceptable elements of a column that holds a
/// row are listed in `elements_`, HLP3 of them from position HLP2 on; LKCRFP is the last position in use.
class Crash {
public:
    Crash(Xolner_Model_Information& record, int assigned)
        : XMI(record), assigned_(assigned), use_basis_(record.Initial_Status_Given) {}

    void run();

private:
    struct Element {
        int row;
        int column;
    };

    bool complete() const { return assigned_ == XMI.LJNROW; }
    bool is_implied_free(int column) const { return XMI.CCOL(column) > 0; }

    int count_buckets() const;
    void set_thresholds();
    void list_elements(int column);
    void offer_slacks();
    void offer_columns(int pass);
    bool is_first_choice(int column);
    bool is_second_choice(int column) const;
    void queue_by_room(int column);
    void queue(int column, double merit, double distance, double value);
    void select_from_buckets();
    void try_column(int column, bool expensive);
    bool Crash_Cheap(int column);      // looks for a free row
    bool Crash_Expensive(int column);  // looks for an augmenting path
    void trace_statistics();

    Xolner_Model_Information& XMI;
    int assigned_;
    bool use_basis_;
    int buckets_ = 0;
    std::vector<Element> elements_;  // from position 1
};

void Crash::run() {
    buckets_ = count_buckets();
    Temporary_Vectors temporaries(XMI);
    for (Integer_Vector* vector : {&XMI.CCNT, &XMI.HLP2, &XMI.HLP3, &XMI.PINV}) temporaries.define(*vector, XMI.LJNCOL);
    temporaries.define(XMI.PSTR, buckets_);
    temporaries.define(XMI.STEL, XMI.LJNROW);
    temporaries.define(XMI.WMXC, XMI.LJNCOL);
    if (!XMI.LSSPAC) return;

    set_thresholds();
    elements_.resize(XMI.CNUM.length() + std::size_t{1});
    XMI.LKCRFP = 0;
    for (int position = XMI.LKPPTR + 1; position <= XMI.LKPPTR + XMI.LKCRSH; ++position) {
        list_elements(XMI.CBTO(position));
        XMI.LKCRFP += XMI.HLP3(XMI.CBTO(position));
    }
    if (XMI.LOINIB > 0) trace_statistics();

    if (XMI.LSLACK) {
        offer_slacks();
        XMI.LSLACK = false;
        XMI.LSMXBS = false;
    }
    for (int pass = 1; pass <= 2 && !complete(); ++pass) offer_columns(pass);
    if (!complete()) offer_slacks();
}

/// A bucket for each factor e in the distance to a bound, or for each column length.
int Crash::count_buckets() const {
    int count = to_integer(std::log(XMI.RTMAXV / XMI.RTBNDI) + 9.0);
    if (use_basis_) {
        for (int column = 1; column <= XMI.LJNSTR; ++column) count = std::max(count, column_length(XMI, column));
    }
    return count + 5;
}

void Crash::set_thresholds() {
    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        double largest = 0.0;
        for (const int element : column_elements(XMI, column)) {
            largest = std::max(largest, std::abs(XMI.JACE(element)));
        }
        XMI.WMXC(column) = std::max(XMI.RTIPVR * largest, XMI.RTIPVA);
        if (XMI.LSDUAL) XMI.WMXC(column) *= 0.001;
    }
}

/// Lists the acceptable elements of a column, and the one in the row that it holds, behind LKCRFP. The list lasts if
/// the caller moves LKCRFP past it.
void Crash::list_elements(int column) {
    int last = XMI.LKCRFP;
    for (const int element : column_elements(XMI, column)) {
        const int row = XMI.RNUM(element);
        if (XMI.RWCL(row) == column || (XMI.RWCL(row) >= 0 && std::abs(XMI.JACE(element)) >= XMI.WMXC(column))) {
            elements_[++last] = {row, column};
        }
    }
    XMI.HLP2(column) = XMI.LKCRFP + 1;
    XMI.HLP3(column) = last - XMI.LKCRFP;
}

/// Offers the slacks of the violated rows (under LSLACK) or else the fixed slacks, those of large residuals first.
void Crash::offer_slacks() {
    XMI.PSTR.fill(0);
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int slack = XMI.LJNSTR + row;
        if (XMI.BASC(slack) != status::nonbasic || XMI.RWCL(row) < 0 || !(XMI.LSLACK || is_fixed(XMI, slack))) continue;

        const double residual = std::abs(XMI.GRES(row));
        if (residual > XMI.RTNWMI) {
            queue(slack, std::log(residual / XMI.RTNWMI) + 1.0, residual, XMI.XSOL(slack));
        } else if (!XMI.LSLACK) {
            queue(slack, 1.0, residual, XMI.XSOL(slack));
        }
    }
    select_from_buckets();
}

void Crash::offer_columns(int pass) {
    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        XMI.BASI(column) = pass == 1 ? is_first_choice(column) : is_second_choice(column);
    }
    if (pass == 2) use_basis_ = false;
    if (XMI.LOINIB > 1) {
        to_document(XMI, Spacing::line, "LSUSEB=", XMI.Initial_Status_Given, " LSCRSH=", XMI.LSCRSH, " Npass=", pass);
        Xopvjl(XMI, XMI.BASI);
        Xopvjl(XMI, XMI.CCOL);
    }

    XMI.PSTR.fill(0);
    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        if (XMI.BASI(column) == 0 || XMI.BASC(column) != status::nonbasic) {
            XMI.PINV(column) = -1;
        } else if (is_implied_free(column)) {
            queue(column, buckets_, 0.0, XMI.XSOL(column));
        } else if (use_basis_) {
            queue(column, buckets_ - column_length(XMI, column), 0.0, XMI.XSOL(column));
        } else {
            queue_by_room(column);
        }
    }
    if (XMI.LOINIB > 1) {
        Xopvjl(XMI, XMI.PSTR);
        Xopvjl(XMI, XMI.PINV);
    }
    select_from_buckets();
}

/// The implied free columns, and those that the caller wants basic. For the latter almost any pivot will do.
bool Crash::is_first_choice(int column) {
    if (!use_basis_ || XMI.BASI(column) == 0) return is_implied_free(column);
    if (is_slack(XMI, column) ? XMI.RWCL(column - XMI.LJNSTR) < 0 : is_fixed(XMI, column)) return false;
    XMI.WMXC(column) = XMI.RTMINA;
    return true;
}

/// BASI flags the first choices.
bool Crash::is_second_choice(int column) const {
    if (use_basis_) return XMI.BASI(column) == 0 && !is_fixed(XMI, column);
    return !is_fixed(XMI, column) || (is_slack(XMI, column) && !XMI.LSCRSH);
}

void Crash::queue_by_room(int column) {
    const bool slack = is_slack(XMI, column);
    const bool nonlinear = !slack && XMI.VARI(column) != 0;
    const double x = XMI.XSOL(column) - (slack ? XMI.GRES(column - XMI.LJNSTR) : 0.0);
    const double room = std::min(std::abs(x - XMI.XMIN(column)), std::abs(XMI.XMAX(column) - x));
    if (room > XMI.RTBNDI) {
        const double merit = std::log(room / XMI.RTBNDI) + 4.0;
        queue(column, nonlinear ? merit : merit + 1.0, room, x);
    } else {
        const double structural_merit = nonlinear ? 2.0 : 4.0;
        queue(column, slack ? 1.0 : structural_merit, room, x);
    }
}

/// The bucket is the integer part of the merit. The distance and the value are for the trace.
void Crash::queue(int column, double merit, double distance, double value) {
    const int bucket = std::min(to_integer(merit), buckets_);
    XMI.PINV(column) = XMI.PSTR(bucket);
    XMI.PSTR(bucket) = column;
    if (XMI.LOINIB > 2) {
        to_document(XMI, Spacing::line, "Icol,idist,xdist,dx,x=", I(6, column), I(6, bucket), E(15, 4, merit),
                    E(15, 4, distance), E(15, 4, value));
    }
}

void Crash::select_from_buckets() {
    for (int bucket = buckets_; bucket >= 1 && !complete(); --bucket) {
        if (XMI.LOINIB > 0) to_document(XMI, Spacing::line, "Starting with idist=", I(5, bucket));
        for (const bool expensive : {false, true}) {
            for (int column = XMI.PSTR(bucket); column != 0 && !complete(); column = XMI.PINV(column)) {
                if (XMI.BASC(column) != status::basic) try_column(column, expensive);
            }
        }
    }
}

void Crash::try_column(int column, bool expensive) {
    const bool accepted = expensive ? Crash_Expensive(column) : Crash_Cheap(column);
    if (accepted) {
        XMI.LKCRFP += XMI.HLP3(column);
        XMI.BASC(column) = status::basic;
        ++assigned_;
    }

    if (XMI.LOINIB <= 0) return;
    if (accepted) {
        to_document(XMI, Spacing::line, "Column ", I(5, column), " selected as number", I(5, assigned_),
                    expensive ? " (expensive)" : " (cheap)");
    } else {
        to_document(XMI, Spacing::line, "Column ", I(5, column),
                    expensive ? " rejected in second pass" : " rejected in first pass");
    }
}

/// Gives the column the first free row in which it has an acceptable element.
bool Crash::Crash_Cheap(int column) {
    for (const int element : column_elements(XMI, column)) {
        const int row = XMI.RNUM(element);
        if (XMI.RWCL(row) == 0 && std::abs(XMI.JACE(element)) >= XMI.WMXC(column)) {
            XMI.RWCL(row) = column;
            list_elements(column);
            return true;
        }
    }
    return false;
}

/// Searches depth first for an augmenting path to a free row. STEL is the path so far, as positions of `elements_`. The
/// rows visited are listed in CCNT, and look closed until the search ends.
bool Crash::Crash_Expensive(int column) {
    list_elements(column);
    int current = column;
    int position = XMI.HLP2(column);
    int depth = 0;
    int visited = 0;
    bool found = false;
    while (!found) {
        if (position == XMI.HLP2(current) + XMI.HLP3(current)) {
            if (depth == 0) break;
            position = XMI.STEL(depth--);
            current = elements_[position].column;
            ++position;
            continue;
        }

        const int row = elements_[position].row;
        const int holder = XMI.RWCL(row);
        if (holder < 0) {
            ++position;
            continue;
        }
        XMI.STEL(++depth) = position;
        found = holder == 0;
        if (!found) {
            XMI.RWCL(row) = -holder;
            XMI.CCNT(++visited) = row;
            current = holder;
            position = XMI.HLP2(holder);
        }
    }

    for (int k = 1; k <= visited; ++k) XMI.RWCL(XMI.CCNT(k)) *= -1;
    for (; depth > 0; --depth) {
        const Element& element = elements_[XMI.STEL(depth)];
        XMI.RWCL(element.row) = element.column;
    }
    return found;
}

void Crash::trace_statistics() {
    int default_columns = 0;
    for (int column = 1; column <= XMI.LJNSTR; ++column) {
        const bool at_default = XMI.XSOL(column) == project(0.0, XMI.XMIN(column), XMI.XMAX(column));
        if (XMI.BASC(column) == status::nonbasic && at_default) ++default_columns;
    }
    const auto rows_above = [this](double limit) {
        const View<double> residuals = XMI.GRES;
        return std::count_if(residuals.begin(), residuals.end(), [=](double g) { return std::abs(g) > limit; });
    };
    const double average = Xosume(XMI).sum / XMI.LJNROW;

    to_document(XMI, Spacing::line, "Number of rows=", XMI.LJNROW);
    to_document(XMI, Spacing::line, "Number of columns=", XMI.LJNSTR);
    to_document(XMI, Spacing::line, "Triangular row/cols=", assigned_);
    to_document(XMI, Spacing::line, "Default columns=", default_columns);
    to_document(XMI, Spacing::line, "Infeasible rows=", rows_above(XMI.RTNEW));
    to_document(XMI, Spacing::line, "Infeasible*100 rows=", rows_above(100.0 * XMI.RTNEW));
    to_document(XMI, Spacing::line, "Infeasible*1.e4 rws=", rows_above(1.0e4 * XMI.RTNEW));
    to_document(XMI, Spacing::line, "Infeasible rows > 0.1* average=", rows_above(0.1 * average));
    to_document(XMI, Spacing::line, "Infeasible rows > 0.01*average=", rows_above(0.01 * average));
}

}  // namespace

void Xoinib_Crash(Xolner_Model_Information& XMI, int assigned) {
    Crash(XMI, assigned).run();
}

}  // namespace xolner
