/*
 * Shows the room's chat and sends what the player types. Enter and the button both run `Send`,
 * which adds the line to the list and then hands it to the multiplayer object; lines from others
 * arrive through the hook and `OnChatMessage`. Both paths end in `addLine`, which caps the list.
 * The multiplayer object has one chat hook, so the panel that hooked last receives the lines.
 */
#include "online/MyChat.hpp"

#include <algorithm>
#include <cctype>

#include "online/MyMultiPlayer.hpp"
#include "online/NetValues.hpp"
#include "overlay/MyButton.hpp"
#include "overlay/MyList.hpp"

namespace torvane {

namespace {

// Empty text counts as blank too. The unsigned parameter matters: `isspace` is undefined for
// negative values, which bytes above 127 can be.
bool blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

constexpr double kRowGap = 10;

}  // namespace

MyChat::MyChat(TorvaneEngine* engine, MyMultiPlayer* multiplayer)
    : MyPanelScreen("Chat", 1000, 630, engine), chatList_(std::make_shared<MyList>(this->engine())),
      sendButton_(std::make_shared<MyButton>(this->engine()))
{
    useMultiplayer(multiplayer);
    textInput_->setMaxChars(kMaxChars);
    textInput_->onEnter = [this] { Send(); };
    sendButton_->setLabel("Send");
    sendButton_->onClickFunc = [this] { Send(); };
    row_->addChild(textInput_);
    row_->addChild(sendButton_->display());
    panel().addContent(chatList_->list()->shared_from_this());
    panel().addContent(row_);
    // Called here because a virtual call from the base constructor cannot reach this override; the
    // contents need their sizes before the panel lays them out.
    resized();
    panel().layout();
    hook();
}

MyChat::~MyChat()
{
    // Both callbacks hold a bare `this`, and shared owners may keep the widgets alive after the
    // panel.
    textInput_->onEnter = nullptr;
    sendButton_->onClickFunc = nullptr;
}

const js::ClassTable& MyChat::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyChat>("MyChat", &MyPanelScreen::table()).build();
    return t;
}

void MyChat::hook()
{
    if (MyMultiPlayer* mp = multiplayer()) {
        // The hook outlives this panel in the multiplayer object: it checks first.
        mp->onChatMessage = [this, life = lifeToken()](const codec::AmfObject& message) {
            // The life token must be tested first, since `reachable` already uses `this`.
            if (!life.expired() && reachable()) OnChatMessage(message);
        };
    }
}

void MyChat::resized()
{
    // At 1000 by 630 the list gets 980 by 440 and the input a width of 870; a very small panel
    // stops at zero.
    if (ui::List* list = chatList_->list()) {
        list->setSize(std::max(0.0, width() - 20), std::max(0.0, height() - 190));
    }
    textInput_->setSize(std::max(0.0, width() - 130), textInput_->inputHeight());
    layoutRow();
}

void MyChat::layoutRow()
{
    // Input then button, centred on one line.
    const ui::Button& button = sendButton_->button();
    const double rowHeight = std::max(textInput_->inputHeight(), button.buttonHeight());
    textInput_->setPosition(0, (rowHeight - textInput_->inputHeight()) / 2);
    sendButton_->display()->setPosition(textInput_->inputWidth() + kRowGap, (rowHeight - button.buttonHeight()) / 2);
}

void MyChat::addLine(const std::string& line)
{
    // Removing before adding keeps the count at `kMaxLines`: the 201st line pushes out the first.
    if (ui::List* list = chatList_->list(); list && list->items().size() >= kMaxLines) {
        list->removeItemAt(0);  // the oldest line goes: a busy room must not grow the panel for ever
    }
    chatList_->addItem(line);
    chatList_->ScrollToEnd();
}

void MyChat::Send()
{
    if (!reachable()) {
        return;
    }
    const std::string text = textInput_->text();
    if (blank(text)) {
        return;
    }
    MyMultiPlayer* mp = multiplayer();
    addLine("[" + (mp ? mp->playerName() : std::string()) + "]: " + text);
    // Takes the hook back if another panel has claimed it, and sets it if there was no multiplayer
    // object at construction.
    hook();
    if (mp) {
        mp->SendMessage("_chat", text);  // goes out only while connected
    }
    textInput_->setText({});
}

void MyChat::OnChatMessage(const codec::AmfObject& message)
{
    const MyMultiPlayer* mp = multiplayer();
    // Our own line came back from the room: it was shown when it was sent. Nick names may
    // repeat, player guids do not.
    if (mp && NetValues::text(message, "fromPlayerGuid") == mp->playerGuid()) {
        return;
    }
    addLine("[" + NetValues::text(message, "fromPlayer") + "]: " + NetValues::text(message, "message"));
}

void MyChat::dispose()
{
    // Cut before the base is disposed of, so that a late Enter or click cannot run `Send`.
    textInput_->onEnter = nullptr;
    sendButton_->onClickFunc = nullptr;
    MyPanelScreen::dispose();
}

}  // namespace torvane
