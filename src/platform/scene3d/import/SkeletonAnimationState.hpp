#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace torvane::scene3d {

// One animation of a skeleton: key frames per joint name, in milliseconds, looping. Joints are
// found by name when it plays, so an animation file fits any skeleton with the same joints.
class SkeletonAnimationState {
public:
    template <typename T>
    struct Key {
        double timeMs;
        T value;
    };
    struct Track {
        std::vector<Key<glm::vec3>> positions;
        std::vector<Key<glm::quat>> rotations;
        std::vector<Key<glm::vec3>> scales;
    };

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    double durationMs() const { return durationMs_; }
    void setDurationMs(double ms) { durationMs_ = ms > 0 ? ms : 0; }
    bool looping() const { return looping_; }
    void setLooping(bool on) { looping_ = on; }

    std::map<std::string, Track>& tracks() { return tracks_; }
    const std::map<std::string, Track>& tracks() const { return tracks_; }

    // The joint's local transform at `timeMs`, or `fallback` for a joint without a track (and
    // for each part the track lacks).
    glm::mat4 sample(const std::string& joint, double timeMs, const glm::mat4& fallback) const;

    std::shared_ptr<SkeletonAnimationState> clone() const { return std::make_shared<SkeletonAnimationState>(*this); }

private:
    double wrap(double timeMs) const;

    std::string name_;
    double durationMs_ = 0;
    bool looping_ = true;
    std::map<std::string, Track> tracks_;
};

}  // namespace torvane::scene3d
