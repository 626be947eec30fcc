#include "model/kept_point.hpp"

#include <algorithm>
#include <limits>

namespace xolner {
namespace {

/// The scale factor of a column, 1 while the model is not scaled.
double factor_of(const Xolner_Model_Information& XMI, int column) {
    return XMI.LSSCAL && XMI.CSCL.defined() ? XMI.CSCL(column) : 1.0;
}

template <class T>
void copy_of(const Vector<T>& vector, std::vector<T>& copy) {
    const View<T> values = vector.view();
    copy.assign(values.begin(), values.end());
}

/// Keeps the point, with the factors that scale it (none while the model is not scaled), and the state.
void keep_point(Xolner_Model_Information& XMI, State state) {
    Time_Limit_Memory& kept = XMI.time_limit;
    kept.state = state;
    kept.phase = XMI.LJPHAS;
    kept.iteration = XMI.LKITER;
    copy_of(XMI.XSOL, kept.point);
    if (XMI.LSSCAL && XMI.CSCL.defined()) {
        copy_of(XMI.CSCL, kept.factors);
    } else {
        kept.factors.clear();
    }
}

}  // namespace

bool read_clock_before_call(Xolner_Model_Information& XMI) {
    constexpr double short_while = 0.001;  // seconds; ten counts of the clock
    constexpr int most_calls_between_readings = 16;
    Time_Limit_Memory& limit = XMI.time_limit;
    const double now = Xoclel(XMI);
    if (now > XMI.RVTIME) {
        limit.passed = true;
        XMI.Termination_Code = stopped_between_calls;
        return true;
    }
    const bool cheap = now - limit.last_reading < short_while;
    limit.last_reading = now;
    limit.calls_between_readings = cheap ? std::min(2 * limit.calls_between_readings, most_calls_between_readings) : 1;
    limit.calls_to_next_reading = limit.calls_between_readings;
    return false;
}

void keep_complete_point(Xolner_Model_Information& XMI, State state) {
    keep_point(XMI, state);
    copy_of(XMI.GRES, XMI.time_limit.residuals);
    XMI.time_limit.residuals_current = XMI.LJPHAS == Phase::newton || XMI.LSGRES;
}

void keep_unevaluated_start(Xolner_Model_Information& XMI) {
    keep_point(XMI, State::feasibility_time_limit);
    XMI.time_limit.residuals_current = false;
    XMI.time_limit.residuals.assign(static_cast<std::size_t>(XMI.LJNROW), std::numeric_limits<double>::quiet_NaN());
}

State return_to_kept_point(Xolner_Model_Information& XMI) {
    Time_Limit_Memory& kept = XMI.time_limit;
    end_unwinding(XMI);
    XMI.Feasibility_Stage_Reached = Feasibility_Stage::start_again;
    XMI.LJPHAS = kept.phase;
    const bool whole = kept.point.size() == static_cast<std::size_t>(XMI.LJNCOL) &&
                       kept.residuals.size() == static_cast<std::size_t>(XMI.LJNROW);
    if (!whole) return kept.state;  // not met: INPUT and OPTIMIZE keep the point before their first evaluation
    // The model may have been scaled since, and a point kept in the old units is converted. An unchanged factor leaves
    // the value as it was, bit for bit.
    const auto put_back = [&](double value, int column) {
        const double factor = factor_of(XMI, column);
        const double old_factor = kept.factors.empty() ? 1.0 : kept.factors[column - 1];
        return factor == old_factor ? value : value * old_factor / factor;
    };
    for (int j = 1; j <= XMI.LJNCOL; ++j) XMI.XSOL(j) = put_back(kept.point[j - 1], j);
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        XMI.GRES(row) = put_back(kept.residuals[row - 1], XMI.LJNSTR + row);
    }
    if (kept.phase != Phase::newton) XMI.LSGRES = kept.residuals_current;
    return kept.state;
}

}  // namespace xolner
