// make_ember_seeds <seeds folder>
// Writes the starting inputs of the particle fuzz targets (small effect files
// and one image of each kind, prefixed by the byte that picks its decoder).
// The fuzz build runs it into its seeds folder whenever it changes.
#include "particles/CraftedPictures.h"
#include "particles/GenuineJpegs.h"
#include "particles/Jp2Writer.h"
#include "tools/ember/SampleEffects.h"
#include "tools/images/ImageWriters.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

void Put(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ember_seeds <seeds folder>\n");
        return 2;
    }
    using namespace tools::ember;
    const std::filesystem::path root(argv[1]);
    for (const std::string& name : {std::string("fire"), std::string("swirl")})
        Put(root / "fuzz_ember_file" / (name + ".ember"), WriteEmber(MakeSampleEffect(name)));
    EmberDocument bare = MakeSampleEffect("swirl");
    bare.shapes.clear();
    bare.version = 0x24000;
    Put(root / "fuzz_ember_file" / "old_version.ember", WriteEmber(bare));

    // A progressive arithmetic-coded JPEG of 512 x 512 whose first AC scan
    // is repeated, so that its worst case passes what a file of its size
    // may cost and its decisions are counted through its decode; alone, and
    // as the image of an effect file.
    const std::string counted =
        crafted::RepeatScan(crafted::EncodeJpeg(crafted::Shape(512, 512, {1, 1}, true, true)), 2, 30);
    EmberDocument withPicture = MakeSampleEffect("swirl");
    auto image = std::make_unique<EmberParticles::CEmberAse::Image>();
    image->id = 1;
    image->name = "counted";
    image->bytes.assign(counted.begin(), counted.end());
    withPicture.meshes.images.push_back(std::move(image));
    Put(root / "fuzz_ember_file" / "counted_picture.ember", WriteEmber(withPicture));

    std::vector<uint8_t> rgba(4 * 4 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 13);
    const std::string images = "fuzz_ember_bitmap";
    Put(root / images / "png", std::string(1, '\0') + tools::images::EncodePng(rgba.data(), 4, 4, 4));
    std::vector<uint8_t> rgb(4 * 4 * 3, 90);
    Put(root / images / "jpeg", std::string(1, '\1') + tools::images::EncodeJpeg(rgb.data(), 4, 4, 3, 80));
    Put(root / images / "jpeg_arithmetic",
        std::string(1, '\1') + tools::images::EncodeJpeg(rgb.data(), 4, 4, 3, 80, false, true));
    Put(root / images / "jpeg_arithmetic_counted", std::string(1, '\0') + counted);
    // Arithmetic-coded photographs of the library's encoder whose luma is
    // sampled twice across (4:2:2) or twice down (4:4:0) the chroma,
    // sequential and progressive: MCUs of four blocks whose padding lies on
    // one side only.
    struct Sampled {
        const char* name;
        genuine::Sampling sampling;
        bool progressive;
    };
    const Sampled sampled[] = {{"jpeg_arithmetic_422", genuine::Sampling::S422, false},
                               {"jpeg_arithmetic_422_progressive", genuine::Sampling::S422, true},
                               {"jpeg_arithmetic_440", genuine::Sampling::S440, false},
                               {"jpeg_arithmetic_440_progressive", genuine::Sampling::S440, true}};
    for (const Sampled& s : sampled) {
        const std::string picture =
            genuine::Encode({"", 40, genuine::Content::Photograph, 75, s.sampling, s.progressive, 1});
        Put(root / images / s.name, std::string(1, '\0') + picture);
        EmberDocument holding = MakeSampleEffect("fire");
        auto sampledImage = std::make_unique<EmberParticles::CEmberAse::Image>();
        sampledImage->id = 1;
        sampledImage->name = "sampled";
        sampledImage->bytes.assign(picture.begin(), picture.end());
        holding.meshes.images.push_back(std::move(sampledImage));
        Put(root / "fuzz_ember_file" / (std::string(s.name) + ".ember"), WriteEmber(holding));
    }
    Put(root / images / "tga_rle", std::string(1, '\3') + EncodeTga(rgba.data(), 4, 4, 32, true));
    const uint8_t indices[4] = {0, 1, 1, 0};
    Put(root / images / "tga_mapped",
        std::string(1, '\3') + EncodeTgaMapped(indices, 2, 2, {255, 0, 0, 0, 0, 255}, true));
    Put(root / images / "dds_dxt5",
        std::string(1, '\4') + EncodeDdsBlocks("DXT5", 4, 4, {255, 0, 1, 2, 3, 4, 5, 6, 0, 248, 31, 0, 1, 2, 3, 4}));
    Put(root / images / "dds_argb", std::string(1, '\4') + EncodeDdsArgb(rgba.data(), 4, 4));
    std::vector<uint8_t> planes(2 * 2 * 4, 200);
    Put(root / images / "psd_cmyk_rle", std::string(1, '\5') + EncodePsd(4, 4, 2, 2, planes, true));
    Put(root / images / "psd_indexed",
        std::string(1, '\5') + EncodePsd(2, 1, 2, 2, {0, 1, 1, 0}, false, {1, 2, 3, 4, 5, 6}));
    // JPEG 2000: packets claiming passes over 16 x 16 code-blocks, and
    // layers of packets walking over 4 x 4 code-blocks.
    jp2test::Jp2Picture jp2;
    jp2.width = jp2.height = 64;
    jp2.components = 3;
    jp2.style.levels = 3;
    jp2.style.blockWidthExp = jp2.style.blockHeightExp = 4;
    jp2.claimedPasses = 3;
    jp2.claimedBytes = 1;
    Put(root / images / "jp2_passes", std::string(1, '\2') + jp2test::Jp2File(jp2));
    jp2 = jp2test::Jp2Picture{};
    jp2.width = jp2.height = 32;
    jp2.style.levels = 2;
    jp2.style.layers = 4;
    jp2.style.blockWidthExp = jp2.style.blockHeightExp = 2;
    jp2.visitingPackets = true;
    jp2.packetBytes = 0;
    Put(root / images / "jp2_layers", std::string(1, '\2') + jp2test::Jp2File(jp2));
    return 0;
}
