#include "support/loaded_model.hpp"

#include <gtest/gtest.h>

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

}  // namespace xolner::test
