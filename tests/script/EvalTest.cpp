#include "script/Eval.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/codec/Zlib.hpp"
#include "platform/js/Heap.hpp"
#include "platform/js/ScriptError.hpp"
#include "script/EvalBytecode.hpp"

namespace torvane {
namespace {

// A generated program leans on globals assigned without declaration, top-level `var` and
// `this` being the global object; all three must survive the trip through bytecode.
constexpr const char* program = "counter = (typeof counter == 'number' ? counter : 0) + 1;"
                                "var declared = 'top';"
                                "this.selfIsGlobal = (this.declared == 'top');";

class EvalTest : public ::testing::Test {
protected:
    double counter(js::Heap& h) { return h.global().get("counter").toNumber(); }

    js::Heap heap;
    Eval eval{heap};
};

TEST_F(EvalTest, LoadBytesThenRunLoadsWithoutCompiling) {
    const codec::Bytes packaged = eval.compile(program);

    js::Heap player;
    Eval fresh(player);
    fresh.LoadBytes(packaged);
    fresh.run();

    EXPECT_EQ(fresh.compileCount(), 0u);
    EXPECT_EQ(counter(player), 1);
    EXPECT_EQ(player.global().get("declared").toString(), "top");
    EXPECT_TRUE(player.global().get("selfIsGlobal").toBoolean());
    EXPECT_EQ(fresh.GetBytes(), packaged);
    EXPECT_EQ(fresh.compileCount(), 0u);
}

TEST_F(EvalTest, SameTextCompilesOnceUnlessForced) {
    const codec::Bytes first = eval.compile(program);
    const codec::Bytes second = eval.compile(program);
    EXPECT_EQ(first, second);
    EXPECT_EQ(eval.compileCount(), 1u);

    eval.GetBytes();
    EXPECT_EQ(eval.compileCount(), 1u);

    eval.compile(program, true);
    EXPECT_EQ(eval.compileCount(), 2u);
}

TEST_F(EvalTest, SyntaxErrorRaisesEveryTimeAndKeepsTheCache) {
    const codec::Bytes good = eval.compile(program);
    const std::string broken = "x = (1 + ;";

    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            eval.compile(broken);
            FAIL() << "a text that does not compile must raise at attempt " << attempt;
        } catch (const js::ScriptError& error) {
            EXPECT_EQ(error.name(), "SyntaxError");
        }
    }
    EXPECT_EQ(eval.cachedSource(), std::string(program));
    EXPECT_EQ(eval.GetBytes(), good);
    EXPECT_THROW(eval.run(broken), js::ScriptError);
}

TEST_F(EvalTest, ChangingHandedOutBuffersDoesNotChangeTheCache) {
    codec::Bytes compiled = eval.compile(program);
    codec::Bytes got = eval.GetBytes();
    for (std::size_t i = EvalBytecode::headerSize; i < got.size(); ++i) {
        got[i] ^= 0x5A;
        compiled[i] ^= 0xA5;
    }
    got.resize(EvalBytecode::headerSize + 1);

    eval.run();
    EXPECT_EQ(counter(heap), 1);
    EXPECT_EQ(eval.compileCount(), 1u);
}

TEST_F(EvalTest, RunWithANewTextCompilesItAfterLoadedBytes) {
    js::Heap other;
    Eval packer(other);
    eval.LoadBytes(packer.compile("counter = 100;"));
    eval.run();
    EXPECT_EQ(counter(heap), 100);

    eval.run(program);
    EXPECT_EQ(counter(heap), 101);
    EXPECT_EQ(eval.compileCount(), 1u);
    EXPECT_EQ(eval.cachedSource(), std::string(program));
}

TEST_F(EvalTest, TopLevelErrorsOfTheProgramReachTheCaller) {
    EXPECT_THROW(eval.run("undefinedFunction();"), js::ScriptError);
}

TEST_F(EvalTest, SyntaxCheckLeavesThePackageBytesAlone) {
    const codec::Bytes game = eval.compile(program);
    eval.checkSyntax("v=1+2;");
    EXPECT_THROW(eval.checkSyntax("v=1+;"), js::ScriptError);
    EXPECT_EQ(eval.GetBytes(), game);
    EXPECT_EQ(eval.cachedSource(), std::string(program));
}

TEST_F(EvalTest, RunWithNothingLoadedIsAnError) {
    EXPECT_THROW(eval.run(), std::runtime_error);
}

TEST_F(EvalTest, CompressedBytesInflateToThePackageBytes) {
    eval.compile(program);
    EXPECT_EQ(codec::Zlib::inflate(eval.GetCompressedBytes()), eval.GetBytes());
}

void putU32(codec::Bytes& data, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Damage {
    const char* what;
    std::function<void(codec::Bytes&)> apply;
    const char* reason;
};

TEST_F(EvalTest, DamagedHeaderFieldsAreRefusedWithTheirReason) {
    const codec::Bytes good = eval.compile("counter = 7;");
    const Damage cases[] = {
        {"truncated header", [](codec::Bytes& d) { d.resize(EvalBytecode::headerSize - 1); },
         "shorter than its header"},
        {"magic", [](codec::Bytes& d) { d[0] = 'X'; }, "not compiled for this player"},
        {"format version", [](codec::Bytes& d) { putU32(d, 4, 1); }, "format version 1 is not supported"},
        {"compiler version", [](codec::Bytes& d) { putU32(d, 8, 20600); }, "compiled by Duktape 2.6.0"},
        {"length", [](codec::Bytes& d) { putU32(d, 12, static_cast<std::uint32_t>(d.size())); },
         "length does not match"},
        {"cut bytecode", [](codec::Bytes& d) { d.pop_back(); }, "length does not match"},
        {"digest", [](codec::Bytes& d) { d[20] ^= 1; }, "digest does not match"},
        {"bytecode", [](codec::Bytes& d) { d.back() ^= 1; }, "digest does not match"},
        {"empty bytecode", [](codec::Bytes& d) { d = EvalBytecode::wrap({}); }, "empty"},
    };

    js::Heap player;
    Eval loader(player);
    loader.LoadBytes(good);
    for (const Damage& c : cases) {
        codec::Bytes damaged = good;
        c.apply(damaged);
        try {
            loader.LoadBytes(damaged);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("Error while loading: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
        }
    }
    // The good bytes loaded before stay the ones that run.
    loader.run();
    EXPECT_EQ(counter(player), 7);
}

}  // namespace
}  // namespace torvane
