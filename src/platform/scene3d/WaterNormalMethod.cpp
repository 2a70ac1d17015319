#include "platform/scene3d/WaterNormalMethod.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace torvane::scene3d {
namespace {

// The normal at (u, v) of a repeating normal map, its blue channel pointing up (+Y).
glm::vec3 normalAt(const Texture& t, float u, float v)
{
    const float fu = u - std::floor(u), fv = v - std::floor(v);
    const int x = std::min(static_cast<int>(fu * t.width()), t.width() - 1);
    const int y = std::min(static_cast<int>(fv * t.height()), t.height() - 1);
    const std::uint8_t* p = t.pixels().data() + (static_cast<std::size_t>(y) * t.width() + x) * 4;
    return {p[0] / 127.5f - 1.0f, p[2] / 127.5f - 1.0f, p[1] / 127.5f - 1.0f};
}

bool usable(const std::shared_ptr<Texture>& t) { return t && t->width() > 0 && t->height() > 0; }

}  // namespace

WaterNormalMethod::WaterNormalMethod(std::shared_ptr<Texture> first, std::shared_ptr<Texture> second)
    : first_(std::move(first)), second_(std::move(second))
{
}

void WaterNormalMethod::setOffset1(const glm::vec2& v)
{
    if (std::isfinite(v.x) && std::isfinite(v.y)) offset1_ = v;
}

void WaterNormalMethod::setOffset2(const glm::vec2& v)
{
    if (std::isfinite(v.x) && std::isfinite(v.y)) offset2_ = v;
}

std::vector<std::uint8_t> WaterNormalMethod::shade(std::uint32_t argb, int side, float gloss, float specular) const
{
    side = std::max(side, 1);
    const glm::vec3 base((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    const auto alpha = static_cast<std::uint8_t>(argb >> 24);
    const glm::vec3 light = glm::normalize(glm::vec3(0.4f, 1.0f, 0.3f));
    const glm::vec3 half = glm::normalize(light + glm::vec3(0, 1, 0));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / side;
        for (int x = 0; x < side; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / side;
            glm::vec3 n(0, 2, 0);
            if (usable(first_)) n += normalAt(*first_, u + offset1_.x, v + offset1_.y) - glm::vec3(0, 1, 0);
            if (usable(second_)) n += normalAt(*second_, u + offset2_.x, v + offset2_.y) - glm::vec3(0, 1, 0);
            n = glm::normalize(n);
            const float diffuse = std::max(glm::dot(n, light), 0.0f);
            const float highlight = specular * std::pow(std::max(glm::dot(n, half), 0.0f), gloss);
            const glm::vec3 c = base * (0.4f + 0.6f * diffuse) + glm::vec3(255.0f * highlight);
            std::uint8_t* p = out.data() + (static_cast<std::size_t>(y) * side + x) * 4;
            for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(std::clamp(c[i], 0.0f, 255.0f));
            p[3] = alpha;
        }
    }
    return out;
}

}  // namespace torvane::scene3d
