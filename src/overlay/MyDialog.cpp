/*
 * Assembles a panel with three buttons and runs the dialog's one-way life from construction
 * through Open() to Close(). Open() registers it with the engine on a layer, and Close() undoes
 * that through LayerEntry. The Ok button leads to OnOk(), the Cancel button and the header icon to
 * OnCancel(). closed_ is not cleared once set, so a dialog can't be opened again after closing.
 */
#include "overlay/MyDialog.hpp"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "overlay/LayerEntry.hpp"
#include "overlay/MyButton.hpp"
#include "overlay/OverlayIcons.hpp"
#include "overlay/OverlayLayer.hpp"
#include "overlay/OverlayLayers.hpp"
#include "platform/ui/ControlTree.hpp"

namespace torvane {

namespace {

// Null when there is no engine, or when the front layers are absent or of another type; Open()
// checks for it.
OverlayRegistry* topLayer(TorvaneEngine* engine)
{
    auto* front = engine ? dynamic_cast<OverlayLayers*>(engine->services().overlayFrontLayers.get()) : nullptr;
    return front ? front->layer("frontLayer3") : nullptr;
}

}  // namespace

// The parameter hides the engine() method, hence `this->`: the buttons get the engine the base
// class holds.
MyDialog::MyDialog(TorvaneEngine* engine)
    : MySprite(engine), okButton_(std::make_shared<MyButton>(this->engine())),
      cancelTextButton_(std::make_shared<MyButton>(this->engine())),
      cancelButton_(std::make_shared<MyButton>(this->engine()))
{
    if (this->engine()) {
        setId(this->engine()->GetObjectId());
    }
    panel_->setGap(5);
    panel_->setPadding(10);
    panel_->setScrollEnabled(false);
    panel_->setBackground(OverlayIcons::ColorSkin(kBackgroundColor, 1));
    panel_->setGlow(raster::Glow{{0, 0, 0, 255}, 3, 3, 1, 1}, 0.25);
    panel_->setSize(kWidth, kHeight);

    okButton_->setLabel("Ok");
    // The handlers capture a bare `this`, which is why the destructor clears them. OnOk() is
    // virtual, so a derived dialog's own version runs.
    okButton_->onClickFunc = [this] { OnOk(); };
    cancelTextButton_->setLabel("Cancel");
    cancelTextButton_->onClickFunc = [this] { OnCancel(); };
    ui::Button& close = cancelButton_->button();
    close.setDefaultIcon(OverlayIcons::CancelIcon());
    // Makes the close button square, with its height as the side.
    close.setSize(close.buttonHeight(), close.buttonHeight());
    cancelButton_->onClickFunc = [this] { OnCancel(); };

    panel_->addHeaderRightItem(cancelButton_->display());
    panel_->addFooterLeftItem(okButton_->display());
    panel_->addFooterLeftItem(cancelTextButton_->display());
    display()->addChild(panel_);
}

MyDialog::~MyDialog()
{
    // The buttons may outlive the dialog in someone's hands; their handlers point here.
    okButton_->onClickFunc = nullptr;
    cancelTextButton_->onClickFunc = nullptr;
    cancelButton_->onClickFunc = nullptr;
}

const js::ClassTable& MyDialog::table()
{
    static const js::ClassTable t =
        js::ClassBuilder<MyDialog>("MyDialog", &MySprite::table())
            .property("title", &MyDialog::title, &MyDialog::setTitle)
            .property("width", &MyDialog::width, &MyDialog::setWidth)
            .property("height", &MyDialog::height, &MyDialog::setHeight)
            .property("enabled", &MyDialog::enabled, &MyDialog::setEnabled)
            .method("Open",
                    [](MyDialog& d, const js::CallArgs& a) { d.Open(dynamic_cast<OverlayRegistry*>(a[0].native())); })
            .method("Close", &MyDialog::Close)
            .method("redraw", [](MyDialog&) {})
            .build();
    return t;
}

void MyDialog::setTitle(const std::string& title)
{
    title_ = title;
    panel_->setTitle(title);
}

void MyDialog::setWidth(double width)
{
    // NaN leaves the size alone. setSize takes both sides, so the current height is repeated.
    if (!std::isnan(width)) {
        panel_->setSize(width, panel_->panelHeight());
    }
}

void MyDialog::setHeight(double height)
{
    if (!std::isnan(height)) {
        panel_->setSize(panel_->panelWidth(), height);
    }
}

void MyDialog::setEnabled(bool enabled)
{
    enabled_ = enabled;
    ui::ControlTree::setEnabled(*panel_, enabled);
}

void MyDialog::Open(OverlayRegistry* layer)
{
    // These cases return silently; a missing layer or shared owner is logged below.
    if (closed_ || released() || !engine()) {
        return;
    }
    OverlayRegistry* target = layer ? layer : topLayer(engine());
    // The engine is given a shared pointer, so a dialog that no shared_ptr owns gets null here and
    // can't open.
    const std::shared_ptr<MyDialog> self = weak_from_this().lock();
    if (!target || !self) {
        spdlog::warn("dialog \"{}\" has no layer to open on", title_);
        return;
    }
    // Replaces the id taken in the constructor, and must come before the registration that uses
    // it.
    setId(engine()->GetObjectId());
    engine()->Add2DObject(idValue(), self, target);
}

void MyDialog::Close()
{
    if (closed_) {
        return;
    }
    // Set before the removal, so a Close() reached from inside it returns at the check above.
    closed_ = true;
    LayerEntry::close(*this, weak_from_this().lock());
}

void MyDialog::OnOk()
{
    // Closing may drop the last outside reference, so `keep` holds the dialog until the callback
    // returns. The callback is copied first, so the call doesn't depend on the member after
    // closing.
    const auto keep = weak_from_this().lock();
    const auto handler = onOk;
    Close();
    if (handler) {
        handler();
    }
}

void MyDialog::OnCancel()
{
    const auto keep = weak_from_this().lock();
    const auto handler = onCancel;
    Close();
    if (handler) {
        handler();
    }
}

void MyDialog::dispose()
{
    // Disposal by someone else counts as closing too: a later Open() or Close() does nothing.
    closed_ = true;
    MySprite::dispose();
}

}  // namespace torvane
