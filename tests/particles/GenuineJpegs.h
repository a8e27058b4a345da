#pragma once
// Genuine JPEGs written by the JPEG library's own encoder as an artist's
// tools write them (a quality setting, sampling, grey or colour, the
// library's usual progression, restart intervals), of two kinds of
// content: a photograph (smooth shading at several scales, grain, hard
// edges) and a drawing (flat fills with dark outlines on a plain ground).
#include "CraftedPictures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace genuine {

enum class Content { Photograph,
                     Drawing,
                     Soft };
enum class Sampling { Grey,
                      S420,
                      S422,
                      S440,
                      S444 };

struct Jpeg {
    const char* name;
    uint32_t side;
    Content content;
    int quality;
    Sampling sampling;
    bool progressive;
    // Rows of MCUs between restart markers (0: none).
    unsigned restartRows = 0;
    bool arithmetic = true;
    // A sequential picture written a scan for each component (else one
    // scan holds them all).
    bool scanPerComponent = false;
};

namespace detail {

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Smooth noise of period `scale` pixels, 0 to 255.
inline int Smooth(uint32_t x, uint32_t y, uint32_t scale, uint32_t seed)
{
    const uint32_t cx = x / scale, cy = y / scale, fx = x % scale, fy = y % scale;
    auto at = [&](uint32_t i, uint32_t j) { return int(Hash(i, j, seed) & 0xFF); };
    const int top = at(cx, cy) * int(scale - fx) + at(cx + 1, cy) * int(fx);
    const int bottom = at(cx, cy + 1) * int(scale - fx) + at(cx + 1, cy + 1) * int(fx);
    return (top * int(scale - fy) + bottom * int(fy)) / int(scale * scale);
}

inline uint8_t Clamp(int v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255
                                       : v);
}

// A photograph's shading at (u, v) of the 2048 x 2048 layout.
inline int PhotographShade(uint32_t u, uint32_t v)
{
    return Smooth(u, v, 512, 1) / 2 + Smooth(u, v, 128, 2) / 3 + Smooth(u, v, 32, 3) / 6;
}

// A photograph's pixel at (x, y), at (u, v) of the layout, from the
// shading there: its grain lies on the picture's own pixels.
inline void PhotographPixel(int shade, uint32_t u, uint32_t v, uint32_t x, uint32_t y, uint8_t rgb[3])
{
    const int grain = int(Hash(x, y, 4) % 13) - 6;
    // A horizon and a post: hard edges across the shading.
    const bool sky = v < 700 + (u / 8) % 40;
    const bool post = u > 1400 && u < 1460 && v > 500;
    const int base = post ? shade / 3 : sky ? 90 + shade / 2
                                            : shade;
    rgb[0] = Clamp(base + grain + (sky ? 10 : 30));
    rgb[1] = Clamp(base + grain + (sky ? 40 : 10));
    rgb[2] = Clamp(base + grain + (sky ? 90 : -20));
}

// A drawing: a pale ground, then discs and boxes of flat colour outlined
// in a dark line four pixels wide, the later over the earlier.
struct Shape {
    int x, y, r;
    uint8_t colour[3];
};

inline const std::vector<Shape>& DrawingShapes()
{
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> made;
        for (uint32_t i = 0; i < 24; ++i)
            made.push_back({int(Hash(i, 0, 5) % 2048), int(Hash(i, 1, 5) % 2048), 60 + int(Hash(i, 2, 5) % 260), {uint8_t(Hash(i, 3, 5)), uint8_t(Hash(i, 4, 5)), uint8_t(Hash(i, 6, 5))}});
        return made;
    }();
    return shapes;
}

// The drawing at (u, v) of the layout, of the shapes whose bits `shapes`
// sets (the rest left out).
inline void DrawingPixel(uint32_t u, uint32_t v, uint32_t shapes, uint8_t rgb[3])
{
    const std::vector<Shape>& drawn = DrawingShapes();
    static const uint8_t ground[3] = {235, 228, 210}, line[3] = {30, 30, 30};
    const uint8_t* colour = ground;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if ((shapes >> i & 1) == 0)
            continue;
        const Shape& shape = drawn[i];
        const int dx = int(u) - shape.x, dy = int(v) - shape.y, r = shape.r;
        const bool disc = i % 2 == 0;
        const int inside = disc ? r * r - (dx * dx + dy * dy) : std::min(r - std::abs(dx), r / 2 - std::abs(dy));
        if (inside < 0)
            continue;
        const bool outline = disc ? (dx * dx + dy * dy) > (r - 4) * (r - 4) : inside < 4;
        colour = outline ? line : shape.colour;
    }
    rgb[0] = colour[0];
    rgb[1] = colour[1];
    rgb[2] = colour[2];
}

// The bits of the shapes that reach row v of the layout: a disc reaches
// the rows within its radius of its centre, a box those within half of it.
inline uint32_t DrawingRowShapes(uint32_t v)
{
    const std::vector<Shape>& drawn = DrawingShapes();
    uint32_t shapes = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const int dy = std::abs(int(v) - drawn[i].y), r = drawn[i].r;
        if (i % 2 == 0 ? dy * dy <= r * r : dy <= r / 2)
            shapes |= uint32_t(1) << i;
    }
    return shapes;
}

// One pixel of the content at (x, y) of a picture of `side` pixels, laid
// out as at 2048 x 2048.
inline void Pixel(Content content, uint32_t side, uint32_t x, uint32_t y, uint8_t rgb[3])
{
    const uint32_t u = x * 2048 / side, v = y * 2048 / side;
    if (content == Content::Soft) {
        // A photograph out of focus: its shading alone, in a sky's tint.
        const int shade = Smooth(u, v, 512, 1) / 2 + Smooth(u, v, 128, 2) / 3;
        rgb[0] = Clamp(shade + 10);
        rgb[1] = Clamp(shade + 40);
        rgb[2] = Clamp(shade + 90);
        return;
    }
    if (content == Content::Photograph) {
        PhotographPixel(PhotographShade(u, v), u, v, x, y, rgb);
        return;
    }
    DrawingPixel(u, v, ~uint32_t(0), rgb);
}

// The content of a picture of `side` pixels, as RGB rows.
// A photograph's grain lies on the picture's own pixels; everything else
// lies on the 2048 x 2048 layout, so where two pixels (rows) share a place
// of it the second is a copy of the first, and a photograph's pixels there
// share its shading.
inline void Paint(Content content, uint32_t side, std::vector<uint8_t>& rgb)
{
    const std::size_t stride = std::size_t(side) * 3;
    rgb.resize(stride * side);
    const bool photograph = content == Content::Photograph;
    for (uint32_t y = 0; y < side; ++y) {
        uint8_t* at = rgb.data() + stride * y;
        const uint32_t v = y * 2048 / side;
        if (!photograph && y > 0 && v == (y - 1) * 2048 / side) {
            std::copy(at - stride, at, at);
            continue;
        }
        int shade = 0;
        const uint32_t shapes = content == Content::Drawing ? DrawingRowShapes(v) : 0;
        for (uint32_t x = 0; x < side; ++x, at += 3) {
            const uint32_t u = x * 2048 / side;
            const bool again = x > 0 && u == (x - 1) * 2048 / side;
            if (photograph) {
                if (!again)
                    shade = PhotographShade(u, v);
                PhotographPixel(shade, u, v, x, y, at);
            } else if (again) {
                std::copy(at - 3, at, at);
            } else if (content == Content::Drawing) {
                DrawingPixel(u, v, shapes, at);
            } else {
                Pixel(content, side, x, y, at);
            }
        }
    }
}

// The library's errors end the encode as the crafted pictures' do.
using crafted::detail::Error;
using crafted::detail::Fail;
using crafted::detail::Quiet;

inline bool EncodeRun(jpeg_compress_struct& info, Error& error, const Jpeg& jpeg, const std::vector<uint8_t>& content,
                      std::vector<uint8_t>& row, unsigned char*& out, unsigned long& size)
{
    if (setjmp(error.jump) != 0)
        return false;
    jpeg_create_compress(&info);
    const bool grey = jpeg.sampling == Sampling::Grey;
    info.image_width = info.image_height = jpeg.side;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, jpeg.quality, TRUE);
    info.arith_code = jpeg.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = int(jpeg.restartRows);
    // The luma's sampling over the chroma's (2 x 2 by default).
    if (jpeg.sampling == Sampling::S444)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (jpeg.sampling == Sampling::S422)
        info.comp_info[0].v_samp_factor = 1;
    if (jpeg.sampling == Sampling::S440)
        info.comp_info[0].h_samp_factor = 1;
    if (jpeg.progressive)
        jpeg_simple_progression(&info);
    static const jpeg_scan_info kScanPerComponent[3] = {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    if (jpeg.scanPerComponent && !grey) {
        info.scan_info = kScanPerComponent;
        info.num_scans = 3;
    }
    jpeg_mem_dest(&info, &out, &size);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(jpeg.side) * 3;
    if (grey)
        row.resize(jpeg.side);
    while (info.next_scanline < info.image_height) {
        const uint8_t* rgb = content.data() + stride * info.next_scanline;
        if (grey) {
            for (uint32_t x = 0; x < jpeg.side; ++x)
                row[x] = uint8_t((rgb[3 * x] * 77 + rgb[3 * x + 1] * 150 + rgb[3 * x + 2] * 29) >> 8);
        }
        // The library reads the rows it is given and does not write them.
        JSAMPROW rows[1] = {grey ? row.data() : const_cast<uint8_t*>(rgb)};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace detail

// The content last painted, kept for the next picture of the same content
// and side: the pictures of a list share a few, and painting one costs
// more than encoding it.
class Painted {
public:
    const std::vector<uint8_t>& Of(Content content, uint32_t side)
    {
        if (rgb_.empty() || content != content_ || side != side_) {
            detail::Paint(content, side, rgb_);
            content_ = content;
            side_ = side;
        }
        return rgb_;
    }

private:
    Content content_ = Content::Photograph;
    uint32_t side_ = 0;
    std::vector<uint8_t> rgb_;
};

// The picture's whole file, its content from `painted` where given (else
// painted for it alone); empty where the encoder fails.
inline std::string Encode(const Jpeg& jpeg, Painted* painted = nullptr)
{
    Painted own;
    const std::vector<uint8_t>& content = (painted != nullptr ? *painted : own).Of(jpeg.content, jpeg.side);
    jpeg_compress_struct info{};
    detail::Error error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = detail::Fail;
    error.manager.emit_message = detail::Quiet;
    std::vector<uint8_t> row;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::string bytes;
    if (detail::EncodeRun(info, error, jpeg, content, row, out, size) && out != nullptr)
        bytes.assign(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// Every mode at 2048 x 2048 (each quality from 50 to 95 with each sampling,
// sequential and progressive, with and without restarts, both contents),
// and a few at 4096 x 4096, of every sampling.
inline const std::vector<Jpeg>& Pictures()
{
    using C = Content;
    using S = Sampling;
    static const std::vector<Jpeg> pictures = {
        {"photograph 2048 q50 4:2:0", 2048, C::Photograph, 50, S::S420, false},
        {"photograph 2048 q50 4:4:4", 2048, C::Photograph, 50, S::S444, false},
        {"photograph 2048 q50 grey progressive", 2048, C::Photograph, 50, S::Grey, true},
        {"photograph 2048 q75 4:2:0 progressive", 2048, C::Photograph, 75, S::S420, true},
        {"photograph 2048 q75 4:4:4 progressive, restart every row", 2048, C::Photograph, 75, S::S444, true, 1},
        {"photograph 2048 q85 grey, restart every 4 rows", 2048, C::Photograph, 85, S::Grey, false, 4},
        {"photograph 2048 q95 4:2:0, restart every row", 2048, C::Photograph, 95, S::S420, false, 1},
        {"photograph 2048 q95 4:4:4 progressive", 2048, C::Photograph, 95, S::S444, true},
        {"drawing 2048 q50 grey", 2048, C::Drawing, 50, S::Grey, false},
        {"drawing 2048 q50 4:2:0 progressive", 2048, C::Drawing, 50, S::S420, true},
        {"drawing 2048 q50 4:4:4, restart every row", 2048, C::Drawing, 50, S::S444, false, 1},
        {"drawing 2048 q75 grey progressive, restart every 8 rows", 2048, C::Drawing, 75, S::Grey, true, 8},
        {"drawing 2048 q75 4:4:4", 2048, C::Drawing, 75, S::S444, false},
        {"drawing 2048 q95 4:2:0", 2048, C::Drawing, 95, S::S420, false},
        {"drawing 2048 q95 grey progressive", 2048, C::Drawing, 95, S::Grey, true},
        {"photograph 4096 q50 4:2:0 progressive, restart every row", 4096, C::Photograph, 50, S::S420, true, 1},
        {"drawing 4096 q50 grey", 4096, C::Drawing, 50, S::Grey, false},
        {"drawing 4096 q50 4:2:0 progressive", 4096, C::Drawing, 50, S::S420, true},
        {"drawing 4096 q75 grey progressive", 4096, C::Drawing, 75, S::Grey, true},
        {"soft 4096 q50 grey", 4096, C::Soft, 50, S::Grey, false},
        {"soft 4096 q50 4:2:0", 4096, C::Soft, 50, S::S420, false},
        {"soft 4096 q85 4:4:4, restart every row", 4096, C::Soft, 85, S::S444, false, 1},
        {"soft 4096 q75 4:2:0 progressive", 4096, C::Soft, 75, S::S420, true},
        {"soft 4096 q50 grey progressive", 4096, C::Soft, 50, S::Grey, true},
        // Every sampling of a soft photograph at a few bits a block or less,
        // sequential and progressive.
        {"soft 4096 q75 4:4:4", 4096, C::Soft, 75, S::S444, false},
        {"soft 4096 q50 4:4:4", 4096, C::Soft, 50, S::S444, false},
        {"soft 4096 q50 4:4:4 progressive", 4096, C::Soft, 50, S::S444, true},
        {"soft 4096 q50 4:2:2", 4096, C::Soft, 50, S::S422, false},
        {"soft 4096 q50 4:2:2 progressive", 4096, C::Soft, 50, S::S422, true},
        {"soft 4096 q50 4:4:0", 4096, C::Soft, 50, S::S440, false},
        {"soft 4096 q50 4:4:0 progressive", 4096, C::Soft, 50, S::S440, true},
    };
    return pictures;
}

} // namespace genuine
