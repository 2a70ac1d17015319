#pragma once

#include <functional>
#include <memory>
#include <string>

#include "overlay/MySprite.hpp"
#include "platform/ui/PanelScreen.hpp"

namespace torvane {

class MyButton;
class OverlayRegistry;

// The engine's own dialog: a dark kit panel with a title and a close icon in its header, a
// content area and "Ok" and "Cancel" in its footer. It is an ordinary 2D object placed by its
// caller: it neither pauses the game nor is a pop-up. Closing unregisters, hides and releases
// it for good; the callback runs after that, so a callback that opens another dialog finds
// this one gone.
class MyDialog : public MySprite, public std::enable_shared_from_this<MyDialog> {
public:
    static constexpr std::uint32_t kBackgroundColor = 0x13171A;
    static constexpr double kWidth = 700;
    static constexpr double kHeight = 450;

    explicit MyDialog(TorvaneEngine* engine = nullptr);
    ~MyDialog() override;

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    display2d::DisplayObjectPtr component() const override { return panel_; }
    ui::PanelScreen& panel() const { return *panel_; }

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    double width() const override { return panel_->panelWidth(); }
    void setWidth(double width) override;
    double height() const override { return panel_->panelHeight(); }
    void setHeight(double height) override;
    bool enabled() const { return enabled_; }
    // Every kit control inside the dialog follows, the header's close icon and the footer's
    // buttons included.
    void setEnabled(bool enabled);

    // Registers the dialog under a new engine object id on `layer`, by default `frontLayer3`,
    // without a parent, on top of the layer's earlier objects. Nothing once it has closed.
    void Open(OverlayRegistry* layer = nullptr);
    // Unregisters, hides and releases it; again does nothing.
    void Close();
    bool closed() const { return closed_; }

    // Called after the dialog has closed.
    std::function<void()> onOk;
    std::function<void()> onCancel;

    // Where the project's objects nested under the dialog go: its content area, laid out top
    // to bottom between the header and the footer.
    void addContentObject(const display2d::DisplayObjectPtr& item) { panel_->addContent(item); }

    MyButton& okButton() const { return *okButton_; }
    MyButton& cancelTextButton() const { return *cancelTextButton_; }
    MyButton& cancelButton() const { return *cancelButton_; }

    void dispose() override;

protected:
    // What "Ok", and "Cancel" or the close icon, run; derived dialogs change the order.
    virtual void OnOk();
    virtual void OnCancel();
    void addContent(const display2d::DisplayObjectPtr& item) { panel_->addContent(item); }

private:
    std::shared_ptr<ui::PanelScreen> panel_ = std::make_shared<ui::PanelScreen>();
    std::shared_ptr<MyButton> okButton_;
    std::shared_ptr<MyButton> cancelTextButton_;
    std::shared_ptr<MyButton> cancelButton_;
    std::string title_;
    bool enabled_ = true;
    bool closed_ = false;
};

}  // namespace torvane
