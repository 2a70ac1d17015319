#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/GameObject.hpp"

namespace torvane {

class TorvaneEngine;

// The engine's own dialogs, made by the overlay and the multiplayer panels: the engine decides
// when one shows, the service builds and opens it.
class DialogService {
public:
    using JoinCallback = std::function<void(const std::string& name, const std::optional<std::string>& room)>;

    virtual ~DialogService() = default;
    // The engine that owns this service; services are made before it, so it tells them.
    virtual void attach(TorvaneEngine& /*engine*/) {}
    // An alert of that size at (x, y), opened on the top layer.
    virtual GameObjectPtr showAlert(const std::string& title, const std::string& text, double width, double height,
                                    double x, double y) = 0;
    // The multiplayer join dialog, centred on the design area and opened.
    virtual GameObjectPtr showLoginDialog(JoinCallback onOk, std::function<void()> onCancel) = 0;
};

}  // namespace torvane
