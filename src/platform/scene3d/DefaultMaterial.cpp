#include "platform/scene3d/DefaultMaterial.hpp"

namespace torvane::scene3d {

// Both live to the very end of the process on purpose: destroying them at exit would release GPU
// names after the GL context is gone.
std::shared_ptr<Texture> DefaultMaterial::texture()
{
    static const auto* shared = new std::shared_ptr<Texture>([] {
        constexpr int side = 8;
        std::vector<std::uint8_t> rgba(side * side * 4);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const std::uint8_t v = ((x + y) & 1) ? 0xFF : 0xBB;
                std::uint8_t* p = &rgba[static_cast<std::size_t>((y * side + x) * 4)];
                p[0] = p[1] = p[2] = v;
                p[3] = 0xFF;
            }
        return Texture::create(side, side, std::move(rgba));
    }());
    return *shared;
}

std::shared_ptr<TextureMaterial> DefaultMaterial::material()
{
    static const auto* shared = new std::shared_ptr<TextureMaterial>([] {
        auto m = std::make_shared<TextureMaterial>(texture(), /*smooth=*/false, /*repeat=*/true, /*mipmap=*/false);
        m->setName("defaultMaterial");
        return m;
    }());
    return *shared;
}

}  // namespace torvane::scene3d
