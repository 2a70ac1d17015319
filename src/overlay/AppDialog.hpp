#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/GameObject.hpp"
#include "engine/PlayStatus.hpp"
#include "platform/ui/PanelScreen.hpp"

namespace torvane {

class MyButton;
class OverlayLayer;
class TorvaneEngine;

// The shell's own dialog: a kit panel with a title, a close icon, "Ok" and "Cancel", opened as
// a modal pop-up centred on the top layer's stage. A game that plays is paused while it is open.
// Being a pop-up of the layer's stage rather than a child of the layer's root, an open dialog
// survives the engine's clean and the layer's forced clean; only its registry entry goes.
class AppDialog : public ui::PanelScreen, public GameObject {
public:
    // The layer every shell dialog registers with; set by the shell once the engine is ready.
    static inline OverlayLayer* layer = nullptr;

    static constexpr std::uint32_t kBackgroundColor = 0x13171A;

    // Without an engine the dialog takes id 0 and leaves play states alone.
    explicit AppDialog(std::string title, TorvaneEngine* engine = nullptr);
    ~AppDialog() override;

    int dialogId() const { return id_; }
    bool isOpened() const { return opened_; }
    // Run before the dialog closes, while the game is still paused.
    std::function<void()> onOk;
    std::function<void()> onCancel;

    // Nothing when already open, or while there is no layer to open on.
    void Open();
    // What "Ok", and "Cancel" or the close icon, run: the callback, then closing. Nothing
    // while the dialog is closed.
    void OnOk();
    void OnCancel();

    MyButton& okButton() const { return *okButton_; }
    MyButton& cancelTextButton() const { return *cancelTextButton_; }
    MyButton& cancelButton() const { return *cancelButton_; }

    // ---- the engine's view: a registry entry of the layer
    std::string_view className() const override { return "AppDialog"; }
    std::optional<int> id() const override { return id_; }
    std::string name() const override { return {}; }

private:
    // Runs `callback`, then closes, also when the callback throws.
    void runThenClose(const std::function<void()>& callback);
    void Close();

    TorvaneEngine* engine_;
    int id_ = 0;
    std::shared_ptr<MyButton> okButton_;
    std::shared_ptr<MyButton> cancelTextButton_;
    std::shared_ptr<MyButton> cancelButton_;
    PlayStatus statusAtOpen_ = PlayStatus::Stop;
    OverlayLayer* openedOn_ = nullptr;
    bool opened_ = false;
};

}  // namespace torvane
