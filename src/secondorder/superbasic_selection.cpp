#include "secondorder/superbasic_selection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "basis/column_norms.hpp"
#include "basis/free_list.hpp"
#include "core/vector_printers.hpp"
#include "messages/line_store.hpp"
#include "model/bound_placement.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/reduced_hessian.hpp"
#include "secondorder/superbasic_direction.hpp"
#include "secondorder/superbasic_removal.hpp"

namespace xolner {
namespace {

constexpr int max_selection_passes = 100;

void give_up_hessian_mode(Xolner_Model_Information& XMI) {
    if (XMI.LORHES > 0 || XMI.LOXLNR > 0) {
        to_document(XMI, Spacing::line, " Switch from quasi Newton to steepest descent in Xosuin.");
    }
    if (!XMI.LSINSL && !XMI.LSTGRN) {
        XMI.RVLMDO = XMI.RVDOBM;
        XMI.LFSLPI = XMI.LFSLPN;
        XMI.LSSLPN = true;
        XMI.RVLIDO = 0.0;
    }
    XMI.LMSMOD = Mode::steepest_descent;
    if (!XMI.LSNEWB) {
        XMI.LKMIDL = XMI.LFMIDL;
        XMI.LKMXST = 0;
    }
}

void dissolve_superbasic_set(Xolner_Model_Information& XMI) {
    for (int k = XMI.LKNSUP; k >= 1; --k) {
        const int variable = XMI.RGFR(k);
        if (is_fixed(XMI, variable)) Xosbrm(XMI, k);
    }
    XMI.LKNSUP = 0;
}

bool is_relaxed_slack(const Xolner_Model_Information& XMI, int variable) {
    return XMI.LKNINF > 0 && is_slack(XMI, variable) && XMI.IFSL(variable - XMI.LJNSTR) != 0;
}

/// A free variable that stands within its tolerance of a bound, at a position of the free list.
struct Snap {
    int position;
    double value;
    double bound;
};

void trace_snap(Xolner_Model_Information& XMI, const Snap& snap, bool stays) {
    const int variable = XMI.RGFR(snap.position);
    if (stays) {
        to_document(XMI, Spacing::line, "Xosuin: Icol=", variable, " stays at ", snap.value,
                    ". The functions are undefined at the bound.");
        return;
    }
    const bool lower = snap.bound == XMI.XMIN(variable);
    const double gradient = XMI.RGRA(snap.position);
    to_document(XMI, Spacing::line, "Xosuin: irg=", snap.position, " Icol=", variable);
    to_document(XMI, Spacing::line, lower ? "Xmin=" : "Xmax=", snap.bound, " Clmx=", XMI.CLMX(variable));
    to_document(XMI, Spacing::line, "Xsol=", snap.value, lower ? " Adjusted to Min" : " Adjusted to Max");
    to_document(XMI, Spacing::line, "Rgra=", gradient, " Error=", std::abs(gradient * (snap.value - snap.bound)));
}

/// Puts the free variables that stand within their tolerance of a bound on it, where their rows are defined there. A
/// relaxed slack stays where it is.
void snap_to_bounds(Xolner_Model_Information& XMI) {
    std::vector<Snap> snaps;
    std::vector<Bound_Placement> placements;
    for (int k = 1; k <= XMI.LKNNFX; ++k) {
        const int variable = XMI.RGFR(k);
        if (is_on_bound(XMI, variable) || is_relaxed_slack(XMI, variable)) continue;
        if (const auto bound = bound_within_tolerance(XMI, variable)) {
            snaps.push_back({k, XMI.XSOL(variable), *bound});
            placements.push_back({variable, *bound});
        }
    }
    const std::vector<int> kept = put_on_bounds_where_defined(XMI, placements);
    if (XMI.failed()) return;
    if (kept.size() < snaps.size()) XMI.LSGRES = false;
    if (XMI.LORHES > 1) {
        for (const Snap& snap : snaps) trace_snap(XMI, snap, std::ranges::binary_search(kept, XMI.RGFR(snap.position)));
    }
}

/// Snaps the variables near a bound, and then computes the missing norms of the others. Makes superbasic, in the order
/// of the free list, every variable that lies off its bounds. Returns how many norms it computed.
///
/// This is one pass where it could be two, one for the norms and one for the new set: a variable is moved only into a
/// position that the pass has left behind, so each position is seen as it stood, and the norms are computed in the
/// same order.
int snap_weigh_and_choose(Xolner_Model_Information& XMI) {
    snap_to_bounds(XMI);
    if (XMI.failed()) return 0;
    int norms_computed = 0;
    XMI.RVRGWM = 0.0;
    for (int k = 1; k <= XMI.LKNNFX; ++k) {
        const int variable = XMI.RGFR(k);
        if (is_on_bound(XMI, variable)) continue;  // most of them, and those just snapped
        if (!is_relaxed_slack(XMI, variable)) {
            if (!is_known_norm(XMI.ANRM(variable))) {
                XMI.ANRM(variable) = Xoancp(XMI, variable, /*work_is_clear=*/norms_computed > 0);
                ++norms_computed;
            }
            XMI.RVRGWM = std::max(XMI.RVRGWM, std::abs(XMI.RGRA(k)) / std::sqrt(XMI.ANRM(variable)));
        }
        if (!is_on_bound(XMI, variable)) swap_free_entries(XMI, k, ++XMI.LKNSUP);
    }
    return norms_computed;
}

/// The extreme measures of the undecided positions, and the largest finite one: a measure from an overflowed reduced
/// gradient is infinite. The smallest starts at infinity: measures above any finite start are met where reduced
/// gradients grow large.
struct Measure_Range {
    double smallest = std::numeric_limits<double>::infinity();
    double largest = 0.0;
    double largest_finite = 0.0;

    void add(double measure) {
        smallest = std::min(smallest, measure);
        largest = std::max(largest, measure);
        if (std::isfinite(measure)) largest_finite = std::max(largest_finite, measure);
    }

    /// The value that splits the undecided measures, which are not nearly equal: the geometric mean of the extremes,
    /// or half the largest where the smallest is 0. Where their product overflows or underflows, the mean is taken
    /// from their roots; infinite measures are set apart from the largest finite one.
    double split() const {
        if (std::isinf(largest)) return largest_finite;
        if (smallest == 0.0) return 0.5 * largest;
        const double mean = std::sqrt(smallest * largest);
        if (mean > smallest && mean < largest) return mean;
        return std::sqrt(smallest) * std::sqrt(largest);
    }
};

/// Moves the LFNSUP superbasics with the largest scaled reduced gradients to the front, and makes them the set. This is
/// a selection and not a sort: each pass splits the undecided ones at the geometric mean of their extreme measures.
void keep_strongest_superbasics(Xolner_Model_Information& XMI) {
    const bool tracing = XMI.LORHES > 0;
    if (tracing) {
        to_document(XMI, Spacing::line, "Too many superbasics selected. LKNSUP=", XMI.LKNSUP, " LFNSUP=", XMI.LFNSUP);
        to_document(XMI, Spacing::line, "RVRGWM=", XMI.RVRGWM);
    }
    const auto measure = [&](int k) { return square(XMI.RGRA(k)) / XMI.ANRM(XMI.RGFR(k)); };
    const auto keep_first = [&] {
        if (tracing) to_document(XMI, Spacing::line, "Close enough - skip.");
        XMI.LKNSUP = XMI.LFNSUP;
    };

    int last_kept = 0;
    int first_cut = XMI.LKNSUP + 1;
    for (int pass = 1; pass <= max_selection_passes; ++pass) {
        Measure_Range range;
        for (int k = last_kept + 1; k < first_cut; ++k) range.add(measure(k));
        if (tracing) to_document(XMI, Spacing::line, "Slimit=", range.smallest, " Llimit=", range.largest);
        if (range.largest * 0.99 <= range.smallest || range.largest < 0.1 * XMI.RTREDI) return keep_first();

        const double split = range.split();
        if (tracing) {
            to_document(XMI, Spacing::line, "Testing with Limit=", split, " Largok=", last_kept, " Smalok=", first_cut);
        }
        int first_small = first_cut;
        for (int k = last_kept + 1; k < first_small;) {
            if (measure(k) > split) {
                ++k;
            } else {
                swap_free_entries(XMI, k, --first_small);
            }
        }
        const int last_large = first_small - 1;
        if (tracing) {
            to_document(XMI, Spacing::line, "Largel=", last_large, " smalll=", first_small, " LFNSUP=", XMI.LFNSUP);
        }

        if (last_large == XMI.LFNSUP) {
            XMI.LKNSUP = XMI.LFNSUP;
            return;
        }
        // A split that leaves every undecided measure on one side decides nothing, and the next pass would repeat it.
        if (last_large == last_kept || first_small == first_cut) return keep_first();
        if (last_large < XMI.LFNSUP) {
            last_kept = last_large;
        } else {
            first_cut = first_small;
        }
    }
    // Half the largest measure decides one position a pass where the measures fall geometrically towards zeros, as
    // the reduced gradients along a chain of rows do, so the passes can run out. The positions kept by then are the
    // strongest, and the undecided ones follow them.
    if (tracing) to_document(XMI, Spacing::line, "Count=", max_selection_passes + 1, " is too large.");
    keep_first();
}

void trace_initial_set(Xolner_Model_Information& XMI, int norms_computed) {
    if (XMI.LSANRM && XMI.LOANRM > 0) to_document(XMI, Spacing::line, "Xosuin: Xoancp calls:", norms_computed);
    if (XMI.LORHES > 0) {
        to_document(XMI, Spacing::line, " Variables initially chosen as superbasics:", I(6, XMI.LKNSUP));
    }
    if (XMI.LORHES > 1) Xopsjl(XMI, XMI.RGFR, XMI.LKNSUP);
}

void trace_first_direction(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, "LJRAGE reset to 0");
    to_document(XMI, Spacing::line, " Length**2 of Dir=", E(20, 10, XMI.RVDRSQ));
    to_document(XMI, Spacing::line, "        max. Rgra=", E(20, 10, XMI.RVRGRM));
    to_document(XMI, Spacing::line, "   max. Rgra/Anrm=", E(20, 10, XMI.RVRGWM));
    to_document(XMI, Spacing::line, "        and Slope=", E(20, 10, XMI.RVSLOP));
    if (XMI.LORHES > 1) {
        Xopsrl(XMI, XMI.DIR, XMI.LKNSUP);
        Xopsrl(XMI, XMI.RGRA, XMI.LKNSUP);
    }
}

}  // namespace

double Xosuin(Xolner_Model_Information& XMI) {
    constexpr double condition_of_identity = 1.0;
    if (has_hessian_factor(XMI)) give_up_hessian_mode(XMI);
    XMI.RVHSSM = XMI.RVHSSC = 1.0;

    dissolve_superbasic_set(XMI);
    const int norms_computed = snap_weigh_and_choose(XMI);
    if (XMI.failed()) return condition_of_identity;
    trace_initial_set(XMI, norms_computed);
    if (XMI.No_Second_Derivatives && XMI.LKNSUP > XMI.LFNSUP) {
        keep_strongest_superbasics(XMI);
        if (XMI.failed()) return condition_of_identity;
    }

    XMI.RVRGRF = XMI.RVRGRM;
    XMI.RVHSGM = 1.0;
    XMI.LKHSMX = 1;
    form_steepest_descent(XMI);
    if (XMI.LKNSUP > 0) {
        XMI.LJRAGE = 0;
        if (XMI.LORHES > 0) trace_first_direction(XMI);
    }
    return condition_of_identity;
}

}  // namespace xolner
