/*
 * Turns comparisons of formulas into rows, gathers them in a Model and solves it through the
 * exported interface. Variables must be added first, since formulas refer to them by index, and
 * each number returned is a position in its vector.
 */
#include "support/test_model.hpp"

#include "support/model_caller.hpp"

namespace xolner::test {
namespace {

Row make_row(const Formula& function, int type) {
    // Everything constant moves to the right: `square(x) + square(y) == 4.0` arrives with constant
    // -4 and gets rhs 4. Subtracting from 0.0 keeps a zero constant from becoming a negative zero.
    return {function - function.constant(), type, 0.0 - function.constant()};
}

}  // namespace

Row operator==(const Formula& left, const Formula& right) {
    return make_row(left - right, XOI_ROW_EQUAL);
}

Row operator<=(const Formula& left, const Formula& right) {
    return make_row(left - right, XOI_ROW_LESS);
}

Row operator>=(const Formula& left, const Formula& right) {
    return make_row(left - right, XOI_ROW_GREATER);
}

Row free_row(const Formula& function) {
    return make_row(function, XOI_ROW_FREE);
}

Formula Model::add_variable(double lower, double start, double upper) {
    variables.push_back({lower, start, upper});
    return Formula::variable(static_cast<int>(variables.size()) - 1);
}

std::vector<Formula> Model::add_variables(int count, double lower, double start, double upper) {
    std::vector<Formula> added;
    for (int k = 0; k < count; ++k) added.push_back(add_variable(lower, start, upper));
    return added;
}

int Model::add_row(Row row) {
    rows.push_back(std::move(row));
    return static_cast<int>(rows.size()) - 1;
}

void Model::optimize(int objective_direction, const Formula& objective) {
    // A negative index means that the formula is not a single variable. Exactly one of the two
    // objective numbers ends up nonnegative, and a second call would append another free row.
    direction = objective_direction;
    objective_variable = objective.index();
    objective_row = objective_variable < 0 ? add_row(free_row(objective)) : -1;
}

Result solve(const Model& model) {
    Model_Caller caller(model);
    caller.result.code = XOI_SOLVE(caller.control);
    caller.result.words_used = XOIGET_MAXUSED(caller.control);
    return std::move(caller.result);
}

Model crossing_model() {
    Model model;
    const Formula x = model.add_variable(-10.0, 3.0, 10.0);
    const Formula y = model.add_variable(-10.0, -2.0, 10.0);
    model.add_row(square(x) + square(y) == 4.0);
    model.add_row(y - 0.1 * square(x) >= -5.0);
    model.minimize(square(x - 3.0) + 0.5 * y * y * y);
    return model;
}

}  // namespace xolner::test
