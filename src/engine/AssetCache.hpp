#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/AssetScheduler.hpp"
#include "engine/Stage.hpp"
#include "platform/app/Limits.hpp"
#include "platform/app/Liveness.hpp"
#include "platform/net/UrlLoader.hpp"
#include "platform/raster/Picture.hpp"
#include "platform/raster/PictureBudget.hpp"
#include "platform/scene3d/TextureMaterial.hpp"
#include "platform/scene3d/import/SkeletonAnimationState.hpp"

namespace torvane {

class ModelLoader;

// Where game objects get pictures, texture materials, models and skeleton animations: each
// request looks in the engine's caches, then in the in-memory asset cache, and only then loads
// through a picture or model loader. Every callback gets the requested address first, on
// success and on failure alike, and no loading failure stops a game.
class AssetCache {
public:
    using Picture = std::shared_ptr<raster::Picture>;
    using MaterialCallback = std::function<void(const std::string& address, const std::string& name,
                                                std::shared_ptr<scene3d::TextureMaterial>)>;
    using BitmapCallback = std::function<void(const std::string& address, Picture)>;
    using ModelCallback = std::function<void(const std::string& address, std::shared_ptr<ModelLoader>)>;
    using AnimationCallback =
        std::function<void(const std::string& address, std::shared_ptr<scene3d::SkeletonAnimationState>)>;

    // `fileRoot` is the folder beside the package that relative addresses are read from.
    AssetCache(Stage& stage, std::filesystem::path fileRoot);
    ~AssetCache();
    AssetCache(const AssetCache&) = delete;
    AssetCache& operator=(const AssetCache&) = delete;

    std::string textureDir = "textures";
    std::string modelDir = "models";
    std::string soundsDir = "sounds";
    // The cross-domain policy file of the configured web host ("crossdomain.xml" at its root),
    // asked for by every picture load; empty when no web host is configured.
    std::string policyFileUrl;

    net::UrlLoader& urls() { return urls_; }
    // The picture budget and the game-file cap; the budget's shares come back in `clear`.
    void applyLimits(const app::Limits& limits);
    const raster::PictureBudget& pictureBudget() const { return *pictureBudget_; }

    // Returns the material at once: the cached one, or a new one showing white until its picture
    // is in. The callback follows when the picture is in, at once on a cache hit, and also when
    // the picture fails (the material then stays white).
    std::shared_ptr<scene3d::TextureMaterial> LoadMaterial(const std::string& address, const std::string& name,
                                                           MaterialCallback callback = {});
    // The picture at width x height when both are given, else at a valid texture size; null on
    // failure. Without a callback a failure is only traced.
    void LoadBitmap(const std::string& address, BitmapCallback callback = {}, int width = -1, int height = -1,
                    double timeoutMs = 10000, int retries = 2);
    // A copy of the model, or null on failure; a cached model answers at once unless `reload`.
    void LoadModel(const std::string& address, ModelCallback callback, double scale = 200, bool reload = false);
    // Each animation state of the file, named `name`; null once on failure or when the file
    // holds none.
    void LoadModelAnimation(const std::string& address, const std::string& name, AnimationCallback callback = {});
    void ClearModelCache(const std::string& address) { modelList.erase(address); }

    // The in-memory file contents, keyed "textures/" + name and so on; off in the player.
    void SetAssetsCache(std::map<std::string, std::vector<std::uint8_t>> files);
    void ClearAssetsCache();
    bool assetsCacheOn() const { return assetsCacheOn_; }
    // The in-memory bytes under a key ("sounds/" + name ...), or null.
    const std::vector<std::uint8_t>* CachedFile(const std::string& key) const { return cached(key); }

    // What a `Clean` that clears caches releases.
    void clear();

    // The picture at exactly width x height, smoothed; the same picture when the size matches.
    static raster::Picture BitmapDataScale(const raster::Picture& picture, int width, int height);
    // Exactly width x height when both are given (not -1); else unchanged when valid as a texture;
    // else scaled to the nearest power of two per side.
    static raster::Picture ResizeBitmapData(const raster::Picture& picture, int width = -1, int height = -1);
    static bool IsValidTexture(const raster::Picture& picture);
    static int BestPowerOfTwo(int side);
    // The parser for an address by its extension: "md5mesh", "md5anim", "awd", "obj", "3ds", or
    // empty for any other.
    static std::string GetModelParser(const std::string& address);

    // The engine's caches, keyed by the address exactly as the caller passed it.
    std::map<std::string, std::shared_ptr<scene3d::TextureMaterial>> materialChache;
    std::map<std::string, Picture> bitmapChache;
    std::map<std::string, std::shared_ptr<ModelLoader>> modelList;
    struct Animation {
        std::string nameSpace;
        std::shared_ptr<scene3d::SkeletonAnimationState> state;
    };
    // Every state an animation file brought, not only the last.
    std::map<std::string, std::vector<Animation>> modelAnimation;

    // The material to give a model: a fresh copy of the 3D engine's default material; for an
    // animated model (or when forced) a new material over a texture material's own texture, so
    // that copies can differ; else the material itself.
    static std::shared_ptr<scene3d::Material> GetModelMaterial(const std::shared_ptr<scene3d::Material>& material,
                                                               const ModelLoader* model = nullptr, bool force = false);

    // The URL a picture address loads from, or empty when the address is refused.
    std::string PictureUrl(const std::string& address) const;
    std::string ModelUrl(const std::string& address) const;

    std::size_t loadsInFlight() const { return pictureLoads_.size() + modelLoads_.size(); }

private:
    std::shared_ptr<scene3d::TextureMaterial> newTextureMaterial() const;
    Picture decodeShared(const std::vector<std::uint8_t>& bytes);
    const std::vector<std::uint8_t>* cached(const std::string& key) const;
    void fetchPicture(const std::string& address, int retries, std::function<void(Picture, const std::string&)> done);
    void fetchPictureAt(const std::string& url, int retries, std::function<void(Picture, const std::string&)> done);
    // Fills the textures an .awd model names beside itself, from its own folder under `modelDir`.
    void loadModelTextures(const std::string& address, const ModelLoader& model);
    void fetchModel(const std::string& address, const std::string& nameSpace,
                    std::function<void(std::shared_ptr<ModelLoader>, const std::string&)> done);
    void later(std::function<void()> fn);

    Stage& stage_;
    AssetScheduler scheduler_;
    net::UrlLoader urls_;
    // Shared with the loaders, which may outlive a turn of this cache.
    std::shared_ptr<raster::PictureBudget> pictureBudget_ = std::make_shared<raster::PictureBudget>();
    bool assetsCacheOn_ = false;
    std::map<std::string, std::vector<std::uint8_t>> assetsCache_;
    std::uint64_t nextLoad_ = 1;
    std::map<std::uint64_t, std::shared_ptr<void>> pictureLoads_;
    std::map<std::uint64_t, std::shared_ptr<ModelLoader>> modelLoads_;
    app::Liveness life_;
};

}  // namespace torvane
