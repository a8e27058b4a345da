/*
 * Draws generated pictures, encodes them as Theora and lays the result out as an Ogg file, with a
 * seek file that lists the restart points. EncodeTheora calls the generator for each frame on one
 * shared set of planes, feeds the encoder and collects the finished Ogg pages in memory. From
 * there on it works with whole pages: an optional Vorbis track is split into pages by SplitAudio
 * and merged with the video pages by time. The byte offsets of key frames are taken during that
 * last join, and MakeSeekFile stores them.
 */
#include "tools/video/VideoWriter.h"
#include "tools/bytes/ByteWriter.h"

#include "tools/audio/SoundWriter.h"
#include "tools/header/HeaderWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tools::video {

namespace {

// One finished Ogg page with its own copy of the bytes, so that pages can be reordered after the
// streams they came from are cleared.
struct Page {
    std::string bytes;
    double time = 0.0; // time the page's data is due, for interleaving
    bool video = true;
    bool keyFrame = false;
    // Read just for pages with keyFrame set; later video pages carry the number of the last key
    // frame, not their own.
    uint32_t frame = 0;
};

// Copies header and body into one string, because an ogg_page merely points into memory that
// libogg reuses on later calls.
std::string PageBytes(const ogg_page& page)
{
    std::string bytes(reinterpret_cast<const char*>(page.header), std::size_t(page.header_len));
    bytes.append(reinterpret_cast<const char*>(page.body), std::size_t(page.body_len));
    return bytes;
}

// Pages of an Ogg file: header pages (granule position 0 or below) and data
// pages with their end times at `rate` granules per second.
void SplitAudio(const std::string& ogg, double rate, std::vector<Page>& headers, std::vector<Page>& data)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes in as one piece, so the loop below can take page after page without
    // feeding more data.
    char* buffer = ogg_sync_buffer(&sync, long(ogg.size()));
    std::memcpy(buffer, ogg.data(), ogg.size());
    ogg_sync_wrote(&sync, long(ogg.size()));
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) > 0) {
        Page p;
        p.bytes = PageBytes(page);
        p.video = false;
        const ogg_int64_t granule = ogg_page_granulepos(&page);
        // A Vorbis granule position counts samples up to the end of the page: 22050 at a rate of
        // 22050 is 1.0 second. A page on which no packet ends has -1 and gets time 0; after the
        // first data page it still counts as data and keeps its place in the list.
        p.time = granule > 0 ? double(granule) / rate : 0.0;
        (granule <= 0 && data.empty() ? headers : data).push_back(std::move(p));
    }
    ogg_sync_clear(&sync);
}

} // namespace

// Stays within 16 to 235. The values wrap but do not repeat within the first 220 frames, as 7 and
// 220 share no factor: frame 32 gives 16 + 224 % 220 = 20.
uint8_t FlatLuma(uint32_t frame)
{
    return uint8_t(16 + (frame * 7) % 220);
}

void FlatFrame(uint32_t frame, FramePlanes& planes)
{
    // The fixed right half keeps the encoder from taking every frame for a
    // scene change, so that only the forced frames are key frames.
    for (uint32_t row = 0; row < planes.height; ++row) {
        uint8_t* y = planes.y + std::size_t(row) * planes.yStride;
        std::memset(y, FlatLuma(frame), planes.width / 2);
        for (uint32_t x = planes.width / 2; x < planes.width; ++x)
            y[x] = uint8_t(100 + ((x + row) & 15));
    }
    for (uint32_t row = 0; row < planes.height / 2; ++row) {
        std::memset(planes.cb + std::size_t(row) * planes.uvStride, 128, planes.width / 2);
        std::memset(planes.cr + std::size_t(row) * planes.uvStride, 128, planes.width / 2);
    }
}

void PatternFrame(uint32_t frame, FramePlanes& planes)
{
    // The noise is seeded from the frame number alone, so a frame looks the same whenever it is
    // drawn.
    uint32_t noise = 0x9E3779B9u ^ frame;
    for (uint32_t row = 0; row < planes.height; ++row) {
        uint8_t* y = planes.y + std::size_t(row) * planes.yStride;
        for (uint32_t x = 0; x < planes.width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const uint32_t wave = (x * 3 + row * 2 + frame * 5) & 0xFF;
            // The wave adds 0 to 199 and the noise 0 to 7, so luma lies between 16 and 222 and
            // cannot wrap. The noise comes from high bits, since the low bits of such a generator
            // repeat after short cycles.
            y[x] = uint8_t(16 + (wave * 200 >> 8) + ((noise >> 28) & 7));
        }
    }
    for (uint32_t row = 0; row < planes.height / 2; ++row) {
        uint8_t* cb = planes.cb + std::size_t(row) * planes.uvStride;
        uint8_t* cr = planes.cr + std::size_t(row) * planes.uvStride;
        for (uint32_t x = 0; x < planes.width / 2; ++x) {
            cb[x] = uint8_t(64 + ((x + frame * 2) & 127));
            cr[x] = uint8_t(64 + ((row + frame) & 127));
        }
    }
}

namespace {

struct Rgb {
    float r, g, b;
};

// Writes a picture given as one colour a pixel into the frame's planes: luma
// per pixel, chroma averaged over each 2 x 2 block.
void WriteRgb(const std::vector<Rgb>& rgb, FramePlanes& planes)
{
    // Clamps before the cast, because converting a float outside the range of uint8_t is
    // undefined.
    auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); };
    for (uint32_t row = 0; row < planes.height; ++row)
        for (uint32_t col = 0; col < planes.width; ++col) {
            const Rgb& c = rgb[std::size_t(row) * planes.width + col];
            // Colours run from 0 to 1 and map to video range: black gives 16, white 16 + 219 =
            // 235. Any grey leaves both chroma planes at about 128, as their weights add up to 0.
            planes.y[std::size_t(row) * planes.yStride + col] =
                byte(16.0f + 219.0f * (0.299f * c.r + 0.587f * c.g + 0.114f * c.b));
        }
    for (uint32_t row = 0; row < planes.height / 2; ++row)
        for (uint32_t col = 0; col < planes.width / 2; ++col) {
            Rgb sum{0, 0, 0};
            for (uint32_t dy = 0; dy < 2; ++dy)
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    const Rgb& c = rgb[std::size_t(row * 2 + dy) * planes.width + col * 2 + dx];
                    sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4};
                }
            planes.cb[std::size_t(row) * planes.uvStride + col] =
                byte(128.0f + 224.0f * (-0.169f * sum.r - 0.331f * sum.g + 0.5f * sum.b));
            planes.cr[std::size_t(row) * planes.uvStride + col] =
                byte(128.0f + 224.0f * (0.5f * sum.r - 0.419f * sum.g - 0.081f * sum.b));
        }
}

} // namespace

// Works out a colour for each pixel from its distance and angle to the centre. Shapes are tested
// from back to front, and a later match overwrites an earlier one, so the order of the tests
// decides what covers what.
void ClockFrame(uint32_t frame, FramePlanes& planes)
{
    constexpr float kTurn = 6.2831853f;
    const float w = float(planes.width);
    const float h = float(planes.height);
    const float cx = w * 0.5f;
    const float cy = h * 0.5f;
    const float r = h * 0.36f;
    const float minute = kTurn * float(frame % 50) / 50.0f;
    // The hour hand starts at two o'clock and needs 600 frames for a turn. At frame 25 the minute
    // hand points at six and the hour hand at (2 + 0.5) / 12, halfway between two and three.
    const float hour = kTurn * (2.0f / 12.0f + float(frame) / (50.0f * 12.0f));
    const float gearAngle = -kTurn * float(frame) / 150.0f;
    // Distance from p to the segment from the centre along `angle` (0 is
    // twelve o'clock, clockwise) for `length`.
    auto hand = [&](float px, float py, float angle, float length) {
        const float dx = std::sin(angle);
        const float dy = -std::cos(angle);
        // Projects the point onto the hand and limits the result to the segment. The negative
        // lower end lets the hand stick out behind the centre by 15% of its length.
        const float t = std::clamp((px - cx) * dx + (py - cy) * dy, -length * 0.15f, length);
        return std::hypot(px - cx - t * dx, py - cy - t * dy);
    };
    std::vector<Rgb> rgb(std::size_t(planes.width) * planes.height);
    for (uint32_t row = 0; row < planes.height; ++row)
        for (uint32_t col = 0; col < planes.width; ++col) {
            const float px = float(col) + 0.5f;
            const float py = float(row) + 0.5f;
            const float dx = px - cx;
            const float dy = py - cy;
            const float d = std::hypot(dx, dy);
            // Each pixel starts as wall and keeps that colour if none of the shapes below covers
            // it.
            Rgb c{0.12f, 0.13f, 0.18f}; // the wall
            // The gear behind the face: its teeth show around the rim.
            const float a = std::atan2(dy, dx) - gearAngle;
            // The cosine is positive in 16 sectors of a full turn, which gives 16 teeth.
            // Subtracting gearAngle above turns the pattern; as rows run downwards, a falling
            // angle means anticlockwise.
            const float toothR = std::cos(a * 16.0f) > 0.0f ? r * 1.22f : r * 1.12f;
            if (d < toothR)
                c = {0.72f, 0.56f, 0.22f};
            if (d < r * 1.04f)
                c = {0.3f, 0.22f, 0.12f}; // the bezel
            if (d < r) {
                c = {0.93f, 0.89f, 0.78f}; // the face
                // Twelve hour marks.
                for (int mark = 0; mark < 12; ++mark) {
                    const float m = kTurn * float(mark) / 12.0f;
                    const float mx = cx + std::sin(m) * r * 0.84f;
                    const float my = cy - std::cos(m) * r * 0.84f;
                    if (std::hypot(px - mx, py - my) < r * (mark % 3 == 0 ? 0.07f : 0.04f))
                        c = {0.15f, 0.12f, 0.1f};
                }
                if (hand(px, py, hour, r * 0.5f) < r * 0.05f)
                    c = {0.1f, 0.08f, 0.07f};
                if (hand(px, py, minute, r * 0.78f) < r * 0.03f)
                    c = {0.1f, 0.08f, 0.07f};
                if (d < r * 0.07f)
                    c = {0.72f, 0.56f, 0.22f};
            }
            rgb[std::size_t(row) * planes.width + col] = c;
        }
    WriteRgb(rgb, planes);
}

// Same scheme as ClockFrame: each pixel is coloured from its polar position, then the whole
// picture is scaled by the fade. Frame 0 is black, and frame 10 has 10 / 25 = 0.4 of full light.
void EmblemFrame(uint32_t frame, FramePlanes& planes)
{
    constexpr float kTurn = 6.2831853f;
    const float w = float(planes.width);
    const float h = float(planes.height);
    const float cx = w * 0.5f;
    const float cy = h * 0.5f;
    const float r = h * 0.3f;
    const float angle = kTurn * float(frame) / 200.0f;
    // The emblem comes out of the dark over the first 25 frames.
    const float light = std::min(1.0f, float(frame) / 25.0f);
    std::vector<Rgb> rgb(std::size_t(planes.width) * planes.height);
    for (uint32_t row = 0; row < planes.height; ++row)
        for (uint32_t col = 0; col < planes.width; ++col) {
            const float dx = float(col) + 0.5f - cx;
            const float dy = float(row) + 0.5f - cy;
            const float d = std::hypot(dx, dy);
            const float a = std::atan2(dy, dx) - angle;
            // A dark blue ground lighter towards the middle.
            const float glow = std::max(0.0f, 1.0f - d / (w * 0.6f));
            Rgb c{0.04f + 0.08f * glow, 0.05f + 0.1f * glow, 0.12f + 0.16f * glow};
            // A golden gear of twelve teeth with six spokes and a hub.
            const float outer = std::cos(a * 12.0f) > 0.0f ? r * 1.18f : r;
            const bool ring = d < outer && d > r * 0.72f;
            // sin(3a) crosses zero six times in a turn, once for each spoke; multiplying by d
            // keeps a spoke about equally wide along its length instead of fanning out.
            const bool spoke = d <= r * 0.72f && std::abs(std::sin(a * 3.0f)) * d < r * 0.08f;
            const bool hub = d < r * 0.2f && d > r * 0.08f;
            if (ring || spoke || hub) {
                // Uses the angle without the rotation, so the highlight stays in place while the
                // gear turns beneath it.
                const float shade = 0.8f + 0.2f * std::cos(std::atan2(dy, dx) + 0.8f);
                c = {0.85f * shade, 0.66f * shade, 0.25f * shade};
            }
            rgb[std::size_t(row) * planes.width + col] = {c.r * light, c.g * light, c.b * light};
        }
    WriteRgb(rgb, planes);
}

// Runs in a fixed order: header packets, then frames, then the audio track, then the merge of all
// pages. The encoder and stream are C handles without destructors, so the refusal paths inside
// free them by hand before throwing.
EncodedVideo EncodeTheora(const VideoOptions& options, const FrameGenerator& generator)
{
    if (options.width == 0 || options.height == 0 || options.fpsNumerator == 0 || options.fpsDenominator == 0)
        throw std::runtime_error("video size and frame rate must not be 0");
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16 x 16 macroblocks, so the size is rounded up and the picture area marks
    // the part to show: a width of 50 is coded as 64.
    info.frame_width = (options.width + 15) & ~15u;
    info.frame_height = (options.height + 15) & ~15u;
    info.pic_width = options.width;
    info.pic_height = options.height;
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = options.fpsNumerator;
    info.fps_denominator = options.fpsDenominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    info.quality = std::clamp(options.quality, 0, 63);
    uint32_t shift = 0;
    // A Theora granule position keeps the frames since the last key frame in its low bits, so the
    // shift must leave room for a whole interval: 20 needs 5 bits, as 1 << 5 = 32.
    while ((1u << shift) < std::max(options.keyFrameInterval, 1u))
        ++shift;
    info.keyframe_granule_shift = int(std::max(shift, 1u));
    th_enc_ctx* encoder = th_encode_alloc(&info);
    // The encoder holds its own copy of the settings; clearing here serves both the failure below
    // and the normal path.
    th_info_clear(&info);
    if (encoder == nullptr)
        throw std::runtime_error("the Theora encoder refused the settings");
    ogg_uint32_t interval = std::max(options.keyFrameInterval, 1u);
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof(interval));

    ogg_stream_state stream;
    ogg_stream_init(&stream, int(options.serial));
    ogg_page page;
    ogg_packet packet;
    th_comment comment;
    th_comment_init(&comment);

    std::vector<Page> videoHeaders;
    std::vector<Page> video;
    // The identification header alone on the first page, the others after it.
    bool first = true;
    // The header packets have to be drawn before the first frame's data; the call returns 0 once
    // they are all out.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        if (first) {
            while (ogg_stream_flush(&stream, &page) > 0)
                videoHeaders.push_back(Page{PageBytes(page), 0.0, true, false, 0});
            first = false;
        }
    }
    // Flushing here keeps frame data off the last header page, so that the data starts on a fresh
    // page.
    while (ogg_stream_flush(&stream, &page) > 0)
        videoHeaders.push_back(Page{PageBytes(page), 0.0, true, false, 0});
    th_comment_clear(&comment);

    const uint32_t codedWidth = (options.width + 15) & ~15u;
    const uint32_t codedHeight = (options.height + 15) & ~15u;
    std::vector<uint8_t> yPlane(std::size_t(codedWidth) * codedHeight);
    std::vector<uint8_t> cbPlane(std::size_t(codedWidth / 2) * (codedHeight / 2));
    std::vector<uint8_t> crPlane(cbPlane.size());
    // The planes and the buffer below point into the same three vectors. What the generator writes
    // is what the encoder reads, so the vectors must not be resized while frames are encoded.
    FramePlanes planes{codedWidth, codedHeight, yPlane.data(), cbPlane.data(),
                       crPlane.data(), codedWidth, codedWidth / 2};
    th_ycbcr_buffer buffer;
    buffer[0] = {int(codedWidth), int(codedHeight), int(codedWidth), yPlane.data()};
    buffer[1] = {int(codedWidth / 2), int(codedHeight / 2), int(codedWidth / 2), cbPlane.data()};
    buffer[2] = {int(codedWidth / 2), int(codedHeight / 2), int(codedWidth / 2), crPlane.data()};

    const double frameSeconds = double(options.fpsDenominator) / double(options.fpsNumerator);
    double lastTime = 0.0;
    bool nextPageKey = false;
    uint32_t nextPageFrame = 0;
    // Stores a finished page with the end time of the last frame that ends on it; a page with
    // granule -1 keeps the previous time. Clearing the key flag marks just the first page of a key
    // frame that spans several. It needs the encoder, so it must not run after th_encode_free.
    auto takePage = [&](const ogg_page& p) {
        const ogg_int64_t granule = ogg_page_granulepos(&p);
        if (granule >= 0)
            lastTime = th_granule_time(encoder, granule);
        video.push_back(Page{PageBytes(p), lastTime, true, nextPageKey, nextPageFrame});
        nextPageKey = false;
    };
    for (uint32_t frame = 0; frame < options.frames; ++frame) {
        generator(frame, planes);
        if (th_encode_ycbcr_in(encoder, buffer) != 0) {
            th_encode_free(encoder);
            ogg_stream_clear(&stream);
            throw std::runtime_error("the Theora encoder refused a frame");
        }
        // Tells the encoder that no more frames follow, so that it can mark the final packet as
        // the end of the stream.
        const int last = frame + 1 == options.frames ? 1 : 0;
        while (th_encode_packetout(encoder, last, &packet) > 0) {
            if (th_packet_iskeyframe(&packet) == 1) {
                // A key frame begins a page of its own: that page is a
                // restart point.
                while (ogg_stream_flush(&stream, &page) > 0)
                    takePage(page);
                // Set after the flush above; otherwise the page that ends the earlier frames would
                // take the flag, and the seek entry would point at it.
                nextPageKey = true;
                nextPageFrame = frame;
                lastTime = frame * frameSeconds;
            }
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page) > 0)
                takePage(page);
        }
    }
    while (ogg_stream_flush(&stream, &page) > 0)
        takePage(page);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);

    std::vector<Page> audioHeaders;
    std::vector<Page> audio;
    if (options.audio) {
        const uint32_t rate = 22050;
        // Matches the length of the video: 50 frames at 10 per second give 5.0 seconds.
        const double seconds = options.frames * frameSeconds;
        const std::string ogg =
            tools::audio::EncodeOggVorbis(tools::audio::MakeTone(440.0, seconds, rate, 1, 0.1), 1, rate, 0.1f);
        SplitAudio(ogg, rate, audioHeaders, audio);
    }

    // All first pages, then the other header pages, then the data by time.
    std::vector<Page> order;
    // Ogg wants the first page of each stream ahead of all other pages, so that a reader knows
    // every stream before data arrives.
    order.push_back(videoHeaders.front());
    if (!audioHeaders.empty())
        order.push_back(audioHeaders.front());
    order.insert(order.end(), videoHeaders.begin() + 1, videoHeaders.end());
    if (!audioHeaders.empty())
        order.insert(order.end(), audioHeaders.begin() + 1, audioHeaders.end());
    std::size_t a = 0;
    for (const Page& v : video) {
        // Audio due no later than a video page goes before it: audio at 0.5 and 1.2 around a video
        // page at 1.0 comes out as 0.5, 1.0, 1.2. Pages of one stream are never swapped.
        while (a < audio.size() && audio[a].time <= v.time)
            order.push_back(audio[a++]);
        order.push_back(v);
    }
    order.insert(order.end(), audio.begin() + std::ptrdiff_t(a), audio.end());

    EncodedVideo result;
    for (const Page& p : order) {
        // The size before appending is the page's offset in the final file. It cannot be known
        // earlier, as audio pages shift the video pages.
        if (p.video && p.keyFrame)
            result.keyFrames.push_back(KeyFrame{uint32_t(result.bytes.size()), p.frame, p.frame * frameSeconds});
        result.bytes += p.bytes;
    }
    return result;
}

// Writes the count and then 20 bytes per entry, so three key frames make a body of 4 + 60 = 64
// bytes. The time is stored twice, as f64 and f32. An empty list gives a body with a count of 0.
std::string MakeSeekFile(const std::vector<KeyFrame>& keyFrames)
{
    std::string body;
    VelkorTools::PutU32(body, uint32_t(keyFrames.size()));
    for (const KeyFrame& k : keyFrames) {
        VelkorTools::PutU32(body, k.offset);
        VelkorTools::PutU32(body, k.frame);
        VelkorTools::PutF64(body, k.time);
        VelkorTools::PutF32(body, float(k.time));
    }
    return VelkorTools::BuildHeaderFile("VEVKF", 100, false, body);
}

} // namespace tools::video
