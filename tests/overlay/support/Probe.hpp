/*
 * Gives overlay tests a MySprite whose play-state calls can be read back in order. Each override
 * writes its entry to the caller's log, and Play and Stop then go on to MySprite.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "overlay/MySprite.hpp"
#include "platform/display2d/Quad.hpp"

namespace torvane::testing {

// A 2D object with a 100 x 100 quad as its inner component; logs its play-state calls.
class Probe : public MySprite {
public:
    explicit Probe(std::vector<std::string>* log = nullptr, std::string tag = {}, TorvaneEngine* engine = nullptr)
        : MySprite(engine), log_(log), tag_(std::move(tag))
    {
        quad_ = std::make_shared<display2d::Quad>(100, 100);
        display()->addChild(quad_);
    }
    display2d::DisplayObjectPtr component() const override { return quad_; }
    void Play() override
    {
        note("Play");
        MySprite::Play();
    }
    void Stop() override
    {
        // Logged before the throw, so a failing Stop still leaves its entry, though MySprite::Stop
        // is then skipped.
        note("Stop");
        if (throwOnStop) {
            throw std::runtime_error("stop failed");
        }
        MySprite::Stop();
    }
    void redraw() override { note("redraw"); }

    bool throwOnStop = false;

private:
    void note(const std::string& what)
    {
        // The log is borrowed and may be null; a given one must outlive the probe.
        if (log_) {
            log_->push_back(tag_ + "." + what);
        }
    }
    std::vector<std::string>* log_;
    std::string tag_;
    std::shared_ptr<display2d::Quad> quad_;
};

}  // namespace torvane::testing
