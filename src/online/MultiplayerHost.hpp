#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/GameObject.hpp"

namespace torvane {

class TorvaneEngine;

// What the multiplayer object asks of the engine around it.
class MultiplayerHost {
public:
    virtual ~MultiplayerHost() = default;
    // The engine that owns this service; services are made before it, so it tells them.
    virtual void attach(TorvaneEngine& /*engine*/) {}

    virtual std::string projectGuid() const = 0;
    virtual bool running() const = 0;
    // Asks for the nick name; calls `onJoin` (at once on the road without a dialog) or
    // `onCancel`. The answer is a dialog to close later, or null.
    virtual std::shared_ptr<void> showLoginDialog(bool isPrivateServer, std::function<void(const std::string&)> onJoin,
                                                  std::function<void()> onCancel) = 0;
    virtual void closeDialog(const std::shared_ptr<void>& /*dialog*/) {}
    virtual void showAlert(const std::string& title, const std::string& text) = 0;
    virtual GameObjectPtr modelByGuid(const std::string& guid) const = 0;
    // Runs the spawn entry of `originalGuid` for a copy registered under `guid`; false when
    // the game has no such entry.
    virtual bool spawn(const std::string& originalGuid, const std::string& guid, const std::string& playerGuid) = 0;
};

}  // namespace torvane
