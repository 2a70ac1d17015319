#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/Stage.hpp"
#include "engine/services/VideoService.hpp"
#include "online/ColorSprite.hpp"
#include "online/CustomButton.hpp"
#include "platform/app/Liveness.hpp"
#include "platform/display2d/Image.hpp"
#include "platform/display2d/Sprite.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/media/VideoPreBuffer.hpp"
#include "platform/media/VideoStream.hpp"

namespace torvane {

class TorvaneEngine;

// The full-screen video player (`engine.videoplayer`): one progressive stream at a time over
// the whole player, on a black background, fitted and centred, with a drawn skip button. A
// page link of the video site is first turned into a stream address by the maker's video-link
// service; any other link plays as it is. The stream's start and end, a repeat and a skip call
// the script functions named in `onVideoStart`, `onVideoEnd`, `onVideoRepeat` and
// `onVideoSkipped`. It lies in `container`, which the shell sets to the native stage drawn above
// everything else.
class MyVideoPlayer final : public js::ScriptObject, public VideoService {
public:
    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    struct Settings {
        // The video-link service, scheme and host ("https://links.example"); none: page links
        // resolve to nothing.
        std::string linkHost;
        // Hosts of the video site granted script access.
        std::vector<std::string> allowedDomains;
    };

    static constexpr double kDefaultWidth = 640;
    static constexpr double kDefaultHeight = 480;

    // Without an engine the player reaches the engine made last, at each call.
    MyVideoPlayer(Stage& stage, Settings settings, TorvaneEngine* engine = nullptr);
    ~MyVideoPlayer() override;

    // ---- the native display list
    const display2d::SpritePtr& container() const { return container_; }
    void setContainer(display2d::SpritePtr container) { container_ = std::move(container); }
    void SetContainerSize(double w, double h);
    void OnResize();

    // ---- members the `video` command sets
    const std::string& videoURL() const { return videoURL_; }
    void setVideoURL(const std::string& link);
    bool play() const { return play_; }
    void setPlay(bool play);
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    double alpha() const;
    void setAlpha(double alpha);
    double volume() const { return volume_; }
    void setVolume(double volume);
    double masterVolume() const { return masterVolume_; }
    void setMasterVolume(double volume) override;
    bool pause() const { return pause_; }
    void setPause(bool pause);
    // None while nothing has been reported.
    std::optional<std::string> status() const;
    std::optional<double> duration() const { return duration_; }
    double time() const { return stream_.time(); }
    void setTime(double seconds) { stream_.seek(seconds); }
    double width() const { return width_; }
    void setWidth(double width);
    double height() const { return height_; }
    void setHeight(double height);
    const std::string& skipButtonPosition() const { return skipButtonPosition_; }
    void setSkipButtonPosition(const std::string& position);
    const std::string& skipButtonLabel() const { return skipButton_->label(); }
    void setSkipButtonLabel(const std::string& label) { skipButton_->setLabel(label); }
    double skipButtonFontSize() const { return skipButton_->fontSize(); }
    void setSkipButtonFontSize(double size);
    double skipButtonRoundness() const { return skipButton_->roundness(); }
    void setSkipButtonRoundness(double roundness);
    bool showSkipButton() const { return showSkipButton_; }
    void setShowSkipButton(bool show);

    bool autoPlay = true;
    bool repeat = false;
    std::string onVideoStart;
    std::string onVideoEnd;
    std::string onVideoRepeat;
    std::string onVideoSkipped;

    // ---- operations
    void ResolveVideoUrl(const std::string& url, Resolved onComplete) override;
    static std::optional<std::string> GetYoutubeId(const std::string& url);
    void Clean();
    void Removeplayer() { setVisible(false); }
    // A click on the skip button.
    void Skip();

    // ---- the engine's seam
    void setPaused(bool paused) override { setPause(paused); }
    void clean() override { Clean(); }
    js::ScriptObject* scriptObject() override { return this; }

    // The address being played, once resolved.
    const std::optional<std::string>& streamAddress() const { return address_; }
    media::VideoStream& stream() { return stream_; }
    media::VideoPreBuffer& preBuffer() { return preBuffer_; }
    const std::shared_ptr<display2d::Image>& videoSurface() const { return surface_; }
    const std::shared_ptr<ColorSprite>& background() const { return background_; }
    const std::shared_ptr<CustomButton>& skipButton() const { return skipButton_; }
    // Once per frame: the stream's news and the newest frame onto the surface.
    void update();

    void attach(TorvaneEngine& engine) override { engine_ = &engine; }

private:
    TorvaneEngine* engine() const;
    // Where an address is read from: http(s) unchanged, anything else a file inside the game's
    // folder (app::GameFile); none for an address that would leave it or is no such file.
    std::optional<std::string> location(const std::string& address) const;
    void playAddress(const std::string& address);
    void preBufferAddress(const std::string& address);
    void fetchText(const std::string& url, std::function<void(std::optional<std::string>)> done);
    void onMetadata(const media::VideoMetadata& metadata);
    void onStatus(const std::string& code);
    void callFunc(const std::string& name);
    void layOutSkipButton();

    Stage& stage_;
    Settings settings_;
    TorvaneEngine* engine_;
    display2d::SpritePtr container_;
    std::shared_ptr<display2d::Image> surface_;
    std::shared_ptr<gfx::Texture> texture_;
    std::shared_ptr<ColorSprite> background_;
    std::shared_ptr<CustomButton> skipButton_;
    media::VideoStream stream_;
    media::VideoPreBuffer preBuffer_;
    std::uint64_t shownSerial_ = 0;

    std::string videoURL_;
    std::optional<std::string> address_;
    std::map<std::string, std::string> linkCache_;
    app::Liveness linkRun_;  // renewed by every link and run: an older one's answer plays nothing
    bool play_ = false;
    bool visible_ = false;
    double volume_ = 1;
    double masterVolume_ = 1;
    bool pause_ = false;
    std::optional<bool> rememberedPlay_;
    double alpha_ = 1;
    std::optional<std::string> status_;
    std::optional<double> duration_;
    double width_ = 0, height_ = 0;
    std::string skipButtonPosition_ = "Bottom Right";
    bool showSkipButton_ = true;
    double videoWidth_ = kDefaultWidth, videoHeight_ = kDefaultHeight;
    double aspectRatio_ = kDefaultWidth / kDefaultHeight;
    double containerWidth_ = kDefaultWidth, containerHeight_ = kDefaultHeight;
    bool loading_ = false;
    bool failed_ = false;
    // Fitted video rectangle, from the last layout.
    double videoX_ = 0, videoY_ = 0, fittedWidth_ = kDefaultWidth, fittedHeight_ = kDefaultHeight;
    Stage::ListenerId frameListener_ = 0;
    app::Liveness life_;
};

}  // namespace torvane
