// Finds numbered messages in a log, so that tests need not repeat their texts.
#pragma once

#include <gtest/gtest.h>

#include "messages/numbered_messages.hpp"
#include "support/test_record.hpp"

namespace xolner::test {

/// How often the document holds this message with these parameters. Not for texts that depend on the record.
int times_logged(const Message_Log& log, Message message, const Message_Parameters& parameters = {});

/// The message is there at least once. A failure shows the log.
testing::AssertionResult is_logged(const Message_Log& log, Message message, const Message_Parameters& parameters = {});

}  // namespace xolner::test
