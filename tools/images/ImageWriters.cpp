/*
 * Turns tightly packed 8-bit samples into a complete PNG or JPEG held in a string. Both encoders
 * check their arguments before they touch the library, then let it write to memory and copy or
 * trim the result to its final size.
 */
#include "tools/images/ImageWriters.h"

#include <png.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
// After the standard headers: the JPEG header needs FILE and size_t.
#include <jpeglib.h>

namespace tools::images {

namespace {

// Throws when either side is zero; `what` names the format in the message.
void CheckSize(uint32_t width, uint32_t height, const char* what)
{
    if (width == 0 || height == 0)
        throw std::invalid_argument(std::string(what) + " writer: empty picture");
}

} // namespace

std::string EncodePng(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels)
{
    CheckSize(width, height, "PNG");
    // Indexed by channel count minus one, so the order matters and the range check must come
    // before the lookup.
    static const uint32_t kFormats[] = {PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    if (channels < 1 || channels > 4)
        throw std::invalid_argument("PNG writer: unsupported channel count " + std::to_string(channels));
    // The zeroed struct matters: libpng's simplified interface expects its internal pointer to be
    // null at the start.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = kFormats[channels - 1];
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    // With no memory given, libpng just stores the needed byte count in `size`. The row stride of
    // 0 means rows without padding.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr))
        throw std::runtime_error("PNG writer: encoding failed");
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr))
        throw std::runtime_error("PNG writer: encoding failed");
    // The second call sets `size` to the bytes really written, so the string is cut to that.
    out.resize(size);
    return out;
}

std::string EncodeJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, int quality,
                       bool progressive, bool arithmetic)
{
    // The encoder ends the process on an error it meets; every setting it
    // could refuse is checked here first.
    CheckSize(width, height, "JPEG");
    if (channels != 1 && channels != 3)
        throw std::invalid_argument("JPEG writer: unsupported channel count " + std::to_string(channels));
    if (quality < 0 || quality > 100)
        throw std::invalid_argument("JPEG writer: quality out of range");
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error handler must be in place before jpeg_create_compress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes the library allocate the output with malloc and grow it as
    // needed; freeing it is left to this function.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = int(channels);
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, and they overwrite quality, coding and scan
    // settings, so those have to follow this call.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(width) * channels;
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (info.next_scanline < height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Buffer and size are final after jpeg_finish_compress. The bytes are copied before the free,
    // as jpeg_destroy_compress does not release this buffer.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

} // namespace tools::images
