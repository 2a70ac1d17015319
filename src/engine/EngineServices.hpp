#pragma once

#include <functional>
#include <memory>

#include "engine/GameObject.hpp"
#include "engine/services/AdsService.hpp"
#include "engine/services/BlockRunner.hpp"
#include "engine/services/CameraRig.hpp"
#include "engine/services/DialogService.hpp"
#include "engine/services/EditTools.hpp"
#include "engine/services/MultiplayerService.hpp"
#include "engine/services/ObjectFactory.hpp"
#include "engine/services/OverlayRegistry.hpp"
#include "engine/services/OverlayLayerSet.hpp"
#include "engine/services/PhysicsStepper.hpp"
#include "engine/services/ProjectScript.hpp"
#include "engine/services/RenderSurface.hpp"
#include "engine/services/RunResettables.hpp"
#include "engine/services/SoundService.hpp"
#include "engine/services/VideoService.hpp"
#include "engine/services/ViewRenderer.hpp"
#include "platform/app/LocalStore.hpp"

namespace torvane {

class TorvaneEngine;

// Every service the engine owns for the life of the application. Each arrives with its own
// layer; until it does the slot is empty and the engine skips the steps that reach it.
struct EngineServices {
    std::unique_ptr<RenderSurface> renderSurface;
    std::unique_ptr<ViewRenderer> view;
    std::unique_ptr<CameraRig> camera;
    GameObjectPtr cameraObject;  // the camera as scripts see it, under the name "Camera"
    std::unique_ptr<PhysicsStepper> physics;
    std::unique_ptr<EditTools> editTools;
    std::unique_ptr<OverlayLayerSet> overlayBackLayers;
    std::unique_ptr<OverlayLayerSet> overlayFrontLayers;
    OverlayRegistry* frontLayer1 = nullptr;  // owned by the front set
    std::unique_ptr<BlockRunner> codeRunner;
    std::unique_ptr<ProjectScript> xmlScript;
    std::unique_ptr<ObjectFactory> factory;
    std::unique_ptr<SoundService> mySound;
    // Makes the sound service at start-up when none was given; it needs the engine it serves.
    std::function<std::unique_ptr<SoundService>(TorvaneEngine&)> makeSound;
    std::unique_ptr<VideoService> videoplayer;
    std::unique_ptr<AdsService> ads;
    std::unique_ptr<MultiplayerService> multiplayer;
    std::unique_ptr<DialogService> dialogs;  // alerts and the join dialog
    std::unique_ptr<RunResettables> resettables;
    std::unique_ptr<app::LocalStore> localStore;  // the `save` and `load` commands' records

    // Hands `engine` to every service that reaches it.
    void attach(TorvaneEngine& engine);
};

}  // namespace torvane
