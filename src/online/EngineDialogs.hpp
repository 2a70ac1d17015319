#pragma once

#include "engine/services/DialogService.hpp"

namespace torvane {

class EngineMultiplayerHost;
class TorvaneEngine;

// The engine's alerts and the multiplayer join dialog, as the player builds them. Without an
// engine of its own it serves the engine made last.
class EngineDialogs final : public DialogService {
public:
    explicit EngineDialogs(TorvaneEngine* engine = nullptr) : engine_(engine) {}

    GameObjectPtr showAlert(const std::string& title, const std::string& text, double width, double height, double x,
                            double y) override;
    GameObjectPtr showLoginDialog(JoinCallback onOk, std::function<void()> onCancel) override;

    // Points the multiplayer object's dialogs at the engine's: its join asks through
    // `ShowLoginDialog`, its alerts are `ShowAlert`, and closing its dialog closes ours.
    static void hook(EngineMultiplayerHost& host);

    void attach(TorvaneEngine& engine) override { engine_ = &engine; }

private:
    TorvaneEngine* engine() const;

    TorvaneEngine* engine_;
};

}  // namespace torvane
