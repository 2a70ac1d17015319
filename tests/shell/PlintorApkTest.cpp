/*
 * Drives PlintorApk from Init through a number of frames against a fake host, stage, view and edit
 * tools, then checks alerts, play status, view layout and exits. The fixture fills each part the
 * shell asks for with a lambda that records its call. A test puts the package in host.files as
 * bin.dat before start(). From there the bytes come back through a zero timeout, the assets are
 * reported loaded, and the program runs and reports its completion at once.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/TorvaneEngine.hpp"
#include "engine/ProjectPackage.hpp"
#include "engine/support/FakeServices.hpp"
#include "engine/support/FakeStage.hpp"
#include "shell/PackageProgram.hpp"
#include "shell/PlintorApk.hpp"
#include "shell/TracedLoadingScreen.hpp"

namespace torvane {
namespace {

using testing::FakeEditTools;
using testing::FakeStage;
using testing::FakeView;

// The stage pointer must be set before loadFile is called, because the answer is queued there.
// Width and height are plain fields, so a test can change the stage size between two frames.
struct FakeHost : ShellHost {
    int width = 960;
    int height = 540;
    std::map<std::string, codec::Bytes> files;
    std::vector<ViewRect> placed;
    std::optional<bool> vsync;
    std::optional<bool> portrait;
    int exits = 0;
    FakeStage* stage = nullptr;

    int stageWidth() const override { return width; }
    int stageHeight() const override { return height; }
    void setStageColor(std::uint32_t) override {}
    void setVsync(bool on) override { vsync = on; }
    void setPortrait(bool on) override { portrait = on; }
    void placeView(const ViewRect& rect) override { placed.push_back(rect); }
    // The answer comes through a zero timeout, so the caller has returned before done runs. The
    // bytes are copied into the lambda, so later changes to files do not reach an answer already
    // queued. An unknown name gives no bytes and an error text; an empty file still counts as
    // found.
    void loadFile(const std::string& name, FileResult done) override
    {
        auto found = files.find(name);
        std::optional<codec::Bytes> bytes;
        if (found != files.end()) bytes = found->second;
        stage->setTimeout(0, [bytes, name, done] { done(bytes, bytes ? "" : "File not found: " + name); });
    }
    void exit() override { ++exits; }
};

// The default description carries the guid "PG" and a level with id 2, which the tests later look
// up through the engine and the package program.
codec::Bytes package(const codec::Bytes& data,
                     const char* assets = R"(<Plintor guid="PG"><Level id="2" name="first"/></Plintor>)")
{
    pugi::xml_document document;
    document.load_string(assets);
    return ProjectPackage::write(data, document.document_element());
}

// The shell is declared last and so destroyed first, while the host, stage and loading screen it
// was built with still exist. The view and edit pointers stay null until the shell asks for its
// services, and the engine's side owns what they point to.
struct PlintorApkTest : ::testing::Test {
    FakeStage stage;
    FakeHost host;
    TracedLoadingScreen loading;
    testing::Log log;
    FakeView* view = nullptr;
    FakeEditTools* edit = nullptr;
    std::vector<std::string> programsRun;
    int controlsAdded = 0;
    int dialogCleans = 0;
    std::vector<PlintorApk::Layout> overlayLayouts;
    std::vector<std::function<void()>> pendingAssets;
    bool holdAssets = false;
    struct AssetLoad {
        double timeout;
        bool driveBar;
    };
    std::vector<AssetLoad> assetLoads;
    std::unique_ptr<PlintorApk> apk;

    // One test also calls this by hand to get a new shell. The new one is then built before the
    // old one is destroyed, and recorders such as programsRun keep what they hold.
    void SetUp() override
    {
        host.stage = &stage;
        PlintorApk::Parts parts;
        parts.services = [this] {
            EngineServices s;
            auto v = std::make_unique<FakeView>(&log);
            auto e = std::make_unique<FakeEditTools>(&log);
            // The raw pointers are taken before the moves, since the unique_ptrs are empty
            // afterwards.
            view = v.get();
            edit = e.get();
            s.view = std::move(v);
            s.editTools = std::move(e);
            return s;
        };
        parts.addControls = [this](TorvaneEngine&) { ++controlsAdded; };
        parts.cleanDialogLayer = [this] { ++dialogCleans; };
        parts.placeOverlay = [this](const PlintorApk::Layout& layout) { overlayLayouts.push_back(layout); };
        parts.loadAssets = [this](TorvaneEngine&, pugi::xml_node, double timeout, bool driveBar,
                                  std::function<void()> done) {
            assetLoads.push_back({timeout, driveBar});
            // With holdAssets set, the completion is parked so that a test decides when, or after
            // what error, loading ends.
            if (holdAssets)
                pendingAssets.push_back(done);
            else
                stage.setTimeout(0, done);
        };
        parts.runProgram = [this](TorvaneEngine& engine, std::string_view programText) {
            // The text arrives as a view, so it is copied into a string that stays valid after the
            // call.
            programsRun.emplace_back(programText);
            engine.OnRunComplete();
        };
        apk = std::make_unique<PlintorApk>(host, stage, loading, std::move(parts));
    }
    // Files and stage size must be set before this call. The frames give the queued file answer
    // and asset completion their turns to run.
    void start(int frames = 4)
    {
        apk->Init();
        for (int i = 0; i < frames; ++i) stage.frame(16);
    }
    std::string lastAlert() const { return apk->alerts().empty() ? "" : apk->alerts().back().text; }
};

// The view is the largest 16:9 box that fits, centred and rounded to whole pixels. 800x500 gives a
// height of 450 and 25 above; 960x432 gives a width of 768 and 96 at the left. 540x960 gives
// 303.75, rounded to 304, and (960 - 304) / 2 = 328. 854x480 gives a width of 853, and the half
// pixel left over rounds up to 1. Without keep, the view fills the stage.
TEST(PlintorApkSizeTest, ViewKeepsSixteenByNineInsideEveryStage)
{
    const struct {
        int w, h;
        bool keep;
        ViewRect view;
    } rows[] = {
        {960, 540, true, {0, 0, 960, 540}},   {800, 500, true, {0, 25, 800, 450}}, {960, 432, true, {96, 0, 768, 432}},
        {540, 960, true, {0, 328, 540, 304}}, {854, 480, true, {1, 0, 853, 480}},  {960, 432, false, {0, 0, 960, 432}},
    };
    for (const auto& row : rows) {
        const PlintorApk::Layout layout = PlintorApk::SetSize(row.w, row.h, row.keep);
        EXPECT_EQ(layout.view, row.view) << row.w << "x" << row.h << " keep " << row.keep << " gave " << layout.view.x
                                         << "," << layout.view.y << " " << layout.view.width << "x"
                                         << layout.view.height;
        EXPECT_EQ(layout.overlayWidth, 1280);
        EXPECT_EQ(layout.overlayHeight, 720);
    }
}

// Either side being zero holds the engine back. The size is read again on later frames, so a
// single frame with both sides set is enough, with no second Init.
TEST_F(PlintorApkTest, EngineWaitsForAStageWithBothSides)
{
    host.width = 0;
    start(3);
    EXPECT_EQ(apk->engine(), nullptr);
    host.width = 540;
    host.height = 0;
    stage.frame(16);
    EXPECT_EQ(apk->engine(), nullptr);
    host.width = 540;
    host.height = 960;
    stage.frame(16);
    ASSERT_NE(apk->engine(), nullptr);
    // A portrait stage gets a landscape band, centred.
    ASSERT_FALSE(host.placed.empty());
    EXPECT_EQ(host.placed.front(), (ViewRect{0, 328, 540, 304}));
    ASSERT_FALSE(overlayLayouts.empty());
    EXPECT_EQ(overlayLayouts.front().overlayWidth, 1280);
    EXPECT_EQ(overlayLayouts.front().overlayHeight, 720);
    EXPECT_EQ(overlayLayouts.front().view, (ViewRect{0, 328, 540, 304}));
}

TEST_F(PlintorApkTest, PackageRunsAndTheGamePlaysWithTheLoadingScreenHidden)
{
    host.files["bin.dat"] = package({1, 2, 3});
    start();
    ASSERT_NE(apk->engine(), nullptr);
    EXPECT_TRUE(apk->alerts().empty()) << lastAlert();
    ASSERT_EQ(programsRun.size(), 1u);
    // The program bytes reach runProgram unchanged. None of them is zero, so comparing with a C
    // string covers all three.
    EXPECT_EQ(programsRun[0], "\x01\x02\x03");
    EXPECT_EQ(controlsAdded, 1);
    EXPECT_EQ(apk->engine()->playStatus(), PlayStatus::Play);
    EXPECT_FALSE(loading.visible());
    EXPECT_FALSE(apk->engine()->editMode());
    EXPECT_EQ(apk->engine()->GetProjectGuid(), "PG");
    EXPECT_EQ(apk->engine()->GetFirstLevel(), "first");
    EXPECT_TRUE(apk->program()->nodeXml(2).has_value());
}

TEST_F(PlintorApkTest, RestartAndStopRebuildFromThePackageProgram)
{
    host.files["bin.dat"] = package({9});
    start();
    ASSERT_EQ(programsRun.size(), 1u);

    apk->engine()->Restart();
    for (int i = 0; i < 3; ++i) stage.frame(16);
    ASSERT_EQ(programsRun.size(), 2u);
    EXPECT_EQ(programsRun[1], "\x09");
    EXPECT_EQ(controlsAdded, 2);  // added again after the clean
    EXPECT_EQ(apk->engine()->playStatus(), PlayStatus::Play);

    apk->engine()->Stop(ResetCamera::Yes);  // a stop asks for edit mode; the player keeps it off
    for (int i = 0; i < 3; ++i) stage.frame(16);
    // A stop also runs the program again, so the stopped scene is rebuilt, but the status ends at
    // Stop rather than Play.
    EXPECT_EQ(programsRun.size(), 3u);
    EXPECT_EQ(apk->engine()->playStatus(), PlayStatus::Stop);
    EXPECT_FALSE(apk->engine()->editMode());
    EXPECT_TRUE(apk->alerts().empty()) << lastAlert();

    // The first load waits long for its assets and fills the bar; a rebuild waits a tenth as
    // long and, keeping its caches, leaves the bar alone.
    ASSERT_EQ(assetLoads.size(), 3u);
    EXPECT_EQ(assetLoads[0].timeout, 300000);
    EXPECT_TRUE(assetLoads[0].driveBar);
    for (std::size_t i = 1; i < assetLoads.size(); ++i) {
        EXPECT_EQ(assetLoads[i].timeout, 30000) << i;
        EXPECT_FALSE(assetLoads[i].driveBar) << i;
    }
}

// The host's answer "File not found: bin.dat" shows as just "bin.dat": as in the other tests, the
// alert keeps only what follows the colon. Texts without a colon show whole.
TEST_F(PlintorApkTest, UnreadablePackagesShowTheirAlertAndLoadNothing)
{
    const struct {
        const char* name;
        std::optional<codec::Bytes> file;
        std::string alert;
    } cases[] = {
        {"missing", std::nullopt, "bin.dat"},
        {"empty", codec::Bytes{}, "Error while loading"},
        {"not zlib", codec::Bytes{'x', 'y'}, "The package is damaged (it does not inflate)"},
    };
    for (const auto& c : cases) {
        // A new shell starts with no alerts, so each case can expect exactly one. The host is kept
        // between cases, which is why the missing case has to erase bin.dat.
        SetUp();
        if (c.file)
            host.files["bin.dat"] = *c.file;
        else
            host.files.erase("bin.dat");
        start();
        ASSERT_EQ(apk->alerts().size(), 1u) << c.name;
        EXPECT_EQ(apk->alerts()[0].title, "Error") << c.name;
        EXPECT_EQ(lastAlert(), c.alert) << c.name;
        EXPECT_FALSE(loading.visible()) << c.name;
        EXPECT_FALSE(apk->playing()) << c.name;
        EXPECT_TRUE(apk->errorShown()) << c.name;
        EXPECT_TRUE(programsRun.empty()) << c.name;
    }
}

TEST_F(PlintorApkTest, ErrorWhileAssetsLoadMakesTheirCompletionDoNothing)
{
    host.files["bin.dat"] = package({1});
    holdAssets = true;
    start();
    ASSERT_EQ(pendingAssets.size(), 1u);
    // The error comes before the parked completion, which must then find the load abandoned and
    // not run the program.
    apk->OnError("Error while loading picture: gone.png");
    pendingAssets[0]();
    stage.frame(16);
    EXPECT_TRUE(programsRun.empty());
    EXPECT_EQ(lastAlert(), "gone.png");
}

TEST_F(PlintorApkTest, OpenAlertDropsUnforcedErrorsAndAForcedOneOpensAbove)
{
    host.files["bin.dat"] = package({1});
    start();
    apk->OnError("first: one");
    loading.Show(1, 0.5);
    apk->OnError("second: two");
    EXPECT_EQ(apk->alerts().size(), 1u);
    EXPECT_FALSE(loading.visible());  // hidden even when the error is dropped
    // The dialog layer is cleaned only when an alert really opens: once for the first error, not
    // for the dropped one, and again for the forced one.
    EXPECT_EQ(dialogCleans, 1);
    apk->OnError("third: three", true);
    EXPECT_EQ(dialogCleans, 2);
    ASSERT_EQ(apk->alerts().size(), 2u);
    EXPECT_EQ(lastAlert(), "three");
    // Closing the upper alert clears errorShow although the lower one is still open, so the next
    // unforced error opens too. Closed alerts stay in the list, which makes the count three.
    apk->CloseAlert();
    EXPECT_FALSE(apk->errorShow());
    EXPECT_TRUE(apk->alerts()[0].open);
    apk->OnError("fourth: four");
    EXPECT_EQ(apk->alerts().size(), 3u);
}

TEST_F(PlintorApkTest, ResizeFailureStopsTheGameWithoutEditMode)
{
    host.files["bin.dat"] = package({1});
    start();
    ASSERT_EQ(apk->engine()->playStatus(), PlayStatus::Play);
    view->failures = 1;
    apk->OnResize();
    // The alert is there as soon as OnResize returns, while the stop is checked only after some
    // frames. The edit tools are checked as well as the engine's own flag.
    EXPECT_EQ(lastAlert(), "context lost");
    for (int i = 0; i < 3; ++i) stage.frame(16);
    EXPECT_EQ(apk->engine()->playStatus(), PlayStatus::Stop);
    EXPECT_FALSE(apk->engine()->editMode());
    EXPECT_FALSE(edit->editOn);
}

TEST_F(PlintorApkTest, RenderFailureStopKeepsEditModeOff)
{
    host.files["bin.dat"] = package({1});
    start();
    view->failures = 2;
    stage.frame(16);
    stage.frame(16);
    for (int i = 0; i < 3; ++i) stage.frame(16);
    EXPECT_TRUE(apk->errorShown());
    EXPECT_FALSE(apk->engine()->editMode());
}

TEST_F(PlintorApkTest, BackKeyExitsAtOnceWhileLoadingElseAsks)
{
    holdAssets = true;
    host.files["bin.dat"] = package({1});
    start();
    ASSERT_TRUE(loading.visible());
    apk->HandleBack();
    EXPECT_EQ(host.exits, 1);

    // Completing the assets runs the program within this call, so the loading screen is hidden
    // without another frame.
    pendingAssets[0]();
    ASSERT_FALSE(loading.visible());
    apk->HandleBack();
    EXPECT_EQ(host.exits, 1);
    ASSERT_EQ(apk->alerts().back().title, "Exit");
    EXPECT_EQ(lastAlert(), "Are you sure do you want to exit?");
    apk->CloseAlert(false);
    EXPECT_EQ(host.exits, 1);

    bool cancel = true;
    // Returning true from onExiting cancels an exit the player has already confirmed; returning
    // false lets it through.
    apk->onExiting = [&] { return cancel; };
    apk->HandleBack();
    apk->CloseAlert(true);
    EXPECT_EQ(host.exits, 1);
    cancel = false;
    apk->HandleBack();
    apk->CloseAlert(true);
    EXPECT_EQ(host.exits, 2);
}

}  // namespace
}  // namespace torvane
