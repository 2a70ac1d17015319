/*
 * Holds one overlay layer's objects and passes frames, resizes and play state on to them.
 * `AddComponnet` puts a sprite on the display tree and registers any object by id and, if given,
 * by name; `Draw` advances the stage and then renders it. The id map holds one object per id while
 * the tree can show several, and `Resize`, `start` and `stop` reach only those in the map. Adding
 * or removing raises the flag that lets `Draw` work, and `Clean` lowers it.
 */
#include "overlay/OverlayLayer.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <vector>

#include <spdlog/spdlog.h>

#include "overlay/MyDialog.hpp"
#include "overlay/MySprite.hpp"
#include "overlay/OverlayLayerSprite.hpp"

namespace torvane {

namespace {

// Names are stored and looked up in lower case, so "Score" and "score" are the same entry. The
// unsigned char matters because `std::tolower` is undefined for negative values.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// One object's failure costs only that object's call.
template <class Fn>
void guarded(const char* what, Fn&& fn)
{
    // Only exceptions derived from `std::exception` stop here; others go on to the caller.
    try {
        fn();
    } catch (const std::exception& error) {
        spdlog::debug("OverlayLayer {}: {}", what, error.what());
    }
}

}  // namespace

OverlayLayer::OverlayLayer(AutoHandle autoHandle, const app::Clock& clock, gfx::Device* device,
                           display2d::ViewRect viewport)
    : autoHandle_(autoHandle == AutoHandle::Yes), clock_(clock), device_(device), stage_(kWidth, kHeight),
      root_(std::make_shared<OverlayLayerSprite>())
{
    stage_.setViewport(viewport);
    stage_.root().addChild(root_);
    // Forced, because a layer made with `AutoHandle::No` would otherwise skip it.
    Clean(true);
}

OverlayLayer::~OverlayLayer() = default;

const js::ClassTable& OverlayLayer::classTable() const
{
    static const js::ClassTable table = js::ClassBuilder<OverlayLayer>("OverlayLayer")
                                            .method("GetVarName",
                                                    [](OverlayLayer&, const js::CallArgs& a) {
                                                        std::string name;
                                                        // The keys are joined without a separator: an object
                                                        // with the single key `speed` gives "speed".
                                                        for (const std::string& key : a[0].keys()) {
                                                            name += key;
                                                        }
                                                        return name;
                                                    })
                                            .build();
    return table;
}

OverlayLayerSprite& OverlayLayer::root() { return *root_; }

void OverlayLayer::AddComponnet(int id, const GameObjectPtr& object, const std::string& name, GameObject* parent)
{
    if (!object) {
        return;
    }
    if (MySprite* sprite = MySprite::from(object.get())) {
        // Each add takes the object from its current parent first.
        MySprite* holder = MySprite::from(parent);
        if (auto* dialog = dynamic_cast<MyDialog*>(holder)) {
            dialog->addContentObject(sprite->display());
        } else if (holder) {
            holder->display()->addChild(sprite->display());
        } else {
            root_->addChild(sprite->display());
        }
        // This has to follow the add: a node that leaves an earlier parent drops its owner, so a
        // link set before the move would be lost.
        sprite->display()->holdOwner(object);
        sprite->setLayer(this);
        sprite->addedToLayer();
    }
    // An earlier object under the same id loses its entry but stays on the tree, kept alive by its
    // node. Objects that are not sprites are only registered.
    components_[id] = object;
    if (!name.empty()) {
        componentsByName_[lower(name)] = object;
    }
    hasComponents_ = true;
}

void OverlayLayer::detach(const GameObject& object)
{
    if (const MySprite* sprite = MySprite::from(&object)) {
        // Removal makes the node drop its owner, which may be the last reference to the object.
        // Holding it here keeps the object and its node alive until the removal has finished.
        const GameObjectPtr keep = sprite->display()->takeOwner();
        sprite->display()->removeFromParent();
    }
}

void OverlayLayer::RemoveComponnet(int id, const std::string& name)
{
    const auto it = components_.find(id);
    if (it == components_.end()) {
        return;
    }
    // A copy of the pointer, since erasing the map entry could otherwise destroy the object that
    // `remove` is still using.
    const GameObjectPtr object = it->second;
    remove(id, name, *object);
}

void OverlayLayer::remove(int id, const std::string& name, const GameObject& object)
{
    // Each entry goes only when it holds this object: another object registered later under
    // the same id or name keeps its entry.
    const auto it = components_.find(id);
    if (it != components_.end() && it->second.get() == &object) {
        components_.erase(it);
    }
    if (!name.empty()) {
        const auto byName = componentsByName_.find(lower(name));
        if (byName != componentsByName_.end() && byName->second.get() == &object) {
            componentsByName_.erase(byName);
        }
    }
    detach(object);
    // Raised even if the maps are now empty, so the next `Draw` still renders the layer without
    // the object.
    hasComponents_ = true;
}

GameObjectPtr OverlayLayer::GetComponent(int id) const
{
    const auto it = components_.find(id);
    return it == components_.end() ? nullptr : it->second;
}

GameObjectPtr OverlayLayer::GetComponentByName(const std::string& name) const
{
    const auto it = componentsByName_.find(lower(name));
    return it == componentsByName_.end() ? nullptr : it->second;
}

void OverlayLayer::Clean(bool force)
{
    if (!force && !autoHandle_) {
        return;
    }
    root_->Clean();
    components_.clear();
    componentsByName_.clear();
    hasComponents_ = false;
}

void OverlayLayer::Resize(double width, double height)
{
    stage_.setLogicalSize(width, height);
    // The loop runs over a copy, so a `redraw` that adds or removes components cannot upset the
    // iteration, and the copy keeps each object alive meanwhile.
    for (const auto& [id, object] : std::map<int, GameObjectPtr>(components_)) {
        if (MySprite* sprite = MySprite::from(object.get())) {
            guarded("redraw", [&] { sprite->redraw(); });
        }
    }
}

void OverlayLayer::Draw()
{
    if (!hasComponents_ || disposed_) {
        return;
    }
    const double now = clock_.nowMs();
    // The first draw advances by zero, and so does one where the clock has gone back. From 1000 ms
    // to 1016 ms the step is 0.016 seconds.
    const double seconds = lastDrawMs_ ? std::max(0.0, now - *lastDrawMs_) / 1000.0 : 0.0;
    lastDrawMs_ = now;
    // A script event that throws during the touches still leaves the layer drawn this frame.
    std::exception_ptr error;
    try {
        stage_.advanceTime(seconds);
    } catch (...) {
        error = std::current_exception();
    }
    // Without a device the stage's time still advances, but nothing is rendered.
    if (device_) {
        stage_.render(*device_);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

void OverlayLayer::start()
{
    stage_.setTouchEnabled(true);
    // Copied as in `Resize`, since Play may change the registry. Objects that are not sprites are
    // called too.
    for (const auto& entry : std::map<int, GameObjectPtr>(components_)) {
        if (const GameObjectPtr& object = entry.second) {
            guarded("start", [&] { object->callIfPresent(Operation::Play); });
        }
    }
}

void OverlayLayer::stop()
{
    stage_.setTouchEnabled(false);
    for (const auto& entry : std::map<int, GameObjectPtr>(components_)) {
        if (const GameObjectPtr& object = entry.second) {
            guarded("stop", [&] { object->callIfPresent(Operation::Stop); });
        }
    }
}

void OverlayLayer::CleanAndDispose()
{
    guarded("dispose", [&] {
        // This clean is not forced, so a layer made with `AutoHandle::No` keeps its objects;
        // `disposed_` is what ends its drawing.
        Clean();
        stage_.setTouchEnabled(false);
        disposed_ = true;
    });
}

}  // namespace torvane
