#include "scene/PictureLoader.hpp"

#include <spdlog/spdlog.h>

#include "platform/raster/PictureCodec.hpp"
#include "platform/raster/PictureError.hpp"

namespace torvane {

PictureLoader::PictureLoader(Stage& stage, net::UrlLoader& urls, std::string policyFileUrl,
                             std::shared_ptr<raster::PictureBudget> budget)
    : urls_(urls),
      policyFileUrl_(std::move(policyFileUrl)),
      budget_(std::move(budget)),
      watch_(stage, urls, kFirstTimeoutMs, kTimeoutStepMs, kTimeoutCapMs)
{
}

void PictureLoader::load(const std::string& url)
{
    if (!policyFileUrl_.empty()) {
        urls_.loadPolicyFile(policyFileUrl_);
    }
    watch_.load(
        url,
        [this, url](net::UrlResult& result) {
            std::shared_ptr<raster::Picture> picture;
            try {
                picture = std::make_shared<raster::Picture>(raster::PictureCodec::decode(result.bytes, budget_.get()));
            } catch (const std::exception& error) {
                spdlog::debug("picture does not decode: {}: {}", url, error.what());
                if (auto handler = onError) {
                    handler("Error #2124: Loaded file is an unknown type. " + std::string(error.what()) + ". URL: " + url);
                }
                return;
            }
            if (auto handler = onComplete) {
                handler(std::move(picture));
            }
        },
        [this](const std::string& text) {
            if (auto handler = onError) {
                handler(text);
            }
        });
}

}  // namespace torvane
