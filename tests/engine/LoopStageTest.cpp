/*
 * Runs an engine on an event loop whose clock the test moves by hand, so frame order, timeout
 * expiry and the frame rate are checked without real waiting.
 */
#include <gtest/gtest.h>

#include "engine/LoopStage.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeObject.hpp"
#include "engine/support/FakeServices.hpp"
#include "platform/app/ManualClock.hpp"

namespace torvane::testing {
namespace {

TEST(LoopStage, EngineFrameRunsBeforeScriptListenersAndTimeOutsRunOnTheLoopClock)
{
    app::ManualClock clock;
    app::EventLoop loop(clock);
    LoopStage stage(loop);
    Log log;
    EngineServices services;
    services.view = std::make_unique<FakeView>(&log);
    TorvaneEngine engine(stage, "", {}, {}, std::move(services));
    engine.OnContextCreated();
    engine.Play();

    auto listener = std::make_shared<FakeEvent>();
    listener->hook = [&] { log.push_back("listener"); };
    engine.AddEventListener("enterFrame", listener);
    loop.dispatchFrame();
    EXPECT_EQ(log, (Log{"view.render", "listener"}));

    auto timeout = std::make_shared<FakeEvent>();
    engine.SetTimeOut(timeout, 0.25);
    // The delay is in seconds and the loop advances in milliseconds: 0.25 s is 250 ms, so 249 must
    // leave the callback pending and one more must fire it.
    loop.advance(249);
    EXPECT_EQ(timeout->calls, 0);
    loop.advance(1);
    EXPECT_EQ(timeout->calls, 1);

    engine.setup.setFrameRate(45);
    EXPECT_EQ(loop.frameRate(), 45);
}

}  // namespace
}  // namespace torvane::testing
