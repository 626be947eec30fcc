#include "families.hpp"

#include <cmath>
#include <random>
#include <vector>

namespace bench {

// x(i) + x(i)^3 - sin x(i-1) = 2 + sin i
Model recursive_system(int rows) {
    Model model;
    model.variables.resize(rows);
    for (int i = 0; i < rows; ++i) {
        std::vector<Term> row{{i, 1.0, 1.0, Curve::cube}};
        if (i > 0) row.push_back({i - 1, 0.0, -1.0, Curve::sine});
        model.add_row(row, XOI_ROW_EQUAL, 2.0 + std::sin(i));
    }
    return model;
}

// The recursive system, with the sum of all its variables to be minimized.
Model summed_recursive_system(int rows) {
    Model model = recursive_system(rows);
    std::vector<Term> sum;
    for (int i = 0; i < rows; ++i) sum.push_back({i, 1.0});
    model.minimize(sum);
    return model;
}

// 3 x(i) - 2 x(i)^2 - x(i-1) - 2 x(i+1) = -1
Model banded_system(int rows) {
    Model model;
    model.variables.assign(rows, {.start = -1.0});
    for (int i = 0; i < rows; ++i) {
        std::vector<Term> row{{i, 3.0, -2.0, Curve::square}};
        if (i > 0) row.push_back({i - 1, -1.0});
        if (i + 1 < rows) row.push_back({i + 1, -2.0});
        model.add_row(row, XOI_ROW_EQUAL, -1.0);
    }
    return model;
}

// -Laplacian(u) = 5 exp(u) on the unit square, with u = 0 on its edge, by five-point differences.
Model grid_equation(int rows) {
    const int side = static_cast<int>(std::lround(std::sqrt(rows)));
    const double spacing = 1.0 / (side + 1);
    Model model;
    model.variables.resize(side * side);
    for (int point = 0; point < side * side; ++point) {
        std::vector<Term> row{{point, 4.0, -5.0 * spacing * spacing, Curve::exponential}};
        if (point % side > 0) row.push_back({point - 1, -1.0});
        if (point % side < side - 1) row.push_back({point + 1, -1.0});
        if (point / side > 0) row.push_back({point - side, -1.0});
        if (point / side < side - 1) row.push_back({point + side, -1.0});
        model.add_row(row, XOI_ROW_EQUAL, 0.0);
    }
    return model;
}

// Minimize the integral of angle^2 + speed^2 + torque^2 over five seconds, where angle' = speed and
// speed' = torque - sin(angle), by Euler's method.
Model optimal_control(int variables) {
    const int steps = variables / 3;
    const double step = 5.0 / steps;
    Model model;
    std::vector<Term> cost;
    int angle = model.add_variable({.start = 1.0, .lower = 1.0, .upper = 1.0});
    int speed = model.add_variable({.lower = 0.0, .upper = 0.0});
    for (int k = 0; k < steps; ++k) {
        const int torque = model.add_variable({.lower = -1.0, .upper = 1.0});
        const int next_angle = model.add_variable({});
        const int next_speed = model.add_variable({});
        model.add_row({{next_angle, 1.0}, {angle, -1.0}, {speed, -step}}, XOI_ROW_EQUAL, 0.0);
        model.add_row({{next_speed, 1.0}, {speed, -1.0}, {torque, -step}, {angle, 0.0, step, Curve::sine}},
                      XOI_ROW_EQUAL, 0.0);
        for (const int variable : {torque, next_angle, next_speed})
            cost.push_back({variable, 0.0, step, Curve::square});
        angle = next_angle;
        speed = next_speed;
    }
    model.minimize(cost);
    return model;
}

// In each period a good is made on one of two machines, bought in at a high price or taken from stock.
Model linear_program(int rows) {
    constexpr int goods = 15;
    constexpr int machines = 5;
    std::minstd_rand generator;  // the standard fixes its sequence, but not what the distributions make of it
    const auto random = [&generator](double low, double high) {
        return low + (high - low) * static_cast<double>(generator()) / std::minstd_rand::max();
    };

    Model model;
    std::vector<Term> cost;
    const auto add_activity = [&](double price) {
        const int variable = model.add_variable({.lower = 0.0});
        cost.push_back({variable, price});
        return variable;
    };
    std::vector<int> stock(goods);
    for (int period = 0; period < rows / (goods + machines); ++period) {
        std::vector<std::vector<Term>> load(machines);
        for (int good = 0; good < goods; ++good) {
            std::vector<Term> supply{{add_activity(10.0), 1.0}};
            for (const int machine : {good % machines, (good + 1 + good / machines) % machines}) {
                const int made = add_activity(random(1.0, 3.0));
                supply.push_back({made, 1.0});
                load[machine].push_back({made, random(0.5, 1.5)});
            }
            if (period > 0) supply.push_back({stock[good], 1.0});
            stock[good] = add_activity(random(0.1, 0.5));
            supply.push_back({stock[good], -1.0});
            model.add_row(supply, XOI_ROW_EQUAL, random(0.0, 20.0));
        }
        for (const std::vector<Term>& row : load) model.add_row(row, XOI_ROW_LESS, 30.0);
    }
    model.minimize(cost);
    return model;
}

}  // namespace bench
