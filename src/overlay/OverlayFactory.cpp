#include "overlay/OverlayFactory.hpp"

#include "engine/FactoryTable.hpp"
#include "engine/ScriptGameObject.hpp"
#include "overlay/MyJoystick.hpp"
#include "overlay/MyMessage.hpp"
#include "overlay/MyRoundButton.hpp"

namespace torvane {

namespace {

template <class T, class... Args>
GameObjectPtr owned(Args&... args)
{
    return std::make_shared<ScriptGameObject>(std::shared_ptr<js::ScriptObject>(std::make_shared<T>(args...)));
}

}  // namespace

void OverlayFactory::addTo(FactoryTable& table, Stage& stage)
{
    table.add("joystick", [] { return owned<MyJoystick>(); });
    table.add("roundbutton", [] { return owned<MyRoundButton>(); });
    table.add("message", [&stage] { return owned<MyMessage>(stage); });
}

}  // namespace torvane
