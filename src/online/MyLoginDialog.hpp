#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Stage.hpp"
#include "engine/services/DialogService.hpp"
#include "overlay/MyDialog.hpp"
#include "platform/display2d/TextField.hpp"
#include "platform/ui/List.hpp"
#include "platform/ui/TextInput.hpp"

namespace torvane {

// The "Join Server" dialog: asks for the nick name before a room is joined (or shows the
// signed-in user's name, read-only). "Join" hands the name on before the dialog closes; a
// blank name leaves it open. With rooms on it also offers the server's rooms, refreshed every
// 5000 ms, the first one selected.
class MyLoginDialog : public MyDialog {
public:
    static constexpr double kWidth = 600;
    static constexpr double kHeight = 350;
    static constexpr std::size_t kMaxChars = 100;
    static constexpr double kRoomsRefreshMs = 5000;

    explicit MyLoginDialog(const std::string& userName = {}, TorvaneEngine* engine = nullptr, bool rooms = false);
    ~MyLoginDialog() override;

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    // Runs with the name as typed and the chosen room (none with rooms off), then the dialog
    // closes.
    DialogService::JoinCallback onJoin;
    // Runs before the dialog closes.
    std::function<void()> onCancelJoin;
    // The server's rooms, asked for at every refresh.
    std::function<std::vector<std::string>()> roomList;

    ui::TextInput& nameInput() const { return *input_; }
    const display2d::TextField& nameLabel() const { return *label_; }
    const display2d::TextField& connectingLabel() const { return *connecting_; }
    ui::List* roomPicker() const { return rooms_.get(); }
    void RefreshRooms();

    void dispose() override;

protected:
    void OnOk() override;
    void OnCancel() override;

private:
    static std::shared_ptr<display2d::TextField> makeLabel(const std::string& text, double width);
    std::shared_ptr<display2d::Sprite> makeRow(const std::shared_ptr<display2d::TextField>& label,
                                               const display2d::DisplayObjectPtr& control, double controlHeight);
    void scheduleRooms();
    void stopRooms();

    std::shared_ptr<display2d::TextField> label_;
    std::shared_ptr<ui::TextInput> input_ = std::make_shared<ui::TextInput>();
    std::shared_ptr<display2d::TextField> connecting_;
    std::shared_ptr<ui::List> rooms_;
    Stage::TimerId roomsTimer_ = 0;
};

}  // namespace torvane
