/*
 * Encodes a short synthetic video with libavcodec, muxes it with libavformat and hands back the
 * finished file as bytes, so tests need no media on disk. Encoder and streams are set up first,
 * because the header has to know them; then each colour becomes one frame that is sent to the
 * encoder and drained into the muxer, followed by its slice of tone if sound is on. A flush and
 * the trailer end the file, which is then read back from its temporary path and deleted. Library
 * calls that go through the shared check lambda throw when they fail.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace torvane::testing {

struct TestColour {
    std::uint8_t r, g, b;
};

// A small video made in memory, one frame per colour, each frame filled with its colour, at
// `fps` frames a second (its top quarter noise): by default Sorenson H.263 in FLV, the progressive web format.
// With `toneHz`, a mono 22050 Hz PCM track of that sine tone runs along.
inline std::vector<std::uint8_t> makeVideo(const std::vector<TestColour>& frames, int width = 64, int height = 48,
                                           int fps = 10, const char* container = "flv",
                                           AVCodecID codecId = AV_CODEC_ID_FLV1, double toneHz = 0)
{
    // FFmpeg reports errors as negative numbers, so zero and positive results pass. The thrown
    // text names only the step that failed, not the library's reason.
    auto check = [](int result, const char* what) {
        if (result < 0) throw std::runtime_error(what);
    };
    const AVOutputFormat* avi = av_guess_format(container, nullptr, nullptr);
    AVFormatContext* out = nullptr;
    check(avformat_alloc_output_context2(&out, avi, nullptr, nullptr), "output");
    const AVCodec* codec = avcodec_find_encoder(codecId);
    if (!codec) throw std::runtime_error("no encoder");
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = {1, fps};
    enc->framerate = {fps, 1};
    // A key frame comes at least every 5 frames, so at 10 frames a second a seek has one within
    // half a second. Without B-frames, packets leave the encoder in display order.
    enc->gop_size = 5;
    enc->max_b_frames = 0;
    enc->qmin = enc->qmax = 2;  // colours close to the input
    // Some containers keep the codec's setup data in the file header instead of in the key frames.
    // The flag only counts if set before the encoder is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(enc, codec, nullptr), "open encoder");
    // Copied after opening, because opening may add setup data that the muxer needs for its
    // header.
    check(avcodec_parameters_from_context(stream->codecpar, enc), "parameters");
    // Only a wish: writing the header may replace it with the container's own unit. FLV counts
    // milliseconds, which is why drain rescales each packet.
    stream->time_base = enc->time_base;
    AVStream* sound = nullptr;
    const int rate = 22050;
    // Raw PCM needs no encoder, so the stream's parameters are filled in by hand. One block is one
    // mono sample of 16 bits, hence 2 bytes. The stream must exist before the header is written.
    if (toneHz > 0) {
        sound = avformat_new_stream(out, nullptr);
        sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        sound->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        sound->codecpar->sample_rate = rate;
        sound->codecpar->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&sound->codecpar->ch_layout, 1);
        sound->codecpar->bits_per_coded_sample = 16;
        sound->codecpar->block_align = 2;
        sound->time_base = {1, rate};
    }
    // Muxers rewrite their header at the end, so the file is made on disk and read back.
    static int serial = 0;
    // The process id keeps test programs running side by side apart, and the serial keeps repeated
    // calls within one process apart.
    const auto path = std::filesystem::temp_directory_path() /
                      ("made-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + "." + container);
    check(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), "file");
    check(avformat_write_header(out, nullptr), "header");

    AVFrame* frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = width;
    frame->height = height;
    check(av_frame_get_buffer(frame, 0), "frame");
    AVPacket* packet = av_packet_alloc();
    // Takes packets until the encoder wants more input or, after the flush, has no more. At 10
    // frames a second, pts 3 becomes 300 in a stream that counts milliseconds. The write takes
    // over the packet's data and leaves it blank, so one packet serves the whole video.
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(out, packet), "write");
        }
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The encoder may still hold a reference to the buffers of the last frame; this gives the
        // frame its own copy in that case, so that frame isn't painted over.
        check(av_frame_make_writable(frame), "writable");
        const auto [r, g, b] = frames[i];
        // BT.601 limited range, as the decoder's RGB conversion assumes.
        const int y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
        // Worked through for 220, 30, 30: y is 91, u is 100 and v is 211. The sum for u is -7092,
        // and the shift rounds it down to -28 before 128 is added.
        const int u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
        const int v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
        // The top quarter is noise, so frames take room in the file as real ones do.
        std::uint32_t noise = static_cast<std::uint32_t>(i) * 2654435761u + 1;
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                // Unsigned arithmetic wraps, so the sequence is the same on each run. The top byte
                // is used because the low bits of such a generator repeat quickly.
                noise = noise * 1664525u + 1013904223u;
                // Rows may be padded for alignment, so they are found by linesize and not by
                // width.
                frame->data[0][row * frame->linesize[0] + col] =
                    static_cast<uint8_t>(row < height / 4 ? noise >> 24 : static_cast<std::uint32_t>(y));
            }
        // Chroma planes round odd sizes up.
        for (int row = 0; row < (height + 1) / 2; ++row)
            for (int col = 0; col < (width + 1) / 2; ++col) {
                frame->data[1][row * frame->linesize[1] + col] = static_cast<uint8_t>(u);
                frame->data[2][row * frame->linesize[2] + col] = static_cast<uint8_t>(v);
            }
        // Counted in the encoder's time base, so frame 15 at 10 frames a second is shown at 1.5
        // seconds.
        frame->pts = static_cast<std::int64_t>(i);
        check(avcodec_send_frame(enc, frame), "encode");
        drain();
        if (sound) {
            // One video frame's worth of tone.
            const int count = rate / fps;
            AVPacket* pcm = av_packet_alloc();
            // At 10 frames a second this is 2205 samples, or 4410 bytes.
            check(av_new_packet(pcm, count * 2), "sound packet");
            for (int k = 0; k < count; ++k) {
                // Time counts from the start of the track, not of the packet, so the sine runs on
                // without a click where packets meet.
                const double t = static_cast<double>(static_cast<int>(i) * count + k) / rate;
                const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * 3.14159265358979 * toneHz * t));
                pcm->data[2 * k] = static_cast<std::uint8_t>(v & 0xff);
                pcm->data[2 * k + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
            }
            pcm->pts = pcm->dts = static_cast<std::int64_t>(i) * count;
            pcm->duration = count;
            pcm->stream_index = sound->index;
            // The timestamps above count samples; the muxer may have given the sound stream
            // another unit when it wrote the header.
            av_packet_rescale_ts(pcm, {1, rate}, sound->time_base);
            check(av_interleaved_write_frame(out, pcm), "write sound");
            av_packet_free(&pcm);
        }
    }
    // A null frame tells the encoder that no more will come, so it releases packets it still
    // holds. They must be written before the trailer.
    avcodec_send_frame(enc, nullptr);
    drain();
    check(av_write_trailer(out), "trailer");
    // Closing flushes what is still buffered; the file is read back only after that.
    avio_closep(&out->pb);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> result((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avformat_free_context(out);
    return result;
}

}  // namespace torvane::testing
