#pragma once

#include <functional>
#include <memory>
#include <string>

#include "online/MultiplayerHost.hpp"
#include "platform/app/EventLoop.hpp"

namespace torvane {

class MyMultiPlayer;
class TorvaneEngine;

namespace js {
class Heap;
}

// The multiplayer object's view of the engine: project guid, play state, the guid registry
// and the game's spawn table. The join asks no nick name unless a dialog is hooked in: it
// takes the host's user name, or "".
class EngineMultiplayerHost final : public MultiplayerHost {
public:
    using LoginDialog = std::function<std::shared_ptr<void>(
        bool isPrivateServer, std::function<void(const std::string&)> onJoin, std::function<void()> onCancel)>;

    explicit EngineMultiplayerHost(TorvaneEngine& engine) : engine_(&engine) {}
    // For services made before their engine: the engine made last, at each call.
    EngineMultiplayerHost() = default;

    // Makes the engine's multiplayer object and, given a heap, the script member
    // `engine.multiplayer` that the generated code tests for.
    static MyMultiPlayer& install(TorvaneEngine& engine, app::EventLoop& loop, js::Heap* heap,
                                  std::string defaultServer = {});

    std::string projectGuid() const override;
    bool running() const override;
    std::shared_ptr<void> showLoginDialog(bool isPrivateServer, std::function<void(const std::string&)> onJoin,
                                          std::function<void()> onCancel) override;
    void closeDialog(const std::shared_ptr<void>& dialog) override;
    void showAlert(const std::string& title, const std::string& text) override;
    GameObjectPtr modelByGuid(const std::string& guid) const override;
    bool spawn(const std::string& originalGuid, const std::string& guid, const std::string& playerGuid) override;

    // Hooks of the dialogs, when the widgets bring them.
    LoginDialog loginDialog;
    std::function<void(const std::shared_ptr<void>&)> closeLoginDialog;
    std::function<void(const std::string& title, const std::string& text)> alert;

    void attach(TorvaneEngine& engine) override { engine_ = &engine; }
    // The engine it was given; made without one, the engine made last.
    TorvaneEngine* engine() const;

private:
    TorvaneEngine* engine_ = nullptr;
};

}  // namespace torvane
