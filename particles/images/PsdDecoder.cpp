// PSD: the merged image of grey, indexed, RGB and CMYK documents at 8 or 16
// bits a channel, raw or run-length encoded.
#include "particles/images/BitmapDecode.h"

#include <vector>

namespace CBitmapIO {

namespace {

// Turns a PSD stream into interleaved RGBA bytes: the header is checked, the sections before the
// pixels are loaded or skipped, and the channels are unpacked as whole planes and then woven
// together pixel by pixel. PsdSize decides which headers are accepted for both ReadPsdHeader and
// DecodePsd, so the two agree. DecodePsd only moves forward through the stream, so every section
// has to be consumed in file order before PlaneReader starts on the pixels.
uint32_t BigU16(const uint8_t* p)
{
    return static_cast<uint32_t>((p[0] << 8) | p[1]);
}

uint32_t BigU32(const uint8_t* p)
{
    // The top byte is widened before the shift because 0x80 or more moved up 24 places does not
    // fit a signed int.
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

bool ReadBigU32(CFile& stream, uint32_t& value)
{
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4)
        return false;
    value = BigU32(bytes);
    return true;
}

// Reads one channel plane of `count` values into `plane` (null: drop them).
class PlaneReader {
public:
    PlaneReader(CFile& input, uint32_t valueBytes, bool encoded) : stream(input), size(valueBytes), rle(encoded) {}

    // Stores one byte for each value whatever the value's size, so a kept plane needs room for
    // `count` bytes. No packet state survives the call: the next plane starts at a fresh packet
    // header, and a 128 left after the last value is skipped there.
    bool Read(uint8_t* plane, std::size_t count)
    {
        uint8_t value[2];
        std::size_t done = 0;
        while (done < count) {
            if (!rle) {
                if (stream.Read(value, static_cast<int32_t>(size)) != static_cast<int32_t>(size))
                    return false;
                // Values are big-endian, so the first byte of a 16-bit value is its high byte; the
                // low one is dropped.
                if (plane != nullptr)
                    plane[done] = value[0];
                ++done;
                continue;
            }
            uint8_t header = 0;
            if (stream.Read(&header, 1) != 1)
                return false;
            // 128 is the run-length scheme's no-op: nothing follows it.
            // (Writers end every row with one.)
            if (header == 128)
                continue;
            if (header > 128) {
                // Headers 129 to 255 repeat one value 128 down to 2 times: 254 gives 3. A run
                // longer than the plane is cut at `count`.
                const std::size_t run = 257u - header;
                if (stream.Read(value, static_cast<int32_t>(size)) != static_cast<int32_t>(size))
                    return false;
                for (std::size_t i = 0; i < run && done < count; ++i, ++done)
                    if (plane != nullptr)
                        plane[done] = value[0];
            } else {
                const std::size_t run = header + 1u;
                for (std::size_t i = 0; i < run; ++i) {
                    if (stream.Read(value, static_cast<int32_t>(size)) != static_cast<int32_t>(size))
                        return false;
                    // Values beyond the plane's end are still read from the stream, so that the
                    // next plane begins at a packet header and not inside this packet.
                    if (done < count) {
                        if (plane != nullptr)
                            plane[done] = value[0];
                        ++done;
                    }
                }
            }
        }
        return true;
    }

private:
    CFile& stream;
    uint32_t size;
    bool rle;
};

// The size from the header's bytes, as the decoder takes it; false where
// it refuses them.
bool PsdSize(const uint8_t* header, PictureHeader& size)
{
    if (BigU32(header) != 0x38425053 || BigU16(header + 4) != 1)
        return false;
    const uint32_t channels = BigU16(header + 12);
    const uint32_t depth = BigU16(header + 22);
    const uint32_t mode = BigU16(header + 24);
    if (channels < 1 || channels > 24 || (depth != 8 && depth != 16))
        return false;
    const bool grey = mode == 1 && (channels == 1 || depth == 8);
    // The least channel counts guarantee the planes that the final loop indexes without checking:
    // three for RGB (3), four for CMYK (4). Indexed pictures (2) are held to 8 bits because a
    // plane keeps one byte a value.
    if (!(grey || (mode == 2 && depth == 8) || (mode == 3 && channels >= 3) || (mode == 4 && channels >= 4)))
        return false;
    size.height = BigU32(header + 14);
    size.width = BigU32(header + 18);
    return WithinImageLimits(size.width, size.height);
}

} // namespace

bool ReadPsdHeader(const uint8_t* bytes, std::size_t size, PictureHeader& header)
{
    return size >= kPsdHeaderBytes && PsdSize(bytes, header);
}

bool DecodePsd(CFile& stream, uint8_t defaultAlpha, DecodedImage& out)
{
    uint8_t header[kPsdHeaderBytes];
    PictureHeader size;
    if (!ReadExactly(stream, header, kPsdHeaderBytes) ||
        !PsdSize(header, size))
        return false;
    const uint32_t channels = BigU16(header + 12);
    const uint32_t height = size.height;
    const uint32_t width = size.width;
    const uint32_t depth = BigU16(header + 22);
    const uint32_t mode = BigU16(header + 24);

    uint32_t length = 0;
    if (!ReadBigU32(stream, length))
        return false;
    std::vector<uint8_t> palette;
    uint32_t entries = 0;
    if (mode == 2) {
        // The palette is three equal runs of at most 256 bytes, so its length must divide by 3 and
        // not pass 768.
        if (length % 3 != 0 || length > 768 || length == 0)
            return false;
        palette.resize(length);
        if (stream.Read(palette.data(), static_cast<int32_t>(length)) != static_cast<int32_t>(length))
            return false;
        entries = length / 3;
    } else if (!SkipBytes(stream, length)) {
        return false;
    }
    for (int section = 0; section < 2; ++section) // image resources, layers
        if (!ReadBigU32(stream, length) || !SkipBytes(stream, length))
            return false;
    uint8_t compression[2];
    if (stream.Read(compression, 2) != 2)
        return false;
    const bool encoded = BigU16(compression) != 0;
    // The table of row lengths, two bytes for each row of each channel (600 bytes for 100 rows of
    // 3 channels), is skipped: PlaneReader finds its way by the packet headers alone.
    if (encoded && !SkipBytes(stream, static_cast<uint64_t>(height) * channels * 2))
        return false;
    // The pixel data cannot be shorter than its most compact form.
    const uint64_t pixelCount = static_cast<uint64_t>(width) * height;
    // A packet yields at most 128 values and takes at least a header and one value. For 300 pixels
    // in 3 channels of 8 bits that is 3 * 3 * 2 = 18 bytes. Testing this before Allocate refuses a
    // short file before memory is taken for its pixels.
    const uint64_t leastBytes = encoded ? channels * ((pixelCount + 127) / 128) * (1 + depth / 8)
                                        : channels * pixelCount * (depth / 8);
    if (leastBytes > static_cast<uint64_t>(stream.GetSize() - stream.Tell()))
        return false;
    if (!out.Allocate(width, height))
        return false;

    // Planes kept: grey and indexed 1, RGB 4, CMYK 5.
    const uint32_t kept = mode == 3   ? 4
                          : mode == 4 ? 5
                                      : 1;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::vector<std::vector<uint8_t>> planes;
    PlaneReader reader(stream, depth / 8, encoded);
    for (uint32_t c = 0; c < channels; ++c) {
        // The fourth RGB plane and the fifth CMYK plane serve as alpha. Channels past those are
        // still decoded, without storage, so a stream that ends inside them fails the picture.
        if (c < kept) {
            planes.emplace_back(count);
            if (!reader.Read(planes.back().data(), count))
                return false;
        } else if (!reader.Read(nullptr, count)) {
            return false;
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        uint8_t* target = &out.pixels[i * 4];
        switch (mode) {
        case 1:
            target[0] = target[1] = target[2] = planes[0][i];
            target[3] = defaultAlpha;
            break;
        case 2: {
            const uint32_t index = planes[0][i];
            // An index past a short palette fails the decode, though `out` is by then allocated
            // and partly filled.
            if (index >= entries)
                return false;
            // The palette holds all reds, then all greens, then all blues: with 256 entries, index
            // 5 reads bytes 5, 261 and 517.
            target[0] = palette[index];
            target[1] = palette[entries + index];
            target[2] = palette[2 * entries + index];
            target[3] = defaultAlpha;
            break;
        }
        case 3:
            target[0] = planes[0][i];
            target[1] = planes[1][i];
            target[2] = planes[2][i];
            target[3] = planes.size() > 3 ? planes[3][i] : defaultAlpha;
            break;
        default: { // CMYK
            // Larger samples mean less ink here, so each colour is scaled by the black plane: 200
            // with 128 gives 100. Dividing by 256 makes full white 254, not 255.
            const uint32_t k = planes[3][i];
            for (int c = 0; c < 3; ++c)
                target[c] = static_cast<uint8_t>(planes[c][i] * k / 256u);
            target[3] = planes.size() > 4 ? planes[4][i] : defaultAlpha;
            break;
        }
        }
    }
    return true;
}

} // namespace CBitmapIO
