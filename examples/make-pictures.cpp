// example-pictures EXAMPLES_DIR: draws the sample games' pictures with the player's own raster
// layer and writes them as PNG into each game's "textures" folder. The PNGs are committed; run
// this again after changing a drawing.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/raster/Picture.hpp"
#include "platform/raster/PictureCodec.hpp"

namespace {

using torvane::raster::Picture;
using torvane::raster::Rgba;

// Two-colour checks: cheap to draw, and a wrong UV or a missing texture is plain to see.
Picture checks(int size, int cell, Rgba a, Rgba b) {
    Picture picture(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) picture.setPixel(x, y, ((x / cell + y / cell) % 2) ? b : a);
    return picture;
}

// A crate: planks with a dark border and a diagonal brace.
Picture crate(int size) {
    const Rgba wood{196, 140, 74, 255}, dark{110, 70, 30, 255};
    Picture picture(size, size, wood);
    const int border = size / 10;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool edge = x < border || y < border || x >= size - border || y >= size - border;
            const bool brace = std::abs(x - y) < border / 2 + 1;
            const bool seam = (y % (size / 4)) == 0;
            if (edge || brace || seam) picture.setPixel(x, y, dark);
        }
    return picture;
}

Picture disc(int size, Rgba colour, Rgba background) {
    Picture picture(size, size, background);
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            if (dx * dx + dy * dy <= r * r) {
                // A light spot up left so the marble reads as round.
                const double lx = dx + r / 3, ly = dy + r / 3;
                const double shine = std::max(0.0, 1.0 - (lx * lx + ly * ly) / (r * r));
                auto lift = [shine](std::uint8_t c) { return static_cast<std::uint8_t>(c + (255 - c) * shine * 0.7); };
                picture.setPixel(x, y, Rgba{lift(colour.r), lift(colour.g), lift(colour.b), 255});
            }
        }
    return picture;
}

bool write(const std::filesystem::path& path, const Picture& picture) {
    const auto png = torvane::raster::PictureCodec::encodePng(picture);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "example-pictures: cannot write %s\n", path.string().c_str());
        return false;
    }
    std::printf("wrote %s\n", path.string().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: example-pictures EXAMPLES_DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const Rgba grassLight{96, 168, 72, 255}, grassDark{72, 136, 56, 255};
    bool ok = true;
    ok &= write(root / "hello-cube/textures/crate.png", crate(64));
    ok &= write(root / "hello-cube/textures/grass.png", checks(64, 16, grassLight, grassDark));
    ok &= write(root / "marbles/textures/floor.png", checks(64, 8, Rgba{220, 220, 228, 255}, Rgba{150, 150, 170, 255}));
    ok &= write(root / "marbles/textures/marble.png", disc(64, Rgba{40, 90, 200, 255}, Rgba{40, 90, 200, 255}));
    ok &= write(root / "marbles/textures/goal.png", checks(32, 8, Rgba{240, 200, 40, 255}, Rgba{40, 40, 40, 255}));
    return ok ? 0 : 1;
}
