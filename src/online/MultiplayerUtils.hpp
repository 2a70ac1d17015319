#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/NetworkObject.hpp"
#include "platform/codec/AmfValue.hpp"

namespace torvane {

// Turns a networked object into its state record, decides whether the record goes out, and
// applies a record another player sent. A received record is outside input: it writes only
// the object's own network properties, each checked against the type the member holds.
class MultiplayerUtils {
public:
    static constexpr std::size_t maxTextLength = 256;

    static const std::vector<std::string>& constProps();
    static const std::vector<std::string>& base3DProps();

    using Text = std::function<std::string()>;
    MultiplayerUtils(Text ownPlayerGuid = {}, Text ownPlayerName = {});

    codec::AmfObject Get3DObjProps(NetworkObject& object, const std::vector<std::string>& keys) const;
    // The changed keys with the constant ones, or none when nothing but constant keys changed.
    static std::optional<codec::AmfObject> GetDeltaProps(const codec::AmfObject& now,
                                                         const std::optional<codec::AmfObject>& old);
    std::optional<codec::AmfObject> getObjForMultiPlayer(NetworkObject& object, bool full = false) const;
    bool shouldGetObjForMultiplayer(NetworkObject& object) const;
    void setObjForMultiPlayer(NetworkObject& object, const codec::AmfObject& state, bool force = false) const;
    void SetProps(NetworkObject& object, const codec::AmfObject& state, bool force = false) const;

    static bool isConstProp(std::string_view key);
    // A member as text, "" for null or a member the object lacks.
    static std::string textOf(NetworkObject& object, std::string_view key);
    static bool flagOf(NetworkObject& object, std::string_view key);

private:
    std::string ownGuid() const { return ownPlayerGuid_ ? ownPlayerGuid_() : std::string(); }
    std::string ownName() const { return ownPlayerName_ ? ownPlayerName_() : std::string(); }
    // Writes one received value when the member takes values of its type; false otherwise.
    static bool writeChecked(NetworkObject& object, const std::string& key, const codec::AmfValue& value);

    Text ownPlayerGuid_;
    Text ownPlayerName_;
};

}  // namespace torvane
