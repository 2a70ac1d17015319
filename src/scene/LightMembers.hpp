/*
 * Binds the getters, setters and hooks of a light type to script names on a class builder. It is a
 * template, so each member is resolved against L at compile time and L must offer the whole set
 * used here. The accessors take the light as an argument and keep no state of it.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/js/ClassTable.hpp"

namespace torvane {

// The members both scene lights show scripts: place, turn and colour. Non-finite numbers are
// ignored by the scene node and light setters underneath.
template <class L>
void addLightMembers(js::ClassBuilder<L>& b)
{
    static const char* const axes[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        // The lambdas copy i, so each accessor keeps its own axis after the loop has ended.
        b.property(
            axes[i], [i](L& l) { return double(l.position()[i]); },
            [i](L& l, double v) {
                // The vector is read and set whole: writing y hands setPosition the present x and
                // z too.
                glm::vec3 p = l.position();
                p[i] = static_cast<float>(v);
                l.setPosition(p);
            });
        // For i = 1, 'X' + 1 is 'Y', which names the member rotationY.
        b.property(
            std::string("rotation") + static_cast<char>('X' + i), [i](L& l) { return double(l.rotation()[i]); },
            [i](L& l, double v) {
                glm::vec3 r = l.rotation();
                r[i] = static_cast<float>(v);
                l.setRotation(r);
            });
    }
    // debugModel has no setter and reads as null for every light.
    b.property(
         "color", [](L& l) { return l.color(); }, [](L& l, std::uint32_t rgb) { l.setColor(rgb); })
        .property(
            "ambient", [](L& l) { return double(l.ambient()); }, &L::setAmbientStrength)
        .property(
            "diffuse", [](L& l) { return double(l.diffuse()); }, [](L& l, double v) { l.setDiffuse(float(v)); })
        .property(
            "specular", [](L& l) { return double(l.specular()); }, [](L& l, double v) { l.setSpecular(float(v)); })
        .property(
            "name", [](L& l) { return l.Node::name(); }, [](L& l, std::string n) { l.setName(std::move(n)); })
        .readOnly("debugModel", [](L&) { return js::Value::null(); })
        .field("xmlNode", &L::xmlNode)
        .property(
            "guid", [](L& l) { return l.guid(); }, &L::setGuid)
        .field("originalGuid", &L::originalGuid)
        .method("Init", [](L& l) { l.Init(); })
        .method("Remove", [](L& l) { l.Remove(); })
        .method("OnGizmoAttach", [](L& l) { l.OnGizmoAttach(); })
        .method("OnGizmoDeattach", [](L& l) { l.OnGizmoDeattach(); });
}

}  // namespace torvane
