/*
 * Fetches a picture's bytes under a timeout watch, decodes them in the background and reports
 * through `onComplete` or `onError`. One shared `Decoded` carries bytes, picture and error text
 * from step to step. A failed fetch goes to `onError` directly, without the decoding step.
 */
#include "scene/PictureLoader.hpp"

#include <spdlog/spdlog.h>

#include "platform/raster/PictureCodec.hpp"
#include "platform/raster/PictureError.hpp"

namespace torvane {

PictureLoader::PictureLoader(Stage& stage, net::UrlLoader& urls, std::string policyFileUrl,
                             std::shared_ptr<raster::PictureBudget> budget)
    : stage_(stage), urls_(urls), policyFileUrl_(std::move(policyFileUrl)), budget_(std::move(budget)),
      watch_(stage, urls, kFirstTimeoutMs, kTimeoutStepMs, kTimeoutCapMs)
{}

void PictureLoader::load(const std::string& url)
{
    if (!policyFileUrl_.empty()) {
        urls_.loadPolicyFile(policyFileUrl_);
    }
    watch_.load(
        url,
        [this, url](net::UrlResult& result) {
            struct Decoded {
                std::vector<std::uint8_t> bytes;
                std::shared_ptr<raster::Picture> picture;
                std::string error;
            };
            auto decoded = std::make_shared<Decoded>();
            decoded->bytes = std::move(result.bytes);
            const app::Liveness::Watch alive = life_.watch();
            // The background step captures no `this`, only the shared state and the budget, so the
            // loader may be destroyed while it decodes.
            stage_.runInBackground(
                [decoded, budget = budget_] {
                    try {
                        decoded->picture = std::make_shared<raster::Picture>(
                            raster::PictureCodec::decode(decoded->bytes, budget.get()));
                    } catch (const std::exception& error) {
                        // The exception ends here and travels on as text; the null picture is what
                        // marks the failure.
                        decoded->error = error.what();
                    }
                    decoded->bytes = {};
                },
                [this, alive, decoded, url] {
                    // Checked before any member is touched, as the loader may be gone by now.
                    if (alive.expired()) return;
                    if (!decoded->picture) {
                        spdlog::debug("picture does not decode: {}: {}", url, decoded->error);
                        // The handler is called through a copy, so it may replace or clear
                        // `onError` while it runs.
                        if (auto handler = onError) {
                            handler("Error #2124: Loaded file is an unknown type. " + decoded->error + ". URL: " + url);
                        }
                        return;
                    }
                    if (auto handler = onComplete) {
                        handler(std::move(decoded->picture));
                    }
                });
        },
        [this](const std::string& text) {
            if (auto handler = onError) {
                handler(text);
            }
        });
}

}  // namespace torvane
