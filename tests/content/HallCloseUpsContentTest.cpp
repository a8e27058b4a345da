// The puzzle hall's close-ups in the built data, read as the engine reads
// them: the quads that carry tiles, rocks and items along their paths show
// their pictures the right way up, each drawer tile shows what its overlay
// shows once the tile is home, the galley's roads light up where the
// roads are drawn, every close-up ends above the inventory bar, and a
// treasury chain that crosses another looks unlike one that does not.
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/images/Image.h"
#include "engine/models/Model.h"
#include "engine/models/ModelFile.h"
#include "engine/xml/XMLParser.h"
#include "support/PublishedValue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace hallcloseups {

const std::string kMiniGames = std::string(VELKOR_GAME_FOLDER) + "/data/scenes/minigames/";

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The picture at `path`, decoded by the engine's reader (rows bottom-up);
// empty when it cannot be read.
std::unique_ptr<VelkorEngine::Image> Picture(const std::string& path)
{
    auto image = std::make_unique<VelkorEngine::Image>();
    const std::string bytes = Bytes(path);
    auto file = VelkorEngine::FileBinary::FromMemory(L"picture.png", bytes.data(), bytes.size());
    if (bytes.empty() || !VelkorEngine::ReadPNG(*file, *image, true) || image->bits != 32)
        return nullptr;
    return image;
}

const uint8_t* Texel(const VelkorEngine::Image& image, uint32_t x, uint32_t row)
{
    return image.Pixels() + (std::size_t(row) * image.width + x) * 4;
}

// The models that move a game's pieces along their paths, a quad in every
// frame, and the one that carries an inventory item on the pointer (its last
// frame has shrunk to nothing).
const char* const kPathModels[] = {
    "scenes/minigames/sub_drawer/tile_path.mdl",
    "scenes/minigames/spiders/rock_path.mdl",
    "scenes/minigames/spiders/tongs_path.mdl",
    "scenes/minigames/spiders/tongs_rock_path.mdl",
    "scenes/minigames/spiders/rock_path_right.mdl",
    "scenes/minigames/spiders/rock_path_bottom.mdl",
    "scenes/minigames/spiders/rock_path_left.mdl",
    "scenes/minigames/spiders/tongs_ring.mdl",
    "scenes/minigames/spiders/tongs_ring_rock.mdl",
    "scenes/minigames/weapon_cabinet/selection_zone.mdl",
    "inventory/models/default_animation.mdl",
};

// The engine keeps pictures bottom row first and uploads them so: v = 0 is
// a picture's bottom row and v = 1 its top row. A quad shows its picture
// upright, as a layer's own quad does, when in every frame its top edge
// reads v = 1 and its bottom edge v = 0, and its right edge u = 1.
TEST(HallCloseUps, ThePathModelsShowTheirPicturesUprightInEveryFrame)
{
    for (const char* name : kPathModels) {
        SCOPED_TRACE(name);
        const std::string bytes = Bytes(std::string(VELKOR_GAME_FOLDER) + "/data/" + name);
        ASSERT_FALSE(bytes.empty());
        auto file = VelkorEngine::FileBinary::FromMemory(L"path.mdl", bytes.data(), bytes.size());
        const VelkorEngine::ModelFileContents model = VelkorEngine::ReadModelFile(*file, name);
        ASSERT_EQ(model.vertexCount, 4u);
        ASSERT_EQ(model.vertexData.size(), std::size_t(model.frameCount) * 4 * VelkorEngine::kVertexFrameFloats);
        for (uint32_t frame = 0; frame < model.frameCount; ++frame) {
            const float* vertices = &model.vertexData[std::size_t(frame) * 4 * VelkorEngine::kVertexFrameFloats];
            // Record: u, v, normal, position.
            auto at = [&](int vertex, int field) { return vertices[vertex * VelkorEngine::kVertexFrameFloats + field]; };
            float left = at(0, 5), right = left, bottom = at(0, 6), top = bottom;
            for (int i = 1; i < 4; ++i) {
                left = std::min(left, at(i, 5));
                right = std::max(right, at(i, 5));
                bottom = std::min(bottom, at(i, 6));
                top = std::max(top, at(i, 6));
            }
            if (bottom == top && left == right)
                continue;
            ASSERT_LT(bottom, top);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(at(i, 0), at(i, 5) == right ? 1.0f : 0.0f) << "frame " << frame << " vertex " << i;
                EXPECT_EQ(at(i, 1), at(i, 6) == top ? 1.0f : 0.0f) << "frame " << frame << " vertex " << i;
            }
        }
    }
}

// A drawer tile carries the piece of the picture that its overlay shows once
// the tile stands home, and the right way up: inside their frames the two
// pictures are one.
TEST(HallCloseUps, EachDrawerTileShowsWhatItsOverlayShows)
{
    for (int place = 0; place < 7; ++place) {
        SCOPED_TRACE(place);
        const auto tile = Picture(kMiniGames + "sub_drawer/tile_" + std::to_string(place) + ".png");
        const auto home = Picture(kMiniGames + "sub_drawer/home_" + std::to_string(place) + ".png");
        ASSERT_TRUE(tile && home);
        ASSERT_EQ(tile->width, home->width);
        ASSERT_EQ(tile->height, home->height);
        // The frames (a few pixels wide) differ in colour; the pieces inside
        // must not.
        const uint32_t margin = tile->width / 16;
        int differing = 0;
        for (uint32_t row = margin; row + margin < tile->height; ++row)
            for (uint32_t x = margin; x + margin < tile->width; ++x)
                differing += std::memcmp(Texel(*tile, x, row), Texel(*home, x, row), 4) != 0;
        EXPECT_EQ(differing, 0);
    }
}

// A layer's box in the galley close-up (units of the map, y up).
struct Box {
    double left = 0, bottom = 0, width = 0, height = 0;
    bool Holds(double x, double y) const
    {
        return x >= left && x < left + width && y >= bottom && y < bottom + height;
    }
};

// Once the galley is solved its seven "path_" layers fade in: together they
// light every road and stop of the map and nothing between them (the
// island's middle, inside the ring of roads, stays as it was). Stops are
// drawn 42 units up and right of their points (in the map layer's units),
// where the chips stand.
TEST(HallCloseUps, TheSolvedGalleyLightsItsRoadsWhereTheyAreDrawn)
{
    testsupport::PublishedValue<VelkorEngine::MessageManager> log(L"Test", L"", false, false, L"");
    testsupport::PublishedValue<VelkorEngine::FileManager> files(VelkorEngine::Utf8ToWide(VELKOR_GAME_FOLDER), true);
    std::unique_ptr<GameTools::XMLNode<char>> scene, data;
    GameTools::XMLParser().LoadFile(std::string(VELKOR_GAME_FOLDER) + "/data/scenes/puzzle_hall/lighthouse_galley.xml",
                                    scene);
    GameTools::XMLParser().LoadFile(std::string(VELKOR_GAME_FOLDER) + "/data/mini_games/newlywed_minigame/galley.xml",
                                    data);
    ASSERT_TRUE(scene && scene->GetChild("layers") && data);

    struct Band {
        Box box;
        std::unique_ptr<VelkorEngine::Image> picture;
    };
    std::vector<Band> bands;
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "path_" + std::to_string(i);
        const GameTools::XMLNode<char>* layer = scene->GetChild("layers")->GetChild(name.c_str());
        ASSERT_NE(layer, nullptr) << name;
        Band band;
        std::sscanf(layer->GetAttribute("position"), "%lf %lf", &band.box.left, &band.box.bottom);
        std::sscanf(layer->GetAttribute("size"), "%lf %lf", &band.box.width, &band.box.height);
        band.picture = Picture(kMiniGames + "galley/lit_" + std::to_string(i) + ".png");
        ASSERT_TRUE(band.picture) << name;
        bands.push_back(std::move(band));
    }
    // The light (its alpha) at a point of the map: the band that holds it,
    // its picture stretched over the band.
    auto light = [&](double x, double y) {
        int found = 0, alpha = 0;
        for (const Band& band : bands)
            if (band.box.Holds(x, y)) {
                ++found;
                const auto& picture = *band.picture;
                const uint32_t px = uint32_t((x - band.box.left) / band.box.width * picture.width);
                const uint32_t row = uint32_t((y - band.box.bottom) / band.box.height * picture.height);
                alpha = Texel(picture, px, row)[3];
            }
        EXPECT_LE(found, 1) << "bands overlap at " << x << ", " << y;
        return alpha;
    };

    // The points are the map's own, and the map layer stands where the
    // scene puts it.
    const GameTools::XMLNode<char>* map = scene->GetChild("layers")->GetChild("chip_place");
    ASSERT_NE(map, nullptr);
    double mapX = 0, mapY = 0;
    std::sscanf(map->GetAttribute("position"), "%lf %lf", &mapX, &mapY);
    std::vector<std::pair<double, double>> points;
    for (const GameTools::XMLNode<char>* child : data->GetChildren())
        if (std::string(child->GetName()) == "point") {
            double x = 0, y = 0;
            std::sscanf(child->GetAttribute("pos"), "%lf %lf", &x, &y);
            points.push_back({mapX + x + 42, mapY + y + 42});
        }
    const GameTools::XMLNode<char>* path = data->GetChild("path");
    ASSERT_NE(path, nullptr);
    std::vector<int> stops;
    std::istringstream numbers(path->GetAttribute("points"));
    for (int n = 0; numbers >> n;)
        stops.push_back(n);
    ASSERT_GE(stops.size(), 3u);
    double middleX = 0, middleY = 0;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const auto [x, y] = points.at(std::size_t(stops[i]));
        EXPECT_GT(light(x, y), 128) << "stop " << stops[i];
        if (i + 1 < stops.size()) {
            // Half way along the road to the next stop.
            const auto [nx, ny] = points.at(std::size_t(stops[i + 1]));
            EXPECT_GT(light((x + nx) / 2, (y + ny) / 2), 128) << "road from stop " << stops[i];
        }
        middleX += x / double(stops.size());
        middleY += y / double(stops.size());
    }
    EXPECT_EQ(light(middleX, middleY), 0);
}

// A close-up's drawn layers in GUI units, y up (a child's position is from
// its parent's): path, box and whether the layer shows from the start.
struct DrawnLayer {
    std::string path;
    Box box;
    bool shown = true;
};

void CollectDrawn(const GameTools::XMLNode<char>& parent, double x, double y, const std::string& prefix,
                  std::vector<DrawnLayer>& out)
{
    for (const GameTools::XMLNode<char>* child : parent.GetChildren()) {
        if (child->GetName() == nullptr || *child->GetName() == '\0')
            continue;
        DrawnLayer layer{prefix.empty() ? child->GetName() : prefix + "/" + child->GetName(), {x, y, 0, 0}, true};
        double px = 0, py = 0;
        if (const char* position = child->GetAttribute("position"))
            std::sscanf(position, "%lf %lf", &px, &py);
        layer.box.left += px;
        layer.box.bottom += py;
        if (const char* size = child->GetAttribute("size"))
            std::sscanf(size, "%lf %lf", &layer.box.width, &layer.box.height);
        const char* alpha = child->GetAttribute("alpha");
        layer.shown = (alpha == nullptr || std::atof(alpha) > 0) && child->GetAttribute("shader") != nullptr;
        out.push_back(layer);
        CollectDrawn(*child, layer.box.left, layer.box.bottom, layer.path, out);
    }
}

// The inventory bar stands 96 units high along the bottom edge (and the
// mini-games' instruction strip no higher): a close-up's board, its frame
// and its panels (anything it draws 200 units or more in both directions,
// short of the dimming that covers the whole height) end above it, so that
// none of the close-up is hidden under the bar on any screen.
TEST(HallCloseUps, EveryCloseUpEndsAboveTheInventoryBar)
{
    constexpr double kBarHeight = 96;
    testsupport::PublishedValue<VelkorEngine::MessageManager> log(L"Test", L"", false, false, L"");
    testsupport::PublishedValue<VelkorEngine::FileManager> files(VelkorEngine::Utf8ToWide(VELKOR_GAME_FOLDER), true);
    const std::filesystem::path scenes = std::filesystem::path(VELKOR_GAME_FOLDER) / "data" / "scenes";
    std::vector<std::filesystem::path> closeUps{scenes / "harbour_lighthouse" / "boathouse.xml",
                                                std::filesystem::path(VELKOR_GAME_FOLDER) / "data" /
                                                    "inventory_scenes" / "music_box" / "music_box.xml",
                                                std::filesystem::path(VELKOR_GAME_FOLDER) / "data" /
                                                    "inventory_scenes" / "gear" / "gear.xml"};
    for (const auto& entry : std::filesystem::directory_iterator(scenes / "puzzle_hall"))
        if (entry.path().extension() == ".xml" && entry.path().filename() != "scene.xml" &&
            entry.path().filename() != "resources.xml")
            closeUps.push_back(entry.path());
    ASSERT_GE(closeUps.size(), 25u);
    std::size_t panels = 0;
    for (const auto& file : closeUps) {
        SCOPED_TRACE(file.filename().string());
        std::unique_ptr<GameTools::XMLNode<char>> root;
        GameTools::XMLParser().LoadFile(file.string(), root);
        ASSERT_TRUE(root && root->GetChild("layers"));
        std::vector<DrawnLayer> layers;
        CollectDrawn(*root->GetChild("layers"), 0, 0, "", layers);
        for (const DrawnLayer& layer : layers) {
            const Box& box = layer.box;
            if (!layer.shown || box.width < 200 || box.height < 200 || box.height >= 768)
                continue;
            ++panels;
            EXPECT_GE(box.bottom, kBarHeight) << layer.path << " reaches down to " << box.bottom;
        }
    }
    EXPECT_GE(panels, 25u);
}

// A treasury chain glows while it crosses another: its two materials carry
// pictures of links, and the glowing one differs from the plain one in
// colour where the links are, so that a player sees which chains cross.
TEST(HallCloseUps, TheTreasurysCrossingChainsLookUnlikeTheOthers)
{
    std::unique_ptr<GameTools::XMLNode<char>> resources;
    testsupport::PublishedValue<VelkorEngine::MessageManager> log(L"Test", L"", false, false, L"");
    testsupport::PublishedValue<VelkorEngine::FileManager> files(VelkorEngine::Utf8ToWide(VELKOR_GAME_FOLDER), true);
    GameTools::XMLParser().LoadFile(kMiniGames + "treasury/resources.xml", resources);
    ASSERT_TRUE(resources && resources->GetChild("treasury_minigame"));
    std::map<std::string, std::string> textures;
    for (const GameTools::XMLNode<char>* shader : resources->GetChild("treasury_minigame")->GetChildren())
        if (shader->GetAttribute("name") && shader->GetAttribute("texture_name"))
            textures[shader->GetAttribute("name")] = shader->GetAttribute("texture_name");
    ASSERT_TRUE(textures.count("line") && textures.count("line_glow")) << "both chain materials carry a picture";
    const auto plain = Picture(kMiniGames + "treasury/" + textures["line"] + ".png");
    const auto glowing = Picture(kMiniGames + "treasury/" + textures["line_glow"] + ".png");
    ASSERT_TRUE(plain && glowing);
    ASSERT_EQ(plain->width, glowing->width);
    ASSERT_EQ(plain->height, glowing->height);
    // Links along the whole length: along the middle row, solid metal and
    // gaps take turns many times.
    const uint32_t middle = plain->height / 2;
    int turns = 0;
    bool solid = Texel(*plain, 0, middle)[3] > 128;
    for (uint32_t x = 1; x < plain->width; ++x)
        if (const bool now = Texel(*plain, x, middle)[3] > 128; now != solid) {
            solid = now;
            ++turns;
        }
    EXPECT_GE(turns, 40) << "a chain of links, not a plain bar";
    // Where the plain chain's metal is, the glowing one is red-hot: its red
    // well above its blue, where the plain metal is grey.
    int metal = 0, hot = 0, grey = 0;
    for (uint32_t row = 0; row < plain->height; ++row)
        for (uint32_t x = 0; x < plain->width; ++x) {
            const uint8_t* p = Texel(*plain, x, row);
            const uint8_t* g = Texel(*glowing, x, row);
            if (p[3] < 200)
                continue;
            ++metal;
            grey += std::abs(int(p[0]) - int(p[2])) < 40;
            hot += g[3] > 200 && int(g[0]) - int(g[2]) > 120;
        }
    ASSERT_GT(metal, 0);
    EXPECT_GT(grey, metal * 9 / 10) << "the plain chain is iron grey";
    EXPECT_GT(hot, metal * 9 / 10) << "the glowing chain is red-hot where the plain one is iron";
}

} // namespace hallcloseups
