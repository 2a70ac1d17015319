/*
 * Checks how the service builds its endpoint from a host and how a call token runs the handlers
 * registered on it. The first test goes through static state, so Configure has to run before the
 * fields are read. The others each use a local token: AddCallback registers the handlers, and
 * dispatch plays the part of an arriving reply.
 */
#include <gtest/gtest.h>

#include "engine/TorvaneService.hpp"

using torvane::TorvaneService;
using Kind = TorvaneService::CallEvent::Kind;

TEST(TorvaneServiceTest, RemoteObjectIsConfiguredForTheWebHost)
{
    TorvaneService::Configure("https://games.example.com");
    const auto& service = TorvaneService::GetService();
    EXPECT_EQ(service.destination, "amfphp");
    EXPECT_EQ(service.source, "TorvaneService");
    EXPECT_EQ(service.endpoint, "https://games.example.com/editor/amfphp/index.php");
    EXPECT_TRUE(service.showBusyCursor);
    TorvaneService::setShowBusyCursor(false);
    EXPECT_FALSE(TorvaneService::showBusyCursor());

    // A trailing slash on the host is absorbed, so no double slash appears. An empty host gives a
    // relative path.
    EXPECT_EQ(TorvaneService::EndpointFor("http://h/"), "http://h/editor/amfphp/index.php");
    EXPECT_EQ(TorvaneService::EndpointFor(""), "editor/amfphp/index.php");
}

TEST(TorvaneServiceTest, AddCallbackRunsEachHandlerOnceOnItsOwnEvent)
{
    TorvaneService::CallToken token;
    int successes = 0, failures = 0;
    TorvaneService::AddCallback(
        token, [&](const TorvaneService::CallEvent& e) { successes += std::any_cast<int>(e.payload); },
        [&](const TorvaneService::CallEvent&) { ++failures; });

    // Each run adds the payload, so a sum of 5 after two events means one run; 10 would mean the
    // handler had stayed registered.
    token.dispatch({Kind::Result, 5});
    token.dispatch({Kind::Result, 5});
    EXPECT_EQ(successes, 5);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(token.handlerCount(Kind::Result), 0u);
    EXPECT_EQ(token.handlerCount(Kind::Fault), 1u);  // the fault side waits for its own event
    token.dispatch({Kind::Fault, {}});
    token.dispatch({Kind::Fault, {}});
    EXPECT_EQ(failures, 1);
}

TEST(TorvaneServiceTest, AddCallbackWithoutFailureHandlerAddsNone)
{
    TorvaneService::CallToken token;
    TorvaneService::AddCallback(token, [](const TorvaneService::CallEvent&) {});
    EXPECT_EQ(token.handlerCount(Kind::Fault), 0u);
    token.dispatch({Kind::Fault, {}});  // nothing to run, nothing breaks
}

TEST(TorvaneServiceTest, HandlerAddedDuringDispatchWaitsForTheNextEvent)
{
    TorvaneService::CallToken token;
    int late = 0;
    TorvaneService::AddCallback(token, [&](const TorvaneService::CallEvent&) {
        // Registers on the token that is being dispatched. If dispatch walked the live list, late
        // would be 1 after the first event.
        TorvaneService::AddCallback(token, [&](const TorvaneService::CallEvent&) { ++late; });
    });
    token.dispatch({Kind::Result, {}});
    EXPECT_EQ(late, 0);
    token.dispatch({Kind::Result, {}});
    EXPECT_EQ(late, 1);
}
