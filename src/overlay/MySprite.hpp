#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/EventObject.hpp"
#include "engine/GameObject.hpp"
#include "overlay/MySpriteNode.hpp"
#include "platform/display2d/Sprite.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane {

class OverlayLayer;
class TorvaneEngine;

// Base of every script 2D object: a sprite of the layer's display tree with the members the
// generated script and the engine look for, script events mapped onto touch phases, the
// play-state hooks, rotation in degrees and design units against 3D-view pixels.
class MySprite : public GameObject, public js::ScriptObject {
public:
    // Script event name to pointer event type, shared with the 3D objects.
    static const std::map<std::string, std::string>& eventTypes();

    explicit MySprite(TorvaneEngine* engine = nullptr);
    // The 2D object behind a game object: itself, or the native one a script value wraps.
    static MySprite* from(const GameObject* object);
    ~MySprite() override;

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    // The node this object is on the layer's tree.
    const std::shared_ptr<MySpriteNode>& display() const { return display_; }
    // The inner control that script listeners attach to; none by default.
    virtual display2d::DisplayObjectPtr component() const { return nullptr; }
    // Renders again after a resize, for objects that draw text.
    virtual void redraw() {}
    // The object has just been put on a layer's tree.
    virtual void addedToLayer() {}

    // ---- the script object members
    int idValue() const { return id_; }
    void setId(int id) { id_ = id; }
    const std::string& guidValue() const { return guid_; }
    void setGuid(std::string guid) { guid_ = std::move(guid); }
    const std::string& originalGuid() const { return originalGuid_; }
    void setOriginalGuid(std::string guid) { originalGuid_ = std::move(guid); }
    void setName(std::string name) { display_->setName(std::move(name)); }
    TorvaneEngine* engine() const { return engine_; }
    OverlayLayer* overlayLayer() const { return layer_; }
    void setLayer(OverlayLayer* layer) { layer_ = layer; }

    // The object's project node, set by the generated script.
    js::Value xmlNode;

    double x() const { return display_->x(); }
    void setX(double x);
    double y() const { return display_->y(); }
    void setY(double y);
    double alpha() const { return display_->alpha(); }
    void setAlpha(double alpha) { display_->setAlpha(alpha); }
    bool isVisible() const { return display_->visible(); }
    // The sprite's size in design units; widgets with a sized inner control size that instead.
    virtual double width() const { return display_->width(); }
    virtual void setWidth(double width) { display_->setWidth(width); }
    virtual double height() const { return display_->height(); }
    virtual void setHeight(double height) { display_->setHeight(height); }
    double rotation() const;
    void setRotation(double degrees);
    double realX() const;
    void setRealX(double value);
    double realY() const;
    void setRealY(double value);
    double targetDepth() const { return targetDepth_; }
    void setTargetDepth(double depth) { targetDepth_ = depth; }
    // The scene point `targetDepth` in front of the camera under the object's place on the view.
    std::optional<glm::vec3> position() const;
    std::optional<glm::vec3> pointInScene() const override { return position(); }

    // One listener per event function; the repeat flag is ignored, every 2D listener repeats.
    void AddEventListener(const std::string& eventType, const EventObjectPtr& eventClass, bool repeat = true);
    std::size_t listenerCount() const { return eventList_.size(); }

    void Play() override;
    void Pause() override;
    void Stop() override { Pause(); }
    void Remove() override { dispose(); }
    void dispose() override;

    // ---- the engine's view
    std::string_view className() const override { return classTable().name(); }
    std::optional<int> id() const override { return id_; }
    std::string name() const override { return display_->name(); }
    std::string guid() const override { return guid_; }
    bool has(Operation op) const override;
    void call(Operation op) override;
    void detachFromParent() override;
    bool hasProperty(std::string_view name) const override;
    double getNumber(std::string_view name) const override;
    void setNumber(std::string_view name, double value) override;
    OverlayRegistry* layer() const override;
    bool hasVisible() const override { return true; }
    void setVisible(bool visible) override { display_->setVisible(visible); }

protected:
    bool released() const { return released_; }
    // Handlers of the display list check this before they reach the object: a node may
    // outlive its object.
    std::weak_ptr<int> lifeToken() const { return lifeToken_; }

private:
    struct Listener {
        std::string type;  // the pointer event type the script name maps to
        EventObjectPtr func;
        display2d::DisplayObject::ListenerId attached = 0;
    };
    void attach(Listener& listener);
    void detach(Listener& listener);
    bool inPlayOrRunning() const;
    double viewWidth() const;
    double viewHeight() const;

    TorvaneEngine* engine_;
    std::shared_ptr<MySpriteNode> display_ = std::make_shared<MySpriteNode>();
    int id_ = 0;
    std::string guid_;
    std::string originalGuid_;
    OverlayLayer* layer_ = nullptr;
    double targetDepth_ = 1300;
    // Captured at each registration: the object all listeners attach to.
    std::weak_ptr<display2d::DisplayObject> inner_;
    std::map<const void*, Listener> eventList_;
    bool released_ = false;
    std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
};

}  // namespace torvane
