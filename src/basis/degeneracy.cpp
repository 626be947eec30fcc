#include "basis/degeneracy.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "basis/ratio_tests.hpp"
#include "core/vector_printers.hpp"
#include "messages/line_store.hpp"
#include "messages/random_numbers.hpp"
#include "model/model_vectors.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

double random_distance(Xolner_Model_Information& XMI) {
    return 1.0 + Xorand(XMI);
}

void trace_level(Xolner_Model_Information& XMI) {
    if (XMI.LODEGI <= 1) return;
    const int before = XMI.LKDGFR - 1;
    Xoppjl(XMI, XMI.DCOL, before, XMI.LJDEGI - before);
    Xopprl(XMI, XMI.DBND, before, XMI.LJDEGI - before);
}

// The list

/// Appends an entry, if there is room: a variable whose bounds are close together takes two.
void Xoaddg(Xolner_Model_Information& XMI, int variable, bool at_lower, bool exact) {
    if (XMI.LJDEGI >= XMI.DCOL.length()) return;
    const int entry = ++XMI.LJDEGI;
    XMI.DCOL(entry) = at_lower ? -variable : variable;
    XMI.DBND(entry) = exact ? 0.0 : random_distance(XMI);
    if (XMI.LODEGI > 1) {
        to_document(XMI, Spacing::line, "Xoaddg: Column", I(6, variable), " with min=", L(2, at_lower),
                    " becomes degen no", I(5, entry), " bound=", F(10, 7, XMI.DBND(entry)));
    }
}

/// The first entry of a variable, or 0.
int find_entry(const Xolner_Model_Information& XMI, int variable) {
    for (int entry = 1; entry <= XMI.LJDEGI; ++entry) {
        if (std::abs(XMI.DCOL(entry)) == variable) return entry;
    }
    return 0;
}

/// Passes the hole from level to level up to the end of the list, so that every other entry keeps its level.
void remove_entry(Xolner_Model_Information& XMI, int hole) {
    const auto fill_hole_from = [&](int entry) {
        XMI.DCOL(hole) = XMI.DCOL(entry);
        XMI.DBND(hole) = XMI.DBND(entry);
        hole = entry;
    };
    for (int level = 2; level <= XMI.LKDGLV; ++level) {
        if (XMI.DSTK(level) > hole) fill_hole_from(--XMI.DSTK(level));
    }
    fill_hole_from(XMI.LJDEGI--);
    if (XMI.LKDGLV >= 1) XMI.LKDGFR = XMI.DSTK(XMI.LKDGLV);
}

// The levels

void start_breaking(Xolner_Model_Information& XMI) {
    if (XMI.LODEGI > 0) to_document(XMI, Spacing::line, "Xodegn. Starting degeneracy breaking.");
    XMI.LJDEGI = 0;
    XMI.LKDGLV = 1;
    XMI.LKDGFR = 1;
    XMI.DSTK(1) = 1;
    for (int step = XMI.LKPPTR + 1; step <= XMI.LJNROW; ++step) {
        Xotsdg(XMI, XMI.CBTO(step), /*lookup=*/false, /*exact=*/false);
    }
    if (XMI.LJPHAS == Phase::newton) return;
    for (int k = 1; k <= XMI.LKNSUP; ++k) Xotsdg(XMI, XMI.RGFR(k), /*lookup=*/false, /*exact=*/true);
}

/// Moves the entries at distance zero to the end of the list, as a new level with new perturbations. Returns false
/// when the stack of levels is full.
bool open_level(Xolner_Model_Information& XMI) {
    int back = XMI.LJDEGI;
    for (int entry = XMI.LJDEGI; entry >= XMI.LKDGFR; --entry) {
        if (XMI.DBND(entry) > 0.0) continue;
        std::swap(XMI.DCOL(entry), XMI.DCOL(back));
        XMI.DBND(entry) = XMI.DBND(back);
        XMI.DBND(back--) = random_distance(XMI);
    }
    if (XMI.LKDGLV >= degeneracy_levels) return false;

    XMI.LKDGFR = back + 1;
    XMI.DSTK(++XMI.LKDGLV) = XMI.LKDGFR;
    if (XMI.LODEGI > 0) {
        to_document(XMI, Spacing::line, " Level", I(3, XMI.LKDGLV), " in Xodegn. Degenerate variables from",
                    I(5, XMI.LKDGFR), " to", I(5, XMI.LJDEGI));
        trace_level(XMI);
    }
    return true;
}

void close_level(Xolner_Model_Information& XMI) {
    for (int entry = XMI.LKDGFR; entry <= XMI.LJDEGI; ++entry) XMI.DBND(entry) = 0.0;
    XMI.LKDGFR = XMI.DSTK(--XMI.LKDGLV);
}

// The ratio test

void take_ordinary_step(Xolner_Model_Information& XMI) {
    Xomxsb(XMI, /*unit_step=*/false);
    if (XMI.failed()) return;
    if (XMI.LSDEGI && is_fixed(XMI, XMI.LJCLCR)) {
        --XMI.LKDEGI;
        if (XMI.LODEGI > 0) to_document(XMI, Spacing::line, "Fixed degenerate - LKDEGI reduced to", XMI.LKDEGI);
    }
}

double rate_towards_bound(const Xolner_Model_Information& XMI, int entry) {
    const int signed_variable = XMI.DCOL(entry);
    return signed_variable > 0 ? XMI.X2(signed_variable) : -XMI.X2(-signed_variable);
}

bool survives_full_step(const Xolner_Model_Information& XMI, int variable) {
    const double value = XMI.XSOL(variable) + XMI.X2(variable);
    return XMI.XMIN(variable) - XMI.CLMX(variable) <= value && value <= XMI.XMAX(variable) + XMI.CLMX(variable);
}

/// The ratio test on the perturbed distances of the current level. Sets RVTHMX and LJCLCR, and returns the critical
/// entry, or 0.
int find_critical_entry(Xolner_Model_Information& XMI, double min_pivot) {
    int critical = 0;
    XMI.LJCLCR = 0;
    XMI.LJINCR = 0;
    XMI.RVTHMX = XMI.RTMAXV / min_pivot;
    for (int entry = XMI.LKDGFR; entry <= XMI.LJDEGI; ++entry) {
        const int variable = std::abs(XMI.DCOL(entry));
        const double rate = rate_towards_bound(XMI, entry);
        if (!(rate > min_pivot)) continue;
        if (XMI.LJPHAS == Phase::newton && survives_full_step(XMI, variable)) continue;
        if (XMI.DBND(entry) < rate * XMI.RVTHMX) {
            XMI.RVTHMX = XMI.DBND(entry) / rate;
            XMI.LJCLCR = variable;
            critical = entry;
        }
    }
    if (XMI.LODEGI > 0) {
        const double slope = critical == 0 ? 0.0 : std::abs(XMI.X2(XMI.LJCLCR));
        to_document(XMI, Spacing::line, " Critical column=", I(5, XMI.LJCLCR), ", step=", E(18, 8, XMI.RVTHMX),
                    "      and slope=", E(18, 8, slope));
    }
    return critical;
}

void move_perturbed_point(Xolner_Model_Information& XMI, int critical) {
    for (int entry = XMI.LKDGFR; entry <= XMI.LJDEGI; ++entry) {
        XMI.DBND(entry) = std::max(0.0, XMI.DBND(entry) - rate_towards_bound(XMI, entry) * XMI.RVTHMX);
    }
    XMI.DBND(critical) = 0.0;
    if (XMI.LODEGI > 1) to_document(XMI, Spacing::line, " After pivoting:");
    trace_level(XMI);
}

/// The true step is zero: the critical variable goes onto its bound, and only the basis changes.
void finish_with_zero_step(Xolner_Model_Information& XMI, Reason reason) {
    XMI.RVBDCR = XMI.X2(XMI.LJCLCR) >= 0.0 ? XMI.XMAX(XMI.LJCLCR) : XMI.XMIN(XMI.LJCLCR);
    put_critical_on_bound(XMI);
    if (XMI.failed()) return;
    XMI.LSMXST = true;
    XMI.LSONWL = true;
    XMI.RVTHOP = 0.0;
    XMI.RVTHMX = 0.0;
    XMI.LBINVR = reason;
}

/// The vertex is degenerate at every level that the stack holds. A long run of degenerate steps is no fault of the
/// model or of the solver, so the ordinary ratio test takes this step, and the count starts again: the next run that
/// passes the limit perturbs the bounds afresh.
void start_over(Xolner_Model_Information& XMI) {
    XMI.LKDEGI = 0;
    if (XMI.LODEGI > 0) {
        to_document(XMI, Spacing::line, " Xodegn: all", I(3, degeneracy_levels), " levels are degenerate.");
        to_document(XMI, Spacing::line, " Xodegn: LKDEGI=", I(4, XMI.LKDEGI));
    }
    take_ordinary_step(XMI);
}

void take_perturbed_step(Xolner_Model_Information& XMI) {
    const double min_pivot = std::max(XMI.RTPIVA * XMI.RTMXUC, XMI.RTPIVM);
    if (XMI.LODEGI > 0) {
        to_document(XMI, Spacing::line, " In Xodegn. Degenerate variables from", I(5, XMI.LKDGFR), " to",
                    I(5, XMI.LJDEGI), " Min pivot=", E(15, 8, min_pivot));
        trace_level(XMI);
    }
    for (;;) {
        const int critical = find_critical_entry(XMI, min_pivot);
        if (critical == 0 && XMI.LKDGLV <= 1) {
            // The direction leaves the degenerate vertex.
            Xomxsb(XMI, /*unit_step=*/false);
            XMI.LSDEGI = false;
            return;
        }
        if (critical == 0) {
            close_level(XMI);
        } else if (XMI.RVTHMX > 0.0) {
            move_perturbed_point(XMI, critical);
            return finish_with_zero_step(XMI, Reason::replace_critical);
        } else if (!is_basic(XMI, XMI.LJCLCR)) {
            return finish_with_zero_step(XMI, Reason::invert);
        } else if (!open_level(XMI)) {
            return start_over(XMI);
        }
    }
}

}  // namespace

void Xodegn(Xolner_Model_Information& XMI) {
    ++XMI.LKDEGI;
    if (XMI.LODEGI > 0) to_document(XMI, Spacing::line, " Xodegn: LKDEGI=", I(4, XMI.LKDEGI));

    // A square system has no list.
    if (XMI.LKDEGI <= XMI.LFDEGI || !XMI.DCOL.defined()) return take_ordinary_step(XMI);
    if (XMI.LKDEGI - 1 == XMI.LFDEGI) start_breaking(XMI);
    take_perturbed_step(XMI);
}

void run_basic_ratio_test(Xolner_Model_Information& XMI, bool unit_step) {
    if (XMI.LSDEGI) {
        Xodegn(XMI);
    } else {
        Xomxsb(XMI, unit_step);
    }
}

void Xotsdg(Xolner_Model_Information& XMI, int variable, bool lookup, bool exact) {
    const double value = XMI.XSOL(variable);
    const double inner_lower = XMI.XMIN(variable) + XMI.CLMX(variable);
    const double inner_upper = XMI.XMAX(variable) - XMI.CLMX(variable);

    const int entry = lookup ? find_entry(XMI, variable) : 0;
    if (entry == 0) {
        if (value <= inner_lower) Xoaddg(XMI, variable, /*at_lower=*/true, exact);
        if (value >= inner_upper) Xoaddg(XMI, variable, /*at_lower=*/false, exact);
        return;
    }

    const bool left_bound = inner_lower < value && value < inner_upper;
    if (left_bound) remove_entry(XMI, entry);
    if (XMI.LODEGI > 0) {
        to_document(XMI, Spacing::line, "Xotsdg: Column", I(6, variable),
                    left_bound ? " removed from Dcol." : " is already in Dcol.");
    }
}

}  // namespace xolner
