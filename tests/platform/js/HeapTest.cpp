/*
 * Runs small scripts in a real heap and checks what crosses the border between C++ and script:
 * completion values, errors, bytecode, native functions and object handles. Source goes through
 * evaluate() in one step, or through compile(), dump(), load() and call(). Script errors arrive in
 * C++ as ScriptError, and C++ exceptions thrown by native functions arrive in script as Error
 * objects. Each test builds its own heap, so globals carry over between evaluate() calls within a
 * test but not between tests.
 */
#include "platform/js/Heap.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/js/CallArgs.hpp"
#include "platform/js/Callable.hpp"

namespace torvane::js {
namespace {

TEST(Heap, EvaluateAnswersCompletionValue)
{
    Heap heap;
    EXPECT_EQ(heap.evaluate("var a = 2; a * 21").toNumber(), 42);
    // Reads the `a` declared by the previous evaluate(): top-level variables outlive the call that
    // made them.
    EXPECT_EQ(heap.evaluate("'x' + a").toString(), "x2");
    EXPECT_TRUE(heap.global().get("a").same(Value(2)));
}

TEST(Heap, TopLevelThisIsTheGlobalObject)
{
    Heap heap;
    EXPECT_EQ(heap.evaluate("this.q = 4; q").toNumber(), 4);
    // Strict code gets no automatic replacement of an undefined `this`, so this holds only if the
    // heap passes the global object as receiver. Function('return this')() is non-strict and
    // supplies the global to compare with.
    EXPECT_TRUE(heap.evaluate("'use strict'; this === Function('return this')()").toBoolean());
    // A loaded program is called with no receiver given, and must still see the global object as
    // `this`.
    EXPECT_EQ(heap.load(heap.dump(heap.compile("this.r = 5; r"))).call().toNumber(), 5);
}

TEST(HeapDeathTest, FatalErrorAbortsWithClearText)
{
    // The statement runs in a child process, because a fatal error ends the process; the text is
    // matched against what the child wrote to stderr.
    EXPECT_DEATH(
        {
            Heap heap;
            duk_fatal(heap.context(), "heap corrupted");
        },
        "script heap: fatal error: heap corrupted");
}

TEST(Heap, ScriptErrorCarriesNameMessageAndLine)
{
    Heap heap;
    try {
        heap.evaluate("var x = 1;\nvar y = 2;\nnull.foo;", "game.js");
        // FAIL() returns from the test, so a script that runs through is not mistaken for one that
        // threw.
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.name(), "TypeError");
        // what() is the name and the message joined by a colon, while message() holds the text
        // alone. The engine words the message itself, so the test looks only for "null" in it.
        EXPECT_STREQ(e.what(), ("TypeError: " + e.message()).c_str());
        EXPECT_NE(e.message().find("null"), std::string::npos) << e.message();
        EXPECT_EQ(e.line(), 3);
        EXPECT_NE(e.stack().find("game.js"), std::string::npos) << e.stack();
    }
}

TEST(Heap, SyntaxErrorIsReportedWithItsLine)
{
    Heap heap;
    try {
        heap.compile("var ok = 1;\nvar = ;\n");
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.name(), "SyntaxError");
        EXPECT_EQ(e.line(), 2);
    }
}

TEST(Heap, ThrownNonErrorValueComesOutAsItsText)
{
    Heap heap;
    try {
        heap.evaluate("throw 'boom'");
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        // A thrown string has no name to put in front, so what() is the bare text, and thrown()
        // still gives the original value.
        EXPECT_STREQ(e.what(), "boom");
        EXPECT_TRUE(e.thrown().same(Value("boom")));
    }
}

TEST(Heap, IntIsToInt32OfItsArgument)
{
    Heap heap;
    EXPECT_EQ(heap.evaluate("int(3.9)").toNumber(), 3);
    EXPECT_EQ(heap.evaluate("int(-3.9)").toNumber(), -3);
    EXPECT_EQ(heap.evaluate("int('0x1A')").toNumber(), 26);
    // 4294967297 is 2^32 + 1, so it wraps to 1.
    EXPECT_EQ(heap.evaluate("int(4294967297)").toNumber(), 1);
    // NaN, undefined and a missing argument each give 0. If one stayed NaN, the sum would be NaN
    // too.
    EXPECT_EQ(heap.evaluate("int(NaN) + int(undefined) + int()").toNumber(), 0);
}

TEST(Heap, BytecodeDumpThenLoadRunsTheSame)
{
    std::vector<std::uint8_t> bytes;
    {
        // The compiling heap is gone before the bytes are loaded, so the bytecode has to stand
        // without it.
        Heap source;
        bytes =
            source.dump(source.compile("var total = 0;\nfor (var i = 1; i <= 4; i++) total += i;\n"
                                       "function twice(v) { return v * 2; }\n"
                                       "twice(total) + ':' + int(7.5)"));
    }
    Heap heap;
    const Value program = heap.load(bytes);
    ASSERT_TRUE(program.isFunction());
    // The loop adds 1 + 2 + 3 + 4 = 10, twice() makes it 20, and int(7.5) gives 7. load() itself
    // runs nothing: `total` and `twice` appear on the global through this call.
    EXPECT_EQ(program.call().toString(), "20:7");
    EXPECT_EQ(heap.global().get("total").toNumber(), 10);  // top-level vars land on the global
    EXPECT_EQ(heap.global().callMethod("twice", std::vector<Value>{Value(5)}).toNumber(), 10);
}

TEST(Heap, LoadedBytecodeKeepsLineNumbersForErrors)
{
    Heap heap;
    const auto bytes = heap.dump(heap.compile("var a = 1;\nundefinedFunction();", "game.js"));
    try {
        heap.load(bytes).call();
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.name(), "ReferenceError");
        EXPECT_EQ(e.line(), 2);
    }
}

TEST(Heap, LoadRefusesWhatIsNotBytecode)
{
    Heap heap;
    const std::vector<std::uint8_t> text = {'v', 'a', 'r', ' ', 'x'};
    // Source text, an empty buffer and, for dump(), a value that is no function are all reported
    // as ScriptError.
    EXPECT_THROW(heap.load(text), ScriptError);
    EXPECT_THROW(heap.load({}), ScriptError);
    EXPECT_THROW(heap.dump(Value(3)), ScriptError);
}

TEST(Heap, NativeFunctionGetsArgumentsAndReceiver)
{
    Heap heap;
    heap.defineGlobal("sum", heap.makeFunction("sum", [](const CallArgs& args) {
        // A plain sum(1, 2) must arrive with a receiver that is not an object. If it were the
        // global object, the absent `bonus` would read as undefined, turn into NaN and spoil the
        // total of 3. Called as o.sum(1, 2), the receiver is `o`, which gives 100 + 3.
        double total = args.thisValue().isObject() ? args.thisValue().get("bonus").toNumber() : 0;
        for (const Value& v : args.all()) total += v.toNumber();
        return Value(total);
    }));
    heap.defineGlobal("second", heap.makeFunction("second", [](const CallArgs& args) { return args[1]; }));
    EXPECT_EQ(heap.evaluate("sum(1, 2)").toNumber(), 3);
    EXPECT_EQ(heap.evaluate("var o = {bonus: 100, sum: sum}; o.sum(1, 2)").toNumber(), 103);
    EXPECT_EQ(heap.evaluate("typeof second(1)").toString(), "undefined");  // missing args
    EXPECT_EQ(heap.evaluate("sum.name").toString(), "sum");
}

TEST(Heap, CppExceptionInNativeBecomesCatchableScriptError)
{
    Heap heap;
    heap.defineGlobal(
        "fail", heap.makeFunction("fail", [](const CallArgs&) -> Value { throw std::runtime_error("disk is full"); }));
    EXPECT_EQ(
        heap.evaluate("var r; try { fail(); r = 'none'; } catch (e) { r = String(e) + '|' + (e instanceof Error); } r")
            .toString(),
        "Error: disk is full|true");
    try {
        heap.evaluate("\n\nfail()");
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "Error: disk is full");
        EXPECT_EQ(e.line(), 3);
    }
}

TEST(Heap, ScriptErrorPassesThroughNativeCodeUnchanged)
{
    Heap heap;
    // Native code that calls back into script: the script's own error reaches the outer catch.
    heap.defineGlobal("invoke", heap.makeFunction("invoke", [](const CallArgs& args) { return args[0].call(); }));
    EXPECT_EQ(heap.evaluate("var got; try { invoke(function () { throw new RangeError('deep'); }); }"
                            "catch (e) { got = (e instanceof RangeError) + ':' + e.message; } got")
                  .toString(),
              "true:deep");
}

TEST(Heap, RunawayRecursionThroughNativeCodeIsAScriptError)
{
    Heap heap;
    heap.defineGlobal("invoke", heap.makeFunction("invoke", [](const CallArgs& args) { return args[0].call(); }));
    // Each level enters native code and then script again, so the error that ends the recursion
    // has to unwind through both kinds of frame.
    heap.evaluate("function down() { return invoke(down); }");
    EXPECT_THROW(heap.evaluate("down()"), ScriptError);
    EXPECT_EQ(heap.evaluate("1 + 1").toNumber(), 2);  // the heap is still usable
}

TEST(Heap, ObjectValueKeepsObjectAliveAfterScriptDropsIt)
{
    Heap heap;
    Value kept = heap.evaluate("var tmp = {n: 5}; tmp");
    // With the script's variable cleared, the C++ handle is all that keeps the object from being
    // collected.
    heap.evaluate("tmp = null; Duktape.gc(); Duktape.gc();");
    EXPECT_EQ(kept.get("n").toNumber(), 5);
    Value copy = kept;
    // The copy holds the object in its own right, so emptying the first handle must not release
    // it.
    kept = Value();
    heap.evaluate("Duktape.gc();");
    EXPECT_EQ(copy.get("n").toNumber(), 5);
}

TEST(Heap, ValueOutlivingItsHeapReadsUndefined)
{
    Value orphan;
    {
        Heap heap;
        // The handle is declared outside the block, so the heap is destroyed while it still refers
        // to one of its objects.
        orphan = heap.evaluate("({a: 1})");
    }
    EXPECT_TRUE(orphan.get("a").isUndefined());
    EXPECT_FALSE(orphan.isFunction());
}

TEST(Heap, ValueMembersAndConversions)
{
    Heap heap;
    Value obj = heap.makeObject();
    obj.set("x", Value(1.5));
    obj.set("name", Value("box"));
    EXPECT_TRUE(obj.has("x"));
    EXPECT_TRUE(obj.has("toString"));  // `in` sees inherited members
    EXPECT_FALSE(obj.has("y"));
    // keys() lists own members in the order they were added, unlike has(), which also finds
    // inherited ones.
    EXPECT_EQ(obj.keys(), (std::vector<std::string>{"x", "name"}));

    // 4000000000 is above the int32 maximum of 2147483647, so it must not be clamped on its way
    // through the script value.
    obj.set("count", Value(std::uint32_t{4000000000u}));
    obj.set("size", Value(std::size_t{12}));
    EXPECT_EQ(obj.get("count").toUint32(), 4000000000u);
    EXPECT_EQ(obj.get("size").toNumber(), 12);

    Value arr = heap.makeArray();
    arr.set(0u, Value(1));
    arr.set(3u, Value("four"));
    EXPECT_TRUE(arr.isArray());
    // The length is the highest index plus one, 3 + 1 = 4, though indexes 1 and 2 were never set.
    EXPECT_EQ(arr.length(), 4u);
    EXPECT_EQ(arr.get(3u).toString(), "four");

    Value valued = heap.evaluate("({valueOf: function () { return 7; }, toString: function () { return 'seven'; }})");
    // Conversion runs script: a number asks valueOf first and a string asks toString first. That
    // is why a conversion or a plain member read can throw, as the next two checks show.
    EXPECT_EQ(valued.toNumber(), 7);
    EXPECT_EQ(valued.toString(), "seven");
    EXPECT_THROW(heap.evaluate("({valueOf: function () { throw new Error('no'); }})").toNumber(), ScriptError);
    EXPECT_THROW(heap.evaluate("({get bad() { throw new Error('no'); }})").get("bad"), ScriptError);
}

TEST(Heap, OutsideTextNeverBecomesAHiddenKey)
{
    Heap heap;
    Value obj = heap.makeObject();
    // Duktape takes a string whose internal form starts with byte 0xFF for a hidden symbol, which
    // Object.keys leaves out. Text from C++ must be turned into an ordinary key before it gets
    // there.
    const std::string sneaky = std::string("\xFF") + "key";
    obj.set(sneaky, Value(1));
    EXPECT_EQ(obj.keys().size(), 1u);  // an ordinary, visible key
    EXPECT_EQ(
        heap.evaluate("(function (o) { return Object.keys(o).length; })").call(std::vector<Value>{obj}).toNumber(), 1);
}

TEST(Heap, CallablesAreSameForSameFunctionAndReceiver)
{
    Heap heap;
    heap.evaluate("var a = {event: function () { return this.tag; }, tag: 'A'}; var b = {event: a.event, tag: 'B'};");
    // `b.event` is the very function object that `a.event` is, so the two callables differ in
    // their receiver alone.
    const Value a = heap.global().get("a"), b = heap.global().get("b");
    const Callable onA = Callable::member(a, "event");
    ASSERT_TRUE(onA);
    EXPECT_EQ(onA().toString(), "A");
    // The object is fetched afresh, so equality has to rest on the script object and not on the
    // C++ handle.
    EXPECT_TRUE(onA == Callable::member(heap.global().get("a"), "event"));
    EXPECT_FALSE(onA == Callable::member(b, "event"));
    EXPECT_FALSE(Callable::member(a, "tag"));  // not a function
}

}  // namespace
}  // namespace torvane::js
