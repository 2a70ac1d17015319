// A script heap keeps to its limits: a call into script that runs too long is stopped, and
// allocations past the memory limit fail as the script's own error. Time is an injected clock.
#include "platform/js/Heap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/js/CallArgs.hpp"
#include "platform/js/HeapMeter.hpp"

namespace torvane::js {
namespace {

constexpr const char* kStopped = "A script ran longer than 10 s and was stopped";

// A heap whose clock moves only when script calls `advance(ms)`, or by `tick` at every
// reading (so a script that never ends also makes it move).
struct TimedHeap {
    explicit TimedHeap(double tick = 0)
    {
        HeapLimits limits;
        limits.callTimeLimitMs = 10000;
        limits.clock = [this, tick] { return now += tick; };
        heap = std::make_unique<Heap>(limits);
        heap->setLimitHandler([this](const std::string& message) { reports.push_back(message); });
        heap->defineGlobal("advance", heap->makeFunction("advance", [this](const CallArgs& args) {
            now += args[0].toNumber();
            return Value();
        }));
        // Native code that calls back into script and keeps going whatever the script threw.
        heap->defineGlobal("swallow", heap->makeFunction("swallow", [](const CallArgs& args) {
            try {
                args[0].call();
            } catch (const ScriptError&) {
            }
            return Value("swallowed");
        }));
    }
    // The error of evaluating `source`, or "" when it ran through.
    std::string errorOf(const std::string& source)
    {
        try {
            heap->evaluate(source);
        } catch (const ScriptError& error) {
            return error.what();
        }
        return "";
    }

    double now = 0;
    std::unique_ptr<Heap> heap;
    std::vector<std::string> reports;
};

TEST(HeapTimeLimit, ACallThatNeverEndsIsStoppedWithAClearErrorAndTheHeapGoesOn)
{
    const char* neverEnding[] = {
        "for (var i = 0; i < 1e300; i++) {}",
        "while (true) {}",
        // The script's own handlers cannot hold the call.
        "for (;;) { try { for (;;) {} } catch (e) {} }",
        "for (;;) { try { while (true) {} } finally { continue; } }",
        "function f() { try { f(); } catch (e) { f(); } } f();",
        // Nor can native code that drops the error and returns to script.
        "for (;;) { swallow(function () { for (;;) {} }); }",
    };
    for (const char* source : neverEnding) {
        TimedHeap t(6000);
        EXPECT_EQ(t.errorOf(source), std::string("RangeError: ") + kStopped) << source;
        EXPECT_EQ(t.reports, std::vector<std::string>{kStopped}) << source;
        EXPECT_EQ(t.heap->evaluate("6 * 7").toNumber(), 42) << source;
    }
}

TEST(HeapTimeLimit, EachCallHasItsOwnTimeAndNestedCallsShareTheOutermostOne)
{
    TimedHeap t;
    const std::string busy = "advance(6000); for (var i = 0; i < 1e5; i++) {}";
    // Two calls of 6 s each: neither is over 10 s.
    EXPECT_EQ(t.errorOf(busy), "");
    EXPECT_EQ(t.errorOf(busy), "");
    // A call from C++ into a script function is one call too.
    const Value fn = t.heap->evaluate("(function () { " + busy + " })");
    EXPECT_NO_THROW(fn.call());
    EXPECT_TRUE(t.reports.empty());
    // Two 6 s pieces inside one call, the second behind native code: 12 s in all.
    EXPECT_EQ(t.errorOf(busy + "; swallow(function () { " + busy + " }); for (;;) {}"),
              std::string("RangeError: ") + kStopped);
    EXPECT_EQ(t.reports.size(), 1u);
}

TEST(HeapTimeLimit, ACallWithinItsLimitIsNeverStopped)
{
    TimedHeap t(1);  // every reading 1 ms later: a busy call of a few readings
    EXPECT_EQ(t.errorOf("var n = 0; for (var i = 0; i < 2e5; i++) { n += i; } n"), "");
    EXPECT_TRUE(t.reports.empty());
}

// A heap of 8 MiB with no clock worries.
HeapLimits small()
{
    HeapLimits limits;
    limits.memoryLimit = 8 * HeapLimits::MiB;
    return limits;
}

TEST(HeapMemoryLimit, AScriptThatKeepsAllocatingGetsItsOutOfMemoryErrorAndTheHeapGoesOn)
{
    const char* growing[] = {
        "var s = 'x'; for (;;) s = s + s;",
        "var a = []; for (;;) a.push({n: a.length, t: 'item ' + a.length});",
        "var b = []; for (;;) b.push(new ArrayBuffer(1 << 20));",
    };
    for (const char* source : growing) {
        Heap heap(small());
        try {
            heap.evaluate(source);
            ADD_FAILURE() << source << " ran through";
        } catch (const ScriptError& error) {
            EXPECT_STREQ(error.what(), "Error: alloc failed") << source;
        }
        // The script holds at most its limit; the heap answers and gives memory back.
        EXPECT_LE(heap.meter().peakBytes(), small().memoryLimit) << source;
        EXPECT_GT(heap.meter().refusals(), 0u) << source;
        EXPECT_EQ(heap.evaluate("s = a = b = null; 6 * 7").toNumber(), 42) << source;
        heap.collectGarbage();
        EXPECT_LT(heap.meter().bytes(), small().memoryLimit / 4) << source;
    }
}

TEST(HeapMemoryLimit, TheScriptCanCatchItsOutOfMemoryErrorAndCarryOn)
{
    Heap heap(small());
    EXPECT_EQ(heap.evaluate("var s = 'x', caught = 'none';"
                            "try { for (;;) s = s + s; } catch (e) { caught = e.name; }"
                            "s = null; caught + ' ' + [1, 2, 3].join('-')")
                  .toString(),
              "Error 1-2-3");
}

TEST(HeapMemoryLimit, BytesAreCountedAndGivenBack)
{
    Heap heap(small());
    const std::size_t empty = heap.meter().bytes();
    EXPECT_GT(empty, 0u);
    heap.evaluate("var big = new ArrayBuffer(2 << 20);");
    EXPECT_GE(heap.meter().bytes(), empty + (2u << 20));
    heap.evaluate("big = null;");
    heap.collectGarbage();
    EXPECT_LT(heap.meter().bytes(), empty + (1u << 20));
    EXPECT_EQ(heap.meter().refusals(), 0u);
}

}  // namespace
}  // namespace torvane::js
