#include "platform/display2d/TouchProcessor.hpp"

#include <algorithm>
#include <exception>
#include <set>

#include <glm/mat3x3.hpp>

#include "platform/display2d/Sprite.hpp"
#include "platform/display2d/TouchEvent.hpp"

namespace torvane::display2d {

void TouchProcessor::enqueue(std::int64_t id, TouchPhase phase, double x, double y)
{
    if (queue_.size() >= kMaxQueued) {
        // Keep the latest; a lost move is harmless, and begins and ends are re-matched by id.
        queue_.pop_front();
    }
    queue_.push_back({id, phase, x, y});
}

void TouchProcessor::cancel()
{
    queue_.clear();
    touches_.clear();
}

void TouchProcessor::advance()
{
    // A listener may enqueue or cancel; take the queue as it is now.
    std::deque<Change> now;
    now.swap(queue_);
    // A listener that throws costs only its own change: the rest are still dispatched, and the
    // first error then reaches the caller.
    std::exception_ptr first;
    for (const Change& change : now) {
        try {
            process(change);
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

Touch* TouchProcessor::find(std::int64_t id)
{
    auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
    return it == touches_.end() ? nullptr : &*it;
}

std::shared_ptr<DisplayObject> TouchProcessor::hit(double x, double y) const
{
    const glm::dvec3 local = glm::inverse(root_.transformationMatrix()) * glm::dvec3(x, y, 1.0);
    return root_.hitTest({local.x, local.y});
}

void TouchProcessor::process(const Change& change)
{
    for (Touch& t : touches_) {
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) {
            t.phase = TouchPhase::Stationary;
        }
    }
    std::vector<std::shared_ptr<DisplayObject>> targets;
    Touch* touch = find(change.id);
    switch (change.phase) {
    case TouchPhase::Began: {
        std::shared_ptr<DisplayObject> previousHover;
        if (touch && touch->phase == TouchPhase::Hover) {
            previousHover = touch->target.lock();
        }
        if (!touch) {
            touches_.push_back({change.id, TouchPhase::Began, change.x, change.y, {}});
            touch = &touches_.back();
        }
        touch->phase = TouchPhase::Began;
        touch->globalX = change.x;
        touch->globalY = change.y;
        touch->target = hit(change.x, change.y);
        if (previousHover) {
            targets.push_back(previousHover);  // it hears the hover end
        }
        break;
    }
    case TouchPhase::Moved:
    case TouchPhase::Ended:
        if (!touch || touch->phase == TouchPhase::Hover) {
            return;  // began before we listened, or a stray end
        }
        touch->phase = change.phase;
        touch->globalX = change.x;
        touch->globalY = change.y;
        break;
    case TouchPhase::Hover: {
        if (touch && touch->phase != TouchPhase::Hover) {
            return;  // a button is down: that is a move, not a hover
        }
        std::shared_ptr<DisplayObject> previous = touch ? touch->target.lock() : nullptr;
        if (!touch) {
            touches_.push_back({change.id, TouchPhase::Hover, change.x, change.y, {}});
            touch = &touches_.back();
        }
        touch->globalX = change.x;
        touch->globalY = change.y;
        auto now = hit(change.x, change.y);
        touch->target = now;
        if (previous && previous != now) {
            targets.push_back(previous);
        }
        break;
    }
    case TouchPhase::Stationary: return;
    }
    if (auto target = touch->target.lock()) {
        targets.insert(targets.begin(), target);
    }

    TouchEvent event(touches_);
    std::set<const DisplayObject*> reached;
    std::exception_ptr error;
    try {
        for (const auto& target : targets) {
            // The chain is held by owners, so an object a listener removes lives to the end.
            std::vector<std::shared_ptr<DisplayObject>> chain;
            for (DisplayObject* p = target.get(); p; p = p->parent()) {
                chain.push_back(p->shared_from_this());
            }
            event.stopped_ = false;
            for (const auto& node : chain) {
                if (!reached.insert(node.get()).second) {
                    continue;
                }
                event.current_ = node.get();
                node->dispatchTouch(event);
                if (event.stopped()) {
                    break;
                }
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    if (error) {
        std::rethrow_exception(error);
    }
}

}  // namespace torvane::display2d
