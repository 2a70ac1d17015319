/*
 * Loads sounds under a name and plays them by that name. LoadSound first looks for a sound already
 * registered, then for cached bytes, and otherwise starts a URL load together with a time-out. The
 * two share an attempt id in attempts_: a finished load cancels its timer, while a time-out starts
 * a fresh attempt until the retries run out. Callbacks check a liveness watch before they touch
 * the object. Playing needs a registered name and a running engine, and fades advance once per
 * frame.
 */
#include "online/MySound.hpp"

#include <spdlog/spdlog.h>

#include "engine/AssetCache.hpp"
#include "engine/TorvaneEngine.hpp"
#include "platform/js/Callable.hpp"
#include "platform/js/ClassTable.hpp"

namespace torvane {

namespace {

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

MySound::MySound(TorvaneEngine& engine) : engine_(engine), sounds_(engine.stage().clock())
{
    // Fades move with the frames.
    frameListener_ = engine_.stage().addListener("enterFrame", [this] { sounds_.update(); });
}

MySound::~MySound()
{
    // Ends the watches first: URL loads are not cancelled here, and their late callbacks return at
    // once when they find the watch expired.
    life_.end();
    engine_.stage().removeListener(frameListener_);
    for (const auto& [id, a] : attempts_) engine_.stage().cancelTimeout(a.timer);
}

std::string MySound::SoundUrl(const std::string& url, const std::string& soundsDir)
{
    // A text with both a dot and a colon counts as a full address and keeps its case. Otherwise
    // "Music/Boom.MP3" with the directory "snd" becomes "snd/music/boom.mp3".
    if (url.find('.') != std::string::npos && url.find(':') != std::string::npos) return url;
    return soundsDir + "/" + lower(url);
}

void MySound::LoadSound(const std::string& url, const std::string& name, OnComplete onComplete, double timeOut,
                        int numRetries)
{
    // The callback can run inside attempt(), so an exception it throws there also ends in fail()
    // and does not reach the caller of LoadSound.
    try {
        attempt(url, name, onComplete, timeOut, numRetries);
    } catch (const std::exception& error) {
        fail(error);
    }
}

void MySound::attempt(const std::string& url, const std::string& name, const OnComplete& onComplete, double timeOut,
                      int numRetries)
{
    auto report = [&](bool ok) {
        if (onComplete) onComplete(url, name, ok);
    };
    if (url.empty() || name.empty()) return report(false);
    // A name already taken is a success whatever the url, so loading another file under the same
    // name does not replace the first.
    if (sounds_.hasSound(name)) return report(true);

    AssetCache& cache = engine_.assetCache();
    // The cache is asked with the url as given, without the lower-casing of SoundUrl. A hit is
    // answered before LoadSound returns, and bytes that cannot be decoded fail without a retry.
    if (const auto* bytes = cache.CachedFile(TorvaneEngine::assetSoundsDir + url)) {
        std::string error;
        if (!sounds_.addSound(name, *bytes, &error)) {
            spdlog::warn("sound {} ({}): {}", name, url, error);
            return report(false);
        }
        return report(true);
    }

    // Every attempt has its own id, so a late load from a timed-out attempt cannot cancel the
    // timer of the retry that followed it.
    const std::uint64_t id = nextAttempt_++;
    const app::Liveness::Watch alive = life_.watch();
    // The timer is stored before the load starts, so a load that answers immediately already finds
    // it to cancel.
    attempts_[id].timer =
        engine_.stage().setTimeout(timeOut, [this, alive, id, url, name, onComplete, timeOut, numRetries] {
            if (alive.expired()) return;
            attempts_.erase(id);  // its load goes on and may still register the sound
            if (numRetries <= 0) {
                if (onComplete) onComplete(url, name, false);
                return;
            }
            // Each retry gets the full time-out again: with numRetries 2 there are up to three
            // attempts, running with 2, 1 and 0 left. A load that ends in an error is reported
            // directly and does not use up a retry.
            LoadSound(url, name, onComplete, timeOut, numRetries - 1);
        });
    cache.urls().load(
        SoundUrl(url, cache.soundsDir), [this, alive, id, url, name, onComplete](const net::UrlResult& r) {
            if (alive.expired()) return;
            // This runs after LoadSound has returned, outside its try block, and so needs its own.
            try {
                loaded(id, url, name, onComplete, r.status == net::UrlStatus::Complete, r.bytes, r.errorText);
            } catch (const std::exception& error) {
                fail(error);
            }
        });
}

void MySound::loaded(std::uint64_t attemptId, const std::string& url, const std::string& name,
                     const OnComplete& onComplete, bool ioOk, const std::vector<std::uint8_t>& bytes,
                     const std::string& errorText)
{
    // Comes first, so that the time-out can neither retry nor report a failure once the load has
    // answered.
    endAttempt(attemptId);
    if (!ioOk) {
        spdlog::warn("sound {} ({}): {}", name, url, errorText);
        if (onComplete) onComplete(url, name, false);
        return;
    }
    if (sounds_.hasSound(name)) return;
    std::string error;
    if (!sounds_.addSound(name, bytes, &error)) {
        // A damaged file fails like a missing one.
        spdlog::warn("sound {} ({}): {}", name, url, error);
        if (onComplete) onComplete(url, name, false);
        return;
    }
    if (onComplete) onComplete(url, name, true);
}

void MySound::endAttempt(std::uint64_t attemptId)
{
    auto it = attempts_.find(attemptId);
    // The time-out has already removed its own entry, so a load that answers later finds nothing
    // to cancel.
    if (it == attempts_.end()) return;
    engine_.stage().cancelTimeout(it->second.timer);
    attempts_.erase(it);
}

void MySound::fail(const std::exception& error)
{
    engine_.stackTrace = error.what();
    if (engine_.onErrorFunc) engine_.onErrorFunc(error.what(), false);
}

media::SoundInstance MySound::PlaySound(const std::string& name, double volume, double startTime, int loops,
                                        bool allowMultiple, bool allowInterrupt, bool fadeIn, double fadeInDuration,
                                        bool fadeOut, double fadeOutDuration)
{
    const PlayStatus status = engine_.playStatus();
    // Returns 0, meaning no instance, for an unknown name or while the engine is in any state but
    // these two.
    if (!sounds_.hasSound(name) || (status != PlayStatus::Running && status != PlayStatus::Play)) return 0;
    const media::SoundInstance instance = sounds_.play(name, volume, startTime, loops, allowMultiple, allowInterrupt);
    if (instance == 0) return 0;
    // Fades act on an instance, so they come after the check for 0. The fade-in climbs from
    // silence to the requested volume, not to full volume.
    if (fadeIn) sounds_.fade(instance, 0, volume, fadeInDuration);
    if (fadeOut) sounds_.fadeTo(instance, 0, fadeOutDuration);
    return instance;
}

void MySound::Clear()
{
    // Playing instances are stopped before the sounds they play from are removed.
    StopAll();
    sounds_.removeAll();
}

const js::ClassTable& MySound::table()
{
    using Args = js::CallArgs;
    static const js::ClassTable t = [] {
        js::ClassBuilder<MySound> b("MySound");
        b.method("LoadSound",
                 [](MySound& s, const Args& a) {
                     OnComplete done;
                     // Anything but a function leaves `done` empty, which the loading code tests
                     // before each call.
                     if (a[2].isFunction()) {
                         done = [fn = js::Callable(a[2])](const std::string& url, const std::string& name, bool ok) {
                             const js::Value args[] = {js::Value(url), js::Value(name), js::Value(ok)};
                             fn(args);
                         };
                     }
                     // Null and undefined select the defaults, but a 0 is kept: 0 retries means a
                     // single attempt.
                     s.LoadSound(a[0].toString(), a[1].toString(), std::move(done),
                                 a[3].isNullish() ? kTimeOutMs : a[3].toNumber(),
                                 a[4].isNullish() ? kRetries : a[4].toInt32());
                 })
            .method("PlaySound",
                    [](MySound& s, const Args& a) {
                        auto number = [&](std::size_t i, double fallback) {
                            return a[i].isNullish() ? fallback : a[i].toNumber();
                        };
                        auto flag = [&](std::size_t i, bool fallback) {
                            return a[i].isNullish() ? fallback : a[i].toBoolean();
                        };
                        // With a name alone the sound plays at volume 1 from the start, without
                        // loops or fades. The instance is not returned to the script.
                        s.PlaySound(a[0].toString(), number(1, 1), number(2, 0), a[3].isNullish() ? 0 : a[3].toInt32(),
                                    flag(4, false), flag(5, true), flag(6, false), number(7, 1000), flag(8, false),
                                    number(9, 1000));
                    })
            .method("StopAll", &MySound::StopAll)
            .method("PauseAll", &MySound::PauseAll)
            .method("ResumeAll", &MySound::ResumeAll)
            .method("Clear", &MySound::Clear);
        return b.build();
    }();
    return t;
}

}  // namespace torvane
