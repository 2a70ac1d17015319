#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "online/MyPanelScreen.hpp"
#include "platform/codec/AmfValue.hpp"
#include "platform/ui/List.hpp"

namespace torvane {

// The score panel: one row per player over the message subject "_score", highest score
// first. Constructing one makes it the multiplayer object's score hook and the source of the
// rows a joining player receives.
class MyPlayersScores : public MyPanelScreen {
public:
    struct Row {
        std::string player;
        std::string playerGuid;
        std::int32_t score = 0;
        std::string text;
    };

    explicit MyPlayersScores(TorvaneEngine* engine = nullptr, MyMultiPlayer* multiplayer = nullptr);

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    ui::List& scoresList() const { return *scoresList_; }
    const std::vector<Row>& rows() const { return rows_; }

    // The score hook.
    void OnScoreUpdate(const codec::AmfObject& message);
    // A player's score, or "_delete" to drop the player's row; an empty guid does nothing and
    // a text that is no number scores 0.
    void UpdateScore(const std::string& player, const std::string& playerGuid, const std::string& score);
    // The rows as records {player, playerGuid, score, text}.
    codec::AmfValue getScores() const;
    // The rows of a current-state answer.
    void setScores(const codec::AmfArray& rows);
    void Refresh();
    void RefreshItem(std::size_t index);

protected:
    void resized() override;

private:
    void hook();

    std::shared_ptr<ui::List> scoresList_ = std::make_shared<ui::List>();
    std::vector<Row> rows_;
};

}  // namespace torvane
