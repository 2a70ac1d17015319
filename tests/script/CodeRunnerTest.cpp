/*
 * Runs queued script blocks through CodeRunner on a manual clock and checks their order, time
 * slicing, progress bar and ways of ending. A test queues blocks from script, hands the queue
 * objects to the runner with load, starts a run and then ticks the clock, one slice per tick.
 * Script code logs each block as its init starts, while the screen, events and uncaught members
 * record what the runner does on the C++ side. The script functions defined in SetUp let a block
 * spend time, stop the runner or start another level from inside its own init.
 */
#include "script/CodeRunner.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/EventLoop.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/js/CallArgs.hpp"
#include "platform/js/Heap.hpp"

namespace torvane {
namespace {

// The loading screen as the runner sees it, recording every value the bar was given.
class RecordingScreen final : public CodeRunner::LoadingScreen {
public:
    double percent() const override { return percent_; }
    void setPercent(double p) override
    {
        // Only values set here reach bar. Show also sets the percentage but does not record it, so
        // bar lists progress steps and not the starting value.
        percent_ = p;
        bar.push_back(p);
    }
    void Show(double, double p) override
    {
        shown = true;
        ++shows;
        percent_ = p;
    }
    void Hide() override
    {
        shown = false;
        ++hides;
    }

    std::vector<double> bar;
    bool shown = false;
    int shows = 0;
    int hides = 0;

private:
    double percent_ = 0;
};

// The shape of a generated program's queue: codeBlocks[level] holds [class, parent] pairs and
// `length` counts pushes. `work` is how long an init takes on the manual clock.
constexpr const char* programFrame = R"(
    log = [];
    main = {};
    codeBlocks = new Object(); codeBlocks.length = 0;
    blockNum = new Object();
    codeBlocksByGuid = new Object();
    function block(id, level, work, body) {
        return {id: id, level: level, init: function(parent) {
            log.push(id);
            if (work) advance(work);
            if (body) body(this, parent);
        }};
    }
    function queue(level, cls) {
        if (!(level in codeBlocks)) codeBlocks[level] = new Array();
        codeBlocks[level].push([cls, main]);
        codeBlocks.length++;
        blockNum[level] = (blockNum[level] || 0) + 1;
    }
)";

class CodeRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler is static and shared by all runners. It is cleared before and after each
        // test so that a lambda holding one test's locals is not called in another.
        CodeRunner::onError = nullptr;
        // Lets an init take time without waiting: the clock moves while the block is still
        // running, and the runner sees that time as spent.
        heap.defineGlobal("advance", heap.makeFunction("advance", [this](const js::CallArgs& a) {
            clock.advance(a[0].toNumber());
            return js::Value();
        }));
        // This function and setLevel call back into the runner while it is inside a block's init,
        // the case the stop and join tests need.
        heap.defineGlobal("stopRunner", heap.makeFunction("stopRunner", [this](const js::CallArgs&) {
            runner.Stop([this] { events.push_back("stopped"); });
            return js::Value();
        }));
        heap.defineGlobal("setLevel", heap.makeFunction("setLevel", [this](const js::CallArgs& a) {
            const std::string level = a[0].toString();
            runner.Run([this, level] { events.push_back("complete " + level); }, level);
            return js::Value();
        }));
        // Errors that escape to the event loop end up here. Rethrowing is the way to reach the
        // text held by an exception_ptr.
        loop.setUncaughtErrorHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                uncaught.push_back(e.what());
            }
        });
        // Defines log, main and the queue objects that the scripts given to load refer to, so it
        // has to come before the first load.
        heap.evaluate(programFrame);
    }
    void TearDown() override { CodeRunner::onError = nullptr; }

    void load(const std::string& queueScript)
    {
        // Scripts add to the same global queue objects, so a second load in one test sees whatever
        // earlier runs left in them.
        heap.evaluate(queueScript);
        const js::Value g = heap.global();
        runner.Load(g.get("codeBlocks"), g.get("blockNum"), g.get("codeBlocksByGuid"));
    }
    void run(std::optional<std::string> level = std::nullopt, bool showLoading = true)
    {
        runner.Run([this] { events.push_back("complete"); }, std::move(level), showLoading);
    }
    std::vector<std::string> ran()
    {
        // Lists ids in the order the inits began. A block that throws is still listed, because it
        // logs itself before its body runs.
        std::vector<std::string> out;
        const js::Value log = heap.global().get("log");
        for (std::uint32_t i = 0; i < log.length(); ++i) out.push_back(log.get(i).toString());
        return out;
    }
    // One tick of the interval: exactly one slice.
    void tick()
    {
        // The interval is due only once the clock has moved, so the clock goes first.
        clock.advance(CodeRunner::sliceInterval);
        loop.runDue();
    }
    void runToEnd()
    {
        // The limit of 1000 turns a run that never ends into a failed assertion instead of a hang.
        for (int i = 0; i < 1000 && runner.isRunning(); ++i) tick();
        ASSERT_FALSE(runner.isRunning());
    }

    // The order of declaration matters: the loop uses the clock, and the runner uses the loop and
    // the screen. As the last of them, the runner is built after what it refers to and destroyed
    // before it.
    app::ManualClock clock;
    app::EventLoop loop{clock};
    js::Heap heap;
    RecordingScreen screen;
    CodeRunner runner{loop, &screen};
    std::vector<std::string> events;
    std::vector<std::string> uncaught;
};

TEST_F(CodeRunnerTest, LevelBlocksRunFirstAndTheBarRisesToItsMaximum)
{
    load(R"(
        queue('scene', block('s1', 'scene'));
        queue('scene', block('s2', 'scene'));
        queue('A', block('a1', 'A'));
        queue('A', block('a2', 'A'));
        queue('A', block('a3', 'A'));
        queue('B', block('b1', 'B'));
    )");
    run("A");
    EXPECT_TRUE(runner.isRunning());
    EXPECT_TRUE(screen.shown);
    // Three blocks of A plus two of the scene; B is not counted because its level was not asked
    // for.
    EXPECT_EQ(runner.totalBlocks(), 5);

    runToEnd();
    EXPECT_EQ(ran(), (std::vector<std::string>{"a1", "a2", "a3", "s1", "s2"}));
    EXPECT_EQ(events, (std::vector<std::string>{"complete"}));
    // One value per block, 0.18, 0.36, 0.54, 0.72 and 0.9, then the closing value set when the run
    // ends.
    ASSERT_EQ(screen.bar.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(screen.bar[i], 0.9 * (i + 1) / 5, 1e-12) << "block " << i;
    EXPECT_DOUBLE_EQ(screen.bar.back(), CodeRunner::loadingMaxPercent);
    EXPECT_FALSE(screen.shown);
    // Another level's blocks wait in the code object for their level.
    EXPECT_EQ(heap.evaluate("codeBlocks.B.length").toNumber(), 1);
}

TEST_F(CodeRunnerTest, BarStartsFromTheScreensValueWithoutShowing)
{
    load("queue('scene', block('s1', 'scene')); queue('scene', block('s2', 'scene'));");
    screen.setPercent(0.5);
    // The line above recorded its own 0.5, which must not count as progress of the run.
    screen.bar.clear();
    run(std::nullopt, false);
    runToEnd();
    EXPECT_EQ(screen.shows, 0);
    EXPECT_EQ(screen.hides, 0);
    ASSERT_EQ(screen.bar.size(), 3u);
    // The way left from 0.5 to 0.9 is shared between two blocks: 0.5 + 0.2 = 0.7 after the first
    // and 0.9 after the second.
    EXPECT_NEAR(screen.bar[0], 0.5 + 0.5 * 0.4, 1e-12);
    EXPECT_NEAR(screen.bar[1], 0.9, 1e-12);
}

TEST_F(CodeRunnerTest, RunOfTheSceneLevelCountsTheSceneOnce)
{
    load("queue('scene', block('s1', 'scene')); queue('scene', block('s2', 'scene'));");
    run("scene");
    // A run takes the named level and then the scene. Here they are the same, so the total must be
    // 2 and not 4.
    EXPECT_EQ(runner.totalBlocks(), 2);
    runToEnd();
    EXPECT_EQ(ran(), (std::vector<std::string>{"s1", "s2"}));
}

TEST_F(CodeRunnerTest, SlicesStartNoBlockAfterTheirTimeIsUp)
{
    std::string script;
    // Ten blocks of 12 ms, then one of 100 ms and one that takes no time.
    for (int i = 0; i < 10; ++i) script += "queue('scene', block('b" + std::to_string(i) + "', 'scene', 12));";
    script += "queue('scene', block('slow', 'scene', 100)); queue('scene', block('last', 'scene'));";
    load(script);
    run();

    std::vector<std::size_t> perSlice;
    std::size_t before = 0;
    while (runner.isRunning()) {
        tick();
        // The log only grows, so the difference from the last tick is the number of blocks this
        // slice started.
        perSlice.push_back(ran().size() - before);
        before = ran().size();
    }
    // 12 ms blocks start at 0, 12 and 24 ms: three per slice. A slow block still ends its
    // slice once started, and the block after it waits for the next slice.
    EXPECT_EQ(perSlice, (std::vector<std::size_t>{3, 3, 3, 2, 1}));
    EXPECT_EQ(events, (std::vector<std::string>{"complete"}));
}

TEST_F(CodeRunnerTest, BlocksPushedByARunningInitRunBeforeTheWaitingOnes)
{
    load(R"(
        queue('scene', block('parent', 'scene', 0, function() {
            queue('scene', block('child', 'scene', 0, function() {
                queue('scene', block('grandchild', 'scene'));
            }));
        }));
        queue('scene', block('next', 'scene'));
    )");
    run();
    runToEnd();
    // New blocks are taken from the queue after each init and placed ahead of those waiting, so a
    // whole subtree is built before its parent's next sibling.
    EXPECT_EQ(ran(), (std::vector<std::string>{"parent", "child", "grandchild", "next"}));
    // Counts the blocks pushed along the way as well: two were queued at the start and four ran.
    EXPECT_EQ(runner.curBlock(), 4);
}

TEST_F(CodeRunnerTest, AFailingBlockIsDroppedAndTheRestRun)
{
    load(R"(
        queue('scene', block('first', 'scene'));
        queue('scene', block('throws', 'scene', 0, function() { throw new Error('factory failed'); }));
        queue('scene', {id: 'noInit', level: 'scene'});
        queue('scene', 'not a class');
        queue('scene', block('last', 'scene'));
    )");
    run();
    runToEnd();
    EXPECT_EQ(ran(), (std::vector<std::string>{"first", "throws", "last"}));
    EXPECT_EQ(events, (std::vector<std::string>{"complete"}));
    // A block's error stays inside the run: it neither reaches the event loop nor prevents the
    // completion.
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(CodeRunnerTest, StopFinishesTheBlockInProgressAndCallsTheStopCompletion)
{
    load(R"(
        queue('scene', block('first', 'scene'));
        queue('scene', block('stopper', 'scene', 0, function() { stopRunner(); log.push('stopper ends'); }));
        queue('scene', block('never', 'scene'));
    )");
    run();
    runToEnd();
    // Stopping does not interrupt the init that asked for it, so its remaining statements still
    // run; only the blocks after it are left out.
    EXPECT_EQ(ran(), (std::vector<std::string>{"first", "stopper", "stopper ends"}));
    // The stop's completion replaces the run's own, which is not called. The bar still goes to its
    // maximum and the screen is hidden.
    EXPECT_EQ(events, (std::vector<std::string>{"stopped"}));
    EXPECT_DOUBLE_EQ(screen.percent(), CodeRunner::loadingMaxPercent);
    EXPECT_FALSE(screen.shown);
}

TEST_F(CodeRunnerTest, StopWhileIdleCallsItsCompletionAtOnce)
{
    int calls = 0;
    runner.Stop([&] { ++calls; });
    // With no run to wind down there is nothing to wait for, so the call is made before Stop
    // returns, without a tick.
    EXPECT_EQ(calls, 1);
    // A stop without a completion is allowed too.
    runner.Stop();
}

TEST_F(CodeRunnerTest, RunDuringARunJoinsItAndKeepsBothCompletionsInOrder)
{
    load(R"(
        queue('scene', block('s1', 'scene'));
        queue('A', block('a1', 'A', 0, function() { setLevel('B'); }));
        queue('A', block('a2', 'A'));
        queue('B', block('b1', 'B'));
        queue('B', block('b2', 'B'));
    )");
    run("A");
    EXPECT_EQ(runner.totalBlocks(), 3);
    runToEnd();
    // B's blocks are taken in the step after the call, ahead of what was waiting.
    EXPECT_EQ(ran(), (std::vector<std::string>{"a1", "b1", "b2", "a2", "s1"}));
    // Neither completion is called until the joined run has emptied its queue; then they come in
    // the order of the Run calls.
    EXPECT_EQ(events, (std::vector<std::string>{"complete", "complete B"}));
    // The three blocks counted first plus b1 and b2. The scene is not counted a second time.
    EXPECT_EQ(runner.totalBlocks(), 5);
}

TEST_F(CodeRunnerTest, ACompletionMayStartTheNextRun)
{
    load("queue('scene', block('s1', 'scene')); queue('L', block('l1', 'L'));");
    runner.Run([this] {
        events.push_back("scene done");
        runner.Run([this] { events.push_back("level done"); }, "L");
    });
    // One tick finishes the scene and calls its completion, which starts the second run from
    // inside the first one's ending. The runner must therefore be ready for a new Run before it
    // calls completions.
    tick();
    EXPECT_TRUE(runner.isRunning());
    EXPECT_TRUE(screen.shown) << "the finished run must not hide the next run's screen";
    runToEnd();
    // Blocks leave the queue when they are taken, so the second run, which also covers the scene,
    // does not repeat s1.
    EXPECT_EQ(ran(), (std::vector<std::string>{"s1", "l1"}));
    EXPECT_EQ(events, (std::vector<std::string>{"scene done", "level done"}));
}

TEST_F(CodeRunnerTest, RunsWithoutBlocksOrWithoutCode)
{
    run();
    // Before any Load the run is over by the time Run returns, with its completion already called.
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(events, (std::vector<std::string>{"complete"}));
    EXPECT_DOUBLE_EQ(screen.percent(), CodeRunner::loadingMaxPercent);

    events.clear();
    load("");
    run();
    // With code loaded but no blocks queued, the run does start and ends in its first slice.
    EXPECT_TRUE(runner.isRunning());
    tick();
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(events, (std::vector<std::string>{"complete"}));
}

TEST_F(CodeRunnerTest, LoadDuringARunEndsItWithoutCompletions)
{
    load("queue('scene', block('s1', 'scene')); queue('scene', block('s2', 'scene'));");
    run();
    // A stop made between slices waits for the next one, so its completion is still pending when
    // load ends the run. Both completions are then dropped.
    runner.Stop([this] { events.push_back("stopped"); });
    load("");
    EXPECT_FALSE(runner.isRunning());
    // Ticks on after the load to show that no slice of the old run is left on the loop.
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_TRUE(ran().empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(CodeRunnerTest, ErrorsOutsideTheBlocksEndTheRunThroughTheErrorRoad)
{
    load("queue('scene', block('s1', 'scene'));");
    // The completion throws outside any block's init, so the guard around blocks does not cover
    // it.
    runner.Run([] { throw std::runtime_error("completion broke"); });
    runToEnd();
    ASSERT_EQ(uncaught.size(), 1u);
    // With no onError set, the text goes to the loop's handler, carrying the runner's prefix.
    EXPECT_EQ(uncaught[0], "Error while running: completion broke");

    std::vector<std::string> reported;
    CodeRunner::onError = [&](const std::string& text) { reported.push_back(text); };
    // The throwing length property is defined after queue has made its own update, so it is the
    // runner that hits the error when it reads the queue.
    load(
        "queue('scene', block('s1', 'scene')); Object.defineProperty(codeBlocks, 'length', {get: function() { throw "
        "new Error('bad queue'); }, set: function() { throw new Error('bad queue'); }});");
    run();
    tick();
    EXPECT_FALSE(runner.isRunning());
    EXPECT_FALSE(screen.shown);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("Error while running: "), std::string::npos);
    EXPECT_NE(reported[0].find("bad queue"), std::string::npos) << reported[0];
    EXPECT_TRUE(events.empty());
    // Still the one from the first half: once onError is set, the error goes there and not to the
    // loop as well.
    EXPECT_EQ(uncaught.size(), 1u);
}

TEST_F(CodeRunnerTest, TheEnginesSeamRunsLevelsAndStops)
{
    load("queue('scene', block('s1', 'scene')); queue('L', block('l1', 'L')); queue('M', block('m1', 'M'));");
    // The same runner seen through the interface the engine uses. The second argument of runLevel
    // decides whether the loading screen is shown.
    BlockRunner& seam = runner;
    seam.runLevel("L", false, [this] { events.push_back("level"); });
    EXPECT_TRUE(seam.isRunning());
    EXPECT_FALSE(screen.shown);
    runToEnd();
    EXPECT_EQ(ran(), (std::vector<std::string>{"l1", "s1"}));
    EXPECT_EQ(events, (std::vector<std::string>{"level"}));

    seam.runLevel("M", true, [this] { events.push_back("never"); });
    seam.stop([this] { events.push_back("stopped"); });
    runToEnd();
    EXPECT_EQ(events, (std::vector<std::string>{"level", "stopped"}));
    EXPECT_EQ(ran().size(), 2u) << "a stop between slices starts no further block";
    // Stopping ends the run but does not unload the code.
    EXPECT_TRUE(seam.hasCode());
}

TEST_F(CodeRunnerTest, SpawnEntriesAreFoundByOwnGuidOnly)
{
    load("codeBlocksByGuid['g-1'] = {parent: main, classObj: block('c', 'scene')};");
    const js::Value entry = runner.getCodeBlocksByGuid("g-1");
    ASSERT_TRUE(entry.isObject());
    EXPECT_EQ(entry.get("classObj").get("id").toString(), "c");
    // Apart from "g-2" and the empty text, these names exist on every ordinary script object by
    // inheritance. A plain property read would find them, so the lookup has to accept own
    // properties only.
    for (const char* guid : {"g-2", "", "__proto__", "toString", "constructor"}) {
        EXPECT_TRUE(runner.getCodeBlocksByGuid(guid).isNull()) << guid;
    }
}

}  // namespace
}  // namespace torvane
