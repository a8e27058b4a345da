// Builds texture files for the content:
//   vtex dds <picture> <out.dds> <1|3|5> [raw]   DXT blocks (snappy unless "raw")
//   vtex tsf <out.tsf> <listing>                 the texture table from a listing
// A listing line is: name colour-suffix alpha-suffix|- width height bits format flag
#include "engine/images/Image.h"
#include "tools/bytes/DescriptionLines.h"
#include "tools/textures/TextureWriters.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

int MakeDds(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    VelkorEngine::Image image;
    if (!image.Load(argv[2], true) || image.empty || !image.Pixels()) {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 1;
    }
    image.ConvertBits(32);
    const int dxt = std::stoi(argv[4]);
    const bool snappy = !(argc > 5 && std::string(argv[5]) == "raw");
    try {
        return WriteFile(argv[3], TextureTools::WriteDds(image.Pixels(), image.width, image.height, uint32_t(dxt), snappy)) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

int MakeTsf(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[3] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<TextureTools::TsfRecord> records;
    try {
        // A line that is not a whole record stops the build instead of
        // leaving that texture out of the table.
        VelkorTools::ForEachDescriptionLine(text.str(), [&](VelkorTools::DescriptionLine& line) {
            TextureTools::TsfRecord r;
            unsigned flag = 0;
            std::string rest;
            if (!(line.words >> r.name >> r.colorSuffix >> r.alphaSuffix >> r.width >> r.height >> r.bits >> r.format >>
                  flag) ||
                flag > 255 || (line.words >> rest))
                throw line.Error("expected 'name colour-suffix alpha-suffix|- width height bits format flag'");
            if (r.alphaSuffix == "-")
                r.alphaSuffix.clear();
            r.flag = uint8_t(flag);
            records.push_back(r);
        });
    } catch (const std::exception& e) {
        std::cerr << argv[3] << ": " << e.what() << "\n";
        return 1;
    }
    try {
        return WriteFile(argv[2], TextureTools::WriteTsf(records)) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    int rc = 2;
    if (command == "dds")
        rc = MakeDds(argc, argv);
    else if (command == "tsf")
        rc = MakeTsf(argc, argv);
    if (rc == 2)
        std::cerr << "usage: vtex dds <picture> <out.dds> <1|3|5> [raw] | vtex tsf <out.tsf> <listing>\n";
    return rc;
}
