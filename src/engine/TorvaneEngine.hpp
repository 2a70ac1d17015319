#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineFlags.hpp"
#include "engine/EngineServices.hpp"
#include "engine/EventObject.hpp"
#include "engine/GameObject.hpp"
#include "engine/LightRegistry.hpp"
#include "engine/MaterialRegistry.hpp"
#include "engine/MyAccelerometer.hpp"
#include "engine/MyMath.hpp"
#include "engine/MyMouse.hpp"
#include "engine/MyRandom.hpp"
#include "engine/MyString.hpp"
#include "engine/ObjectRegistry.hpp"
#include "engine/ObjectTypes.hpp"
#include "engine/ProjectAttributes.hpp"
#include "engine/PlayStatus.hpp"
#include "engine/PropertyTweens.hpp"
#include "engine/ScriptBridge.hpp"
#include "engine/ScriptEvents.hpp"
#include "engine/Setup.hpp"
#include "engine/Stage.hpp"
#include "engine/TweenClock.hpp"
#include "platform/app/Limits.hpp"
#include "platform/js/ScriptObject.hpp"

namespace pugi {
class xml_node;
}

namespace torvane {

namespace scene3d {
class Animator;
}

class AssetCache;
class AssetLoading;

// An RGBA picture of the view, opaque black where the back buffer could not be copied.
struct Snapshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The one engine object: owns every service, keeps every registry and runs every frame.
class TorvaneEngine final : public js::ScriptObject {
public:
    const js::ClassTable& classTable() const override { return table(); }
    // The script surface itself lives in EngineClassTable.
    static const js::ClassTable& table();
    // Makes `TorvaneEngine.GetEngine` and `PlayStatus` script globals of `heap`.
    static void installGlobals(js::Heap& heap);

    using ErrorHook = std::function<void(const std::string& message, bool force)>;
    using FlagHook = std::function<void(bool)>;

    static constexpr int maxRenderRetries = 2;
    static constexpr double timeStep = 1.0 / 60.0;
    static constexpr double rad2an = 0.017453292519943295;
    static constexpr double an2rad = 57.29577951308232;
    static constexpr int OverlayWidth = 1280;
    static constexpr int OverlayHeight = 720;
    static constexpr int maxSubSteps = 3;
    static constexpr std::uint32_t cleanClearColor = 0x000033;
    static constexpr const char* assetModelDir = "models/";
    static constexpr const char* assetMaterialDir = "textures/";
    static constexpr const char* assetSoundsDir = "sounds/";

    TorvaneEngine(Stage& stage, std::string schema, std::function<void()> onInitComplete, ErrorHook onErrorFunc,
                  EngineServices services = {}, bool isWeb = false);
    ~TorvaneEngine();
    TorvaneEngine(const TorvaneEngine&) = delete;
    TorvaneEngine& operator=(const TorvaneEngine&) = delete;

    // The engine made last; null before the first one and after it is gone.
    static TorvaneEngine* GetEngine();

    // The GPU surface's context exists: runs the start-up chain once.
    void OnContextCreated();
    bool startupFinished() const { return startupFinished_; }

    Stage& stage() { return stage_; }
    const std::string& schema() const { return schema_; }
    EngineServices& services() { return services_; }
    ScriptBridge& scriptBridge() { return bridge_; }

    // ---- frame loop
    void handleEnterFrame();
    void CaptureImage(std::function<void(const Snapshot&)> callback);
    const Snapshot& snapshotBitmap() const { return snapshotBitmap_; }
    bool isCodeRunning() const;
    double deltaTime() const { return deltaTime_; }

    // ---- play states, clean-up, errors
    void Play() override;
    void Pause() override;
    void Stop(ResetCamera resetCamera = ResetCamera::No, EditMode editMode = EditMode::Yes,
              std::function<void()> onComplete = {});
    void Restart(std::function<void()> onComplete = {});
    // The `restart` command: only a running game restarts, through the host's hook when it has one.
    void RestartGame();
    void Run();
    void Clean(ResetCamera resetCamera = ResetCamera::Yes, CleanCache cleanCache = CleanCache::No,
               std::function<void()> onComplete = {});
    void UpdateScript(ResetCamera resetCamera, Running running, CleanCache cleanCache = CleanCache::No,
                      std::function<void()> onComplete = {});
    // Whether the last `UpdateScript` cleaned the caches: its asset loading then moves the bar.
    bool updateCleansCache() const { return updateCleansCache_; }
    void EnableEdit(bool enable);
    void ClearKeys() { keys.clear(); }
    void OverlayPlay();
    void OverlayStop();
    void OverlayClean();
    void OnScriptError(const std::string& message, const std::string& nodeId = "", int line = -1, bool raw = false);
    std::string GetScriptError(const std::string& nodeId, int line = -1) const;

    PlayStatus playStatus() const { return playStatus_; }
    bool running() const { return running_; }
    bool editMode() const { return editMode_; }

    // ---- object registry and levels
    void Add3DObject(int id, const GameObjectPtr& object, GameObject* parentModel, std::string level);
    void RemoveObject(int id, WithChildren withChildren = WithChildren::Yes);
    void ChangeObjectName(const GameObjectPtr& object, const std::string& oldName, const std::string& newName);
    GameObjectPtr GetModelById(int id) const;
    GameObjectPtr GetModelByName(const std::string& name) const;
    GameObjectPtr GetModelByGuid(const std::string& guid) const;
    // Gives a freshly made model its guids; never registers.
    void SetObjectGuid(GameObject* model, const std::string& guid, const std::string& originalGuid,
                       bool multiplayerInstance);
    void SetObjectPlayerGuid(GameObject* model, const std::optional<std::string>& playerGuid);
    bool IsAtCurrentLevel(const GameObject& object) const;
    void AddToScene(const GameObjectPtr& object);
    void RemoveFromScene(const GameObjectPtr& object);
    const ObjectRegistry& registry() const { return registry_; }

    // The level map as asset loading seeds it: "scene", then the project's named levels.
    void SeedLevels(const std::vector<std::string>& documentLevels);
    static std::string GetLevel(const pugi::xml_node& node);
    std::optional<std::string> GetFirstLevel() const;
    std::optional<std::string> GetCurrentLevel() const { return registry_.currentLevel(); }
    std::optional<std::string> GetCurrentLevelName() const;
    void SetLevel(const std::string& name, std::function<void()> onComplete = {},
                  ShowLoading showLoading = ShowLoading::Yes);
    void IncrementLevel();

    GameObjectPtr Add2DObject(int id, const GameObjectPtr& object, OverlayRegistry* layer,
                              GameObject* parent = nullptr);
    void Remove2DObject(const GameObjectPtr& object);
    GameObjectPtr Get2DObject(int id, const OverlayRegistry& layer) const { return layer.get(id); }
    GameObjectPtr Get2DObjectByName(const std::string& name, const OverlayRegistry& layer) const
    {
        return layer.getByName(name);
    }

    // ---- script events, time-outs and named functions
    EventObjectPtr GetEventClass(std::function<void()> fn) const;
    void AddEventListener(const std::string& eventType, const EventObjectPtr& eventClass);
    void RemoveEventListener(const void* identity) { events_.RemoveEventListener(identity); }
    void SetTimeOut(const EventObjectPtr& funcClass, double seconds);
    bool EverySeconds(double seconds, int counterId) { return events_.EverySeconds(seconds, counterId); }
    void AddFunc(const std::string& name, const EventObjectPtr& receiver) { events_.AddFunc(name, receiver); }
    void CallFunc(const std::string& name, const js::Value* params = nullptr) { events_.CallFunc(name, params); }
    const ScriptEvents& scriptEvents() const { return events_; }

    // ---- lights and fog
    GameObjectPtr AddPointLight(const std::string& name, int id = -1);
    GameObjectPtr AddDirectionalLight(const std::string& name, int id = -1);
    GameObjectPtr AddFog(const std::string& name, int id = -1);
    const LightRegistry& lights() const { return lights_; }

    // ---- materials
    // The record under the node id, reset, or a new one made from the node's attributes.
    GameObjectPtr AddMaterial(int id);
    GameObjectPtr GetMaterialByID(int id) const;
    GameObjectPtr GetMaterialByName(const std::string& name) const;
    // Objects whose `texture` names the material lose it.
    void RemoveMaterial(const GameObjectPtr& material);
    // `materialListByName`: written by the material records themselves.
    std::map<std::string, GameObjectPtr>& materialListByName() { return materials_.listByName(); }
    const std::map<int, GameObjectPtr>& materialList() const { return materials_.list(); }
    void MoveCamera(double x, double y, double z, double distance);

    // ---- tweens, far distance, shadow rule
    void PlayAnimation(const GameObjectPtr& target, const std::string& property, double endValue,
                       const std::string& transition, double seconds, int repeatCount, std::function<void()> onComplete,
                       bool goBack = false);
    TweenClock& tweenClock() { return tweenClock_; }
    // Skeleton animators of loaded models, advanced with the tweens while the game plays. Held
    // weakly: the animator of a released model drops out by itself.
    void AddAnimator(const std::shared_ptr<scene3d::Animator>& animator);
    double GetMaxDistance() const;
    std::string GetShadowType(const std::string& type, const GameObject* light) const;

    // ---- script-facing members
    bool key(const std::string& name) const;
    double sin(double degrees) const;
    double cos(double degrees) const;
    void debug(const std::string& value) const;
    std::string GetProjectGuid() const;
    void SetMouseLock(bool locked);
    // The device's local records. A value that cannot be written throws, so the command that
    // saved it fails alone; a missing record or key loads as none.
    void SaveValue(const std::string& file, const std::string& key, const std::string& value);
    std::optional<std::string> LoadValue(const std::string& file, const std::string& key) const;
    // The object factories by their script names ("cube", "model" ...); `message` is one object.
    GameObjectPtr factory(const std::string& name);

    // ---- input
    void OnKeyDown(int code) { keys[code] = true; }
    void OnKeyUp(int code) { keys[code] = false; }
    void OnMouseDown(bool down) { mouseDown = down; }
    void OnRightMouseDown(bool down) { rightMouseDown = down; }

    // ---- host hooks and teardown
    // Settings that reach the host through its hooks (`hideBarFunc` ...); without a hook the
    // engine does what it can itself.
    bool hideBar() const { return hideBar_; }
    void setHideBar(bool hide);
    // The sound manager's global mute; the video follows it.
    bool muteSound() const;
    void setMuteSound(bool mute);
    void SetMobilePortrait(bool portrait);
    void SetVsyncEnable(bool enable);
    // Without a user-name hook the player knows no signed-in user.
    bool isPrivateServer() const { return !getUserNameFunc; }
    bool shouldLogIn() const { return !isPrivateServer() && userName().empty(); }
    std::string userName() const { return getUserNameFunc ? getUserNameFunc() : std::string(); }
    // An alert centred on the 1280 x 720 design area unless x and y are given (the size as
    // passed, before the alert's own minimum); opened on the top layer and returned.
    GameObjectPtr ShowAlert(const std::string& title, const std::string& text, double width = 640, double height = 360,
                            double x = std::numeric_limits<double>::quiet_NaN(),
                            double y = std::numeric_limits<double>::quiet_NaN());
    // Before a room is joined: with `showDialog` the join dialog asks for the nick name; without
    // it a host that wants a signed-in user gets an alert, and otherwise `onOk` runs at once
    // with `userName`. Answers the dialog, or null.
    GameObjectPtr ShowLoginDialog(bool showDialog, DialogService::JoinCallback onOk, std::function<void()> onCancel);
    // Teardown for hosts that drop the engine while the app goes on: no more frames, then a
    // clean with caches, then the overlay layer sets and the 3D view are released.
    void Dispose();
    std::uint32_t backgroundColor() const;
    void setBackgroundColor(std::uint32_t rgb);

    // Fields scripts and hosts read and write directly.
    bool isWeb = false;
    bool isEditor = false;
    bool isMobileDevice = false;
    bool renderEnable = true;
    bool hasFocus = true;
    bool cameraControllerEnable = true;
    bool forceFullScreen = false;
    bool use2dHierarchy = false;
    bool vsyncEnable = false;
    bool keepAspectRatio = true;
    bool isMobilePortrait = false;
    std::optional<bool> physicsAutoSpeed;
    std::map<int, bool> keys;
    bool mouseDown = false;
    bool rightMouseDown = false;
    std::string stackTrace;
    int grid = 5;
    // A host without an editor (the player) keeps edit mode off, whatever road asks for it.
    bool editAllowed = true;

    ErrorHook onErrorFunc;
    std::function<void()> onCreationComplete;
    std::function<void(const std::string&)> onScriptError;
    FlagHook setMobilePortraitFunc;
    FlagHook setVsyncEnableFunc;
    FlagHook goFullScreenFunc;
    FlagHook hideBarFunc;
    FlagHook muteSoundFunc;
    std::function<void()> restartFunc;
    std::function<std::string()> getUserNameFunc;
    FlagHook onSetMouseLock;

    Setup setup;
    // `engine.math`, `engine.string` and `engine.random`; `Clean` resets the random settings.
    MyMath myMath;
    MyString myString;
    MyRandom myRandom;
    MyMouse mouse;
    MyAccelerometer accelerometer;

    // ---- project document: ids, guids, stamping and object prototypes
    // The schema the engine was given, parsed on first use.
    IntelliSenseUtils& intelliSense();
    ProjectAttributes& projectAttributes();
    int GetObjectId() { return projectAttributes().GetObjectId(); }
    int GetCurObjectId() { return projectAttributes().GetCurObjectId(); }
    std::string GetGuid() const { return ProjectAttributes::GetGuid(); }
    void SetNodeGuid(pugi::xml_node node);
    void AddEngineAttributes(pugi::xml_node root, bool resetCount = true);
    // One prototype per object command of the schema that the factory makes; the start-up chain
    // runs it, and again is harmless (the prototypes are made anew).
    void InitObjectTypes();
    bool IsEngineCommand(std::optional<std::string_view> name, bool strict = true) const
    {
        return objectTypes_.IsEngineCommand(name, strict);
    }
    const ObjectTypes& objectTypes() const { return objectTypes_; }
    // `Init` again on every registered object whose `textureName` is the name.
    void InitModelTextures(const std::string& textureName);
    // XML text of the held document's node with that id, without its children.
    std::optional<std::string> GetNodeById(double id) const;
    // The last call of every generated program: runs its queued blocks for the current level,
    // then `OnRunComplete`; without blocks only the creation-complete hook is called.
    void CreationComplete(const js::Value& codeBlocks = {}, const js::Value& blockNum = {},
                          const js::Value& codeBlocksByGuid = {});
    // A script's blocks have all run: every object and light is initialised, the game plays
    // when it runs in game mode, then the creation-complete hook is called.
    void OnRunComplete();

    // ---- assets: the caches and the loading run (AssetCache, AssetLoading)
    // Relative asset addresses are read below this folder (the one beside the package).
    void SetAssetRoot(const std::filesystem::path& folder);
    // The picture budget and the game-file cap of the asset caches.
    void SetLimits(const app::Limits& limits);
    AssetCache& assetCache();
    AssetLoading& assetLoading();
    void LoadAssets(const pugi::xml_node& description, std::function<void()> onComplete, double idleTimeoutMs = 30000,
                    bool updateLoading = true);

private:
    void RunStartupChain();
    void StartEventListeners();
    void renderFrame();
    void stepWorld();
    void renderFailed(const std::string& message);
    void answerCapture();
    void cleanNow(ResetCamera resetCamera, CleanCache cleanCache);
    void enterLevel();
    void reportError(const std::exception& error, bool force);
    void reportError(const std::string& message, bool force, const std::string& stack = {});
    void callErrorHook(const std::string& message, bool force);
    void removeObject(int id, const GameObjectPtr& object, WithChildren withChildren);
    void registerLight(const GameObjectPtr& light, const std::string& name, int id);

    Stage& stage_;
    std::string schema_;
    std::function<void()> onInitComplete_;
    EngineServices services_;

    bool initialized_ = false;
    bool startupFinished_ = false;
    bool cleaning_ = false;
    bool inErrorHook_ = false;
    bool editMode_ = false;
    bool hideBar_ = false;
    bool muteSound_ = false;
    std::uint32_t backgroundColor_ = cleanClearColor;  // kept while no surface exists
    PlayStatus playStatus_ = PlayStatus::Stop;
    bool running_ = false;
    double deltaTime_ = 1.0;
    int renderRetries_ = maxRenderRetries;
    std::function<void(const Snapshot&)> captureCallback_;
    bool captureRequested_ = false;
    Snapshot snapshotBitmap_;
    Stage::ListenerId frameListener_ = 0;

    ObjectRegistry registry_;
    std::vector<std::string> documentLevels_;
    ScriptEvents events_;
    LightRegistry lights_;
    TweenClock tweenClock_;
    std::vector<std::weak_ptr<scene3d::Animator>> animators_;
    double animationClockMs_ = 0;  // play time only, so a pause does not jump the animations
    PropertyTweens animationList_;
    MaterialRegistry materials_;
    GameObjectPtr message_;
    // What the factories made for the current run; released by `Clean`.
    std::vector<GameObjectPtr> runObjects_;
    ScriptBridge bridge_;

    // Project document: the parsed schema, the id counter and the prototypes.
    std::unique_ptr<pugi::xml_document> schemaDocument_;
    std::unique_ptr<IntelliSenseUtils> intelliSense_;
    std::unique_ptr<ProjectAttributes> projectAttributes_;
    // Assets: made on first use; the loading run goes before the caches it reads.
    std::filesystem::path assetRoot_ = ".";
    app::Limits limits_;
    std::unique_ptr<AssetCache> assetCache_;
    bool updateCleansCache_ = false;
    std::unique_ptr<AssetLoading> assetLoading_;
    ObjectTypes objectTypes_;
};

}  // namespace torvane
