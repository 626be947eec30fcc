// A live solver record that holds a test model, for the tests of the layers below the interface.
//
//     Loaded_Model loaded(model);
//     auto& XMI = loaded.XMI;
//     Xonst3(XMI, /*full=*/true, 1, XMI.LJNROW);
//
// The record is as INPUT leaves it, so variable j of the model is column j + 1. Nothing of OPTIMIZE has run: the
// options have not been brought into their ranges, and the working tolerances have not been derived from them.
#pragma once

#include "interface/solve_driver.hpp"
#include "support/model_caller.hpp"

namespace xolner::test {

class Loaded_Model {
public:
    /// A model that INPUT refuses fails the test, unless it `may_be_refused`.
    explicit Loaded_Model(const Model& test_model, bool may_be_refused = false);

    /// What the callbacks have been told so far, the pending lines included.
    const Result& result();
    const Message_Log& log() { return result().log; }

    /// Makes the factorization that the line search asks for give up at a singular basis, with the entries of the
    /// basic column `column` set to 0 for that one factorization and then given their values back: the factors are
    /// left as the give-up left them.
    void give_up_factorization(int column);

private:
    Model_Caller caller_;
    Solve_Driver driver_;

public:
    Xolner_Model_Information& XMI;
    Model& model;  // the copy that answers the callbacks: its hooks and failures can be changed
};

}  // namespace xolner::test
