/*
 * Exposes the engine to scripts through one class table and two global names. The table's entries
 * are small adapters: they read the call's arguments, fill in defaults, turn script values into
 * game objects through the engine's script bridge, and hand results back the same way or as null.
 * Functions given by a script are kept inside std::function objects, either as completions or as
 * hooks that can be read back. The table is built once and serves each heap passed to
 * installGlobals, so its entries take the engine as a parameter or look up the current heap when
 * called, and capture neither.
 */
#include "engine/EngineClassTable.hpp"

#include <limits>
#include <span>

#include <spdlog/spdlog.h>

#include "engine/AnimationStateView.hpp"
#include "engine/AssetCache.hpp"
#include "engine/ScriptEvent.hpp"
#include "engine/TorvaneEngine.hpp"
#include "platform/js/CallArgs.hpp"
#include "platform/js/Callable.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/Heap.hpp"
#include "platform/js/ScriptError.hpp"

namespace torvane {
namespace {

// A script completion callback, called without arguments when given.
std::function<void()> completion(const js::Value& fn)
{
    // Null, undefined or any other non-function gives an empty std::function, so callers can pass
    // an optional argument straight in without testing it first.
    if (!fn.isFunction()) {
        return {};
    }
    // The function value is captured by copy because the engine may run the completion after the
    // script call that supplied it has returned.
    return [fn] { fn.call(); };
}

// Keeps "no text" apart from "empty text": an empty optional reads as null, while an optional
// holding "" reads as an empty string.
js::Value textOrNull(const std::optional<std::string>& text) { return text ? js::Value(*text) : js::Value::null(); }

// Host hooks a script sets: the std::function keeps the script callable, so reading the hook
// back finds the same function.
struct ScriptFlagHook {
    // The hook is a named struct and not a lambda because getHook has to name the stored type to
    // find this callable again.
    js::Callable fn;
    void operator()(bool flag) const
    {
        const js::Value arg(flag);
        // The span covers a single local value, so the argument list is valid only for the length
        // of this call.
        fn(std::span<const js::Value>(&arg, 1));
    }
};
struct ScriptRestartHook {
    js::Callable fn;
    void operator()() const { fn(); }
};
struct ScriptUserNameHook {
    js::Callable fn;
    std::string operator()() const
    {
        const js::Value name = fn();
        // A script that returns null or undefined yields an empty name; converting the value
        // directly would produce the word "null" or "undefined" as the user's name.
        return name.isNullish() ? std::string() : name.toString();
    }
};

// A script sets a hook to a function, or clears it with anything else.
template <class Hook, class Fn>
void setHook(Fn& hook, const js::Value& v)
{
    // Assignment replaces whatever the hook held, including one installed by the host. Hook fixes
    // the wrapper type, and it must be the same type that the matching getHook call uses, or the
    // function could not be read back.
    if (v.isFunction()) {
        hook = Hook{js::Callable(v)};
    } else {
        hook = nullptr;
    }
}

// A hook reads back as the function a script gave it; a host's own hook is not script.
template <class Hook, class Fn>
js::Value getHook(const Fn& hook)
{
    // target() gives a null pointer both when the std::function is empty and when it holds another
    // type. A script therefore reads null for an unset hook and for a host's hook alike, and
    // writing that null back clears the host's hook.
    const Hook* script = hook.template target<Hook>();
    return script ? script->fn.function() : js::Value::null();
}

// Each name becomes a script method without arguments and is also the key passed to factory(). The
// spelling and case, as in "charictar" and "MultiPlayer", are thus part of what scripts call and
// must match what the factory expects.
constexpr const char* kFactories[] = {
    "cylinder",  "cube",      "plane",       "sphere", "cone",   "torus",         "group",       "model",
    "charictar", "submodel",  "vehicle",     "water",  "merge",  "sprite3d",      "label3d",     "skybox",
    "terrain",   "joystick",  "roundbutton", "label",  "button", "textinput",     "list",        "rectangle",
    "image",     "container", "message",     "dialog", "chat",   "playersscores", "MultiPlayer",
};

}  // namespace

const js::ClassTable& EngineClassTable::table()
{
    using E = TorvaneEngine;
    using Args = js::CallArgs;
    // A function-local static is initialised on the first call, once even with several threads,
    // and later calls return the same table. Nothing tied to one engine or heap may be stored in
    // it.
    static const js::ClassTable t = [] {
        js::ClassBuilder<E> b("TorvaneEngine");
        // Three kinds of entry follow. Getters that return an address expose the engine's own
        // member, so a script works on live state and not on a copy; the service getters give a
        // null pointer when the host has no such service. Fields read and write the data member
        // directly, with no engine code in between. Properties such as hideBar and muteSound go
        // through the engine's setters, so a member whose change must have an effect belongs
        // there.
        b.readOnly("playStatus", [](E& e) { return static_cast<int>(e.playStatus()); })
            .readOnly("running", [](E& e) { return e.running(); })
            .readOnly("deltaTime", [](E& e) { return e.deltaTime(); })
            .readOnly("editMode", [](E& e) { return e.editMode(); })
            .readOnly("isCodeRunning", [](E& e) { return e.isCodeRunning(); })
            .readOnly("rad2an", [](E&) { return E::rad2an; })
            .readOnly("an2rad", [](E&) { return E::an2rad; })
            .readOnly("OverlayWidth", [](E&) { return E::OverlayWidth; })
            .readOnly("OverlayHeight", [](E&) { return E::OverlayHeight; })
            .readOnly("setup", [](E& e) { return &e.setup; })
            .readOnly("math", [](E& e) { return &e.myMath; })
            .readOnly("string", [](E& e) { return &e.myString; })
            .readOnly("random", [](E& e) { return &e.myRandom; })
            .readOnly("mouse", [](E& e) { return &e.mouse; })
            .readOnly("accelerometer", [](E& e) { return &e.accelerometer; })
            .readOnly("mySound",
                      [](E& e) { return e.services().mySound ? e.services().mySound->scriptObject() : nullptr; })
            .readOnly(
                "multiplayer",
                [](E& e) { return e.services().multiplayer ? e.services().multiplayer->scriptObject() : nullptr; })
            .readOnly("ads", [](E& e) { return e.services().ads ? e.services().ads->scriptObject() : nullptr; })
            .readOnly(
                "videoplayer",
                [](E& e) { return e.services().videoplayer ? e.services().videoplayer->scriptObject() : nullptr; })
            .field("renderEnable", &E::renderEnable)
            .field("hasFocus", &E::hasFocus)
            .field("cameraControllerEnable", &E::cameraControllerEnable)
            .field("isMobileDevice", &E::isMobileDevice)
            .field("isEditor", &E::isEditor)
            .field("isWeb", &E::isWeb)
            .field("use2dHierarchy", &E::use2dHierarchy)
            .field("forceFullScreen", &E::forceFullScreen)
            .field("vsyncEnable", &E::vsyncEnable)
            .field("keepAspectRatio", &E::keepAspectRatio)
            .field("isMobilePortrait", &E::isMobilePortrait)
            .field("mouseDown", &E::mouseDown)
            .field("rightMouseDown", &E::rightMouseDown)
            .field("stackTrace", &E::stackTrace)
            .field("grid", &E::grid)
            .property(
                "physicsAutoSpeed",
                [](E& e) { return e.physicsAutoSpeed ? js::Value(*e.physicsAutoSpeed) : js::Value::null(); },
                [](E& e, js::Value v) { e.physicsAutoSpeed = Setup::AutoSpeedFrom(v); })
            .property("hideBar", &E::hideBar, &E::setHideBar)
            .property("muteSound", &E::muteSound, &E::setMuteSound)
            .method("Play", &E::Play)
            .method("Pause", &E::Pause)
            .method("Stop",
                    [](E& e, const Args& a) {
                        // The edit mode flag is true unless a second argument is present, so
                        // Stop(false) still passes true for it and only an explicit false turns it
                        // off. The test is on the argument count: an undefined passed in that
                        // place is converted, not replaced by the default.
                        e.Stop(app::toFlag<ResetCamera>(a[0].toBoolean()),
                               app::toFlag<EditMode>(a.size() > 1 ? a[1].toBoolean() : true), completion(a[2]));
                    })
            .method("Restart", [](E& e, const Args& a) { e.Restart(completion(a[0])); })
            .method("RestartGame", &E::RestartGame)
            .method("SaveValue",
                    [](E& e, const Args& a) { e.SaveValue(a[0].toString(), a[1].toString(), a[2].toString()); })
            .method("LoadValue",
                    [](E& e, const Args& a) { return textOrNull(e.LoadValue(a[0].toString(), a[1].toString())); })
            .method("OnScriptError",
                    [](E& e, const Args& a) {
                        // A null or undefined second argument becomes empty text. The third falls
                        // back to -1 only when it is left out altogether; here an explicit
                        // undefined goes through toInt32.
                        e.OnScriptError(a[0].toString(), a[1].isNullish() ? std::string() : a[1].toString(),
                                        a.size() > 2 ? a[2].toInt32() : -1, a[3].toBoolean());
                    })
            .method("Run", &E::Run)
            .method("Clean",
                    [](E& e, const Args& a) {
                        // Called without arguments, this asks for the camera to be reset but not
                        // for the caches to be cleaned; the second flag has to be given to get
                        // that.
                        e.Clean(app::toFlag<ResetCamera>(a.size() > 0 ? a[0].toBoolean() : true),
                                app::toFlag<CleanCache>(a[1].toBoolean()), completion(a[2]));
                    })
            .method("ClearKeys", &E::ClearKeys)
            .readOnly("keys",
                      [](E& e) {
                          // Each read builds a new object from the engine's key map, so it is a
                          // snapshot: later key presses don't show in an object the script has
                          // kept, and writing to it doesn't reach the engine. Building it needs a
                          // current heap; without one the property reads null.
                          js::Heap* heap = js::Heap::current();
                          if (!heap) {
                              return js::Value::null();
                          }
                          js::Value map = heap->makeObject();
                          for (const auto& [code, pressed] : e.keys) {
                              // Key codes become property names, so code 37 is stored as "37" and
                              // is found by keys[37] in a script.
                              map.set(std::to_string(code), js::Value(pressed));
                          }
                          return map;
                      })
            .method("GetScriptError",
                    [](E& e, const Args& a) {
                        // Unlike OnScriptError, an explicit undefined as the second argument also
                        // gives -1 here, the same as leaving it out.
                        return e.GetScriptError(a[0].isNullish() ? std::string() : a[0].toString(),
                                                a.size() > 1 && !a[1].isUndefined() ? a[1].toInt32() : -1);
                    })
            .method("LoadModelAnimation",
                    [](E& e, const Args& a) {
                        // The callable is taken out of the arguments and captured by value, since
                        // the load may answer long after this call has returned. It can also run
                        // several times, once for each animation state in the file.
                        const js::Callable done(a[2]);
                        e.assetCache().LoadModelAnimation(
                            a[0].toString(), a[1].isNullish() ? std::string() : a[1].toString(),
                            [done](const std::string& address, std::shared_ptr<scene3d::SkeletonAnimationState> state) {
                                // The heap is looked up when the answer arrives and not captured
                                // at the request, because a capture could outlive the heap. With
                                // no current heap, or no callback, the answer is dropped.
                                js::Heap* heap = js::Heap::current();
                                if (!done || !heap) {
                                    return;
                                }
                                // The view lives for the call: the callback takes the state or lets it go.
                                const auto view = state ? std::make_shared<AnimationStateView>(state) : nullptr;
                                // A failed load, or a file that holds no animation, reaches the
                                // script as the address with null in place of the state.
                                const js::Value args[] = {js::Value(address),
                                                          view ? view->wrapper(*heap) : js::Value::null()};
                                // The callback is run by the asset cache and not by a script, so a
                                // script error is logged and stopped here instead of unwinding
                                // through the loading code.
                                try {
                                    done(args);
                                } catch (const js::ScriptError& error) {
                                    spdlog::debug("animation callback: {}", error.what());
                                }
                            });
                    })
            .method("key", &E::key)
            .method("sin", &E::sin)
            .method("cos", &E::cos)
            .method("debug", [](E& e, const Args& a) { e.debug(a[0].toString()); })
            .method("GetProjectGuid", &E::GetProjectGuid)
            .method("SetMouseLock", &E::SetMouseLock)
            .method("SetMobilePortrait", &E::SetMobilePortrait)
            .method("SetVsyncEnable", &E::SetVsyncEnable)
            .method("AddEventListener",
                    [](E& e, const Args& a) { e.AddEventListener(a[0].toString(), e.scriptBridge().toEvent(a[1])); })
            .method("RemoveEventListener",
                    [](E& e, const Args& a) { e.RemoveEventListener(ScriptEvent::identityOf(a[0])); })
            .method("SetTimeOut",
                    [](E& e, const Args& a) { e.SetTimeOut(e.scriptBridge().toEvent(a[0]), a[1].toNumber()); })
            .method("EverySeconds", [](E& e, double seconds, int counter) { return e.EverySeconds(seconds, counter); })
            .method("AddFunc", [](E& e, const Args& a) { e.AddFunc(a[0].toString(), e.scriptBridge().toEvent(a[1])); })
            .method("CallFunc",
                    [](E& e, const Args& a) {
                        // The local gives the parameter an address that stays valid during the
                        // call. Null and undefined both become a null pointer, so the called
                        // function can't tell them from a missing argument.
                        const js::Value params = a[1];
                        e.CallFunc(a[0].toString(), params.isNullish() ? nullptr : &params);
                    })
            .method("Add3DObject",
                    [](E& e, const Args& a) {
                        // The engine receives the parent only as a raw pointer, so the owning
                        // pointer is held in a local until the call is over. The other adapters
                        // that pass a model or a light with get() do the same.
                        const GameObjectPtr parent = e.scriptBridge().toObject(a[2]);
                        e.Add3DObject(a[0].toInt32(), e.scriptBridge().toObject(a[1]), parent.get(),
                                      a[3].isNullish() ? std::string() : a[3].toString());
                    })
            .method("RemoveObject",
                    [](E& e, const Args& a) {
                        // Children are removed along with the object unless the third argument
                        // says otherwise. The second argument is not read.
                        const bool withChildren = a.size() > 2 ? a[2].toBoolean() : true;
                        e.RemoveObject(a[0].toInt32(), app::toFlag<WithChildren>(withChildren));
                    })
            .readOnly("frontLayer1", [](E& e) { return dynamic_cast<js::ScriptObject*>(e.services().frontLayer1); })
            // Every generated program starts by setting up the scene camera.
            .readOnly("camera", [](E& e) { return e.scriptBridge().toValue(e.services().cameraObject); })
            .method("Add2DObject",
                    [](E& e, const Args& a) {
                        // The cast checks the type of the native object behind the script value. A
                        // value that is backed by something else leaves layer null, and that null
                        // is passed on to the engine.
                        auto* layer = dynamic_cast<OverlayRegistry*>(a[2].native());
                        const GameObjectPtr parent = e.scriptBridge().toObject(a[3]);
                        return e.scriptBridge().toValue(
                            e.Add2DObject(a[0].toInt32(), e.scriptBridge().toObject(a[1]), layer, parent.get()));
                    })
            .method("Remove2DObject", [](E& e, const Args& a) { e.Remove2DObject(e.scriptBridge().toObject(a[0])); })
            .method("Get2DObject",
                    [](E& e, const Args& a) {
                        // Without a valid layer there is nothing to search, so the lookup answers
                        // null, as Get2DObjectByName below does too.
                        const auto* layer = dynamic_cast<OverlayRegistry*>(a[1].native());
                        return layer ? e.scriptBridge().toValue(layer->get(a[0].toInt32())) : js::Value::null();
                    })
            .method("Get2DObjectByName",
                    [](E& e, const Args& a) {
                        const auto* layer = dynamic_cast<OverlayRegistry*>(a[1].native());
                        return layer ? e.scriptBridge().toValue(layer->getByName(a[0].toString())) : js::Value::null();
                    })
            .method("ChangeObjectName",
                    [](E& e, const Args& a) {
                        e.ChangeObjectName(e.scriptBridge().toObject(a[0]), a[1].toString(), a[2].toString());
                    })
            .method("GetModelById", [](E& e, int id) { return e.scriptBridge().toValue(e.GetModelById(id)); })
            .method("GetModelByName",
                    [](E& e, std::string name) { return e.scriptBridge().toValue(e.GetModelByName(name)); })
            .method("GetModelByGuid",
                    [](E& e, std::string guid) { return e.scriptBridge().toValue(e.GetModelByGuid(guid)); })
            .method("GetCurrentLevel", [](E& e) { return textOrNull(e.GetCurrentLevel()); })
            .method("GetCurrentLevelName", [](E& e) { return textOrNull(e.GetCurrentLevelName()); })
            .method("GetFirstLevel", [](E& e) { return textOrNull(e.GetFirstLevel()); })
            .method("SetLevel",
                    [](E& e, const Args& a) {
                        // The completion is the second argument and the loading flag the third, so
                        // SetLevel(level, fn) shows the loading screen and hiding it takes an
                        // explicit third argument.
                        e.SetLevel(a[0].toString(), completion(a[1]),
                                   app::toFlag<ShowLoading>(a.size() > 2 ? a[2].toBoolean() : true));
                    })
            .method("IncrementLevel", &E::IncrementLevel)
            .method("GetSubModel",
                    [](E&, const Args& a) {
                        const js::Value mesh = a[0];
                        const js::Value index(a[1].toInt32());
                        // Works on any script value that has a getChildAt function, whichever
                        // class it comes from, and calls it as a method so that the mesh is its
                        // receiver. A value without that function gives null.
                        return mesh.get("getChildAt").isFunction()
                                   ? mesh.callMethod("getChildAt", std::span<const js::Value>(&index, 1))
                                   : js::Value::null();
                    })
            .method("SetObjectGuid",
                    [](E& e, const Args& a) {
                        // The first argument is a holder whose "model" property is the game
                        // object, not the game object itself.
                        const GameObjectPtr model = e.scriptBridge().toObject(a[0].get("model"));
                        e.SetObjectGuid(model.get(), a[1].isNullish() ? std::string() : a[1].toString(),
                                        a[2].isNullish() ? std::string() : a[2].toString(), a[3].toBoolean());
                    })
            .method("SetObjectPlayerGuid",
                    [](E& e, const Args& a) {
                        const GameObjectPtr model = e.scriptBridge().toObject(a[0].get("model"));
                        // Null and undefined become an absent guid, which stays distinct from an
                        // empty string. SetObjectGuid above makes no such distinction and turns
                        // both into empty text.
                        e.SetObjectPlayerGuid(
                            model.get(), a[1].isNullish() ? std::nullopt : std::optional<std::string>(a[1].toString()));
                    })
            .method("AddPointLight",
                    [](E& e, const Args& a) {
                        // A missing second argument is passed as -1. AddDirectionalLight and
                        // AddFog follow the same pattern, so a change of this default belongs in
                        // all three.
                        return e.scriptBridge().toValue(
                            e.AddPointLight(a[0].toString(), a.size() > 1 ? a[1].toInt32() : -1));
                    })
            .method("AddDirectionalLight",
                    [](E& e, const Args& a) {
                        return e.scriptBridge().toValue(
                            e.AddDirectionalLight(a[0].toString(), a.size() > 1 ? a[1].toInt32() : -1));
                    })
            .method("AddFog",
                    [](E& e, const Args& a) {
                        return e.scriptBridge().toValue(e.AddFog(a[0].toString(), a.size() > 1 ? a[1].toInt32() : -1));
                    })
            .method("PlayAnimation",
                    [](E& e, const Args& a) {
                        const js::Value animate = a[6];
                        std::function<void()> done;
                        if (animate.isObject()) {
                            // The object is captured rather than its onComplete function, so the
                            // property is read when the animation ends. A script may therefore set
                            // or replace onComplete after starting the animation, and the function
                            // runs with the object as its receiver.
                            done = [animate] {
                                if (animate.get("onComplete").isFunction()) {
                                    animate.callMethod("onComplete");
                                }
                            };
                        }
                        // PlayAnimation(obj, "run", 2) passes "linear", 1.0 and 1 for the
                        // arguments left out. Null also selects "linear", but for the two numbers
                        // only undefined selects the default, and null is converted.
                        e.PlayAnimation(e.scriptBridge().toObject(a[0]), a[1].toString(), a[2].toNumber(),
                                        a[3].isNullish() ? "linear" : a[3].toString(),
                                        a[4].isUndefined() ? 1.0 : a[4].toNumber(),
                                        a[5].isUndefined() ? 1 : a[5].toInt32(), std::move(done), a[7].toBoolean());
                    })
            .method("AddMaterial", [](E& e, int id) { return e.scriptBridge().toValue(e.AddMaterial(id)); })
            .method("GetMaterialByID", [](E& e, int id) { return e.scriptBridge().toValue(e.GetMaterialByID(id)); })
            .method("GetMaterialByName",
                    [](E& e, std::string name) { return e.scriptBridge().toValue(e.GetMaterialByName(name)); })
            .method("RemoveMaterial", [](E& e, const Args& a) { e.RemoveMaterial(e.scriptBridge().toObject(a[0])); })
            .method("MoveCamera", &E::MoveCamera)
            .method("GetMaxDistance", &E::GetMaxDistance)
            .method("GetShadowType", [](E& e, const Args& a) {
                const GameObjectPtr light = e.scriptBridge().toObject(a[1]);
                return e.GetShadowType(a[0].isNullish() ? std::string() : a[0].toString(), light.get());
            });
        // The scene camera, also the object "Camera".
        b.readOnly("camera", [](E& e) { return e.scriptBridge().toValue(e.services().cameraObject); });
        // Project document: ids, guids, nodes and the end of a script's run.
        b.method("GetObjectId", [](E& e) { return e.GetObjectId(); })
            .method("GetCurObjectId", [](E& e) { return e.GetCurObjectId(); })
            .method("GetGuid", [](E& e) { return e.GetGuid(); })
            .method("GetNodeById",
                    [](E& e, const Args& a) {
                        const auto text = e.GetNodeById(a[0].toNumber());
                        return text ? js::Value(*text) : js::Value::null();
                    })
            .method("IsEngineCommand",
                    [](E& e, const Args& a) {
                        // Answered without asking the engine, since toString would turn a missing
                        // command into the word "null" or "undefined" and look that up.
                        if (a[0].isNullish()) {
                            return false;
                        }
                        // The second flag is true when left out or undefined. The count is tested
                        // first, and any other value, null included, goes through toBoolean.
                        return e.IsEngineCommand(a[0].toString(),
                                                 a.size() < 2 || a[1].isUndefined() || a[1].toBoolean());
                    })
            .method("CreationComplete", [](E& e, const Args& a) { e.CreationComplete(a[0], a[1], a[2]); })
            .method("InitModelTextures", [](E& e, const Args& a) { e.InitModelTextures(a[0].toString()); });
        // Host hooks and teardown.
        b.property(
             "hideBarFunc", [](E& e) { return getHook<ScriptFlagHook>(e.hideBarFunc); },
             [](E& e, js::Value v) { setHook<ScriptFlagHook>(e.hideBarFunc, v); })
            .property(
                "muteSoundFunc", [](E& e) { return getHook<ScriptFlagHook>(e.muteSoundFunc); },
                [](E& e, js::Value v) { setHook<ScriptFlagHook>(e.muteSoundFunc, v); })
            .property(
                "setMobilePortraitFunc", [](E& e) { return getHook<ScriptFlagHook>(e.setMobilePortraitFunc); },
                [](E& e, js::Value v) { setHook<ScriptFlagHook>(e.setMobilePortraitFunc, v); })
            .property(
                "setVsyncEnableFunc", [](E& e) { return getHook<ScriptFlagHook>(e.setVsyncEnableFunc); },
                [](E& e, js::Value v) { setHook<ScriptFlagHook>(e.setVsyncEnableFunc, v); })
            .property(
                "restartFunc", [](E& e) { return getHook<ScriptRestartHook>(e.restartFunc); },
                [](E& e, js::Value v) { setHook<ScriptRestartHook>(e.restartFunc, v); })
            .property(
                "getUserNameFunc", [](E& e) { return getHook<ScriptUserNameHook>(e.getUserNameFunc); },
                [](E& e, js::Value v) { setHook<ScriptUserNameHook>(e.getUserNameFunc, v); })
            .readOnly("isPrivateServer", [](E& e) { return e.isPrivateServer(); })
            .readOnly("shouldLogIn", [](E& e) { return e.shouldLogIn(); })
            .readOnly("userName", [](E& e) { return e.userName(); })
            .method("Dispose", &E::Dispose)
            .method("ShowAlert",
                    [](E& e, const Args& a) {
                        // Only undefined takes the fallback, so a script can skip a number in the
                        // middle by passing undefined and still give the later ones.
                        const auto number = [&](std::size_t i, double fallback) {
                            return a[i].isUndefined() ? fallback : a[i].toNumber();
                        };
                        // NaN marks the last two numbers as not given, which keeps 0 usable as a
                        // real value. With only a 400 after the two texts, the engine gets 400,
                        // 360, NaN and NaN.
                        const double nan = std::numeric_limits<double>::quiet_NaN();
                        return e.scriptBridge().toValue(e.ShowAlert(a[0].toString(), a[1].toString(), number(2, 640),
                                                                    number(3, 360), number(4, nan), number(5, nan)));
                    })
            .method("ShowLoginDialog", [](E& e, const Args& a) {
                // Both functions are copied out of the arguments because the dialog answers after
                // this call has returned. Either may be missing; the handlers test for that and
                // then do nothing.
                js::Callable ok(a[1]);
                js::Callable cancel(a[2]);
                // Each callback is a script call of its own: what it throws stays in it.
                auto onOk = [ok](const std::string& name, const std::optional<std::string>& room) {
                    if (!ok) return;
                    try {
                        // The room is optional in the dialog's answer and reaches the script as
                        // null when there is none, so the callback gets two arguments either way.
                        const js::Value args[] = {js::Value(name), room ? js::Value(*room) : js::Value::null()};
                        ok(args);
                    } catch (const std::exception& error) {
                        spdlog::warn("ShowLoginDialog: {}", error.what());
                    }
                };
                auto onCancel = [cancel] {
                    if (!cancel) return;
                    try {
                        cancel();
                    } catch (const std::exception& error) {
                        spdlog::warn("ShowLoginDialog: {}", error.what());
                    }
                };
                return e.scriptBridge().toValue(e.ShowLoginDialog(a[0].toBoolean(), onOk, onCancel));
            });
        for (const char* name : kFactories) {
            // The lambda keeps only the pointer to the name. That holds for the life of the table
            // because the names are string literals with static storage.
            b.method(name, [name](E& e) { return e.scriptBridge().toValue(e.factory(name)); });
        }
        return b.build();
    }();
    return t;
}

// Has to run for each heap whose scripts use the engine: the table is shared, but the class value,
// the GetEngine function and the PlayStatus object belong to the heap they were made on.
void EngineClassTable::installGlobals(js::Heap& heap)
{
    js::Value engineClass = heap.registerClass(table());
    engineClass.set("GetEngine", heap.makeFunction("GetEngine", [](const js::CallArgs& args) {
        // The engine is looked up on each call, so the globals can be installed before an engine
        // exists. Until there is one, GetEngine() returns null.
        TorvaneEngine* engine = TorvaneEngine::GetEngine();
        // The wrapper is requested for the heap that makes the call, so the script gets an object
        // of its own heap.
        return engine ? engine->wrapper(args.heap()) : js::Value::null();
    }));
    js::Value status = heap.makeObject();
    // These numbers come from the same enum conversion as the playStatus getter, so a script can
    // compare the two directly. A status added to the enum needs a line here before scripts can
    // refer to it by name.
    status.set("Stop", js::Value(static_cast<int>(PlayStatus::Stop)));
    status.set("Play", js::Value(static_cast<int>(PlayStatus::Play)));
    status.set("Pause", js::Value(static_cast<int>(PlayStatus::Pause)));
    status.set("Running", js::Value(static_cast<int>(PlayStatus::Running)));
    heap.defineGlobal("PlayStatus", status);
}

}  // namespace torvane
