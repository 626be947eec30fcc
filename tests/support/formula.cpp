/*
 * Represents a function as a constant, a map of linear coefficients and a list of weighted
 * nonlinear terms, and evaluates it with exact first and second derivatives. The operators keep
 * whatever they can in the constant and linear parts; only a product of two non-constant formulas
 * or a curve over one adds a nonlinear term. Such a term holds formulas in turn, so evaluation
 * recurses through them, applying the chain and product rules on the way back. Terms are shared
 * between copies, and scaling touches only the weights beside them.
 */
#include "support/formula.hpp"

#include <algorithm>
#include <cmath>

namespace xolner::test {

/// curve(left) or, without a curve, left * right.
struct Formula::Term {
    Formula left;
    Formula right;
    std::function<Curve_Point(double)> curve;
};

namespace {

void add_derivatives(Derivatives& sum, double factor, const Derivatives& term) {
    for (const auto& [variable, derivative] : term.gradient) sum.gradient[variable] += factor * derivative;
    for (const auto& [entry, derivative] : term.hessian) sum.hessian[entry] += factor * derivative;
}

/// Adds factor * (a b' + b a') for the gradients a and b.
void add_outer_product(Derivatives& sum, double factor, const Derivatives& a, const Derivatives& b) {
    for (const auto& [i, a_i] : a.gradient) {
        // Each pair is stored once, smaller index first. Off the diagonal, a_i b_j and a_j b_i
        // arrive in separate passes and add up in one entry; on the diagonal there is a single
        // pass, hence the factor 2. For x0 * x1 the entry (0, 1) gets 1, and for x0 * x0 the entry
        // (0, 0) gets 2.
        for (const auto& [j, b_j] : b.gradient) sum.hessian[std::minmax(i, j)] += (i == j ? 2 : 1) * factor * a_i * b_j;
    }
}

}  // namespace

Formula Formula::variable(int index) {
    Formula formula;
    formula.linear_[index] = 1.0;
    return formula;
}

Derivatives Formula::evaluate(std::span<const double> x, int order) const {
    Derivatives sum;
    sum.value = constant_;
    for (const auto& [variable, coefficient] : linear_) {
        sum.value += coefficient * x[variable];
        // Plain assignment is enough here because nonlinear terms add to the gradient only
        // afterwards. At order 0 the maps stay empty, so the additions below do nothing.
        if (order >= 1) sum.gradient[variable] = coefficient;
    }
    for (const auto& [weight, term] : nonlinear_) {
        const Derivatives left = term->left.evaluate(x, order);
        if (term->curve) {
            const Curve_Point outer = term->curve(left.value);
            sum.value += weight * outer.value;
            add_derivatives(sum, weight * outer.slope, left);
            // The helper adds the outer product twice, once for each order of its arguments, so it
            // is halved here. For square(x) the curvature 2 becomes 1, and the helper's diagonal
            // factor restores 2.
            if (order >= 2) add_outer_product(sum, 0.5 * weight * outer.curvature, left, left);
        } else {
            const Derivatives right = term->right.evaluate(x, order);
            sum.value += weight * left.value * right.value;
            add_derivatives(sum, weight * right.value, left);
            add_derivatives(sum, weight * left.value, right);
            if (order >= 2) add_outer_product(sum, weight, left, right);
        }
    }
    return sum;
}

std::set<int> Formula::nonlinear_variables() const {
    std::set<int> variables;
    for (const auto& [weight, term] : nonlinear_) {
        // For a curve the right side is an empty formula and contributes nothing. Variables count
        // even when a weight or coefficient has become zero, so the result may be larger than
        // strictly needed.
        for (const Formula* argument : {&term->left, &term->right}) {
            for (const auto& [variable, coefficient] : argument->linear_) variables.insert(variable);
            variables.merge(argument->nonlinear_variables());
        }
    }
    return variables;
}

int Formula::index() const {
    // The coefficient must be exactly 1 with nothing else present: 2x and x + 1 both give -1. So
    // does x + y - y, because the cancelled y stays in the map with coefficient zero.
    const bool single = constant_ == 0.0 && nonlinear_.empty() && linear_.size() == 1 && linear_.begin()->second == 1.0;
    return single ? linear_.begin()->first : -1;
}

Formula Formula::scaled(double factor) const {
    Formula result = *this;
    result.constant_ *= factor;
    for (auto& [variable, coefficient] : result.linear_) coefficient *= factor;
    for (auto& [weight, term] : result.nonlinear_) weight *= factor;
    return result;
}

Formula& Formula::operator+=(const Formula& other) {
    // Adding a formula to itself would insert a vector's own range into that vector, which is not
    // allowed, so that case is doubled instead.
    if (&other == this) return *this = scaled(2.0);
    constant_ += other.constant_;
    for (const auto& [variable, coefficient] : other.linear_) linear_[variable] += coefficient;
    nonlinear_.insert(nonlinear_.end(), other.nonlinear_.begin(), other.nonlinear_.end());
    return *this;
}

Formula& Formula::operator-=(const Formula& other) {
    return *this += other.scaled(-1.0);
}

Formula operator+(Formula left, const Formula& right) {
    left += right;
    return left;
}

Formula operator-(Formula left, const Formula& right) {
    left -= right;
    return left;
}

Formula operator-(const Formula& formula) {
    return -1.0 * formula;
}

Formula operator*(const Formula& left, const Formula& right) {
    // Scaling by a constant keeps a linear formula linear; wrapping it in a product would make
    // nonlinear_variables report its variables.
    if (left.is_constant()) return right.scaled(left.constant_);
    if (right.is_constant()) return left.scaled(right.constant_);
    Formula product;
    product.nonlinear_.emplace_back(1.0, std::make_shared<Formula::Term>(Formula::Term{left, right, {}}));
    return product;
}

Formula operator/(const Formula& left, const Formula& right) {
    // A constant divisor folds into a factor, so x / 2 stays linear, while 4 / x becomes one curve
    // with weight 4.
    return left * pow(right, -1.0);
}

Formula compose(std::function<Curve_Point(double)> curve, const Formula& argument) {
    // A curve over a constant is evaluated at once and gives another constant, which later
    // products can fold.
    if (argument.is_constant()) return curve(argument.constant_).value;
    Formula result;
    result.nonlinear_.emplace_back(1.0, std::make_shared<Formula::Term>(Formula::Term{argument, {}, std::move(curve)}));
    return result;
}

Formula square(const Formula& x) {
    return compose([](double t) { return Curve_Point{t * t, 2.0 * t, 2.0}; }, x);
}

Formula pow(const Formula& x, double exponent) {
    // Returning x itself keeps a linear argument linear rather than hiding it in a curve.
    if (exponent == 1.0) return x;
    const auto power = [p = exponent](double t) {
        return Curve_Point{std::pow(t, p), p * std::pow(t, p - 1.0), p * (p - 1.0) * std::pow(t, p - 2.0)};
    };
    return compose(power, x);
}

Formula sqrt(const Formula& x) {
    return pow(x, 0.5);
}

Formula exp(const Formula& x) {
    return compose([](double t) { return Curve_Point{std::exp(t), std::exp(t), std::exp(t)}; }, x);
}

Formula log(const Formula& x) {
    return compose([](double t) { return Curve_Point{std::log(t), 1.0 / t, -1.0 / (t * t)}; }, x);
}

Formula sin(const Formula& x) {
    return compose([](double t) { return Curve_Point{std::sin(t), std::cos(t), -std::sin(t)}; }, x);
}

Formula cos(const Formula& x) {
    return compose([](double t) { return Curve_Point{std::cos(t), -std::sin(t), -std::cos(t)}; }, x);
}

Formula abs(const Formula& x) {
    // At zero, where no derivative exists, the slope is taken as 1. The curvature is zero
    // throughout.
    return compose([](double t) { return Curve_Point{std::abs(t), t < 0.0 ? -1.0 : 1.0, 0.0}; }, x);
}

}  // namespace xolner::test
