#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// The player's one remoting object for the editor's web service. The player configures it
// and switches its busy cursor off at start; nothing in the player calls it, so there is no
// network code here, only the configuration and the call-token callback registry.
class TorvaneService {
public:
    static constexpr std::string_view kDestination = "amfphp";
    static constexpr std::string_view kSource = "TorvaneService";
    static constexpr std::string_view kGatewayPath = "amfphp/index.php";
    // Environment variable read for the web host when none was configured.
    static constexpr const char* kWebHostVariable = "TORVANE_WEB_HOST";

    struct RemoteObject {
        std::string destination;
        std::string endpoint;
        std::string source;
        bool showBusyCursor = true;
    };

    struct CallEvent {
        enum class Kind { Result, Fault };
        Kind kind = Kind::Result;
        std::any payload;  // the call's result, or its fault
    };
    using Handler = std::function<void(const CallEvent&)>;

    // What a remote call hands back: the result or fault event arrives on it later.
    class CallToken {
    public:
        enum class Once { No, Yes };
        // Gives an id for removeHandler. A Once handler is removed just before it runs.
        std::uint64_t addHandler(CallEvent::Kind kind, Handler handler, Once once = Once::No);
        void removeHandler(std::uint64_t id);
        // Runs the handlers of the event's kind that were present when it arrived and are
        // still present when their turn comes.
        void dispatch(const CallEvent& event);
        std::size_t handlerCount(CallEvent::Kind kind) const;

    private:
        struct Entry {
            CallEvent::Kind kind;
            std::uint64_t id;
            Once once;
            Handler handler;
        };
        std::vector<Entry> entries_;
        std::uint64_t nextId_ = 0;
    };

    // The remoting object, made on first use from the configured web host.
    static RemoteObject& GetService();
    static bool showBusyCursor() { return GetService().showBusyCursor; }
    static void setShowBusyCursor(bool show) { GetService().showBusyCursor = show; }

    // Sets the web host (a deployment setting) and remakes the remoting object from it.
    static void Configure(std::string_view webHost);
    // The web host's "editor/" path followed by the gateway path.
    static std::string EndpointFor(std::string_view webHost);

    // One-shot handlers: each given callback runs once on its event and is then removed.
    // The other handler stays until its own event, as a token gets one or the other.
    static void AddCallback(CallToken& token, Handler onSuccess, Handler onFailure = {});

private:
    static RemoteObject make(std::string_view webHost);
};

}  // namespace torvane
