#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/GameObject.hpp"
#include "engine/TweenClock.hpp"

namespace torvane {

// `animationList`: at most one tween per target and property, driving the property through
// the target's setter on the engine's tween clock.
class PropertyTweens {
public:
    explicit PropertyTweens(TweenClock& clock) : clock_(clock) {}

    // `onComplete` is the animate object's completion; with `goBack` it is told once, after the
    // way back to the start value.
    void PlayAnimation(const GameObjectPtr& target, const std::string& property, double endValue,
                       const std::string& transition, double seconds, int repeatCount, std::function<void()> onComplete,
                       bool goBack = false);

    // Forgets every record; the tweens themselves end when the clock is purged.
    void clear() { records_.clear(); }
    bool isAnimating(const GameObject& target, const std::string& property) const;

private:
    struct Record {
        std::weak_ptr<GameObject> target;
        std::map<std::string, TweenClock::TweenId> tweens;
    };

    void finished(const GameObject* key, const std::string& property, TweenClock::TweenId id);

    TweenClock& clock_;
    std::map<const GameObject*, Record> records_;
};

}  // namespace torvane
