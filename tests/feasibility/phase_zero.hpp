// A test model on which phase 0 can be run alone.
#pragma once

#include <algorithm>
#include <random>
#include <vector>

#include "feasibility/feasibility_driver.hpp"
#include "support/loaded_model.hpp"

namespace xolner::test {

class Phase_Zero : public Loaded_Model {
public:
    /// Derives the working tolerances as OPTIMIZE does.
    explicit Phase_Zero(const Model& test_model) : Loaded_Model(test_model) {
        XMI.RTPIIR = XMI.RTPIVR;
        XMI.RTDRPL = std::max(XMI.RTMINA, XMI.RTEPSM);
        XMI.RTNWMJ = XMI.RTNWMI;
        XMI.RTNWMB = XMI.RTNWMA;
        XMI.RTNEW = std::clamp(XMI.RTNEW, XMI.RTNWMI, XMI.RTNWMA);
        XMI.RTBNDI = XMI.RTBND1 / XMI.RTNWAF;
        XMI.LMSMOD = Mode::feasibility;
    }

    void run() { Xoffs(XMI); }
    /// Stops after the presolve and the crash.
    void build_first_basis() { run_until(1); }
    void run_until(int iteration) {
        XMI.LFITER = iteration;
        run();
    }

    double scale(int column) const { return XMI.LSSCAL ? XMI.CSCL(column) : 1.0; }
    /// The structural variables in the model's units.
    std::vector<double> point() const {
        std::vector<double> x;
        for (int column = 1; column <= XMI.LJNSTR; ++column) x.push_back(XMI.XSOL(column) * scale(column));
        return x;
    }
    /// The value of a row's slack that makes the row hold exactly, from the model's formula and in the solver's units.
    double true_slack(int row) const {
        return (model.rows[row - 1].rhs - model.rows[row - 1].function(point())) / scale(XMI.LJNSTR + row);
    }
};

/// The same numbers on every platform.
class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}

    int below(int limit) { return static_cast<int>(engine_() % static_cast<unsigned>(limit)); }
    double between(double low, double high) { return low + (high - low) * below(1 << 20) / (1 << 20); }
    double coefficient() {
        const double size = between(0.5, 3.0);
        return below(2) == 0 ? size : -size;
    }
    template <class T>
    void shuffle(std::vector<T>& items) {
        for (int k = static_cast<int>(items.size()); k > 1; --k) std::swap(items[k - 1], items[below(k)]);
    }

private:
    std::mt19937 engine_;
};

}  // namespace xolner::test
