/*
 * Lets the engine and scripts read and write a directional light by member name. Text and number
 * calls all go through the script property table, so engine code and scripts reach the same
 * setters. The table is built once, on first use, from the members shared by lights plus
 * `shadowDistance`.
 */
#include "scene/MyDirectionalLight.hpp"

#include <algorithm>
#include <cmath>

#include "scene/LightMembers.hpp"

namespace torvane {

MyDirectionalLight::MyDirectionalLight() { setAmbientStrength(1.0); }

std::string MyDirectionalLight::textOf(std::string_view member) const
{
    const js::Value v = const_cast<MyDirectionalLight*>(this)->getProperty(member);
    return v.isNullish() ? std::string() : v.toString();
}

void MyDirectionalLight::setText(std::string_view member, const std::string& value)
{
    setProperty(member, js::Value(value));
}

void MyDirectionalLight::call(Operation op)
{
    if (op == Operation::Init) {
        Init();
    } else if (op == Operation::Remove) {
        Remove();
    }
}

bool MyDirectionalLight::hasProperty(std::string_view member) const
{
    return hasMember(member) && !classTable().hasMethod(member);
}

// The cast is needed because `getProperty` is not const. An undefined member reads as NaN, as in
// script.
double MyDirectionalLight::getNumber(std::string_view member) const
{
    return const_cast<MyDirectionalLight*>(this)->getProperty(member).toNumber();
}

void MyDirectionalLight::setNumber(std::string_view member, double value) { setProperty(member, js::Value(value)); }

// Only NaN is replaced, so negative and infinite values are kept and readers must check for them.
void MyDirectionalLight::setShadowDistance(double v) { shadowDistance_ = std::isnan(v) ? 0.0 : v; }

void MyDirectionalLight::setAmbientStrength(double v)
{
    // NaN leaves the ambient strength as it was.
    if (!std::isnan(v)) {
        setAmbient(static_cast<float>(v));
    }
}

void MyDirectionalLight::Remove() { scene3d::Node::dispose(); }

const js::ClassTable& MyDirectionalLight::table()
{
    using L = MyDirectionalLight;
    static const js::ClassTable t = [] {
        js::ClassBuilder<L> b("MyDirectionalLight");
        addLightMembers(b);
        b.property("shadowDistance", &L::shadowDistance, &L::setShadowDistance);
        return b.build();
    }();
    return t;
}

}  // namespace torvane
