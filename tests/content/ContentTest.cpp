// The built data folder as the game reads it: through the file manager over
// the folder beside the game executable, with the engine's own readers.
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/images/Image.h"
#include "engine/sound/SoundBuffer.h"
#include "game_framework/GameLoaderBase.h"
#include "game_framework/LevelManagerBase.h"
#include "game_tools/video/VideoFile.h"
#include "engine/xml/XMLParser.h"
#include "support/PublishedValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using GameTools::XMLNode;

class BuiltData : public ::testing::Test {
protected:
    BuiltData() : log(L"Test", L"", false, false, L""), files(VelkorEngine::Utf8ToWide(VELKOR_GAME_FOLDER), true)
    {
    }

    std::vector<std::wstring> Messages(int32_t kind) const
    {
        std::vector<std::wstring> out;
        for (const VelkorEngine::LogMessage* message : log.newMessages)
            if (message->kind == kind)
                out.push_back(message->text);
        return out;
    }

    std::unique_ptr<XMLNode<char>> Load(const std::string& path)
    {
        std::unique_ptr<XMLNode<char>> root;
        GameTools::XMLParser().LoadFile(path, root);
        return root;
    }

    testsupport::PublishedValue<VelkorEngine::MessageManager> log;
    testsupport::PublishedValue<VelkorEngine::FileManager> files;
};

bool IsElement(const XMLNode<char>* node) { return node != nullptr && node->GetName()[0] != 0; }

// The catalogue's naming walk: a sound is an element with "file_name", named
// by the "/"-joined element path below the root; its file lies below
// "data\audio\".
void CollectSounds(const XMLNode<char>& element, const std::string& prefix, std::map<std::string, std::string>& out)
{
    const std::string path = prefix.empty() ? element.GetName() : prefix + "/" + element.GetName();
    if (const char* file = element.GetAttribute("file_name")) {
        out[path] = std::string("data\\audio\\") + file;
        return;
    }
    for (std::size_t i = 0; i < element.GetChildCount(); ++i)
        if (IsElement(element.GetChildAt(i)))
            CollectSounds(*element.GetChildAt(i), path, out);
}

struct Decoded {
    uint32_t channels = 0;
    uint32_t rate = 0;
    double seconds = 0.0;
};

Decoded DecodeWhole(const std::string& path)
{
    VelkorEngine::SoundFileReaderOGG reader(path);
    std::vector<uint8_t> block(0xC000);
    uint64_t bytes = 0;
    bool ended = false;
    for (int reads = 0; !ended && reads < 100000; ++reads) {
        uint32_t got = 0;
        reader.Read(block.data(), uint32_t(block.size()), got, ended);
        bytes += got;
        if (got == 0)
            break;
    }
    Decoded out{reader.channels, reader.sampleRate, 0.0};
    const uint64_t frameBytes = uint64_t(reader.channels) * (reader.bitsPerSample / 8);
    if (frameBytes > 0 && reader.sampleRate > 0)
        out.seconds = double(bytes / frameBytes) / reader.sampleRate;
    return out;
}

TEST_F(BuiltData, EverySoundOfTheCatalogueIsThereAndDecodes)
{
    std::unique_ptr<XMLNode<char>> catalogue = Load("data\\audio\\audio.xml");
    ASSERT_TRUE(catalogue);
    std::map<std::string, std::string> sounds;
    for (std::size_t i = 0; i < catalogue->GetChildCount(); ++i)
        if (IsElement(catalogue->GetChildAt(i)))
            CollectSounds(*catalogue->GetChildAt(i), "", sounds);
    ASSERT_FALSE(sounds.empty());

    for (const auto& [name, path] : sounds) {
        SCOPED_TRACE(name + " -> " + path);
        ASSERT_TRUE(files.FileExists(path));
        const Decoded sound = DecodeWhole(path);
        EXPECT_GE(sound.channels, 1u);
        EXPECT_LE(sound.channels, 2u);
        EXPECT_GT(sound.rate, 0u);
        // Effects are short; a logo's sound runs a few seconds; music runs a
        // few tens of seconds.
        if (name.rfind("music/", 0) == 0) {
            EXPECT_GE(sound.seconds, 20.0);
            EXPECT_LE(sound.seconds, 120.0);
        } else if (name.rfind("logos/", 0) == 0) {
            EXPECT_GT(sound.seconds, 0.5);
            EXPECT_LE(sound.seconds, 10.0);
        } else {
            EXPECT_GT(sound.seconds, 0.05);
            EXPECT_LT(sound.seconds, 3.0);
        }
    }

    // Every playlist track names a catalogue sound.
    std::unique_ptr<XMLNode<char>> playlists = Load("data\\audio\\playlists.xml");
    ASSERT_TRUE(playlists);
    for (std::size_t i = 0; i < playlists->GetChildCount(); ++i) {
        const XMLNode<char>* list = playlists->GetChildAt(i);
        for (std::size_t j = 0; IsElement(list) && j < list->GetChildCount(); ++j)
            if (const char* music = list->GetChildAt(j) ? list->GetChildAt(j)->GetAttribute("music") : nullptr) {
                EXPECT_TRUE(sounds.count(music)) << "playlist track '" << music << "' is not in the catalogue";
            }
    }
    EXPECT_TRUE(Messages(3).empty());
}

TEST_F(BuiltData, TheLogoVideoOpensSeeksAndCarriesSound)
{
    ASSERT_TRUE(files.FileExists("data\\video\\logo.ogv"));
    ASSERT_TRUE(files.FileExists("data\\video\\logo.vkf"));
    GameTools::VideoFile video("data\\video\\logo.ogv");
    EXPECT_TRUE(Messages(3).empty()) << "the seek file is found and read";
    EXPECT_TRUE(video.hasSeekTable);
    EXPECT_GE(video.seekTable.size(), 2u);
    EXPECT_GT(video.pictureWidth, 0u);
    EXPECT_GT(video.pictureHeight, 0u);

    // With a seek table the player seeks before it decodes.
    video.Start();
    for (double time : {0.0, 2.0, 3.5}) {
        video.Seek(time);
        EXPECT_EQ(video.seekState, GameTools::VideoFile::SeekIdle) << "a seek to " << time << " s completes";
        EXPECT_TRUE(video.DecodeFrame(false, time)) << time;
        EXPECT_TRUE(video.picture.HasRows()) << time;
        EXPECT_TRUE(video.DecodeFrame(false, time + 0.3)) << "plays on after " << time;
    }

    // The sound track: a Vorbis stream beside the pictures.
    std::unique_ptr<VelkorEngine::FileBinary> raw = files.OpenFile("data\\video\\logo.ogv", 0, false);
    std::string bytes(raw->GetSize(), '\0');
    raw->Read(1, bytes.data(), uint32_t(bytes.size()));
    EXPECT_NE(bytes.find("\x01vorbis"), std::string::npos);
}

class SampleLevels : public GameFramework::LevelManagerBase {
public:
    GameFramework::StageInfo* CreateStageInfo() override { return new GameFramework::StageInfo; }
    GameFramework::LevelInfo* CreateLevelInfo() override { return new GameFramework::LevelInfo; }
};

TEST_F(BuiltData, TheDistributorFileNamesItsOwnFolder)
{
    // Read as the start object reads it: by its full path, before any pack.
    const std::string name = GameFramework::GameLoaderBase::ReadDistributorAttribute(
        VelkorEngine::Utf8ToWide(VELKOR_GAME_FOLDER));
    EXPECT_EQ(name, "Sample Edition");
    EXPECT_EQ(GameFramework::GameLoaderBase::NormaliseDistributorName(name), "sampleedition");
}

TEST_F(BuiltData, EveryGuiSoundIsAControlSoundWhoseFileDecodes)
{
    std::unique_ptr<XMLNode<char>> root = Load("data\\audio\\gui_sounds.xml");
    ASSERT_NE(root, nullptr);
    std::set<std::string> names;
    for (std::size_t i = 0; i < root->GetChildCount(); ++i) {
        const XMLNode<char>* element = root->GetChildAt(i);
        if (!IsElement(element))
            continue;
        names.insert(element->GetName());
        const char* file = element->GetAttribute("file_name");
        ASSERT_NE(file, nullptr) << element->GetName();
        ASSERT_TRUE(files.FileExists(file)) << file;
        EXPECT_GT(DecodeWhole(file).seconds, 0.01) << file;
    }
    for (const char* control : {"gui_default_button_click", "gui_default_button_select", "gui_default_edit_box_print",
                                "gui_default_check_box_click", "gui_default_slider_toddler_click"})
        EXPECT_TRUE(names.count(control)) << control;
}

// The main game's stage of five levels (harbour, square, attic, workshop,
// puzzle hall) and the bonus chapter's stage of one.
TEST_F(BuiltData, TheLevelsAreTheMainStageAndTheBonusChapter)
{
    SampleLevels levels;
    levels.LoadLevels();
    const std::vector<std::wstring> normal = Messages(0);
    ASSERT_FALSE(normal.empty());
    EXPECT_EQ(normal.back(), L"Level Manager: Found 2 stages with 6 levels...\n");

    std::set<std::string> playlists;
    std::unique_ptr<XMLNode<char>> lists = Load("data\\audio\\playlists.xml");
    for (std::size_t i = 0; lists && i < lists->GetChildCount(); ++i)
        if (const char* name = IsElement(lists->GetChildAt(i)) ? lists->GetChildAt(i)->GetAttribute("name") : nullptr)
            playlists.insert(name);

    std::set<std::string> places;
    for (const auto& level : levels.GetLevels()[0]) {
        const XMLNode<char>* element = level->element;
        for (const char* required : {"place", "scene_folder", "scene_file"})
            ASSERT_NE(element->GetAttribute(required), nullptr) << required;
        EXPECT_TRUE(places.insert(element->GetAttribute("place")).second) << "places are unique";
        if (const char* playlist = element->GetAttribute("playlist")) {
            EXPECT_TRUE(playlists.count(playlist)) << playlist;
        }
        const XMLNode<char>* resources = element->GetChild("resources");
        for (std::size_t i = 0; resources && i < resources->GetChildCount(); ++i)
            if (IsElement(resources->GetChildAt(i))) {
                EXPECT_NE(resources->GetChildAt(i)->GetAttribute("file_name"), nullptr);
            }
    }
    const XMLNode<char>* stage = levels.GetStage(0)->element;
    for (const char* attribute : {"start_place", "jump_to_scene"}) {
        ASSERT_NE(stage->GetAttribute(attribute), nullptr) << attribute;
        EXPECT_TRUE(places.count(stage->GetAttribute(attribute))) << attribute << " names a level";
    }
}

} // namespace

// The pictures the content build draws for the places, the mini-games and
// the in-game interface have sides that are powers of two, so that none is
// padded (with a warning in the log) each time it loads.
TEST(GeneratedPictures, HavePowerOfTwoSides)
{
    namespace fs = std::filesystem;
    const fs::path data = fs::path(VELKOR_GAME_FOLDER) / "data";
    std::size_t checked = 0;
    for (const char* folder : {"scenes/clockmaker_square", "scenes/attic", "scenes/lighthouse", "scenes/minigames",
                               "scenes/harbour_lighthouse", "scenes/workshop", "scenes/puzzle_hall", "inventory_scenes",
                               "diary/pictures", "ingame_ui/pictures", "inventory/items"}) {
        ASSERT_TRUE(fs::is_directory(data / folder)) << folder;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data / folder)) {
            if (entry.path().extension() != ".png")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            unsigned char header[24] = {};
            in.read(reinterpret_cast<char*>(header), sizeof header);
            ASSERT_TRUE(in && std::string(reinterpret_cast<char*>(header + 12), 4) == "IHDR") << entry.path();
            auto side = [&](int at) {
                return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 |
                       uint32_t(header[at + 3]);
            };
            const uint32_t width = side(16), height = side(20);
            EXPECT_TRUE(width > 0 && (width & (width - 1)) == 0 && height > 0 && (height & (height - 1)) == 0)
                << entry.path() << " is " << width << " x " << height;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100u);
}

// The bonus content beside the program that the extras window copies: each
// concept picture is a picture of its own, and the soundtrack holds a
// decodable file for every track the music player lists.
TEST_F(BuiltData, TheExtrasHoldTwoDifferentConceptsAndEveryListedTrack)
{
    namespace fs = std::filesystem;
    const fs::path game(VELKOR_GAME_FOLDER);
    auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string first = bytes(game / "extras/concepts/concept_1.jpg");
    const std::string second = bytes(game / "extras/concepts/concept_2.jpg");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(first != second) << "both concept pictures hold the same picture";

    std::size_t listed = 0;
    while (fs::is_regular_file(game / "data/audio/music/ho_playlist" / ("track_" + std::to_string(listed) + ".ogg")))
        ++listed;
    EXPECT_EQ(listed, 3u);
    std::size_t saved = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(game / "extras/music")) {
        if (entry.path().extension() != ".ogg")
            continue;
        const Decoded track = DecodeWhole("extras\\music\\" + entry.path().filename().string());
        EXPECT_GT(track.seconds, 1.0) << entry.path();
        ++saved;
    }
    EXPECT_EQ(saved, listed);
}

// In the searched places the look-alikes and the background detail take no
// clicks and lie under the listed objects of their container, so that every
// listed object stays where a click finds it.
struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    bool Overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// A layer's box in its scene, its parents' positions added.
void CollectBoxes(const XMLNode<char>& parent, float x, float y, std::map<std::string, Box>& out)
{
    for (std::size_t i = 0; i < parent.GetChildCount(); ++i) {
        const XMLNode<char>* child = parent.GetChildAt(i);
        if (!IsElement(child))
            continue;
        Box box{x, y, 0, 0};
        float px = 0, py = 0;
        if (const char* position = child->GetAttribute("position"); position && std::sscanf(position, "%f %f", &px, &py) == 2) {
            box.x += px;
            box.y += py;
        }
        if (const char* size = child->GetAttribute("size"))
            std::sscanf(size, "%f %f", &box.w, &box.h);
        out[child->GetName()] = box;
        CollectBoxes(*child, box.x, box.y, out);
    }
}

TEST_F(BuiltData, NoWayOutOfTheHallLiesUnderAButtonOfTheHud)
{
    const std::string data = std::string(VELKOR_GAME_FOLDER) + "/data/";
    const auto ui = Load(data + "ingame_ui/ui.xml");
    const auto hall = Load(data + "scenes/puzzle_hall/scene.xml");
    ASSERT_TRUE(ui && hall);
    std::map<std::string, Box> hud;
    CollectBoxes(*ui->GetChild("layers"), 0, 0, hud);
    std::vector<std::pair<std::string, Box>> buttons;
    for (const char* name : {"diary_ui_parent", "artefact_parrent", "hint_skip_button_parent"}) {
        ASSERT_TRUE(hud.count(name)) << name;
        buttons.emplace_back(name, hud[name]);
    }
    const XMLNode<char>* layers = hall->GetChild("layers");
    int ways = 0, exits = 0;
    for (std::size_t i = 0; i < layers->GetChildCount(); ++i) {
        const XMLNode<char>* layer = layers->GetChildAt(i);
        if (!IsElement(layer) || (!layer->GetAttribute("subscreen") && !layer->GetAttribute("go_to")))
            continue;
        const bool exit = layer->GetAttribute("go_to") != nullptr;
        ++(exit ? exits : ways);
        Box door;
        std::sscanf(layer->GetAttribute("position"), "%f %f", &door.x, &door.y);
        std::sscanf(layer->GetAttribute("size"), "%f %f", &door.w, &door.h);
        for (const auto& [name, button] : buttons)
            EXPECT_FALSE(door.Overlaps(button)) << layer->GetName() << " lies under " << name;
        // Every door and the way out are drawn solid, and a door has its
        // band that shows once its game is solved.
        float r = 0, g = 0, b = 0, a = 0;
        ASSERT_EQ(std::sscanf(layer->GetAttribute("color"), "%f %f %f %f", &r, &g, &b, &a), 4) << layer->GetName();
        EXPECT_EQ(a, 1.0f) << layer->GetName();
        if (!exit) {
            const std::string game = std::string(layer->GetName()).substr(5);
            EXPECT_NE(layers->GetChild(("done_" + game).c_str()), nullptr) << layer->GetName();
        }
    }
    EXPECT_GE(ways, 20);
    EXPECT_EQ(exits, 1);
}

// A picture of the built data below data/, decoded by the engine's reader
// (rows bottom-up, RGBA); null when it cannot be read.
std::unique_ptr<VelkorEngine::Image> BuiltPicture(const std::string& below)
{
    std::ifstream in(std::string(VELKOR_GAME_FOLDER) + "/data/" + below, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = std::make_unique<VelkorEngine::Image>();
    auto file = VelkorEngine::FileBinary::FromMemory(L"picture.png", bytes.data(), bytes.size());
    if (bytes.empty() || !VelkorEngine::ReadPNG(*file, *image, true) || image->bits != 32)
        return nullptr;
    return image;
}

uint8_t AlphaAt(const VelkorEngine::Image& image, uint32_t x, uint32_t row)
{
    return image.Pixels()[(std::size_t(row) * image.width + x) * 4 + 3];
}

// The clock gear is gathered from two halves, the square's first and the
// attic's second (the attic opens once the square is searched). The
// give-item pop-up shows the part it gives: the attic's half completes the
// gear, so its picture is the whole gear, opaque wherever the whole gear's
// icon is; the square's half shows one half solid and the other a shadow.
TEST_F(BuiltData, TheHalfThatCompletesTheClockGearShowsTheWholeGear)
{
    const auto inventory = Load(std::string(VELKOR_GAME_FOLDER) + "/data/inventory/inventory.xml");
    ASSERT_TRUE(inventory && inventory->GetChild("gear") && inventory->GetChild("gear")->GetChild("parts"));
    std::vector<std::string> parts;
    for (const XMLNode<char>* part : inventory->GetChild("gear")->GetChild("parts")->GetChildren())
        if (IsElement(part))
            parts.push_back(part->GetAttribute("shader"));
    ASSERT_EQ(parts.size(), 2u);
    const std::string items = "inventory/items/";
    ASSERT_EQ(parts[1].rfind(items, 0), 0u);
    const auto whole = BuiltPicture("inventory/items/gear.png");
    const auto first = BuiltPicture("inventory/items/" + parts[0].substr(items.size()) + ".png");
    const auto last = BuiltPicture("inventory/items/" + parts[1].substr(items.size()) + ".png");
    ASSERT_TRUE(whole && first && last);
    ASSERT_TRUE(whole->width == last->width && whole->height == last->height && whole->width == first->width &&
                whole->height == first->height);
    // The gear's solid pixels, and how many of them each half shows solid,
    // in the picture's lower and upper half.
    int gear[2] = {0, 0}, lastSolid[2] = {0, 0}, firstSolid[2] = {0, 0};
    for (uint32_t row = 0; row < whole->height; ++row)
        for (uint32_t x = 0; x < whole->width; ++x) {
            if (AlphaAt(*whole, x, row) < 200)
                continue;
            const int half = row * 2 < whole->height ? 0 : 1;
            ++gear[half];
            lastSolid[half] += AlphaAt(*last, x, row) >= 200;
            firstSolid[half] += AlphaAt(*first, x, row) >= 200;
        }
    ASSERT_GT(gear[0], 100);
    ASSERT_GT(gear[1], 100);
    for (int half = 0; half < 2; ++half)
        EXPECT_GT(lastSolid[half], gear[half] * 9 / 10) << "half " << half << " of the completed gear";
    EXPECT_LT(std::min(firstSolid[0], firstSolid[1]), std::min(gear[0], gear[1]) / 10)
        << "the first half leaves the other as a shadow";
}

// The inventory bar's scroll buttons show an arrow pointing the way each
// scrolls, in each of their four states (plain, under the pointer,
// pressed, disabled): the arrow's head is tallest near its tip's side.
TEST_F(BuiltData, TheBarsScrollButtonsShowTheirArrowsInEveryState)
{
    const auto bar = Load(std::string(VELKOR_GAME_FOLDER) + "/data/ingame_ui/ui_inventory.xml");
    const auto resources = Load(std::string(VELKOR_GAME_FOLDER) + "/data/ingame_ui/resources.xml");
    ASSERT_TRUE(bar && resources);
    std::map<std::string, const XMLNode<char>*> materials;
    for (const XMLNode<char>* shader : resources->GetChildren())
        if (IsElement(shader) && shader->GetAttribute("name"))
            materials[shader->GetAttribute("name")] = shader;
    std::function<const XMLNode<char>*(const XMLNode<char>&, const std::string&)> find =
        [&](const XMLNode<char>& parent, const std::string& name) -> const XMLNode<char>* {
        for (const XMLNode<char>* child : parent.GetChildren()) {
            if (!IsElement(child))
                continue;
            if (child->GetName() == name)
                return child;
            if (const XMLNode<char>* found = find(*child, name))
                return found;
        }
        return nullptr;
    };
    for (const bool left : {true, false}) {
        const std::string buttonName = left ? "scroll_left_button" : "scroll_right_button";
        SCOPED_TRACE(buttonName);
        const XMLNode<char>* button = find(*bar, buttonName);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->GetAttribute("shader") && materials.count(button->GetAttribute("shader")));
        const XMLNode<char>* material = materials.at(button->GetAttribute("shader"));
        ASSERT_TRUE(material->GetAttribute("texture_name") && material->GetAttribute("frame_count"));
        EXPECT_EQ(std::string(material->GetAttribute("frame_count")), "4") << "a picture for each state";
        std::string stem = material->GetAttribute("texture_name");
        std::replace(stem.begin(), stem.end(), '\\', '/');
        ASSERT_EQ(stem.back(), '0');
        stem.pop_back();
        for (int state = 0; state < 4; ++state) {
            SCOPED_TRACE(state);
            const auto picture = BuiltPicture("ingame_ui/" + stem + std::to_string(state) + ".png");
            ASSERT_TRUE(picture);
            // The arrow is dark on the light plate: per column, the height of
            // its dark pixels.
            std::vector<int> dark(picture->width, 0);
            for (uint32_t row = 0; row < picture->height; ++row)
                for (uint32_t x = 0; x < picture->width; ++x) {
                    const uint8_t* p = picture->Pixels() + (std::size_t(row) * picture->width + x) * 4;
                    const int inset = int(picture->width) / 6;
                    if (int(x) > inset && int(x) < int(picture->width) - inset && int(row) > inset &&
                        int(row) < int(picture->height) - inset && p[3] > 40 && p[0] < 120)
                        ++dark[x];
                }
            const auto tallest = std::max_element(dark.begin(), dark.end());
            ASSERT_GT(*tallest, int(picture->height) / 4) << "an arrow's head is drawn";
            const bool onTheLeft = std::size_t(tallest - dark.begin()) * 2 < dark.size();
            // The head's base is its tallest part, on the side away from the tip.
            EXPECT_EQ(onTheLeft, !left);
        }
    }
}

// A hint in a searched place rings a spot of its hints file only when the
// spot names a listed object (a spot given by a point names none, and is
// never shown): every listed object, the reward among them, has a spot on
// its own layer, so the hint answers until the last object is found.
TEST_F(BuiltData, EveryListedObjectHasAHintSpotOnItsLayer)
{
    for (const std::string place : {"clockmaker_square", "attic", "lighthouse"}) {
        SCOPED_TRACE(place);
        const std::string folder = std::string(VELKOR_GAME_FOLDER) + "/data/scenes/" + place + "/";
        const auto items = Load(folder + "items.xml");
        const auto hints = Load(folder + "hints.xml");
        ASSERT_TRUE(items && hints);
        std::set<std::string> spots;
        for (std::size_t i = 0; i < hints->GetChildCount(); ++i) {
            const XMLNode<char>* entry = hints->GetChildAt(i);
            for (std::size_t j = 0; IsElement(entry) && j < entry->GetChildCount(); ++j)
                if (const XMLNode<char>* spot = entry->GetChildAt(j);
                    IsElement(spot) && std::string(spot->GetName()) == "layer" && spot->GetAttribute("name"))
                    spots.insert(spot->GetAttribute("name"));
        }
        std::size_t listed = 0;
        for (std::size_t i = 0; i < items->GetChildCount(); ++i)
            if (const char* path = IsElement(items->GetChildAt(i)) ? items->GetChildAt(i)->GetAttribute("layer_full_name")
                                                                   : nullptr) {
                ++listed;
                EXPECT_TRUE(spots.count(path)) << path << " has no hint spot";
            }
        EXPECT_GE(listed, 6u);
    }
}

TEST_F(BuiltData, SearchedPlacesKeepTheirLookAlikesDeafAndUnderTheListedObjects)
{
    for (const std::string place : {"clockmaker_square", "attic", "lighthouse"}) {
        SCOPED_TRACE(place);
        const std::string folder = std::string(VELKOR_GAME_FOLDER) + "/data/scenes/" + place + "/";
        const auto items = Load(folder + "items.xml");
        const auto scene = Load(folder + "scene.xml");
        ASSERT_TRUE(items && scene);
        std::set<std::string> listed;
        for (std::size_t i = 0; i < items->GetChildCount(); ++i)
            if (const char* path = IsElement(items->GetChildAt(i)) ? items->GetChildAt(i)->GetAttribute("layer_full_name")
                                                                   : nullptr)
                listed.insert(path);
        ASSERT_FALSE(listed.empty());
        const XMLNode<char>* layers = scene->GetChild("layers");
        ASSERT_NE(layers, nullptr);
        std::size_t lookAlikes = 0, found = 0;
        // Walks one container: once a listed object is met, no look-alike
        // or detail may follow it (it would be drawn and hit over it).
        std::function<void(const XMLNode<char>&, const std::string&)> walk = [&](const XMLNode<char>& parent,
                                                                                 const std::string& prefix) {
            bool listedSeen = false;
            for (std::size_t i = 0; i < parent.GetChildCount(); ++i) {
                const XMLNode<char>* child = parent.GetChildAt(i);
                if (!IsElement(child))
                    continue;
                const std::string path = prefix.empty() ? child->GetName() : prefix + "/" + child->GetName();
                const std::string shader = child->GetAttribute("shader") ? child->GetAttribute("shader") : "";
                if (listed.count(path)) {
                    listedSeen = true;
                    ++found;
                } else if (shader.find("/decoy_") != std::string::npos || shader.find("/detail_") != std::string::npos) {
                    ++lookAlikes;
                    EXPECT_STREQ(child->GetAttribute("enabled"), "0") << path;
                    EXPECT_FALSE(listedSeen) << path << " lies over a listed object";
                }
                walk(*child, path);
            }
        };
        walk(*layers, "");
        EXPECT_EQ(found, listed.size());
        EXPECT_GE(lookAlikes, 5u);
    }
}

// The hall's door signs stand apart: each is narrow enough that the names
// of neighbouring doors never run together.
TEST_F(BuiltData, TheHallsDoorSignsStandApart)
{
    const auto hall = Load(std::string(VELKOR_GAME_FOLDER) + "/data/scenes/puzzle_hall/scene.xml");
    ASSERT_TRUE(hall);
    const XMLNode<char>* layers = hall->GetChild("layers");
    ASSERT_NE(layers, nullptr);
    std::vector<std::pair<std::string, Box>> signs;
    for (std::size_t i = 0; i < layers->GetChildCount(); ++i) {
        const XMLNode<char>* layer = layers->GetChildAt(i);
        if (!IsElement(layer) || std::string(layer->GetName()).rfind("sign_", 0) != 0)
            continue;
        Box box;
        ASSERT_EQ(std::sscanf(layer->GetAttribute("position"), "%f %f", &box.x, &box.y), 2) << layer->GetName();
        ASSERT_EQ(std::sscanf(layer->GetAttribute("size"), "%f %f", &box.w, &box.h), 2) << layer->GetName();
        signs.emplace_back(layer->GetName(), box);
    }
    EXPECT_GE(signs.size(), 20u);
    for (std::size_t a = 0; a < signs.size(); ++a)
        for (std::size_t b = a + 1; b < signs.size(); ++b) {
            const Box& one = signs[a].second;
            const Box& other = signs[b].second;
            if (!(one.y < other.y + other.h && other.y < one.y + one.h))
                continue;
            const float gap = std::max(other.x - (one.x + one.w), one.x - (other.x + other.w));
            EXPECT_GE(gap, 6.0f) << signs[a].first << " and " << signs[b].first;
        }
}

// A layer's box in its scene by its layer path, its parents' positions
// added, with the pointer it asks for.
struct LayerBox {
    Box box;
    std::string cursor;
};

void CollectLayerBoxes(const XMLNode<char>& parent, float x, float y, const std::string& prefix,
                       std::map<std::string, LayerBox>& out)
{
    for (std::size_t i = 0; i < parent.GetChildCount(); ++i) {
        const XMLNode<char>* child = parent.GetChildAt(i);
        if (!IsElement(child))
            continue;
        LayerBox layer{{x, y, 0, 0}, child->GetAttribute("cursor") ? child->GetAttribute("cursor") : ""};
        float px = 0, py = 0;
        if (const char* position = child->GetAttribute("position"); position && std::sscanf(position, "%f %f", &px, &py) == 2) {
            layer.box.x += px;
            layer.box.y += py;
        }
        if (const char* size = child->GetAttribute("size"))
            std::sscanf(size, "%f %f", &layer.box.w, &layer.box.h);
        const std::string path = prefix.empty() ? child->GetName() : prefix + "/" + child->GetName();
        out[path] = layer;
        CollectLayerBoxes(*child, layer.box.x, layer.box.y, path, out);
    }
}

// A hint's ring of runes spins round its target: round every target that a
// hint in a place of the story can ring (a way on, a quest's layer, a hint
// spot), the ring's circle (half the target's diagonal plus 8, or the
// spot's own radius, and at least 80) with the inner half of its 64-unit
// runes lies inside the 1024 x 768 play area, so that the ring is seen
// whole on a 4:3 screen and never over the side bars of a wide one. A way
// back is marked by its arrow and a wide ring below the screen instead. (A
// ring round an item's slot in the bar is laid round (the slot's centre, 45)
// and reaches below the screen's edge: it is not checked here.)
TEST_F(BuiltData, HintRingsOfTheStoryPlacesStayInsideThePlayArea)
{
    const std::string data = std::string(VELKOR_GAME_FOLDER) + "/data/";
    const auto navigation = Load(data + "hint_system/navigation_se.xml");
    const auto quests = Load(data + "hint_system/quest_se.xml");
    ASSERT_TRUE(navigation && quests);
    struct Place {
        const char* location;
        const char* scene;
        const char* hints;
    };
    const Place places[] = {
        {"harbour_lighthouse", "harbour_lighthouse/scene.xml", "harbour_lighthouse/hints.xml"},
        {"boathouse", "harbour_lighthouse/boathouse.xml", nullptr},
        {"clockmaker_square", "clockmaker_square/scene.xml", "clockmaker_square/hints.xml"},
        {"clockmaker_attic", "attic/scene.xml", "attic/hints.xml"},
        {"clockmaker_workshop", "workshop/scene.xml", nullptr},
    };
    std::size_t checked = 0;
    for (const Place& place : places) {
        SCOPED_TRACE(place.location);
        const auto scene = Load(data + "scenes/" + place.scene);
        ASSERT_TRUE(scene && scene->GetChild("layers"));
        std::map<std::string, LayerBox> layers;
        CollectLayerBoxes(*scene->GetChild("layers"), 0, 0, "", layers);
        auto check = [&](const std::string& path, float radius) {
            const LayerBox& layer = layers.at(path);
            const float reach = std::max(radius, 80.0f) + 16.0f;
            const float x = layer.box.x + layer.box.w / 2.0f;
            const float y = layer.box.y + layer.box.h / 2.0f;
            EXPECT_TRUE(x - reach >= 0.0f && x + reach <= 1024.0f && y - reach >= 0.0f && y + reach <= 768.0f)
                << path << ": ring of " << reach << " round (" << x << ", " << y << ")";
            ++checked;
        };
        auto halfDiagonal = [&](const std::string& path) {
            const Box& box = layers.at(path).box;
            return std::sqrt(box.w * box.w + box.h * box.h) / 2.0f;
        };
        // The ways on and the layers of the place's quests; a name that is
        // no layer here is rung elsewhere (the item list of the HUD, an
        // item's slot in the bar).
        std::vector<std::string> targets;
        if (const XMLNode<char>* ways = navigation->GetChild(place.location))
            for (std::size_t i = 0; i < ways->GetChildCount(); ++i)
                if (IsElement(ways->GetChildAt(i)))
                    targets.push_back(ways->GetChildAt(i)->GetAttribute("layer"));
        if (const XMLNode<char>* group = quests->GetChild(place.location))
            for (std::size_t i = 0; i < group->GetChildCount(); ++i)
                if (const XMLNode<char>* quest = group->GetChildAt(i); IsElement(quest)) {
                    const char* layer = quest->GetAttribute("highlight_layer");
                    if (layer == nullptr)
                        layer = quest->GetAttribute("drop_zone");
                    if (layer != nullptr)
                        targets.push_back(layer);
                }
        for (const std::string& path : targets)
            if (layers.count(path) && layers.at(path).cursor != "arrow_back")
                check(path, halfDiagonal(path) + 8.0f);
        if (place.hints == nullptr)
            continue;
        const auto hints = Load(data + "scenes/" + place.hints);
        ASSERT_TRUE(hints);
        for (std::size_t i = 0; i < hints->GetChildCount(); ++i) {
            const XMLNode<char>* entry = hints->GetChildAt(i);
            for (std::size_t j = 0; IsElement(entry) && j < entry->GetChildCount(); ++j) {
                const XMLNode<char>* spot = entry->GetChildAt(j);
                if (!IsElement(spot) || std::string(spot->GetName()) != "layer")
                    continue;
                const std::string path = spot->GetAttribute("name");
                ASSERT_TRUE(layers.count(path)) << path;
                float radius = halfDiagonal(path) + 10.0f;
                if (const char* own = spot->GetAttribute("radius"))
                    radius = std::strtof(own, nullptr);
                check(path, radius);
            }
        }
    }
    EXPECT_GE(checked, 30u);
}
