#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/AssetCache.hpp"
#include "engine/TorvaneEngine.hpp"

namespace torvane::testing {

struct BoxPart {
    std::string name;
    glm::vec3 centre{0.0f};
    glm::vec3 size{100.0f};
};

// An OBJ file with one object per box, each box with its own eight corners.
inline std::string objBoxes(const std::vector<BoxPart>& parts)
{
    std::string out;
    int base = 1;
    for (const BoxPart& p : parts) {
        out += "o " + p.name + "\n";
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 h = p.size * 0.5f;
            const glm::vec3 v = p.centre + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
            out += "v " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + "\n";
        }
        static constexpr int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                            {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            out += "f " + std::to_string(base + f[0]) + " " + std::to_string(base + f[1]) + " " +
                   std::to_string(base + f[2]) + " " + std::to_string(base + f[3]) + "\n";
        }
        base += 8;
    }
    return out;
}

// The file is served from the engine's in-memory asset cache under "models/" + name.
inline void serveModel(TorvaneEngine& engine, const std::string& name, const std::string& text)
{
    engine.assetCache().SetAssetsCache({{"models/" + name, std::vector<std::uint8_t>(text.begin(), text.end())}});
}

}  // namespace torvane::testing
