/*
 * Keeps the score rows and mirrors them into a list control. Score messages and the rows of a
 * current-state answer both end in UpdateScore, which finds the row by guid, changes it, sorts and
 * repaints. The multiplayer object reaches the panel through three hooks set at construction, and
 * scripts reach it through the class table. The list is rebuilt from rows_ after a change, so an
 * index means the same row in both.
 */
#include "online/MyPlayersScores.hpp"

#include <algorithm>
#include <cmath>

#include "online/MyMultiPlayer.hpp"
#include "online/NetValues.hpp"
#include "platform/js/Conversions.hpp"
#include "platform/js/Heap.hpp"

namespace torvane {

namespace {

std::string rowText(const std::string& player, std::int32_t score)
{
    return "[" + player + "]: " + std::to_string(score);
}

// A score as numbers and texts carry it: ToNumber, then ToInt32.
std::string scoreText(const codec::AmfValue* value)
{
    // A record without a score counts as 0 and still gets its row.
    if (!value) {
        return "0";
    }
    // The number becomes text because UpdateScore takes text: 12.7 turns into "12" here and is
    // parsed back to 12 there.
    if (value->isNumber()) {
        return std::to_string(js::toInt32(value->asNumber()));
    }
    return value->isString() ? value->asString() : "0";
}

}  // namespace

MyPlayersScores::MyPlayersScores(TorvaneEngine* engine, MyMultiPlayer* multiplayer)
    : MyPanelScreen("Scores", 500, 460, engine)
{
    // Must come before hook(), which asks multiplayer() for the object to hook into.
    useMultiplayer(multiplayer);
    panel().addContent(scoresList_);
    // The base constructor cannot call this class's resized(), so the list gets its first size
    // here.
    resized();
    panel().layout();
    hook();
}

const js::ClassTable& MyPlayersScores::table()
{
    static const js::ClassTable t =
        js::ClassBuilder<MyPlayersScores>("MyPlayersScores", &MyPanelScreen::table())
            .method("getScores",
                    [](MyPlayersScores& p) {
                        js::Heap* heap = js::Heap::current();
                        return heap ? NetValues::toScript(*heap, p.getScores()) : js::Value::null();
                    })
            .method("setScores",
                    [](MyPlayersScores& p, const js::Value& rows) {
                        const codec::AmfValue value = NetValues::fromScript(rows);
                        if (value.isArray()) p.setScores(value.asArray());
                    })
            .method("Refresh", &MyPlayersScores::Refresh)
            .method("RefreshItem",
                    [](MyPlayersScores& p, const js::Value& row) {
                        // The row is found by guid and not by position, so a script may pass a row
                        // whose place has changed since; an unknown guid repaints nothing.
                        const std::string guid = row.get("playerGuid").toString();
                        for (std::size_t i = 0; i < p.rows().size(); ++i) {
                            if (p.rows()[i].playerGuid == guid) p.RefreshItem(i);
                        }
                    })
            .build();
    return t;
}

void MyPlayersScores::hook()
{
    MyMultiPlayer* mp = multiplayer();
    if (!mp) {
        return;
    }
    // The hooks outlive this panel in the multiplayer object: each checks first.
    const auto life = lifeToken();
    // Each hook holds one function, so a panel made later for the same multiplayer object replaces
    // this one. The life token is tested before reachable(), because reachable() already reads the
    // panel.
    mp->onScoreUpdate = [this, life](const codec::AmfObject& message) {
        if (!life.expired() && reachable()) OnScoreUpdate(message);
    };
    mp->getScores = [this, life] { return !life.expired() && reachable() ? getScores() : codec::AmfValue::null(); };
    mp->setScores = [this, life](const codec::AmfArray& rows) {
        if (!life.expired() && reachable()) setScores(rows);
    };
}

// Leaves 20 across and 120 down for the rest of the panel: 500 by 460 gives a list of 480 by 340.
// A panel smaller than those margins gives 0, not a negative size.
void MyPlayersScores::resized() { scoresList_->setSize(std::max(0.0, width() - 20), std::max(0.0, height() - 120)); }

void MyPlayersScores::OnScoreUpdate(const codec::AmfObject& message)
{
    UpdateScore(NetValues::text(message, "fromPlayer"), NetValues::text(message, "fromPlayerGuid"),
                NetValues::text(message, "message"));
}

void MyPlayersScores::UpdateScore(const std::string& player, const std::string& playerGuid, const std::string& score)
{
    if (playerGuid.empty()) {
        return;
    }
    // The guid identifies the row, so two players with the same name keep separate rows and a
    // changed name updates the existing one.
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.playerGuid == playerGuid; });
    // Tested before the conversion below, which would turn this word into a score of 0.
    if (score == "_delete") {
        if (row != rows_.end()) {
            rows_.erase(row);
            Refresh();
        }
        return;
    }
    // At the limit, players who already have a row still update; a new guid is turned away.
    if (row == rows_.end() && rows_.size() >= MyMultiPlayer::maxScoreRows) {
        return;  // a room cannot grow the panel without bound
    }
    // "12.7" gives 12, and values beyond 32 bits wrap, so "4294967297" gives 1.
    const std::int32_t n = js::toInt32(js::toNumber(score));
    // Adding a row may reallocate the vector and invalidate `row`, so the code below uses
    // `target`. After the sort `target` may refer to another player's row and must not be used.
    Row& target = row != rows_.end() ? *row : rows_.emplace_back(Row{player, playerGuid, 0, {}});
    target.player = player;
    target.score = n;
    target.text = rowText(player, n);
    // Stable, so equal scores keep their order: with A at 10 and B at 5, raising B to 10 leaves B
    // behind A.
    std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.score > b.score; });
    Refresh();
}

codec::AmfValue MyPlayersScores::getScores() const
{
    codec::AmfArray list;
    for (const Row& row : rows_) {
        codec::AmfObject record;
        record.set("player", codec::AmfValue(row.player));
        record.set("playerGuid", codec::AmfValue(row.playerGuid));
        record.set("score", codec::AmfValue(row.score));
        record.set("text", codec::AmfValue(row.text));
        list.dense.push_back(codec::AmfValue(std::move(record)));
    }
    return codec::AmfValue(std::move(list));
}

void MyPlayersScores::setScores(const codec::AmfArray& rows)
{
    // Merges into the present rows: a player missing from the answer keeps the old row. The
    // record's text is not read, since UpdateScore builds it from name and score.
    for (const codec::AmfValue& row : rows.dense) {
        if (row.isObject()) {
            const codec::AmfObject& record = row.asObject();
            UpdateScore(NetValues::text(record, "player"), NetValues::text(record, "playerGuid"),
                        scoreText(record.get("score")));
        }
    }
    Refresh();
}

void MyPlayersScores::Refresh()
{
    std::vector<ui::ListItemPtr> items;
    items.reserve(rows_.size());
    for (const Row& row : rows_) {
        items.push_back(std::make_shared<ui::ListItem>(ui::ListItem{row.text, {}}));
    }
    scoresList_->setItems(std::move(items));
}

void MyPlayersScores::RefreshItem(std::size_t index)
{
    if (index < rows_.size()) {
        scoresList_->replaceItemAt(index, std::make_shared<ui::ListItem>(ui::ListItem{rows_[index].text, {}}));
    }
}

}  // namespace torvane
