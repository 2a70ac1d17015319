/*
 * Builds the engine's alert and join dialogs and lends them to the multiplayer object. Each show
 * call makes a dialog for the current engine, places it, opens it and returns it. `hook` fills the
 * host's three callbacks, so a join that starts there goes through the engine's `ShowLoginDialog`,
 * and the handle this returns comes back later to be closed.
 */
#include "online/EngineDialogs.hpp"

#include <memory>

#include "engine/TorvaneEngine.hpp"
#include "online/EngineMultiplayerHost.hpp"
#include "online/MyLoginDialog.hpp"
#include "online/MyMultiPlayer.hpp"
#include "overlay/MyAlert.hpp"

namespace torvane {

TorvaneEngine* EngineDialogs::engine() const { return engine_ ? engine_ : TorvaneEngine::GetEngine(); }

GameObjectPtr EngineDialogs::showAlert(const std::string& title, const std::string& text, double width, double height,
                                       double x, double y)
{
    auto alert = std::make_shared<MyAlert>(title, text, width, height, engine());
    alert->setX(x);
    alert->setY(y);
    alert->Open();
    return alert;
}

GameObjectPtr EngineDialogs::showLoginDialog(JoinCallback onOk, std::function<void()> onCancel)
{
    auto dialog = std::make_shared<MyLoginDialog>(std::string(), engine(), MyMultiPlayer::enableRooms);
    dialog->setX((TorvaneEngine::OverlayWidth - dialog->width()) / 2);
    dialog->setY((TorvaneEngine::OverlayHeight - dialog->height()) / 2);
    dialog->onJoin = std::move(onOk);
    dialog->onCancelJoin = std::move(onCancel);
    dialog->Open();
    return dialog;
}

void EngineDialogs::hook(EngineMultiplayerHost& host)
{
    // The callbacks are stored in the host they hold by reference; a copied host would carry
    // callbacks that still use the first one.
    host.loginDialog = [&host](bool isPrivateServer, std::function<void(const std::string&)> onJoin,
                               std::function<void()> onCancel) -> std::shared_ptr<void> {
        TorvaneEngine* engine = host.engine();
        if (!engine) {
            onJoin({});
            return nullptr;
        }
        // The chosen room is dropped here, since the host's `onJoin` takes only a name.
        return engine->ShowLoginDialog(
            isPrivateServer, [onJoin](const std::string& name, const std::optional<std::string>&) { onJoin(name); },
            std::move(onCancel));
    };
    // What the hook above handed out is a game object; closing a closed dialog does nothing.
    host.closeLoginDialog = [](const std::shared_ptr<void>& dialog) {
        // A cast back from void must name the pointer type that went in, so a hook that stored a
        // `MyLoginDialog` pointer directly would break it.
        const auto object = std::static_pointer_cast<GameObject>(dialog);
        if (auto* opened = dynamic_cast<MyDialog*>(MySprite::from(object.get()))) {
            opened->Close();
        }
    };
    host.alert = [&host](const std::string& title, const std::string& text) {
        if (TorvaneEngine* engine = host.engine()) {
            engine->ShowAlert(title, text);
        }
    };
}

}  // namespace torvane
