/*
 * Gives a fog method a name and a script face, so that commands and scripts can read and change it
 * by member name. Text and number access both go through the property table, which passes
 * distances and colour on to the fog method; only the name is held here.
 */
#include "scene/MyFog.hpp"

#include "platform/js/Value.hpp"

namespace torvane {

MyFog::MyFog() : scene3d::FogMethod(0, 5000, 0x808080) {}

std::string MyFog::textOf(std::string_view member) const
{
    const js::Value v = const_cast<MyFog*>(this)->getProperty(member);
    // Null and undefined become empty text rather than the words "null" or "undefined".
    return v.isNullish() ? std::string() : v.toString();
}

void MyFog::setText(std::string_view member, const std::string& value) { setProperty(member, js::Value(value)); }

void MyFog::call(Operation op)
{
    // `dispose` is the one operation answered; others are ignored, in step with what `has`
    // reports.
    if (op == Operation::dispose) {
        dispose();
    }
}

// Method names are members too, but they hold no value to read or write, so they are left out.
bool MyFog::hasProperty(std::string_view member) const { return hasMember(member) && !classTable().hasMethod(member); }

double MyFog::getNumber(std::string_view member) const
{
    return const_cast<MyFog*>(this)->getProperty(member).toNumber();
}

void MyFog::setNumber(std::string_view member, double value) { setProperty(member, js::Value(value)); }

const js::ClassTable& MyFog::table()
{
    using F = MyFog;
    // Non-finite distances are ignored by the fog method underneath.
    static const js::ClassTable t =
        js::ClassBuilder<F>("MyFog")
            .property(
                "name", [](F& f) { return f.name_; }, &F::setName)
            .property(
                "minDistance", [](F& f) { return double(f.minDistance()); },
                [](F& f, double v) { f.setMinDistance(static_cast<float>(v)); })
            .property(
                "maxDistance", [](F& f) { return double(f.maxDistance()); },
                [](F& f, double v) { f.setMaxDistance(static_cast<float>(v)); })
            .property(
                "fogColor", [](F& f) { return f.color(); }, [](F& f, std::uint32_t rgb) { f.setColor(rgb); })
            .method("dispose", [](F& f) { f.dispose(); })
            .build();
    return t;
}

}  // namespace torvane
