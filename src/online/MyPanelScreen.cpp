/*
 * Builds the overlay panel that other panels derive from and puts it on screen. The constructor
 * styles a kit panel, places the close button in its header and hangs it under the sprite's
 * display, which carries the scale. A size change goes to the kit panel first, then to the
 * resized() hook of the derived class, then to a layout pass. Open finds a layer and an owning
 * game object before it registers the panel with the engine, and Close leaves the removal to
 * LayerEntry.
 */
#include "online/MyPanelScreen.hpp"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "online/MyMultiPlayer.hpp"
#include "overlay/LayerEntry.hpp"
#include "overlay/MyButton.hpp"
#include "overlay/OverlayIcons.hpp"
#include "overlay/OverlayLayer.hpp"
#include "overlay/OverlayLayers.hpp"
#include "platform/ui/ControlTree.hpp"

namespace torvane {

MyPanelScreen::MyPanelScreen(std::string title, double width, double height, TorvaneEngine* engine)
    : MySprite(engine), closeButton_(std::make_shared<MyButton>(this->engine()))
{
    if (this->engine()) {
        setId(this->engine()->GetObjectId());
    }
    panel_->setGap(10);
    panel_->setPadding(10);
    panel_->setScrollEnabled(false);
    panel_->setBackground(OverlayIcons::ColorSkin(kBackgroundColor, 1));
    panel_->setGlow(raster::Glow{{0, 0, 0, 255}, 3, 3, 1, 1}, 0.25);
    // Sized directly and not through setWidth, since a virtual resized() called from here would
    // not reach the derived class; a derived constructor has to size its own parts.
    panel_->setSize(width, height);
    ui::Button& close = closeButton_->button();
    close.setDefaultIcon(OverlayIcons::CancelIcon());
    close.setSize(close.buttonHeight(), close.buttonHeight());
    closeButton_->onClickFunc = [this] { setVisible(false); };
    panel_->addHeaderRightItem(closeButton_->display());
    display()->addChild(panel_);
    // The scale sits on the outer display, so width and height stay in unscaled units: a panel 500
    // wide covers 250 in its parent.
    display()->setScaleX(0.5);
    display()->setScaleY(0.5);
    setAlpha(0.65);
    setTitle(std::move(title));
}

// The button is shared and may outlive the panel, and its handler captures `this`.
MyPanelScreen::~MyPanelScreen() { closeButton_->onClickFunc = nullptr; }

const js::ClassTable& MyPanelScreen::table()
{
    static const js::ClassTable t =
        js::ClassBuilder<MyPanelScreen>("MyPanelScreen", &MySprite::table())
            .property("title", &MyPanelScreen::title, &MyPanelScreen::setTitle)
            .property("width", &MyPanelScreen::width, &MyPanelScreen::setWidth)
            .property("height", &MyPanelScreen::height, &MyPanelScreen::setHeight)
            .property("enabled", &MyPanelScreen::enabled, &MyPanelScreen::setEnabled)
            .method("Open", [](MyPanelScreen& p,
                               const js::CallArgs& a) { p.Open(dynamic_cast<OverlayRegistry*>(a[0].native())); })
            .method("Close", &MyPanelScreen::Close)
            .method("redraw", [](MyPanelScreen&) {})
            .build();
    return t;
}

void MyPanelScreen::setTitle(const std::string& title)
{
    title_ = title;
    panel_->setTitle(title);
}

void MyPanelScreen::setWidth(double width)
{
    // NaN, which a script's undefined converts to, leaves the size as it was.
    if (!std::isnan(width)) {
        panel_->setSize(width, panel_->panelHeight());
        // Inner parts take their new size before the layout pass that places them.
        resized();
        panel_->layout();
    }
}

void MyPanelScreen::setHeight(double height)
{
    if (!std::isnan(height)) {
        panel_->setSize(panel_->panelWidth(), height);
        resized();
        panel_->layout();
    }
}

void MyPanelScreen::setEnabled(bool enabled)
{
    enabled_ = enabled;
    ui::ControlTree::setEnabled(*panel_, enabled);
}

MyMultiPlayer* MyPanelScreen::multiplayer() const { return multiplayer_ ? multiplayer_ : MyMultiPlayer::of(engine()); }

void MyPanelScreen::Open(OverlayRegistry* layer)
{
    if (released() || !engine()) {
        return;
    }
    // A script argument that is no layer arrives here as null and so selects the default layer.
    OverlayRegistry* target = layer;
    if (!target) {
        auto* front = dynamic_cast<OverlayLayers*>(engine()->services().overlayFrontLayers.get());
        target = front ? front->layer("frontLayer3") : nullptr;
    }
    if (!target) {
        spdlog::warn("panel \"{}\" has no layer to open on", title_);
        return;
    }
    // The panel is shared by whoever made it; the layer holds it the same way.
    const GameObjectPtr self = LayerEntry::of(*this, weak_from_this().lock());
    if (!self) {
        spdlog::warn("panel \"{}\" is not held by a game object", title_);
        return;
    }
    // Reached after all checks, so a refused Open keeps the old id. The id must be set before
    // Add2DObject, which registers the panel under it.
    setId(engine()->GetObjectId());
    engine()->Add2DObject(idValue(), self, target);
}

void MyPanelScreen::Close() { LayerEntry::close(*this, weak_from_this().lock()); }

}  // namespace torvane
