/*
 * Runs save and load calls from scripts through the engine into an SQLite file and checks what
 * comes back, including names that look like paths or SQL and writes that fail. StoreHarness puts
 * a LocalStore into the engine's services and then gives the script heap its engine variable;
 * without a file it opens no store. LocalValuesTest gives each test an empty folder, and
 * TraceCapture listens to the default logger while a failure is provoked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include "engine/support/EngineHarness.hpp"
#include "platform/app/LocalStore.hpp"
#include "platform/js/Heap.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

// An engine whose scripts save into a store file of the test's own folder.
struct StoreHarness : EngineHarness {
    StoreHarness()
    {
        TorvaneEngine::installGlobals(heap);
        heap.evaluate("var engine = TorvaneEngine.GetEngine();");
    }
    explicit StoreHarness(const fs::path& file)
    {
        // No wait on a locked file, so a write that cannot land fails at once.
        engine->services().localStore = app::LocalStore::open(file, 0);
        TorvaneEngine::installGlobals(heap);
        heap.evaluate("var engine = TorvaneEngine.GetEngine();");
    }
    js::Value run(const std::string& source) { return heap.evaluate(source); }
    js::Heap heap;
};

struct LocalValuesTest : ::testing::Test {
    fs::path folder;
    void SetUp() override
    {
        // The process id and the test name keep runs at the same time out of each other's folders.
        folder = fs::temp_directory_path() / ("torvane-values-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path file() const { return folder / "store.sqlite"; }
};

// Trace lines of the default logger while it lives.
struct TraceCapture {
    TraceCapture() : sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(32))
    {
        spdlog::default_logger()->sinks().push_back(sink);
    }
    ~TraceCapture()
    {
        auto& sinks = spdlog::default_logger()->sinks();
        // Takes out only its own sink, so the default logger does not keep collecting for a test
        // that is over.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    }
    bool contains(const std::string& text) const
    {
        for (const std::string& line : sink->last_formatted()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};

// The calls are those the `save` and `load` commands generate.
constexpr const char* kSaveAndLoad = R"(
    var o = {best: 42};
    (function () {
        engine.SaveValue('game', 'best',this.best);
        this.best=engine.LoadValue('game', 'best');
    }).call(o);
)";

TEST_F(LocalValuesTest, SavedNumberLoadsAsItsTextAlsoInANewEngine)
{
    {
        StoreHarness h(file());
        h.run(kSaveAndLoad);
        // The number 42 comes back as text, so === '42' holds while === 42 would not. A key never
        // saved gives null.
        EXPECT_TRUE(h.run("o.best === '42'").toBoolean());
        EXPECT_TRUE(h.run("engine.LoadValue('game', 'never') === null").toBoolean());
        EXPECT_TRUE(h.run("engine.LoadValue('other', 'best') === null").toBoolean());
        h.run("engine.SaveValue('game', 'best', 57.5)");
    }
    // The first harness is gone by now, so the value can only come from the file. 57.5 has
    // replaced the earlier 42.
    StoreHarness later(file());
    EXPECT_EQ(later.run("engine.LoadValue('game', 'best')").toString(), "57.5");
}

TEST_F(LocalValuesTest, RecordNamesAndKeysThatLookLikePathsOrSqlStayData)
{
    // Another program may own a folder beside ours; only one this test makes counts.
    const bool besideBefore = fs::exists(folder.parent_path() / "x");
    StoreHarness h(file());
    h.run("engine.SaveValue('x', 'k', 'kept')");
    const js::Value allRead = h.run(R"(
        var names = ['../x', "a'; DROP TABLE store; --", '/tmp/y', 'C:\\z', ''];
        names.forEach(function (n) { engine.SaveValue(n, n, 'v:' + n); });
        names.every(function (n) { return engine.LoadValue(n, n) === 'v:' + n; })
    )");
    EXPECT_TRUE(allRead.toBoolean());
    EXPECT_EQ(h.engine->LoadValue("a'; DROP TABLE store; --", "a'; DROP TABLE store; --"),
              "v:a'; DROP TABLE store; --");
    EXPECT_EQ(h.engine->LoadValue("C:\\z", "C:\\z"), "v:C:\\z");
    EXPECT_EQ(h.engine->LoadValue("x", "k"), "kept");
    // The store's database is the only thing made.
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Matches only the start of the name, since SQLite may put helper files such as
        // store.sqlite-journal beside the database.
        EXPECT_EQ(entry.path().filename().string().rfind("store.sqlite", 0), 0u) << entry.path();
    }
    EXPECT_EQ(fs::exists(folder.parent_path() / "x"), besideBefore);
}

TEST_F(LocalValuesTest, AWriteThatCannotLandIsTracedAndThrownIntoTheScript)
{
    StoreHarness h(file());
    h.run("engine.SaveValue('r', 'k', 'before')");
    // Another holder keeps the file locked.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // Holds the exclusive lock until ROLLBACK; with the wait of 0 set by the harness, the save
    // fails at once.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        TraceCapture trace;
        // The heap returns the value of the last statement run: 'saved' if nothing was thrown,
        // otherwise the text from the catch block.
        const std::string outcome =
            h.run("try { engine.SaveValue('r', 'k', 'after'); 'saved' } catch (e) { 'thrown: ' + e.message }")
                .toString();
        EXPECT_EQ(outcome.rfind("thrown: ", 0), 0u) << outcome;
        EXPECT_TRUE(trace.contains("cannot save key \"k\" of record \"r\""));
    }
    // The lock has to go before LoadValue, as it may shut out readers too. The old value must
    // still be there, so the failed write changed nothing.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(h.engine->LoadValue("r", "k"), "before");
}

// An engine without a store must not lose a value silently: saving throws, while loading answers
// null as it does for an unknown key.
TEST(LocalValues, WithoutAStoreSavingThrowsAndLoadingFindsNothing)
{
    StoreHarness h;
    EXPECT_EQ(h.run("try { engine.SaveValue('r', 'k', 'v'); 'saved' } catch (e) { 'thrown' }").toString(), "thrown");
    EXPECT_TRUE(h.run("engine.LoadValue('r', 'k') === null").toBoolean());
}

}  // namespace
}  // namespace torvane::testing
