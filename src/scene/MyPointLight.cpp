/*
 * Runs a point light that can track the camera. With `attachToCamera` set, Init files a listener
 * with the engine, and each "enterFrame" event it receives ends in UpdatePosition, which copies
 * the camera's coordinates. The listener and Remove both use the light's own address as the key,
 * so removal finds what Init added. The text and number accessors go through the class table, so
 * they pass the same setters as a script's writes.
 */
#include "scene/MyPointLight.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/EventObject.hpp"
#include "engine/TorvaneEngine.hpp"
#include "scene/LightMembers.hpp"

namespace torvane {
namespace {

// The "enterFrame" listener of a light that follows the camera. It is filed under the light,
// so a second `Init` finds it already there, and it does not keep the light alive.
class FollowCamera final : public EventObject {
public:
    explicit FollowCamera(const std::shared_ptr<MyPointLight>& light) : light_(light), identity_(light.get()) {}
    void event(const js::Value*) override
    {
        if (auto light = light_.lock()) {
            light->UpdatePosition();
        }
    }
    const void* identity() const override { return identity_; }
    const void* receiverIdentity() const override { return identity_; }

private:
    std::weak_ptr<MyPointLight> light_;
    const void* identity_;
};

}  // namespace

std::string MyPointLight::textOf(std::string_view member) const
{
    // getProperty is not const, hence the cast. Null and undefined come back as empty text, not as
    // the words "null" or "undefined".
    const js::Value v = const_cast<MyPointLight*>(this)->getProperty(member);
    return v.isNullish() ? std::string() : v.toString();
}

void MyPointLight::setText(std::string_view member, const std::string& value) { setProperty(member, js::Value(value)); }

void MyPointLight::call(Operation op)
{
    if (op == Operation::Init) {
        Init();
    } else if (op == Operation::Remove) {
        Remove();
    }
}

bool MyPointLight::hasProperty(std::string_view member) const
{
    // Methods are members too, so they are taken out here: "radius" passes, "UpdatePosition" does
    // not.
    return hasMember(member) && !classTable().hasMethod(member);
}

double MyPointLight::getNumber(std::string_view member) const
{
    return const_cast<MyPointLight*>(this)->getProperty(member).toNumber();
}

void MyPointLight::setNumber(std::string_view member, double value) { setProperty(member, js::Value(value)); }

void MyPointLight::setFallOffDistance(double v)
{
    // NaN would pass through std::clamp unchanged, so it is turned away first. Infinity becomes
    // 1e30, which still fits a float.
    if (std::isnan(v)) {
        return;
    }
    const float fallOff = static_cast<float>(std::clamp(v, 1.0, 1e30));
    // With a radius of 500, a fall-off of 200 sets both to 200; a fall-off of 800 leaves the
    // radius at 500.
    if (fallOff < radius()) {
        setRadius(fallOff);
    }
    setFallOff(fallOff);
}

void MyPointLight::setRadiusDistance(double v)
{
    if (!std::isnan(v)) {
        setRadius(static_cast<float>(std::clamp(v, 0.0, 1e30)));
    }
}

void MyPointLight::setAmbientStrength(double v)
{
    if (!std::isnan(v)) {
        setAmbient(static_cast<float>(v));
    }
}

void MyPointLight::Init()
{
    TorvaneEngine* e = TorvaneEngine::GetEngine();
    // The flag is read here and not per frame, so switching it on after Init needs another Init.
    if (!attachToCamera || !e || !e->running()) {
        return;
    }
    auto self = std::dynamic_pointer_cast<MyPointLight>(shared_from_this());
    e->AddEventListener("enterFrame", std::make_shared<FollowCamera>(self));
}

void MyPointLight::UpdatePosition()
{
    TorvaneEngine* e = TorvaneEngine::GetEngine();
    const GameObjectPtr camera = e ? e->services().cameraObject : nullptr;
    if (camera) {
        setPosition({camera->getNumber("x"), camera->getNumber("y"), camera->getNumber("z")});
    }
}

void MyPointLight::Remove()
{
    if (TorvaneEngine* e = TorvaneEngine::GetEngine()) {
        // The listener goes before the node is disposed, so later frames no longer move the
        // removed light.
        e->RemoveEventListener(this);
    }
    scene3d::Node::dispose();
}

const js::ClassTable& MyPointLight::table()
{
    using L = MyPointLight;
    static const js::ClassTable t = [] {
        js::ClassBuilder<L> b("MyPointLight");
        addLightMembers(b);
        b.field("shadowDistance", &L::shadowDistance)
            .field("attachToCamera", &L::attachToCamera)
            .property(
                "fallOff", [](L& l) { return double(l.fallOff()); }, &L::setFallOffDistance)
            .property(
                "radius", [](L& l) { return double(l.radius()); }, &L::setRadiusDistance)
            .method("UpdatePosition", &L::UpdatePosition);
        return b.build();
    }();
    return t;
}

}  // namespace torvane
