#include "feasibility/presolve_row_choice.hpp"

#include <algorithm>
#include <cmath>

#include "feasibility/breakpoint_queues.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

/// The change in the element's variable that removes its row's residual, or 0 when the pivot is too small.
double newton_change(const Xolner_Model_Information& XMI, int element) {
    const double pivot = XMI.JACE(element);
    return std::abs(pivot) > XMI.RTPIVA ? -XMI.GRES(XMI.RNUM(element)) / pivot : 0.0;
}

/// The sum of the absolute residuals has a kink at each Newton change, where its slope rises by twice the pivot. HLP2
/// lists `count` elements in the order of these changes, and `slope` holds to the right of 0. Returns the place of the
/// kink at which the slope changes sign; a kink of at most `negligible` is passed over.
int weighted_median(const Xolner_Model_Information& XMI, int count, double slope, double negligible) {
    const auto weight = [&](int place) { return 2.0 * std::abs(XMI.JACE(XMI.HLP2(place))); };
    int place = 1;
    while (place <= count && !(newton_change(XMI, XMI.HLP2(place)) > 0.0)) ++place;

    if (slope <= 0.0) {
        while (place < count && (weight(place) <= negligible || slope + weight(place) < 0.0)) slope += weight(place++);
        return std::min(place, count);
    }
    while (place > 1) {
        slope -= weight(--place);
        if (weight(place) > negligible && slope <= 0.0) break;
    }
    return place;
}

/// How well a row serves as a spike, best first. A variable counts as initialised when the modeller has given it a
/// value other than the default, and the crash tries to keep such values.
enum class Quality {
    satisfied_several_initialised = 1,
    violated_one_default = 2,  // a single variable at its default can satisfy the row within its bounds
    satisfied_one_initialised = 3,
    violated_several_default = 4,
    satisfied_none_initialised = 5,
    violated_no_default = 6,
    none = 10,
};

struct Spike {
    Quality quality = Quality::none;
    int column = 0;
};

/// The heaviest of the elements that were offered.
struct Heaviest {
    int offers = 0;
    int column = 0;
    double weight = 0.0;

    void offer(int candidate, double candidate_weight) {
        ++offers;
        if (candidate_weight <= weight) return;
        column = candidate;
        weight = candidate_weight;
    }
};

double element_weight(const Xolner_Model_Information& XMI, int element) {
    return std::abs(XMI.JACE(element)) * (is_nonlinear_element(XMI, element) ? double{0.1f} : 1.0);
}

bool at_default(const Xolner_Model_Information& XMI, int column) {
    return XMI.XSOL(column) == project(0.0, XMI.XMIN(column), XMI.XMAX(column));
}

bool within_bounds(const Xolner_Model_Information& XMI, int column, double value) {
    return XMI.XMIN(column) <= value && value <= XMI.XMAX(column);
}

/// The variable that can take the largest part of its Newton step, and the heavier of two that can take the same.
Spike spike_with_longest_step(const Xolner_Model_Information& XMI, int row) {
    Spike spike;
    double best_fraction = 0.0;
    double best_weight = 0.0;
    for (int element = XMI.STRW(row); element > 0; element = XMI.RLNK(element)) {
        if (std::abs(XMI.JACE(element)) < XMI.RTPIVA) continue;
        const int column = XMI.CNUM(element);
        const double decrease = XMI.GRES(row) / XMI.JACE(element);
        const double bound = decrease > 0.0 ? XMI.XMIN(column) : XMI.XMAX(column);
        const double fraction =
            within_bounds(XMI, column, XMI.XSOL(column) - decrease) ? 1.0 : (XMI.XSOL(column) - bound) / decrease;
        const double weight = element_weight(XMI, element);
        if (fraction > best_fraction || (fraction == best_fraction && weight > best_weight)) {
            spike = {Quality::violated_no_default, column};
            best_fraction = fraction;
            best_weight = weight;
        }
    }
    return spike;
}

// These two do not look for what cannot be better than `to_beat`.

Spike rate_violated_row(const Xolner_Model_Information& XMI, int row, Quality to_beat) {
    if (to_beat <= Quality::violated_one_default) return {};
    Heaviest best;
    for (int element = XMI.STRW(row); element > 0; element = XMI.RLNK(element)) {
        const int column = XMI.CNUM(element);
        if (at_default(XMI, column) && std::abs(XMI.JACE(element)) >= XMI.RTPIVA &&
            within_bounds(XMI, column, XMI.XSOL(column) - XMI.GRES(row) / XMI.JACE(element))) {
            best.offer(column, element_weight(XMI, element));
        }
    }
    if (best.offers >= 2) return {Quality::violated_several_default, best.column};
    if (best.offers == 1) return {Quality::violated_one_default, best.column};
    return to_beat > Quality::violated_no_default ? spike_with_longest_step(XMI, row) : Spike{};
}

Spike rate_satisfied_row(const Xolner_Model_Information& XMI, int row, Quality to_beat) {
    Heaviest best;
    for (int element = XMI.STRW(row); element > 0; element = XMI.RLNK(element)) {
        const int column = XMI.CNUM(element);
        const double weight = element_weight(XMI, element);
        if (!is_slack(XMI, column) && !at_default(XMI, column) && weight >= XMI.RTPIVA) best.offer(column, weight);
    }
    if (best.offers >= 2) return {Quality::satisfied_several_initialised, best.column};
    if (best.offers == 1) return {Quality::satisfied_one_initialised, best.column};
    if (to_beat <= Quality::satisfied_none_initialised) return {};

    for (int element = XMI.STRW(row); element > 0; element = XMI.RLNK(element)) {
        best.offer(XMI.CNUM(element), element_weight(XMI, element));
    }
    return best.column != 0 ? Spike{Quality::satisfied_none_initialised, best.column} : Spike{};
}

}  // namespace

int Xospiv(Xolner_Model_Information& XMI, int column, int row, bool linear_only) {
    int singleton_rows = 0;
    int count = 0;
    double largest = 0.0;
    double slope = 0.0;
    for (const int element : column_elements(XMI, column)) {
        if (XMI.RCNT(XMI.RNUM(element)) != 1) continue;
        ++singleton_rows;
        if (linear_only && is_nonlinear_element(XMI, element)) continue;

        const double pivot = XMI.JACE(element);
        const double residual = XMI.GRES(XMI.RNUM(element));
        XMI.HLP2(++count) = element;
        largest = std::max(largest, std::abs(pivot));
        slope += slope_of_magnitude(residual, pivot);
    }
    if (singleton_rows == 1) return row;
    if (largest <= XMI.RTPIVA) {
        if (XMI.LOTRIA > 0) to_document(XMI, Spacing::line, " NO GOOD PIVOT. PIVMAX=", largest);
        return 0;
    }

    std::stable_sort(XMI.HLP2.data(), XMI.HLP2.data() + count,
                     [&](int first, int second) { return newton_change(XMI, first) < newton_change(XMI, second); });
    const double negligible = std::max(double{0.01f} * largest, XMI.RTPIVA);
    return XMI.RNUM(XMI.HLP2(weighted_median(XMI, count, slope, negligible)));
}

void Xosrow(Xolner_Model_Information& XMI, Presolve_Structure& structure) {
    int spike_row = structure.first_row();
    const int count = XMI.RCNT(spike_row);
    if (XMI.LOTRIA > 1) {
        to_document(XMI, Spacing::line, "In Xosrow: Min row count=", count, " from", structure.begin(count), " to",
                    structure.end(count) - 1);
    }
    structure.evaluate_marked_rows(count, count);
    if (XMI.failed()) return;

    Spike best;
    for (int place = structure.begin(count); place < structure.end(count); ++place) {
        const int row = XMI.PROW(place);
        const Spike spike = std::abs(XMI.GRES(row)) > XMI.RTNWMA ? rate_violated_row(XMI, row, best.quality)
                                                                 : rate_satisfied_row(XMI, row, best.quality);
        if (spike.quality < best.quality) {
            best = spike;
            spike_row = row;
        }
        if (best.quality == Quality::satisfied_several_initialised) break;
    }

    if (XMI.LOTRIA > 0) {
        to_document(XMI, Spacing::line, "Spike row", spike_row, " and column", best.column,
                    " selected. Residual=", std::abs(XMI.GRES(spike_row)), " Qual=", best.quality);
    }
    structure.Xormrw(spike_row, best.column);
}

}  // namespace xolner
