// Small packed games, played headless by the player as it ships: what the project sets shows
// on the frame or moves the object.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "ProjectPacker.hpp"
#include "e2e/PlayerRig.hpp"
#include "engine/PlayStatus.hpp"
#include "objects3d/MyMesh.hpp"
#include "overlay/SimpleProgressBar.hpp"
#include "platform/raster/PictureCodec.hpp"
#include "platform/scene3d/ImportFixtures.hpp"
#include "scene/ModelLoaderAnimator.hpp"

namespace torvane::e2e {
namespace {

// Packs `<Plintor>` + `project` + `</Plintor>` with the given files beside it (paths relative
// to the project) into a fresh folder of this test and process.
std::filesystem::path pack(const std::string& project, const std::map<std::string, std::string>& files = {},
                           const std::string& tag = "")
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The tag keeps apart the folders of a test that packs more than once: without it the second
    // call would delete the first game.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() /
        ("torvane-settings-" + std::string(test->name()) + tag + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "source");
    std::ofstream(base / "source" / "project.xml") << "<Plintor>" << project << "</Plintor>";
    for (const auto& [path, content] : files) {
        std::filesystem::create_directories((base / "source" / path).parent_path());
        std::ofstream(base / "source" / path, std::ios::binary) << content;
    }
    const auto result = ProjectPacker::pack(base / "source" / "project.xml", base / "game");
    // Not fatal, as this function returns a value: the path is returned even when packing reported
    // problems.
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    return base / "game";
}

// Returns the result instead of asserting, so that sphereArea, which is not void, can use it as
// well as the test bodies.
bool boot(PlayerRig& rig)
{
    rig.start();
    return rig.framesUntil(
        [&] { return rig.shell().engine() && rig.engine().playStatus() == PlayStatus::Play && !rig.loadingVisible(); });
}

// Pixels of the frame for which `match` holds.
template <class Match>
int count(const raster::Picture& frame, Match match)
{
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) n += match(frame.pixel(x, y)) ? 1 : 0;
    return n;
}

TEST(SettingsReachTheScreen, ARectangleScaledThreeTimesAlongXCoversThreeTimesTheArea)
{
    // The colours are decimal RGB: 16711680 is 255 × 65536, pure red, and 65280 is 255 × 256, pure
    // green. Both rectangles are 100 by 60, so with scaleX 3 the red one should cover 300 by 60.
    PlayerRig rig(
        pack(R"(<Rectangle name="wide" rectWidth="100" rectHeight="60" color="16711680" x="100" y="100" scaleX="3"/>
<Rectangle name="plain" rectWidth="100" rectHeight="60" color="65280" x="100" y="400"/>)"));
    ASSERT_TRUE(boot(rig));
    rig.frames(2);
    const raster::Picture frame = rig.captureFrame();
    const int red = count(frame, [](raster::Rgba p) { return p.r > 200 && p.g < 60 && p.b < 60; });
    const int green = count(frame, [](raster::Rgba p) { return p.g > 200 && p.r < 60 && p.b < 60; });
    // Keeps a missing green rectangle from becoming a division by zero. The ratio below does not
    // depend on how project units map to pixels; 2.85 to 3.15 passes.
    ASSERT_GT(green, 100);
    EXPECT_NEAR(static_cast<double>(red) / green, 3.0, 0.15) << red << " red, " << green << " green";
    EXPECT_FALSE(rig.shell().errorShown());
}

// The pixels a sphere of `radius` covers, seen from 1500 units away.
int sphereArea(const std::string& radius)
{
    PlayerRig rig(pack(R"(<SetCamera fov="45" x="0" y="0" z="-1500"/><Sphere name="ball" radius=")" + radius + R"("/>)",
                       {}, radius));
    EXPECT_TRUE(boot(rig));
    rig.frames(2);
    const raster::Picture frame = rig.captureFrame();
    // The corner pixel serves as the background colour, so the ball must not reach it. A
    // difference in one channel is enough to count as ball, whatever the shading.
    const raster::Rgba clear = frame.pixel(0, 0);
    return count(frame, [&](raster::Rgba p) { return p.r != clear.r || p.g != clear.g || p.b != clear.b; });
}

TEST(SettingsReachTheScreen, ASphereOfRadius300DrawsLargerThanOneOfRadius20)
{
    const int small = sphereArea("20");
    const int large = sphereArea("300");
    // Without this, a small ball that was not drawn would make the limit below 0 × 10 = 0, which a
    // single pixel of the large one would pass.
    EXPECT_GT(small, 0);
    // Fifteen times the radius: far more than ten times the area.
    EXPECT_GT(large, small * 10) << large << " against " << small;
}

TEST(SettingsReachTheScreen, NamesInAnyLettersWorkAsObjectAndVariable)
{
    // The steps run in order: x takes größe while it is 3, and the increment to 4 comes after, so
    // the cube must end at 3.
    PlayerRig rig(pack(R"(<Var var="größe" value="3"/><Cube name="Würfel"/>
<OnReady><Set var="Würfel.x" value="größe"/><Increment var="größe" value="1"/></OnReady>)"));
    ASSERT_TRUE(boot(rig));
    rig.frames(2);
    const auto cube = std::dynamic_pointer_cast<MyMesh>(rig.engine().GetModelByName("Würfel"));
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->x(), 3);
    EXPECT_FALSE(rig.shell().errorShown());
}

TEST(SettingsReachTheScreen, LoadAnimationThenPlayAnimationMovesASkinnedModel)
{
    PlayerRig rig(pack(R"(<Model name="hero" fileName="hero.md5mesh" PlayAnimation="walk">
<LoadAnimation fileName="walk.md5anim" name="walk"/></Model>)",
                       {{"models/hero.md5mesh", testing::md5Mesh()}, {"models/walk.md5anim", testing::md5Anim()}}));
    ASSERT_TRUE(boot(rig));
    const auto hero = std::dynamic_pointer_cast<MyMesh>(rig.engine().GetModelByName("hero"));
    ASSERT_TRUE(hero);
    const auto animator = std::dynamic_pointer_cast<ModelLoaderAnimator>(hero->meshAnimator());
    ASSERT_TRUE(animator) << "the loaded model has no skeleton animator";
    ASSERT_TRUE(animator->animator()->animationSet()->hasAnimation("walk"));
    rig.frames(2);
    EXPECT_TRUE(animator->animator()->isPlaying());
    EXPECT_EQ(animator->animator()->activeAnimationName(), "walk");
    // Joint 1 is indexed below, so two must exist. Column 3 of its matrix holds the joint's
    // position, of which X is compared.
    ASSERT_GE(animator->animator()->globalPose().size(), 2u);
    const float before = animator->animator()->globalPose()[1][3].x;
    rig.frames(30);
    const float after = animator->animator()->globalPose()[1][3].x;
    // The tip travels 10 along X in the second; half a second moves it well off its place.
    EXPECT_GT(std::abs(after - before), 2.0f) << before << " -> " << after;
}

// A picture server on the loopback: every picture answers at once except "slow.png", which
// waits until `release`.
class PictureServer {
public:
    explicit PictureServer(std::string png) : png_(std::move(png))
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so bind picks a free one and getsockname reads it back; parallel
        // runs do not compete for a fixed port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket_, 8) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback socket");
        port_ = ntohs(address.sin_port);
        // Started last, since the thread needs the listening socket.
        acceptor_ = std::thread([this] { accept(); });
    }
    ~PictureServer()
    {
        // The order matters. Releasing first keeps a held answer from delaying its join by up to
        // 20 s. Shutting the socket down makes the blocked accept fail, which ends the acceptor.
        // That thread is joined before answers_ is walked, because it is the one that adds to it.
        release();
        ::shutdown(socket_, SHUT_RDWR);
        ::close(socket_);
        acceptor_.join();
        for (std::thread& t : answers_) t.join();
    }
    int port() const { return port_; }
    void release()
    {
        // The flag changes under the mutex, so an answer cannot miss it between testing it and
        // going to sleep. It is not reset: later requests for slow.png go straight through.
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

private:
    void accept()
    {
        for (;;) {
            const int client = ::accept(socket_, nullptr, nullptr);
            if (client < 0) return;
            // Each client gets its own thread, so a held slow.png does not block other pictures.
            answers_.emplace_back([this, client] { answer(client); });
        }
    }
    void answer(int client)
    {
        char request[2048] = {};
        // One byte less than the buffer is read, so a zero remains to end the text for
        // string_view.
        const ssize_t got = ::recv(client, request, sizeof request - 1, 0);
        if (got > 0 && std::string_view(request).find("slow.png") != std::string_view::npos) {
            std::unique_lock lock(mutex_);
            // The predicate covers spurious wake-ups and a release that came before the request.
            // After 20 s the answer goes out anyway, so a test that never releases does not hang
            // here.
            wake_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
        }
        // The same PNG answers whatever path was asked for. With MSG_NOSIGNAL a client that has
        // gone makes send fail instead of raising SIGPIPE, which would end the test process.
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(png_.size()) +
            "\r\nConnection: close\r\n\r\n" + png_;
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(client);
    }

    std::string png_;
    int socket_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> answers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
};

TEST(SettingsReachTheScreen, TheLoadingBarFillsAsThePicturesArrive)
{
    const std::vector<std::uint8_t> bytes = raster::PictureCodec::encodePng(raster::Picture(4, 4, {200, 40, 40, 255}));
    const std::string png(bytes.begin(), bytes.end());
    // Declared before the rig, so it is destroyed after it and can serve the player to the end.
    PictureServer server(png);
    const std::string slow = "http://127.0.0.1:" + std::to_string(server.port()) + "/slow.png";
    PlayerRig rig(pack(R"(<Material name="first" picture="first.png"/><Material name="second" picture=")" + slow +
                           R"("/><Cube name="box" texture="second"/>)",
                       {{"textures/first.png", png}}));
    rig.start();
    // The first picture is in, the second keeps the game loading.
    ASSERT_TRUE(rig.framesUntil([&] { return rig.shell().engine() && rig.loadingPercent() > 0.05; }, 120));
    rig.frames(10);
    ASSERT_TRUE(rig.loadingVisible());
    // A fraction, despite its name: the bounds 0.05 and 0.9 stand for 5 and 90 percent, clearly
    // begun and clearly unfinished.
    const double percent = rig.loadingPercent();
    EXPECT_GT(percent, 0.05);
    EXPECT_LT(percent, 0.9);
    const raster::Picture frame = rig.captureFrame();
    // The bar's middle row, inside its border: white where it is filled, black beyond.
    // The rig's bar is drawn twice its size, under a border of 6.
    const int row = static_cast<int>(SimpleProgressBar::yPos + (6 + SimpleProgressBar::kBarHeight / 2) * 2);
    int filled = 0, empty = 0;
    for (int x = 0; x < frame.width(); ++x) {
        const raster::Rgba p = frame.pixel(x, row);
        filled += p.r > 220 && p.g > 220 && p.b > 220 ? 1 : 0;
        empty += p.r < 30 && p.g < 30 && p.b < 30 ? 1 : 0;
    }
    EXPECT_GT(filled, 40) << "row " << row << ": the bar shows no fill";
    EXPECT_GT(empty, 40) << "row " << row << ": the bar is full while a picture is missing";

    // The game can finish loading only now, so Play is awaited after the release and not before.
    server.release();
    ASSERT_TRUE(
        rig.framesUntil([&] { return rig.engine().playStatus() == PlayStatus::Play && !rig.loadingVisible(); }));
    EXPECT_FALSE(rig.shell().errorShown());
}

}  // namespace
}  // namespace torvane::e2e
