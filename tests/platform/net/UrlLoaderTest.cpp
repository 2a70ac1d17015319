/*
 * Exercises UrlLoader on files below a temporary folder and on a loopback HTTP server. Every test
 * gets a new folder, scheduler, server and loader. The loader's timers sit in the ManualScheduler,
 * and advance() moves that clock and steps the server along with it, so results arrive only while
 * a test is advancing and delays of seconds cost no real waiting.
 */
#include "platform/net/UrlLoader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/net/UrlLoaderTestServer.hpp"

namespace torvane::net {
namespace {

using testing::LoopbackServer;
using testing::ManualScheduler;
using testing::Reply;
using testing::Route;

class UrlLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        root =
            std::filesystem::temp_directory_path() / ("urlloader-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "textures");
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before any load reads it.
        std::ofstream(root / "textures" / "a.png", std::ios::binary) << "PNGDATA";
        loader = std::make_unique<UrlLoader>(scheduler, root);
    }
    void TearDown() override
    {
        // The loader goes first, so that it is not left working on a folder that is being removed.
        loader.reset();
        std::filesystem::remove_all(root);
    }

    // Empty if the callback has not run within ms. The callback writes to a local of this
    // function, so ms has to cover the whole load.
    std::optional<UrlResult> loadAndWait(const std::string& url, double ms = 200)
    {
        std::optional<UrlResult> got;
        loader->load(url, [&](const UrlResult& r) { got = r; });
        scheduler.advance(ms, &server);
        return got;
    }

    std::filesystem::path root;
    ManualScheduler scheduler;
    LoopbackServer server;
    std::unique_ptr<UrlLoader> loader;
};

TEST_F(UrlLoaderTest, FileBesideThePackageArrivesOnTheLoopNotInsideLoad)
{
    std::optional<UrlResult> got;
    loader->load("textures/a.png", [&](const UrlResult& r) { got = r; });
    // load() has returned without calling back. The next line fires what is due without moving the
    // clock, so the result comes at the same instant, but from the scheduler.
    EXPECT_FALSE(got);
    scheduler.runDue(nullptr);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, UrlStatus::Complete);
    EXPECT_EQ(std::string(got->bytes.begin(), got->bytes.end()), "PNGDATA");
}

TEST_F(UrlLoaderTest, AddressesAreSortedIntoTheirErrors)
{
    struct Case {
        std::string url;
        UrlStatus status;
    };
    // Inside the folder, a missing file or a directory is an IoError. Leaving the folder, an
    // absolute path, a backslash or another scheme is a SecurityError: "textures/../../secret.txt"
    // gets back to the root with its first ".." and above it with the second.
    const Case cases[] = {
        {"textures/missing.png", UrlStatus::IoError},     {"textures", UrlStatus::IoError},
        {"../secret.txt", UrlStatus::SecurityError},      {"textures/../../secret.txt", UrlStatus::SecurityError},
        {"/etc/passwd", UrlStatus::SecurityError},        {"textures\\a.png", UrlStatus::SecurityError},
        {"file:///etc/passwd", UrlStatus::SecurityError}, {"ftp://127.0.0.1/a.png", UrlStatus::SecurityError},
    };
    for (const Case& c : cases) {
        auto got = loadAndWait(c.url, 5);
        ASSERT_TRUE(got) << c.url;
        EXPECT_EQ(got->status, c.status) << c.url;
        EXPECT_FALSE(got->errorText.empty()) << c.url;
        EXPECT_TRUE(got->bytes.empty()) << c.url;
    }
}

TEST_F(UrlLoaderTest, HttpAnswersArriveWithTheirBytesOrAnError)
{
    // The length is given because the body contains a zero byte; without it the string would end
    // after four bytes instead of six.
    server.route("/ok.png", Route{Reply::Answers, std::string("\x89PNG\0\1", 6)});
    // The server announces 107 bytes for the 7 of "partial" and then closes. The loader has to
    // report an error and hand over none of the 7.
    server.route("/cut.png", Route{Reply::Truncated, "partial"});
    struct Case {
        std::string path;
        UrlStatus status;
        std::string body;
    };
    const Case cases[] = {
        {"/ok.png", UrlStatus::Complete, std::string("\x89PNG\0\1", 6)},
        {"/missing.png", UrlStatus::IoError, ""},
        {"/cut.png", UrlStatus::IoError, ""},
    };
    for (const Case& c : cases) {
        auto got = loadAndWait(server.url(c.path), 500);
        ASSERT_TRUE(got) << c.path;
        EXPECT_EQ(got->status, c.status) << c.path << " " << got->errorText;
        EXPECT_EQ(std::string(got->bytes.begin(), got->bytes.end()), c.body) << c.path;
    }
    EXPECT_NE(loadAndWait(server.url("/missing.png"))->errorText.find("404"), std::string::npos);
}

TEST_F(UrlLoaderTest, SlowAnswerArrivesWhenTheServerAnswers)
{
    server.route("/slow.png", Route{Reply::AnswersSlowly, "late", 3000});
    std::optional<UrlResult> got;
    loader->load(server.url("/slow.png"), [&](const UrlResult& r) { got = r; });
    // The delay counts from the request, so 2900 ms is still too early for an answer due after
    // 3000, and the further 300 carry the clock past it.
    scheduler.advance(2900, &server);
    EXPECT_FALSE(got);
    scheduler.advance(300, &server);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, UrlStatus::Complete);
}

TEST_F(UrlLoaderTest, CancelledRequestsNeverCallBack)
{
    server.route("/slow.png", Route{Reply::AnswersSlowly, "late", 100});
    int calls = 0;
    const RequestId web = loader->load(server.url("/slow.png"), [&](const UrlResult&) { ++calls; });
    scheduler.advance(10, &server);  // the web request is on its way
    const RequestId file = loader->load("textures/a.png", [&](const UrlResult&) { ++calls; });
    // The two requests are cancelled at different stages, one already with the server and one
    // whose file result is still waiting for the scheduler. The id 999 belongs to no request and
    // has to be ignored.
    loader->cancel(web);
    loader->cancel(file);
    loader->cancel(999);
    // Well past the server's 100 ms, so a callback that had survived the cancel would have been
    // counted.
    scheduler.advance(500, &server);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(loader->activeCount(), 0u);
}

TEST_F(UrlLoaderTest, LoaderGoneWithRequestsInFlightCallsNothing)
{
    server.route("/never.png", Route{Reply::NeverAnswers, ""});
    int calls = 0;
    loader->load(server.url("/never.png"), [&](const UrlResult&) { ++calls; });
    scheduler.advance(5, &server);
    loader->load("textures/a.png", [&](const UrlResult&) { ++calls; });
    loader.reset();
    // The scheduler and the server run on without the loader, so anything it had left behind would
    // get its chance to call back here.
    scheduler.advance(50, &server);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace torvane::net
