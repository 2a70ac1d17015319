/*
 * Turns model bytes into scene nodes below this container and builds the skeleton animators that
 * drive them. Both load and loadData end in parse, which works on a background task and hands a
 * Parsed bundle to finish back on the loop. There the parts become children, skeletons and states
 * go into the shared asset record, and the handlers are told. Init must come after a skeleton has
 * been recorded; it picks between animators named by the file and one animator for the whole
 * container. Clone repeats whichever set-up it finds, and the setters walk the tree afresh at each
 * call.
 */
#include "scene/ModelLoader.hpp"

#include <algorithm>
#include <cctype>
#include <functional>

#include <spdlog/spdlog.h>

#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/import/AwdReader.hpp"
#include "platform/scene3d/import/ModelImporter.hpp"
#include "scene/ModelLoaderAnimator.hpp"

namespace torvane {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 127 can be. "AWD" gives "awd".
std::string lowerCase(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// The loader has to be owned by a shared_ptr, because finish calls shared_from_this, which throws
// on an object that is not.
std::shared_ptr<ModelLoader> ModelLoader::create(Stage& stage, net::UrlLoader* urls,
                                                 std::shared_ptr<raster::PictureBudget> pictureBudget)
{
    return std::make_shared<ModelLoader>(stage, urls, std::move(pictureBudget));
}

ModelLoader::ModelLoader(Stage& stage, net::UrlLoader* urls, std::shared_ptr<raster::PictureBudget> pictureBudget)
    : stage_(stage), urls_(urls), pictureBudget_(std::move(pictureBudget))
{
    // Without a URL loader there is no watch: the retry and time-out setters then do nothing, and
    // load reports an error at once.
    if (urls_) {
        watch_ = std::make_unique<WatchedLoad>(stage, *urls_, kFirstTimeoutMs, kTimeoutStepMs, kTimeoutCapMs);
    }
}

void ModelLoader::setNumRetries(int retries)
{
    // Negative counts become 0, so -2 means no retries.
    if (watch_) watch_->numRetries = retries < 0 ? 0 : retries;
}

void ModelLoader::setTimeout(double ms)
{
    if (watch_) watch_->timeout = ms;
}

// When there is no watch, onError runs before this call returns; handlers should be set first.
void ModelLoader::load(const std::string& url, const std::string& extension, const std::string& nameSpace)
{
    completed_ = false;
    if (!watch_) {
        fail("no URL loader for " + url);
        return;
    }
    watch_->load(
        url,
        [this, extension, nameSpace](net::UrlResult& result) { parse(std::move(result.bytes), extension, nameSpace); },
        [this](const std::string& text) { fail(text); });
}

// The zero time-out keeps the reports out of the caller's own stack, so handlers may still be set
// after this call. The liveness watch is tested before the loader is touched, since it may be
// disposed of in the meantime.
void ModelLoader::loadData(std::vector<std::uint8_t> bytes, const std::string& extension, const std::string& nameSpace)
{
    completed_ = false;
    const app::Liveness::Watch alive = life_.watch();
    stage_.setTimeout(0, [this, alive, bytes = std::move(bytes), extension, nameSpace]() mutable {
        if (!alive.expired()) parse(std::move(bytes), extension, nameSpace);
    });
}

void ModelLoader::fail(const std::string& text)
{
    // Completed means ended, not succeeded: a failure sets it too.
    completed_ = true;
    // The handler is called through a copy, so it may replace or clear onError while it runs.
    if (auto handler = onError) handler(text);
}

// What a file gave, made away from the frame loop: plain scene data nobody else sees yet.
struct ModelLoader::Parsed {
    std::vector<std::shared_ptr<scene3d::Node>> parts;
    scene3d::ImportedModel model;
    std::vector<scene3d::AwdModel::TextureFile> textureFiles;
    decltype(scene3d::AwdModel::animators) animators;
    std::string error;
};

// The background step captures no `this`, only shared data and the budget, so it can outlive the
// loader. The loader is touched again in the second step alone, after the liveness check.
void ModelLoader::parse(std::vector<std::uint8_t> bytes, const std::string& extension, const std::string& nameSpace)
{
    auto parsed = std::make_shared<Parsed>();
    auto input = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    const app::Liveness::Watch alive = life_.watch();
    stage_.runInBackground(
        [parsed, input, extension, budget = pictureBudget_] {
            try {
                // .awd files have parts nested in containers; the other formats give flat meshes.
                if (lowerCase(extension) == "awd") {
                    scene3d::AwdModel awd = scene3d::AwdReader::read(*input, budget.get());
                    parsed->parts = std::move(awd.parts);
                    parsed->model.skeleton = std::move(awd.skeleton);
                    parsed->model.animations = std::move(awd.animations);
                    parsed->textureFiles = std::move(awd.textureFiles);
                    parsed->animators = std::move(awd.animators);
                    // Init gives up when no skeleton is recorded. A file that keeps its skeletons
                    // only with its animators therefore lends the first one's, so that finish has
                    // something to record.
                    if (!parsed->model.skeleton && !parsed->animators.empty())
                        parsed->model.skeleton = parsed->animators.front().skeleton;
                } else {
                    parsed->model = scene3d::ModelImporter::import(*input, extension);
                    // Flat meshes are listed as parts as well, so finish adds children the same
                    // way for every format.
                    parsed->parts.assign(parsed->model.meshes.begin(), parsed->model.meshes.end());
                }
            } catch (const std::exception& error) {
                parsed->error = error.what();
                // An empty error text stands for success in finish, so an exception without a
                // message needs some text.
                if (parsed->error.empty()) parsed->error = "unknown error";
            }
            // The bytes are released as soon as parsing ends, not when the task object goes.
            input->clear();
            input->shrink_to_fit();
        },
        [this, alive, parsed, nameSpace] {
            if (alive.expired()) return;
            finish(*parsed, nameSpace);
        });
}

// Runs on the loop. On an error nothing already held by the loader is replaced; otherwise the
// order of reports is meshes, skeleton, states, then completion.
void ModelLoader::finish(Parsed& parsed, const std::string& nameSpace)
{
    if (!parsed.error.empty()) {
        spdlog::debug("model does not parse: {}", parsed.error);
        fail("Error while parsing model: " + parsed.error);
        return;
    }
    // These and the completed flag are set before the first report, so a handler can already read
    // them.
    textureFiles_ = std::move(parsed.textureFiles);
    fileAnimators_ = std::move(parsed.animators);
    scene3d::ImportedModel& model = parsed.model;
    completed_ = true;
    // Handlers may release this loader; a keep-alive holds it to the end of the report.
    auto self = std::static_pointer_cast<ModelLoader>(shared_from_this());
    for (auto& part : parsed.parts) {
        addChild(part);
        if (onAssetComplete) onAssetComplete(AssetType::Mesh, part->name());
    }
    if (model.skeleton) {
        // The key is fixed, so the skeleton of a later file replaces an earlier one in the record.
        assetLoaded_->skeleton["skeleton"] = model.skeleton;
        if (onAssetComplete) onAssetComplete(AssetType::Skeleton, "skeleton");
    }
    for (std::size_t i = 0; i < model.animations.size(); ++i) {
        // Renaming comes before recording because the name is the map key. With "walk" asked for,
        // states a, b and c are recorded as "walk", "walk:b" and "walk:c"; a state already under
        // that name is replaced.
        auto& state = model.animations[i];
        // The first state takes the asked-for name; further ones keep theirs beside it.
        if (!nameSpace.empty()) state->setName(i == 0 ? nameSpace : nameSpace + ":" + state->name());
        assetLoaded_->animationState[state->name()] = state;
        if (onAssetComplete) onAssetComplete(AssetType::AnimationState, state->name());
    }
    if (auto handler = onComplete) handler();
}

namespace {

// Child indices from `root` down to `target`; empty when it is not below.
std::vector<std::size_t> pathOf(const scene3d::Node& root, const scene3d::Node& target)
{
    // The walk goes upwards, so each index is put in front: the second child of root's first child
    // gives {0, 1}. The result is also empty when target is root itself, which callers treat as
    // not found.
    std::vector<std::size_t> path;
    for (const scene3d::Node* at = &target; at && at != &root; at = at->parent()) {
        const scene3d::Node* parent = at->parent();
        // The top of the tree was reached without meeting root.
        if (!parent) return {};
        const auto& siblings = parent->children();
        const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == at; });
        path.insert(path.begin(), static_cast<std::size_t>(it - siblings.begin()));
    }
    return path;
}

// Follows a path from pathOf in another tree of the same shape. Gives null for an empty path or
// when an index has no child there.
std::shared_ptr<scene3d::Node> nodeAt(const scene3d::Node& root, const std::vector<std::size_t>& path)
{
    std::shared_ptr<scene3d::Node> at;
    const scene3d::Node* parent = &root;
    for (std::size_t index : path) {
        if (!parent || index >= parent->children().size()) return nullptr;
        at = parent->children()[index];
        parent = at.get();
    }
    return at;
}

}  // namespace

// The part itself and all meshes below it get the animator. The two lists at the end grow
// together, so the same index in both means one animator and its parts. Only animators named by a
// file come through here, and Clone relies on that to tell the two set-ups apart.
void ModelLoader::bindAnimator(const std::shared_ptr<scene3d::SkeletonAnimator>& animator,
                               const std::vector<std::shared_ptr<scene3d::Node>>& parts)
{
    animator->bind(parts);
    for (const auto& part : parts) {
        if (auto mesh = std::dynamic_pointer_cast<scene3d::Mesh>(part)) mesh->setAnimator(animator);
        std::function<void(const scene3d::Node&)> walk = [&](const scene3d::Node& node) {
            for (const auto& child : node.children()) {
                if (auto mesh = std::dynamic_pointer_cast<scene3d::Mesh>(child)) mesh->setAnimator(animator);
                walk(*child);
            }
        };
        walk(*part);
    }
    animators_.push_back(animator);
    // Held weakly, so this list does not keep a removed part alive; Clone skips parts that are
    // gone.
    animatorParts_.emplace_back(parts.begin(), parts.end());
}

void ModelLoader::Init(double)
{
    // The asset record can be null, since setAssetLoaded takes any pointer.
    if (animator_ || !assetLoaded_ || assetLoaded_->skeleton.empty()) {
        return;
    }
    if (!fileAnimators_.empty()) {
        // Each animator of the file drives the parts it names, on its own skeleton and clips;
        // states brought by animation files join every set.
        for (const auto& file : fileAnimators_) {
            auto set = std::make_shared<scene3d::SkeletonAnimationSet>(3);
            // The file's own states go in first, so they win over a recorded state of the same
            // name.
            for (const auto& state : file.animations) set->addAnimation(state->name(), state);
            for (const auto& [name, state] : assetLoaded_->animationState)
                if (!set->animation(name)) set->addAnimation(name, state);
            auto animator = std::make_shared<scene3d::SkeletonAnimator>(set, file.skeleton);
            animator->setUpdatePosition(false);
            bindAnimator(animator, file.targets);
        }
        // The definitions are used up; from here on Clone copies the made animators instead.
        fileAnimators_.clear();
        animator_ = animators_.front();
        skeleton_ = animator_->skeleton();
        animationSet_ = animator_->animationSet();
        return;
    }
    // The map is ordered by key, so this takes the last by name, not the last loaded. The same
    // holds for the animation set, and a recorded set is filled in place, not copied.
    skeleton_ = assetLoaded_->skeleton.rbegin()->second;
    animationSet_ = assetLoaded_->animationSet.empty() ? std::make_shared<scene3d::SkeletonAnimationSet>(3)
                                                       : assetLoaded_->animationSet.rbegin()->second;
    for (const auto& [name, state] : assetLoaded_->animationState) {
        animationSet_->addAnimation(name, state);
    }
    animator_ = std::make_shared<scene3d::SkeletonAnimator>(animationSet_, skeleton_);
    animator_->setUpdatePosition(false);
    // One animator drives the whole container, so animatorParts_ stays empty.
    animator_->bind(*this);
    for (const auto& mesh : meshes()) mesh->setAnimator(animator_);
    animators_.push_back(animator_);
}

std::shared_ptr<ModelLoader> ModelLoader::Clone() const
{
    // Having no URL loader, the copy fails in load but can still use loadData.
    auto copy = std::make_shared<ModelLoader>(stage_, nullptr);  // a copy never loads
    copyNodeStateTo(*copy);
    // The children must be copied before any path is looked up, because pathOf runs on this tree
    // and nodeAt on the copy.
    cloneChildrenInto(*copy);
    // The record itself is shared, so an asset loaded later through either one shows up in both.
    copy->assetLoaded_ = assetLoaded_;
    copy->textureFiles_ = textureFiles_;
    copy->completed_ = completed_;
    copy->scaleRatio = scaleRatio;
    copy->scaleU_ = scaleU_;
    copy->scaleV_ = scaleV_;
    for (const auto& file : fileAnimators_) {
        // Not made yet: the copy's animators will drive its own parts.
        auto own = file;
        // Targets point into this tree and are replaced by the nodes at the same places in the
        // copy; those without a match are dropped.
        own.targets.clear();
        for (const auto& part : file.targets) {
            const auto path = pathOf(*this, *part);
            if (auto found = path.empty() ? nullptr : nodeAt(*copy, path)) own.targets.push_back(std::move(found));
        }
        copy->fileAnimators_.push_back(std::move(own));
    }
    if (!animatorParts_.empty()) {
        // Each animator of the file again, over the copy's own parts at the same places.
        for (std::size_t i = 0; i < animators_.size(); ++i) {
            const auto& from = animators_[i];
            std::vector<std::shared_ptr<scene3d::Node>> parts;
            for (const auto& weak : animatorParts_[i]) {
                const auto part = weak.lock();
                const auto path = part ? pathOf(*this, *part) : std::vector<std::size_t>{};
                if (auto own = path.empty() ? nullptr : nodeAt(*copy, path)) parts.push_back(std::move(own));
            }
            // Set and skeleton are cloned for each animator, so the copy plays apart from the
            // original. Position updating and speed are carried over by hand.
            auto animator =
                std::make_shared<scene3d::SkeletonAnimator>(from->animationSet()->clone(), from->skeleton()->clone());
            animator->setUpdatePosition(from->updatePosition());
            animator->setPlaybackSpeed(from->playbackSpeed());
            copy->bindAnimator(animator, parts);
        }
        copy->animator_ = copy->animators_.front();
        copy->skeleton_ = copy->animator_->skeleton();
        copy->animationSet_ = copy->animator_->animationSet();
        return copy;
    }
    // The single set-up. If Init has not run, all three are null and the copy can run Init for
    // itself.
    if (skeleton_) copy->skeleton_ = skeleton_->clone();
    if (animationSet_) copy->animationSet_ = animationSet_->clone();
    if (animator_) {
        copy->animator_ = std::make_shared<scene3d::SkeletonAnimator>(copy->animationSet_, copy->skeleton_);
        copy->animator_->setUpdatePosition(animator_->updatePosition());
        copy->animator_->setPlaybackSpeed(animator_->playbackSpeed());
        copy->animator_->bind(*copy);
        for (const auto& mesh : copy->meshes()) mesh->setAnimator(copy->animator_);
        copy->animators_.push_back(copy->animator_);
    }
    return copy;
}

// Each call makes a new wrapper around the present list; animators added afterwards are not in it.
std::shared_ptr<MeshAnimator> ModelLoader::meshAnimator() const
{
    return animators_.empty() ? nullptr : std::make_shared<ModelLoaderAnimator>(animators_);
}

void ModelLoader::dispose()
{
    // Ended first, so a waiting time-out or a parse still under way finds the watch expired and
    // leaves the loader alone.
    life_.end();
    watch_.reset();
    Node::dispose();
    skeleton_.reset();
    animator_.reset();
    animators_.clear();
    animatorParts_.clear();
}

// Parents come before their children, and the container itself is not listed.
std::vector<std::shared_ptr<scene3d::Mesh>> ModelLoader::meshes() const
{
    std::vector<std::shared_ptr<scene3d::Mesh>> found;
    std::function<void(const scene3d::Node&)> walk = [&](const scene3d::Node& node) {
        for (const auto& child : node.children()) {
            if (auto mesh = std::dynamic_pointer_cast<scene3d::Mesh>(child)) found.push_back(mesh);
            walk(*child);
        }
    };
    walk(*this);
    return found;
}

void ModelLoader::setMaterial(const std::shared_ptr<scene3d::Material>& material)
{
    for (const auto& mesh : meshes()) {
        mesh->setMaterial(material);
        for (auto& sub : mesh->subMeshes()) sub.setMaterial(nullptr);  // the model's one material shows
    }
}

void ModelLoader::setAutoNormals(bool on)
{
    for (const auto& mesh : meshes()) {
        for (const auto& sub : mesh->geometry()->subGeometries()) sub->setAutoDeriveNormals(on);
    }
}

// setUvScale takes both axes at once, so the other one comes from its field. From the start
// values, setScaleU(2) sends {2, 1} and setScaleV(3) then sends {2, 3}.
void ModelLoader::setScaleU(float u)
{
    scaleU_ = u;
    for (const auto& mesh : meshes())
        for (auto& sub : mesh->subMeshes()) sub.setUvScale({scaleU_, scaleV_});
}

void ModelLoader::setScaleV(float v)
{
    scaleV_ = v;
    for (const auto& mesh : meshes())
        for (auto& sub : mesh->subMeshes()) sub.setUvScale({scaleU_, scaleV_});
}

void ModelLoader::forEachMaterial(const std::function<void(scene3d::Material&)>& apply) const
{
    // A part's sub-meshes may wear materials of their own beside the part's.
    std::vector<const scene3d::Material*> seen;
    // Materials are told apart by address, so one shared by several meshes is changed once; null
    // ones are passed over.
    const auto visit = [&](const std::shared_ptr<scene3d::Material>& material) {
        if (!material || std::find(seen.begin(), seen.end(), material.get()) != seen.end()) return;
        seen.push_back(material.get());
        apply(*material);
    };
    for (const auto& mesh : meshes()) {
        visit(mesh->material());
        for (const auto& sub : mesh->subMeshes()) visit(sub.material());
    }
}

void ModelLoader::setLightPicker(const std::shared_ptr<scene3d::LightPicker>& picker)
{
    forEachMaterial([&](scene3d::Material& m) { m.setLightPicker(picker); });
}

// Materials without alpha blending keep the sides they have.
void ModelLoader::setAutoBothSides(bool on)
{
    forEachMaterial([&](scene3d::Material& m) {
        if (m.alphaBlending()) m.setBothSides(on);
    });
}

void ModelLoader::setBothSides(bool on)
{
    forEachMaterial([&](scene3d::Material& m) { m.setBothSides(on); });
}

void ModelLoader::setSmooth(bool on)
{
    forEachMaterial([&](scene3d::Material& m) { m.setSmooth(on); });
}

}  // namespace torvane
