/*
 * Checks how Eval compiles, caches, packages, loads and runs a program's text. Compiling or
 * loading fills a cache with one program, which later runs use without compiling again, and
 * GetBytes wraps the cached text in a package that another Eval can load into its own heap. Failed
 * compiles and refused packages must leave that cache as it was. The later tests alter good
 * packages byte by byte and expect either a stated reason or a program that compiles.
 */
#include "script/Eval.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/codec/Digest.hpp"
#include "platform/codec/Zlib.hpp"
#include "platform/js/Heap.hpp"
#include "platform/js/ScriptError.hpp"
#include "script/PackageScript.hpp"

namespace torvane {
namespace {

// A generated program leans on globals assigned without declaration, top-level `var` and
// `this` being the global object; all three must survive the compile at load.
constexpr const char* program =
    "counter = (typeof counter == 'number' ? counter : 0) + 1;"
    "var declared = 'top';"
    "this.selfIsGlobal = (this.declared == 'top');";

class EvalTest : public ::testing::Test {
protected:
    // The test program adds 1 per run, so this tells how often it ran in the given heap. The heap
    // is a parameter because some tests load into a second one.
    double counter(js::Heap& h) { return h.global().get("counter").toNumber(); }

    // Declared before eval, which is built on it and must be destroyed first.
    js::Heap heap;
    Eval eval{heap};
};

TEST_F(EvalTest, PackageCarriesTheTextWhichLoadingCompilesOnceForEveryRun)
{
    eval.compile(program);
    const codec::Bytes packaged = eval.GetBytes();
    // The package holds the program's text and not its bytecode, so it equals a plain wrap of the
    // source.
    EXPECT_EQ(packaged, PackageScript::wrap(program));

    js::Heap player;
    Eval fresh(player);
    EXPECT_EQ(fresh.LoadProgram(packaged), program);
    EXPECT_EQ(fresh.compileCount(), 1u);
    fresh.run(program);
    EXPECT_EQ(counter(player), 1);
    EXPECT_EQ(player.global().get("declared").toString(), "top");
    EXPECT_TRUE(player.global().get("selfIsGlobal").toBoolean());
    // A restart runs the bytecode the player compiled itself, without compiling again.
    fresh.run(program);
    // Globals stay in the heap between runs, so the second run counts on from 1.
    EXPECT_EQ(counter(player), 2);
    EXPECT_EQ(fresh.compileCount(), 1u);
    EXPECT_EQ(fresh.GetBytes(), packaged);
}

TEST_F(EvalTest, SameTextCompilesOnceUnlessForced)
{
    const codec::Bytes first = eval.compile(program);
    const codec::Bytes second = eval.compile(program);
    EXPECT_EQ(first, second);
    EXPECT_EQ(eval.compileCount(), 1u);

    // Packaging uses the cached text and must not cause another compile.
    eval.GetBytes();
    EXPECT_EQ(eval.compileCount(), 1u);

    // The second argument forces a compile although the text is unchanged.
    eval.compile(program, true);
    EXPECT_EQ(eval.compileCount(), 2u);
}

TEST_F(EvalTest, SyntaxErrorRaisesEveryTimeAndKeepsTheCache)
{
    eval.compile(program);
    const std::string broken = "x = (1 + ;";

    // The second attempt matters: if the broken text had been remembered as the latest one, it
    // would be taken for already compiled and not raise again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            eval.compile(broken);
            FAIL() << "a text that does not compile must raise at attempt " << attempt;
        } catch (const js::ScriptError& error) {
            EXPECT_EQ(error.name(), "SyntaxError");
        }
    }
    EXPECT_EQ(eval.cachedSource(), std::string(program));
    EXPECT_EQ(eval.GetBytes(), PackageScript::wrap(program));
    EXPECT_THROW(eval.run(broken), js::ScriptError);
}

TEST_F(EvalTest, ChangingHandedOutBuffersDoesNotChangeTheCache)
{
    codec::Bytes compiled = eval.compile(program);
    codec::Bytes got = eval.GetBytes();
    // Both buffers are changed in place, so the cache survives only if the calls handed out
    // copies.
    for (auto& b : compiled) b ^= 0xA5;
    for (auto& b : got) b ^= 0x5A;
    got.resize(1);

    // Without an argument, run uses the program already in the cache.
    eval.run();
    EXPECT_EQ(counter(heap), 1);
    EXPECT_EQ(eval.compileCount(), 1u);
    EXPECT_EQ(eval.GetBytes(), PackageScript::wrap(program));
}

TEST_F(EvalTest, RunWithANewTextCompilesItAfterTheLoadedProgram)
{
    eval.LoadProgram(PackageScript::wrap("counter = 100;"));
    eval.run();
    EXPECT_EQ(counter(heap), 100);

    eval.run(program);
    // 100 from the loaded program plus 1 shows that the new text ran in the same heap, after the
    // first.
    EXPECT_EQ(counter(heap), 101);
    EXPECT_EQ(eval.compileCount(), 2u);
    EXPECT_EQ(eval.cachedSource(), std::string(program));
}

TEST_F(EvalTest, TopLevelErrorsOfTheProgramReachTheCaller)
{
    // This text compiles; the error comes from calling an unknown function while it runs, and run
    // passes it on.
    EXPECT_THROW(eval.run("undefinedFunction();"), js::ScriptError);
}

TEST_F(EvalTest, SyntaxCheckLeavesTheCacheAlone)
{
    eval.compile(program);
    eval.checkSyntax("v=1+2;");
    // The check answers by raising or returning. Neither result may replace the cached program, as
    // the two lines below confirm.
    EXPECT_THROW(eval.checkSyntax("v=1+;"), js::ScriptError);
    EXPECT_EQ(eval.GetBytes(), PackageScript::wrap(program));
    EXPECT_EQ(eval.cachedSource(), std::string(program));
}

TEST_F(EvalTest, RunWithNothingLoadedIsAnError) { EXPECT_THROW(eval.run(), std::runtime_error); }

TEST_F(EvalTest, CompressedBytesInflateToThePackageBytes)
{
    eval.compile(program);
    // Compression is a layer around the finished package, so inflating gives back exactly the same
    // bytes.
    EXPECT_EQ(codec::Zlib::inflate(eval.GetCompressedBytes()), eval.GetBytes());
}

void putU32(codec::Bytes& data, std::size_t at, std::uint32_t v)
{
    // Writes the lowest byte first: 20700 is 0x50DC and becomes DC 50 00 00. The four bytes must
    // already exist, since nothing is appended.
    for (int i = 0; i < 4; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The header of `data` made to match its (changed) text again, as an attacker would.
codec::Bytes redigest(codec::Bytes data)
{
    // The length sits at byte 8 and the digest starts at byte 12. Both describe only the text
    // after the header, so they are computed once the text has its final form.
    putU32(data, 8, static_cast<std::uint32_t>(data.size() - PackageScript::headerSize));
    const codec::Bytes digest = codec::Digest::xxh128(codec::ByteView(data).subspan(PackageScript::headerSize));
    std::copy(digest.begin(), digest.end(), data.begin() + 12);
    return data;
}

// A program of the bytecode formats, as older packers wrote it: "TVBC", version, the compiler's
// version, length, digest, then the bytecode.
codec::Bytes bytecodePackage(js::Heap& heap, std::uint32_t version, std::size_t digestSize)
{
    // Compiled and dumped but not run, so counter does not become 5 in the heap the test later
    // reads.
    const codec::Bytes bytecode = heap.dump(heap.compile("counter = 5;"));
    codec::Bytes out{'T', 'V', 'B', 'C'};
    // The digest's place is reserved but never filled in, so these packages get the message about
    // the older format only if the version is judged before the digest.
    out.resize(16 + digestSize);
    putU32(out, 4, version);
    putU32(out, 8, 20700);
    putU32(out, 12, static_cast<std::uint32_t>(bytecode.size()));
    out.insert(out.end(), bytecode.begin(), bytecode.end());
    return out;
}

struct Damage {
    const char* what;
    // Receives its own copy of the good package. Some cases ignore it and build a package of their
    // own.
    std::function<codec::Bytes(js::Heap&, codec::Bytes)> apply;
    // A part of the expected message, not the whole of it.
    const char* reason;
};

TEST_F(EvalTest, DamagedOrOldProgramsAreRefusedWithTheirReason)
{
    constexpr const char* packAgain =
        "This game was packed for an older player. Please pack it again with torvane-pack";
    const codec::Bytes good = PackageScript::wrap("counter = 7;");
    const Damage cases[] = {
        {"too short for a version",
         [](js::Heap&, codec::Bytes d) {
             // The magic and the version take four bytes each, so six bytes end in the middle of
             // the version.
             d.resize(6);
             return d;
         },
         "not one this player reads"},
        {"magic",
         [](js::Heap&, codec::Bytes d) {
             d[0] = 'X';
             return d;
         },
         "not one this player reads"},
        {"format 1 (bytecode)", [](js::Heap& h, codec::Bytes) { return bytecodePackage(h, 1, 32); }, packAgain},
        {"format 2 (bytecode)", [](js::Heap& h, codec::Bytes) { return bytecodePackage(h, 2, 16); }, packAgain},
        {"a newer format",
         [](js::Heap&, codec::Bytes d) {
             putU32(d, 4, 4);
             return d;
         },
         "format 4 is not supported"},
        {"truncated header",
         [](js::Heap&, codec::Bytes d) {
             d.resize(PackageScript::headerSize - 1);
             return d;
         },
         "shorter than its header"},
        {"length",
         [](js::Heap&, codec::Bytes d) {
             // The text "counter = 7;" has 12 bytes, so 99 cannot match.
             putU32(d, 8, 99);
             return d;
         },
         "length does not match"},
        {"cut text",
         [](js::Heap&, codec::Bytes d) {
             d.pop_back();
             return d;
         },
         "length does not match"},
        {"digest",
         [](js::Heap&, codec::Bytes d) {
             // Byte 14 lies inside the digest; the text stays intact.
             d[14] ^= 1;
             return d;
         },
         "digest does not match"},
        {"text",
         [](js::Heap&, codec::Bytes d) {
             // Changes the text but not its size, so the length check passes and the digest has to
             // catch it.
             d.back() ^= 1;
             return d;
         },
         "digest does not match"},
        {"empty text", [](js::Heap&, codec::Bytes) { return PackageScript::wrap(""); }, "empty"},
        {"not UTF-8, digest recomputed",
         [](js::Heap&, codec::Bytes d) {
             // The byte 0xC0 cannot occur in UTF-8. The digest is made to match again, as
             // otherwise its check would refuse the package first.
             d[PackageScript::headerSize + 2] = 0xC0;
             return redigest(d);
         },
         "not UTF-8"},
        {"a surrogate, digest recomputed",
         [](js::Heap&, codec::Bytes d) {
             // These three bytes would encode U+D800, a surrogate, which UTF-8 does not allow
             // although the byte pattern looks regular.
             d.insert(d.end(), {0xED, 0xA0, 0x80});
             return redigest(d);
         },
         "not UTF-8"},
        {"does not compile, digest recomputed",
         [](js::Heap&, codec::Bytes) { return PackageScript::wrap("x = (1 + ;"); }, "does not compile (SyntaxError"},
    };

    js::Heap player;
    Eval loader(player);
    // A good program is loaded first, so that the end of the test can show that no refusal
    // replaced it.
    loader.LoadProgram(good);
    for (const Damage& c : cases) {
        const codec::Bytes damaged = c.apply(player, good);
        try {
            loader.LoadProgram(damaged);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // A result of 0 means that the message begins with this prefix.
            EXPECT_EQ(message.rfind("Error while loading: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
            // The reason is what follows the last colon: the alert shows all of it.
            EXPECT_EQ(message.rfind(':'), std::string("Error while loading").size()) << message;
        }
    }
    // The good program loaded before stays the one that runs.
    loader.run();
    EXPECT_EQ(counter(player), 7);
}

// Damage anywhere in the program, with the header made to match again: the text either
// compiles (a program like any other, which runs inside its own error handling) or is refused
// with its reason. Nothing of it ever reaches the bytecode loader.
TEST_F(EvalTest, RandomDamageWithARecomputedDigestIsRefusedOrCompilesNeverCrashes)
{
    const std::string text =
        "var a = {b: [1, 2, 'three'], c: function (x) { return x * 2; }};\n"
        "for (var i = 0; i < 3; ++i) { try { a.b.push(a.c(i)); } catch (e) {} }\n"
        "counter = a.b.length + (typeof int == 'function' ? int('4') : 0);\n";
    const codec::Bytes good = PackageScript::wrap(text);
    // The fixed seed gives the same damage in each run of the test, so a failure can be repeated.
    std::mt19937 random(16);
    int refused = 0;
    int compiled = 0;
    for (int round = 0; round < 400; ++round) {
        codec::Bytes damaged = good;
        const int hits = 1 + static_cast<int>(random() % 3);
        for (int h = 0; h < hits; ++h) {
            // Hits fall on the text only. The header is left alone here and made to match
            // afterwards.
            const std::size_t at = PackageScript::headerSize + random() % text.size();
            damaged[at] = static_cast<std::uint8_t>(random());
        }
        damaged = redigest(std::move(damaged));
        // A new heap for each round keeps globals set by one damaged program from affecting the
        // next.
        js::Heap player;
        Eval loader(player);
        try {
            loader.LoadProgram(damaged);
            ++compiled;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Error while loading: ", 0), 0u) << error.what();
            ++refused;
            continue;
        }
        try {
            loader.run();
        } catch (const js::ScriptError&) {
        }
    }
    // Both outcomes must occur, or the 400 rounds would have exercised only one of the two paths.
    EXPECT_GT(refused, 0);
    EXPECT_GT(compiled, 0);
}

}  // namespace
}  // namespace torvane
