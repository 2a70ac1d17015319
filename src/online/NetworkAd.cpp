/*
 * Exposes the ad to scripts as two read-only properties and an unload method, through one table
 * built on first use and shared by every instance.
 */
#include "online/NetworkAd.hpp"

#include "platform/js/ClassTable.hpp"

namespace torvane {

const js::ClassTable& NetworkAd::table()
{
    // The lambda calls unload() virtually, so a subclass's override runs.
    static const js::ClassTable t = js::ClassBuilder<NetworkAd>("NetworkAd")
                                        .readOnly("publisherCode", [](NetworkAd& a) { return a.publisherCode(); })
                                        .readOnly("unloaded", [](NetworkAd& a) { return a.unloaded(); })
                                        .method("unload", [](NetworkAd& a) { a.unload(); })
                                        .build();
    return t;
}

}  // namespace torvane
