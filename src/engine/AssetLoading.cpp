/*
 * Turns an assets description into a set of loads and finishes when they have answered. LoadAssets
 * sends each node to visit, which registers names through pending and gives the loader a callback
 * built by arrival; that callback counts the answer and restarts the idle timer. onFrame reads the
 * counts, moves the bar and ends the run. Cancel renews run_, so a callback holding an older watch
 * returns before it touches the counts.
 */
#include "engine/AssetLoading.hpp"

#include <pugixml.hpp>
#include <spdlog/spdlog.h>

#include "engine/AssetCache.hpp"

namespace torvane {

namespace {

std::string lower(std::string s)
{
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Sky box faces, drawn at 512 x 512.
constexpr const char* kCubeFaces[] = {"left", "right", "front", "back", "top", "bottom", "reflectionPicture"};
// Terrain, water and material maps, at their own size.
constexpr const char* kMaps[] = {"beachPicture", "grassPicture",   "rockPicture", "blendPicture", "texturePicture",
                                 "heightMap",    "normalsPicture", "normalMap",   "specularMap",  "lightMap"};

}  // namespace

AssetLoading::AssetLoading(Stage& stage, AssetCache& cache) : stage_(stage), cache_(cache) {}

AssetLoading::~AssetLoading()
{
    Cancel();
    run_.end();
}

void AssetLoading::Cancel()
{
    run_.renew();
    if (idleTimer_ != 0) {
        stage_.cancelTimeout(idleTimer_);
        idleTimer_ = 0;
    }
    if (frameListener_ != 0) {
        stage_.removeListener(frameListener_);
        frameListener_ = 0;
    }
    onComplete_ = {};
}

void AssetLoading::UpdateLoadingPercent(double target, double step)
{
    if (!loadingBar) return;
    const double percent = loadingBar->percent();
    loadingBar->setPercent(percent + step < target ? percent + step : target);
}

bool AssetLoading::pending(const std::string& name)
{
    if (files_.count(name)) return false;  // the first element naming a file decides its loader
    // Registered before the load starts: a cache hit calls back inside the load call, and
    // countDone ignores names it can't find.
    files_[name] = false;
    ++total_;
    return true;
}

// Counts a name once however often it is reported: an animation file with three states calls back
// three times and adds one to done_.
void AssetLoading::countDone(const std::string& name)
{
    auto it = files_.find(name);
    if (it != files_.end() && !it->second) {
        it->second = true;
        ++done_;
    }
}

std::function<void(const std::string&)> AssetLoading::arrival()
{
    const app::Liveness::Watch run = run_.watch();
    return [this, run](const std::string& name) {
        if (run.expired()) return;
        countDone(name);
        restartIdleTimer();
    };
}

void AssetLoading::restartIdleTimer()
{
    if (idleTimer_ != 0) stage_.cancelTimeout(idleTimer_);
    const app::Liveness::Watch run = run_.watch();
    // Only the silence since the last arrival is measured, so a long run that keeps receiving
    // files is not cut short. The timer just sets gaveUp_; the next frame does the finishing.
    idleTimer_ = stage_.setTimeout(idleTimeoutMs_, [this, run] {
        if (run.expired()) return;
        idleTimer_ = 0;
        spdlog::debug("asset loading idle for {} ms: going on without the rest", idleTimeoutMs_);
        gaveUp_ = true;
    });
}

void AssetLoading::visit(const pugi::xml_node& element)
{
    const std::string kind = lower(element.name());
    auto arrived = arrival();
    auto attr = [&](const char* name) { return std::string(element.attribute(name).value()); };

    // The lower-cased name is both the key in files_ and the address given to the loader, so the
    // address that comes back finds its entry.
    if (const std::string file = lower(attr("fileName")); !file.empty() && pending(file)) {
        if (kind == "vehicle" || kind == "charictar" || kind == "model") {
            cache_.LoadModel(file, [arrived](const std::string& address, auto) { arrived(address); });
        } else if (kind == "loadanimation") {
            // Every state of the file calls back; the first counts.
            cache_.LoadModelAnimation(file, attr("name"),
                                      [arrived](const std::string& address, auto) { arrived(address); });
        } else if (kind == "loadsound" && loadSound) {
            loadSound(file, attr("name"), [arrived, file] { arrived(file); });
        } else {
            // No loader will answer for this element, so it is counted here; otherwise the run
            // could end only by the idle time-out.
            countDone(file);
        }
    }
    if (const std::string file = lower(attr("secondaryUV")); !file.empty() && pending(file)) {
        cache_.LoadModel(file, [arrived](const std::string& address, auto) { arrived(address); });
    }
    // pending is tested last, so a picture on an unnamed element other than an image is neither
    // counted nor loaded.
    if (const std::string picture = lower(attr("picture")); !picture.empty()) {
        if (kind == "image") {
            if (pending(picture))
                cache_.LoadBitmap(picture, [arrived](const std::string& address, auto) { arrived(address); });
        } else if (!attr("name").empty() && pending(picture)) {
            cache_.LoadMaterial(picture, lower(attr("name")),
                                [arrived](const std::string& address, const std::string&, auto) { arrived(address); });
        }
    }
    for (const char* face : kCubeFaces) {
        if (const std::string picture = lower(attr(face)); !picture.empty() && pending(picture))
            cache_.LoadBitmap(
                picture, [arrived](const std::string& address, auto) { arrived(address); }, 512, 512);
    }
    for (const char* map : kMaps) {
        if (const std::string picture = lower(attr(map)); !picture.empty() && pending(picture))
            cache_.LoadBitmap(picture, [arrived](const std::string& address, auto) { arrived(address); });
    }
    if (!attr("ngApiId").empty() && !attr("ngApiKey").empty() && connectAdverts) {
        connectAdverts(attr("ngApiId"), attr("ngApiKey"));
    }
    if (const std::string link = attr("videoURL"); !link.empty() && pending(link)) {
        if (resolveVideo) {
            resolveVideo(link, [arrived, link] { arrived(link); });
        } else {
            countDone(link);
        }
    }
}

void AssetLoading::LoadAssets(const pugi::xml_node& description, std::function<void()> onComplete, double idleTimeoutMs,
                              bool updateLoading)
{
    try {
        Cancel();
        files_.clear();
        total_ = done_ = doneSeen_ = 0;
        gaveUp_ = false;
        idleTimeoutMs_ = idleTimeoutMs;
        onComplete_ = std::move(onComplete);

        driveBar_ = false;
        if (loadingBar && updateLoading) {
            barStart_ = loadingBar->percent();
            // With in-memory assets the run fills the rest of the bar, otherwise it stops at 0.6.
            // From 0.2 the factor is 0.8 or 0.4; from 0.7 without in-memory assets it is 0 and the
            // bar is left alone.
            barFactor_ = cache_.assetsCacheOn() ? 1 - barStart_ : barStart_ < 0.6 ? 0.6 - barStart_ : 0;
            driveBar_ = barFactor_ != 0;
        }

        // The query selects descendants only, so the description node itself gets its own visit
        // afterwards.
        for (const pugi::xpath_node& found : description.select_nodes(".//*")) {
            visit(found.node());
        }
        // Loads answered by a cache call back at once; what arrives later restarts the timer.
        visit(description);
        restartIdleTimer();
        const app::Liveness::Watch run = run_.watch();
        frameListener_ = stage_.addListener("enterFrame", [this, run] {
            if (!run.expired()) onFrame();
        });
    } catch (const std::exception& error) {
        Cancel();
        if (onError) onError(std::string("Error while loading assets: ") + error.what());
    }
}

void AssetLoading::onFrame()
{
    // A description that names nothing has 0 of 0 done and completes on the first frame.
    if (done_ >= total_ || gaveUp_) {
        // Taken out before Cancel, which empties onComplete_. As the listener is gone by the time
        // it runs, the completion may start another run.
        auto completion = std::move(onComplete_);
        const bool drive = driveBar_;
        Cancel();
        if (completion) completion();
        if (drive) UpdateLoadingPercent(barStart_ + barFactor_);
        return;
    }
    if (driveBar_) {
        // total_ is above zero here because 0 of 0 returned earlier. With start 0.2, factor 0.4
        // and 3 of 4 done, the target is 0.5.
        const double target = barStart_ + barFactor_ * done_ / total_;
        UpdateLoadingPercent(target, done_ != doneSeen_ ? 1 : kIdleStep);
        doneSeen_ = done_;
    }
}

}  // namespace torvane
