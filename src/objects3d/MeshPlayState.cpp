/*
 * Keeps a mesh's script listeners and starts or stops its skeleton animation. A listener is
 * registered once in the list and attached to the mesh's pointer events by Play(), or at once if
 * the game already plays; Pause() detaches it but keeps the registration for the next Play(). A
 * pointer event then arrives in fire(), which calls the script. The wanted animation name, speed
 * and root motion setting live in the mesh, so they can be set before an animator exists.
 */
#include "objects3d/MeshPlayState.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "scene/MeshAnimator.hpp"
#include "objects3d/MyMesh.hpp"

namespace torvane {

const std::map<std::string, scene3d::PointerEventType>& MeshPlayState::eventTypes()
{
    using T = scene3d::PointerEventType;
    static const std::map<std::string, T> types{
        {"Mouse Over", T::MouseOver},     {"Mouse Out", T::MouseOut},     {"Mouse Up", T::MouseUp},
        {"Mouse Down", T::MouseDown},     {"Mouse Move", T::MouseMove},   {"Click", T::Click},
        {"Double Click", T::DoubleClick}, {"Mouse Wheel", T::MouseWheel}, {"Touch End", T::MouseUp},
        {"Touch Begin", T::MouseDown},    {"Touch Move", T::MouseMove},
    };
    return types;
}

void MeshPlayState::Play()
{
    forEachListener(&MeshPlayState::attach, "adding");
    startAnimation();
}

// Leaves the animation running; Stop() is what ends both.
void MeshPlayState::Pause() { forEachListener(&MeshPlayState::detach, "removing"); }

void MeshPlayState::forEachListener(void (MeshPlayState::*step)(Listener&), const char* doing)
{
    for (Listener& listener : eventList_) {
        try {
            (this->*step)(listener);
        } catch (const std::exception& error) {
            spdlog::debug("Error while {} event: {}", doing, error.what());
        }
    }
}

void MeshPlayState::Stop()
{
    Pause();
    StopAnimation();
}

void MeshPlayState::AddEventListener(const std::string& eventType, const js::Value& eventClass, bool repeat)
{
    js::Callable function = js::Callable::member(eventClass, "event");
    // Unknown event names are turned away here, which lets attach() look the type up with at()
    // without a throw.
    if (!function || !eventTypes().contains(eventType)) {
        return;
    }
    for (const Listener& listener : eventList_) {
        // The event type is not compared, so the same function cannot be registered a second time
        // for another event.
        if (listener.function == function) {
            return;
        }
    }
    // Pointer events reach only pickable meshes.
    mesh_.setMouseEnabled(true);
    eventList_.push_back(Listener{std::move(function), eventType, repeat, 0});
    const TorvaneEngine* e = mesh_.engine();
    // A mesh without an engine counts as stopped, and its listener waits for Play().
    const PlayStatus status = e ? e->playStatus() : PlayStatus::Stop;
    if (status == PlayStatus::Play || status == PlayStatus::Running) {
        attach(eventList_.back());
    }
}

void MeshPlayState::attach(Listener& listener)
{
    // An id of 0 means not attached. This check keeps a repeated Play() from attaching a listener
    // twice, which would call the script twice per event.
    if (listener.attached != 0) {
        return;
    }
    const scene3d::PointerEventType type = eventTypes().at(listener.eventType);
    // The listener lives in this object's mesh, which holds this object.
    listener.attached = mesh_.addPointerListener(
        type, [this, function = listener.function](const scene3d::PointerEvent&) { fire(function); });
}

void MeshPlayState::detach(Listener& listener)
{
    if (listener.attached != 0) {
        mesh_.removePointerListener(listener.attached);
        listener.attached = 0;
    }
}

void MeshPlayState::fire(const js::Callable& function)
{
    // Looked up by function rather than by position, because erasing entries shifts the list.
    auto it =
        std::find_if(eventList_.begin(), eventList_.end(), [&](const Listener& l) { return l.function == function; });
    if (it != eventList_.end() && !it->repeat) {
        // Gone before the call, so a listener that throws still fires only once.
        detach(*it);
        eventList_.erase(it);
    }
    if (function) {
        function();
    }
}

// ---------------------------------------------------------------- animation

void MeshPlayState::setPlayAnimation(const std::string& name)
{
    const auto& animator = mesh_.meshAnimator();
    mesh_.isDirty = true;
    if (!mesh_.engineRunning()) {
        return;
    }
    // Already playing what was asked for, or a longer name that holds it ("run" in "run_fast").
    if (mesh_.animationName.find(name) != std::string::npos) {
        // An empty name also ends here, since it is found in every string.
        return;
    }
    mesh_.animationName = name;
    if (animator) {
        // The first state whose name holds the request wins: with "walk" and "run_fast", asking
        // for "run" stores "run_fast". With no match the plain name stays, and
        // OnLoadAnimationComplete() tries it again when a state arrives.
        for (const std::string& state : animator->stateNames()) {
            if (state.find(name) != std::string::npos) {
                mesh_.animationName = state;
                break;
            }
        }
    }
    startAnimation();
}

void MeshPlayState::OnLoadAnimationComplete(const std::shared_ptr<scene3d::SkeletonAnimationState>& state)
{
    const auto& animator = mesh_.meshAnimator();
    if (!animator || !state) {
        return;
    }
    animator->addState(state);
    if (!mesh_.animationName.empty()) {
        // The stored name is emptied first; otherwise setPlayAnimation() would find the request in
        // it, take it as already playing and return.
        const std::string name = std::exchange(mesh_.animationName, std::string());
        setPlayAnimation(name);
    }
}

void MeshPlayState::startAnimation()
{
    const auto& animator = mesh_.meshAnimator();
    if (!animator || mesh_.animationName.empty() || !animator->hasState(mesh_.animationName)) {
        return;
    }
    // Root motion and speed are handed over at every start, so values set while there was no
    // animator take effect here.
    animator->setRootMotion(mesh_.updateAnimatonPosition);
    animator->setPlaybackSpeed(mesh_.animationSpeed);
    animator->play(mesh_.animationName);
}

void MeshPlayState::setAnimationSpeed(double speed)
{
    const auto& animator = mesh_.meshAnimator();
    mesh_.isDirty = true;
    if (!std::isfinite(speed)) {
        return;
    }
    mesh_.animationSpeed = speed;
    if (animator) {
        animator->setPlaybackSpeed(speed);
    }
}

void MeshPlayState::StopAnimation()
{
    const auto& animator = mesh_.meshAnimator();
    mesh_.isDirty = true;
    if (animator) {
        animator->stop();
    }
}

}  // namespace torvane
