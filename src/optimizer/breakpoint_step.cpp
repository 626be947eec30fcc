#include "optimizer/breakpoint_step.hpp"

#include <algorithm>
#include <cmath>

#include "core/vector_stack.hpp"
#include "feasibility/breakpoint_queues.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

/// Writes a line to the document for each fault in the heap of the rows' breakpoints.
void report_heap_faults(Xolner_Model_Information& XMI) {
    for (int child = 2; child <= XMI.LKTHER; ++child) {
        if (XMI.THER(child) < XMI.THER(child / 2)) {
            to_document(XMI, Spacing::line, "Ther: Error with", child / 2, " and", child);
        }
    }
    for (int place = 1; place <= XMI.LKTHER; ++place) {
        const int row = XMI.CRIR(place);
        if (row < 1 || row > XMI.LJNROW) {
            to_document(XMI, Spacing::line, "Crir error. I=", place, " Crir=", row);
        } else if (XMI.HLP1(row) != place) {
            to_document(XMI, Spacing::line, "Hlp1 error. I=", place, " crir=", row, " hlp1=", XMI.HLP1(row));
        }
    }
    for (int k = 1; k <= XMI.LKTHER; ++k) {
        const int row = XMI.RNTO(XMI.LKPPTR + k);
        const int place = XMI.HLP1(row);
        if (place < 1 || place > XMI.LKTHER) {
            to_document(XMI, Spacing::line, "hlp1(2) error. Indx=", k, " Irow=", row, " hlp1=", place);
        } else if (XMI.CRIR(place) != row) {
            to_document(XMI, Spacing::line, "hlp1(3) error. Indx=", k, " Irow=", row, " hlp1=", place,
                        " Crir=", XMI.CRIR(place));
        }
    }
}

/// Near the current step t the residual of row i is GBAS(i) + t DGRS(i), and has the sign GSGN(i). The steps at which
/// variables stop are in THEC, with their basis positions in CRIC.
class Breakpoint_Walk {
public:
    /// LKTHER must be the number of core rows.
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
        for (const int e : column_elements(XMI, column)) {
            if (XMI.ROTN(XMI.RNUM(e)) > XMI.LKPPTR) action(XMI.RNUM(e), XMI.JACE(e));
        }
    }

    Xolner_Model_Information& XMI;
    Row_Breakpoint_Heap rows_;
    double slope_ = 0.0;               // of the merit
    double critical_direction_ = 0.0;  // the critical variable's entry of X2
    bool critical_from_walk_ = false;  // as opposed to one that was held from the start
    int next_column_ = 1;              // the first entry of THEC that has not been passed
};

void Breakpoint_Walk::run() {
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
        const double x = XMI.XSOL(j);
        const double d = XMI.X2(j);
        if (!(x == XMI.XMIN(j) && x + d < x) && !(x == XMI.XMAX(j) && x + d > x)) continue;
        ++held;
        for_each_element(j, [&](int row, double element) { XMI.DGRS(row) -= element * d; });
        offer_as_critical(XMI.ROTN(basic_row), x);
        XMI.X2(j) = 0.0;
    }
    if (XMI.LOSTPM <= 0) return;
    to_document(XMI, Spacing::line, "Xomxs1: Number of variables exceeding bounds immediately", held);
    if (XMI.LJINCR != 0) {
        to_document(XMI, Spacing::line, "Dxmax=", std::abs(critical_direction_), " in column", XMI.CBTO(XMI.LJINCR));
    }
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
        slope += slope_of_magnitude(XMI.GBAS(row), XMI.DGRS(row));
    }
    return slope;
}

void Breakpoint_Walk::list_column_breakpoints() {
    XMI.LKTHEC = 0;
    for (int k = 1; k <= XMI.LKNSOL; ++k) {
        const int row = XMI.HLP1(k);
        const int j = XMI.RWCL(row);
        const double x = XMI.XSOL(j);
        const double d = XMI.X2(j);
        const bool below = x + d < XMI.XMIN(j);
        if (!below && !(x + d > XMI.XMAX(j))) continue;
        ++XMI.LKTHEC;
        XMI.THEC(XMI.LKTHEC) = ((below ? XMI.XMIN(j) : XMI.XMAX(j)) - x) / d;
        XMI.CRIC(XMI.LKTHEC) = XMI.ROTN(row);
    }
    sort_column_breakpoints(XMI, Ties::stay);
}

void Breakpoint_Walk::list_row_breakpoints() {
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const int row = XMI.RNTO(k);
        XMI.GSGN(row) = sign_of(XMI.GBAS(row));
        rows_.add(row, row_breakpoint(row));
    }
    rows_.build(Ties::stay);
}

double Breakpoint_Walk::row_breakpoint(int row) const {
    const bool changes_sign = XMI.GSGN(row) * (XMI.GBAS(row) + XMI.DGRS(row)) < 0.0;
    return changes_sign ? -XMI.GBAS(row) / XMI.DGRS(row) : Row_Breakpoint_Heap::never;
}

void Breakpoint_Walk::walk() {
    XMI.RVEDGL = XMI.RVTHMX = 0.0;
    do {
        report_heap_faults(XMI);
        const bool columns_left = next_column_ <= XMI.LKTHEC;
        const double column_step = columns_left ? XMI.THEC(next_column_) : 1.0;
        const bool row_is_next = rows_.first_step() < column_step;
        const double step = row_is_next ? rows_.first_step() : column_step;
        XMI.RVEDGL += (step - XMI.RVTHMX) * slope_;
        XMI.RVTHMX = step;

        if (row_is_next) {
            pass_row_breakpoint();
        } else if (columns_left) {
            pass_column_breakpoints();
        } else {
            return take_full_step();
        }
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

    // Each touched row is keyed once, after all the tied columns have bent it. A row in several of them is met more
    // than once, so every key is set before any residual without a sign takes the sign of its new rate: such a row
    // keeps the key "never" however many of the tied columns it lies in.
    for (int k = first; k < next_column_; ++k) {
        for_each_element(XMI.CBTO(XMI.CRIC(k)), [&](int row, double) { rows_.change_step(row, row_breakpoint(row)); });
    }
    for (int k = first; k < next_column_; ++k) {
        for_each_element(XMI.CBTO(XMI.CRIC(k)), [&](int row, double) {
            if (XMI.GSGN(row) == 0.0) XMI.GSGN(row) = sign_of(XMI.DGRS(row));
        });
    }
}

/// Bends the residual of a row at the current step.
void Breakpoint_Walk::change_rate(int row, double change) {
    const double sign = XMI.GSGN(row);
    const double old_rate = XMI.DGRS(row);
    const double rate = old_rate + change;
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
    const int row = rows_.first_row();
    XMI.GSGN(row) = -XMI.GSGN(row);
    slope_ += 2.0 * std::abs(XMI.DGRS(row));
    rows_.change_step(row, Row_Breakpoint_Heap::never);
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
    define_breakpoint_vectors(XMI, temporaries);
    if (!XMI.LSSPAC || XMI.failed()) return;

    XMI.LKTHER = XMI.LJNROW - XMI.LKPPTR;
    Breakpoint_Walk walk(XMI);
    walk.run();

    if (XMI.LOSTPM <= 0) return;
    to_document(XMI, Spacing::line, "Leaving Xomxs1. Step=", XMI.RVTHMX, " LJCLCR=", XMI.LJCLCR);
    stopwatch.report("Time in Xomxs1:");
    to_document(XMI, Spacing::line, "RVEDGL=", XMI.RVEDGL);
    to_document(XMI, Spacing::line, "Ncyclr=", walk.Ncyclr, " Ncyclc=", walk.Ncyclc);
}

}  // namespace xolner
