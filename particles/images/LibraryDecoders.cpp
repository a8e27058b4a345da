// JPEG, PNG and JPEG 2000 through their libraries.
#include "particles/images/BitmapDecode.h"
#include "particles/images/Jpeg2000Work.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
// The message table's codes, the same in the library this program was
// built against and in the one it runs with.
#include <jerror.h>
// The count of an arithmetic-coded picture's decisions reads the
// coefficient buffer of a decode in progress (the decoder's coefficient
// controller) between rows, and takes over the entropy decoder's MCU call
// to count a picture of one scan: structures of the library's internal
// header, whose layout is the 2.1 series'. Built against any other
// version, the count is left out.
#if defined(LIBJPEG_TURBO_VERSION_NUMBER) && LIBJPEG_TURBO_VERSION_NUMBER >= 2001000 && \
    LIBJPEG_TURBO_VERSION_NUMBER < 2002000
#define VELKOR_JPEG_COUNT 1
#include <jpegint.h>
#else
#define VELKOR_JPEG_COUNT 0
#endif
#include <openjpeg.h>
#include <png.h>

namespace CBitmapIO {

namespace {

// --- JPEG ------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegSilent(j_common_ptr, int) {}

struct JpegSource {
    jpeg_source_mgr manager;
    CFile* stream;
    JOCTET buffer[16384];
};

void JpegInit(j_decompress_ptr) {}

boolean JpegFill(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    int32_t got = source->stream->Read(source->buffer, sizeof(source->buffer));
    if (got <= 0) {
        // An empty read ends the image.
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void JpegSkip(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    while (count > static_cast<long>(source->manager.bytes_in_buffer)) {
        count -= static_cast<long>(source->manager.bytes_in_buffer);
        JpegFill(info);
    }
    if (count > 0) {
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void JpegTerm(j_decompress_ptr) {}

// A JPEG decompressor over a stream, quiet, whose errors jump back to the
// setjmp of `error.jump`.
struct JpegReader {
    jpeg_decompress_struct info{};
    JpegError error{};
    std::unique_ptr<JpegSource> source = std::make_unique<JpegSource>();

    explicit JpegReader(CFile& stream)
    {
        info.err = jpeg_std_error(&error.manager);
        error.manager.error_exit = JpegFail;
        error.manager.emit_message = JpegSilent;
        source->manager.init_source = JpegInit;
        source->manager.fill_input_buffer = JpegFill;
        source->manager.skip_input_data = JpegSkip;
        source->manager.resync_to_restart = jpeg_resync_to_restart;
        source->manager.term_source = JpegTerm;
        source->manager.bytes_in_buffer = 0;
        source->manager.next_input_byte = nullptr;
        source->stream = &stream;
    }
    ~JpegReader() { jpeg_destroy_decompress(&info); }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
};

// The library reads the headers up to the first scan, and the decoder's
// checks of what they say follow: false where the decoder refuses the
// picture. Called under the reader's setjmp (the library jumps on errors).
bool JpegHeaderAccepted(JpegReader& reader)
{
    jpeg_decompress_struct& info = reader.info;
    jpeg_create_decompress(&info);
    info.src = &reader.source->manager;
    CFile& stream = *reader.source->stream;
    const int64_t fileBytes = static_cast<int64_t>(stream.GetSize()) - stream.Tell();
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 1 && info.num_components != 3)
        return false;
    const uint64_t pixels = static_cast<uint64_t>(info.image_width) * info.image_height;
    return WithinImageLimits(info.image_width, info.image_height) && fileBytes > 0 &&
           BytesCouldHold(pixels, static_cast<uint64_t>(fileBytes));
}

// The header read alone, apart from objects with destructors (longjmp);
// `read` is how many bytes of the stream the library has taken.
bool JpegHeaderRun(JpegReader& reader, PictureHeader& header, std::size_t& read)
{
    if (setjmp(reader.error.jump) != 0)
        return false;
    if (!JpegHeaderAccepted(reader))
        return false;
    header.width = reader.info.image_width;
    header.height = reader.info.image_height;
    read = static_cast<std::size_t>(reader.source->stream->Tell()) - reader.source->manager.bytes_in_buffer;
    return true;
}

// Whether the decoder reads the picture in one pass: a sequential picture
// whose first scan (its header read) holds every component.
bool ReadInOnePass(const jpeg_decompress_struct& info)
{
    return !info.progressive_mode && info.comps_in_scan == info.num_components;
}

// The library's own buffers (a progressive picture's coefficients, two
// bytes a sample) are held to what the accepted picture needs.
void HoldJpegMemory(jpeg_decompress_struct& info)
{
    info.mem->max_memory_to_use = static_cast<long>(uint64_t(info.image_width) * info.image_height *
                                                        uint64_t(info.num_components) * 5 / 2 +
                                                    0x1000000);
}

// The output pass of a decompressor started: every row into `out`, four
// bytes a pixel. Called under the reader's setjmp.
bool JpegPixels(jpeg_decompress_struct& info, uint8_t defaultAlpha, DecodedImage& out, std::vector<uint8_t>& row)
{
    const uint32_t components = static_cast<uint32_t>(info.output_components);
    if (components != 1 && components != 3)
        return false;
    if (!out.Allocate(info.output_width, info.output_height))
        return false;
    row.resize(static_cast<std::size_t>(info.output_width) * components);
    while (info.output_scanline < info.output_height) {
        const uint32_t y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        uint8_t* target = &out.pixels[static_cast<std::size_t>(y) * out.width * 4];
        for (uint32_t x = 0; x < out.width; ++x, target += 4) {
            if (components == 1) {
                target[0] = target[1] = target[2] = row[x];
            } else {
                target[0] = row[x * 3];
                target[1] = row[x * 3 + 1];
                target[2] = row[x * 3 + 2];
            }
            target[3] = defaultAlpha;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

// The decode itself, apart from objects with destructors (longjmp).
bool JpegRun(JpegReader& reader, uint8_t defaultAlpha, DecodedImage& out, std::vector<uint8_t>& row)
{
    jpeg_decompress_struct& info = reader.info;
    if (setjmp(reader.error.jump) != 0)
        return false;
    if (!JpegHeaderAccepted(reader))
        return false;
    HoldJpegMemory(info);
    jpeg_start_decompress(&info);
    return JpegPixels(info, defaultAlpha, out, row);
}

// The frame of a JPEG as the decoder lays it out, and the work of a scan
// over it. A scan of one component visits that component's blocks; a scan
// of several visits every MCU of the picture (the picture's width and
// height in whole MCUs of 8 x 8 samples of the most sampled component) and
// in each the blocks of every component it lists, padding blocks included.
// A scan decodes the coefficients of its spectral band in each block it
// visits, all 64 in a sequential picture.
constexpr int kMaxScanComponents = 4;

struct JpegFrame {
    uint64_t width = 0, height = 0;
    int components = 0;
    int id[kMaxScanComponents] = {}, h[kMaxScanComponents] = {}, v[kMaxScanComponents] = {};
    uint64_t maxH = 1, maxV = 1;
    bool progressive = false;
    // Whether no two components share an identifier (else a scan's
    // components are not known from its header).
    bool distinct = true;

    explicit JpegFrame(const jpeg_decompress_struct& info)
        : width(info.image_width), height(info.image_height),
          components(std::min(info.num_components, kMaxScanComponents)), progressive(info.progressive_mode != 0)
    {
        for (int c = 0; c < components; ++c) {
            id[c] = info.comp_info[c].component_id;
            h[c] = info.comp_info[c].h_samp_factor;
            v[c] = info.comp_info[c].v_samp_factor;
            maxH = std::max<uint64_t>(maxH, uint64_t(h[c]));
            maxV = std::max<uint64_t>(maxV, uint64_t(v[c]));
            for (int d = 0; d < c; ++d)
                distinct = distinct && id[d] != id[c];
        }
    }

    static uint64_t Up(uint64_t a, uint64_t b) { return (a + b - 1) / b; }
    uint64_t Mcus() const { return Up(width, 8 * maxH) * Up(height, 8 * maxV); }
    // The blocks in an MCU of the listed components (null: all of them).
    uint64_t BlocksPerMcu(const int* list, int count) const
    {
        uint64_t blocks = 0;
        for (int k = 0; k < count; ++k) {
            const int c = list == nullptr ? k : list[k];
            blocks += uint64_t(h[c]) * uint64_t(v[c]);
        }
        return blocks;
    }

    // The work of a scan of the listed components (indices into the
    // frame's; count 0 where the scan's header cannot be read, which is
    // then weighed as the most a scan can ask), spectral band and
    // successive approximation (`ah` the bit refined, 0 in a first scan).
    void AddScan(const int* list, int count, int ss, int se, int ah, PictureHeader& header) const
    {
        uint64_t mcus = 0, blocks = 0;
        if (count == 1) {
            const int c = list[0];
            mcus = blocks = Up(width * uint64_t(h[c]), 8 * maxH) * Up(height * uint64_t(v[c]), 8 * maxV);
        } else {
            mcus = Mcus();
            blocks = mcus * (count == 0 ? BlocksPerMcu(nullptr, components) : BlocksPerMcu(list, count));
        }
        const uint64_t band = progressive && count != 0 && 0 <= ss && ss <= se && se <= 63 ? uint64_t(se - ss + 1) : 64;
        header.mcuVisits += mcus;
        header.blockVisits += blocks;
        const bool acAlone = progressive && count != 0 && 1 <= ss && ss <= se && se <= 63;
        if (acAlone) {
            header.acMcuVisits += mcus;
            header.acBlockVisits += blocks;
        }
        if (progressive && count != 0 && ah != 0) {
            header.refinedCoefficients += blocks * band;
            if (acAlone)
                header.acRefinedCoefficients += blocks * band;
        } else {
            header.firstCoefficients += blocks * band;
            // All but the DC where the band starts with it.
            header.firstAcCoefficients += blocks * (band - (!progressive || count == 0 || ss == 0 ? 1 : 0));
        }
    }

    // The work of the scan whose header (after its marker) starts at
    // `bytes`: its components found by their identifiers as the library
    // finds them, the most a scan can ask where the header cannot be read
    // (the library refuses it then, or reads it otherwise).
    void AddScanAt(const uint8_t* bytes, std::size_t size, PictureHeader& header) const
    {
        int list[kMaxScanComponents] = {};
        int count = 0;
        int ss = 0, se = 63, ah = 0;
        const std::size_t listed = size >= 3 ? bytes[2] : 0;
        const std::size_t length = size >= 2 ? (std::size_t(bytes[0]) << 8 | bytes[1]) : 0;
        if (distinct && listed >= 1 && listed <= kMaxScanComponents && length == 6 + 2 * listed && size >= length) {
            count = int(listed);
            for (int k = 0; k < count && count != 0; ++k) {
                list[k] = -1;
                for (int c = 0; c < components; ++c)
                    if (id[c] == bytes[3 + 2 * k])
                        list[k] = c;
                if (list[k] < 0)
                    count = 0;
            }
            ss = bytes[3 + 2 * listed];
            se = bytes[4 + 2 * listed];
            ah = bytes[5 + 2 * listed] >> 4;
        }
        AddScan(list, count, ss, se, ah, header);
    }
};

// --- PNG -------------------------------------------------------------------

void PngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarn(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* stream = static_cast<CFile*>(png_get_io_ptr(png));
    if (length > 0x7FFFFFFF ||
        stream->Read(data, static_cast<int32_t>(length)) != static_cast<int32_t>(length))
        png_error(png, "read Error");
}

// A PNG reader over a stream, quiet, whose errors jump back to the setjmp
// of its jump buffer; `png` is null when the library could not make one.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit PngReader(CFile& stream)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
        if (png == nullptr)
            return;
        info = png_create_info_struct(png);
        if (info == nullptr) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            png = nullptr;
            return;
        }
        png_set_read_fn(png, &stream, PngRead);
        // Only the chunks the pixels come from are read (the header, the
        // palette, the transparency and the picture data): every other one
        // is passed over unread, so that no text or colour profile is
        // decompressed or kept.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    }
    ~PngReader()
    {
        if (png != nullptr)
            png_destroy_read_struct(&png, &info, nullptr);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

// The library reads the chunks up to the picture data, and the decoder's
// checks of what they say follow: false where the decoder refuses the
// picture. Called under the reader's setjmp (the library jumps on errors).
bool PngHeaderAccepted(png_structp png, png_infop info)
{
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!WithinImageLimits(width, height))
        return false;
    // The stored bits come from deflate data in the rest of the stream, and
    // deflate expands its input at most 1032 times.
    auto* stream = static_cast<CFile*>(png_get_io_ptr(png));
    const int64_t left = static_cast<int64_t>(stream->GetSize()) - stream->Tell();
    const uint64_t storedBits = static_cast<uint64_t>(width) * height * png_get_channels(png, info) *
                                static_cast<uint64_t>(png_get_bit_depth(png, info));
    return left > 0 && storedBits / 8 <= static_cast<uint64_t>(left) * 1032;
}

// The header read alone, apart from objects with destructors (longjmp).
bool PngHeaderRun(png_structp png, png_infop info, PictureHeader& header)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    if (!PngHeaderAccepted(png, info))
        return false;
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    return true;
}

bool PngRun(png_structp png, png_infop info, uint8_t defaultAlpha, DecodedImage& out,
            std::vector<uint8_t>& pixels, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    if (!PngHeaderAccepted(png, info))
        return false;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE && !transparency)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (transparency)
        png_set_expand(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const uint32_t channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (channels < 1 || channels > 4 || rowBytes < static_cast<std::size_t>(width) * channels)
        return false;
    if (!out.Allocate(width, height))
        return false;
    pixels.resize(rowBytes * height);
    rows.resize(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = pixels.data() + rowBytes * y;
    png_read_image(png, rows.data());
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* source = rows[y];
        uint8_t* target = &out.pixels[static_cast<std::size_t>(y) * width * 4];
        for (uint32_t x = 0; x < width; ++x, source += channels, target += 4) {
            switch (channels) {
            case 1:
                target[0] = target[1] = target[2] = source[0];
                target[3] = defaultAlpha;
                break;
            case 2:
                target[0] = target[1] = target[2] = source[0];
                target[3] = source[1];
                break;
            case 3:
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
                target[3] = defaultAlpha;
                break;
            default:
                std::memcpy(target, source, 4);
                break;
            }
        }
    }
    return true;
}

// --- JPEG 2000 ---------------------------------------------------------------

struct MemoryStream {
    const uint8_t* data;
    std::size_t size;
    std::size_t position;
};

OPJ_SIZE_T Jp2Read(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* memory = static_cast<MemoryStream*>(user);
    if (memory->position >= memory->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t left = memory->size - memory->position;
    const std::size_t copied = count < left ? count : left;
    std::memcpy(buffer, memory->data + memory->position, copied);
    memory->position += copied;
    return copied;
}

OPJ_OFF_T Jp2Skip(OPJ_OFF_T count, void* user)
{
    auto* memory = static_cast<MemoryStream*>(user);
    if (count < 0) {
        const std::size_t back = static_cast<std::size_t>(-count);
        if (back > memory->position)
            return -1;
        memory->position -= back;
        return count;
    }
    const std::size_t left = memory->size - memory->position;
    const std::size_t moved = static_cast<std::size_t>(count) < left ? static_cast<std::size_t>(count) : left;
    memory->position += moved;
    return static_cast<OPJ_OFF_T>(moved);
}

OPJ_BOOL Jp2Seek(OPJ_OFF_T offset, void* user)
{
    auto* memory = static_cast<MemoryStream*>(user);
    if (offset < 0 || static_cast<std::size_t>(offset) > memory->size)
        return OPJ_FALSE;
    memory->position = static_cast<std::size_t>(offset);
    return OPJ_TRUE;
}

void Jp2Quiet(const char*, void*) {}

// Where the samples of a component lie over the picture's columns (or
// rows): the sample at component position i stands at i x `step` on the
// grid the picture is laid on and covers the `step` grid places from there;
// the places before the component's first sample take that first sample.
// For each picture place from `start`, the index of its sample among the
// component's `count`; false when the component has no sample there.
bool CoveringSamples(uint64_t start, uint64_t places, uint32_t step, uint64_t first, uint64_t count,
                     std::vector<uint32_t>& index)
{
    if (step == 0 || count == 0)
        return false;
    index.resize(places);
    for (uint64_t i = 0; i < places; ++i) {
        const uint64_t position = (start + i) / step;
        const uint64_t sample = position > first ? position - first : 0;
        if (sample >= count)
            return false;
        index[i] = static_cast<uint32_t>(sample);
    }
    return true;
}

// The shown channels as pixels at the picture's full size: three give red,
// green and blue, one grey. Each channel is the component it comes from
// (at that component's size: one sub-sampled by dx x dy has a sample for
// every dx x dy places of the picture), or that component's samples as
// indices into a palette column (below 0 the first entry, past the last the
// last); a pixel takes the low byte of the value. False when a component a
// shown channel comes from does not cover the picture.
bool ChannelsToPixels(const opj_image_t& image, const Jpeg2000Work& work, uint8_t defaultAlpha, DecodedImage& out)
{
    const Jpeg2000Channels& channels = work.channels;
    if (image.numcomps == 0 || image.x1 <= image.x0 || image.y1 <= image.y0 || channels.shown == 0 ||
        channels.shown > 3)
        return false;
    const uint64_t width = image.x1 - image.x0;
    const uint64_t height = image.y1 - image.y0;
    const uint32_t shown = channels.shown;
    const bool whole = work.decodedMask == (1u << work.components) - 1;
    std::vector<uint32_t> columns[3], rows[3];
    const opj_image_comp_t* comps[3] = {};
    for (uint32_t k = 0; k < shown; ++k) {
        // A part of the picture holds its components in their order.
        const uint32_t source = channels.source[k];
        const uint32_t index =
            whole ? source : static_cast<uint32_t>(__builtin_popcount(work.decodedMask & ((1u << source) - 1)));
        if (index >= image.numcomps)
            return false;
        const opj_image_comp_t& comp = image.comps[index];
        if (comp.data == nullptr || !CoveringSamples(image.x0, width, comp.dx, comp.x0, comp.w, columns[k]) ||
            !CoveringSamples(image.y0, height, comp.dy, comp.y0, comp.h, rows[k]))
            return false;
        comps[k] = &comp;
    }
    // The low byte of every palette value of the shown columns.
    std::vector<uint8_t> palette[3];
    for (uint32_t k = 0; k < shown; ++k) {
        if (channels.column[k] < 0)
            continue;
        palette[k].resize(channels.entries);
        for (uint32_t e = 0; e < channels.entries; ++e)
            palette[k][e] = static_cast<uint8_t>(
                channels.palette[std::size_t(e) * channels.columns + uint32_t(channels.column[k])] & 0xFF);
    }
    if (!out.Allocate(width, height))
        return false;
    const OPJ_INT32 last = static_cast<OPJ_INT32>(channels.entries) - 1;
    for (uint64_t y = 0; y < height; ++y) {
        const OPJ_INT32* line[3];
        for (uint32_t k = 0; k < shown; ++k)
            line[k] = comps[k]->data + static_cast<std::size_t>(rows[k][y]) * comps[k]->w;
        uint8_t* target = &out.pixels[y * width * 4];
        for (uint64_t x = 0; x < width; ++x, target += 4) {
            for (uint32_t c = 0; c < 3; ++c) {
                const uint32_t k = shown == 3 ? c : 0;
                const OPJ_INT32 sample = line[k][columns[k][x]];
                target[c] = palette[k].empty() ? static_cast<uint8_t>(sample & 0xFF)
                                               : palette[k][static_cast<std::size_t>(std::clamp(sample, 0, last))];
            }
            target[3] = defaultAlpha;
        }
    }
    return true;
}

} // namespace

bool ReadJpegHeader(const uint8_t* bytes, std::size_t size, PictureHeader& header)
{
    CMemoryInput stream(bytes, size);
    JpegReader reader(stream);
    std::size_t read = 0;
    if (!JpegHeaderRun(reader, header, read) || read > size)
        return false;
    const JpegFrame frame(reader.info);
    header.arithmetic = reader.info.arith_code != 0;
    header.onePass = ReadInOnePass(reader.info);
    header.frameBlocks = frame.Mcus() * frame.BlocksPerMcu(nullptr, frame.components);
    // The first scan, whose header the library has read.
    int first[kMaxScanComponents] = {};
    const int listed = frame.distinct ? std::min(reader.info.comps_in_scan, kMaxScanComponents) : 0;
    for (int k = 0; k < listed; ++k)
        first[k] = static_cast<int>(reader.info.cur_comp_info[k] - reader.info.comp_info);
    frame.AddScan(first, listed, reader.info.Ss, reader.info.Se, reader.info.Ah, header);
    // Every scan the library reads after the first starts with a marker,
    // and the library takes a marker only as 0xFF followed by its code
    // (after any number of fill bytes 0xFF, which are themselves 0xFF),
    // wherever it finds one: inside a scan's data, or past bytes it skips
    // between segments. So the library reads no more scans than there are
    // pairs 0xFF 0xDA (start of scan) in the bytes after those it has read,
    // and each such scan is the one whose header follows its pair.
    header.scans = 1;
    for (std::size_t i = read; i + 1 < size; ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
            ++header.scans;
            frame.AddScanAt(bytes + i + 2, size - i - 2, header);
        }
    return true;
}

#if VELKOR_JPEG_COUNT

namespace {

// --- The decisions of arithmetic-coded AC coefficients ----------------------
//
// How many decisions the arithmetic decoder takes for the AC coefficients
// of a first scan (sequential, or a progressive scan that is not a
// refinement) follows from the values it decodes, not from the scan's
// bytes: the decoder is fed zeros past a scan's data, and a few hundred
// bytes can leave statistics under which every coefficient of every block
// decodes at the largest magnitude. In the zig-zag order of the scan's
// band, a block takes one decision to find it empty; else one for every
// coefficient up to its last nonzero one, and for each nonzero one whether
// the block ends after it, its sign and at most two for every bit of its
// magnitude. A block the decoder gives up on (a zero run past the band's
// end, a magnitude past the largest) takes at most a band's decisions and a
// magnitude's, and the decoder then skips the rest of the restart interval.
// The decoder stores a first scan's values shifted by its successive
// approximation, which can push a large one out of the coefficient's range:
// the count has it store them unshifted, counts them, and shifts them then
// as the decoder does, so that the decode's coefficients are the picture's
// own.

// The zig-zag position k's coefficient in the block's natural order.
constexpr uint8_t kZigZag[64] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The zig-zag position of the coefficient at each place of the natural order.
struct ZigZagPositions {
    uint8_t of[64] = {};
    constexpr ZigZagPositions()
    {
        for (int k = 0; k < 64; ++k)
            of[kZigZag[k]] = uint8_t(k);
    }
};
constexpr ZigZagPositions kZigZagPosition;

// The places of the natural order whose zig-zag positions lie in the band
// [ss, se], a bit each.
constexpr uint64_t BandPlaces(int ss, int se)
{
    uint64_t places = 0;
    for (int k = std::max(ss, 0); k <= std::min(se, 63); ++k)
        places |= uint64_t(1) << kZigZag[k];
    return places;
}

// Each nonzero coefficient of the block's `band` (its places, from
// `BandPlaces`) handed to `visit` with its zig-zag position. Four places at
// a time are passed over where none is in the band or all four hold zero,
// so that a block's coefficients outside the band cost nothing apart from
// that, and a genuine block (a few nonzero coefficients) little more.
template <typename Visit>
void NonzeroCoefficients(JCOEF* block, uint64_t band, Visit visit)
{
    static_assert(sizeof(JCOEF) == 2, "four coefficients in a 64-bit word");
    for (int i = 0; i < 64; i += 4) {
        if (((band >> i) & 0xF) == 0)
            continue;
        uint64_t four = 0;
        std::memcpy(&four, block + i, sizeof four);
        if (four == 0)
            continue;
        for (int j = i; j < i + 4; ++j)
            if (block[j] != 0 && ((band >> j) & 1) != 0)
                visit(int(kZigZagPosition.of[j]), block[j]);
    }
}

// A block's AC decisions in the band [ss, se] (ss at least 1; `band` its
// places), its values as decoded unshifted; each is then shifted by `al`
// as the decoder stores it, and its place marked in `written`. The
// decisions do not depend on the order the values are met in: one, and for
// each nonzero value three and two for every bit of its magnitude, and one
// for each zero before the last nonzero one.
uint64_t AcDecisions(JCOEF* block, uint64_t band, int ss, int al, uint64_t& written)
{
    uint64_t decisions = 1, nonzero = 0;
    int last = ss - 1;
    NonzeroCoefficients(block, band, [&](int k, JCOEF& value) {
        written |= uint64_t(1) << kZigZag[k];
        const int signedValue = value;
        const unsigned magnitude = unsigned(signedValue < 0 ? -signedValue : signedValue);
        decisions += 3 + 2 * uint64_t(32 - __builtin_clz(magnitude));
        ++nonzero;
        last = std::max(last, k);
        value = JCOEF(unsigned(signedValue) << al);
    });
    return decisions + uint64_t(last - (ss - 1)) - nonzero;
}

// The AC coefficients of a sequential scan.
constexpr uint64_t kSequentialBand = BandPlaces(1, 63);

// The most decisions a block the decoder gives up on can take: a zero run
// through the band, or a magnitude past the largest.
constexpr uint64_t kGivenUpDecisions = 63 + 40;
// The most decisions one AC coefficient of a first scan can take.
constexpr uint64_t kMostCoefficientDecisions = 37;

// Setting aside a block (a copy, and a look at its band when it is put
// back) and each of its values (cleared, put back), in decisions' worth: a
// first scan decoding a band again over values an earlier scan left costs
// that besides its decisions.
constexpr uint64_t kHeldBlockWork = 16;
constexpr uint64_t kHeldValueWork = 2;

// A block of the frame whose band held values before a first scan's decode
// of its row, and those values: at most the row's own coefficients.
struct SetAside {
    JCOEF* block;
    JBLOCK values;
};

struct DecisionCount {
    jpeg_progress_mgr manager; // first, so that the library's pointer is this
    std::jmp_buf stop;
    uint64_t most = 0;
    uint64_t decisions = 0;
    uint64_t refinements = 0;
    // Whether the count is the picture's own decode of its coefficients
    // (read in several passes), whose decisions are then paid once; the
    // count of a picture read in one pass decodes its coefficients apart
    // from the picture's decode.
    bool decodes = false;
    // The blocks of the row a first scan decodes next whose band held
    // values from earlier scans, and the work of setting them aside and
    // putting them back, in decisions' worth.
    std::vector<SetAside> aside;
    uint64_t asideWork = 0;
    // The output pass started and ended (a count that decodes the picture).
    bool output = false;
    bool decoded = false;
    // The scan being decoded and the row of MCUs it decodes next.
    int scan = 0;
    JDIMENSION row = 0;
    bool counted = false;    // the scan holds AC coefficients decoded whole
    bool refinement = false; // or refines coefficients by a bit
    int al = 0;              // the scan's successive approximation
    int components = 0;
    int index[MAX_COMPS_IN_SCAN] = {};
    int ss = 0, se = 0;
    uint64_t band = 0; // the band's places in a block
    JDIMENSION mcusPerRow = 0;
    // A picture read in one pass: the entropy decoder's own MCU call, and
    // the blocks it decodes into where the skipped output hands it none.
    boolean (*decodeMcu)(j_decompress_ptr, JBLOCKROW*) = nullptr;
    JBLOCK mcu[D_MAX_BLOCKS_IN_MCU] = {};
    JBLOCKROW mcuRows[D_MAX_BLOCKS_IN_MCU] = {};
    std::vector<JSAMPLE> samples;
};

// The blocks of MCU row `row` of the scan recorded in `count`, each handed
// to `visit` (null where the row holds none of a component's blocks).
template <typename Visit>
void ScanRowBlocks(j_decompress_ptr info, const DecisionCount& count, JDIMENSION row, Visit visit)
{
    for (int k = 0; k < count.components; ++k) {
        const jpeg_component_info& component = info->comp_info[count.index[k]];
        jvirt_barray_ptr array = info->coef->coef_arrays[count.index[k]];
        const JDIMENSION v = JDIMENSION(component.v_samp_factor);
        // A scan of one component visits its blocks alone; a scan of
        // several every MCU, padding blocks included.
        const JDIMENSION rows = count.components == 1 ? component.height_in_blocks
                                                      : (component.height_in_blocks + v - 1) / v * v;
        const JDIMENSION columns = count.components == 1 ? component.width_in_blocks
                                                         : count.mcusPerRow * JDIMENSION(component.h_samp_factor);
        for (JDIMENSION y = row * v; y < row * v + v && y < rows; ++y) {
            JBLOCKARRAY blocks =
                info->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(info), array, y, 1, TRUE);
            for (JDIMENSION x = 0; x < columns; ++x)
                visit(blocks[0][x]);
        }
    }
}

uint64_t RowBlocks(j_decompress_ptr info, const DecisionCount& count)
{
    uint64_t blocks = 0;
    for (int k = 0; k < count.components; ++k) {
        const jpeg_component_info& component = info->comp_info[count.index[k]];
        blocks += uint64_t(component.v_samp_factor) *
                  (count.components == 1 ? component.width_in_blocks
                                         : uint64_t(count.mcusPerRow) * uint64_t(component.h_samp_factor));
    }
    return blocks;
}

// A refinement's decisions in a block of this decode: at most three for
// each coefficient of the band up to its last nonzero one (whether the
// block ends, whether the coefficient becomes nonzero, its sign; one for a
// coefficient that was nonzero) and one where the block ends.
uint64_t RefinementDecisions(JCOEF* block, uint64_t band, int ss)
{
    int last = ss - 1;
    NonzeroCoefficients(block, band, [&](int k, JCOEF&) { last = std::max(last, k); });
    return 3 * uint64_t(last - ss + 1) + 1;
}

// How many times the first decisions are paid: once where the count is the
// picture's decode, else twice (the count's decode and the picture's).
uint64_t FirstPaid(const DecisionCount& count)
{
    return count.decodes ? 1 : 2;
}

// What the count may reach: the decisions of AC coefficients decoded whole
// as often as they are paid, a refinement's once (a count apart from the
// picture's decode meets no refinement: it reads the picture in one pass).
uint64_t Weighed(const DecisionCount& count)
{
    return FirstPaid(count) * count.decisions + count.refinements + count.asideWork;
}

void CountRows(j_decompress_ptr info, DecisionCount& count)
{
    // A row the decoder finished since the last call.
    if (info->input_scan_number == count.scan && info->input_iMCU_row == count.row + 1) {
        if (count.counted) {
            // The blocks set aside come in the order the row's blocks do.
            std::size_t next = 0;
            ScanRowBlocks(info, count, count.row, [&](JBLOCK& block) {
                uint64_t written = 0;
                count.decisions += AcDecisions(block, count.band, count.ss, count.al, written);
                if (next < count.aside.size() && count.aside[next].block == block) {
                    // Put back where the scan wrote nothing; a value it wrote
                    // stays, even one its shift took out of the range.
                    NonzeroCoefficients(count.aside[next].values, count.band & ~written,
                                        [&](int k, JCOEF& value) { block[kZigZag[k]] = value; });
                    ++next;
                }
            });
            count.aside.clear();
        } else if (count.refinement)
            ScanRowBlocks(info, count, count.row, [&](JBLOCK& block) {
                count.refinements += RefinementDecisions(block, count.band, count.ss);
            });
    }
    if (info->input_scan_number != count.scan) {
        // A scan whose header the library has just read, none of its rows
        // decoded yet.
        count.scan = info->input_scan_number;
        count.components = std::min(info->comps_in_scan, MAX_COMPS_IN_SCAN);
        for (int k = 0; k < count.components; ++k)
            count.index[k] = info->cur_comp_info[k]->component_index;
        count.mcusPerRow = info->MCUs_per_row;
        const bool refinement = info->progressive_mode && info->Ah != 0;
        count.ss = info->progressive_mode ? std::max(info->Ss, 1) : 1;
        count.se = info->progressive_mode ? std::min(info->Se, 63) : 63;
        count.counted = !refinement && count.ss <= count.se;
        count.refinement = refinement && count.ss <= count.se;
        count.band = BandPlaces(count.ss, count.se);
        count.al = 0;
        if (count.counted && info->progressive_mode) {
            count.al = std::min(info->Al, 15);
            info->Al = 0;
        }
        const uint64_t mcus = uint64_t(info->MCUs_per_row) * info->MCU_rows_in_scan;
        const uint64_t intervals =
            info->restart_interval != 0 ? (mcus + info->restart_interval - 1) / info->restart_interval : 1;
        if (count.counted)
            count.decisions += intervals * kGivenUpDecisions;
        else if (count.refinement)
            count.refinements += intervals * kGivenUpDecisions;
    }
    count.row = info->input_iMCU_row;
    const uint64_t band = uint64_t(count.se - count.ss + 1);
    // The next row must fit whatever it decodes, and what it sets aside.
    const uint64_t aside = count.decodes ? kHeldBlockWork + kHeldValueWork * band : 0;
    const uint64_t rowMost = count.counted      ? FirstPaid(count) * band * kMostCoefficientDecisions + aside
                             : count.refinement ? 3 * band + 1
                                                : 0;
    if (rowMost != 0 && count.row < info->total_iMCU_rows && Weighed(count) + RowBlocks(info, count) * rowMost > count.most)
        std::longjmp(count.stop, 1);
    // The decoder writes the nonzero values a first scan decodes and leaves
    // the rest of the band as it was. Values an earlier scan left in the
    // band of the row it decodes next are set aside and cleared, so that the
    // row then holds this scan's values alone, and put back under the zeros
    // it decoded.
    if (count.counted && count.decodes && count.row < info->total_iMCU_rows)
        ScanRowBlocks(info, count, count.row, [&](JBLOCK& block) {
            bool held = false;
            NonzeroCoefficients(block, count.band, [&](int, JCOEF& value) {
                if (!held) {
                    count.aside.push_back({block, {}});
                    std::memcpy(count.aside.back().values, block, sizeof(JBLOCK));
                    held = true;
                    count.asideWork += kHeldBlockWork;
                }
                value = 0;
                count.asideWork += kHeldValueWork;
            });
        });
}

void CountProgress(j_common_ptr common)
{
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* count = reinterpret_cast<DecisionCount*>(info->progress);
    if (info->global_state == DSTATE_PRELOAD && info->coef != nullptr && info->coef->coef_arrays != nullptr &&
        info->input_scan_number > 0)
        CountRows(info, *count);
}

// The count of an MCU of a picture read in one pass, as the entropy decoder
// decodes it: every block of a sequential scan, its band 1 to 63 decoded
// whole and unshifted. The count stops before an MCU that could pass what is
// left.
boolean CountMcu(j_decompress_ptr info, JBLOCKROW* data)
{
    auto* count = reinterpret_cast<DecisionCount*>(info->progress);
    const int blocks = std::min(info->blocks_in_MCU, D_MAX_BLOCKS_IN_MCU);
    if (Weighed(*count) + uint64_t(blocks) * FirstPaid(*count) * 63 * kMostCoefficientDecisions > count->most)
        std::longjmp(count->stop, 1);
    // Skipped rows are decoded with no blocks to keep them; the count keeps
    // each MCU's, zeroed as the decoder's own are before a decode.
    if (data == nullptr) {
        for (int b = 0; b < blocks; ++b) {
            std::memset(count->mcu[b], 0, sizeof(JBLOCK));
            count->mcuRows[b] = &count->mcu[b];
        }
        data = count->mcuRows;
    }
    const boolean decoded = count->decodeMcu(info, data);
    uint64_t written = 0;
    for (int b = 0; b < blocks; ++b)
        count->decisions += AcDecisions(data[b][0], kSequentialBand, 1, 0, written);
    return decoded;
}

void NoProgress(j_common_ptr) {}

// A sequential picture whose first scan holds every component is decoded in
// one pass, its coefficients an MCU at a time: it is counted so, its output
// rows skipped (the library then decodes their MCUs alone) and the last one
// read, so that no coefficient buffer of the whole frame is laid out.
bool CountOnePass(jpeg_decompress_struct& info, DecisionCount& count)
{
    count.manager.progress_monitor = NoProgress;
    info.progress = &count.manager;
    info.do_fancy_upsampling = FALSE;
    info.dct_method = JDCT_IFAST;
    if (info.jpeg_color_space == JCS_YCbCr)
        info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    const uint64_t mcus = uint64_t(info.MCUs_per_row) * info.MCU_rows_in_scan;
    count.decisions +=
        (info.restart_interval != 0 ? (mcus + info.restart_interval - 1) / info.restart_interval : 1) *
        kGivenUpDecisions;
    count.decodeMcu = info.entropy->decode_mcu;
    info.entropy->decode_mcu = CountMcu;
    count.samples.resize(std::size_t(info.output_width) * std::size_t(info.output_components));
    if (info.output_height > 1)
        jpeg_skip_scanlines(&info, info.output_height - 1);
    JSAMPROW rows[1] = {count.samples.data()};
    while (info.output_scanline < info.output_height)
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
    return Weighed(count) <= count.most;
}

// The count, apart from objects with destructors (longjmp). A picture read
// in several passes is counted through its own decode, set up as its
// decoder sets it up: the library decodes every scan into the frame's
// coefficients before the first row of pixels, and the count follows it a
// row of MCUs at a time. A count that fits goes on, with `picture`, to the
// picture's rows. True where the count fits, whatever became of the rows.
bool CountRun(JpegReader& reader, DecisionCount& count, DecodedImage* picture, std::vector<uint8_t>& row)
{
    if (setjmp(reader.error.jump) != 0 || setjmp(count.stop) != 0)
        return count.output;
    jpeg_decompress_struct& info = reader.info;
    if (!JpegHeaderAccepted(reader) || !info.arith_code)
        return false;
    if (ReadInOnePass(info))
        return CountOnePass(info, count);
    HoldJpegMemory(info);
    count.decodes = true;
    count.manager.progress_monitor = CountProgress;
    info.progress = &count.manager;
    jpeg_start_decompress(&info);
    CountRows(&info, count);
    if (Weighed(count) > count.most)
        return false;
    if (picture != nullptr) {
        count.output = true;
        count.decoded = JpegPixels(info, kCountedPictureAlpha, *picture, row);
    }
    return true;
}

} // namespace

bool CountArithmeticDecisions(const uint8_t* bytes, std::size_t size, uint64_t most, ArithmeticDecisions& decisions,
                              DecodedImage* picture)
{
    if (!ArithmeticCountAvailable())
        return false;
    CMemoryInput stream(bytes, size);
    JpegReader reader(stream);
    DecisionCount count;
    count.most = most;
    std::vector<uint8_t> row;
    const bool counted = CountRun(reader, count, picture, row);
    decisions.first = count.decisions;
    decisions.refinements = count.refinements;
    decisions.asideWork = count.asideWork;
    decisions.decoded = count.decodes;
    if (picture != nullptr && count.output && !count.decoded)
        *picture = DecodedImage();
    return counted;
}

#else

bool CountArithmeticDecisions(const uint8_t*, std::size_t, uint64_t, ArithmeticDecisions&, DecodedImage*)
{
    return false;
}

#endif

bool ArithmeticCountAvailable()
{
#if VELKOR_JPEG_COUNT
    // The library checks the size of its public structures when one is
    // made; the internal ones are laid out alike only in the series the
    // headers are of. A library of another series at run time (the same
    // soname serves several) has another message table: its last code
    // tells, at the cost of filling in an error manager once.
    static const bool available = [] {
        jpeg_error_mgr manager{};
        jpeg_std_error(&manager);
        return manager.last_jpeg_message == int(JMSG_LASTMSGCODE) - 1;
    }();
    return available;
#else
    return false;
#endif
}

bool ReadPngHeader(const uint8_t* bytes, std::size_t size, PictureHeader& header)
{
    CMemoryInput stream(bytes, size);
    PngReader reader(stream);
    if (reader.png == nullptr || !PngHeaderRun(reader.png, reader.info, header))
        return false;
    // An interlaced picture's rows are read once in each of its passes.
    header.passes = png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE ? 7 : 1;
    return true;
}

bool DecodeJpeg(CFile& stream, uint8_t defaultAlpha, DecodedImage& out)
{
    JpegReader reader(stream);
    std::vector<uint8_t> row;
    return JpegRun(reader, defaultAlpha, out, row);
}

bool DecodePng(CFile& stream, uint8_t defaultAlpha, DecodedImage& out)
{
    PngReader reader(stream);
    if (reader.png == nullptr)
        return false;
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    return PngRun(reader.png, reader.info, defaultAlpha, out, pixels, rows);
}

bool DecodeJpeg2000(CFile& stream, uint8_t defaultAlpha, DecodedImage& out)
{
    const int32_t size = stream.GetSize();
    const int32_t start = stream.Tell();
    if (size <= start)
        return false;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size - start));
    if (stream.Read(bytes.data(), static_cast<int32_t>(bytes.size())) != static_cast<int32_t>(bytes.size()))
        return false;
    // The work the file's headers ask of the library is bounded by its
    // bytes before the library lays anything out; the library is given the
    // bytes that were measured (the file up to the code stream's end), and
    // none after them.
    Jpeg2000Work work;
    if (!MeasureJpeg2000Work(bytes.data(), bytes.size(), work))
        return false;
    const std::size_t given = static_cast<std::size_t>(work.libraryBytes);
    MemoryStream memory{bytes.data(), given, 0};
    opj_stream_t* input = opj_stream_create(1 << 16, OPJ_TRUE);
    if (input == nullptr)
        return false;
    opj_stream_set_user_data(input, &memory, nullptr);
    opj_stream_set_user_data_length(input, given);
    opj_stream_set_read_function(input, Jp2Read);
    opj_stream_set_skip_function(input, Jp2Skip);
    opj_stream_set_seek_function(input, Jp2Seek);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // The palette, the component mapping and the channel definitions are
    // applied in the pixel conversion, to the shown channels alone.
    parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
    // The library prints to the console unless told otherwise.
    opj_set_info_handler(codec, Jp2Quiet, nullptr);
    opj_set_warning_handler(codec, Jp2Quiet, nullptr);
    opj_set_error_handler(codec, Jp2Quiet, nullptr);
    opj_image_t* image = nullptr;
    bool decoded = false;
    if (opj_setup_decoder(codec, &parameters) && opj_read_header(input, codec, &image) && image != nullptr) {
        const uint64_t width = image->x1 - image->x0;
        const uint64_t height = image->y1 - image->y0;
        // Only the components the pre-reader measured are decoded: those
        // the shown channels come from, or all of them where the component
        // transform is wanted (the library applies it only then). The
        // library makes each decoded component at its own size, four bytes
        // a sample.
        OPJ_UINT32 list[4] = {};
        OPJ_UINT32 listed = 0;
        for (uint32_t c = 0; c < work.components && c < 4; ++c)
            if ((work.decodedMask >> c & 1) != 0)
                list[listed++] = c;
        const bool componentsSet = image->numcomps == work.components &&
                                   (listed == work.components || opj_set_decoded_components(codec, listed, list, OPJ_FALSE));
        if (componentsSet && width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels &&
            opj_decode(codec, input, image) && opj_end_decompress(codec, input))
            decoded = ChannelsToPixels(*image, work, defaultAlpha, out);
    }
    if (image != nullptr)
        opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(input);
    return decoded;
}

} // namespace CBitmapIO
