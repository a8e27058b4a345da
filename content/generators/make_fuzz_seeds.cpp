// Writes the starting inputs of the fuzz targets: a few small valid files of
// each format, made with our own writers (or spelled out where the format is
// a line of text), one folder per target named like the target.
//   make_fuzz_seeds SEEDS_FOLDER CONTENT_FOLDER
// CONTENT_FOLDER is the sample game's content/ folder, whose XML files seed
// the XML readers. The build runs it (into the build folder) whenever it or
// a writer changes, so the seeds always follow the formats.
#include "tools/audio/SoundWriter.h"
#include "tools/bytes/SeedFile.h"
#include "tools/fonts/FontFiles.h"
#include "tools/header/HeaderWriter.h"
#include "tools/images/ImageWriters.h"
#include "tools/materials/MaterialWriter.h"
#include "tools/models/ModelWriter.h"
#include "tools/pack/PackWriter.h"
#include "tools/particles/ParticleWriter.h"
#include "tools/sprites/SpriteMovementWriter.h"
#include "tools/texture_pack/TexturePackWriter.h"
#include "tools/textures/TextureWriters.h"
#include "tools/video/VideoWriter.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds small inputs in memory as byte strings and hands each one to Seed, which passes it to
// WriteSeed under a target and a file name. main stores the two folders in the shared paths here
// first, because Seed and ReadContent read them, and then runs one function per group of formats.
// PutU16 and PutU32 carry the formats that are laid out by hand, while Picture supplies the pixels
// for the images and the DDS textures. An exception from a group skips the groups after it and
// ends the run with exit code 1.
fs::path seedsFolder;
fs::path contentFolder;

// Appends the low 16 bits, low byte first, whatever the byte order of the machine: 0x1234 becomes
// 34 12. Higher bits are dropped.
void PutU16(std::string& out, uint32_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

// Low byte first as well, so 250 becomes FA 00 00 00.
void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

void Seed(const std::string& target, const std::string& name, const std::string& bytes)
{
    VelkorTools::WriteSeed(seedsFolder, target, name, bytes);
}

// Binary mode keeps line ends and byte order marks exactly as they are in the file. A file that
// cannot be opened throws, which stops the generator instead of leaving an empty seed.
std::string ReadContent(const std::string& relative)
{
    std::ifstream in(contentFolder / relative, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + (contentFolder / relative).string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A counted wide string: u8 count with the terminator, UTF-16LE units, zero.
std::string CountedWide(const std::u16string& text)
{
    std::string out;
    // The count is in UTF-16 units, not bytes or characters: "Ada" gives 4 and then 8 bytes, and
    // an empty text gives 1 and the zero unit alone. As the count is one byte, a text may have at
    // most 254 units.
    out.push_back(char(text.size() + 1));
    for (char16_t unit : text)
        PutU16(out, unit);
    PutU16(out, 0);
    return out;
}

// A small RGBA picture: a colour ramp with a soft alpha edge, rows top-down.
std::vector<uint8_t> Picture(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> rgba(std::size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
            // Stretches the ramp to the full range: for a width of 3, red runs 0, 127, 255. The
            // inner choice keeps a side of one pixel from dividing by zero.
            p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            // The widest picture made here has 16 columns, so blue ends at 128 + 15 * 8 = 248; a
            // 17th column would wrap to 0.
            p[2] = uint8_t(128 + x * 8);
            p[3] = uint8_t(x == 0 ? 128 : 255);
        }
    return rgba;
}

// Takes 24 or 32 bits; the alpha sample is written only for 32.
std::string Bmp(uint32_t width, uint32_t height, uint32_t bits)
{
    const std::vector<uint8_t> rgba = Picture(width, height);
    const uint32_t bytesPerPixel = bits / 8;
    // BMP rows are padded to a multiple of four bytes: 3 pixels at 24 bits take 9 bytes, and (9 +
    // 3) & ~3 gives 12. At 32 bits the rounding changes nothing.
    const uint32_t stride = (width * bytesPerPixel + 3) & ~3u;
    std::string pixels;
    for (uint32_t row = 0; row < height; ++row) { // bottom-up
        const uint8_t* line = &rgba[std::size_t(height - 1 - row) * width * 4];
        std::string bytes;
        for (uint32_t x = 0; x < width; ++x) {
            // The file keeps blue first, while Picture delivers red first, so the samples are
            // swapped here.
            bytes.push_back(char(line[x * 4 + 2]));
            bytes.push_back(char(line[x * 4 + 1]));
            bytes.push_back(char(line[x * 4 + 0]));
            if (bytesPerPixel == 4)
                bytes.push_back(char(line[x * 4 + 3]));
        }
        // The stride is at least as long as the row, so this only adds padding and cuts no pixel.
        bytes.resize(stride, '\0');
        pixels += bytes;
    }
    std::string out = "BM";
    // The pixels start after 14 bytes of file header and 40 of info header, hence 54. The 3 x 2
    // picture at 24 bits has 2 * 12 bytes of pixels and a file size of 78.
    PutU32(out, 54 + uint32_t(pixels.size()));
    PutU32(out, 0);
    PutU32(out, 54);
    PutU32(out, 40);
    PutU32(out, width);
    PutU32(out, height);
    PutU16(out, 1);
    PutU16(out, bits);
    PutU32(out, 0); // no compression
    PutU32(out, uint32_t(pixels.size()));
    PutU32(out, 2835);
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    return out + pixels;
}

// Type 2 (uncompressed) or 10 (run-length) true-colour TGA, bottom-up.
std::string Tga(uint32_t width, uint32_t height, uint32_t bits, bool runLength)
{
    const std::vector<uint8_t> rgba = Picture(width, height);
    std::string out;
    out.push_back(0);
    out.push_back(0);
    out.push_back(char(runLength ? 10 : 2));
    // The five bytes of the colour map's description stay zero, as a true-colour picture has no
    // map.
    out.append(5, '\0');
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, width);
    PutU16(out, height);
    out.push_back(char(bits));
    // The low bits of this byte tell how many alpha bits a pixel has. The bit for a top-down
    // picture stays clear, which is why the loop below writes the last line first.
    out.push_back(char(bits == 32 ? 8 : 0));
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* line = &rgba[std::size_t(height - 1 - row) * width * 4];
        for (uint32_t x = 0; x < width; ++x) {
            // A packet byte with its high bit clear announces raw pixels, and its low seven bits
            // hold their number less one. One such byte per pixel makes the 4 x 2 picture at 32
            // bits 18 + 8 * 5 = 58 bytes, longer than without packets.
            if (runLength)
                out.push_back(0); // a raw packet of one pixel
            out.push_back(char(line[x * 4 + 2]));
            out.push_back(char(line[x * 4 + 1]));
            out.push_back(char(line[x * 4 + 0]));
            if (bits == 32)
                out.push_back(char(line[x * 4 + 3]));
        }
    }
    return out;
}

// The picture with `channels` samples a pixel: RGB or RGBA, or the green
// sample alone for grey.
std::vector<uint8_t> Samples(uint32_t width, uint32_t height, uint32_t channels)
{
    const std::vector<uint8_t> rgba = Picture(width, height);
    std::vector<uint8_t> pixels;
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            pixels.push_back(channels == 1 ? rgba[i * 4 + 1] : rgba[i * 4 + c]);
    return pixels;
}

std::string Png(uint32_t width, uint32_t height, uint32_t channels)
{
    // The vector that Samples returns lives until the whole expression ends, so its data pointer
    // holds for the length of the call. Keeping that pointer for a later statement would leave it
    // dangling.
    return tools::images::EncodePng(Samples(width, height, channels).data(), width, height, channels);
}

std::string Jpeg(uint32_t width, uint32_t height, bool grey, bool progressive)
{
    const uint32_t channels = grey ? 1 : 3;
    return tools::images::EncodeJpeg(Samples(width, height, channels).data(), width, height, channels, 75, progressive);
}

// A PVR file: 52-byte header, then the levels.
std::string Pvr(uint32_t width, uint32_t height, uint32_t type, uint32_t bits, uint32_t mips, const std::string& body)
{
    std::string out;
    PutU32(out, 52);
    // Height comes before width in this header, the reverse of the parameters.
    PutU32(out, height);
    PutU32(out, width);
    PutU32(out, mips);
    // A mip count other than zero also sets bit 0x100 of the type word, so type 24 with 3 mips is
    // stored as 0x118.
    PutU32(out, type | (mips ? 0x100u : 0u));
    PutU32(out, uint32_t(body.size()));
    PutU32(out, bits);
    // The seven words above fill 28 bytes. The other 24 are zero here, and Textures overwrites the
    // last eight of them for one seed.
    out.resize(52, '\0');
    return out + body;
}

void Images()
{
    // Three pixels at 24 bits need row padding and four at 32 bits need none, so the two BMP seeds
    // cover both cases.
    Seed("fuzz_image_bmp", "rgb_3x2.bmp", Bmp(3, 2, 24));
    Seed("fuzz_image_bmp", "rgba_4x4.bmp", Bmp(4, 4, 32));
    Seed("fuzz_image_tga", "rgb_3x2.tga", Tga(3, 2, 24, false));
    Seed("fuzz_image_tga", "rgba_rle_4x2.tga", Tga(4, 2, 32, true));
    Seed("fuzz_image_png", "rgba_3x2.png", Png(3, 2, 4));
    Seed("fuzz_image_png", "grey_8x4.png", Png(8, 4, 1));
    Seed("fuzz_image_jpeg", "rgb_16x8.jpg", Jpeg(16, 8, false, false));
    Seed("fuzz_image_jpeg", "grey_progressive_8x8.jpg", Jpeg(8, 8, true, true));
}

void Textures()
{
    const std::vector<uint8_t> rgba = Picture(8, 8);
    // The first byte picks the reader's path: odd with a DXT-capable device
    // (snappy blocks), even decoded in software.
    Seed("fuzz_render_dds", "dxt1_snappy.dds", "\x01" + TextureTools::WriteDds(rgba.data(), 8, 8, 1, true));
    // The zero byte has to be built as a string of length one: the literal "\0" would count as
    // empty when joined, whereas "\x01" above works as it is.
    Seed("fuzz_render_dds", "dxt5_raw.dds", std::string(1, '\0') + TextureTools::WriteDds(rgba.data(), 8, 8, 5, false));
    Seed("fuzz_render_dds", "dxt3_software.dds", std::string(1, '\0') + TextureTools::WriteDds(rgba.data(), 4, 4, 3, true));

    Seed("fuzz_render_pvr", "rgba4444_1x1.pvr", Pvr(1, 1, 16, 16, 0, std::string("\x0F\xF0", 2)));
    std::string block(8, '\0');
    // Both 16-bit halves have their top six bits set, which gives 0xFC00FC00. The loop stores it
    // low byte first as 00 FC 00 FC in the block's bytes 4 to 7.
    const uint32_t colour = 0x8000u | (31u << 10) | 0x80000000u | (31u << 26);
    for (int i = 0; i < 4; ++i)
        block[4 + i] = char((colour >> (8 * i)) & 0xFF);
    block[0] = char(0x5A);
    std::string levels;
    // A block has 8 bytes. 32 x 16 pixels at 2 bits take 128 bytes, so 16 blocks, and 16 x 8
    // pixels take 4. With the last 4 the body is 24 blocks, or 192 bytes.
    for (int i = 0; i < 16 + 4 + 4; ++i)
        levels += block;
    Seed("fuzz_render_pvr", "pvrtc2_32x16_mips.pvr", Pvr(32, 16, 24, 2, 3, levels));
    // The largest mip count over 512 bytes of data, with the tag and one
    // surface: the reader's walk over the levels must stop at the data's end.
    std::string counting(512, '\0');
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = char(i & 0xFF);
    std::string unbounded = Pvr(8, 8, 0x12, 0, 0xFFFFFFFFu, counting);
    // Replaces the header's last eight bytes, 44 to 51, with as many new ones, so the data still
    // starts at 52. The explicit length is needed because the literal has zero bytes inside.
    unbounded.replace(44, 8, std::string("PVR!\x01\0\0\0", 8));
    Seed("fuzz_render_pvr", "mips-unbounded.pvr", unbounded);

    TextureTools::TsfRecord sky{"data\\textures\\sky", ".dds", "", 256, 128, 24, 1, 0};
    TextureTools::TsfRecord leaf{"data\\textures\\leaf", ".jpg", "_a.png", 64, 64, 32, 2, 1};
    Seed("fuzz_texture_table", "two_records.tsf", TextureTools::WriteTsf({sky, leaf}));
    Seed("fuzz_texture_table", "one_record.tsf", TextureTools::WriteTsf({sky}));

    tools::materials::MaterialRecord plain;
    plain.layers.push_back({false, 0, 1, 1, 1, 0.0f, 0, "wall"});
    Seed("fuzz_material_file", "single_layer.srf", tools::materials::EncodeMaterial(plain));
    tools::materials::MaterialRecord animated;
    animated.filtering = false;
    animated.alphaBlend = true;
    animated.blendSource = 4;
    animated.blendDestination = 5;
    animated.layers.push_back({true, 1, 4, 2, 8, 12.0f, 1, "data\\fx\\sparks"});
    animated.layers.push_back({false, 2, 1, 1, 3, 5.0f, 0, "frame"});
    Seed("fuzz_material_file", "atlas_and_frames.srf", tools::materials::EncodeMaterial(animated));
}

void Files()
{
    VelkorTools::PackBuilder pack;
    // The name b stands both at the root and inside folder a, so a reader has to keep the whole
    // path to tell the two files apart.
    pack.AddFile("b", "first");
    pack.AddFile("a\\b", "nested");
    pack.AddFile("textures\\sky.dds", std::string(16, 'x'));
    pack.AddFile("texts\\texts.xml", "<texts/>");
    Seed("fuzz_pack_directory", "four_files.pak", pack.Build());
    VelkorTools::PackBuilder single;
    single.AddFile("pack_contents.xml", ReadContent("pack0/pack_contents.xml"));
    Seed("fuzz_pack_directory", "pack0.pak", single.Build());

    // The body is a selector byte before each string (0 long, 1 counted,
    // 2 long wide, 3 counted wide), as the target reads it.
    std::string body;
    body.push_back(0);
    // The long form counts the 5 letters without the closing zero, while the counted form below
    // gives 4 for "abc" because its zero is included.
    PutU32(body, 5);
    body += std::string("hello", 5) + '\0';
    body.push_back(1);
    body.push_back(4);
    body += std::string("abc", 3) + '\0';
    body.push_back(3);
    body += CountedWide(u"Wide \u00e9");
    Seed("fuzz_file_header", "strings.bin", VelkorTools::BuildHeaderFile("FUZZY", 1, true, body));
    Seed("fuzz_file_header", "empty_body.bin", VelkorTools::BuildHeaderFile("FUZZY", 1, false, ""));

    Seed("fuzz_text_file", "ansi_crlf.txt", "first line\r\nsecond line\r\n\r\nlast");
    // The literal is split after the byte order mark because a hex escape takes in every hex digit
    // that follows, and the letter a is one. The length of 12 is 2 bytes of mark and 5 units of 2
    // bytes; without it the string would end at the first zero byte.
    Seed("fuzz_text_file", "utf16le_bom.txt", std::string("\xFF\xFE"
                                                          "a\0b\0\r\0\n\0c\0",
                                                          12));
    Seed("fuzz_text_file", "utf8_bom.txt", "\xEF\xBB\xBFgame_title=Caf\xC3\xA9\n");

    // A save journal: "VSJ1", the entry count, per entry the kind (1 replace,
    // 2 remove) and two u16-counted texts (target, temporary file name),
    // then the FNV-1a sum of all bytes before it.
    auto journal = [](const std::vector<std::array<std::string, 3>>& entries) {
        std::string bytes = "VSJ1";
        PutU32(bytes, uint32_t(entries.size()));
        for (const auto& [kind, target, temporary] : entries) {
            bytes += kind;
            PutU16(bytes, uint32_t(target.size()));
            bytes += target;
            PutU16(bytes, uint32_t(temporary.size()));
            bytes += temporary;
        }
        // The sum is taken before it is appended, so it does not cover itself. Each byte is mixed
        // in before the multiplication, which wraps at 32 bits as FNV-1a expects.
        uint32_t sum = 0x811C9DC5u;
        // The bytes must be unsigned: a negative char would be widened with ones and change the
        // upper bits of the sum.
        for (unsigned char c : bytes)
            sum = (sum ^ c) * 0x01000193u;
        PutU32(bytes, sum);
        return bytes;
    };
    // A removal has no temporary file, so its second text is just a length of zero. The empty
    // journal is 12 bytes: tag, count and sum.
    Seed("fuzz_save_journal", "replace_and_remove.journal",
         journal({{"\x01", "profiles/ann_1234567890.upf", "ann_1234567890.upf.tmp-a1B2c3"},
                  {"\x01", "profiles/ann_1234567890/se/_variables.ffs", "_variables.ffs.tmp-Zz9Yy8"},
                  {"\x02", "profiles/ann_1234567890/ce", ""}}));
    Seed("fuzz_save_journal", "empty.journal", journal({}));
}

void Sounds()
{
    const std::vector<int16_t> mono = tools::audio::MakeTone(440.0, 0.05, 8000, 1);
    const std::vector<int16_t> stereo = tools::audio::MakeTone(660.0, 0.03, 11025, 2);
    const std::string wavMono = tools::audio::MakeWav16(mono, 1, 8000);
    const std::string wavStereo = tools::audio::MakeWav16(stereo, 2, 11025);
    const std::string oggMono = tools::audio::EncodeOggVorbis(mono, 1, 8000, 0.0f);
    const std::string oggStereo = tools::audio::EncodeOggVorbis(stereo, 2, 11025, 0.0f);
    // 8-bit WAV samples are unsigned with their middle at 0x80, so these 200 bytes are silence.
    std::string wav8 = tools::audio::WavBuilder().Format(1, 1, 8000, 8).Data(std::string(200, '\x80')).Build();
    // The mixer's target stands in both loops and gets all five sounds, while each reader gets
    // only its own format.
    for (const char* target : {"fuzz_sound_wav_reader", "fuzz_sound_mixer_decode"}) {
        Seed(target, "mono16_8k.wav", wavMono);
        Seed(target, "stereo16_11k.wav", wavStereo);
        Seed(target, "mono8_8k.wav", wav8);
    }
    for (const char* target : {"fuzz_sound_ogg_reader", "fuzz_sound_mixer_decode"}) {
        Seed(target, "mono_8k.ogg", oggMono);
        Seed(target, "stereo_11k.ogg", oggStereo);
    }
}

void Videos()
{
    tools::video::VideoOptions options;
    options.width = 16;
    options.height = 16;
    options.frames = 6;
    options.fpsNumerator = 10;
    options.keyFrameInterval = 3;
    options.quality = 16;
    const tools::video::EncodedVideo flat = tools::video::EncodeTheora(options, tools::video::FlatFrame);
    Seed("fuzz_video_file", "flat_16x16.ogv", flat.bytes);
    // The frame count, rate, key frame interval and quality carry over from the first video; only
    // sound and size change.
    options.audio = true;
    // Theora codes whole blocks of 16 x 16 pixels, so 24 x 20 is stored as 32 x 32 and the reader
    // has to crop it.
    options.width = 24; // a picture smaller than its coded size
    options.height = 20;
    const tools::video::EncodedVideo withSound = tools::video::EncodeTheora(options, tools::video::PatternFrame);
    Seed("fuzz_video_file", "pattern_with_sound_24x20.ogv", withSound.bytes);

    // The seek target plays its own 32 x 32 video of 20 frames at 10 per
    // second with a key frame every 5: restart points at 0, 0.5, 1 and 1.5 s.
    tools::video::VideoOptions own;
    own.width = 32;
    own.height = 32;
    own.frames = 20;
    own.keyFrameInterval = 5;
    const tools::video::EncodedVideo target = tools::video::EncodeTheora(own, tools::video::FlatFrame);
    Seed("fuzz_video_seek_file", "matching.vkf", tools::video::MakeSeekFile(target.keyFrames));
    // Well formed, but with the first key frame alone, so it has no restart point for later times.
    // The list must not be empty when front() is called.
    Seed("fuzz_video_seek_file", "one_entry.vkf", tools::video::MakeSeekFile({target.keyFrames.front()}));
}

void Texts()
{
    // The expression is the first line, and below it stands one line for each name in it: three
    // for a, b and c, two for _state and _count, none where only literals are compared.
    Seed("fuzz_logical_expression", "or_and_not.txt", "(a='1'|b='2')^!c='3'\n1\n2\n4\n");
    Seed("fuzz_logical_expression", "not_equal.txt", "_state!='open'^_count='2'\nclosed\n2\n");
    Seed("fuzz_logical_expression", "literal.txt", "'x'='x'\n");

    // The three messages differ in how they give the place: a quoted chunk name with a line, a
    // bare path with a line, and no place at all.
    Seed("fuzz_lua_error_message", "runtime.txt", "[string \"data\\s.lua\"]:3: attempt to call global 'f' (a nil value)");
    Seed("fuzz_lua_error_message", "syntax.txt", "data\\scenes\\x\\scene.lua:12: '=' expected near 'end'");
    Seed("fuzz_lua_error_message", "plain.txt", "error in error handling");

    // Mixes a string, a dword and a hex value, a quoted and an unquoted name, and CRLF line ends.
    // The four backslashes in the source become two in the file, which is how the registry format
    // writes one.
    Seed("fuzz_registry_values", "values.reg",
         "; settings of the sample game\r\n"
         "[SOFTWARE\\Maker\\Product]\r\n"
         "\"Version\"=\"300\"\r\n"
         "\"Build\"=dword:0000012c\r\n"
         "\"Blob\"=hex:01,02,03\r\n"
         "InstallPath=\"C:\\\\Games\\\\Sample\"\r\n");
    // The value's quote is still open at the line's end and a comment line follows, this time with
    // bare LF ends.
    Seed("fuzz_registry_values", "unterminated.reg", "[SOFTWARE\\Maker\\Product]\nVersion=\"12\n# comment\n");

    Seed("fuzz_xml_document", "levels.xml", ReadContent("data/levels/levels.xml"));
    Seed("fuzz_xml_document", "distributor.xml", ReadContent("data/distributor.xml"));
    // An octal escape takes up to three digits, so a zero byte before a digit is spelled \000:
    // "\0001" is a zero byte and the character 1, where "\01" would be a single byte.
    static const char utf16[] = "\xFF\xFE<\0a\0 \0p\0=\0\"\0001\0 \0002\0\"\0/\0>\0";
    // Taking one off the size drops the terminator the compiler adds but keeps the zero half of
    // the last unit, 26 bytes in all. Measuring up to the first zero would stop after the "<".
    Seed("fuzz_xml_document", "utf16_attributes.xml", std::string(utf16, sizeof utf16 - 1));
    Seed("fuzz_sound_lists", "audio.xml", ReadContent("data/audio/audio.xml"));
    Seed("fuzz_sound_lists", "playlists.xml", ReadContent("data/audio/playlists.xml"));
    Seed("fuzz_texts_catalogue", "texts.xml", ReadContent("data/texts/texts.xml"));
}

void Profiles()
{
    // A profile file: display name, two counters, a flag, 32 reserved bytes,
    // a flag and the checksum of an empty profile folder.
    std::string profile = CountedWide(u"Ada");
    PutU32(profile, 3);
    PutU32(profile, 1200);
    profile.push_back(1);
    profile.append(32, '\0');
    profile.push_back(0);
    PutU32(profile, 0x4D2A6B1Fu);
    Seed("fuzz_profile_file", "ada.upf", VelkorTools::BuildHeaderFile("TQ4PF", 101, true, profile));
    // The name has three Cyrillic letters, a space and one character outside the basic plane,
    // which takes two units, so its count is 6 + 1 = 7.
    std::string wide = CountedWide(u"\u0416\u0443\u043a \U0001F600");
    PutU32(wide, 0);
    PutU32(wide, 0);
    wide.push_back(0);
    // Unlike in the first profile, the reserved bytes are not zero here, so a reader that relied
    // on zeros would show it.
    wide.append(32, '\x07');
    wide.push_back(1);
    PutU32(wide, 0x12345678u); // a checksum that does not match: logged, still loads
    Seed("fuzz_profile_file", "wide_name.upf", VelkorTools::BuildHeaderFile("TQ4PF", 101, true, wide));

    // The list target: the first byte picks the file (even: the list file,
    // odd: a third profile file).
    Seed("fuzz_profile_list", "active_bram.pmf",
         std::string(1, '\0') + VelkorTools::BuildHeaderFile("FLPMF", 101, false, CountedWide(u"bram")));
    Seed("fuzz_profile_list", "no_active.pmf",
         std::string(1, '\0') + VelkorTools::BuildHeaderFile("FLPMF", 101, false, CountedWide(u"")));
    Seed("fuzz_profile_list", "third_profile.upf",
         "\x01" + VelkorTools::BuildHeaderFile("TQ4PF", 101, true, profile));
}

// Models, particle systems, sprite movements, texture packs and GUI fonts.
void Objects()
{
    Seed("fuzz_model_file", "quad.vem", tools::models::EncodeModel(tools::models::MakeQuad(0, 0, 1, 1)));
    Seed("fuzz_model_file", "animated_quad.vem", tools::models::EncodeModel(tools::models::MakeAnimatedQuad(3, 10.0f)));
    Seed("fuzz_model_file", "skinned_quad.vem", tools::models::EncodeModel(tools::models::MakeSkinnedQuad(2, 2, 2)));
    const float low[3] = {-1, -1, -1};
    const float high[3] = {1, 2, 3};
    Seed("fuzz_model_file", "box.vem", tools::models::EncodeModel(tools::models::MakeBox(low, high)));

    // The untouched record is encoded first. The changes below apply to the same object, so this
    // order keeps them out of the first seed.
    tools::particles::ParticleRecord particles;
    Seed("fuzz_particle_system_file", "point.vps", tools::particles::EncodeParticleSystem(particles));
    particles.shape = 1;
    particles.gravityOn = false;
    particles.maxParticles = 20;
    Seed("fuzz_particle_system_file", "box_no_gravity.vps", tools::particles::EncodeParticleSystem(particles));

    // The third frame starts at -3, so the seed also holds a negative coordinate.
    Seed("fuzz_sprite_movement", "three_frames.vmf",
         tools::sprites::EncodeSpriteMovement({{0, 0, 10, 10}, {1, 2, 10, 12}, {-3, 4, 8, 8}}));
    Seed("fuzz_sprite_movement", "one_frame.vmf", tools::sprites::EncodeSpriteMovement({{5, 5, 1, 1}}));

    tools::texture_pack::PackRecord pack;
    tools::texture_pack::LayerRecord layer;
    layer.name = "button";
    layer.framesPerSecond = 12.0f;
    tools::texture_pack::FrameRecord frame;
    frame.maskWidth = 4;
    frame.maskHeight = 3;
    // A chequerboard: 6 of the 12 cells are set, beginning with the one at 0, 0.
    frame.mask = tools::texture_pack::BuildMask(4, 3, [](uint32_t x, uint32_t y) { return (x + y) % 2 == 0; });
    // push_back stores a copy, so the changes below affect only the second frame, which keeps the
    // same mask.
    layer.frames.push_back(frame);
    frame.rotated = true;
    frame.ua = 0.5f;
    layer.frames.push_back(frame);
    pack.layers.push_back(layer);
    Seed("fuzz_texture_pack", "one_layer.pak", tools::texture_pack::EncodeTexturePack(pack));
    // Added after the first seed was encoded. This layer has no frames at all, so a reader meets
    // an empty list.
    pack.layers.push_back(tools::texture_pack::LayerRecord{"empty", 0.0f, {}});
    Seed("fuzz_texture_pack", "two_layers.pak", tools::texture_pack::EncodeTexturePack(pack));

    VelkorTools::FntFile font;
    // Covers the 96 codes from 0x20 to 0x7F, with the same measures for each.
    for (uint16_t code = 0x20; code < 0x80; ++code) {
        VelkorTools::FntGlyph glyph;
        glyph.code = code;
        glyph.aspect = 0.5f;
        glyph.advance = 6;
        font.glyphs.push_back(glyph);
    }
    font.kerning.push_back({'A', 'V', -1});
    Seed("fuzz_gui_font_file", "ascii_301.fnt", VelkorTools::WriteFnt(font));
    // Only the version changes, so both files are written from the same glyphs and kerning pair.
    font.version = 202;
    Seed("fuzz_gui_font_file", "ascii_202.fnt", VelkorTools::WriteFnt(font));

    // The first byte picks the layout mode; UTF-16 text follows.
    const std::u16string text = u"Find the <b>key</b>\nunder the mat, AVA.";
    std::string bytes;
    // The text gets neither a byte order mark nor a closing zero, so it ends where the file ends.
    for (char16_t unit : text)
        PutU16(bytes, unit);
    // Adding the mode to '0' gives a readable digit for the file name, such as mode7.txt, while
    // the file itself starts with the raw byte.
    for (char mode : {'\0', '\1', '\7'})
        Seed("fuzz_gui_rich_text", std::string("mode") + char('0' + mode) + ".txt", std::string(1, mode) + bytes);
}

// The score record of a profile: pending plates, granted plate ids and
// granted bonus ids, each text a counted string.
void ScoreRecords()
{
    auto text = [](std::string& out, const std::string& value) {
        // The count includes the closing zero: "harbour_1" is stored with 10, and an empty text as
        // the two bytes 01 00.
        out += char(value.size() + 1);
        out += value;
        out += '\0';
    };
    std::string record;
    // Each of the three lists begins with its own 32-bit count, which must match the number of
    // entries its loop adds.
    PutU32(record, 2);
    for (const char* name : {"first_steps", "sharp_eye"}) {
        text(record, std::string("plate_") + name);
        PutU32(record, 250);
        text(record, name);
        record += '\1';
    }
    PutU32(record, 3);
    for (const char* id : {"", "harbour_1", "harbour_2"})
        text(record, id);
    PutU32(record, 1);
    text(record, "boathouse_secret");
    Seed("fuzz_score_state", "two_plates.bin", record);
    // Twelve zero bytes are three counts of zero, so all three lists are empty.
    Seed("fuzz_score_state", "empty.bin", std::string(12, '\0'));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds SEEDS_FOLDER CONTENT_FOLDER\n");
        return 2;
    }
    seedsFolder = argv[1];
    contentFolder = argv[2];
    // The groups share nothing but the two folder paths, so their order only decides which seeds
    // already exist when one of them fails.
    try {
        Images();
        Textures();
        Files();
        Sounds();
        Videos();
        Texts();
        Profiles();
        Objects();
        ScoreRecords();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
