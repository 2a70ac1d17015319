#pragma once

#include <memory>
#include <string>

#include "overlay/MySprite.hpp"
#include "platform/ui/PanelScreen.hpp"

namespace torvane {

class MyButton;
class MyMultiPlayer;
class OverlayRegistry;

// The look the chat and score panels share: a dark kit panel at half size and 0.65 alpha with
// a title and a close icon, whose content is laid out top to bottom. The close icon only hides
// the panel: it stays registered and keeps its hook on the multiplayer object.
class MyPanelScreen : public MySprite, public std::enable_shared_from_this<MyPanelScreen> {
public:
    static constexpr std::uint32_t kBackgroundColor = 0x13171A;

    MyPanelScreen(std::string title, double width, double height, TorvaneEngine* engine = nullptr);
    ~MyPanelScreen() override;

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    display2d::DisplayObjectPtr component() const override { return panel_; }
    ui::PanelScreen& panel() const { return *panel_; }
    MyButton& closeButton() const { return *closeButton_; }

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    double width() const override { return panel_->panelWidth(); }
    void setWidth(double width) override;
    double height() const override { return panel_->panelHeight(); }
    void setHeight(double height) override;
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // Registers the panel under a new engine id on `layer`, by default `frontLayer3`.
    void Open(OverlayRegistry* layer = nullptr);
    void Close();

protected:
    // The panel's size has changed: the inner parts follow.
    virtual void resized() {}
    // The multiplayer object the panel hooks into: the one given, else the engine's.
    MyMultiPlayer* multiplayer() const;
    void useMultiplayer(MyMultiPlayer* multiplayer) { multiplayer_ = multiplayer; }
    // Handlers kept by others check this: a released panel answers nothing.
    bool reachable() const { return !released(); }

private:
    std::shared_ptr<ui::PanelScreen> panel_ = std::make_shared<ui::PanelScreen>();
    std::shared_ptr<MyButton> closeButton_;
    std::string title_;
    bool enabled_ = true;
    MyMultiPlayer* multiplayer_ = nullptr;
};

}  // namespace torvane
