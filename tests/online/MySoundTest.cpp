/*
 * Exercises MySound inside an engine whose time moves only when a test moves it, with wav files in
 * a temporary folder and web answers from a loopback server. A typical test builds a SoundRig,
 * calls LoadSound with the rig's recorder and advances time through run, which lets answers arrive
 * and fills the shared reports list. The checks then read that list, the registered sounds and the
 * server's request log. Playing also needs the engine's Play first, because a fresh rig is stopped
 * and PlaySound then returns 0.
 */
#include "online/MySound.hpp"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "engine/AssetCache.hpp"
#include "engine/support/EngineHarness.hpp"
#include "platform/js/Heap.hpp"
#include "platform/media/TestWav.hpp"
#include "platform/net/UrlLoaderTestServer.hpp"

namespace torvane::testing {
namespace {

// One answer of a LoadSound callback; at is the engine clock in milliseconds when it arrived, so
// tests can check when an attempt ended as well as how.
struct Report {
    std::string url;
    std::string name;
    bool ok;
    double at;
};

// An engine on the manual clock with a real MySound, a game folder with "sounds" and a loopback
// server stepped every millisecond.
struct SoundRig : EngineHarness {
    // The folder name joins the process id and the running test's name, so parallel test processes
    // and successive tests do not share files. It asks gtest for the current test, so a rig can
    // only be built while a test is running.
    SoundRig()
        : root(std::filesystem::temp_directory_path() /
               ("sound-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(root / "sounds");
        engine->SetAssetRoot(root);
        engine->services().mySound = std::make_unique<MySound>(*engine);
        // The engine owns the object; this pointer only borrows it and lasts as long as the engine
        // keeps that service.
        sound = static_cast<MySound*>(engine->services().mySound.get());
        write("sounds/tone.wav", makeWav(30));
        write("sounds/other.wav", makeWav(30, 11025));
    }
    // The destructor body runs before the members and the engine base are destroyed, so the folder
    // goes while the engine still exists.
    ~SoundRig() { std::filesystem::remove_all(root); }

    // The parent folder must already exist, since opening a stream creates no directories, and a
    // failed write goes unreported here.
    void write(const std::string& relative, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream(root / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    double now() const { return stage.clock().nowMs(); }
    // Steps the server at the current time, then moves the clock one millisecond, until the
    // requested span has passed. With 0 the loop body does not run, so nothing is delivered.
    void run(double ms)
    {
        const double end = now() + ms;
        while (now() < end) {
            server.step(now());
            stage.frame(1);
        }
    }
    // The callback captures the rig by pointer, so the rig has to outlive every load started with
    // it.
    MySound::OnComplete recorder()
    {
        return [this](const std::string& url, const std::string& name, bool ok) {
            reports.push_back({url, name, ok, now()});
        };
    }
    // Loads and waits for the answer.
    void load(const std::string& url, const std::string& name)
    {
        sound->LoadSound(url, name, recorder());
        run(50);
        // Guards the back() call below, which is undefined on an empty list. A fatal assertion
        // leaves only this helper; the calling test goes on.
        ASSERT_FALSE(reports.empty());
        ASSERT_TRUE(reports.back().ok) << url;
    }

    std::filesystem::path root;
    LoopbackServer server;
    MySound* sound = nullptr;
    std::vector<Report> reports;
};

TEST(MySoundTest, SoundAddresses)
{
    // Relative names are lower-cased and placed under the folder, while a full web address passes
    // through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Boom.WAV", "sounds/boom.wav"},
        {"music/theme.mp3", "sounds/music/theme.mp3"},
        {"http://host/a.mp3", "http://host/a.mp3"},
        {"c:boom", "sounds/c:boom"},  // no "." : not an absolute address
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(MySound::SoundUrl(url, "sounds"), expected) << url;
    }
}

TEST(MySoundTest, LoadsOnceByName)
{
    SoundRig rig;
    rig.load("tone.wav", "beep");
    EXPECT_TRUE(rig.sound->sounds().hasSound("beep"));

    // The same name with a different file: the name alone decides, so other.wav is not read. No
    // time is run before the checks, so the answer has to come from inside LoadSound itself.
    rig.sound->LoadSound("other.wav", "beep", rig.recorder());
    ASSERT_EQ(rig.reports.size(), 2u);
    EXPECT_TRUE(rig.reports[1].ok) << "a registered name answers at once";
    EXPECT_EQ(rig.engine->assetCache().urls().activeCount(), 0u) << "and loads nothing";
    EXPECT_EQ(rig.sound->sounds().soundCount(), 1u);
}

TEST(MySoundTest, EmptyFileOrNameFailsOnce)
{
    SoundRig rig;
    const std::pair<const char*, const char*> cases[] = {{"", "beep"}, {"tone.wav", ""}};
    for (const auto& [url, name] : cases) {
        rig.reports.clear();
        rig.sound->LoadSound(url, name, rig.recorder());
        // Longer than the 15000 ms that three watched attempts take, so a second report from a
        // leftover timer would be counted.
        rig.run(20000);
        ASSERT_EQ(rig.reports.size(), 1u);
        EXPECT_FALSE(rig.reports[0].ok);
    }
    EXPECT_EQ(rig.sound->sounds().soundCount(), 0u);
}

TEST(MySoundTest, CachedBytesRegisterWithoutLoadOrTimer)
{
    SoundRig rig;
    // The cache key is the resolved address, sounds/jump.wav, although LoadSound is given
    // jump.wav. The rig writes no such file, so success can only come from the cache.
    rig.engine->assetCache().SetAssetsCache({{"sounds/jump.wav", makeWav(1)}});
    // Compared as a difference, because the engine may hold timers of its own.
    const std::size_t timers = rig.stage.pendingTimers();
    rig.sound->LoadSound("jump.wav", "jump", rig.recorder());
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_TRUE(rig.reports[0].ok);
    EXPECT_EQ(rig.stage.pendingTimers(), timers);
    EXPECT_EQ(rig.engine->assetCache().urls().activeCount(), 0u);
    EXPECT_TRUE(rig.sound->sounds().hasSound("jump"));
}

TEST(MySoundTest, DamagedOrMissingFilesFailWithoutRegistering)
{
    SoundRig rig;
    const std::string garbage = "RIFF\x10\0\0\0WAVEjunkjunkjunk";
    rig.write("sounds/bad.wav", std::vector<std::uint8_t>(garbage.begin(), garbage.end()));
    const char* files[] = {"bad.wav", "missing.wav", "../tone.wav"};
    for (const char* file : files) {
        rig.reports.clear();
        // The file name doubles as the sound name, so hasSound can be asked with the same string.
        rig.sound->LoadSound(file, file, rig.recorder());
        rig.run(50);
        ASSERT_EQ(rig.reports.size(), 1u) << file;
        EXPECT_FALSE(rig.reports[0].ok) << file;
        EXPECT_FALSE(rig.sound->sounds().hasSound(file));
    }
    EXPECT_TRUE(rig.errors.empty()) << "a bad file is a failed load, not an engine error";
    // Runs past the whole 15000 ms retry span, so a watch still alive would add another report.
    rig.run(20000);
    EXPECT_EQ(rig.reports.size(), 1u) << "the watch ended with the answer";
}

TEST(MySoundTest, AFileThatNeverAnswersFailsAfterThreeWatchedAttempts)
{
    SoundRig rig;
    rig.server.route("/never.wav", Route{Reply::NeverAnswers, "", 0});
    rig.sound->LoadSound(rig.server.url("/never.wav"), "n", rig.recorder());
    // Each attempt is watched for 5000 ms: requests go out at 0, 5000 and 10000, and the failure
    // comes at 15000. This stops just short of it, and the next 20 ms cross it.
    rig.run(14990);
    EXPECT_TRUE(rig.reports.empty());
    rig.run(20);
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_FALSE(rig.reports[0].ok);
    EXPECT_NEAR(rig.reports[0].at, 15000, 2);
    // The server's log holds the time of each request, which is how the spacing of the attempts is
    // checked.
    const auto& asked = rig.server.requests("/never.wav");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_NEAR(asked[1], 5000, 2);
    EXPECT_NEAR(asked[2], 10000, 2);
}

TEST(MySoundTest, ALateAnswerStillRegistersAndTheNextRetryReportsSuccess)
{
    SoundRig rig;
    const auto wav = makeWav(1);
    // With a 7000 ms delay the first request answers at 7000 and the second, sent at 5000, at
    // 12000. The next retry is due at 10000, between the two.
    rig.server.route("/slow.wav", Route{Reply::AnswersSlowly, std::string(wav.begin(), wav.end()), 7000});
    rig.sound->LoadSound(rig.server.url("/slow.wav"), "slow", rig.recorder());
    rig.run(11000);
    ASSERT_EQ(rig.reports.size(), 2u);
    EXPECT_TRUE(rig.reports[0].ok);
    EXPECT_NEAR(rig.reports[0].at, 7000, 20) << "the first attempt's load was not cancelled";
    EXPECT_TRUE(rig.reports[1].ok);
    EXPECT_NEAR(rig.reports[1].at, 10000, 2) << "the retry finds the name registered";
    // Carries the clock from 11000 to 21000, past the second answer at 12000 and the point at
    // 15000 where a third watch would have ended.
    rig.run(10000);
    EXPECT_EQ(rig.reports.size(), 2u) << "the second load's answer adds nothing";
}

TEST(MySoundTest, PlaysOnlyWhileTheGamePlaysAndPausesWithIt)
{
    SoundRig rig;
    rig.load("tone.wav", "beep");
    EXPECT_EQ(rig.sound->PlaySound("beep"), 0u) << "stopped: nothing plays";

    rig.engine->Play();
    EXPECT_EQ(rig.sound->PlaySound("nothing"), 0u);
    // A volume of 0.5 reads back as 64 from the mixer, which therefore counts on a different scale
    // from PlaySound.
    const media::SoundInstance loud = rig.sound->PlaySound("beep", 0.5, 0, -1);
    ASSERT_NE(loud, 0u);
    EXPECT_EQ(rig.sound->sounds().mixerVolume(loud), 64);

    rig.engine->Pause();
    EXPECT_TRUE(rig.sound->sounds().paused());
    EXPECT_EQ(rig.sound->PlaySound("beep", 1, 0, 0, true), 0u);
    rig.engine->Play();
    EXPECT_FALSE(rig.sound->sounds().paused());
    EXPECT_TRUE(rig.sound->sounds().playing(loud));
    EXPECT_EQ(rig.sound->sounds().playingCount(), 1u) << "nothing was queued during the pause";
}

TEST(MySoundTest, FadesGoToAndFromTheSoundsVolume)
{
    SoundRig rig;
    rig.load("tone.wav", "beep");
    rig.engine->Play();
    // The first call leaves the fade length at its default, the second passes 1000 ms; both should
    // sit at half of 0.6 after 500 ms. One fades in from 0, the other fades out.
    const media::SoundInstance in = rig.sound->PlaySound("beep", 0.6, 0, -1, true, true, true);
    const media::SoundInstance out = rig.sound->PlaySound("beep", 0.6, 0, -1, true, true, false, 1000, true);
    EXPECT_DOUBLE_EQ(rig.sound->sounds().volume(in), 0);
    // A single 500 ms frame is enough, so fades follow elapsed time and not the number of frames.
    rig.stage.frame(500);
    EXPECT_NEAR(rig.sound->sounds().volume(in), 0.3, 1e-9);
    EXPECT_NEAR(rig.sound->sounds().volume(out), 0.3, 1e-9);
    rig.stage.frame(500);
    EXPECT_DOUBLE_EQ(rig.sound->sounds().volume(in), 0.6);
    EXPECT_TRUE(rig.sound->sounds().playing(in));
    EXPECT_FALSE(rig.sound->sounds().playing(out)) << "silent after the default second: the fade-out ended it";
}

TEST(MySoundTest, MuteGoesToTheHostHookOrTheSounds)
{
    SoundRig rig;
    rig.engine->setMuteSound(true);
    EXPECT_TRUE(rig.sound->sounds().muted());
    // Unmuted again first, so that the final muted() check shows whether the hook took the place
    // of muting the sounds.
    rig.engine->setMuteSound(false);
    bool hooked = false;
    rig.engine->muteSoundFunc = [&](bool mute) { hooked = mute; };
    rig.engine->setMuteSound(true);
    EXPECT_TRUE(hooked);
    EXPECT_FALSE(rig.sound->sounds().muted());
}

TEST(MySoundTest, ClearForgetsEverySound)
{
    SoundRig rig;
    rig.load("tone.wav", "beep");
    rig.engine->Play();
    const media::SoundInstance s = rig.sound->PlaySound("beep");
    rig.sound->Clear();
    // The old handle can still be queried after Clear; it simply no longer plays.
    EXPECT_FALSE(rig.sound->sounds().playing(s));
    EXPECT_FALSE(rig.sound->sounds().hasSound("beep"));
}

TEST(MySoundTest, ScriptLoadsWithoutACallbackAndPlays)
{
    SoundRig rig;
    js::Heap heap;
    TorvaneEngine::installGlobals(heap);
    heap.evaluate("var engine = TorvaneEngine.GetEngine();");
    heap.evaluate("if ('mySound' in engine) { engine.mySound.LoadSound('tone.wav', 'beep'); }");
    rig.run(50);
    EXPECT_TRUE(rig.sound->sounds().hasSound("beep"));
    // The name is registered by now, so the callback runs within this call and ok is set before
    // the next evaluate. It receives the file name as the script gave it, not the resolved
    // sounds/tone.wav.
    heap.evaluate("var ok; engine.mySound.LoadSound('tone.wav', 'beep', function (u, n, r) { ok = u + n + r; });");
    EXPECT_EQ(heap.evaluate("ok").toString(), "tone.wavbeeptrue");
    rig.engine->Play();
    heap.evaluate("engine.mySound.PlaySound('beep', 1, 0, -1, false, true, false, 1000, false, 1000);");
    EXPECT_EQ(rig.sound->sounds().playingCount(), 1u);
    EXPECT_TRUE(rig.errors.empty());
}

TEST(MySoundTest, AssetLoadingWaitsForTheDescriptionsSounds)
{
    SoundRig rig;
    const auto wav = makeWav(1);
    rig.server.route("/late.wav", Route{Reply::AnswersSlowly, std::string(wav.begin(), wav.end()), 300});
    // One sound comes from the folder, with its capital letter lowered to match tone.wav, and one
    // from the server after 300 ms, so completion has to wait for the slower one.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(("<Plintor><loadsound fileName='Tone.wav' name='a'/>"
                                 "<loadsound fileName='" +
                                 rig.server.url("/late.wav") + "' name='b'/></Plintor>")
                                    .c_str()));
    // A counter and not a flag, so a completion reported twice would fail.
    int completed = 0;
    double at = -1;
    rig.engine->LoadAssets(doc.document_element(), [&] {
        ++completed;
        at = rig.now();
    });
    rig.run(1000);
    EXPECT_EQ(completed, 1);
    EXPECT_GE(at, 300);
    EXPECT_TRUE(rig.sound->sounds().hasSound("a"));
    EXPECT_TRUE(rig.sound->sounds().hasSound("b"));
}

}  // namespace
}  // namespace torvane::testing
