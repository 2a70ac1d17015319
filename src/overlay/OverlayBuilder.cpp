/*
 * Builds the back and front sets of layers, draws a placeholder through each layer and hands the
 * sets to the engine's services. The sets own the layers; the plain pointers beside them only
 * refer to them. `InitOverlay` has to come before `install`, which leaves the two owning pointers
 * empty.
 */
#include "overlay/OverlayBuilder.hpp"

#include <spdlog/spdlog.h>

#include "engine/EngineServices.hpp"
#include "overlay/MySprite.hpp"
#include "platform/display2d/Quad.hpp"

namespace torvane {

OverlaySets OverlayBuilder::InitOverlay(const app::Clock& clock, gfx::Device* device, display2d::ViewRect viewport,
                                        const TorvaneEngine* engine)
{
    OverlaySets sets;
    sets.back = std::make_unique<OverlayLayers>(engine);
    sets.front = std::make_unique<OverlayLayers>(engine);
    const auto make = [&](AutoHandle autoHandle) {
        return std::make_unique<OverlayLayer>(autoHandle, clock, device, viewport);
    };
    sets.backLayer1 = &sets.back->AddLayer("backLayer1", make(AutoHandle::Yes));
    sets.frontLayer1 = &sets.front->AddLayer("frontLayer1", make(AutoHandle::Yes));
    sets.frontLayer2 = &sets.front->AddLayer("frontLayer2", make(AutoHandle::Yes));
    // With `AutoHandle::No` an unforced `Clean` passes this layer by.
    sets.frontLayer3 = &sets.front->AddLayer("frontLayer3", make(AutoHandle::No));
    AddDummyOverlayComponents(sets);
    return sets;
}

void OverlayBuilder::install(OverlaySets& sets, EngineServices& services)
{
    // Moving the owning pointers does not move the layers, so this plain pointer stays valid as
    // long as the services keep the front set.
    services.frontLayer1 = sets.frontLayer1;
    services.overlayBackLayers = std::move(sets.back);
    services.overlayFrontLayers = std::move(sets.front);
}

void OverlayBuilder::AddDummyOverlayComponents(OverlaySets& sets)
{
    // A placeholder off screen, registered under id 0: it makes each layer build its GPU
    // objects before the game's first frame. It ends on frontLayer3, which keeps it.
    try {
        auto dummy = std::make_shared<MySprite>();
        dummy->display()->addChild(std::make_shared<display2d::Quad>(1, 1));
        dummy->setX(-1000);
        dummy->setY(-1000);
        // `Draw` returns at once on a layer that was given no component, so each add has to come
        // before its draw.
        sets.backLayer1->AddComponnet(0, dummy);
        sets.backLayer1->Draw();
        sets.frontLayer1->AddComponnet(0, dummy);
        sets.frontLayer1->Draw();
        // This also clears the flag `Draw` tests, so frontLayer1 renders nothing until another
        // object is added.
        sets.frontLayer1->Clean();
        sets.frontLayer2->AddComponnet(0, dummy);
        sets.frontLayer2->Draw();
        sets.frontLayer3->AddComponnet(0, dummy);
        sets.frontLayer3->Draw();
    } catch (const std::exception& error) {
        // A failure here does not stop the start-up; the layers not yet reached simply go without
        // their early draw.
        spdlog::debug("AddDummyOverlayComponents: {}", error.what());
    }
}

}  // namespace torvane
