/*
 * Shows a model file, or one part of it, as a scene mesh. Setting the file name or part number
 * goes through reload to the engine's asset cache; the finished load comes back through
 * takeLoader, which replaces loader and calls Init. Init rebuilds everything visible from loader:
 * geometry, centring, pivot offset, material, animators and the animation list in the project
 * node. With a valid part the geometry is this object's own; otherwise its own geometry is empty
 * and the loaded model hangs below it as a child. Load completions hold a weak reference and check
 * cleaned_, so a late answer never revives a released object.
 */
#include "objects3d/MyModel.hpp"

#include <algorithm>
#include <utility>
#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include <pugixml.hpp>
#include <spdlog/spdlog.h>

#include "engine/AssetCache.hpp"
#include "engine/TorvaneEngine.hpp"
#include "objects3d/ModelParts.hpp"
#include "objects3d/MyObjectContainer3D.hpp"
#include "platform/js/CallArgs.hpp"
#include "platform/js/Callable.hpp"
#include "platform/scene3d/import/SkinnedMesh.hpp"
#include "scene/ModelLoader.hpp"

namespace torvane {
namespace {

constexpr const char* kSecondaryUvError = "Error while loading SecondaryUV: ";

std::string lowerCase(std::string text)
{
    // The detour through unsigned char matters: tolower has undefined behaviour for negative
    // values, which plain char can hold for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The project node of a model is its XML text; edits go through a parsed copy.
struct NodeText {
    // Must live as long as root, which is only a handle into this document.
    pugi::xml_document doc;
    pugi::xml_node root;

    explicit NodeText(const js::Value& xmlNode)
    {
        // A value that is not a string, or text that does not parse, leaves root empty, and the
        // bool conversion then reports false.
        if (xmlNode.isString() && doc.load_string(xmlNode.toString().c_str())) root = doc.document_element();
    }
    explicit operator bool() const { return static_cast<bool>(root); }
    std::string text() const
    {
        std::ostringstream out;
        // Raw format adds no indentation or line breaks, so repeated parsing and printing does not
        // make the stored text grow.
        root.print(out, "", pugi::format_raw);
        return out.str();
    }
};

void copyLevel(const scene3d::Node* source, scene3d::Node* target)
{
    // Also catches a failed load on either side, which arrives here as a null pointer. The two
    // nodes passed in get no UVs themselves; only their children, matched by position, are
    // handled.
    if (!source || !target) throw std::runtime_error("Model is invalid");
    if (source->numChildren() != target->numChildren()) throw std::runtime_error("Number of sub-models mismatch");
    for (std::size_t i = 0; i < target->numChildren(); ++i) {
        const auto to = target->childAt(i);
        const auto from = source->childAt(i);
        if (auto mesh = std::dynamic_pointer_cast<scene3d::Mesh>(to)) {
            // Null when the source child is no mesh. That is an error only once there is a
            // sub-geometry to fill, so an empty target mesh passes.
            auto* fromMesh = dynamic_cast<scene3d::Mesh*>(from.get());
            // Geometry is shared with the cached model; this model's UVs stay its own.
            if (!std::dynamic_pointer_cast<scene3d::SkinnedMesh>(mesh)) mesh->setGeometry(mesh->geometry()->clone());
            // Read after the clone above, otherwise the UVs would be written into the geometry the
            // cache still shares.
            const auto& subs = mesh->geometry()->subGeometries();
            for (std::size_t s = 0; s < subs.size(); ++s) {
                const auto* fromSubs = fromMesh ? &fromMesh->geometry()->subGeometries() : nullptr;
                if (!fromSubs || s >= fromSubs->size() || (*fromSubs)[s]->uvs().empty()) {
                    throw std::runtime_error("No UVs found in SecondaryUV model");
                }
                // Second UVs run parallel to the first set, so both sets must exist and have the
                // same length. A failure here leaves sub-geometries handled earlier with their new
                // UVs; nothing is rolled back.
                if (subs[s]->uvs().empty()) throw std::runtime_error("No UVs found in the main model");
                if ((*fromSubs)[s]->uvs().size() != subs[s]->uvs().size())
                    throw std::runtime_error("Number of UVs mismatch");
                subs[s]->setSecondUvs((*fromSubs)[s]->uvs());
            }
        }
        try {
            copyLevel(from.get(), to.get());
        } catch (const std::exception& error) {
            // Each level puts the prefix in front again, so the message shows depth: a mismatch
            // directly under the root carries it once, one found a level deeper carries it twice.
            throw std::runtime_error(std::string(kSecondaryUvError) + error.what());
        }
    }
}

}  // namespace

MyModel::MyModel()
{
    // Null selects the whole file; setSubModelNumber tests for it to notice when part mode ends.
    subModelNumber = js::Value::null();
    setCastShadowsEnable(true);
    enableVertexGizmo = false;
    isDirty = false;
}

MyModel::~MyModel() = default;

const std::shared_ptr<scene3d::Mesh>& MyModel::emptyMesh() { return ModelParts::emptyMesh(); }

std::shared_ptr<scene3d::Mesh> MyModel::PartOf(const ModelLoader& model, double number)
{
    return ModelParts::part(&model, number);
}

void MyModel::CopySecondaryUV(const scene3d::Node* source, scene3d::Node* target)
{
    try {
        copyLevel(source, target);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string(kSecondaryUvError) + error.what());
    }
}

double MyModel::EditorScale(double extent)
{
    // An extent of 150 gives 2.66667, times 10000 rounds to 26667, so the result is 2.6667. Zero,
    // negative, infinite or NaN extents give 0 here and are raised to 0.0001 below, as is a huge
    // extent whose factor rounds to 0.
    const double factor = extent > 0 && std::isfinite(extent) ? std::round(400.0 / extent * 10000.0) / 10000.0 : 0.0;
    return std::max(factor, 0.0001);
}

// ---------------------------------------------------------------- members

void MyModel::setFileName(const std::string& name)
{
    // An unchanged name is not skipped, so setting it again loads again. An empty name makes
    // reload clear the display.
    fileName_ = name;
    reload(false);
}

void MyModel::setSubModelNumber(const js::Value& number)
{
    // Leaving part mode loads the file afresh rather than from the cache.
    const bool bypassCache = !subModelNumber.isNullish() && number.isNullish();
    // Assigned only after the comparison above, which needs the old value: going from 2 to null
    // bypasses the cache, while null to 2 or 2 to 3 does not.
    subModelNumber = number;
    reload(bypassCache);
}

void MyModel::setAutoCenter(bool on)
{
    isDirty = true;
    autoCenter = on;
    // Centring is worked out from the loader already held, so no new load is needed. Without one,
    // Init stops early and the flag takes effect when a model arrives.
    Init();
}

std::optional<std::size_t> MyModel::validPart() const
{
    // An empty result stands for whole-model mode wherever this is called.
    if (!isSubModelValid()) return std::nullopt;
    return static_cast<std::size_t>(subModelNumber.toNumber());
}

double MyModel::modelAxis(int axis) const
{
    // Whole-model mode and values still waiting for a load answer from wholeAxis_; part mode, or
    // no model with nothing waiting, answers from the mesh's own axis offset.
    return (loader && !validPart()) || axisWaiting_ ? double(wholeAxis_[axis]) : axisOffset(axis);
}

void MyModel::setModelAxis(int axis, double value)
{
    if (!loader) {
        // The project sets it before the file arrives: it applies once the model is in.
        if (std::isfinite(value)) {
            wholeAxis_[axis] = static_cast<float>(value);
            axisWaiting_ = true;
        }
        return;
    }
    if (validPart()) {
        setAxisOffset(axis, value);
        return;
    }
    if (!std::isfinite(value)) return;
    glm::vec3 p = loader->position();
    // The offset is added to the centring shift, and wholeAxis_ keeps the bare offset. With a
    // centre shift of -30 and a value of 10 the model stands at -20, while modelAxis still returns
    // 10.
    p[axis] = centerPos_[axis] + static_cast<float>(value);
    loader->setPosition(p);
    wholeAxis_[axis] = static_cast<float>(value);
}

void MyModel::setSecondaryUV(const std::string& name)
{
    secondaryUV_ = name;
    TorvaneEngine* e = engine();
    // The name is already stored at this point, so the property reads back even when edit mode or
    // a stopped engine prevents the load.
    if (!engineRunning() || e->editMode() || name.empty()) return;
    std::weak_ptr<scene3d::Node> weak = weak_from_this();
    e->assetCache().LoadModel(
        name,
        [weak](const std::string&, std::shared_ptr<ModelLoader> uvModel) {
            auto self = std::dynamic_pointer_cast<MyModel>(weak.lock());
            // The UV model is only a source: it is disposed on the next line whether or not this
            // object still exists or the copy succeeded.
            if (self && !self->cleaned_) self->applySecondaryUV(uvModel);
            if (uvModel) uvModel->dispose();
        },
        loadScale);
}

void MyModel::applySecondaryUV(const std::shared_ptr<ModelLoader>& uvModel)
{
    try {
        CopySecondaryUV(uvModel.get(), loader.get());
    } catch (const std::exception& error) {
        // A mismatch between the files is reported as a script error and goes no further, because
        // this runs inside a load completion.
        if (TorvaneEngine* e = engine()) e->OnScriptError(error.what(), "", -1, true);
        return;
    }
    // A part shown as this model's own geometry is a copy: it takes the new UVs on a rebuild.
    if (validPart()) Init();
}

// ---------------------------------------------------------------- loading

void MyModel::reload(bool bypassCache)
{
    if (fileName_.empty()) {
        // An empty name releases the model and clears geometry and material at once. With loader
        // gone, Init then runs just the base class step.
        if (loader) loader->dispose();
        loader.reset();
        setGeometry(nullptr);
        setMaterial(nullptr);
        Init();
        return;
    }
    TorvaneEngine* e = engine();
    if (!e) return;
    // Completions are not matched to the current name: a later one replaces an earlier one.
    std::weak_ptr<scene3d::Node> weak = weak_from_this();
    // The completion keeps a weak reference, because a strong one would hold the object alive
    // until the load ends.
    e->assetCache().LoadModel(
        fileName_,
        [weak](const std::string&, std::shared_ptr<ModelLoader> model) {
            auto self = std::dynamic_pointer_cast<MyModel>(weak.lock());
            if (!self || self->cleaned_) {
                // The arriving model is a private copy that nobody else will release, so it is
                // disposed here when its owner has gone.
                if (model) model->dispose();
                return;
            }
            self->takeLoader(std::move(model));
        },
        loadScale, bypassCache);
}

void MyModel::takeLoader(std::shared_ptr<ModelLoader> model)
{
    // The comparison protects a model handed in a second time, which would otherwise be disposed
    // just before it is shown. A null model from a failed load still releases the previous one.
    if (loader && loader != model) loader->dispose();
    loader = std::move(model);
    Init();
}

void MyModel::ClearCache()
{
    // Only the cache entry goes; the model now on display stays in loader.
    if (TorvaneEngine* e = engine(); e && !fileName_.empty()) e->assetCache().ClearModelCache(fileName_);
}

void MyModel::EditorLoadFile(const std::string& name, std::function<void()> onComplete)
{
    // Stored directly, since setFileName would start a second load of its own through reload.
    fileName_ = name;
    TorvaneEngine* e = engine();
    if (name.empty() || !e) return;
    std::weak_ptr<scene3d::Node> weak = weak_from_this();
    e->assetCache().LoadModel(
        name,
        [weak, onComplete](const std::string&, std::shared_ptr<ModelLoader> model) {
            auto self = std::dynamic_pointer_cast<MyModel>(weak.lock());
            if (!self || self->cleaned_) return;
            NodeText node(self->xmlNode);
            // The scale rule applies only when all three attributes are missing or empty. A single
            // written value, even on one axis, keeps the project's scale.
            if (model && node && node.root.attribute("scaleX").as_string()[0] == '\0' &&
                node.root.attribute("scaleY").as_string()[0] == '\0' &&
                node.root.attribute("scaleZ").as_string()[0] == '\0') {
                const scene3d::Bounds b = model->subtreeBounds();
                const glm::vec3 size = b.empty() ? glm::vec3(0.0f) : b.size();
                // The largest side decides for all axes: a model of 80 by 200 by 50 gets 400 / 200
                // = 2. Empty bounds count as size 0 and give 0.0001.
                const double factor = EditorScale(std::max({size.x, size.y, size.z}));
                for (const char* attr : {"scaleX", "scaleY", "scaleZ"}) {
                    (node.root.attribute(attr) ? node.root.attribute(attr) : node.root.append_attribute(attr))
                        .set_value(factor);
                }
                // Written back before takeLoader, because Init parses xmlNode afresh to list the
                // animations and would otherwise work on text without the scale.
                self->xmlNode = node.text();
                model->setScale(glm::vec3(static_cast<float>(factor)));
            }
            self->takeLoader(std::move(model));
            // Called after takeLoader, so the callback finds Init already done, also when the load
            // failed and model was null.
            if (onComplete) onComplete();
        },
        loadScale);
}

// ---------------------------------------------------------------- display

bool MyModel::needsGeneratedMaterial() const
{
    // The extension is searched anywhere in the lowered name, so "CAR.OBJ" and "car.obj?v=2" both
    // match.
    const std::string name = lowerCase(fileName_);
    if (name.find(".awd") == std::string::npos && name.find(".obj") == std::string::npos) return false;
    if (!texture().empty()) return false;
    NodeText node(xmlNode);
    // A project node that cannot be read counts as having no texture.
    return !node || node.root.attribute("texture").as_string()[0] == '\0';
}

void MyModel::Init()
{
    MyMesh::Init();
    if (!loader) return;
    // Whatever a previous Init added (the loaded model or a part) goes; script children stay.
    for (const auto& child : std::vector<std::shared_ptr<scene3d::Node>>(Node::children())) {
        // Script children are recognised by class. The loop walks a copy of the list because
        // removeChild changes the real one.
        if (!dynamic_cast<MyMesh*>(child.get()) && !dynamic_cast<MyObjectContainer3D*>(child.get())) {
            Node::removeChild(*child);
        }
    }

    std::shared_ptr<scene3d::Geometry> geometry;
    const std::optional<std::size_t> part = validPart();
    if (part) {
        mesh_ = PartOf(*loader, double(*part));
        geometry = mesh_->geometry();
        // A skinned part has its own live geometry; any other is shared with the model cache,
        // so centring and pivot offsets work on a copy.
        if (auto skinned = std::dynamic_pointer_cast<scene3d::SkinnedMesh>(mesh_)) {
            // This model draws the part's live geometry itself, so the pose must be written into it.
            skinned->setSkinning(scene3d::SkinnedMesh::Skinning::Cpu);
        } else if (mesh_ != emptyMesh()) {
            geometry = geometry->clone();
        }
        if (autoCenter) {
            const scene3d::Bounds b = geometry->bounds();
            // Empty bounds have no usable centre, so such geometry stays where it is.
            if (!b.empty()) geometry->translate(-b.center());
        }
        // In part mode centring sits in the geometry itself, so a shift left from whole-model mode
        // must not remain in the loader or centerPos_.
        loader->setPosition(glm::vec3(0.0f));
        centerPos_ = glm::vec3(0.0f);
    } else {
        mesh_ = emptyMesh();
        geometry = std::make_shared<scene3d::Geometry>();
        // Going back to zero first lets a switch of autoCenter to off really undo the earlier
        // shift. With it on, bounds from 0 to 60 on an axis give a centre of 30 and a shift of
        // -30.
        loader->setPosition(glm::vec3(0.0f));
        centerPos_ = glm::vec3(0.0f);
        if (autoCenter) {
            const scene3d::Bounds b = loader->subtreeBounds();
            if (!b.empty()) centerPos_ = -b.center();
            loader->setPosition(centerPos_);
        }
    }
    // A ratio that is NaN, infinite, zero or negative is ignored and the node keeps its present
    // scale.
    if (std::isfinite(loader->scaleRatio) && loader->scaleRatio > 0) {
        Node::setScale(glm::vec3(static_cast<float>(loader->scaleRatio)));
    }

    assetLoaded_ = loader->assetLoaded();
    setGeometry(geometry);
    // Comes after setGeometry, since in part mode the pivot offset moves the geometry just
    // installed.
    if (part) reapplyAxis();
    // The flag is cleared as it is read, so waiting values are applied once, by the first Init
    // that has a model. In part mode setModelAxis passes them on to the mesh's axis offset.
    if (std::exchange(axisWaiting_, false)) {
        const glm::vec3 waiting = wholeAxis_;
        for (int i = 0; i < 3; ++i) setModelAxis(i, waiting[i]);
    }

    try {
        setMeshAnimator(loader->meshAnimator());
        if (needsGeneratedMaterial()) setMaterial(AssetCache::GetModelMaterial(mesh_->material(), loader.get()));
    } catch (const std::exception& error) {
        spdlog::debug("model material: {}", error.what());
        // The fallback builds the material for any file type, without asking
        // needsGeneratedMaterial. The animator is set again because the failure may have come
        // before it was in place.
        setMaterial(AssetCache::GetModelMaterial(mesh_->material(), loader.get(), true));
        setMeshAnimator(loader->meshAnimator());
    }
    if (TorvaneEngine* e = engine()) {
        for (const auto& animator : loader->animators()) e->AddAnimator(animator);
    }

    // Needs the animator set above, whose state names it lists.
    writeAnimationNodes();
    // In part mode the loader is kept but not attached, otherwise the part would be drawn together
    // with the whole file.
    if (!part) addChildNode(loader);
    UpdateBounds();
}

void MyModel::writeAnimationNodes()
{
    NodeText node(xmlNode);
    if (!node) return;
    std::vector<pugi::xml_node> old;
    // Old entries are removed at any depth before new ones are added under the root, so repeated
    // Init calls do not pile up duplicates. Without an animator the list ends up empty.
    for (pugi::xpath_node found : node.root.select_nodes(".//Animation")) old.push_back(found.node());
    for (pugi::xml_node n : old) n.parent().remove_child(n);
    if (meshAnimator()) {
        for (const std::string& state : meshAnimator()->stateNames()) {
            node.root.append_child("Animation").append_attribute("name").set_value(state.c_str());
        }
    }
    xmlNode = node.text();
}

void MyModel::clean()
{
    // Nothing in this class sets the flag back, so every load still under way when clean runs is
    // dropped on arrival.
    cleaned_ = true;
    if (loader) loader->dispose();
    loader.reset();
    mesh_.reset();
    assetLoaded_.reset();
    MyMesh::clean();
}

void MyModel::dispose()
{
    // The loader stays held here; clean is what releases it.
    removeFromParent();
    setMaterial(nullptr);
    setGeometry(nullptr);
}

// ---------------------------------------------------------------- script surface

const js::ClassTable& MyModel::table()
{
    using M = MyModel;
    static const js::ClassTable t = [] {
        js::ClassBuilder<M> b("MyModel", &MyMesh::table());
        b.readOnly("isModel", [](M&) { return true; })
            .property(
                "fileName", [](M& m) { return m.fileName_; }, [](M& m, std::string v) { m.setFileName(v); })
            .property(
                "subModelNumber", [](M& m) { return m.subModelNumber; },
                [](M& m, js::Value v) { m.setSubModelNumber(v); })
            .property(
                "autoCenter", [](M& m) { return m.autoCenter; }, [](M& m, bool on) { m.setAutoCenter(on); })
            .property(
                "secondaryUV", [](M& m) { return m.secondaryUV_; }, [](M& m, std::string v) { m.setSecondaryUV(v); })
            .readOnly("isSubModelValid", [](M& m) { return m.isSubModelValid(); })
            .field("autoKeys", &M::autoKeys)
            .method("ClearCache", [](M& m) { m.ClearCache(); })
            .method("EditorLoadFile",
                    [](M& m, const js::CallArgs& args) {
                        js::Callable done(args[1]);
                        m.EditorLoadFile(args[0].toString(), [done] {
                            // The callback is optional, so it is tested when the load completes.
                            if (done) done();
                        });
                        return js::Value();
                    })
            .method("dispose", [](M& m) { m.dispose(); });
        static constexpr const char* axes[3] = {"xAxis", "yAxis", "zAxis"};
        for (int i = 0; i < 3; ++i) {
            // The axis index is captured by value, because the accessors run long after the loop
            // variable has gone.
            b.property(
                axes[i], [i](M& m) { return m.modelAxis(i); }, [i](M& m, double v) { m.setModelAxis(i, v); });
        }
        return b.build();
    }();
    return t;
}

}  // namespace torvane
