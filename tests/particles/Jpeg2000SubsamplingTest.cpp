// JPEG 2000 pictures whose components are sub-sampled: each pixel shows the
// sample of each component that covers it, at the picture's full size, and
// a component that covers nothing of the picture is refused before the
// library decodes anything.
#include "Jp2Encoder.h"
#include "Jp2Writer.h"
#include "ReaderDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <openjpeg.h>
#include <string>
#include <utility>
#include <vector>

using namespace CBitmapIO;
using jp2test::Components;
using jp2test::LibraryComponents;
using jp2test::PaintedPicture;
using readertest::Decode;
using readertest::Decoded;
using readertest::Measured;

namespace {

// A picture on the grid from (x0, y0) to (x0 + width, y0 + height), with one
// (dx, dy) sub-sampling for each component.
struct Layout {
    Layout(uint32_t x0, uint32_t y0, uint32_t width, uint32_t height,
           std::vector<std::pair<uint32_t, uint32_t>> sampling, uint32_t tile = 0,
           std::function<void(opj_cparameters_t&)> adjust = {})
        : x0(x0), y0(y0), width(width), height(height), sampling(std::move(sampling)), tile(tile),
          adjust(std::move(adjust))
    {
    }
    uint32_t x0, y0, width, height;
    std::vector<std::pair<uint32_t, uint32_t>> sampling;
    uint32_t tile; // 0: one tile
    std::function<void(opj_cparameters_t&)> adjust;
};

uint32_t CeilDiv(uint32_t value, uint32_t divisor)
{
    return (value + divisor - 1) / divisor;
}

// A JP2 file of 8-bit components laid out as `layout` says, made by the
// library's encoder (lossless in two resolutions unless `adjust` says
// otherwise). `sample` gives each component's value at a component position.
std::string Encode(const Layout& layout, const std::function<uint8_t(uint32_t c, uint32_t i, uint32_t j)>& sample)
{
    const uint32_t count = uint32_t(layout.sampling.size());
    const uint32_t x1 = layout.x0 + layout.width, y1 = layout.y0 + layout.height;
    std::vector<opj_image_cmptparm_t> parameters(count);
    std::memset(parameters.data(), 0, sizeof(opj_image_cmptparm_t) * count);
    for (uint32_t c = 0; c < count; ++c) {
        opj_image_cmptparm_t& p = parameters[c];
        p.dx = layout.sampling[c].first;
        p.dy = layout.sampling[c].second;
        p.x0 = CeilDiv(layout.x0, p.dx);
        p.y0 = CeilDiv(layout.y0, p.dy);
        p.w = CeilDiv(x1, p.dx) - p.x0;
        p.h = CeilDiv(y1, p.dy) - p.y0;
        p.prec = 8;
    }
    opj_image_t* image =
        opj_image_create(count, parameters.data(), count == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_UNSPECIFIED);
    image->x0 = layout.x0;
    image->y0 = layout.y0;
    image->x1 = x1;
    image->y1 = y1;
    for (uint32_t c = 0; c < count; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        for (uint32_t j = 0; j < comp.h; ++j)
            for (uint32_t i = 0; i < comp.w; ++i)
                comp.data[j * comp.w + i] = sample(c, comp.x0 + i, comp.y0 + j);
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    if (layout.tile != 0) {
        settings.tile_size_on = OPJ_TRUE;
        settings.cp_tdx = settings.cp_tdy = int(layout.tile);
    }
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0;
    settings.cp_disto_alloc = 1;
    settings.numresolution = 2;
    if (layout.adjust)
        layout.adjust(settings);
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    std::string bytes;
    std::size_t position = 0;
    struct Sink {
        std::string* bytes;
        std::size_t* position;
    } sink{&bytes, &position};
    opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, [](void* data, OPJ_SIZE_T size, void* user) -> OPJ_SIZE_T {
        auto* s = static_cast<Sink*>(user);
        if (s->bytes->size() < *s->position + size)
            s->bytes->resize(*s->position + size);
        std::memcpy(&(*s->bytes)[*s->position], data, size);
        *s->position += size;
        return size;
    });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T size, void* user) -> OPJ_OFF_T {
        *static_cast<Sink*>(user)->position += std::size_t(size);
        return size;
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T at, void* user) -> OPJ_BOOL {
        *static_cast<Sink*>(user)->position = std::size_t(at);
        return OPJ_TRUE;
    });
    const bool ok = opj_setup_encoder(codec, &settings, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? bytes : std::string();
}

// Varied samples: a gradient with noise, different in each component.
uint8_t Noise(uint32_t c, uint32_t i, uint32_t j)
{
    const uint32_t hash = (i * 73856093u) ^ (j * 19349663u) ^ (c * 83492791u);
    return uint8_t(i * 5 + j * 3 + c * 60 + (hash >> 27));
}

// Writes component `c`'s sub-sampling into a JP2 file's code stream.
std::string WithSampling(std::string jp2, uint32_t c, uint8_t dx, uint8_t dy)
{
    const std::size_t siz = jp2.find("\xFF\x51");
    EXPECT_NE(siz, std::string::npos);
    jp2[siz + 41 + 3 * c] = char(dx);
    jp2[siz + 42 + 3 * c] = char(dy);
    return jp2;
}

// A colour picture of 5 x 2 pixels from column 1: red full size; green in
// samples of 2 x 2, whose first sample stands at column 2 and also covers
// column 1; blue in samples of 3 x 1, the only one at column 3 covering
// every column.
TEST(EmberJpeg2000Subsampling, EachPixelShowsTheSampleThatCoversIt)
{
    const Layout layout{1, 0, 5, 2, {{1, 1}, {2, 2}, {3, 1}}};
    const std::string bytes = Encode(layout, [](uint32_t c, uint32_t i, uint32_t j) -> uint8_t {
        if (c == 0)
            return uint8_t(10 * i + j);
        if (c == 1)
            return i == 1 ? 100 : 200;
        return 77;
    });
    ASSERT_FALSE(bytes.empty());
    const Decoded d = Decode(bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 5u);
    EXPECT_EQ(d.height, 2u);
    std::vector<uint8_t> expected;
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 1; x < 6; ++x) {
            const uint8_t green = x < 4 ? 100 : 200;
            expected.insert(expected.end(), {uint8_t(10 * x + y), green, 77, 255});
        }
    EXPECT_EQ(d.rgba, expected);
}

// Encoder-made pictures of many sub-samplings, sizes, offsets and settings
// decode at the picture's full size, every pixel as the covering samples of
// the components the library itself decodes make it.
TEST(EmberJpeg2000Subsampling, SubsampledPicturesDecodeAtFullSize)
{
    auto coding = [](int resolutions, int order, bool irreversible, float ratio, bool precincts) {
        return [=](opj_cparameters_t& s) {
            s.numresolution = resolutions;
            s.prog_order = OPJ_PROG_ORDER(order);
            s.irreversible = irreversible;
            s.tcp_rates[0] = ratio;
            if (precincts) {
                s.csty |= 0x01;
                s.res_spec = 1;
                s.prcw_init[0] = s.prch_init[0] = 16;
            }
        };
    };
    const struct {
        const char* name;
        Layout layout;
    } cases[] = {
        {"4:2:0, 17 x 13", {0, 0, 17, 13, {{1, 1}, {2, 2}, {2, 2}}}},
        {"4:2:0, 17 x 13 from (3, 5)", {3, 5, 17, 13, {{1, 1}, {2, 2}, {2, 2}}}},
        {"4:2:2, 31 x 9 from (1, 0)", {1, 0, 31, 9, {{1, 1}, {2, 1}, {2, 1}}}},
        {"4:1:1, 29 x 7 from (2, 3)", {2, 3, 29, 7, {{1, 1}, {4, 1}, {4, 1}}}},
        {"every component 2 x 2, 33 x 21 from (1, 1)", {1, 1, 33, 21, {{2, 2}, {2, 2}, {2, 2}}}},
        {"every component 3 x 3, 40 x 40 from (7, 4)", {7, 4, 40, 40, {{3, 3}, {3, 3}, {3, 3}}}},
        {"grey 3 x 2, 23 x 19 from (7, 2)", {7, 2, 23, 19, {{3, 2}}}},
        {"grey and a sub-sampled second component", {0, 0, 15, 15, {{1, 1}, {2, 2}}}},
        {"first of four components 2 x 3", {5, 1, 21, 20, {{2, 3}, {1, 1}, {1, 1}, {4, 4}}}},
        {"4:2:0 in 16 x 16 tiles from (5, 9), 9-7 at 1:8, RPCL",
         {5, 9, 70, 45, {{1, 1}, {2, 2}, {2, 2}}, 16, coding(3, OPJ_RPCL, true, 8, false)}},
        {"4:2:0 from (1, 3), PCRL in precincts of 16",
         {1, 3, 100, 61, {{1, 1}, {2, 2}, {2, 2}}, 0, coding(4, OPJ_PCRL, false, 0, true)}},
        {"4:2:2 from (2, 2), CPRL, 9-7 at 1:20", {2, 2, 97, 33, {{1, 1}, {2, 1}, {2, 1}}, 0, coding(5, OPJ_CPRL, true, 20, false)}},
        {"3 x 5 from (4, 1), RLCP in 32 x 32 tiles",
         {4, 1, 90, 71, {{1, 1}, {3, 5}, {3, 5}}, 32, coding(3, OPJ_RLCP, false, 0, false)}},
        {"16 x 16 in 8 x 8 tiles, most tiles without chroma",
         {0, 0, 40, 40, {{1, 1}, {16, 16}, {16, 16}}, 8, coding(1, OPJ_LRCP, false, 0, false)}},
        {"4:2:0, 641 x 479 from (1, 1), 9-7 at 1:30",
         {1, 1, 641, 479, {{1, 1}, {2, 2}, {2, 2}}, 0, coding(6, OPJ_LRCP, true, 30, false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Encode(c.layout, Noise);
        ASSERT_FALSE(bytes.empty());
        const Components reference = LibraryComponents(bytes);
        ASSERT_TRUE(reference.ok);
        const std::vector<uint8_t> expected = PaintedPicture(reference);
        ASSERT_FALSE(expected.empty());
        const Decoded d = Decode(bytes);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, c.layout.width);
        EXPECT_EQ(d.height, c.layout.height);
        EXPECT_TRUE(d.rgba == expected);
    }
}

// A component that has no sample inside the picture covers none of its
// pixels (and the library fails the picture once it has decoded the other
// components, even a component the picture is not made of): the file is
// refused by the reading of its headers, before the library decodes
// anything. One sample more and it decodes.
TEST(EmberJpeg2000Subsampling, AComponentCoveringNothingIsRefusedBeforeDecoding)
{
    // A colour picture one column wide at column 5, and a grey one a row
    // high at row 5, each encoded without sub-sampling.
    const std::string column = Encode(Layout{5, 0, 1, 4, {{1, 1}, {1, 1}, {1, 1}}}, Noise);
    const std::string rows = Encode(Layout{0, 5, 6, 1, {{1, 1}}}, Noise);
    const std::string fourth = Encode(Layout{5, 0, 1, 4, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}}, Noise);
    ASSERT_FALSE(column.empty());
    ASSERT_FALSE(rows.empty());
    ASSERT_FALSE(fourth.empty());
    const struct {
        const char* name;
        std::string bytes;
        bool shown;
    } cases[] = {
        // Samples every 5 columns: one at column 5. Every 6: none in [5, 6).
        {"green every 5 columns", WithSampling(column, 1, 5, 1), true},
        {"green every 6 columns", WithSampling(column, 1, 6, 1), false},
        {"blue every 200 columns", WithSampling(column, 2, 200, 1), false},
        {"red every 255 columns", WithSampling(column, 0, 255, 1), false},
        // Samples every 5 rows: one at row 5. Every 8: none in [5, 6).
        {"grey every 5 rows", WithSampling(rows, 0, 1, 5), true},
        {"grey every 8 rows", WithSampling(rows, 0, 1, 8), false},
        {"a fourth component every 5 columns", WithSampling(fourth, 3, 5, 1), true},
        {"a fourth component every 6 columns", WithSampling(fourth, 3, 6, 1), false},
        {"the first of four every 6 columns", WithSampling(fourth, 0, 6, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Measured(c.bytes), c.shown);
        const Decoded d = Decode(c.bytes);
        EXPECT_EQ(d.ok, c.shown);
        if (c.shown) {
            const Components reference = LibraryComponents(c.bytes);
            ASSERT_TRUE(reference.ok);
            EXPECT_EQ(d.rgba, PaintedPicture(reference));
        }
    }
}

// A picture of four components with the component transform takes its
// grey from the first component after the transform, as the library's
// decode of the whole picture makes it; without the transform the first
// component alone is decoded. Encoder-made, lossless and 9-7, and one
// written here whose first tile alone has the transform.
TEST(EmberJpeg2000Subsampling, FourComponentsShowTheFirstAsTheWholePictureDecodes)
{
    auto coding = [](int transform, bool irreversible) {
        return [=](opj_cparameters_t& s) {
            s.tcp_mct = char(transform);
            s.irreversible = irreversible;
            s.tcp_rates[0] = irreversible ? 6 : 0;
        };
    };
    jp2test::Jp2Picture tileTransform;
    tileTransform.width = tileTransform.height = 64;
    tileTransform.components = 4;
    tileTransform.tileSide = 32;
    tileTransform.tileStyle = true;
    tileTransform.tile.transform = true;
    tileTransform.claimedPasses = 10;
    tileTransform.claimedBytes = 3;
    tileTransform.packetBytes = 0;
    const struct {
        const char* name;
        std::string bytes;
        uint32_t decoded; // the components decoded, one bit each
    } cases[] = {
        {"transform, lossless", Encode(Layout{0, 0, 40, 30, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 0, coding(1, false)}, Noise), 15},
        {"transform, 9-7", Encode(Layout{3, 1, 40, 30, {{1, 1}, {1, 1}, {1, 1}, {2, 2}}, 16, coding(1, true)}, Noise), 15},
        {"no transform", Encode(Layout{0, 0, 40, 30, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 0, coding(0, false)}, Noise), 1},
        {"the first tile's transform", jp2test::Jp2File(tileTransform), 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        CBitmapIO::Jpeg2000Work work;
        ASSERT_TRUE(readertest::Measure(c.bytes, work));
        EXPECT_EQ(work.decodedMask, c.decoded);
        const Components whole = LibraryComponents(c.bytes);
        ASSERT_TRUE(whole.ok);
        ASSERT_EQ(whole.comps.size(), 4u);
        const Decoded d = Decode(c.bytes);
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.rgba == PaintedPicture(whole));
    }
}

// Grey pictures of sub-sampled samples hold a sample for every 2 x 2 or
// 4 x 4 pixels: their bytes are held against the samples they code, not the
// picture's pixels, and they decode at full size as the library makes them.
TEST(EmberJpeg2000Subsampling, SubsampledGreyPicturesDecode)
{
    auto ratio = [](opj_cparameters_t& s) {
        s.numresolution = 6;
        s.irreversible = true;
        s.tcp_rates[0] = 400;
    };
    const struct {
        const char* name;
        Layout layout;
    } cases[] = {
        {"1024 x 1024 in samples of 2 x 2", {0, 0, 1024, 1024, {{2, 2}}, 0, ratio}},
        {"4096 x 4096 in samples of 4 x 4", {0, 0, 4096, 4096, {{4, 4}}, 0, ratio}},
        {"3000 x 2000 in samples of 4 x 2 from (1, 3)", {1, 3, 3000, 2000, {{4, 2}}, 0, ratio}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Encode(c.layout, Noise);
        ASSERT_FALSE(bytes.empty());
        // Fewer bytes than a picture of as many samples as pixels needs.
        EXPECT_LT(bytes.size() * 1024, uint64_t(c.layout.width) * c.layout.height);
        const Components reference = LibraryComponents(bytes);
        ASSERT_TRUE(reference.ok);
        const Decoded d = Decode(bytes);
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.rgba == PaintedPicture(reference));
    }
}

} // namespace

namespace {

// A palette channel that takes a component's own samples shows that
// component whole at its own size, beside the palette's channels over a
// component of another size (where the library's whole decode copies as
// many samples as the first channel has).
TEST(EmberJpeg2000Subsampling, AChannelTakingASubsampledComponentShowsItWhole)
{
    const std::string plain = Encode(Layout{0, 0, 30, 20, {{1, 1}, {2, 2}}}, Noise);
    ASSERT_FALSE(plain.empty());
    std::vector<std::vector<uint32_t>> rows(256, std::vector<uint32_t>(3));
    for (uint32_t e = 0; e < 256; ++e)
        rows[e] = {255 - e, e * 3, e ^ 0x5A};
    const std::string bytes = jp2test::WithHeaderBoxes(
        plain, jp2test::PaletteBox(rows) + jp2test::MappingBox({{0, 1, 0}, {1, 0, 0}, {0, 1, 2}}));
    // The expected channels: the palette over component 0 in red and blue,
    // component 1 itself in green.
    Components raw = LibraryComponents(plain);
    ASSERT_TRUE(raw.ok);
    Components expected = raw;
    expected.comps = {raw.comps[0], raw.comps[1], raw.comps[0]};
    for (const uint32_t k : {0u, 2u})
        for (int32_t& v : expected.comps[k].data)
            v = int32_t(rows[uint32_t(v)][k]);
    const Decoded d = Decode(bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.rgba == PaintedPicture(expected));
}

} // namespace
