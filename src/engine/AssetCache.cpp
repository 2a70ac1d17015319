/*
 * Finds pictures, models and animations by address, decodes them and keeps the results for later
 * requests. A request looks among the decoded results first, then among the preloaded files of
 * `SetAssetsCache`, and then starts a loader, which is held under a number until it has reported.
 * A hit in either store can run the callback before the request returns, so callers must be ready
 * for that. Callbacks that outlive the cache check a watch on `life_` before they write to its
 * maps.
 */
#include "engine/AssetCache.hpp"

#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "engine/Utils.hpp"
#include "platform/raster/PictureCodec.hpp"
#include "platform/raster/PictureScaler.hpp"
#include "platform/scene3d/DefaultMaterial.hpp"
#include "platform/scene3d/Texture.hpp"
#include "scene/ModelLoader.hpp"
#include "scene/PictureLoader.hpp"

namespace torvane {

namespace {

// The cast to `unsigned char` matters: `tolower` is undefined for the negative values a plain
// `char` can hold.
std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

AssetCache::AssetCache(Stage& stage, std::filesystem::path fileRoot)
    : stage_(stage), scheduler_(stage), urls_(scheduler_, std::move(fileRoot))
{}

// The budget object is shared with the loaders, so a new picture limit also reaches loads already
// under way.
void AssetCache::applyLimits(const app::Limits& limits)
{
    pictureBudget_->setLimit(limits.pictureBytes);
    urls_.setMaxFileBytes(limits.gameFileBytes);
}

// Counts the picture against the shared budget. Bytes that do not decode end in an exception, so
// callers wrap this in a try.
std::shared_ptr<raster::Picture> AssetCache::decodeShared(const std::vector<std::uint8_t>& bytes)
{
    return std::make_shared<raster::Picture>(raster::PictureCodec::decode(bytes, pictureBudget_.get()));
}

// Runs before the members are destroyed, so a callback still waiting finds its watch expired and
// leaves them alone.
AssetCache::~AssetCache() { life_.end(); }

// Runs `fn` on a later turn of the stage, or not at all if the cache is gone by then; that is why
// `fn` may capture `this`.
void AssetCache::later(std::function<void()> fn)
{
    const app::Liveness::Watch alive = life_.watch();
    stage_.setTimeout(0, [alive, fn = std::move(fn)] {
        if (!alive.expired()) fn();
    });
}

// An empty result means refused. A web address is returned unchanged, its case included, and any
// other scheme is refused. A relative path is lowered, so `Wood/Crate.PNG` is looked for as
// `wood/crate.png` under `textureDir`, and files there need lower-case names.
std::string AssetCache::PictureUrl(const std::string& address) const
{
    if (address.find("://") != std::string::npos) {
        const std::string scheme = lower(address.substr(0, address.find("://")));
        return scheme == "http" || scheme == "https" ? address : std::string();
    }
    if (!net::UrlLoader::safeRelativePath(address)) return {};
    return textureDir + "/" + lower(address);
}

// Stricter than `PictureUrl`: an address with a scheme is refused, http too, so models come from
// `modelDir` alone.
std::string AssetCache::ModelUrl(const std::string& address) const
{
    if (address.find("://") != std::string::npos || !net::UrlLoader::safeRelativePath(address)) return {};
    return modelDir + "/" + lower(address);
}

// The key must match exactly, as nothing is lowered here. The pointer leads into the map and is
// good until `SetAssetsCache` or `ClearAssetsCache` changes it.
const std::vector<std::uint8_t>* AssetCache::cached(const std::string& key) const
{
    if (!assetsCacheOn_) return nullptr;
    auto it = assetsCache_.find(key);
    return it == assetsCache_.end() ? nullptr : &it->second;
}

// Replaces the earlier set as a whole; files are not merged.
void AssetCache::SetAssetsCache(std::map<std::string, std::vector<std::uint8_t>> files)
{
    assetsCache_ = std::move(files);
    assetsCacheOn_ = true;
}

// Drops the raw files. Pictures and models already decoded from them stay until `clear`.
void AssetCache::ClearAssetsCache()
{
    assetsCache_.clear();
    assetsCacheOn_ = false;
}

// Preloaded files and running loads are left alone, so a load that finishes afterwards puts its
// result into the emptied caches.
void AssetCache::clear()
{
    materialChache.clear();
    bitmapChache.clear();
    for (auto& [address, model] : modelList) model->dispose();
    modelList.clear();
    modelAnimation.clear();
    // What was decoded lives in these caches (or in the textures they hold) until now.
    pictureBudget_->reset();
}

// ---- pictures

bool AssetCache::IsValidTexture(const raster::Picture& picture)
{
    // A power of two has a single bit set, so clearing the lowest one leaves zero: 64 & 63 is 0,
    // but 48 & 47 is 32. The test for `v > 0` is needed because 0 would pass the bit test.
    auto pow2 = [](int v) { return v > 0 && v <= scene3d::Texture::kMaxSide && (v & (v - 1)) == 0; };
    return pow2(picture.width()) && pow2(picture.height());
}

// For 100 the loop stops at 64; 128 is 28 away and 64 is 36 away, so the result is 128. 90 gives
// 64, and 96, halfway, gives 128. A side of zero or less gives 1, and the result does not pass
// `kMaxSide`.
int AssetCache::BestPowerOfTwo(int side)
{
    int best = 1;
    while (best < scene3d::Texture::kMaxSide && best * 2 <= side) best *= 2;
    // The nearer of the two powers around the side; halfway goes up.
    if (best < scene3d::Texture::kMaxSide && side - best >= best * 2 - side) best *= 2;
    return best;
}

raster::Picture AssetCache::BitmapDataScale(const raster::Picture& picture, int width, int height)
{
    if (picture.width() == width && picture.height() == height) return picture;
    return raster::PictureScaler::scale(picture, width, height, raster::Background::Transparent);
}

// -1 stands for a size not given, and both must be given to count: 128 by -1 is treated as no
// size. Without a size, each side goes to its own nearest power of two, so 100 x 48 becomes 128 x
// 64 and the proportions may change. A given size is used as it is, power of two or not.
raster::Picture AssetCache::ResizeBitmapData(const raster::Picture& picture, int width, int height)
{
    if (width != -1 && height != -1) return BitmapDataScale(picture, width, height);
    if (IsValidTexture(picture)) return picture;
    return BitmapDataScale(picture, BestPowerOfTwo(picture.width()), BestPowerOfTwo(picture.height()));
}

std::shared_ptr<scene3d::TextureMaterial> AssetCache::newTextureMaterial() const
{
    // Each material owns its texture, white until the picture arrives.
    auto texture = scene3d::Texture::create(1, 1, {255, 255, 255, 255});
    // The flags are smooth, repeat and mipmap, in the order `GetModelMaterial` passes them on.
    auto material = std::make_shared<scene3d::TextureMaterial>(texture, true, true, true);
    material->setAnimateUVs(true);
    material->setAmbient(0.5f);
    material->setAmbientColor(0x777777);
    return material;
}

// A refused address is reported through `later`, so `done` does not run inside this call.
void AssetCache::fetchPicture(const std::string& address, int retries,
                              std::function<void(Picture, const std::string&)> done)
{
    const std::string url = PictureUrl(address);
    if (url.empty()) {
        later([done, address] { done(nullptr, "Security error: address not allowed: " + address); });
        return;
    }
    fetchPictureAt(url, retries, std::move(done));
}

// Takes a finished URL and does not check it; callers must have passed the path through
// `PictureUrl` or `safeRelativePath` first.
void AssetCache::fetchPictureAt(const std::string& url, int retries,
                                std::function<void(Picture, const std::string&)> done)
{
    // Loads are kept by number, not by URL, so two loads of one picture do not push each other out
    // of the map.
    const std::uint64_t id = nextLoad_++;
    auto loader = std::make_shared<PictureLoader>(stage_, urls_, policyFileUrl, pictureBudget_);
    loader->setNumRetries(retries);
    pictureLoads_[id] = loader;
    // The loader is released on the next turn: it is still on the stack while it reports.
    auto release = [this, id] { later([this, id] { pictureLoads_.erase(id); }); };
    loader->onComplete = [done, release](Picture picture) {
        release();
        done(std::move(picture), {});
    };
    loader->onError = [done, release](const std::string& text) {
        release();
        done(nullptr, text);
    };
    loader->load(url);
}

// Returns the material at once and fills its texture when the picture comes, so whoever already
// holds it sees the change. The address is the key as written: two spellings that differ in case
// get two materials.
std::shared_ptr<scene3d::TextureMaterial> AssetCache::LoadMaterial(const std::string& address, const std::string& name,
                                                                   MaterialCallback callback)
{
    if (auto it = materialChache.find(address); it != materialChache.end()) {
        if (callback) callback(address, name, it->second);
        return it->second;
    }
    auto material = newTextureMaterial();
    // Stored before the picture is there, so a second request during the load shares this material
    // and starts no other load. It also means that a material whose picture failed stays white
    // until `clear`.
    materialChache[address] = material;
    // Holds the material and not the cache, so a late picture can still be applied after the cache
    // is gone.
    auto apply = [material, address](const raster::Picture& picture) {
        const raster::Picture fitted = ResizeBitmapData(picture);
        auto bytes = fitted.bytes();
        material->texture()->setPixels(fitted.width(), fitted.height(),
                                       std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    };
    // A preloaded file that does not decode is not fetched instead: the material stays white and
    // the callback still gets it.
    if (const auto* bytes = cached(std::string(TorvaneEngine::assetMaterialDir) + address)) {
        try {
            apply(*decodeShared(*bytes));
        } catch (const std::exception& error) {
            spdlog::debug("picture does not decode: {}: {}", address, error.what());
        }
        if (callback) callback(address, name, material);
        return material;
    }
    fetchPicture(address, 2, [apply, material, address, name, callback](Picture picture, const std::string& error) {
        if (picture) {
            try {
                apply(*picture);
            } catch (const std::exception& e) {
                spdlog::debug("picture does not fit a texture: {}: {}", address, e.what());
            }
        } else {
            spdlog::debug("material picture failed, it stays white: {}: {}", address, error);
        }
        if (callback) callback(address, name, material);
    });
    return material;
}

void AssetCache::LoadBitmap(const std::string& address, BitmapCallback callback, int width, int height, double,
                            int retries)
{
    // The cache keeps the picture at its decoded size and the sizing is done per request, so one
    // address can be served in several sizes. If sizing fails, `sized` stays null and the callback
    // is told so.
    auto answer = [address, callback, width, height](const Picture& picture) {
        if (!callback) return;
        Picture sized;
        try {
            sized = std::make_shared<raster::Picture>(ResizeBitmapData(*picture, width, height));
        } catch (const std::exception& error) {
            spdlog::debug("picture could not be sized: {}: {}", address, error.what());
        }
        callback(address, sized);
    };
    if (auto it = bitmapChache.find(address); it != bitmapChache.end() && it->second) {
        answer(it->second);
        return;
    }
    if (const auto* bytes = cached(std::string(TorvaneEngine::assetMaterialDir) + address)) {
        try {
            auto picture = decodeShared(*bytes);
            bitmapChache[address] = picture;
            answer(picture);
        } catch (const std::exception& error) {
            spdlog::debug("picture does not decode: {}: {}", address, error.what());
            if (callback) callback(address, nullptr);
        }
        return;
    }
    const app::Liveness::Watch alive = life_.watch();
    fetchPicture(address, retries, [this, alive, address, callback, answer](Picture picture, const std::string& error) {
        if (!picture) {
            spdlog::debug("bitmap failed: {}: {}", address, error);
            if (callback) callback(address, nullptr);
            return;
        }
        // The watch guards the map alone; the caller is answered even when the cache is gone.
        if (!alive.expired()) bitmapChache[address] = picture;
        answer(picture);
    });
}

// ---- models

std::shared_ptr<scene3d::Material> AssetCache::GetModelMaterial(const std::shared_ptr<scene3d::Material>& material,
                                                                const ModelLoader* model, bool force)
{
    // The default material is shared, so a model gets its own copy and a change to it does not
    // show on other models. The texture inside remains shared.
    if (material && material == scene3d::DefaultMaterial::material()) {
        auto copy =
            std::make_shared<scene3d::TextureMaterial>(scene3d::DefaultMaterial::texture(), false, false, false);
        return copy;
    }
    auto texture = std::dynamic_pointer_cast<scene3d::TextureMaterial>(material);
    // Animated models, or any model when `force` is set, get their own material with the same
    // texture and flags. Other materials, null included, are handed back as they came.
    if (texture && model && (model->animationController() || force)) {
        return std::make_shared<scene3d::TextureMaterial>(texture->texture(), texture->smooth(), texture->repeat(),
                                                          texture->mipmap());
    }
    return material;
}

// Turns the extension into the parser's name, `.awd` into `awd`. An empty result makes
// `fetchModel` refuse to load from a URL.
std::string AssetCache::GetModelParser(const std::string& address)
{
    const std::string ext = Utils::GetFileNameExt(address);
    if (ext == ".md5mesh" || ext == ".md5anim" || ext == ".awd" || ext == ".obj" || ext == ".3ds") return ext.substr(1);
    return {};
}

void AssetCache::fetchModel(const std::string& address, const std::string& nameSpace,
                            std::function<void(std::shared_ptr<ModelLoader>, const std::string&)> done)
{
    const std::uint64_t id = nextLoad_++;
    auto loader = ModelLoader::create(stage_, &urls_, pictureBudget_);
    modelLoads_[id] = loader;
    auto release = [this, id] { later([this, id] { modelLoads_.erase(id); }); };
    // A weak pointer, because a loader that owned itself through its own callback would never be
    // freed. The lock still succeeds here: `release` merely schedules the removal from
    // `modelLoads_`.
    loader->onComplete = [loader = std::weak_ptr<ModelLoader>(loader), done, release] {
        release();
        done(loader.lock(), {});
    };
    loader->onError = [done, release](const std::string& text) {
        release();
        done(nullptr, text);
    };
    const std::string parser = GetModelParser(address);
    // Preloaded bytes come before the address check, as no path has to be opened for them.
    if (const auto* bytes = cached(std::string(TorvaneEngine::assetModelDir) + address)) {
        loader->loadData(*bytes, parser, nameSpace);
        return;
    }
    const std::string url = ModelUrl(address);
    if (url.empty() || parser.empty()) {
        later([done, release, address] {
            release();
            done(nullptr, "not a loadable model address: " + address);
        });
        return;
    }
    loader->load(url, parser, nameSpace);
}

void AssetCache::loadModelTextures(const std::string& address, const ModelLoader& model)
{
    // Keeps the slash: `cars/red/car.obj` gives `cars/red/`. Without a slash, `npos + 1` wraps to
    // 0 and the folder is empty.
    const std::string folder = address.substr(0, address.find_last_of('/') + 1);
    for (const auto& file : model.textureFiles()) {
        const std::string relative = folder + file.path;
        // Checked after joining, because the path comes from the model file and `fetchPictureAt`
        // does not check it.
        if (!net::UrlLoader::safeRelativePath(relative)) {
            spdlog::warn("model texture outside the model's folder is not loaded: {}", relative);
            continue;
        }
        // Every copy of the model shares the texture; one that is gone by then needs nothing.
        std::weak_ptr<scene3d::Texture> target = file.texture;
        auto fill = [target, relative](const Picture& picture) {
            auto texture = target.lock();
            if (!texture || !picture) return;
            try {
                const raster::Picture fitted = ResizeBitmapData(*picture);
                auto bytes = fitted.bytes();
                texture->setPixels(fitted.width(), fitted.height(),
                                   std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            } catch (const std::exception& error) {
                spdlog::debug("model texture does not fit a texture: {}: {}", relative, error.what());
            }
        };
        // The lowered path is the key, so models that name the same file share one decoded
        // picture. The preloaded files are searched with the path as written.
        const std::string key = modelDir + "/" + lower(relative);
        if (auto it = bitmapChache.find(key); it != bitmapChache.end() && it->second) {
            fill(it->second);
            continue;
        }
        if (const auto* bytes = cached(std::string(TorvaneEngine::assetModelDir) + relative)) {
            try {
                auto picture = decodeShared(*bytes);
                bitmapChache[key] = picture;
                fill(picture);
            } catch (const std::exception& error) {
                spdlog::debug("model texture does not decode: {}: {}", relative, error.what());
            }
            continue;
        }
        const app::Liveness::Watch alive = life_.watch();
        fetchPictureAt(key, 2, [this, alive, key, fill](Picture picture, const std::string& error) {
            if (!picture) {
                spdlog::debug("model texture failed, it stays white: {}: {}", key, error);
                return;
            }
            if (!alive.expired()) bitmapChache[key] = picture;
            fill(picture);
        });
    }
}

// `reload` skips the lookup and the new model replaces the stored one. The entry is made when a
// load ends, so two requests before that load the file twice.
void AssetCache::LoadModel(const std::string& address, ModelCallback callback, double, bool reload)
{
    if (!reload) {
        if (auto it = modelList.find(address); it != modelList.end()) {
            if (callback) callback(address, it->second->Clone());
            return;
        }
    }
    const app::Liveness::Watch alive = life_.watch();
    fetchModel(address, {},
               [this, alive, address, callback](std::shared_ptr<ModelLoader> model, const std::string& error) {
                   if (!model) {
                       spdlog::debug("model failed: {}: {}", address, error);
                       if (callback) callback(address, nullptr);
                       return;
                   }
                   model->Init();
                   loadModelTextures(address, *model);
                   // Parts without a sound geometry would only fail later, in the renderer or the physics.
                   for (const auto& child : std::vector<std::shared_ptr<scene3d::Node>>(model->children())) {
                       // Looks at direct children that are meshes; other nodes stay.
                       auto mesh = std::dynamic_pointer_cast<scene3d::Mesh>(child);
                       if (!mesh) continue;
                       const auto& geometry = mesh->geometry();
                       bool valid = geometry && !geometry->subGeometries().empty();
                       // With no geometry the loop gets an empty list, so the null pointer is not
                       // followed. One empty part is enough to drop the whole mesh.
                       for (const auto& sub :
                            valid ? geometry->subGeometries() : std::vector<std::shared_ptr<scene3d::SubGeometry>>{})
                           valid = valid && sub->vertexCount() > 0 && sub->triangleCount() > 0;
                       // This changes the model's list of children, which is why the loop walks a
                       // copy.
                       if (!valid) model->removeChild(*mesh);
                   }
                   // Stored after the bad parts are gone, so later clones lack them too. The
                   // caller gets a separate clone and cannot alter the stored model.
                   if (!alive.expired()) modelList[address] = model->Clone();
                   if (callback) callback(address, model->Clone());
               });
}

// The callback runs once per state in the file, so three states mean three calls; a failure gives
// one call with null.
void AssetCache::LoadModelAnimation(const std::string& address, const std::string& name, AnimationCallback callback)
{
    if (address.empty() || name.empty()) {
        if (callback) callback(address, nullptr);
        return;
    }
    if (auto it = modelAnimation.find(address); it != modelAnimation.end()) {
        bool answered = false;
        for (const Animation& a : it->second) {
            if (a.nameSpace == name) {
                answered = true;
                if (callback) callback(address, a.state);
            }
        }
        // A known address without this name goes on to load the file again.
        if (answered) return;
    }
    const app::Liveness::Watch alive = life_.watch();
    fetchModel(address, name,
               [this, alive, address, name, callback](std::shared_ptr<ModelLoader> loader, const std::string& error) {
                   const bool live = !alive.expired();
                   // A file that loads but holds no state counts as a failure; its error text is
                   // then empty.
                   if (!loader || loader->assetLoaded()->animationState.empty()) {
                       spdlog::debug("animation failed or holds none: {}: {}", address, error);
                       if (callback) callback(address, nullptr);
                       return;
                   }
                   // The entry holds the states of one name: loading `run` from a file stored as
                   // `walk` replaces them, and the next request for `walk` loads again.
                   if (live) modelAnimation[address].clear();
                   for (const auto& [stateName, state] : loader->assetLoaded()->animationState) {
                       if (live) modelAnimation[address].push_back({name, state});
                       if (callback) callback(address, state);
                   }
               });
}

}  // namespace torvane
