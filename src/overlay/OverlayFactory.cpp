/*
 * Makes the overlay's script objects by name, each wrapped in a `ScriptGameObject`, and registers
 * a maker for each name.
 */
#include "overlay/OverlayFactory.hpp"

#include "engine/FactoryTable.hpp"
#include "engine/ScriptGameObject.hpp"
#include "overlay/MyJoystick.hpp"
#include "overlay/MyMessage.hpp"
#include "overlay/MyRoundButton.hpp"

namespace torvane {

namespace {

// Arguments are taken by reference, so the stage reaches the message itself and not as a copy.
template <class T, class... Args>
GameObjectPtr owned(Args&... args)
{
    return std::make_shared<ScriptGameObject>(std::shared_ptr<js::ScriptObject>(std::make_shared<T>(args...)));
}

}  // namespace

GameObjectPtr OverlayFactory::make(const std::string& factoryName)
{
    if (factoryName == "joystick") {
        return owned<MyJoystick>();
    }
    if (factoryName == "roundbutton") {
        return owned<MyRoundButton>();
    }
    if (factoryName == "message") {
        return owned<MyMessage>(stage_);
    }
    return nullptr;
}

void OverlayFactory::addTo(FactoryTable& table, Stage& stage)
{
    for (const char* name : {"joystick", "roundbutton", "message"}) {
        // The maker keeps a reference to the stage, which must outlive the table's use of it;
        // `name` points to a string literal and stays valid.
        table.add(name, [&stage, name] { return OverlayFactory(stage).make(name); });
    }
}

}  // namespace torvane
