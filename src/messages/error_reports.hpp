// Reports that reach the caller outside the flow of lines. Each flushes the line store first, so that the caller gets
// all text in the order in which it was produced.
#pragma once

#include <array>
#include <string_view>

#include "record/solver_record.hpp"

namespace xolner {

/// The termination code after a fatal system error.
inline constexpr int system_error_code = 200;

enum class Severity { warning, fatal };

/// Reports an internal inconsistency by its number. A fatal one ends the solve: the sender returns at once.
void Xosyse(Xolner_Model_Information& XMI, int number, Severity severity = Severity::fatal);

// Tell the caller about one column, row or Jacobian element through ErrMsg, which can attach the text (cut at 80
// characters) to its own names. Numbers count from 1 here. Test XMI.failed() afterwards.
void Xoercl(Xolner_Model_Information& XMI, int column, std::string_view text);
void Xoerrw(Xolner_Model_Information& XMI, int row, std::string_view text);
void Xoerel(Xolner_Model_Information& XMI, int column, int row, int position, std::string_view text);

/// Reports that a square system has no acceptable pivot and ends the feasibility phase with State::structural_error.
/// With `position` 0 the row and the column are reported apart.
void Xopvts(Xolner_Model_Information& XMI, int row, int column, int position);

/// The figures of an iteration that Progress is given.
struct Progress_Report {
    std::array<int, 5> integers{};  // iteration, phase, infeasibilities, non-optimal variables, superbasics
    std::array<double, 3> reals{};  // sum of infeasibilities, objective, largest reduced gradient
};

/// Shows Progress, if there is one, the report and the structural columns of `point` in the caller's units. A nonzero
/// answer is a request to stop and sets LSUSTP.
void Xoprog(Xolner_Model_Information& XMI, const Progress_Report& report, View<const double> point);

/// A row, column or position that counts from 1, in the caller's numbering. 0, for none, becomes -1 under BASE 0.
inline int to_caller_base(const Xolner_Model_Information& XMI, int number) {
    return XMI.Base_Zero ? number - 1 : number;
}

/// Whether the row or the column (0 for none) is one that the dual option has added. The caller is not told of these.
inline bool is_hidden_from_caller(const Xolner_Model_Information& XMI, int row, int column) {
    return XMI.COLS.defined() && (row > XMI.LJOROW || column > XMI.LJOSTR);
}

}  // namespace xolner
