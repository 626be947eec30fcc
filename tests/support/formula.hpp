// Formulas in the variables of a test model, with exact first and second derivatives.
//
// Linear terms are kept apart from the nonlinear ones, so a formula knows which of its Jacobian entries are constant.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace xolner::test {

/// A value and its derivatives. The maps hold every entry that can be nonzero at some point; variables count from 0.
struct Derivatives {
    double value = 0.0;
    std::map<int, double> gradient;
    std::map<std::pair<int, int>, double> hessian;  // the lower triangle, by (column, row)
};

/// A function of one argument at a point.
struct Curve_Point {
    double value;
    double slope;
    double curvature;
};

/// A constant, linear terms, and nonlinear terms that copies of the formula share.
class Formula {
public:
    Formula(double constant = 0.0) : constant_(constant) {}
    static Formula variable(int index);

    /// The value and the derivatives up to `order`, which is 0, 1 or 2.
    Derivatives evaluate(std::span<const double> x, int order) const;
    double operator()(std::span<const double> x) const { return evaluate(x, 0).value; }

    double constant() const { return constant_; }
    /// The coefficients of the linear terms. A variable may appear in the nonlinear terms as well.
    const std::map<int, double>& linear_terms() const { return linear_; }
    std::set<int> nonlinear_variables() const;
    /// The number of the variable that this formula is, or -1 if it is anything else.
    int index() const;

    Formula& operator+=(const Formula& other);
    Formula& operator-=(const Formula& other);
    friend Formula operator*(const Formula& left, const Formula& right);
    friend Formula compose(std::function<Curve_Point(double)> curve, const Formula& argument);

private:
    struct Term;

    bool is_constant() const { return linear_.empty() && nonlinear_.empty(); }
    Formula scaled(double factor) const;

    double constant_;
    std::map<int, double> linear_;
    std::vector<std::pair<double, std::shared_ptr<const Term>>> nonlinear_;
};

Formula operator+(Formula left, const Formula& right);
Formula operator-(Formula left, const Formula& right);
Formula operator-(const Formula& formula);
Formula operator*(const Formula& left, const Formula& right);
Formula operator/(const Formula& left, const Formula& right);

/// Any function of one argument. A value or slope that is not finite is an evaluation error.
Formula compose(std::function<Curve_Point(double)> curve, const Formula& argument);

Formula square(const Formula& x);
Formula pow(const Formula& x, double exponent);
Formula sqrt(const Formula& x);
Formula exp(const Formula& x);
Formula log(const Formula& x);
Formula sin(const Formula& x);
Formula cos(const Formula& x);
Formula abs(const Formula& x);

}  // namespace xolner::test
