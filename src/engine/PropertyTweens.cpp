/*
 * Moves a numeric property of a game object from its present value to an end value over time, and
 * remembers which tween drives which property. Starting a tween on a property that already has one
 * replaces it. When a tween completes, its entry is dropped first, and then either the way back
 * starts or the caller is told. Records are keyed by object address, with a weak pointer that
 * shows whether the address still means the same object.
 */
#include "engine/PropertyTweens.hpp"

#include "engine/Transitions.hpp"

namespace torvane {

void PropertyTweens::PlayAnimation(const GameObjectPtr& target, const std::string& property, double endValue,
                                   const std::string& transition, double seconds, int repeatCount,
                                   std::function<void()> onComplete, bool goBack)
{
    if (!target || !target->hasProperty(property)) {
        return;
    }
    const GameObject* key = target.get();
    Record& record = records_[key];
    // A record just made by the lookup above has an empty weak pointer, which also counts as
    // expired, so its target is filled in here too.
    if (record.target.expired()) {
        // A new object may reuse a released one's address; its old tweens are not its own.
        for (const auto& entry : record.tweens) {
            clock_.remove(entry.second);
        }
        record.tweens.clear();
        record.target = target;
    }
    if (auto old = record.tweens.find(property); old != record.tweens.end()) {
        // The replaced tween stops where it is; its animate object is never told.
        clock_.remove(old->second);
        record.tweens.erase(old);
    }

    const double startValue = target->getNumber(property);
    // The tween holds its target: a script object lives as long as something refers to it.
    auto apply = [target, property, startValue, endValue](double progress) {
        // From 10 to 30, a progress of 0.25 sets 15.
        target->setNumber(property, startValue + (endValue - startValue) * progress);
    };
    std::weak_ptr<GameObject> weak = target;
    // The completion needs the id that add() returns only later, so both share this cell.
    auto id = std::make_shared<TweenClock::TweenId>(0);
    auto complete = [this, weak, key, property, startValue, transition, seconds, repeatCount,
                     onComplete = std::move(onComplete), goBack, id]() mutable {
        finished(key, property, *id);
        auto object = weak.lock();
        if (!object) {
            return;
        }
        if (goBack) {
            // Passing false for `goBack` makes the second leg end in `onComplete` instead of
            // turning round again.
            PlayAnimation(object, property, startValue, transition, seconds, repeatCount, std::move(onComplete), false);
        } else if (onComplete) {
            onComplete();
        }
    };
    *id = clock_.add(seconds, Transitions::find(transition), repeatCount, std::move(apply), std::move(complete));
    record.tweens[property] = *id;
}

void PropertyTweens::finished(const GameObject* key, const std::string& property, TweenClock::TweenId id)
{
    auto it = records_.find(key);
    if (it == records_.end()) {
        return;
    }
    auto entry = it->second.tweens.find(property);
    // The id must match, so a late completion cannot erase the entry of a newer tween on the same
    // property.
    if (entry != it->second.tweens.end() && entry->second == id) {
        it->second.tweens.erase(entry);
    }
    if (it->second.tweens.empty()) {
        records_.erase(it);
    }
}

bool PropertyTweens::isAnimating(const GameObject& target, const std::string& property) const
{
    auto it = records_.find(&target);
    return it != records_.end() && !it->second.target.expired() && it->second.tweens.contains(property);
}

}  // namespace torvane
