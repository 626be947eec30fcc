// The modelling system behind a test model: it fills a control vector and answers the callbacks.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "support/scratch_file.hpp"
#include "support/test_model.hpp"

namespace xolner::test {

class Model_Caller {
public:
    explicit Model_Caller(Model test_model);

    Model model;  // a copy, whose hooks and failures can be changed between calls of the solver
    int control[XOI_CONTROL_WORDS];
    Result result;

private:
    friend struct Callbacks;

    struct Entry {
        int row;
        double coefficient;
        bool nonlinear;
    };

    void analyse_rows();
    void find_hessian_pattern();
    void define_model();
    void register_callbacks();

    void read_matrix(Matrix_Call& call) const;
    void evaluate(Evaluation_Call& call) const;
    void lagrangian(Lagrangian_Call& call) const;
    void directional(Directional_Call& call) const;
    /// Counts the call, and gives the callback's result.
    int answer(Callback callback, int otherwise = 0);

    std::vector<std::vector<Entry>> columns_;
    std::vector<Formula> evaluated_parts_;  // by row: what FDEval returns
    std::vector<std::vector<int>> nonlinear_variables_;
    std::map<std::pair<int, int>, int> hessian_positions_;  // by (column, row)
    std::optional<Scratch_File> options_file_;
};

}  // namespace xolner::test
