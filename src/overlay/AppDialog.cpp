/*
 * Runs a modal dialog from opening to closing. Open() pauses a playing game, registers the dialog
 * with the layer and shows it as a pop-up. The three buttons lead through OnOk() or OnCancel() to
 * runThenClose(), which calls the owner's callback and then undoes those steps in Close(). The
 * opened_ flag guards both ends, so repeated calls do nothing.
 */
#include "overlay/AppDialog.hpp"

#include <exception>

#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "overlay/Icons.hpp"
#include "overlay/MyButton.hpp"
#include "overlay/OverlayLayer.hpp"
#include "platform/ui/PopUpManager.hpp"

namespace torvane {

AppDialog::AppDialog(std::string title, TorvaneEngine* engine)
    : engine_(engine ? engine : TorvaneEngine::GetEngine()), okButton_(std::make_shared<MyButton>(engine_)),
      cancelTextButton_(std::make_shared<MyButton>(engine_)), cancelButton_(std::make_shared<MyButton>(engine_))
{
    if (engine_) {
        id_ = engine_->GetObjectId();
    }
    setGap(5);
    setPadding(10);
    setScrollEnabled(false);
    setBackground(Icons::ColorSkin(kBackgroundColor, 1));
    setGlow(raster::Glow{{0, 0, 0, 255}, 3, 3, 1, 1}, 0.25);
    setSize(700, 450);
    setTitle(std::move(title));

    okButton_->setLabel("Ok");
    okButton_->onClickFunc = [this] { OnOk(); };
    cancelTextButton_->setLabel("Cancel");
    cancelTextButton_->onClickFunc = [this] { OnCancel(); };
    ui::Button& close = cancelButton_->button();
    close.setDefaultIcon(Icons::CancelIcon());
    // Square, with the button's own height as its side.
    close.setSize(close.buttonHeight(), close.buttonHeight());
    cancelButton_->onClickFunc = [this] { OnCancel(); };

    addHeaderRightItem(cancelButton_->display());
    addFooterLeftItem(okButton_->display());
    addFooterLeftItem(cancelTextButton_->display());
}

AppDialog::~AppDialog()
{
    // The buttons may outlive the dialog in someone's hands; their handlers point here.
    okButton_->onClickFunc = nullptr;
    cancelTextButton_->onClickFunc = nullptr;
    cancelButton_->onClickFunc = nullptr;
}

void AppDialog::Open()
{
    if (opened_) {
        return;
    }
    OverlayLayer* target = layer;
    if (!target) {
        spdlog::warn("shell dialog \"{}\" has no layer to open on", title());
        return;
    }
    // Kept for Close(). A second dialog opened over this one records Pause, so closing it does not
    // resume the game.
    statusAtOpen_ = engine_ ? engine_->playStatus() : PlayStatus::Stop;
    if (engine_ && statusAtOpen_ == PlayStatus::Play) {
        engine_->Pause();
    }
    // Needs a dialog owned by a shared_ptr; otherwise shared_from_this() throws.
    const auto self = std::dynamic_pointer_cast<AppDialog>(shared_from_this());
    target->AddComponnet(id_, self);
    ui::PopUpManager::addPopUp(target->stage(), self, ui::Modal::Yes, ui::Centred::Yes);
    // Remembered because the static layer may be changed before closing, and the entry must leave
    // the layer it was added to.
    openedOn_ = target;
    opened_ = true;
}

void AppDialog::OnOk() { runThenClose(onOk); }

void AppDialog::OnCancel() { runThenClose(onCancel); }

void AppDialog::runThenClose(const std::function<void()>& callback)
{
    if (!opened_) {
        return;
    }
    // Keeps the dialog alive through its own closing, which drops the layer's hold on it.
    const auto keep = shared_from_this();
    // A copy, so the callback may reassign onOk or onCancel while it runs.
    const auto handler = callback;
    try {
        if (handler) {
            handler();
        }
    } catch (...) {
        // Closes first, so a failing callback cannot leave the game paused behind a modal panel.
        Close();
        throw;
    }
    Close();
}

void AppDialog::Close()
{
    // Reached already closed when the callback itself called OnOk() or OnCancel().
    if (!opened_) {
        return;
    }
    // Cleared before the calls below, so a nested close returns at once.
    opened_ = false;
    // Resumed only while the game still waits in the pause this dialog made.
    if (engine_ && statusAtOpen_ == PlayStatus::Play && engine_->playStatus() == PlayStatus::Pause) {
        engine_->Play();
    }
    if (openedOn_) {
        openedOn_->RemoveComponnet(id_);
        openedOn_ = nullptr;
    }
    ui::PopUpManager::removePopUp(*this);
}

}  // namespace torvane
