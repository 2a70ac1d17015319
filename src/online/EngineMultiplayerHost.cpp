/*
 * Answers the multiplayer object's questions about the engine and lets it show dialogs and spawn
 * objects. Every call looks the engine up again through `engine()`, so a host made before its
 * engine starts working once there is one; until then the queries give empty, false or null
 * answers. Dialog calls go to the hooks when these are set and otherwise fall back to the host's
 * user name or the log.
 */
#include "online/EngineMultiplayerHost.hpp"

#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "online/MyMultiPlayer.hpp"
#include "platform/js/Heap.hpp"
#include "script/CodeRunner.hpp"

namespace torvane {

MyMultiPlayer& EngineMultiplayerHost::install(TorvaneEngine& engine, app::EventLoop& loop,
                                              js::Heap* /*heap: the engine's class table answers `multiplayer`*/,
                                              std::string defaultServer)
{
    auto multiplayer = std::make_unique<MyMultiPlayer>(loop, std::make_unique<EngineMultiplayerHost>(engine),
                                                       std::move(defaultServer));
    // The object lives on the heap, so this reference stays good after the pointer moves, for as
    // long as the engine's services keep the object.
    MyMultiPlayer& made = *multiplayer;
    engine.services().multiplayer = std::move(multiplayer);
    return made;
}

TorvaneEngine* EngineMultiplayerHost::engine() const { return engine_ ? engine_ : TorvaneEngine::GetEngine(); }

std::string EngineMultiplayerHost::projectGuid() const
{
    const TorvaneEngine* e = engine();
    return e ? e->GetProjectGuid() : std::string();
}

bool EngineMultiplayerHost::running() const
{
    const TorvaneEngine* e = engine();
    return e && e->running();
}

std::shared_ptr<void> EngineMultiplayerHost::showLoginDialog(bool isPrivateServer,
                                                             std::function<void(const std::string&)> onJoin,
                                                             std::function<void()> onCancel)
{
    if (loginDialog) {
        return loginDialog(isPrivateServer, std::move(onJoin), std::move(onCancel));
    }
    const TorvaneEngine* e = engine();
    // Here `onJoin` runs before this method returns, so the caller must be ready for the answer
    // before it has the null handle.
    onJoin(e && e->getUserNameFunc ? e->getUserNameFunc() : std::string());
    return nullptr;
}

void EngineMultiplayerHost::closeDialog(const std::shared_ptr<void>& dialog)
{
    if (closeLoginDialog) {
        closeLoginDialog(dialog);
    }
}

void EngineMultiplayerHost::showAlert(const std::string& title, const std::string& text)
{
    if (alert) {
        alert(title, text);
    } else {
        spdlog::warn("{}: {}", title, text);
    }
}

GameObjectPtr EngineMultiplayerHost::modelByGuid(const std::string& guid) const
{
    const TorvaneEngine* e = engine();
    return e ? e->GetModelByGuid(guid) : nullptr;
}

bool EngineMultiplayerHost::spawn(const std::string& originalGuid, const std::string& guid,
                                  const std::string& playerGuid)
{
    TorvaneEngine* e = engine();
    // A code runner of another type has no spawn table to read, and counts as no entry.
    const auto* runner = e ? dynamic_cast<const CodeRunner*>(e->services().codeRunner.get()) : nullptr;
    if (!runner) {
        return false;
    }
    const js::Value entry = runner->getCodeBlocksByGuid(originalGuid);
    const js::Value classObj = entry.get("classObj");
    js::Heap* heap = classObj.heap();
    // This test comes before anything is created, so a missing or incomplete entry leaves the
    // script heap as it was.
    if (!heap || !classObj.get("init").isFunction()) {
        return false;
    }
    // A fresh code object, so the copy's own state never touches the original's.
    js::Value code = heap->makeObject();
    for (const char* key : {"id", "level", "parent", "init"}) {
        code.set(key, classObj.get(key));
    }
    const js::Value args[] = {entry.get("parent"), js::Value(guid), js::Value(playerGuid)};
    // `init` runs on the new object with the original's parent and the copy's own guids. Its
    // result is not looked at: true means only that it was called.
    code.callMethod("init", args);
    return true;
}

}  // namespace torvane
