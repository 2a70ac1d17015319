/*
 * Turns a video link into a stream address, plays it and shows its frames, fitted and centred, in
 * a container with a skip button. Setting a link starts a run: ResolveVideoUrl finds the address,
 * playAddress hands it to the stream, and the stream's metadata then applies autoPlay and shows
 * the surface. From there update(), run on "enterFrame", drives the stream and copies new frames
 * into the texture, while status codes lead to the named script functions, a repeat or hiding. Two
 * pieces of state tie this together: address_ is empty until a link is resolved, and linkRun_
 * voids answers to earlier links. Nothing is displayed until a container has been set.
 */
#include "online/MyVideoPlayer.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/AssetCache.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/Utils.hpp"
#include "online/MySound.hpp"
#include "platform/app/GameFile.hpp"
#include "platform/codec/Digest.hpp"
#include "platform/js/Callable.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/net/UrlLoader.hpp"

namespace torvane {

namespace {

// Asked first, with the hex SHA-1 of the video id appended.
constexpr const char* kCachePath = "/cdn/youtube_url_cache/";
// Asked only when the cache path gives no web address; takes the encoded id as "?id=".
constexpr const char* kServicePath = "/api/YoutubeApi/youtubeurl.php";

// Upper bound first, then the lower one: NaN passes both.
double clampUpperFirst(double value, double lower, double upper)
{
    // The order matters when upper lies below lower: the lower bound wins. With bounds 0 and -60,
    // the value 100 becomes -60 and then 0.
    if (value > upper) value = upper;
    if (value < lower) value = lower;
    return value;
}

// Returns -1 for anything but a hex digit, which urlDecode uses to recognise a broken escape.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: "+" is a space, "%XX" a byte; a broken escape stays as it is.
std::string urlDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound i + 2 < size makes sure both digits exist before they are read. "a%20b+c"
        // becomes "a b c", while a trailing "%4" is copied literally.
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Percent-encodes every byte except letters, digits and "-", "_", "." and "~", so an id cannot add
// parameters of its own to the service query. "a&b" becomes "a%26b".
std::string urlEncode(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Made unsigned first: a negative char is not a valid argument for isalnum and would give
        // a negative index into hex.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

bool isWebAddress(std::string_view address)
{
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of nothing but whitespace gives an empty string, which accept in ResolveVideoUrl then
    // refuses as no web address.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

// Builds the display parts before the final Clean(), which already uses the surface, the
// background and the button. The engine may be null here; engine() looks it up at each call.
MyVideoPlayer::MyVideoPlayer(Stage& stage, Settings settings, TorvaneEngine* engine)
    : stage_(stage), settings_(std::move(settings)), engine_(engine), stream_(stage.clock())
{
    for (const std::string& host : settings_.allowedDomains) Utils::AllowDomain(host);
    // The surface exists on every device, also one with an accelerometer.
    texture_ = std::make_shared<gfx::Texture>(raster::Picture(1, 1, {0, 0, 0, 255}));
    surface_ = std::make_shared<display2d::Image>(texture_);
    surface_->setTouchable(false);
    background_ = std::make_shared<ColorSprite>(0);
    skipButton_ = std::make_shared<CustomButton>();
    const app::Liveness::Watch alive = life_.watch();
    // The button is shared through skipButton() and the container, so it can outlive the player;
    // the watch turns a late click into nothing.
    skipButton_->onClick = [this, alive] {
        if (!alive.expired()) Skip();
    };
    stream_.bufferTime = 5;
    // These callbacks hold a bare this: the stream is a member, and the destructor removes the
    // frame listener.
    stream_.onMetadata = [this](const media::VideoMetadata& m) { onMetadata(m); };
    stream_.onStatus = [this](const std::string& code) { onStatus(code); };
    frameListener_ = stage_.addListener("enterFrame", [this] { update(); });
    Clean();
}

MyVideoPlayer::~MyVideoPlayer()
{
    // Both lives end first, so that a fetch answered later finds its watch expired and leaves the
    // destroyed player alone.
    life_.end();
    linkRun_.end();
    stage_.removeListener(frameListener_);
    stream_.close();
}

// Can still return null when no engine exists, so callers check the result.
TorvaneEngine* MyVideoPlayer::engine() const { return engine_ ? engine_ : TorvaneEngine::GetEngine(); }

// ---------------------------------------------------------------- link resolution

std::optional<std::string> MyVideoPlayer::GetYoutubeId(const std::string& url)
{
    // Finds the first "v" parameter by walking the "&"-separated pairs after the first "?".
    // "page?t=5&v=abc" gives "abc"; a "v" without "=" gives an empty id, which differs from none.
    const auto question = url.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::string_view query(url);
    query.remove_prefix(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        // Without "=", eq is npos and substr takes the whole pair as the key.
        if (urlDecode(pair.substr(0, eq)) == "v")
            return eq == std::string_view::npos ? "" : urlDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// Tries, in order, the links already resolved, a link without an id (which is its own address),
// the cache path and the service. The first two answer before this call returns, so callers must
// have their state ready beforehand. Each address found also starts pre-buffering.
void MyVideoPlayer::ResolveVideoUrl(const std::string& url, Resolved onComplete)
{
    // Tells the catch below whether the callback has already run, so an exception thrown out of
    // the callback itself does not cause a second answer.
    bool answered = false;
    auto answer = [&](const std::optional<std::string>& address) {
        answered = true;
        if (onComplete) onComplete(url, address);
    };
    try {
        if (auto cached = linkCache_.find(url); cached != linkCache_.end()) {
            preBufferAddress(cached->second);
            return answer(cached->second);
        }
        const std::optional<std::string> id = GetYoutubeId(url);
        if (!id) {
            preBufferAddress(url);
            return answer(url);
        }
        if (settings_.linkHost.empty()) {
            spdlog::debug("video link {}: no video-link service is configured", url);
            return answer(std::nullopt);
        }
        // The cache name depends on the id alone, so page links that differ only in other
        // parameters share one entry there. linkCache_ is keyed by the full link instead.
        const std::string digest = codec::Digest::toHex(codec::Digest::sha1(std::string_view(*id)));
        const std::string service = settings_.linkHost + kServicePath + "?id=" + urlEncode(*id);
        const app::Liveness::Watch alive = life_.watch();
        // Only a web address counts as an answer: anything else is a failure, and not cached.
        auto accept = [this, url](const std::optional<std::string>& text) -> std::optional<std::string> {
            // No text means the fetch failed; it passes through as no address.
            if (!text) return std::nullopt;
            std::string address = trimmed(*text);
            if (!isWebAddress(address)) {
                spdlog::warn("video link {}: the link service answered no web address", url);
                return std::nullopt;
            }
            // Stored only after the check, so a failed link is asked for again next time.
            linkCache_[url] = address;
            preBufferAddress(address);
            return address;
        };
        fetchText(settings_.linkHost + kCachePath + digest,
                  [this, alive, url, service, accept, onComplete](std::optional<std::string> text) {
                      // Must come before accept, which writes linkCache_ through this.
                      if (alive.expired()) return;
                      if (auto address = accept(text)) {
                          if (onComplete) onComplete(url, address);
                          return;
                      }
                      // The service is the last resort: whatever accept makes of its reply,
                      // including none, is the final answer.
                      fetchText(service, [alive, url, accept, onComplete](std::optional<std::string> reply) {
                          if (alive.expired()) return;
                          const auto address = accept(reply);
                          if (onComplete) onComplete(url, address);
                      });
                  });
    } catch (const std::exception& error) {
        spdlog::warn("video link {}: {}", url, error.what());
        // An exception during resolving falls back to the link itself as the address, unlike a
        // failed lookup, which answers none.
        if (!answered && onComplete) onComplete(url, url);
    }
}

// Delivers the body as text, or none when there is no engine or the load did not complete. Without
// an engine, done runs before this returns.
void MyVideoPlayer::fetchText(const std::string& url, std::function<void(std::optional<std::string>)> done)
{
    TorvaneEngine* e = engine();
    if (!e) return done(std::nullopt);
    e->assetCache().urls().load(url, [done](const net::UrlResult& result) {
        if (result.status != net::UrlStatus::Complete) {
            spdlog::debug("video link service: {}", result.errorText);
            return done(std::nullopt);
        }
        done(std::string(result.bytes.begin(), result.bytes.end()));
    });
}

std::optional<std::string> MyVideoPlayer::location(const std::string& address) const
{
    if (isWebAddress(address)) return address;
    // Game files are looked up in lower case: "Videos/Intro.MP4" is read as "videos/intro.mp4".
    // Web addresses have returned above with their case kept.
    std::string lower = address;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto relative = net::UrlLoader::safeRelativePath(lower);
    if (!relative) return std::nullopt;
    TorvaneEngine* e = engine();
    if (!e) return std::nullopt;
    const net::UrlLoader& urls = e->assetCache().urls();
    try {
        return app::GameFile::resolve(urls.fileRoot(), *relative, urls.maxFileBytes()).string();
    } catch (const app::GameFileError& error) {
        // A missing file is the stream's to report ("NetStream.Play.StreamNotFound").
        if (error.reason == app::GameFileError::Reason::Missing) return (urls.fileRoot() / *relative).string();
        spdlog::warn("video {}: {}", address, error.what());
        return std::nullopt;
    }
}

void MyVideoPlayer::preBufferAddress(const std::string& address)
{
    // An address without a location is skipped silently; playAddress reports it if it is ever
    // played.
    if (const auto where = location(address)) preBuffer_.PreBuffer(*where);
}

// ---------------------------------------------------------------- playing

void MyVideoPlayer::setVideoURL(const std::string& link)
{
    // The link is stored even when the game is not running, but then nothing is resolved. Clearing
    // address_ makes setPlay ignore calls until the new address is known, and clearing
    // rememberedPlay_ keeps a later unpause from restoring the previous video's state.
    videoURL_ = link;
    address_.reset();
    rememberedPlay_.reset();
    // Expires the watch of any earlier link before the new one is taken, so a slow answer cannot
    // replace the newer video.
    linkRun_.renew();
    const app::Liveness::Watch current = linkRun_.watch();
    TorvaneEngine* e = engine();
    if (!e || !e->running()) {
        spdlog::debug("video {}: kept for later, the game is not running", link);
        return;
    }
    // Set before resolving, because the answer may come within the call and clear loading_ again.
    loading_ = true;
    failed_ = false;
    ResolveVideoUrl(link, [this, current](const std::string&, const std::optional<std::string>& address) {
        if (current.expired()) return;
        if (address) {
            playAddress(*address);
        } else {
            loading_ = false;
            failed_ = true;
        }
    });
}

void MyVideoPlayer::playAddress(const std::string& address)
{
    const auto where = location(address);
    if (!where) {
        spdlog::warn("video {}: not a file of the game's folder", address);
        loading_ = false;
        failed_ = true;
        return;
    }
    // Needed before metadata arrives, as onMetadata starts playback through setPlay, which does
    // nothing without an address.
    address_ = address;
    // The video's sound goes through the game's mixer, opened on first use.
    if (TorvaneEngine* e = engine()) {
        if (auto* sound = dynamic_cast<MySound*>(e->services().mySound.get())) sound->sounds().open();
    }
    spdlog::debug("video: playing {}", *where);
    stream_.play(preBuffer_.PreBuffer(*where));
    // Applies the volume kept so far, including one set while no video was playing.
    stream_.setVolume(volume_ * masterVolume_);
    // Forgets the previous video's frame number, so update() does not compare new frames with it.
    shownSerial_ = 0;
}

void MyVideoPlayer::onMetadata(const media::VideoMetadata& metadata)
{
    duration_ = metadata.duration;
    // Metadata without a usable size keeps the earlier ratio and avoids a division by zero. 1920
    // by 1080 gives about 1.78.
    if (metadata.width > 0 && metadata.height > 0) {
        videoWidth_ = metadata.width;
        videoHeight_ = metadata.height;
        aspectRatio_ = videoWidth_ / videoHeight_;
    }
    // With autoPlay off this pauses the stream, and the video still becomes visible. The ratio is
    // set above because showing it runs the layout.
    setPlay(autoPlay);
    setVisible(true);
}

void MyVideoPlayer::onStatus(const std::string& code)
{
    status_ = code;
    // Any report from the stream ends the loading state, so status() then shows the code itself,
    // also for an error code.
    loading_ = false;
    failed_ = false;
    if (code == "NetStream.Play.Start") {
        callFunc(onVideoStart);
    } else if (code == "NetStream.Play.Stop") {
        // The end; a stalled download reports "NetStream.Buffer.Empty" and plays on once filled.
        callFunc(onVideoEnd);
        // onVideoEnd is called on every pass, before the repeat is decided; onVideoRepeat follows
        // only after the seek to the start.
        if (repeat) {
            stream_.seek(0);
            callFunc(onVideoRepeat);
        } else {
            setVisible(false);
        }
    }
}

void MyVideoPlayer::callFunc(const std::string& name)
{
    // An empty name means that no script function was chosen for the event.
    if (name.empty()) return;
    if (TorvaneEngine* e = engine()) e->CallFunc(name);
}

// Hiding also pauses the stream. A skip calls onVideoSkipped, not onVideoEnd.
void MyVideoPlayer::Skip()
{
    setVisible(false);
    callFunc(onVideoSkipped);
}

void MyVideoPlayer::update()
{
    // Comes first, so that the frame read next is the newest one.
    stream_.update();
    const raster::Picture* frame = stream_.frame();
    // An unchanged serial means the picture is already in the texture, which saves copying it
    // again.
    if (!frame || stream_.frameSerial() == shownSerial_) return;
    shownSerial_ = stream_.frameSerial();
    // Compared before setPicture replaces the old size. The layout scales by texture size, so a
    // change, such as the first frame after the initial 1 by 1 picture, needs a new one.
    const bool resized = frame->width() != texture_->width() || frame->height() != texture_->height();
    texture_->setPicture(*frame);
    if (resized) OnResize();
}

// ---------------------------------------------------------------- members

void MyVideoPlayer::setPlay(bool play)
{
    // Without a resolved address the request is dropped and play_ keeps its value.
    if (!address_) return;
    play_ = play;
    if (play) {
        stream_.resume();
    } else {
        stream_.pause();
    }
}

void MyVideoPlayer::setVisible(bool visible)
{
    // Set before the layout, which returns early while the player is not visible. Showing does not
    // resume playback; hiding pauses it.
    visible_ = visible;
    if (visible) {
        if (!container_) return;
        // Each part is removed and added again, which puts it on top of what the container already
        // holds: background first, then the video, then the button.
        for (const auto& part : {std::static_pointer_cast<display2d::DisplayObject>(background_),
                                 std::static_pointer_cast<display2d::DisplayObject>(surface_)}) {
            part->removeFromParent();
            container_->addChild(part);
        }
        if (showSkipButton_) {
            skipButton_->removeFromParent();
            container_->addChild(skipButton_);
        }
        OnResize();
    } else {
        background_->removeFromParent();
        surface_->removeFromParent();
        skipButton_->removeFromParent();
        setPlay(false);
    }
}

double MyVideoPlayer::alpha() const { return surface_->alpha(); }

void MyVideoPlayer::setAlpha(double alpha)
{
    // The skip button is left out, so it stays readable over a faded video.
    alpha_ = alpha;
    surface_->setAlpha(alpha);
    background_->setAlpha(alpha);
}

void MyVideoPlayer::setVolume(double volume)
{
    volume_ = volume;
    // The stream gets the product while both factors are kept apart: 0.5 with a master volume of
    // 0.4 plays at 0.2.
    stream_.setVolume(volume_ * masterVolume_);
}

void MyVideoPlayer::setMasterVolume(double volume)
{
    masterVolume_ = volume;
    // Sends the new product to the stream without changing the video's own volume.
    setVolume(volume_);
}

void MyVideoPlayer::setPause(bool pause)
{
    // Without this check a second pause would remember the already paused state, and playback
    // would not come back.
    if (pause == pause_) return;
    pause_ = pause;
    if (pause) {
        rememberedPlay_ = play_;
        // Runs after play_ is remembered, because it overwrites it. Unpausing then restores a
        // playing video as playing and a stopped one as stopped.
        setPlay(false);
    } else if (rememberedPlay_) {
        const bool play = *rememberedPlay_;
        rememberedPlay_.reset();
        setPlay(play);
    }
}

// Failure outranks loading, and loading outranks the stream's last code.
std::optional<std::string> MyVideoPlayer::status() const
{
    if (failed_) return "Video.Not.Supported";
    if (loading_) return "Loading";
    if (!status_) return std::nullopt;
    std::string code = *status_;
    // Erases the 10 characters of the prefix: "NetStream.Play.Start" reads as "Play.Start".
    if (const auto at = code.find("NetStream."); at != std::string::npos) code.erase(at, 10);
    return code;
}

void MyVideoPlayer::setWidth(double width)
{
    TorvaneEngine* e = engine();
    const double view = e && e->services().view ? e->services().view->width() : 0;
    // Leaves 60 units of the view free: a view 800 wide caps the width at 740. Without a view the
    // upper bound is -60 and the result is 0.
    width_ = clampUpperFirst(width, 0, view - 60);
}

void MyVideoPlayer::setHeight(double height)
{
    TorvaneEngine* e = engine();
    const double view = e && e->services().view ? e->services().view->height() : 0;
    // The same rule with 40 units: a view 600 high caps the height at 560.
    height_ = clampUpperFirst(height, 0, view - 40);
}

void MyVideoPlayer::setSkipButtonPosition(const std::string& position)
{
    skipButtonPosition_ = position;
    OnResize();
}

void MyVideoPlayer::setSkipButtonFontSize(double size) { skipButton_->setFontSize(clampUpperFirst(size, 1, 500)); }

void MyVideoPlayer::setSkipButtonRoundness(double roundness)
{
    skipButton_->setRoundness(clampUpperFirst(roundness, 0, 50));
}

void MyVideoPlayer::setShowSkipButton(bool show)
{
    showSkipButton_ = show;
    // Hiding takes effect at once. Showing only sets the flag here; the button is added by the
    // next setVisible(true).
    if (!show) skipButton_->removeFromParent();
}

// ---------------------------------------------------------------- layout

void MyVideoPlayer::SetContainerSize(double w, double h)
{
    // Only stores the size; OnResize must follow for it to reach the screen.
    containerWidth_ = w;
    containerHeight_ = h;
}

// Fits the video to the container's width, then shrinks it if it is too high. A 16:9 video in 640
// by 480 becomes 640 by 360 at (0, 60).
void MyVideoPlayer::OnResize()
{
    // Written as !(ratio > 0) so that NaN is refused along with zero and negative values.
    if (!visible_ || !container_ || !(aspectRatio_ > 0) || !std::isfinite(aspectRatio_)) return;
    background_->Draw(containerWidth_, containerHeight_);
    double w = containerWidth_;
    double h = containerWidth_ / aspectRatio_;
    // A 4:3 video in 800 by 480 would be 600 high; the scale 0.8 makes it 640 by 480, and centring
    // puts it at x = 80.
    if (h > containerHeight_) {
        const double scale = containerHeight_ / h;
        w *= scale;
        h *= scale;
    }
    fittedWidth_ = w;
    fittedHeight_ = h;
    videoX_ = std::round((containerWidth_ - w) / 2);
    videoY_ = std::round((containerHeight_ - h) / 2);
    surface_->setPosition(videoX_, videoY_);
    // The surface is drawn at texture size, so the scale is the fitted size over the texture's:
    // 640 over 1920 gives a third. The minimum of 1 prevents a division by zero.
    surface_->setScaleX(w / std::max(1, texture_->width()));
    surface_->setScaleY(h / std::max(1, texture_->height()));
    layOutSkipButton();
}

// Places the button 2 units inside the fitted video, not the container. For a video of 640 by 360
// at (0, 60) and a button of 80 by 30, "Bottom Right" gives (558, 388).
void MyVideoPlayer::layOutSkipButton()
{
    const double bw = skipButton_->buttonWidth();
    const double bh = skipButton_->buttonHeight();
    const std::string& p = skipButtonPosition_;
    // Starts from the current place, so an unknown position name leaves the button where it is.
    double x = skipButton_->x(), y = skipButton_->y();
    if (p == "Top Left") {
        x = videoX_ + 2, y = videoY_ + 2;
    } else if (p == "Top Right") {
        x = videoX_ + fittedWidth_ - bw - 2, y = videoY_ + 2;
    } else if (p == "Bottom Left") {
        x = videoX_ + 2, y = videoY_ + fittedHeight_ - bh - 2;
    } else if (p == "Bottom Right") {
        x = videoX_ + fittedWidth_ - bw - 2, y = videoY_ + fittedHeight_ - bh - 2;
    } else if (p == "Center") {
        x = videoX_ + (fittedWidth_ - bw) / 2, y = videoY_ + (fittedHeight_ - bh) / 2;
    }
    skipButton_->setPosition(x, y);
}

// ---------------------------------------------------------------- clean

void MyVideoPlayer::Clean()
{
    // The stream stops with the run, and a link still resolving plays nothing afterwards.
    stream_.close();
    linkRun_.renew();
    // With the address gone, the setPlay(false) inside setVisible(false) below does nothing, which
    // is why play_ is reset directly here.
    address_.reset();
    autoPlay = true;
    visible_ = false;
    play_ = false;
    repeat = false;
    showSkipButton_ = true;
    status_.reset();
    loading_ = false;
    failed_ = false;
    setAlpha(1);
    skipButtonPosition_ = "Bottom Right";
    // Written without telling the closed stream; playAddress applies it to the next video. The
    // master volume and the resolved links survive a clean.
    volume_ = 1;
    skipButton_->setLabel("Skip");
    skipButton_->setFontSize(20);
    setVisible(false);
}

// ---------------------------------------------------------------- script table

const js::ClassTable& MyVideoPlayer::table()
{
    using P = MyVideoPlayer;
    // Built once, on the first call, and then shared by all players.
    static const js::ClassTable t = [] {
        js::ClassBuilder<P> b("MyVideoPlayer");
        b.property(
             "videoURL", [](P& p) { return p.videoURL(); }, [](P& p, std::string link) { p.setVideoURL(link); })
            .field("autoPlay", &P::autoPlay)
            .field("repeat", &P::repeat)
            .property("play", &P::play, &P::setPlay)
            .property("visible", &P::visible, &P::setVisible)
            .property("volume", &P::volume, &P::setVolume)
            .property("masterVolume", &P::masterVolume, [](P& p, double v) { p.setMasterVolume(v); })
            .property("pause", &P::pause, &P::setPause)
            .property("alpha", &P::alpha, &P::setAlpha)
            .readOnly("status",
                      [](P& p) {
                          const auto s = p.status();
                          // Scripts see null where the C++ side has no value; the duration, the
                          // video id and a resolved address follow the same rule.
                          return s ? js::Value(*s) : js::Value::null();
                      })
            .readOnly("duration",
                      [](P& p) {
                          const auto d = p.duration();
                          return d ? js::Value(*d) : js::Value::null();
                      })
            .property("time", &P::time, &P::setTime)
            .property("width", &P::width, &P::setWidth)
            .property("height", &P::height, &P::setHeight)
            .field("onVideoStart", &P::onVideoStart)
            .field("onVideoEnd", &P::onVideoEnd)
            .field("onVideoRepeat", &P::onVideoRepeat)
            .field("onVideoSkipped", &P::onVideoSkipped)
            .property(
                "skipButtonPosition", [](P& p) { return p.skipButtonPosition(); },
                [](P& p, std::string v) { p.setSkipButtonPosition(v); })
            .property(
                "skipButtonLabel", [](P& p) { return p.skipButtonLabel(); },
                [](P& p, std::string v) { p.setSkipButtonLabel(v); })
            .property("skipButtonFontSize", &P::skipButtonFontSize, &P::setSkipButtonFontSize)
            .property("skipButtonRoundness", &P::skipButtonRoundness, &P::setSkipButtonRoundness)
            .property("showSkipButton", &P::showSkipButton, &P::setShowSkipButton)
            .method("SetContainerSize", &P::SetContainerSize)
            .method("OnResize", &P::OnResize)
            .method("ResolveVideoUrl",
                    [](P& p, const js::CallArgs& a) {
                        Resolved done;
                        // Without a function as second argument done stays empty; the resolving
                        // still runs and fills the link cache.
                        if (a[1].isFunction()) {
                            done = [fn = js::Callable(a[1])](const std::string& url,
                                                             const std::optional<std::string>& address) {
                                const js::Value args[] = {js::Value(url),
                                                          address ? js::Value(*address) : js::Value::null()};
                                fn(args);
                            };
                        }
                        p.ResolveVideoUrl(a[0].toString(), std::move(done));
                    })
            .method("GetYoutubeId",
                    [](P&, std::string url) {
                        const auto id = GetYoutubeId(url);
                        return id ? js::Value(*id) : js::Value::null();
                    })
            .method("Clean", &P::Clean)
            .method("Removeplayer", &P::Removeplayer);
        return b.build();
    }();
    return t;
}

}  // namespace torvane
