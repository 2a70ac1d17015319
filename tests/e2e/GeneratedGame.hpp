#pragma once

#include <filesystem>
#include <string>

namespace torvane::e2e {

// Project documents of a chosen size, for the tests and benchmarks that grow a game: every
// command a direct child of the root, so the whole game is one block of the program.
class GeneratedGame {
public:
    struct Size {
        int cubes = 0;        // named "c0", "c1" ... on a grid in front of the camera
        int loops = 0;        // each adds 1 to `main.frames` once a frame
        int timeouts = 0;     // each adds 1 to `main.fired` after a tenth of a second
        bool bodies = false;  // the cubes fall on a plane under dynamic bodies
        // Every cube is one geometry; with false each has sides of its own.
        bool sameSize = true;
    };

    static std::string document(const Size& size);
    // Writes `dir`/project.xml and answers its path.
    static std::filesystem::path write(const std::filesystem::path& dir, const Size& size);
};

}  // namespace torvane::e2e
