/*
 * Loads a test model into a live record through the callbacks a solver call would use, stopping
 * before any optimization, and can drive that record into a singular factorization.
 */
#include "support/loaded_model.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "basis/factorization_driver.hpp"
#include "messages/line_store.hpp"
#include "model/model_input.hpp"

namespace xolner::test {

Loaded_Model::Loaded_Model(const Model& test_model, bool may_be_refused)
    : caller_(test_model), driver_(caller_.control), XMI(driver_.record()), model(caller_.model) {
    if (driver_.set_up()) Xoiin(XMI);
    const bool accepted = XMI.Model_Read_In && !XMI.evaluation_failed();
    EXPECT_TRUE(accepted || may_be_refused) << "The model was refused:\n" << log().text();
}

const Result& Loaded_Model::result() {
    Xomflu(XMI);
    return caller_.result;
}

void Loaded_Model::give_up_factorization(int column) {
    std::vector<double> entries;
    for (int t = XMI.STCL(column); t < XMI.STCL(column + 1); ++t) {
        // Saves and clears in one pass, in order of t, so the value of entry t comes back from
        // place t - STCL(column).
        entries.push_back(std::exchange(XMI.JACE.write()(t), 0.0));
    }
    XMI.LBINVR = Reason::refactorize;
    XMI.LSINVN = XMI.LSONDI = true;
    Xoinv1(XMI);
    EXPECT_FALSE(XMI.failed()) << log().text();
    // Values return only after Xoinv1 has seen the zeros; restoring earlier would let it find the
    // column intact.
    for (int t = XMI.STCL(column); t < XMI.STCL(column + 1); ++t) {
        XMI.JACE.write()(t) = entries[static_cast<std::size_t>(t - XMI.STCL(column))];
    }
    XMI.LSONDI = false;
}

}  // namespace xolner::test
