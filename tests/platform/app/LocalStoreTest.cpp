/*
 * Runs LocalStore against real SQLite files in a scratch folder: saving, loading, listing and
 * removing text by record and key, then locked, damaged and unreachable files. The fixture makes
 * the folder before a test and deletes it afterwards. Several tests close the store and open the
 * same path again, because only a second store proves that the values reached the disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "platform/app/LocalStore.hpp"

using namespace torvane::app;
namespace fs = std::filesystem;

namespace {

// The folder name joins the process id and the test name, so tests running at the same time in
// separate processes do not share a database.
struct StoreFixture : ::testing::Test {
    fs::path folder;
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("torvane-store-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run may have left a folder under the same name, and its database would change
        // the results, so it goes first. The data folder is then made by hand, since opening a
        // store below a missing folder throws, as the last test shows.
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path dbPath() const { return folder / "data" / "store.sqlite"; }
};

TEST_F(StoreFixture, SavedValuesSurviveReopeningAndOverwrite)
{
    {
        // The inner block closes this store before the second one opens, so the values below come
        // from the file and not from memory.
        auto store = LocalStore::open(dbPath());
        EXPECT_TRUE(store->save("scores", "best", "42"));
        EXPECT_TRUE(store->save("scores", "best", "57"));
        // Quotes, a semicolon and SQL words must come back unchanged, which fails if the value is
        // pasted into the statement text.
        EXPECT_TRUE(store->save("scores", "name", "d'Artagnan \"x\"; DROP TABLE store; --"));
        EXPECT_TRUE(store->save("other", "best", "1"));
    }
    auto store = LocalStore::open(dbPath());
    EXPECT_EQ(store->load("scores", "best"), "57");
    EXPECT_EQ(store->load("scores", "name"), "d'Artagnan \"x\"; DROP TABLE store; --");
    EXPECT_EQ(store->load("other", "best"), "1");
    // The key saved twice is listed once, and the key of the record "other" is not mixed in.
    EXPECT_EQ(store->keys("scores"), (std::vector<std::string>{"best", "name"}));
}

TEST_F(StoreFixture, MissingRecordsAndKeysLoadAsNothing)
{
    auto store = LocalStore::open(dbPath());
    EXPECT_FALSE(store->load("never", "saved").has_value());
    store->save("r", "k", "");
    EXPECT_EQ(store->load("r", "k"), "");  // an empty text is a value, not nothing
    EXPECT_FALSE(store->load("r", "other").has_value());
    EXPECT_TRUE(store->remove("r", "k"));
    EXPECT_FALSE(store->load("r", "k").has_value());
}

TEST_F(StoreFixture, RecordNamesThatLookLikePathsStayData)
{
    auto store = LocalStore::open(dbPath());
    for (const char* name : {"../x", "/etc/passwd", "a/../../b", "C:\\x", "x"}) {
        EXPECT_TRUE(store->save(name, "k", name)) << name;
    }
    for (const char* name : {"../x", "/etc/passwd", "a/../../b", "C:\\x", "x"}) EXPECT_EQ(store->load(name, "k"), name);
    // Nothing but the database itself was made, here or beside it.
    EXPECT_FALSE(fs::exists(folder / "x"));
    // If "../x" were used as a path from the data folder it would land here, one level up. The
    // single expected entry is the data folder itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // The check is on the prefix and not the whole name, because SQLite may keep journal files
    // beside the database, named after it with a suffix.
    for (const auto& entry : fs::directory_iterator(folder / "data"))
        EXPECT_EQ(entry.path().filename().string().rfind("store.sqlite", 0), 0u) << entry.path();
}

TEST_F(StoreFixture, AWriteThatCannotHappenIsReportedAsAFailure)
{
    auto store = LocalStore::open(dbPath(), 0);
    ASSERT_TRUE(store->save("r", "k", "before"));
    // Another holder keeps the file locked: the write cannot land.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection holds the lock. It has to be rolled back
    // before the final load, since outside WAL mode it keeps readers out as well.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store->save("r", "k", "after"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(store->load("r", "k"), "before");
}

// Finds the files set aside by their fixed prefix, so a caller needs to know neither the time
// stamp nor a number added after it.
std::vector<fs::path> setAside(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("store.sqlite.damaged-", 0) == 0) found.push_back(entry.path());
    return found;
}

TEST_F(StoreFixture, ADamagedFileIsMovedAsideUnderADatedNameAndANewStoreMade)
{
    // A SQLite database starts with a fixed header text. These 4096 letters do not have it, so
    // SQLite rejects the file as no database.
    const std::string garbage(4096, 'x');
    std::ofstream(dbPath(), std::ios::binary) << garbage;
    auto store = LocalStore::open(dbPath());
    EXPECT_TRUE(store->save("r", "k", "saved"));
    EXPECT_EQ(store->load("r", "k"), "saved");
    const auto aside = setAside(folder / "data");
    ASSERT_EQ(aside.size(), 1u);
    // store.sqlite.damaged-YYYYMMDD-HHMMSS, the damaged bytes kept as they were.
    EXPECT_EQ(aside[0].filename().string().size(), std::string("store.sqlite.damaged-20260101-120000").size());
    EXPECT_EQ(fs::file_size(aside[0]), garbage.size());
    // The store is closed first, so the next line reads what the replacement database holds on
    // disk.
    store.reset();
    EXPECT_EQ(LocalStore::open(dbPath())->load("r", "k"), "saved");
}

TEST_F(StoreFixture, AFileDamagedWhileTheGameRunsIsSetAsideAtTheNextSave)
{
    auto store = LocalStore::open(dbPath());
    ASSERT_TRUE(store->save("r", "k", "before"));
    // Another writer ruins the file's header under the open store.
    {
        // Opening for both reading and writing keeps the old content. Just the first 33 bytes are
        // replaced, which covers the 16-byte header text, and the rest of the file stays as it
        // was.
        std::fstream file(dbPath(), std::ios::binary | std::ios::in | std::ios::out);
        file.write("this is no sqlite database at all", 33);
    }
    // The save that meets the damage must itself succeed in the new store, not just the one after
    // it. A single file set aside shows that the second save found a sound database.
    EXPECT_TRUE(store->save("r", "k", "after"));
    EXPECT_TRUE(store->save("r", "other", "later"));
    EXPECT_EQ(store->load("r", "k"), "after");
    EXPECT_EQ(setAside(folder / "data").size(), 1u);
    EXPECT_EQ(LocalStore::open(dbPath())->load("r", "other"), "later");
}

TEST_F(StoreFixture, DamagedNamesTakeANumberWhenTheDatedNameIsTaken)
{
    const fs::path first = LocalStore::asideName(dbPath());
    // asideName gives a name without making the file, so the test creates it to have the name
    // taken. The second call then adds "-" and a suffix to the same dated name.
    std::ofstream(first) << "x";
    const fs::path second = LocalStore::asideName(dbPath());
    EXPECT_NE(second, first);
    EXPECT_EQ(second.string().rfind(first.string() + "-", 0), 0u);
}

TEST_F(StoreFixture, OnlyAProjectGuidNamesTheStoresFolder)
{
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const std::string guid = "0A1B2C3D-4E5F-6789-ABCD-EF0123456789";
    EXPECT_EQ(LocalStore::defaultPath(guid).parent_path().filename(), guid);
    // The third entry has the 36 characters of a GUID but ends in a slash, so a check of the
    // length alone would let it through. Such names fall back to the folder "player" and cannot
    // lead out of the Torvane folder.
    for (const char* notAGuid : {"", "../../etc", "0A1B2C3D-4E5F-6789-ABCD-EF012345678/", "G"}) {
        EXPECT_EQ(LocalStore::defaultPath(notAGuid).parent_path().filename(), "player") << notAGuid;
    }
    EXPECT_EQ(LocalStore::defaultPath(guid).parent_path().parent_path(), folder / "Torvane");
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(StoreFixture, AStoreThatCannotBeOpenedThrows)
{
    EXPECT_THROW(LocalStore::open(folder / "no" / "such" / "folder" / "store.sqlite"), LocalStoreError);
}

}  // namespace
