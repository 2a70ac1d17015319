#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/app/Liveness.hpp"
#include "platform/raster/PictureBudget.hpp"
#include "platform/scene3d/Material.hpp"
#include "platform/scene3d/Node.hpp"
#include "platform/scene3d/import/AwdReader.hpp"
#include "platform/scene3d/import/Skeleton.hpp"
#include "platform/scene3d/import/SkeletonAnimationSet.hpp"
#include "platform/scene3d/import/SkeletonAnimator.hpp"
#include "scene/MeshAnimator.hpp"
#include "scene/WatchedLoad.hpp"

namespace torvane {

// The assets a model file brought, by kind and name, as the model's set-up reads them.
struct ModelAssets {
    std::map<std::string, std::shared_ptr<scene3d::Skeleton>> skeleton;
    std::map<std::string, std::shared_ptr<scene3d::SkeletonAnimationSet>> animationSet;
    std::map<std::string, std::shared_ptr<scene3d::SkeletonAnimationState>> animationState;
    bool empty() const { return skeleton.empty() && animationSet.empty() && animationState.empty(); }
};

// A model container that loads one model or animation file into itself (`MyLoader3D`): the
// watchdog and retries of WatchedLoad (watched for 10000, 15000 and 20000 ms), the file's
// meshes as children, its skeleton animation set-up, copies that share the loaded data, and
// setters that reach every mesh of the model.
class ModelLoader : public scene3d::Node {
public:
    static constexpr double kFirstTimeoutMs = 10000;
    static constexpr double kTimeoutStepMs = 5000;
    static constexpr double kTimeoutCapMs = 20000;

    enum class AssetType { Skeleton, AnimationSet, AnimationState, Mesh };

    // Copies and loads from memory need no URL loader. Pictures a model file carries inside it
    // take their share of `pictureBudget` when one is given.
    static std::shared_ptr<ModelLoader> create(Stage& stage, net::UrlLoader* urls,
                                               std::shared_ptr<raster::PictureBudget> pictureBudget = nullptr);

    int numRetries() const { return watch_ ? watch_->numRetries : 0; }
    void setNumRetries(int retries);
    double timeout() const { return watch_ ? watch_->timeout : 0; }
    void setTimeout(double ms);
    bool completed() const { return completed_; }
    int attempts() const { return watch_ ? watch_->attempts() : 0; }
    bool stalled() const { return watch_ && watch_->stalled(); }

    // One asset parsed (its kind and name), the whole file done, or the failure's text.
    std::function<void(AssetType, const std::string& name)> onAssetComplete;
    std::function<void()> onComplete;
    std::function<void(const std::string&)> onError;

    // `extension` picks the parser ("obj", "3ds", "md5mesh", "md5anim", "awd"); an animation file's
    // states are named after `nameSpace` when one is given.
    void load(const std::string& url, const std::string& extension, const std::string& nameSpace = {});
    // From bytes already in memory: no watch and no retry; reports on the next turn of the loop.
    void loadData(std::vector<std::uint8_t> bytes, const std::string& extension, const std::string& nameSpace = {});

    // The picture files the model's materials name beside it, each with the texture to fill.
    const std::vector<scene3d::AwdModel::TextureFile>& textureFiles() const { return textureFiles_; }

    const std::shared_ptr<ModelAssets>& assetLoaded() const { return assetLoaded_; }
    void setAssetLoaded(std::shared_ptr<ModelAssets> assets) { assetLoaded_ = std::move(assets); }

    // Skeleton animation set-up from the recorded assets; does nothing the second time, without
    // assets, or without a skeleton among them.
    void Init(double scale = 0);
    // A copy that shares the loaded data and has its own animator.
    std::shared_ptr<ModelLoader> Clone() const;
    std::shared_ptr<scene3d::Node> clone() const override { return Clone(); }
    void dispose() override;

    const std::shared_ptr<scene3d::Skeleton>& skeleton() const { return skeleton_; }
    const std::shared_ptr<scene3d::SkeletonAnimationSet>& animationSet() const { return animationSet_; }
    // The first animator; a file that names several gives each part its own (`animators`).
    const std::shared_ptr<scene3d::SkeletonAnimator>& animationController() const { return animator_; }
    const std::vector<std::shared_ptr<scene3d::SkeletonAnimator>>& animators() const { return animators_; }
    // The animator as the script meshes drive it; null before `Init` found a skeleton.
    std::shared_ptr<MeshAnimator> meshAnimator() const;
    double scaleRatio = 0;

    // Applied to every mesh at every depth; the material settings reach the materials of every
    // sub-mesh as well.
    void setMaterial(const std::shared_ptr<scene3d::Material>& material);
    // On: normals follow the faces from now on. Off: the normals there are (a file's own) stay
    // through later vertex changes.
    void setAutoNormals(bool on);
    void setScaleU(float u);
    void setScaleV(float v);
    void setLightPicker(const std::shared_ptr<scene3d::LightPicker>& picker);
    void setAutoBothSides(bool on);
    void setBothSides(bool on);
    void setSmooth(bool on);

    // Every mesh below the container, at every depth.
    std::vector<std::shared_ptr<scene3d::Mesh>> meshes() const;

    ModelLoader(Stage& stage, net::UrlLoader* urls, std::shared_ptr<raster::PictureBudget> pictureBudget = nullptr);

private:
    // Binds the parts at those places to the animator and keeps it among `animators`.
    void bindAnimator(const std::shared_ptr<scene3d::SkeletonAnimator>& animator,
                      const std::vector<std::shared_ptr<scene3d::Node>>& parts);
    // Each distinct material of the meshes and their sub-meshes, once.
    void forEachMaterial(const std::function<void(scene3d::Material&)>& apply) const;
    struct Parsed;
    // Parses away from the frame loop, then finishes on it.
    void parse(std::vector<std::uint8_t> bytes, const std::string& extension, const std::string& nameSpace);
    void finish(Parsed& parsed, const std::string& nameSpace);
    void fail(const std::string& text);

    Stage& stage_;
    net::UrlLoader* urls_;
    std::shared_ptr<raster::PictureBudget> pictureBudget_;
    std::unique_ptr<WatchedLoad> watch_;
    bool completed_ = false;
    std::vector<scene3d::AwdModel::TextureFile> textureFiles_;
    std::shared_ptr<ModelAssets> assetLoaded_ = std::make_shared<ModelAssets>();
    std::shared_ptr<scene3d::Skeleton> skeleton_;
    std::shared_ptr<scene3d::SkeletonAnimationSet> animationSet_;
    std::shared_ptr<scene3d::SkeletonAnimator> animator_;
    std::vector<std::shared_ptr<scene3d::SkeletonAnimator>> animators_;
    // The animators a file names, with the parts each drives, until `Init` makes them.
    std::vector<scene3d::AwdModel::Animator> fileAnimators_;
    // The parts each of `animators_` drives when the file named them; a copy finds its own
    // parts at the same places.
    std::vector<std::vector<std::weak_ptr<scene3d::Node>>> animatorParts_;
    float scaleU_ = 1, scaleV_ = 1;
    app::Liveness life_;
};

using MyLoader3D = ModelLoader;

}  // namespace torvane
