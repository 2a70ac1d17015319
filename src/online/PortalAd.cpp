/*
 * Publishes the portal ad to scripts through one table built on first use. Size, type and removed
 * state are read-only there; the setters stay with C++ code, and removeAd is the only action
 * offered.
 */
#include "online/PortalAd.hpp"

#include "platform/js/ClassTable.hpp"

namespace torvane {

const js::ClassTable& PortalAd::table()
{
    static const js::ClassTable t = js::ClassBuilder<PortalAd>("PortalAd")
                                        .readOnly("width", &PortalAd::width)
                                        .readOnly("height", &PortalAd::height)
                                        .readOnly("adType", [](PortalAd& a) { return a.adType(); })
                                        .readOnly("adRemoved", &PortalAd::adRemoved)
                                        .method("removeAd", [](PortalAd& a) { a.removeAd(); })
                                        .build();
    return t;
}

}  // namespace torvane
