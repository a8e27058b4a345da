#pragma once
// JP2 files made by the JPEG 2000 library's own encoder, and the pictures
// the library alone makes of them: the genuine pictures that the decoder's
// bounds must let through, and what it must make of them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <openjpeg.h>
#include <string>
#include <vector>

namespace jp2test {

// A JP2 file of `components` 8-bit components (samples interleaved in
// `samples`), in tiles of `tile` x `tile` pixels when `tile` is set, made by
// the library's encoder. With `sampling` above 1 every component has a
// sample for every `sampling` x `sampling` pixels of the picture, and
// `samples` holds as many.
inline std::string EncodeJp2(const std::vector<uint8_t>& samples, uint32_t width, uint32_t height, uint32_t components = 3,
                             uint32_t tile = 0, const std::function<void(opj_cparameters_t&)>& adjust = {},
                             uint32_t sampling = 1)
{
    std::vector<opj_image_cmptparm_t> parameters(components);
    std::memset(parameters.data(), 0, sizeof(opj_image_cmptparm_t) * components);
    const uint32_t across = (width + sampling - 1) / sampling, down = (height + sampling - 1) / sampling;
    for (auto& p : parameters) {
        p.dx = p.dy = sampling;
        p.w = across;
        p.h = down;
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t* image =
        opj_image_create(components, parameters.data(), components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_UNSPECIFIED);
    image->x1 = width;
    image->y1 = height;
    const std::size_t count = std::size_t(across) * down;
    for (uint32_t c = 0; c < components; ++c) {
        OPJ_INT32* data = image->comps[c].data;
        const uint8_t* in = samples.data() + c;
        for (std::size_t i = 0; i < count; ++i, in += components)
            data[i] = *in;
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    if (tile != 0) {
        settings.tile_size_on = OPJ_TRUE;
        settings.cp_tdx = settings.cp_tdy = int(tile);
    }
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0; // lossless
    settings.cp_disto_alloc = 1;
    settings.numresolution = 2;
    if (adjust)
        adjust(settings);
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_setup_encoder(codec, &settings, image);
    struct Sink {
        std::string bytes;
        std::size_t position = 0;
    } sink;
    opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, [](void* data, OPJ_SIZE_T count, void* user) -> OPJ_SIZE_T {
        auto* s = static_cast<Sink*>(user);
        if (s->bytes.size() < s->position + count)
            s->bytes.resize(s->position + count);
        std::memcpy(&s->bytes[s->position], data, count);
        s->position += count;
        return count;
    });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
        static_cast<Sink*>(user)->position += static_cast<std::size_t>(count);
        return count;
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T at, void* user) -> OPJ_BOOL {
        static_cast<Sink*>(user)->position = static_cast<std::size_t>(at);
        return OPJ_TRUE;
    });
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? sink.bytes : std::string();
}

// A component as the library decodes it, on its own grid.
struct Component {
    uint32_t dx = 1, dy = 1, x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<int32_t> data;
};

struct Components {
    bool ok = false;
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<Component> comps;
};

// Decodes the whole file with the library alone and hands the picture to
// `use`; false when the library fails it.
inline bool WithLibraryImage(const std::string& bytes, const std::function<void(const opj_image_t&)>& use)
{
    struct Memory {
        const std::string* bytes;
        std::size_t position = 0;
    } memory{&bytes};
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_TRUE);
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_user_data_length(stream, bytes.size());
    opj_stream_set_read_function(stream, [](void* buffer, OPJ_SIZE_T count, void* user) -> OPJ_SIZE_T {
        auto* m = static_cast<Memory*>(user);
        if (m->position >= m->bytes->size())
            return static_cast<OPJ_SIZE_T>(-1);
        const std::size_t copied = std::min<std::size_t>(count, m->bytes->size() - m->position);
        std::memcpy(buffer, m->bytes->data() + m->position, copied);
        m->position += copied;
        return copied;
    });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
        auto* m = static_cast<Memory*>(user);
        const std::size_t moved = std::min<std::size_t>(std::size_t(count), m->bytes->size() - m->position);
        m->position += moved;
        return OPJ_OFF_T(moved);
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T at, void* user) -> OPJ_BOOL {
        static_cast<Memory*>(user)->position = std::size_t(at);
        return OPJ_TRUE;
    });
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* image = nullptr;
    const bool ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) &&
                    opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    if (ok)
        use(*image);
    if (image != nullptr)
        opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return ok;
}

// Every component of the file as the library alone decodes it.
inline Components LibraryComponents(const std::string& bytes)
{
    Components result;
    result.ok = WithLibraryImage(bytes, [&](const opj_image_t& image) {
        result.x0 = image.x0;
        result.y0 = image.y0;
        result.x1 = image.x1;
        result.y1 = image.y1;
        for (uint32_t c = 0; c < image.numcomps; ++c) {
            const opj_image_comp_t& comp = image.comps[c];
            Component& copy = result.comps.emplace_back();
            copy.dx = comp.dx;
            copy.dy = comp.dy;
            copy.x0 = comp.x0;
            copy.y0 = comp.y0;
            copy.w = comp.w;
            copy.h = comp.h;
            copy.data.assign(comp.data, comp.data + std::size_t(comp.w) * comp.h);
        }
    });
    return result;
}

// The picture the components make: three give red, green and blue, any
// other count grey from the first, each the low byte of a sample, alpha
// 255. Every sample is painted over the grid places it covers: from its own
// position dx (dy) places on, and for a component's first column (row) also
// the places of the picture before it. Empty when a pixel is left unpainted.
inline std::vector<uint8_t> PaintedPicture(const Components& image)
{
    const uint32_t width = image.x1 - image.x0, height = image.y1 - image.y0;
    std::vector<uint8_t> rgba(std::size_t(width) * height * 4, 255);
    std::vector<uint8_t> painted(std::size_t(width) * height * 3, 0);
    const uint32_t used = image.comps.size() == 3 ? 3 : 1;
    for (uint32_t c = 0; c < used; ++c) {
        const Component& comp = image.comps[c];
        for (uint32_t j = 0; j < comp.h; ++j) {
            const uint32_t top = j == 0 ? image.y0 : (comp.y0 + j) * comp.dy;
            const uint32_t bottom = std::min((comp.y0 + j + 1) * comp.dy, image.y1);
            for (uint32_t i = 0; i < comp.w; ++i) {
                const uint32_t left = i == 0 ? image.x0 : (comp.x0 + i) * comp.dx;
                const uint32_t right = std::min((comp.x0 + i + 1) * comp.dx, image.x1);
                const uint8_t value = uint8_t(comp.data[std::size_t(j) * comp.w + i] & 0xFF);
                for (uint32_t y = top; y < bottom; ++y)
                    for (uint32_t x = left; x < right; ++x) {
                        const std::size_t pixel = std::size_t(y - image.y0) * width + (x - image.x0);
                        for (uint32_t k = 0; k < 3; ++k)
                            if (used == 1 || k == c) {
                                rgba[pixel * 4 + k] = value;
                                ++painted[pixel * 3 + k];
                            }
                    }
            }
        }
    }
    // Each channel of each pixel painted exactly once.
    if (std::any_of(painted.begin(), painted.end(), [](uint8_t n) { return n != 1; }))
        return {};
    return rgba;
}

// The picture the library makes of a JP2 file with nothing in between,
// as the reader's rule shows its components (the low byte of each sample;
// three components give colour, others grey from the first; each pixel from
// the sample that covers it); empty when the library refuses it.
inline std::vector<uint8_t> LibraryDecode(const std::string& bytes)
{
    const Components image = LibraryComponents(bytes);
    return image.ok ? PaintedPicture(image) : std::vector<uint8_t>();
}

} // namespace jp2test
