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
// the library's encoder.
inline std::string EncodeJp2(const std::vector<uint8_t>& samples, uint32_t width, uint32_t height, uint32_t components = 3,
                             uint32_t tile = 0, const std::function<void(opj_cparameters_t&)>& adjust = {})
{
    std::vector<opj_image_cmptparm_t> parameters(components);
    std::memset(parameters.data(), 0, sizeof(opj_image_cmptparm_t) * components);
    for (auto& p : parameters) {
        p.dx = p.dy = 1;
        p.w = width;
        p.h = height;
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t* image =
        opj_image_create(components, parameters.data(), components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_UNSPECIFIED);
    image->x1 = width;
    image->y1 = height;
    for (uint32_t c = 0; c < components; ++c)
        for (uint32_t i = 0; i < width * height; ++i)
            image->comps[c].data[i] = samples[i * components + c];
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

// The picture the library makes of a JP2 file with nothing in between,
// as the decoder hands it out (the low byte of each sample; three
// components give colour, others grey from the first); empty when the
// library refuses it.
inline std::vector<uint8_t> LibraryDecode(const std::string& bytes)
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
    std::vector<uint8_t> rgba;
    if (opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) &&
        opj_decode(codec, stream, image) && opj_end_decompress(codec, stream)) {
        const uint32_t used = image->numcomps == 3 ? 3 : 1;
        const std::size_t pixels = std::size_t(image->x1 - image->x0) * (image->y1 - image->y0);
        rgba.resize(pixels * 4);
        for (std::size_t i = 0; i < pixels; ++i)
            for (uint32_t c = 0; c < 4; ++c)
                rgba[i * 4 + c] = c == 3 ? 255 : uint8_t(image->comps[used == 3 ? c : 0].data[i] & 0xFF);
    }
    if (image != nullptr)
        opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return rgba;
}

} // namespace jp2test
