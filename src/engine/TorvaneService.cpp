/*
 * Keeps the settings of one remoting object and runs the callbacks that wait on call tokens. The
 * object is built once from the environment's web host, and Configure overwrites it in place.
 * Tokens are independent of it: AddCallback registers handlers on a token, and dispatch later
 * picks them by event kind.
 */
#include "engine/TorvaneService.hpp"

#include <algorithm>
#include <cstdlib>

namespace torvane {

namespace {

std::string environmentWebHost()
{
    const char* host = std::getenv(TorvaneService::kWebHostVariable);
    return host ? host : "";
}

}  // namespace

std::uint64_t TorvaneService::CallToken::addHandler(CallEvent::Kind kind, Handler handler, Once once)
{
    // Ids start at 1 and are not reused within a token, so 0 names no handler.
    const std::uint64_t id = ++nextId_;
    entries_.push_back({kind, id, once, std::move(handler)});
    return id;
}

void TorvaneService::CallToken::removeHandler(std::uint64_t id)
{
    std::erase_if(entries_, [&](const Entry& e) { return e.id == id; });
}

void TorvaneService::CallToken::dispatch(const CallEvent& event)
{
    // Ids first, so that handlers may add or remove handlers while the event is delivered.
    std::vector<std::uint64_t> ids;
    for (const Entry& e : entries_)
        if (e.kind == event.kind) ids.push_back(e.id);
    for (std::uint64_t id : ids) {
        // Looked up afresh for each id, because an earlier handler may have changed the vector and
        // invalidated its iterators.
        const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
        if (it == entries_.end()) continue;
        // The copy outlives the entry, and a one-shot entry is erased before the call so that a
        // nested dispatch cannot run it again.
        Handler handler = it->handler;
        if (it->once == Once::Yes) entries_.erase(it);
        if (handler) handler(event);
    }
}

std::size_t TorvaneService::CallToken::handlerCount(CallEvent::Kind kind) const
{
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.kind == kind; }));
}

std::string TorvaneService::EndpointFor(std::string_view webHost)
{
    std::string base(webHost);
    // "site" and "site/" both give "site/editor/amfphp/index.php"; an empty host gives the
    // relative "editor/amfphp/index.php".
    if (!base.empty() && base.back() != '/') base += '/';
    return base + "editor/" + std::string(kGatewayPath);
}

TorvaneService::RemoteObject TorvaneService::make(std::string_view webHost)
{
    return {std::string(kDestination), EndpointFor(webHost), std::string(kSource), true};
}

TorvaneService::RemoteObject& TorvaneService::GetService()
{
    static RemoteObject service = make(environmentWebHost());
    return service;
}

// References from GetService stay valid, but showBusyCursor returns to true, so a changed cursor
// flag must be set after this call.
void TorvaneService::Configure(std::string_view webHost) { GetService() = make(webHost); }

void TorvaneService::AddCallback(CallToken& token, Handler onSuccess, Handler onFailure)
{
    if (onSuccess) token.addHandler(CallEvent::Kind::Result, std::move(onSuccess), CallToken::Once::Yes);
    if (onFailure) token.addHandler(CallEvent::Kind::Fault, std::move(onFailure), CallToken::Once::Yes);
}

}  // namespace torvane
