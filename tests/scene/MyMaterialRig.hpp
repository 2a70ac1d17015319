#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/FactoryTable.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/support/EngineHarness.hpp"
#include "objects3d/PrimitiveFactories.hpp"
#include "platform/js/Heap.hpp"
#include "platform/raster/PictureCodec.hpp"
#include "platform/scene3d/OffscreenSurface.hpp"
#include "scene/EnvironmentFactories.hpp"
#include "scene/LightFactories.hpp"
#include "scene/MyMaterial.hpp"
#include "scene/MyMaterialFactories.hpp"

namespace torvane::testing {

// An engine whose factories make the real materials, lights and primitives, a script heap
// with the engine global and a game folder of the test's own making. Time is the fake stage's
// manual clock.
struct MaterialRig {
    MaterialRig()
        : root(std::filesystem::temp_directory_path() /
               ("materials-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        auto table = std::make_unique<FactoryTable>();
        PrimitiveFactories::addTo(*table);
        MyMaterialFactories::addTo(*table);
        LightFactories::addTo(*table);
        EnvironmentFactories::addTo(*table);
        h.engine->services().factory = std::move(table);
        std::filesystem::create_directories(root / "textures");
        h.engine->SetAssetRoot(root);
        TorvaneEngine::installGlobals(heap);
        heap.evaluate("var engine = TorvaneEngine.GetEngine();");
    }
    ~MaterialRig() { std::filesystem::remove_all(root); }

    js::Value run(const std::string& code) { return heap.evaluate(code); }

    std::shared_ptr<MyMaterial> material(const std::string& name) const
    {
        return std::dynamic_pointer_cast<MyMaterial>(h.engine->GetMaterialByName(name));
    }

    void writePicture(const std::string& name, const raster::Picture& picture)
    {
        const auto bytes = raster::PictureCodec::encodePng(picture);
        std::ofstream(root / "textures" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Lets loads finish on the manual clock.
    void settle(double ms = 200)
    {
        for (double t = 0; t < ms; ++t) {
            h.stage.advance(1);
        }
    }

    EngineHarness h;
    js::Heap heap;
    std::filesystem::path root;
};

using scene3d::testing::expectColour;
using scene3d::testing::Rgb;

// 200 x 200 pixels on llvmpipe, camera at the origin looking along +Z.
using Offscreen = scene3d::testing::OffscreenSurface;

}  // namespace torvane::testing
