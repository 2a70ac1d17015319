#pragma once

#include <memory>
#include <string>

#include "online/MyPanelScreen.hpp"
#include "platform/codec/AmfValue.hpp"
#include "platform/ui/TextInput.hpp"

namespace torvane {

class MyList;

// The chat panel: the room's lines over the message subject "_chat", a text input and "Send".
// Constructing one makes it the multiplayer object's chat hook. Own lines are shown when sent;
// their echo from the room is known by the sender's player guid and dropped.
class MyChat : public MyPanelScreen {
public:
    static constexpr std::size_t kMaxChars = 550;
    static constexpr std::size_t kMaxLines = 200;

    explicit MyChat(TorvaneEngine* engine = nullptr, MyMultiPlayer* multiplayer = nullptr);
    ~MyChat() override;

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    MyList& chatList() const { return *chatList_; }
    ui::TextInput& textInput() const { return *textInput_; }
    MyButton& sendButton() const { return *sendButton_; }

    // The chat hook: a line of another player.
    void OnChatMessage(const codec::AmfObject& message);
    // What Enter in the input and "Send" run.
    void Send();

    void dispose() override;

protected:
    void resized() override;

private:
    void hook();
    void addLine(const std::string& line);
    void layoutRow();

    std::shared_ptr<MyList> chatList_;
    std::shared_ptr<ui::TextInput> textInput_ = std::make_shared<ui::TextInput>();
    std::shared_ptr<MyButton> sendButton_;
    std::shared_ptr<display2d::Sprite> row_ = std::make_shared<display2d::Sprite>();
};

}  // namespace torvane
