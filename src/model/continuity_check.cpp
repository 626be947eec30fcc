/*
 * Samples one row at equally spaced values of one variable and decides whether the function, or
 * else its derivative, jumps between two of them. Xocont places the samples, evaluates them
 * through Debugger_Run::evaluate, and then works on the ten differences between neighbours: nearly
 * equal differences mean a smooth row. A jump is looked for first, and a kink only when there is
 * none, so a call reports one error at most. The row under test, its variable count and JCNM must
 * be set in the run beforehand, and the run's error count and heading flag are shared with the
 * derivative debugger.
 */
#include "model/continuity_check.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

// The kink search needs two intervals on each side of the one it skips, so fewer than five would
// leave it nothing to try. An even count makes the point itself the middle sample when no bound is
// near.
constexpr int intervals = 10;

// How many standard deviations of the other differences a jump of the function, or of its derivative, must exceed.
constexpr double jump_significance = 100.0;
constexpr double kink_significance = 1000.0;
/// A jump of the function must also be this many times the feasibility tolerance.
constexpr double least_jump_in_tolerances = 10.0;

/// The row's values g at equally spaced values t of the variable. Interval k runs from t[k - 1] to t[k].
struct Samples {
    std::array<double, intervals + 1> t{};
    std::array<double, intervals + 1> g{};
    double step = 0.0;

    double difference(int k) const { return g[k] - g[k - 1]; }

    double sum_of_differences(int first, int last) const {
        double sum = 0.0;
        for (int k = first; k <= last; ++k) sum += difference(k);
        return sum;
    }

    /// `total` plus the squared deviations of some differences from `mean`.
    double add_deviations(double total, int first, int last, double mean) const {
        // An empty range adds nothing, so a caller can leave out interval 1 or the last one
        // without a special case.
        for (int k = first; k <= last; ++k) total += square(difference(k) - mean);
        return total;
    }
};

// The interval counts from 1, as in Samples. The size is signed: a function that jumps up gives a
// positive size, but a derivative that rises gives a negative one, being left minus right.
struct Discontinuity {
    int interval;
    double size;
};

/// Five difference steps to either side of the point, as far as the bounds allow, in the caller's units.
Samples place_samples(const Debugger_Run& run, int column) {
    const Xolner_Model_Information& XMI = run.XMI;
    const double value = XMI.XSOL(column);
    // With no bound near, the spacing becomes one step of Xofdst: at a value of 200 the reach is
    // 1000 * Root_Epsilon and the step 200 * Root_Epsilon. At a bound only the inner half remains,
    // with half the spacing.
    const double reach = std::max(std::abs(value), 1.0) * XMI.Root_Epsilon * intervals * 0.5;
    const double low = std::max(value - reach, XMI.XMIN(column));
    const double high = std::min(value + reach, XMI.XMAX(column));

    Samples samples;
    samples.step = (high - low) / intervals;
    samples.t[0] = low;
    for (int k = 1; k < intervals; ++k) samples.t[k] = samples.t[k - 1] + samples.step;
    // Set directly, since the rounding of the repeated additions could put the last sample beyond
    // the upper bound.
    samples.t[intervals] = high;
    if (run.scaled) {
        for (double& t : samples.t) t *= XMI.CSCL(column);
        samples.step *= XMI.CSCL(column);
    }
    return samples;
}

// After a stop the remaining values stay 0, so the caller must test calls.stopped() before using
// them. The variable is put back in either case.
void evaluate_samples(Debugger_Run& run, int column, Samples& samples) {
    const double saved = run.x(column);
    for (int k = 0; k <= intervals && !run.calls.stopped(); ++k) {
        run.x(column) = samples.t[k];
        samples.g[k] = run.evaluate();
    }
    run.x(column) = saved;
}

/// A jump of the function: one difference that is far out of line with the nine others.
std::optional<Discontinuity> find_jump(const Samples& samples, double feasibility_tolerance) {
    const double sum = samples.sum_of_differences(1, intervals);
    std::optional<Discontinuity> best;
    double least_spread = 1e30;
    for (int k = 1; k <= intervals; ++k) {
        // Each interval in turn is left out of the mean. With nine differences of 1 and a fourth
        // of 5, leaving out the fourth gives mean (14 - 5) / 9 = 1, spread 0 and size 4; leaving
        // out another gives 13 / 9 and a large spread.
        const double mean = (sum - samples.difference(k)) / (intervals - 1);
        const double spread =
            samples.add_deviations(samples.add_deviations(0.0, 1, k - 1, mean), k + 1, intervals, mean);
        // If no spread is below the starting limit, or all are NaN, nothing is chosen and no jump
        // is found.
        if (spread < least_spread) {
            least_spread = spread;
            best = {k, samples.difference(k) - mean};
        }
    }
    const double sigma = std::sqrt(least_spread / (intervals - 2));
    // The tolerance term matters when the others fit perfectly: sigma is then 0, and rounding
    // alone would pass for a jump.
    const double threshold = std::max(jump_significance * sigma, least_jump_in_tolerances * feasibility_tolerance);
    if (best && std::abs(best->size) > threshold) return best;
    return std::nullopt;
}

/// A jump of the derivative: an interval with clearly different differences to its left and to its right.
std::optional<Discontinuity> find_kink(const Samples& samples) {
    std::optional<Discontinuity> best;
    double best_ratio = 1.0;
    double best_sigma = 0.0;
    // Interval k is left out because the kink may lie inside it, which gives it a difference
    // between the two slopes. For differences of -1 four times, 0.2, then 1 five times, k = 5
    // gives left -1, right 1 and sigma 0.
    for (int k = 3; k <= intervals - 2; ++k) {
        const double left = samples.sum_of_differences(1, k - 1) / (k - 1);
        const double right = samples.sum_of_differences(k + 1, intervals) / (intervals - k);
        const double spread =
            samples.add_deviations(samples.add_deviations(0.0, 1, k - 1, left), k + 1, intervals, right);
        const double sigma = std::sqrt(spread / (intervals - 2));
        if (std::abs(left - right) > sigma * best_ratio) {
            best_ratio = std::abs(left - right) / sigma;  // infinite for a perfect fit, which nothing then beats
            best_sigma = sigma;
            best = {k, left - right};
        }
    }
    if (best && std::abs(best->size) > kink_significance * best_sigma) {
        // Only here does the size change from a difference per interval to a change of slope,
        // using the step in the caller's units.
        return Discontinuity{best->interval, best->size / samples.step};
    }
    return std::nullopt;
}

void print_jump_samples(Xolner_Model_Information& XMI, const Samples& samples, int row, int column) {
    to_document(XMI, Spacing::blank_around, "Continuity test for variable", I(8, to_caller_base(XMI, column)),
                " in constraint", I(8, to_caller_base(XMI, row)));
    for (int k = 0; k <= intervals; ++k) {
        to_document(XMI, Spacing::line, "Obs.", I(3, k + 1), ": X=", E(20, 12, samples.t[k]),
                    " and G=", E(20, 12, samples.g[k]));
    }
    to_document(XMI, Spacing::line, " ");
}

void print_kink_samples(Xolner_Model_Information& XMI, const Samples& samples, int row, int column) {
    to_document(XMI, Spacing::blank_before, "Differentiability test for variable", I(8, to_caller_base(XMI, column)),
                " in constraint", I(8, to_caller_base(XMI, row)));
    to_document(XMI, Spacing::blank_before, "Obs.", I(3, 1), ": X=", E(20, 12, samples.t[0]),
                ", G=", E(20, 10, samples.g[0]));
    // DG stands beside the right end of its interval, so the first observation has none.
    for (int k = 1; k <= intervals; ++k) {
        to_document(XMI, Spacing::line, "Obs.", I(3, k + 1), ": X=", E(20, 12, samples.t[k]),
                    ", G=", E(20, 10, samples.g[k]), " and DG=", E(20, 12, samples.difference(k)));
    }
    to_document(XMI, Spacing::line, " ");
}

}  // namespace

// Returns 0 when the record has failed and no call is made, so a result counts only after the
// caller has tested for a stop.
double Debugger_Run::evaluate() {
    double value = 0.0;
    Xomflu(XMI);
    if (!XMI.failed()) calls.value(row, value, XMI.JCNM.data(), column_count);
    return value;
}

// The flag does more than prevent a second heading: check_continuity tests no further variables
// once it is set.
void Debugger_Run::send_heading() {
    if (!heading_sent) Xonmsg(XMI, Message::debugger_significant_errors, Delivery::document_flushed);
    heading_sent = true;
}

bool Xocont(Debugger_Run& run, int column, int position) {
    Xolner_Model_Information& XMI = run.XMI;
    Samples samples = place_samples(run, column);
    evaluate_samples(run, column, samples);
    // Samples not reached hold 0 and could look like a jump.
    if (run.calls.stopped()) return false;

    const auto report = [&](const Discontinuity& found, std::string_view text, Message size_message) {
        run.send_heading();
        Xoerel(XMI, column, run.row, position, text);
        // A failure while reporting also gives false, with the error not counted, so false alone
        // does not show that the row is smooth.
        if (XMI.failed()) return false;
        Xonmsg(XMI, size_message, Delivery::document_flushed, {.P1 = found.size});
        Xonmsg(XMI, Message::jump_interval, Delivery::document_flushed,
               {.P1 = samples.t[found.interval - 1], .P2 = samples.t[found.interval]});
        ++run.errors;
        return true;
    };
    if (const auto jump = find_jump(samples, XMI.RTNWMI)) {
        print_jump_samples(XMI, samples, run.row, column);
        return report(*jump, "The function is not continuous.", Message::function_jump);
    }
    if (const auto kink = find_kink(samples)) {
        print_kink_samples(XMI, samples, run.row, column);
        return report(*kink, "The derivative is not continuous.", Message::derivative_jump);
    }
    return false;
}

}  // namespace xolner
