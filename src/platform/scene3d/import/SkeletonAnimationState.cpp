/*
 * Computes a joint's local transform at a given time from its key frames. The time is first
 * brought into the animation's range, then each part is interpolated on its own and the parts are
 * put together again.
 */
#include "platform/scene3d/import/SkeletonAnimationState.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

namespace torvane::scene3d {

namespace {

// Needs at least one key, sorted by time. Times outside the keys hold the nearest end value, so a
// loop doesn't blend from the last key to the first.
template <typename T, typename Mix>
T interpolate(const std::vector<SkeletonAnimationState::Key<T>>& keys, double t, Mix mix)
{
    if (t <= keys.front().timeMs) return keys.front().value;
    if (t >= keys.back().timeMs) return keys.back().value;
    // Finds the first key later than `t`. The checks above guarantee one, with another before it.
    // With keys at 0 and 40 ms, t = 10 gives f = 0.25.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](double v, const SkeletonAnimationState::Key<T>& k) { return v < k.timeMs; });
    auto prev = next - 1;
    const double span = next->timeMs - prev->timeMs;
    const float f = span > 0 ? static_cast<float>((t - prev->timeMs) / span) : 0.0f;
    return mix(prev->value, next->value, f);
}

}  // namespace

double SkeletonAnimationState::wrap(double timeMs) const
{
    if (durationMs_ <= 0) return 0;
    if (!looping_) return std::clamp(timeMs, 0.0, durationMs_);
    // `fmod` keeps the sign of the time: over 1000 ms, 2300 becomes 300, while -250 stays -250 and
    // is lifted to 750.
    const double t = std::fmod(timeMs, durationMs_);
    return t < 0 ? t + durationMs_ : t;
}

glm::mat4 SkeletonAnimationState::sample(const std::string& joint, double timeMs, const glm::mat4& fallback) const
{
    auto it = tracks_.find(joint);
    if (it == tracks_.end()) return fallback;
    const Track& track = it->second;
    const double t = wrap(timeMs);

    glm::vec3 scale, translation, skew;
    glm::vec4 perspective;
    glm::quat rotation;
    // Splits the fallback so that a part without keys keeps its value; skew and perspective are
    // dropped.
    glm::decompose(fallback, scale, rotation, translation, skew, perspective);

    if (!track.positions.empty())
        translation = interpolate(track.positions, t,
                                  [](const glm::vec3& a, const glm::vec3& b, float f) { return glm::mix(a, b, f); });
    if (!track.rotations.empty())
        rotation = interpolate(track.rotations, t,
                               [](const glm::quat& a, const glm::quat& b, float f) { return glm::slerp(a, b, f); });
    if (!track.scales.empty())
        scale = interpolate(track.scales, t,
                            [](const glm::vec3& a, const glm::vec3& b, float f) { return glm::mix(a, b, f); });
    return glm::translate(glm::mat4(1.0f), translation) * glm::mat4_cast(glm::normalize(rotation)) *
           glm::scale(glm::mat4(1.0f), scale);
}

}  // namespace torvane::scene3d
