/*
 * Plays a video with FFmpeg: a worker thread reads from a `StreamBuffer`, decodes, and queues
 * pictures with their times, while the player's thread takes them by the clock in `update`. Both
 * meet in `Shared`, whose mutex guards the frame queue, the events, the wanted seek and the end
 * flags. The sound goes from the worker straight to a `VideoSound`. Worker events and the player's
 * own status codes reach the handlers at the end of `update`, with no lock held. The worker must
 * be joined before the download and the shared state are let go.
 */
#include "platform/media/VideoStream.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <spdlog/spdlog.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/media/StreamDownload.hpp"

namespace torvane::media {

namespace {

constexpr int kIoBufferBytes = 64 * 1024;
constexpr std::int64_t kProbeBytes = 32 * 1024;

// Frames larger than 4K are refused: a few of them queued ahead would already hold hundreds of
// megabytes.
bool frameSizeAllowed(int width, int height)
{
    // The area counts as well as each side: 4096x2025 is exactly the limit of 8294400 pixels and
    // passes, 4096x2160 does not. An upright 2160x3840 passes too.
    return width > 0 && height > 0 && width <= 4096 && height <= 4096 &&
           static_cast<std::int64_t>(width) * height <= 3840 * 2160;
}

// A decoded RGBA picture with its start and length in seconds, counted from the start of the video
// track.
struct QueuedFrame {
    raster::Picture picture;
    double time = 0;
    double duration = 0;
};

struct Event {
    std::string code;  // empty for metadata
    VideoMetadata metadata;
};

// The read position of the demuxer over the buffer.
struct Reader {
    StreamBuffer* buffer;
    // Belongs to the worker, so one stream's reads can be ended without closing a buffer that
    // others read.
    const std::atomic<bool>* cancel;
    std::int64_t position = 0;
};

// FFmpeg's read callback. It blocks inside the buffer until bytes come, and turns the buffer's 0
// into end of file and its -1 into an I/O error.
int readPacket(void* opaque, std::uint8_t* out, int size)
{
    auto* r = static_cast<Reader*>(opaque);
    const int n = r->buffer->read(r->position, {out, static_cast<std::size_t>(size)}, r->cancel);
    if (n > 0) {
        r->position += n;
        return n;
    }
    return n == 0 ? AVERROR_EOF : AVERROR(EIO);
}

// Moves only the position; the next read waits if the bytes there have not arrived. A size query
// answers at once, with -1 when unknown, but a seek from the end blocks until the size is known:
// offset -8 in 1000 bytes gives 992.
std::int64_t seekPacket(void* opaque, std::int64_t offset, int whence)
{
    auto* r = static_cast<Reader*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return r->buffer->size();
    std::int64_t target = -1;
    if (whence == SEEK_SET) {
        target = offset;
    } else if (whence == SEEK_CUR) {
        target = r->position + offset;
    } else if (whence == SEEK_END) {
        const std::int64_t size = r->buffer->waitForSize(r->cancel);
        if (size < 0) return -1;
        target = size + offset;
    }
    if (target < 0) return -1;
    r->position = target;
    return target;
}

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct IoCloser {
    void operator()(AVIOContext* io) const
    {
        // FFmpeg may have replaced the buffer it was given, so the one the context holds now is
        // freed. `avio_context_free` does not free it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ScaleCloser {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct ResampleCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Thrown inside the worker to end the stream with one of its error codes.
struct StreamError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

// What the decoder thread and the player's thread share, under one lock.
struct VideoStream::Shared {
    std::mutex mutex;
    // Serves both directions: the worker waits on it for room, a seek or a stop, and `settle`
    // waits for an idle worker. Hence the use of `notify_all`.
    std::condition_variable changed;
    std::deque<QueuedFrame> frames;
    std::vector<Event> events;
    // The latest wanted position in seconds. It stays set until the worker has moved there, which
    // keeps `update` from starting playback on frames of the old position.
    std::optional<double> seekTo;
    bool stop = false;
    bool eof = false;     // the decoder has queued its last frame
    bool failed = false;  // the stream never opened; its code has been sent
    std::shared_ptr<StreamBuffer> buffer;
    std::shared_ptr<VideoSound> sound;  // none: the sound is not decoded

    // Call with `mutex` held. True when the worker has nothing to do until someone else acts; a
    // pending seek counts as work even after the end. It takes the buffer's lock inside this one,
    // so code holding the buffer's lock must not take `mutex`.
    bool idle() const
    {
        return stop || failed || (!seekTo && (eof || frames.size() >= kQueueFrames)) || buffer->starving();
    }
    void post(Event e)
    {
        {
            std::lock_guard lock(mutex);
            events.push_back(std::move(e));
        }
        changed.notify_all();
    }
};

class VideoStream::Worker {
public:
    explicit Worker(std::shared_ptr<Shared> shared) : shared_(std::move(shared)), thread_([this] { run(); }) {}
    // The worker may be asleep on `changed` or blocked in a buffer read, so both are woken. Each
    // flag is set before its wake-up, or the thread could go back to sleep and the join would
    // hang.
    ~Worker()
    {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stop = true;
        }
        // The buffer may feed other streams: only this reader is let go.
        cancel_ = true;
        shared_->buffer->wakeReaders();
        shared_->changed.notify_all();
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

private:
    // An exception leaving a thread function would end the process, so failures become status
    // codes here. A `StreamError` carries its code as the message.
    void run()
    {
        try {
            decode();
        } catch (const StreamError& error) {
            fail(error.what());
        } catch (const std::exception& error) {
            spdlog::warn("video stream: {}", error.what());
            fail("NetStream.Play.FileStructureInvalid");
        }
    }

    void fail(const std::string& code)
    {
        {
            std::lock_guard lock(shared_->mutex);
            // Stopping makes reads fail as well; such an error comes from the close and is not
            // reported.
            if (shared_->stop) return;
            shared_->failed = true;
            shared_->events.push_back({code, {}});
        }
        shared_->changed.notify_all();
    }

    bool stopping()
    {
        std::lock_guard lock(shared_->mutex);
        return shared_->stop;
    }

    // FFmpeg polls this during blocking work and gives up on a non-zero result.
    static int interrupted(void* opaque)
    {
        auto* shared = static_cast<Shared*>(opaque);
        std::lock_guard lock(shared->mutex);
        return shared->stop ? 1 : 0;
    }

    void decode()
    {
        StreamBuffer& buffer = *shared_->buffer;
        // Declared before the I/O context and the format context, so it outlives both of them,
        // which hold or use its address.
        Reader reader{&buffer, &cancel_};
        auto* ioBuffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
        if (!ioBuffer) throw std::bad_alloc();
        std::unique_ptr<AVIOContext, IoCloser> io(
            avio_alloc_context(ioBuffer, kIoBufferBytes, 0, &reader, readPacket, nullptr, seekPacket));
        if (!io) {
            av_free(ioBuffer);
            throw std::bad_alloc();
        }
        // Opened as a stream: a demuxer that may seek looks at the end of the file first, which a
        // progressive download reaches last. Seeks are allowed once it has opened.
        io->seekable = 0;
        AVFormatContext* raw = avformat_alloc_context();
        if (!raw) throw std::bad_alloc();
        raw->pb = io.get();
        // Tells FFmpeg that `pb` is ours: closing the format context leaves it to `IoCloser`,
        // which runs afterwards because `io` was declared earlier.
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
        raw->interrupt_callback = {&Worker::interrupted, shared_.get()};
        // Enough to know the tracks; more would wait for bytes a stalled download lacks.
        raw->max_analyze_duration = AV_TIME_BASE / 2;
        raw->probesize = kProbeBytes;
        raw->fps_probe_size = 3;
        if (avformat_open_input(&raw, nullptr, nullptr, nullptr) < 0) {  // frees `raw` on failure
            if (stopping()) return;
            // No bytes or a failed download means the stream was not found; bytes that cannot be
            // parsed mean a broken file.
            throw StreamError(buffer.end() == StreamBuffer::End::Failed || buffer.available() == 0
                                  ? "NetStream.Play.StreamNotFound"
                                  : "NetStream.Play.FileStructureInvalid");
        }
        std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
        if (avformat_find_stream_info(format.get(), nullptr) < 0) {
            if (stopping()) return;
            throw StreamError("NetStream.Play.FileStructureInvalid");
        }
        io->seekable = AVIO_SEEKABLE_NORMAL;
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (index < 0 || !codec) throw StreamError("NetStream.Play.NoSupportedTrackFound");
        AVStream* stream = format->streams[index];
        std::unique_ptr<AVCodecContext, CodecCloser> context(avcodec_alloc_context3(codec));
        if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0 ||
            avcodec_open2(context.get(), codec, nullptr) < 0)
            throw StreamError("NetStream.Play.NoSupportedTrackFound");
        // Checks the size the track declares. `convert` tests each decoded frame again, since the
        // size can change within a stream.
        if (!frameSizeAllowed(context->width, context->height))
            throw StreamError("NetStream.Play.FileStructureInvalid");

        // Sound is optional: if it cannot be opened, `audioIndex_` stays -1 and the picture plays
        // alone.
        if (shared_->sound) openSound(*format, index);

        timeBase_ = av_q2d(stream->time_base);
        // Tracks need not start at 0. With a start of 9000 and a time base of 1/90000, a frame
        // stamped 12000 belongs at 3000/90000, about 0.033 s.
        startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const AVRational rate = av_guess_frame_rate(format.get(), stream, nullptr);
        // The inverse of the frame rate: 30000/1001 gives about 0.0334 s. An unknown rate counts
        // as 25 per second, 0.04 s.
        frameDuration_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25;

        VideoMetadata metadata;
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
            // The container counts in microseconds, so 12500000 is 12.5 s; the track's own length,
            // in its time base, is the second choice.
            metadata.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
        } else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            metadata.duration = static_cast<double>(stream->duration) * timeBase_;
        }
        metadata.width = context->width;
        metadata.height = context->height;
        shared_->post({"NetStream.Play.Start", {}});
        shared_->post({"", metadata});

        std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        if (!packet || !frame) throw std::bad_alloc();
        bool draining = false;
        // After a seek, frames that end by this time are decoded but not queued; -1 drops none.
        double dropBefore = -1;
        // Each round takes a waiting seek, or else feeds the decoder one packet and queues every
        // frame it then gives. After the last frame the thread stays alive, asleep, because a seek
        // can still bring it back.
        for (;;) {
            // A seek asked for from the player's thread restarts decoding there.
            std::optional<double> seek;
            {
                std::unique_lock lock(shared_->mutex);
                if (shared_->eof) {
                    shared_->changed.wait(lock, [&] { return shared_->stop || shared_->seekTo.has_value(); });
                }
                if (shared_->stop) return;
                seek = shared_->seekTo;
            }
            if (seek) {
                // Seconds become ticks of the track: 2.5 s at 1/90000 is 225000, plus a start of
                // 9000. Seeking backward lands on a key frame at or before that point, from which
                // decoding can begin.
                const auto target = static_cast<std::int64_t>(*seek / timeBase_) + startPts_;
                // If the index cannot serve the target, decoding restarts at the beginning and
                // `dropBefore` skips forward to it.
                if (av_seek_frame(format.get(), index, target, AVSEEK_FLAG_BACKWARD) < 0)
                    av_seek_frame(format.get(), index, startPts_, AVSEEK_FLAG_BACKWARD);
                // Drops frames of the old position, and also ends a drain, after which the decoder
                // would take no more packets.
                avcodec_flush_buffers(context.get());
                if (audio_) avcodec_flush_buffers(audio_.get());
                soundFrom_ = *seek;
                draining = false;
                dropBefore = *seek;
                // Lets `convert` accept times earlier than those before the seek.
                lastTime_ = -1;
                std::lock_guard lock(shared_->mutex);
                // A newer seek may have come while this one was carried out: if 5 was done and 8
                // is now wanted, 8 stays for the next round.
                if (shared_->seekTo == seek) shared_->seekTo.reset();
                shared_->frames.clear();
                shared_->eof = false;
                continue;
            }

            if (!draining) {
                const int read = av_read_frame(format.get(), packet.get());
                if (read < 0) {
                    if (stopping()) return;
                    // The end, or bytes that stop making sense: both end the stream here.
                    if (read != AVERROR_EOF) spdlog::debug("video stream: read error {}", read);
                    draining = true;
                    // A null packet starts the drain, in which the decoder hands out the frames it
                    // held back for reordering.
                    avcodec_send_packet(context.get(), nullptr);
                } else {
                    if (packet->stream_index == index && avcodec_send_packet(context.get(), packet.get()) < 0)
                        spdlog::debug("video stream: a damaged packet was skipped");
                    if (packet->stream_index == audioIndex_) decodeSound(*packet);
                    // The packet is reused, so its data is released each round, including that of
                    // tracks nobody decodes.
                    av_packet_unref(packet.get());
                }
            }
            for (;;) {
                const int got = avcodec_receive_frame(context.get(), frame.get());
                // The decoder needs another packet before it can give a frame.
                if (got == AVERROR(EAGAIN)) break;
                if (got < 0) {  // end of the drained decoder, or a decoder error
                    if (!draining) break;
                    std::lock_guard lock(shared_->mutex);
                    // With a seek waiting, the end of the old position is not the end of playback,
                    // so the flag stays clear.
                    if (!shared_->seekTo) shared_->eof = true;
                    shared_->changed.notify_all();
                    break;
                }
                QueuedFrame queued = convert(*frame);
                av_frame_unref(frame.get());
                // For a seek to 2.5, a frame from 2.44 to 2.48 goes and one from 2.48 to 2.52
                // stays, as it is the picture showing at 2.5.
                if (queued.time + queued.duration <= dropBefore) continue;
                dropBefore = -1;
                std::unique_lock lock(shared_->mutex);
                // A full queue holds the worker here, which bounds the memory used and also pauses
                // reading and sound decoding. A seek or a stop must end the wait, since neither
                // depends on a frame being taken.
                shared_->changed.wait(
                    lock, [&] { return shared_->stop || shared_->seekTo || shared_->frames.size() < kQueueFrames; });
                if (shared_->stop) return;
                if (shared_->seekTo) break;  // decoded for a position nobody wants now
                shared_->frames.push_back(std::move(queued));
                lock.unlock();
                shared_->changed.notify_all();
            }
        }
    }

    void openSound(AVFormatContext& format, int videoIndex)
    {
        const AVCodec* codec = nullptr;
        // Passing the video track prefers sound from the same program in files that hold several.
        const int index = av_find_best_stream(&format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, &codec, 0);
        if (index < 0 || !codec) return;
        std::unique_ptr<AVCodecContext, CodecCloser> context(avcodec_alloc_context3(codec));
        if (!context || avcodec_parameters_to_context(context.get(), format.streams[index]->codecpar) < 0 ||
            avcodec_open2(context.get(), codec, nullptr) < 0) {
            spdlog::debug("video stream: its sound cannot be decoded");
            return;
        }
        // Stored only after the decoder opened, so a valid `audioIndex_` implies a usable
        // `audio_`.
        audio_ = std::move(context);
        audioIndex_ = index;
        audioTimeBase_ = av_q2d(format.streams[index]->time_base);
        audioStart_ = format.streams[index]->start_time != AV_NOPTS_VALUE ? format.streams[index]->start_time : 0;
        audioFrame_.reset(av_frame_alloc());
    }

    // Decodes one packet of the sound track and queues it in the output's format. A damaged
    // packet costs only its own sound.
    void decodeSound(const AVPacket& packet)
    {
        VideoSound& out = *shared_->sound;
        if (!audioFrame_ || avcodec_send_packet(audio_.get(), &packet) < 0) return;
        while (avcodec_receive_frame(audio_.get(), audioFrame_.get()) == 0) {
            AVFrame& frame = *audioFrame_;
            // Sound without a timestamp is placed at `soundFrom_`, so the test below does not drop
            // it as too early.
            const double at = frame.best_effort_timestamp != AV_NOPTS_VALUE
                                  ? static_cast<double>(frame.best_effort_timestamp - audioStart_) * audioTimeBase_
                                  : soundFrom_;
            const double length = frame.sample_rate > 0 ? static_cast<double>(frame.nb_samples) / frame.sample_rate : 0;
            // After a seek to 2.5, a frame of 1024 samples at 48 kHz lasts 0.021 s: starting at
            // 2.47 it is dropped, starting at 2.49 it reaches past the target and is kept.
            if (at + length <= soundFrom_ || frame.nb_samples <= 0 || frame.sample_rate <= 0) {
                av_frame_unref(&frame);
                continue;
            }
            // Built from the first frame that is kept, and then reused: it converts to interleaved
            // 16-bit samples at the output's rate and channel count.
            if (!resample_) {
                AVChannelLayout layout;
                av_channel_layout_default(&layout, out.channels());
                SwrContext* raw = nullptr;
                if (swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_S16, out.frequency(), &frame.ch_layout,
                                        static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
                    swr_init(raw) < 0) {
                    swr_free(&raw);
                    av_frame_unref(&frame);
                    audioIndex_ = -1;  // a sound we cannot convert is left out
                    return;
                }
                resample_.reset(raw);
            }
            // An upper bound per channel, counting samples the resampler still holds: 1024 at 44.1
            // kHz need about 1115 at 48 kHz, so a stereo buffer takes twice that.
            const int room = swr_get_out_samples(resample_.get(), frame.nb_samples);
            if (room > 0) {
                pcm_.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(out.channels()));
                // Interleaved samples use a single plane, whatever the channel count.
                std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(pcm_.data())};
                const int got = swr_convert(resample_.get(), planes, room,
                                            const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
                if (got > 0)
                    out.push({pcm_.data(), static_cast<std::size_t>(got) * static_cast<std::size_t>(out.channels())});
            }
            av_frame_unref(&frame);
        }
    }

    QueuedFrame convert(const AVFrame& frame)
    {
        if (!frameSizeAllowed(frame.width, frame.height)) throw StreamError("NetStream.Play.FileStructureInvalid");
        // The call either returns the context it was given or frees it and makes another, so
        // ownership is released to it first and the result taken back.
        scale_.reset(sws_getCachedContext(scale_.release(), frame.width, frame.height,
                                          static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                                          AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scale_) throw StreamError("NetStream.Play.NoSupportedTrackFound");
        QueuedFrame out;
        out.picture = raster::Picture(frame.width, frame.height);
        const AVFrame& scaled = scaledBuffer(frame.width, frame.height);
        sws_scale(scale_.get(), frame.data, frame.linesize, 0, frame.height, scaled.data, scaled.linesize);
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(out.picture.row(y), scaled.data[0] + static_cast<std::ptrdiff_t>(y) * scaled.linesize[0],
                        out.picture.stride());
        const std::int64_t pts = frame.best_effort_timestamp;
        // A frame without a timestamp follows the previous one by one frame length.
        double time =
            pts != AV_NOPTS_VALUE ? static_cast<double>(pts - startPts_) * timeBase_ : lastTime_ + frameDuration_;
        // At 25 frames per second, a second frame stamped 1.00 moves to 1.04. `update` looks just
        // at the front of the queue, so a time running backward there would upset the order of
        // display.
        if (lastTime_ >= 0 && time <= lastTime_) time = lastTime_ + frameDuration_;  // keep times rising
        lastTime_ = time;
        out.time = std::max(0.0, time);
        const double duration = frame.pkt_duration > 0 ? static_cast<double>(frame.pkt_duration) * timeBase_ : 0;
        out.duration = duration > 0 ? duration : frameDuration_;
        return out;
    }

    // The scaler writes whole vectors, past the end of a row whose width is no multiple of its
    // step: it gets rows padded and aligned as FFmpeg allocates them, and a frame is copied out
    // of them tightly.
    const AVFrame& scaledBuffer(int width, int height)
    {
        // Reused while the size stays the same. The reference holds until a call with another size
        // replaces the frame.
        if (scaled_ && scaled_->width == width && scaled_->height == height) return *scaled_;
        scaled_.reset(av_frame_alloc());
        if (!scaled_) throw StreamError("NetStream.Play.FileStructureInvalid");
        scaled_->format = AV_PIX_FMT_RGBA;
        scaled_->width = width;
        scaled_->height = height;
        if (av_frame_get_buffer(scaled_.get(), 0) < 0) {
            scaled_.reset();
            throw StreamError("NetStream.Play.FileStructureInvalid");
        }
        return *scaled_;
    }

    std::shared_ptr<Shared> shared_;
    double timeBase_ = 1;
    std::int64_t startPts_ = 0;
    double frameDuration_ = 1.0 / 25;
    // Time of the last converted frame; negative when there is none to compare with.
    double lastTime_ = -1;
    std::unique_ptr<SwsContext, ScaleCloser> scale_;
    std::unique_ptr<AVFrame, FrameCloser> scaled_;
    std::unique_ptr<AVCodecContext, CodecCloser> audio_;
    std::unique_ptr<AVFrame, FrameCloser> audioFrame_;
    std::unique_ptr<SwrContext, ResampleCloser> resample_;
    // Scratch space for converted sound, kept to save an allocation per frame.
    std::vector<std::int16_t> pcm_;
    // -1 matches no packet, so sound packets are then ignored.
    int audioIndex_ = -1;
    double audioTimeBase_ = 1;
    std::int64_t audioStart_ = 0;
    double soundFrom_ = 0;  // sound before this stream time (a seek's target) is dropped
    std::atomic<bool> cancel_{false};
    std::thread thread_;  // last: started once the members above exist
};

VideoStream::VideoStream(const app::Clock& clock) : clock_(clock) {}

VideoStream::~VideoStream() { close(); }

void VideoStream::play(const std::string& address)
{
    auto bytes = std::make_shared<StreamBuffer>();
    // Joins the old stream's threads before a new download starts.
    close();
    auto download = std::make_unique<StreamDownload>(address, bytes);
    start(std::move(bytes), std::move(download));
}

// The buffer is filled by someone else, so there is no download to own, and bytes already in it
// play without waiting.
void VideoStream::play(std::shared_ptr<StreamBuffer> bytes)
{
    close();
    start(std::move(bytes), nullptr);
}

void VideoStream::start(std::shared_ptr<StreamBuffer> bytes, std::unique_ptr<StreamDownload> download)
{
    shared_ = std::make_shared<Shared>();
    shared_->buffer = bytes;
    // A given output is preferred over the mixer's. With neither, `sound_` is null and the worker
    // skips the sound track.
    sound_ = soundOutput_ ? soundOutput_ : VideoSound::forMixer();
    if (sound_) {
        sound_->clear();
        sound_->setPaused(false);
        sound_->setVolume(volume_);
    }
    shared_->sound = sound_;
    // The callback sits in the buffer, which may outlive this stream, and `Shared` owns that
    // buffer: a strong pointer would form a cycle that keeps both alive.
    std::weak_ptr<Shared> weak = shared_;
    bytes->setOnStarving([weak] {
        if (auto shared = weak.lock()) {
            {
                // Holding the mutex for a moment makes sure `settle` is not between testing `idle`
                // and falling asleep, where it would miss the wake-up.
                std::lock_guard lock(shared->mutex);
            }
            shared->changed.notify_all();
        }
    });
    download_ = std::move(download);
    // The thread runs from here on, so the buffer, the sound and the callback have to be in place
    // first.
    worker_ = std::make_unique<Worker>(shared_);
    state_ = State::Buffering;
    paused_ = false;
    time_ = 0;
    lastFrameEnd_ = 0;
    lastNowMs_ = clock_.nowMs();
    current_.reset();
    ++frameSerial_;
    ++playSerial_;
    pending_.clear();
}

void VideoStream::close()
{
    worker_.reset();  // joins the decoder before the download it reads from goes
    download_.reset();
    // Other owners may keep the buffer, so it must not go on calling for a closed stream.
    if (shared_) shared_->buffer->setOnStarving({});
    shared_.reset();
    // Otherwise samples already queued would still be heard from an output that lives on.
    if (sound_) sound_->clear();
    sound_.reset();
    ++playSerial_;
    state_ = State::Idle;
    pending_.clear();
}

void VideoStream::pause()
{
    // Pausing stops the stream's time, not the worker, which goes on until the queue is full.
    if (paused_ || !worker_) return;
    paused_ = true;
    if (sound_) sound_->setPaused(true);
    // A stream that has ended keeps "Play.Stop" as its last word.
    if (state_ != State::Ended) emit("NetStream.Pause.Notify");
}

void VideoStream::resume()
{
    if (!paused_) return;
    paused_ = false;
    if (sound_) sound_->setPaused(false);
    // Otherwise the time since the last `update` before resuming would count as played.
    lastNowMs_ = clock_.nowMs();
    if (worker_ && state_ != State::Ended) emit("NetStream.Unpause.Notify");
}

void VideoStream::seek(double seconds)
{
    if (!worker_ || !std::isfinite(seconds)) return;
    seconds = std::max(0.0, seconds);
    // With a known duration of 10, a seek to 12 goes to 10; an unknown one sets no upper limit.
    if (duration_ > 0) seconds = std::min(seconds, duration_);
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->failed) return;
        shared_->seekTo = seconds;
        // Cleared here as well as in the worker, so no old picture can be shown before the worker
        // gets to the seek. It also makes room for a worker held up by a full queue.
        shared_->frames.clear();
    }
    shared_->changed.notify_all();
    if (sound_) sound_->clear();
    time_ = seconds;
    lastFrameEnd_ = seconds;
    // This applies to an ended stream too, so seeking back plays it again.
    state_ = State::Buffering;
    emit("NetStream.Seek.Notify");
}

void VideoStream::update()
{
    const double now = clock_.nowMs();
    // A clock that steps back counts as no time; 40 ms becomes 0.04 s.
    const double elapsed = std::max(0.0, now - lastNowMs_) / 1000;
    lastNowMs_ = now;
    if (!worker_) return;

    std::vector<Event> events;
    bool popped = false;
    {
        std::lock_guard lock(shared_->mutex);
        events.swap(shared_->events);
        if (shared_->failed) state_ = State::Ended;
        // Playback waits for a full queue so that it does not stall again at once. A clip shorter
        // than the queue starts when the decoder reports its end.
        if (state_ == State::Buffering && !shared_->seekTo &&
            (shared_->frames.size() >= kQueueFrames || shared_->eof)) {
            state_ = State::Playing;
            emit("NetStream.Buffer.Full");
        } else if (state_ == State::Playing) {
            if (!paused_) time_ += elapsed;
        }
        // Tested anew rather than as another branch, so a stream that has just started shows its
        // first frame in this call, before its time advances. It also runs while paused, so a seek
        // then still brings up the new picture.
        if (state_ == State::Playing) {
            auto& frames = shared_->frames;
            // At 0.10 with frames at 0.04, 0.08 and 0.12, the first two leave the queue and the
            // second is shown: late pictures are skipped, not played slowly. The small margin
            // absorbs rounding.
            while (!frames.empty() && frames.front().time <= time_ + 1e-6) {
                lastFrameEnd_ = frames.front().time + frames.front().duration;
                current_ = std::move(frames.front().picture);
                frames.pop_front();
                ++frameSerial_;
                popped = true;
            }
            // The last picture keeps its full duration before the stream ends or stalls.
            if (frames.empty() && time_ >= lastFrameEnd_) {
                if (shared_->eof) {
                    // Time stops at the end of what was shown, however late this call came.
                    time_ = lastFrameEnd_;
                    state_ = State::Ended;
                    emit("NetStream.Play.Stop");
                } else {
                    // A stall waits for bytes; it is not the end.
                    time_ = lastFrameEnd_;
                    state_ = State::Buffering;
                    emit("NetStream.Buffer.Empty");
                }
            }
        }
    }
    // The worker may be waiting for room in the queue.
    if (popped) shared_->changed.notify_all();

    for (Event& e : events) {
        // Stored before the handlers run, so a seek from one of them is limited by the new
        // duration.
        if (e.code.empty()) duration_ = e.metadata.duration;
    }
    // Handlers may play, seek or close: they run last, on copies.
    std::vector<std::string> mine;
    // Codes added to `pending_` while handlers run are left for the next call.
    mine.swap(pending_);
    // A handler that starts another stream or closes this one ends the round.
    const std::uint64_t serial = playSerial_;
    auto status = onStatus;
    auto metadata = onMetadata;
    // The worker's events go before the player's own codes, so "Play.Start" precedes a
    // "Buffer.Full" found in the same call.
    for (const Event& e : events) {
        if (serial != playSerial_ || !worker_) return;
        if (e.code.empty()) {
            if (metadata) metadata(e.metadata);
        } else if (status) {
            status(e.code);
        }
    }
    for (const std::string& code : mine) {
        if (serial != playSerial_ || !worker_) return;
        if (status) status(code);
    }
}

void VideoStream::setVolume(double volume)
{
    // Kept even without an output, because `start` applies it to the next one.
    volume_ = volume;
    if (sound_) sound_->setVolume(volume);
}

// Tells whether the source is still open, not whether the decoder is blocked on it at the moment.
bool VideoStream::waitingForBytes() const
{
    return shared_ && shared_->buffer->end() == StreamBuffer::End::Open && !shared_->buffer->closed();
}

// Blocks the caller until the worker is idle, and returns false if the time runs out first.
// Without a stream there is nothing to wait for.
bool VideoStream::settle(double timeoutMs)
{
    if (!shared_) return true;
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, std::chrono::duration<double, std::milli>(timeoutMs),
                                     [&] { return shared_->idle(); });
}

}  // namespace torvane::media
