/*
 * Turns PNG and JPEG bytes into straight RGBA pictures and back, through libpng and libjpeg.
 * decode picks a reader by the leading bytes and gives it an admit callback; the reader checks the
 * size from the header, calls admit to take the budget share, and only then allocates pixels.
 * Errors inside the readers and encodeJpeg come back by longjmp, which runs no destructors, so the
 * buffers they fill are declared before setjmp and the jump branch frees the library's state and
 * throws PictureError.
 */
#include "platform/raster/PictureCodec.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "platform/raster/PictureBudget.hpp"
#include "platform/raster/PictureError.hpp"

namespace torvane::raster {

namespace {

void checkSize(std::uint64_t width, std::uint64_t height, const char* format)
{
    if (width == 0 || height == 0) throw PictureError(std::string(format) + " picture has no pixels");
    if (!Picture::sizeAllowed(width, height))
        throw PictureError(std::string(format) + " picture of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels is too large");
}

// libjpeg reports errors by calling error_exit; we jump back out of the library with the
// message, since an exception cannot cross its C frames.
struct JpegError {
    // Has to stay the first member: libjpeg holds a pointer to it, and the handlers cast that
    // pointer back to JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return. The jump needs a live setjmp in the calling
// function, so the library is used only after that point.
[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// A stream that ends early decodes as grey in libjpeg; we count that as damage. Other
// warnings (stray bytes between markers and the like) are common in real files and pass.
void jpegEmitMessage(j_common_ptr info, int level)
{
    // Level -1 marks a warning; trace messages have levels from 0 up and are dropped.
    if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(info);
}

// A progressive stream may hold thousands of tiny scans that each cost a pass over the whole
// picture; real encoders write about ten.
constexpr int kMaxJpegScans = 500;

void jpegProgress(j_common_ptr info)
{
    // libjpeg calls this while it works, also inside jpeg_start_decompress, where a progressive
    // file is read through all its scans. That way the limit acts before the first row comes out:
    // scan 501 ends the decode.
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxJpegScans) {
        auto* error = reinterpret_cast<JpegError*>(info->err);
        std::snprintf(error->message, sizeof error->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(error->jump, 1);
    }
}

// libpng reports errors the same way; the message is kept for the PictureError.
struct PngError {
    std::jmp_buf jump;
    char message[200] = {};
};

[[noreturn]] void pngErrorExit(png_structp png, png_const_charp message)
{
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    // Cuts a long message at 199 characters. The text goes in as an argument, so a percent sign in
    // it does no harm.
    std::snprintf(error->message, sizeof error->message, "%s", message);
    std::longjmp(error->jump, 1);
}

// Takes the place of libpng's default, which prints warnings to stderr.
void pngWarning(png_structp, png_const_charp) {}

// The bytes still to be read. offset never passes data.size(), because pngRead checks before it
// advances.
struct PngSource {
    std::span<const std::uint8_t> data;
    std::size_t offset;
};

void pngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares with the bytes left instead of adding to offset, so a huge length cannot overflow.
    // png_error does not return, so nothing is copied.
    if (length > source->data.size() - source->offset) png_error(png, "file ends early");
    std::memcpy(out, source->data.data() + source->offset, length);
    source->offset += length;
}

}  // namespace

// Goes by content alone. PNG needs its full eight-byte signature; JPEG needs the start marker and
// the 0xff that opens the next one. Shorter data is Unknown.
PictureCodec::Format PictureCodec::sniff(std::span<const std::uint8_t> data)
{
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (data.size() >= sizeof png && std::memcmp(data.data(), png, sizeof png) == 0) return Format::Png;
    if (data.size() >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) return Format::Jpeg;
    return Format::Unknown;
}

Picture PictureCodec::decode(std::span<const std::uint8_t> data, PictureBudget* budget)
{
    // Filled only after take has succeeded, so a refused picture gives nothing back, while one
    // that fails later returns exactly what it took. After a successful decode the share stays
    // taken.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> taken;
    const Admit admit = [&](std::uint64_t width, std::uint64_t height) {
        if (!budget) return;
        budget->take(width, height);
        taken.emplace(width, height);
    };
    try {
        switch (sniff(data)) {
        case Format::Png: return readPng(data, admit);
        case Format::Jpeg: return readJpeg(data, admit);
        case Format::Unknown: break;
        }
    } catch (...) {
        if (taken) budget->giveBack(taken->first, taken->second);
        throw;
    }
    throw PictureError("not a PNG or JPEG picture");
}

Picture PictureCodec::decodePng(std::span<const std::uint8_t> data)
{
    // Counts against no budget; the size limit in the reader still holds.
    return readPng(data, [](std::uint64_t, std::uint64_t) {});
}

Picture PictureCodec::decodeJpeg(std::span<const std::uint8_t> data)
{
    return readJpeg(data, [](std::uint64_t, std::uint64_t) {});
}

Picture PictureCodec::readPng(std::span<const std::uint8_t> data, const Admit& admit)
{
    PngError error;
    PngSource source{data, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, pngErrorExit, pngWarning);
    if (png == nullptr) throw PictureError("PNG decoder could not start");
    png_infop info = png_create_info_struct(png);
    // Declared before the jump point so that a jump back skips no destructor.
    Picture picture;
    std::vector<png_bytep> rows;
    if (setjmp(error.jump)) {
        // info is still null if its creation failed, and then only the read struct is freed.
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        throw PictureError(std::string("damaged PNG: ") + error.message);
    }
    // Raised after setjmp so that the branch above cleans up.
    if (info == nullptr) png_error(png, "out of memory");
    png_set_read_fn(png, &source, pngRead);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // These are the conditions of checkSize, so the call below throws. The structs are freed
    // before it, because an exception does not pass through the jump branch.
    if (width == 0 || height == 0 || !Picture::sizeAllowed(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        checkSize(width, height, "PNG");
    }
    // admit may throw a C++ exception, which bypasses the jump branch as well, so the structs are
    // freed here.
    try {
        admit(width, height);
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    // Samples are taken as they are stored: a file without gAMA is shown as written, and a
    // file that names its gamma is brought to the screen's. Sixteen-bit samples are rounded
    // to eight, so 0x8080 reads 128.
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma) && fileGamma > 0) {
        png_set_gamma(png, PNG_DEFAULT_sRGB, fileGamma);
    }
    png_set_scale_16(png);
    // Together these steps bring the stored layouts to RGBA8: palettes, small grey samples and
    // tRNS transparency are expanded, grey becomes RGB, and an alpha of 255 is added where the
    // file has none.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows are decoded straight into the picture, so a longer row would write past its end.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) png_error(png, "unexpected sample layout");
    picture = Picture(static_cast<int>(width), static_cast<int>(height));
    rows.resize(height);
    // The row pointers aim into picture's own store, which must not be replaced or resized until
    // png_read_end is done.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = picture.row(static_cast<int>(y));
    png_read_image(png, rows.data());
    // Reads on to the closing chunk, so a file cut off after its image data still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return picture;
}

Picture PictureCodec::readJpeg(std::span<const std::uint8_t> data, const Admit& admit)
{
    jpeg_decompress_struct info;
    JpegError error;
    // Fills in the default handlers, so ours are set after it. err must be in place before
    // jpeg_create_decompress, which can already report an error.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegEmitMessage;
    // Declared before the jump point so that a jump back skips no destructor.
    Picture picture;
    std::vector<std::uint8_t> cmykRow;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpegProgress;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        throw PictureError(std::string("damaged JPEG: ") + error.message);
    }
    jpeg_create_decompress(&info);
    // jpeg_create_decompress clears the struct apart from err and client_data, so the monitor is
    // attached after it.
    info.progress = &progress;
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // Freed by hand, as the exception does not go through the jump branch.
    if (info.image_width == 0 || info.image_height == 0 || !Picture::sizeAllowed(info.image_width, info.image_height)) {
        const std::string size = std::to_string(info.image_width) + " x " + std::to_string(info.image_height);
        jpeg_destroy_decompress(&info);
        throw PictureError("JPEG picture of " + size + " pixels is out of range");
    }
    try {
        admit(info.image_width, info.image_height);
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    // libjpeg turns YCCK into CMYK but neither into RGB, so both are fetched as CMYK and converted
    // below. For the other colour spaces it writes RGBA itself, with alpha 255.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    picture = Picture(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    // CMYK also has four bytes per pixel, so the picture's stride fits a row of it.
    if (cmyk) cmykRow.resize(picture.stride());
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row number is taken before the
        // call.
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW row = cmyk ? cmykRow.data() : picture.row(y);
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) {
            // Adobe writes CMYK inverted, so each channel times K gives the colour.
            std::uint8_t* out = picture.row(y);
            for (std::size_t x = 0; x < cmykRow.size(); x += 4) {
                // A stored 200 with K 128 gives 200 * 128 / 255 = 100; 255 with K 255 stays 255,
                // full brightness.
                const unsigned k = cmykRow[x + 3];
                out[x] = static_cast<std::uint8_t>(cmykRow[x] * k / 255);
                out[x + 1] = static_cast<std::uint8_t>(cmykRow[x + 1] * k / 255);
                out[x + 2] = static_cast<std::uint8_t>(cmykRow[x + 2] * k / 255);
                out[x + 3] = 255;
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

std::vector<std::uint8_t> PictureCodec::encodePng(const Picture& picture)
{
    if (picture.empty()) throw PictureError("cannot encode an empty picture as PNG");
    png_image image;
    // libpng wants the unused fields zero, the opaque pointer above all.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_RGBA;
    // libpng counts this stride in samples, which equals bytes at 8 bits each.
    const auto stride = static_cast<png_int_32>(picture.stride());
    png_alloc_size_t size = 0;
    // With no buffer the call only works out the size needed; the second call writes the file.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.bytes().data(), stride, nullptr))
        throw PictureError(std::string("PNG encoding failed: ") + image.message);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.bytes().data(), stride, nullptr))
        throw PictureError(std::string("PNG encoding failed: ") + image.message);
    // size now holds the bytes actually written.
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> PictureCodec::encodeJpeg(const Picture& picture, int quality)
{
    if (picture.empty()) throw PictureError("cannot encode an empty picture as JPEG");
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> out;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw PictureError(std::string("JPEG encoding failed: ") + error.message);
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width());
    info.image_height = static_cast<JDIMENSION>(picture.height());
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;  // the alpha byte is skipped
    // The defaults depend on in_color_space, so that is set first. They also reset the quality, so
    // jpeg_set_quality follows.
    jpeg_set_defaults(&info);
    // A quality of 0 is raised to 1. TRUE keeps the quantization tables within baseline JPEG.
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes non-const rows but only reads them.
        JSAMPROW row = const_cast<std::uint8_t*>(picture.row(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out what is pending and sets buffer and size to the finished stream, so the copy
    // comes after it. libjpeg allocated the buffer with malloc, hence free.
    jpeg_finish_compress(&info);
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

}  // namespace torvane::raster
