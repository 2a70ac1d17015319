#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/IntelliSense.hpp"
#include "engine/LoopStage.hpp"
#include "engine/TorvaneEngine.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/LocalStore.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/app/Stage.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/js/Heap.hpp"
#include "script/CodeRunner.hpp"
#include "script/EngineTranslatorHost.hpp"
#include "script/Eval.hpp"
#include "script/ScriptParser.hpp"
#include "shell/PackageProgram.hpp"
#include "shell/PlayerServices.hpp"

namespace torvane::testing {

// A player engine on an offscreen stage with the player's own services, driven by a manual
// clock. `Play` stamps a project, translates it with the real translator, compiles it and runs
// it the way the player runs a package: a clean, then the program, then its blocks in slices.
class GeneratedProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        try {
            window_ = app::Stage::create({});
        } catch (const std::exception& error) {
            GTEST_SKIP() << "no offscreen stage: " << error.what();
        }
        device_ = std::make_unique<gfx::Device>(*window_);
        stage_ = std::make_unique<LoopStage>(loop, window_.get());
        TorvaneEngine::installGlobals(heap);
        EngineServices services = PlayerServices::make(loop, *stage_, device_.get(),
                                                       display2d::ViewRect{0, 0, window_->width(), window_->height()});
        services.localStore = app::LocalStore::open(storePath());
        auto program = std::make_unique<PackageProgram>(
            [this] { return engine.get(); },
            [this](bool, std::function<void()> onComplete) { runProgram(std::move(onComplete)); });
        program_ = program.get();
        services.xmlScript = std::move(program);
        engine = std::make_unique<TorvaneEngine>(
            *stage_, std::string(IntelliSense::SchemaClass()), [] {},
            [this](const std::string& message, bool) { errors.push_back(message); }, std::move(services));
        engine->editAllowed = false;
        engine->OnContextCreated();
        ASSERT_TRUE(engine->startupFinished()) << ::testing::PrintToString(errors);
        engine->Play();
    }

    // The project is the children of its root. Returns the generated program.
    std::string Play(std::string_view children)
    {
        auto document = std::make_unique<pugi::xml_document>();
        const std::string text = "<Plintor>" + std::string(children) + "</Plintor>";
        const pugi::xml_parse_result parsed = document->load_string(text.c_str());
        EXPECT_TRUE(parsed) << parsed.description();
        const pugi::xml_node root = document->document_element();
        engine->AddEngineAttributes(root);
        EngineTranslatorHost host(engine->objectTypes(), TorvaneEngine::table(), eval);
        ScriptParser parser(host, IntelliSense::intelliSense().schema());
        parser.debug = debug;
        program = parser.ParseXML(root);
        eval.compile(program);
        program_->install(std::move(document), program);
        engine->UpdateScript(ResetCamera::Yes, Running::Yes, CleanCache::Yes);
        Advance(0);
        return program;
    }

    // Runs the loop for `ms` of manual time, a millisecond at a time.
    void Advance(double ms)
    {
        loop.runDue();
        for (double t = 0; t < ms; ++t) {
            loop.advance(1);
        }
    }

    // Until the game plays (at most `ms`); true when it does.
    bool RunUntilPlaying(double ms = 1000)
    {
        for (double t = 0; t < ms && engine->playStatus() != PlayStatus::Play; ++t) {
            loop.advance(1);
        }
        return engine->playStatus() == PlayStatus::Play;
    }

    js::Value Eval(std::string_view expression) { return heap.evaluate(expression, "query"); }
    std::string Text(std::string_view expression) { return Eval(expression).toString(); }

    // Declared in the order they must outlive each other: the engine goes first.
    app::ManualClock clock;
    app::EventLoop loop{clock};
    std::unique_ptr<app::Stage> window_;
    std::unique_ptr<gfx::Device> device_;
    std::unique_ptr<LoopStage> stage_;
    js::Heap heap;
    torvane::Eval eval{heap};
    std::unique_ptr<TorvaneEngine> engine;
    std::vector<std::string> errors;
    std::string program;
    bool debug = false;  // the translator's: each failing command reports itself
    int programRuns = 0;

private:
    static std::filesystem::path storePath()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / (name + ".store.db");
        std::filesystem::remove(path);
        return path;
    }

    void runProgram(std::function<void()> onComplete)
    {
        ++programRuns;
        engine->SeedLevels(levelNames());
        eval.run(program_->programText());
        if (onComplete) {
            onComplete();
        }
    }

    std::vector<std::string> levelNames() const
    {
        std::vector<std::string> names;
        for (pugi::xml_node child : program_->xmlScript().xml().children("Level")) {
            names.emplace_back(child.attribute("name").value());
        }
        return names;
    }

    PackageProgram* program_ = nullptr;  // owned by the engine's services
};

}  // namespace torvane::testing
