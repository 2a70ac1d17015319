/*
 * Builds a game project as XML text from a few counts and flags, and can save it to disk; the same
 * size gives the same text, since nothing random goes in.
 */
#include "e2e/GeneratedGame.hpp"

#include <cmath>
#include <fstream>

namespace torvane::e2e {

std::string GeneratedGame::document(const Size& size)
{
    std::string xml = "<Plintor>\n";
    // Both counters are declared even when no loop or timeout follows, so they start at 0 in a
    // document of any size.
    xml += "<Var var=\"frames\" value=\"0\"/>\n<Var var=\"fired\" value=\"0\"/>\n";
    xml += "<SetCamera fov=\"45\" x=\"0\" y=\"900\" z=\"-2600\" rotationX=\"20\"/>\n";
    if (size.bodies) {
        xml += "<Plane name=\"ground\" width=\"8000\" height=\"8000\" collision=\"1\" static=\"1\"/>\n";
    }
    // Rounding up leaves room for every cube: 10 cubes give a side of 4, with x from -120 to 60
    // and rows at z 0, 60 and 120.
    const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(size.cubes)))));
    for (int i = 0; i < size.cubes; ++i) {
        const int x = (i % side - side / 2) * 60;
        const int z = (i / side) * 60;
        // Mixed edges run from 30 to 49 and repeat after 20 cubes; all stay below the grid step of
        // 60, so neighbours start apart.
        const int edge = size.sameSize ? 40 : 30 + i % 20;
        xml += "<Cube name=\"c" + std::to_string(i) + "\" width=\"" + std::to_string(edge) + "\" height=\"" +
               std::to_string(edge) + "\" depth=\"" + std::to_string(edge) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
               std::to_string(size.bodies ? 100 + (i % 7) * 50 : 20) + "\" z=\"" + std::to_string(z) +
               "\" collision=\"" + (size.bodies ? "1" : "0") + "\" static=\"" + (size.bodies ? "0" : "1") +
               "\" mass=\"1\"/>\n";
    }
    for (int i = 0; i < size.loops; ++i) xml += "<Loop><Increment var=\"frames\" value=\"1\"/></Loop>\n";
    for (int i = 0; i < size.timeouts; ++i) {
        xml += "<TimeOut seconds=\"0.1\"><Increment var=\"fired\" value=\"1\"/></TimeOut>\n";
    }
    xml += "</Plintor>\n";
    return xml;
}

std::filesystem::path GeneratedGame::write(const std::filesystem::path& dir, const Size& size)
{
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "project.xml";
    // The temporary stream closes at the end of this statement, before the path is returned.
    std::ofstream(path, std::ios::binary) << document(size);
    return path;
}

}  // namespace torvane::e2e
