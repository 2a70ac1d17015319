/*
 * Answers the shell's requests on a desktop. Stage size, colour and vsync go straight to the
 * stage, while a file is read right in the call and its outcome is handed over through the event
 * loop. The host keeps references to stage and loop, so both must outlive it.
 */
#include "shell/DesktopHost.hpp"

#include "engine/AssetPath.hpp"
#include "engine/ProjectPackage.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/Stage.hpp"

namespace torvane {

DesktopHost::DesktopHost(app::Stage& stage, app::EventLoop& loop, std::filesystem::path gameDir)
    : stage_(stage), loop_(loop), gameDir_(std::move(gameDir))
{}

int DesktopHost::stageWidth() const { return stage_.width(); }

int DesktopHost::stageHeight() const { return stage_.height(); }

void DesktopHost::setStageColor(std::uint32_t rgb) { stage_.setBackgroundColor(rgb); }

void DesktopHost::setVsync(bool enabled) { stage_.setVsync(enabled); }

void DesktopHost::setPortrait(bool portrait)
{
    // A desktop window keeps its shape; the view's band inside it follows the stage.
    portrait_ = portrait;
}

void DesktopHost::loadFile(const std::string& name, FileResult done)
{
    std::optional<codec::Bytes> bytes;
    std::string error;
    if (!AssetPath::isSafeRelative(name)) {
        error = "Refused file name " + name;
    } else {
        try {
            // An empty file still fills the optional, with zero bytes; only a refusal leaves it
            // unset.
            bytes.emplace(app::GameFile::read(gameDir_, name, maxFileBytes));
        } catch (const app::GameFileError& refused) {
            error = refused.what();
            // No colon in the hint: the alert shows what follows the last one.
            std::error_code ec;
            // With `ec` passed, a check that fails counts as false instead of throwing out of this
            // handler.
            if (refused.reason == app::GameFileError::Reason::Missing && name == ProjectPackage::fileName &&
                std::filesystem::exists(gameDir_ / "project.xml", ec)) {
                error += ". This folder holds a project.xml that is not packed yet. Pack it with torvane-pack " +
                         (gameDir_ / "project.xml").string() + " -o " + gameDir_.string() +
                         ", or play it with scripts/play " + gameDir_.string();
            }
        }
    }
    // Success and refusal both end here, so `done` is posted exactly once per call. The lambda is
    // mutable so the bytes can be moved out, and it holds nothing of the host.
    loop_.post([bytes = std::move(bytes), error, done = std::move(done)]() mutable { done(std::move(bytes), error); });
}

void DesktopHost::exit() { loop_.quit(exitStatus); }

}  // namespace torvane
