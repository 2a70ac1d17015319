#include "overlay/OverlayFactory.hpp"

#include "overlay/MyJoystick.hpp"
#include "overlay/MyMessage.hpp"
#include "overlay/MyRoundButton.hpp"

namespace torvane {

GameObjectPtr OverlayFactory::make(const std::string& factoryName)
{
    if (factoryName == "joystick") {
        return std::make_shared<MyJoystick>();
    }
    if (factoryName == "roundbutton") {
        return std::make_shared<MyRoundButton>();
    }
    if (factoryName == "message") {
        return std::make_shared<MyMessage>(stage_);
    }
    return nullptr;
}

}  // namespace torvane
