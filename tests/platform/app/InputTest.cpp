/*
 * Checks that Input's delivery to its listeners survives one that throws and one that removes
 * another.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/app/Input.hpp"

using namespace torvane::app;

namespace {

TEST(Input, AThrowingListenerDoesNotKeepTheEventFromTheOthers)
{
    Input input;
    int errors = 0;
    input.setErrorSink([&](std::exception_ptr) { ++errors; });
    int keys = 0, touches = 0;
    // Added first, so its throw comes before the typed listeners get their turn.
    input.addListener([](const InputEvent&) { throw std::runtime_error("listener"); });
    input.on<KeyEvent>([&](const KeyEvent& k) { keys += k.keyCode; });
    input.on<TouchEvent>([&](const TouchEvent&) { ++touches; });
    // The key listener adds 65 once; the touch listener is skipped because the event is of another
    // type.
    input.deliver(KeyEvent{65, true, false});
    EXPECT_EQ(keys, 65);
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(errors, 1);
}

TEST(Input, ListenerRemovedDuringDeliveryIsNotCalled)
{
    Input input;
    ListenerId second = 0;
    int secondCalls = 0;
    // The id is captured by reference, as the second listener does not exist yet. Its removal must
    // count within the delivery already under way.
    input.addListener([&](const InputEvent&) { input.removeListener(second); });
    second = input.addListener([&](const InputEvent&) { ++secondCalls; });
    input.deliver(BackEvent{});
    EXPECT_EQ(secondCalls, 0);
}

}  // namespace
