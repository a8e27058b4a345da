// PNG reader. Library errors return here through the library's own jump.
#include "engine/images/Image.h"

#include "engine/files/FileBinary.h"

#include <png.h>
#include <vector>

namespace VelkorEngine {
namespace {

// The most bytes deflate can make of one byte of its input.
constexpr uint64_t kDeflateMaxRatio = 1032;

void PngReadData(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<FileBinary*>(png_get_io_ptr(png));
    uint32_t got = 0;
    bool failed = length > 0xFFFFFFFFu;
    if (!failed) {
        try {
            file->Read(1, data, uint32_t(length), &got);
        } catch (...) {
            failed = true; // nothing may unwind through the library
        }
    }
    if (failed || got < length)
        png_error(png, "Read Error");
}

void SilentWarning(png_structp, png_const_charp) {}

// Errors return to the reader without a line on standard error.
[[noreturn]] void ErrorJump(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Objects with destructors live in the caller, so a jump skips nothing.
bool Decode(png_structp png, png_infop info, FileBinary& file, Image& image, bool withPixels,
            std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &file, PngReadData);
    png_set_user_limits(png, 0x8000, 0x8000);
    png_read_info(png, info);
    // The picture's stored bits come from deflate data in the rest of the
    // file, and deflate expands its input at most 1032 times: a header that
    // claims more is refused before the rows are made.
    const uint64_t storedBits = uint64_t(png_get_image_width(png, info)) * png_get_image_height(png, info) *
                                png_get_channels(png, info) * png_get_bit_depth(png, info);
    if (storedBits / 8 > uint64_t(file.GetRemaining()) * kDeflateMaxRatio)
        return false;
    png_set_strip_16(png);
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, type = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &type, nullptr, nullptr, nullptr);
    const uint32_t bits = uint32_t(png_get_channels(png, info)) * uint32_t(bitDepth);
    if ((bits != 24 && bits != 32) || uint64_t(width) * height * (bits / 8) > kMaxImageBytes ||
        png_get_rowbytes(png, info) != uint64_t(width) * (bits / 8))
        return false;
    image.Create(width, height, bits, withPixels);
    if (!withPixels)
        return true;
    const uint64_t rowBytes = uint64_t(width) * (bits / 8);
    rows.resize(height);
    for (uint32_t i = 0; i < height; ++i)
        rows[i] = image.Pixels() + uint64_t(height - 1 - i) * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

// The read and info structs of one decode, destroyed together.
struct PngReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReadStructs() = default;
    PngReadStructs(const PngReadStructs&) = delete;
    PngReadStructs& operator=(const PngReadStructs&) = delete;
    ~PngReadStructs()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

} // namespace

bool ReadPNG(FileBinary& file, Image& image, bool withPixels)
{
    PngReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorJump, SilentWarning);
    if (!structs.png)
        return false;
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info)
        return false;
    std::vector<png_bytep> rows;
    const bool ok = Decode(structs.png, structs.info, file, image, withPixels, rows);
    if (!ok && withPixels && !image.empty)
        image.Reset();
    return ok;
}

} // namespace VelkorEngine
