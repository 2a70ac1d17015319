#include "online/NetworkObject.hpp"

#include "online/MultiplayerUtils.hpp"

namespace torvane {

// The list is public, so owners can replace these defaults.
NetworkObject::NetworkObject() : multiPlayerProps(MultiplayerUtils::base3DProps()) {}

}  // namespace torvane
