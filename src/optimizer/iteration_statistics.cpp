/*
 * Prints a block of lines on one iteration from values that the line search and the main loop have
 * left in the record. The codes for phase, mode and line search class become words through one
 * table lookup. Line_Searcher::run clears the step and the counters when it starts, so the block
 * has to be written before the next search.
 */
#include "optimizer/iteration_statistics.hpp"

#include <cstdint>
#include <string_view>

#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "optimizer/objective_phase.hpp"

namespace xolner {
namespace {

// Each by its code, from 1.
constexpr std::string_view phase_names[] = {"Infeasible", "Feasible"};
constexpr std::string_view mode_names[] = {"FFS", "SLP", "Steepest Descend", "Quasi Newton", "SQP"};
constexpr std::string_view class_names[] = {
    "Good - Bounded",
    "Good - Curved",
    "Slow - Slow Newton",
    "Slow - Bounded Basic",
    "Slow - No Convergence",
    "No Progress - Degenerate",
    "No Progress - Bad Objective",
    "No Progress - Bounded Basic",
    "No Progress - No Convergence",
};

template <std::size_t count, class Code>
std::string_view name_of(const std::string_view (&names)[count], Code code) {
    // A code of 0 wraps round to the largest std::size_t, so the single comparison below catches
    // codes under and over the range, and both print as an empty name.
    const auto index = static_cast<std::size_t>(code) - 1;
    return index < count ? names[index] : "";
}

}  // namespace

void Xoitst(Xolner_Model_Information& XMI) {
    // The sum is formed in 64 bits because three large int settings could overflow an int.
    if (std::int64_t{XMI.LOSTAT} + XMI.LOXLNR + XMI.LORHES <= 0) return;
    const auto write = [&XMI](const auto&... items) { to_document(XMI, Spacing::line, items...); };

    to_document(XMI, Spacing::blank_before, " Statistics for Iteration no", I(6, XMI.LKITER));
    write(" Optimization mode: ", name_of(phase_names, XMI.LJPHAS), " - ", name_of(mode_names, XMI.LMSMOD));
    write(" Classification of Linesearch: ", name_of(class_names, XMI.LKLSCL));
    write(" Objective at end", E(20, 12, XMI.RVOBJO), "  Change in Obj", E(18, 8, XMI.RVDFLV));
    write(" Steplength", E(26, 6, XMI.RVTHOP), "  Slope", E(26, 6, XMI.RVSLOP));
    if (XMI.RVTHOP > 0.0) {
        // The change is counted positive for a descent: a step of 0.5 along a slope of -4 predicts
        // 2. A zero step would make this the divisor 0.
        const double predicted = -(XMI.RVTHOP * XMI.RVSLOP);
        write(" lin(dObj)=Step*Slope", E(16, 6, predicted), "  dObj/lin(dObj)", E(17, 6, XMI.RVDFLV / predicted));
    }
    write(" Newton tolerance", E(20, 6, XMI.RTNEW), "  Obj tolerance", E(18, 6, XMI.RTOBJT));
    write(" Maximum residual", E(20, 6, XMI.RVGMAX), "  Obj error", E(22, 6, XMI.RTOBJE));
    write(" Linesearch Steps:", I(3, XMI.LKLSGD), " good + ", I(3, XMI.LKLSBD), " bad =", I(3, XMI.LKLSGD + XMI.LKLSBD),
          " total.");
    write(" Total Newton Iterations:", I(5, XMI.LKNWLS), " Reinversions:", I(3, XMI.LKRINV));
    if (XMI.LKBADL > 0) write(" Consecutive bad linesearches:", I(4, XMI.LKBADL));
    if (XMI.LKSTAL > 0) write(" Consecutive stalled linesearches:", I(4, XMI.LKSTAL));
    if (XMI.LSDWGT) write(" The dual variable=", E(20, 8, dual_variable(XMI)));

    // One clock reading serves as the end of this interval and the start of the next, so the time
    // spent writing the last line is not lost.
    const double now = Xoclel(XMI);
    to_document(XMI, Spacing::blank_after, " Iteration time:", F(8, 3, now - XMI.RVTIST), " Seconds");
    XMI.RVTIST = now;
}

}  // namespace xolner
