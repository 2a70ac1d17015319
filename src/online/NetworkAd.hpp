#pragma once

#include <functional>
#include <string>

#include "online/AdComponent.hpp"

namespace torvane {

// An ad network's in-game ad, made for a publisher code. The network reports the load through
// the two callbacks given at creation.
class NetworkAd : public AdComponent {
public:
    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    NetworkAd(std::string publisherCode, std::function<void()> onLoadComplete, std::function<void()> onLoadError)
        : publisherCode_(std::move(publisherCode)), onLoadComplete_(std::move(onLoadComplete)),
          onLoadError_(std::move(onLoadError))
    {}

    Kind kind() const override { return Kind::Network; }
    const std::string& publisherCode() const { return publisherCode_; }
    bool unloaded() const { return unloaded_; }
    virtual void unload() { unloaded_ = true; }

    // The network's answers.
    void loadComplete() const
    {
        if (onLoadComplete_) onLoadComplete_();
    }
    void loadError() const
    {
        if (onLoadError_) onLoadError_();
    }

private:
    std::string publisherCode_;
    std::function<void()> onLoadComplete_;
    std::function<void()> onLoadError_;
    bool unloaded_ = false;
};

}  // namespace torvane
