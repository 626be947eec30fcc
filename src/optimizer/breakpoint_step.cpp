#include "optimizer/breakpoint_step.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"

namespace xolner {
namespace {

/// The key of a row whose residual keeps its sign over the whole step.
constexpr double no_breakpoint = 2.0;

double sign_of(double x) {
    return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0;
}

/// The steps at which residuals change sign: a min-heap with keys THER and rows CRIR. HLP1 is the place of each row.
class Row_Breakpoints {
public:
    explicit Row_Breakpoints(Xolner_Model_Information& record) : XMI(record) {}

    double next_step() const { return XMI.LKTHER > 0 ? XMI.THER(1) : no_breakpoint; }
    int next_row() const { return XMI.CRIR(1); }

    void put(int place, int row, double key) {
        XMI.THER(place) = key;
        XMI.CRIR(place) = row;
        XMI.HLP1(row) = place;
    }

    /// Makes a heap of the entries put, of which the first `finite` have a breakpoint.
    void arrange(int finite) {
        for (int place = finite / 2; place >= 1; --place) sink(place, XMI.CRIR(place), XMI.THER(place));
    }

    void change_key(int row, double key) {
        int place = XMI.HLP1(row);
        if (key > XMI.THER(place)) return sink(place, row, key);
        for (; place > 1 && XMI.THER(place / 2) > key; place /= 2) put(place, XMI.CRIR(place / 2), XMI.THER(place / 2));
        put(place, row, key);
    }

    void report_inconsistencies() const;

private:
    void sink(int place, int row, double key) {
        while (place <= XMI.LKTHER / 2) {
            int child = 2 * place;
            if (child < XMI.LKTHER && XMI.THER(child + 1) < XMI.THER(child)) ++child;
            if (!(XMI.THER(child) < key)) break;
            put(place, XMI.CRIR(child), XMI.THER(child));
            place = child;
        }
        put(place, row, key);
    }

    Xolner_Model_Information& XMI;
};

void Row_Breakpoints::report_inconsistencies() const {
    for (int child = 2; child <= XMI.LKTHER; ++child) {
        if (XMI.THER(child) < XMI.THER(child / 2))
            to_document(XMI, Spacing::line, "Ther: Error with", child / 2, " and", child);
    }
    for (int place = 1; place <= XMI.LKTHER; ++place) {
        const int row = XMI.CRIR(place);
        if (row < 1 || row > XMI.LJNROW)
            to_document(XMI, Spacing::line, "Crir error. I=", place, " Crir=", row);
        else if (XMI.HLP1(row) != place)
            to_document(XMI, Spacing::line, "Hlp1 error. I=", place, " crir=", row, " hlp1=", XMI.HLP1(row));
    }
    for (int k = 1; k <= XMI.LKTHER; ++k) {
        const int row = XMI.RNTO(XMI.LKPPTR + k);
        const int place = XMI.HLP1(row);
        if (place < 1 || place > XMI.LKTHER)
            to_document(XMI, Spacing::line, "hlp1(2) error. Indx=", k, " Irow=", row, " hlp1=", place);
        else if (XMI.CRIR(place) != row)
            to_document(XMI, Spacing::line, "hlp1(3) error. Indx=", k, " Irow=", row, " hlp1=", place,
                        " Crir=", XMI.CRIR(place));
    }
}

/// Sorts the first `count` steps into increasing order, with their positions, by heapsort.
void sort_breakpoints(View<double> steps, View<int> positions, int count) {
    const auto exchange = [&](int a, int b) {
        std::swap(steps(a), steps(b));
        std::swap(positions(a), positions(b));
    };
    const auto sink = [&](int place, int size) {
        while (place <= size / 2) {
            int child = 2 * place;
            if (child < size && steps(child + 1) > steps(child)) ++child;
            if (!(steps(child) > steps(place))) return;
            exchange(place, child);
            place = child;
        }
    };
    for (int place = count / 2; place >= 1; --place) sink(place, count);
    for (int size = count; size > 1; --size) {
        exchange(1, size);
        sink(1, size - 1);
    }
}

/// Near the current step t the residual of row i is GBAS(i) + t DGRS(i), and has the sign GSGN(i). The steps at which
/// variables stop are in THEC, with their basis positions in CRIC.
class Breakpoint_Walk {
public:
    explicit Breakpoint_Walk(Xolner_Model_Information& record) : XMI(record), rows_(record) {}

    void run();
    int Ncyclc = 0;  // the column breakpoints passed
    int Ncyclr = 0;  // the row breakpoints passed

private:
    void hold_variables_at_bounds();
    double initial_slope() const;
    void list_column_breakpoints();
    void list_row_breakpoints();
    void walk();
    void pass_column_breakpoints();
    void change_rate(int row, double change);
    double row_breakpoint(int row) const;
    void pass_row_breakpoint();
    bool offer_as_critical(int position, double bound);
    void stop_at(double step);
    void take_full_step();

    /// Calls `action`(row, element) for the elements of a column in the rows that count in the merit.
    template <class Action>
    void for_each_element(int column, Action action) const {
        for (int e = XMI.STCL(column); e < XMI.STCL(column + 1); ++e) {
            if (XMI.ROTN(XMI.RNUM(e)) > XMI.LKPPTR) action(XMI.RNUM(e), XMI.JACE(e));
        }
    }

    Xolner_Model_Information& XMI;
    Row_Breakpoints rows_;
    double slope_ = 0.0;               // of the merit
    double critical_direction_ = 0.0;  // the critical variable's entry of X2
    bool critical_from_walk_ = false;  // as opposed to one that was held from the start
    int next_column_ = 1;              // the first entry of THEC that has not been passed
};

void Breakpoint_Walk::run() {
    XMI.LKTHER = XMI.LJNROW - XMI.LKPPTR;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        XMI.GBAS(row) = XMI.GRES(row);
        XMI.DGRS(row) = -XMI.GRES(row);
    }
    hold_variables_at_bounds();
    slope_ = initial_slope();
    if (XMI.LOSTPM > 0) to_document(XMI, Spacing::line, "SSR =", E(20, 12, slope_), " RVGLCM=", E(20, 12, XMI.RVGLCM));
    if (slope_ > -0.25 * XMI.RVGLCM) return stop_at(0.0);

    list_column_breakpoints();
    list_row_breakpoints();
    walk();
}

void Breakpoint_Walk::hold_variables_at_bounds() {
    XMI.LJINCR = 0;
    int held = 0;
    for (int k = 1; k <= XMI.LKNSOL; ++k) {
        const int basic_row = XMI.HLP1(k);
        const int j = XMI.RWCL(basic_row);
        const double x = XMI.XSOL(j), d = XMI.X2(j);
        if (!(x == XMI.XMIN(j) && x + d < x) && !(x == XMI.XMAX(j) && x + d > x)) continue;
        ++held;
        for_each_element(j, [&](int row, double element) { XMI.DGRS(row) -= element * d; });
        offer_as_critical(XMI.ROTN(basic_row), x);
        XMI.X2(j) = 0.0;
    }
    if (XMI.LOSTPM <= 0) return;
    to_document(XMI, Spacing::line, "Xomxs1: Number of variables exceeding bounds immediately", held);
    if (XMI.LJINCR != 0)
        to_document(XMI, Spacing::line, "Dxmax=", std::abs(critical_direction_), " in column", XMI.CBTO(XMI.LJINCR));
}

/// Of the variables that stop, the one with the largest direction is critical.
bool Breakpoint_Walk::offer_as_critical(int position, double bound) {
    const double direction = XMI.X2(XMI.CBTO(position));
    if (!(std::abs(direction) > std::abs(critical_direction_))) return false;
    critical_direction_ = direction;
    XMI.LJINCR = position;
    XMI.RVBDCR = bound;
    return true;
}

double Breakpoint_Walk::initial_slope() const {
    double slope = 0.0;
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const int row = XMI.RNTO(k);
        slope += XMI.GBAS(row) == 0.0 ? std::abs(XMI.DGRS(row)) : sign_of(XMI.GBAS(row)) * XMI.DGRS(row);
    }
    return slope;
}

void Breakpoint_Walk::list_column_breakpoints() {
    XMI.LKTHEC = 0;
    for (int k = 1; k <= XMI.LKNSOL; ++k) {
        const int row = XMI.HLP1(k);
        const int j = XMI.RWCL(row);
        const double x = XMI.XSOL(j), d = XMI.X2(j);
        const bool below = x + d < XMI.XMIN(j);
        if (!below && !(x + d > XMI.XMAX(j))) continue;
        ++XMI.LKTHEC;
        XMI.THEC(XMI.LKTHEC) = ((below ? XMI.XMIN(j) : XMI.XMAX(j)) - x) / d;
        XMI.CRIC(XMI.LKTHEC) = XMI.ROTN(row);
    }
    sort_breakpoints(XMI.THEC, XMI.CRIC, XMI.LKTHEC);
}

void Breakpoint_Walk::list_row_breakpoints() {
    int front = 0, back = XMI.LKTHER + 1;
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const int row = XMI.RNTO(k);
        XMI.GSGN(row) = sign_of(XMI.GBAS(row));
        const double key = row_breakpoint(row);
        rows_.put(key < no_breakpoint ? ++front : --back, row, key);
    }
    rows_.arrange(front);
}

double Breakpoint_Walk::row_breakpoint(int row) const {
    const bool changes_sign = XMI.GSGN(row) * (XMI.GBAS(row) + XMI.DGRS(row)) < 0.0;
    return changes_sign ? -XMI.GBAS(row) / XMI.DGRS(row) : no_breakpoint;
}

void Breakpoint_Walk::walk() {
    XMI.RVEDGL = XMI.RVTHMX = 0.0;
    do {
        rows_.report_inconsistencies();
        const bool columns_left = next_column_ <= XMI.LKTHEC;
        const double column_step = columns_left ? XMI.THEC(next_column_) : 1.0;
        const bool row_is_next = rows_.next_step() < column_step;
        const double step = row_is_next ? rows_.next_step() : column_step;
        XMI.RVEDGL += (step - XMI.RVTHMX) * slope_;
        XMI.RVTHMX = step;

        if (row_is_next)
            pass_row_breakpoint();
        else if (columns_left)
            pass_column_breakpoints();
        else
            return take_full_step();
    } while (slope_ < -0.05 * XMI.RVGLCM);

    if (!critical_from_walk_ && XMI.RVEDGL > -XMI.Root_Epsilon * XMI.RVGLCM) {
        XMI.RVTHMX = 0.0;
        if (XMI.LOSTPM > 0) to_document(XMI, Spacing::line, "RVTHMX reset to zero.");
    }
    if (XMI.RVTHMX >= 0.99) return take_full_step();
    stop_at(XMI.RVTHMX);
}

/// Stops all the variables that reach a bound at the current step.
void Breakpoint_Walk::pass_column_breakpoints() {
    const int first = next_column_;
    do {
        ++Ncyclc;
        const int position = XMI.CRIC(next_column_++);
        const int j = XMI.CBTO(position);
        const double d = XMI.X2(j);
        if (offer_as_critical(position, d >= 0.0 ? XMI.XMAX(j) : XMI.XMIN(j))) critical_from_walk_ = true;
        for_each_element(j, [&](int row, double element) { change_rate(row, -element * d); });
    } while (next_column_ <= XMI.LKTHEC && XMI.THEC(next_column_) == XMI.RVTHMX);

    for (int k = first; k < next_column_; ++k) {
        for_each_element(XMI.CBTO(XMI.CRIC(k)), [&](int row, double) {
            rows_.change_key(row, row_breakpoint(row));
            if (XMI.GSGN(row) == 0.0) XMI.GSGN(row) = sign_of(XMI.DGRS(row));
        });
    }
}

/// Bends the residual of a row at the current step.
void Breakpoint_Walk::change_rate(int row, double change) {
    const double sign = XMI.GSGN(row);
    const double old_rate = XMI.DGRS(row), rate = old_rate + change;
    slope_ += sign != 0.0 ? change * sign : std::abs(rate) - std::abs(old_rate);
    XMI.DGRS(row) = rate;

    // Rounding must not give the residual at this step the wrong sign.
    double base = XMI.GBAS(row) - change * XMI.RVTHMX;
    if (sign > 0.0) base = std::max(base, -rate * XMI.RVTHMX);
    if (sign < 0.0) base = std::min(base, -rate * XMI.RVTHMX);
    XMI.GBAS(row) = base;
}

void Breakpoint_Walk::pass_row_breakpoint() {
    ++Ncyclr;
    const int row = rows_.next_row();
    XMI.GSGN(row) = -XMI.GSGN(row);
    slope_ += 2.0 * std::abs(XMI.DGRS(row));
    rows_.change_key(row, no_breakpoint);
}

void Breakpoint_Walk::stop_at(double step) {
    XMI.RVTHMX = step;
    XMI.LJCLCR = XMI.LJINCR != 0 ? XMI.CBTO(XMI.LJINCR) : 0;
    if (XMI.LJCLCR != 0) XMI.X2(XMI.LJCLCR) = critical_direction_;
}

void Breakpoint_Walk::take_full_step() {
    XMI.RVTHMX = 1.0;
    XMI.LJCLCR = XMI.LJINCR = 0;
}

}  // namespace

void Xomxs1(Xolner_Model_Information& XMI) {
    const Stopwatch stopwatch(XMI, XMI.LOSTPM > 0);
    Temporary_Vectors temporaries(XMI);
    for (Real_Vector* vector : {&XMI.THEC, &XMI.THER, &XMI.DGRS, &XMI.GBAS, &XMI.GSGN})
        temporaries.define(*vector, XMI.LJNROW);
    temporaries.define(XMI.CRIR, XMI.LJNROW);
    temporaries.define(XMI.CRIC, XMI.LJNROW);
    if (!XMI.LSSPAC || XMI.failed()) return;

    Breakpoint_Walk walk(XMI);
    walk.run();

    if (XMI.LOSTPM <= 0) return;
    to_document(XMI, Spacing::line, "Leaving Xomxs1. Step=", XMI.RVTHMX, " LJCLCR=", XMI.LJCLCR);
    to_document(XMI, Spacing::line, "Time in Xomxs1:", F(8, 3, stopwatch.seconds()), " Seconds");
    to_document(XMI, Spacing::line, "RVEDGL=", XMI.RVEDGL);
    to_document(XMI, Spacing::line, "Ncyclr=", walk.Ncyclr, " Ncyclc=", walk.Ncyclc);
}

}  // namespace xolner
