#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/Clock.hpp"
#include "platform/media/StreamBuffer.hpp"
#include "platform/media/VideoSound.hpp"
#include "platform/raster/Picture.hpp"

namespace torvane::media {

class StreamDownload;

struct VideoMetadata {
    double duration = 0;  // seconds; 0 when the container does not say
    int width = 0;
    int height = 0;
};

// One progressive video stream decoded with FFmpeg. A thread demuxes and decodes ahead into a
// few RGBA frames while the download fills its buffer; the one thread of the player advances the
// stream time on its clock in `update`, picks the frame that time has reached and hears the
// stream's status codes there:
//   "NetStream.Play.Start"                the stream opened; its metadata follows
//   "NetStream.Buffer.Full"               enough frames are decoded: time runs
//   "NetStream.Buffer.Empty"              the download stalled: time waits for frames
//   "NetStream.Play.Stop"                 the last frame has been shown
//   "NetStream.Seek.Notify", "NetStream.Pause.Notify", "NetStream.Unpause.Notify"
//   "NetStream.Play.StreamNotFound"       the address could not be read
//   "NetStream.Play.FileStructureInvalid" the bytes are no video FFmpeg can read
//   "NetStream.Play.NoSupportedTrackFound" no video track it can decode
// The first audio track plays through a sound output: the open mixer's, unless one is given.
class VideoStream {
public:
    using StatusHandler = std::function<void(const std::string& code)>;
    using MetadataHandler = std::function<void(const VideoMetadata&)>;

    // Decoded frames held ahead of the clock.
    static constexpr std::size_t kQueueFrames = 8;

    explicit VideoStream(const app::Clock& clock);
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    StatusHandler onStatus;
    MetadataHandler onMetadata;
    // Seconds of stream the platform would like downloaded before playing; kept, since the
    // download never waits for the player.
    double bufferTime = 5;

    // Starts a stream from an http(s) address or a local file, closing the one before.
    void play(const std::string& address);
    // Starts a stream from bytes that someone else delivers.
    void play(std::shared_ptr<StreamBuffer> bytes);
    void close();
    bool active() const { return worker_ != nullptr; }
    // Playing from a download that has not finished.
    bool waitingForBytes() const;

    void pause();
    void resume();
    bool paused() const { return paused_; }
    // Jumps to `seconds` (clamped to the stream): frames from there on are decoded again.
    void seek(double seconds);
    double time() const { return time_; }

    void setVolume(double volume);
    double volume() const { return volume_; }

    // Where the sound of the streams played from now on goes; none: the open mixer, if any.
    void setSoundOutput(std::shared_ptr<VideoSound> output) { soundOutput_ = std::move(output); }
    const std::shared_ptr<VideoSound>& sound() const { return sound_; }

    // The frame the stream time has reached; none before the first. The serial changes with
    // every newly shown frame.
    const raster::Picture* frame() const { return current_ ? &*current_ : nullptr; }
    std::uint64_t frameSerial() const { return frameSerial_; }

    // Once per frame on the player's thread: delivers what the decoder found, moves the stream
    // time on the clock and picks the frame.
    void update();
    // Blocks until the decoder can do nothing more for now (its frames are full, it reached the
    // end, it failed or it waits for bytes), at most `timeoutMs` of real time. For tests, and
    // for hosts that want the first frame before showing. False on time-out.
    bool settle(double timeoutMs = 10000);

private:
    struct Shared;
    class Worker;
    enum class State { Idle, Buffering, Playing, Ended };

    void start(std::shared_ptr<StreamBuffer> bytes, std::unique_ptr<StreamDownload> download);
    void emit(std::string code) { pending_.push_back(std::move(code)); }

    const app::Clock& clock_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<Worker> worker_;
    std::unique_ptr<StreamDownload> download_;
    State state_ = State::Idle;
    bool paused_ = false;
    double time_ = 0;
    double lastNowMs_ = 0;
    double lastFrameEnd_ = 0;  // stream time at which the frame shown runs out
    double volume_ = 1;
    std::shared_ptr<VideoSound> soundOutput_;
    std::shared_ptr<VideoSound> sound_;  // of the stream being played
    double duration_ = 0;
    std::optional<raster::Picture> current_;
    std::uint64_t frameSerial_ = 0;
    std::vector<std::string> pending_;  // codes raised on this thread, sent at the end of update
    std::uint64_t playSerial_ = 0;      // changes with every play and close
};

}  // namespace torvane::media
