/*
 * Asks for a nick name and, if wanted, a room, then reports the choice through `onJoin` or
 * `onCancelJoin`. The constructor builds the rows and starts a timer that fills the room list from
 * `roomList`, so the owner can set these callbacks after construction but before `Open`. Join and
 * cancel both stop the timer, call their handler and then close the dialog, even when the handler
 * throws.
 */
#include "online/MyLoginDialog.hpp"

#include <algorithm>
#include <cctype>

#include "engine/TorvaneEngine.hpp"
#include "overlay/MyButton.hpp"

namespace torvane {

namespace {

// `all_of` is true for an empty range, so an untouched input cannot be joined with.
bool blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

constexpr double kRowGap = 10;
constexpr double kLabelWidth = 150;
constexpr double kInputWidth = 400;

}  // namespace

MyLoginDialog::MyLoginDialog(const std::string& userName, TorvaneEngine* engine, bool rooms) : MyDialog(engine)
{
    setTitle("Join Server");
    okButton().setLabel("Join");
    panel().setSize(kWidth, kHeight);

    const std::string caption = userName.empty() ? "Nick Name" : "User Name";
    label_ = makeLabel(caption, kLabelWidth);
    input_->setSize(kInputWidth, input_->inputHeight());
    input_->setMaxChars(kMaxChars);
    input_->setPrompt(caption);
    // A name given by the caller is fixed: it is shown but cannot be edited.
    if (!userName.empty()) {
        input_->setText(userName);
        input_->setIsEditable(false);
    }
    input_->onEnter = [this] { OnOk(); };
    addContent(makeRow(label_, input_, input_->inputHeight()));

    if (rooms) {
        rooms_ = std::make_shared<ui::List>();
        // Room for three rows with one unit more for each: rows 40 high give 123.
        rooms_->setSize(kInputWidth, 3 * (rooms_->rowHeight() + 1));
        addContent(makeRow(makeLabel("Room", kLabelWidth), rooms_, rooms_->listHeight()));
    }

    connecting_ = makeLabel("Connecting...", 200);
    connecting_->setVisible(false);
    addContent(connecting_);

    if (rooms_) {
        scheduleRooms();
    }
}

MyLoginDialog::~MyLoginDialog()
{
    // The timer and the input's callback both refer to this object, so both are cut here.
    stopRooms();
    input_->onEnter = nullptr;
}

const js::ClassTable& MyLoginDialog::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyLoginDialog>("MyLoginDialog", &MyDialog::table()).build();
    return t;
}

std::shared_ptr<display2d::TextField> MyLoginDialog::makeLabel(const std::string& text, double width)
{
    const ui::Theme& theme = ui::Theme::mobile();
    // The box is higher than the font to leave room for the line: size 20 gives 26.
    auto label = std::make_shared<display2d::TextField>(width, theme.fontSize * 1.3, text);
    label->setFontName(theme.fontName);
    label->setFontSize(theme.fontSize);
    label->setColour(theme.textColour);
    label->setWordWrap(false);
    label->setTouchable(false);
    return label;
}

std::shared_ptr<display2d::Sprite> MyLoginDialog::makeRow(const std::shared_ptr<display2d::TextField>& label,
                                                          const display2d::DisplayObjectPtr& control,
                                                          double controlHeight)
{
    // Label then control, centred on one line.
    auto row = std::make_shared<display2d::Sprite>();
    // The taller part sets the row height. A label 40 high beside a control 60 high sits at y 10,
    // the control at y 0.
    const double height = std::max(controlHeight, label->boxHeight());
    label->setPosition(0, (height - label->boxHeight()) / 2);
    control->setPosition(label->boxWidth() + kRowGap, (height - controlHeight) / 2);
    row->addChild(label);
    row->addChild(control);
    return row;
}

void MyLoginDialog::RefreshRooms()
{
    if (!rooms_ || !roomList) {
        return;
    }
    std::vector<ui::ListItemPtr> items;
    for (std::string& room : roomList()) {
        items.push_back(std::make_shared<ui::ListItem>(ui::ListItem{std::move(room), {}}));
    }
    rooms_->setItems(std::move(items));
    rooms_->setSelectedIndex(rooms_->items().empty() ? -1 : 0);
}

// Arms a timer that fires once and then arms the next, so the first refresh comes one full
// interval after construction. Without an engine there is no stage to time it and the list is not
// refreshed.
void MyLoginDialog::scheduleRooms()
{
    if (!engine()) {
        return;
    }
    roomsTimer_ = engine()->stage().setTimeout(kRoomsRefreshMs, [this, life = lifeToken()] {
        if (life.expired()) {
            return;
        }
        // This id is spent; zero means no timer is waiting, so `stopRooms` will not cancel it.
        roomsTimer_ = 0;
        RefreshRooms();
        scheduleRooms();
    });
}

void MyLoginDialog::stopRooms()
{
    if (roomsTimer_ != 0 && engine()) {
        engine()->stage().cancelTimeout(roomsTimer_);
    }
    roomsTimer_ = 0;
}

void MyLoginDialog::OnOk()
{
    if (closed()) {
        return;
    }
    const std::string name = input_->text();
    if (blank(name)) {
        return;
    }
    // A handler may drop the last outside reference to the dialog; this one keeps it alive until
    // `Close` has run.
    const auto keep = weak_from_this().lock();
    stopRooms();
    setEnabled(false);
    connecting_->setVisible(true);
    // Stays unset when the dialog has no room list or nothing is selected, so the handler can tell
    // no choice from a named room.
    std::optional<std::string> room;
    if (rooms_) {
        if (const ui::ListItemPtr chosen = rooms_->selectedItem()) {
            room = chosen->text;
        }
    }
    // Unlike a plain dialog, the name goes on before the dialog closes.
    try {
        // The handler is copied before the call, so replacing `onJoin` while it runs does not
        // destroy the function being executed.
        if (const auto handler = onJoin) {
            handler(name, room);
        }
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

void MyLoginDialog::OnCancel()
{
    if (closed()) {
        return;
    }
    const auto keep = weak_from_this().lock();
    stopRooms();
    try {
        // Same order as in `OnOk`: the handler runs first, and an exception still closes the
        // dialog before it goes on to the caller.
        if (const auto handler = onCancelJoin) {
            handler();
        }
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

void MyLoginDialog::dispose()
{
    // Stopping the timer needs `engine()`, so it comes before the base is disposed of.
    stopRooms();
    MyDialog::dispose();
}

}  // namespace torvane
