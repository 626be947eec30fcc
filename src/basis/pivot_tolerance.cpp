/*
 * Adapts the relative pivot tolerance RTPIIR to the growth RTUMAX and to RTPIVI. Large growth or a
 * small RTPIVI doubles it at once, while favourable figures, or two particular values of LBINVR,
 * halve it only when the countdown LKPVCT runs out. A result of true asks the caller to repeat the
 * inversion with the raised tolerance.
 */
#include "basis/pivot_tolerance.hpp"

#include <algorithm>
#include <utility>

#include "lu/bump_factorization.hpp"
#include "messages/line_store.hpp"

namespace xolner {
namespace {

constexpr int inversions_between_decreases = 25;

// Growth of U, in units of the largest Jacobian element.
constexpr double small_growth = 1e3;
constexpr double large_growth = 1e7;
constexpr double unusable_growth = 1e15;

/// Returns whether the inversion must be repeated.
bool raise_tolerance(Xolner_Model_Information& XMI, bool factors_usable, const char* announcement) {
    const double old = std::exchange(XMI.RTPIIR, std::min(2.0 * XMI.RTPIIR, largest_relative_tolerance));
    if (XMI.RTPIIR != old && XMI.LOINVL > 0) to_document(XMI, Spacing::line, announcement, E(12, 4, XMI.RTPIIR));
    XMI.LKPVCT = inversions_between_decreases;
    // At the ceiling a repeat would run with the same tolerance, so none is requested even for
    // unusable factors.
    if (old >= largest_relative_tolerance) return false;
    if (factors_usable) {
        // Usable factors are kept, and LKNUPD is set to its limit LFNUPD instead of repeating the
        // inversion.
        XMI.LKNUPD = XMI.LFNUPD;
        return false;
    }
    if (XMI.LOINVL > 0) to_document(XMI, Spacing::line, "Restarting inversion with new tolerance.");
    return true;
}

/// Counts one more inversion towards a decrease. Returns whether RTPIIR has changed.
bool lower_tolerance_when_due(Xolner_Model_Information& XMI) {
    // From 25, the first 24 calls only count; the next one halves RTPIIR, but not below RTPIVR,
    // and starts again.
    XMI.LKPVCT = std::max(XMI.LKPVCT - 1, 0);
    if (XMI.LKPVCT > 0) return false;
    XMI.LKPVCT = inversions_between_decreases;
    const double old = std::exchange(XMI.RTPIIR, std::max(0.5 * XMI.RTPIIR, XMI.RTPIVR));
    return XMI.RTPIIR != old;
}

}  // namespace

bool raise_tolerance_for_growth(Xolner_Model_Information& XMI) {
    return raise_tolerance(XMI, XMI.RTUMAX <= unusable_growth * XMI.RVJACM,
                           "RTUMAX large. Relative pivot tolerance increased to");
}

bool adapt_pivot_tolerance(Xolner_Model_Information& XMI) {
    // With RVJACM at 10, growth above 1e8 raises the tolerance, and above 1e16 the factors also
    // count as unusable.
    if (XMI.RTUMAX > large_growth * XMI.RVJACM) return raise_tolerance_for_growth(XMI);
    // Tested after growth, so one call raises the tolerance at most once.
    if (XMI.RTPIVI < XMI.Root_Epsilon) {
        return raise_tolerance(XMI, XMI.RTPIVI >= 10.0 * XMI.RTPIVA,
                               "RTPIVI small. Relative pivot tolerance increased to");
    }

    if (XMI.RTUMAX < small_growth * XMI.RVJACM && XMI.RTPIVI > 100.0 * XMI.Root_Epsilon) {
        if (lower_tolerance_when_due(XMI) && XMI.LOINVL > 0) {
            to_document(XMI, Spacing::line, "RTUMAX small. Relative pivot tolerance decreased to",
                        E(12, 4, XMI.RTPIIR));
        }
    } else if (XMI.LBINVR == Reason::replace_or_propose || XMI.LBINVR == Reason::propose_exchange) {
        if (lower_tolerance_when_due(XMI) && XMI.LOINVL > 0) {
            to_document(XMI, Spacing::line, "Many inversions with Lbinvr=8 and/15.");
            to_document(XMI, Spacing::line, "Pivots Large. Relative pivot tolerance decreased to",
                        E(12, 4, XMI.RTPIIR));
        }
    }
    return false;
}

}  // namespace xolner
