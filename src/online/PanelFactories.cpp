/*
 * Registers two factories by name, each call of which makes a fresh panel wrapped in a
 * ScriptGameObject for the engine.
 */
#include "online/PanelFactories.hpp"

#include <memory>

#include "engine/FactoryTable.hpp"
#include "engine/ScriptGameObject.hpp"
#include "online/MyChat.hpp"
#include "online/MyPlayersScores.hpp"

namespace torvane {

void PanelFactories::addTo(FactoryTable& table)
{
    table.add("chat", [] {
        // The panel is converted to a ScriptObject pointer first, the type handed to the wrapper.
        return std::make_shared<ScriptGameObject>(std::shared_ptr<js::ScriptObject>(std::make_shared<MyChat>()));
    });
    table.add("playersscores", [] {
        return std::make_shared<ScriptGameObject>(
            std::shared_ptr<js::ScriptObject>(std::make_shared<MyPlayersScores>()));
    });
}

}  // namespace torvane
