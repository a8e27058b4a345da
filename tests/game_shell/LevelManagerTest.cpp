// The game's levels: lookups by place and the resource lists of a level.
#include "engine/core/Errors.h"
#include "game/shell/LevelManager.h"
#include "support/TempUserFolder.h"
#include "tools/fonts/FontFiles.h"

#include <gtest/gtest.h>

namespace {

using TheGame::LevelIndex;

// Writes the given text as the levels file in a temporary folder and loads it at once. The base
// class is built first, so the folder is there before the file is written.
struct Levels : testsupport::TempUserFolder {
    explicit Levels(const std::string& xml)
    {
        VelkorTools::WriteWholeFile(temp.Path() + "/data/levels/levels.xml", xml);
        manager.LoadLevels();
    }
    TheGame::LevelManager manager;
};

// An index is stage, then level, both from 0. The level without a place still takes number 1, so
// "attic" is 2 and "Attic" is 3. The bonus stage repeats "attic" and has no scene to jump to.
const char* kTwoStages = "<levels>"
                         "<main start_place='attic' jump_to_scene='cellar'>"
                         "<level place='hall'><resources><a file_name='r\\a.xml'/><b file_name='r\\b.xml'/>"
                         "<c file_name='r\\c.xml'/></resources></level>"
                         "<level scene_folder='no_place'/>"
                         "<level place='attic'/>"
                         "<level place='Attic'/>"
                         "</main>"
                         "<bonus start_place='ce_pier'><level place='attic'/><level place='ce_pier'/></bonus>"
                         "</levels>";

TEST(LevelManager, FindsPlacesExactlyInStageThenLevelOrder)
{
    Levels levels(kTwoStages);
    const struct {
        const char* place;
        LevelIndex expected;
    } cases[] = {
        {"hall", {0, 0}},
        {"attic", {0, 2}}, // the earlier stage wins over the bonus chapter's "attic"
        {"Attic", {0, 3}}, // letter case makes another place
        {"ce_pier", {1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levels.manager.FindLevelByPlace(c.place), c.expected) << c.place;
        EXPECT_TRUE(levels.manager.HasPlace(c.place)) << c.place;
    }
    // A prefix, a trailing space and other letter case do not match. The empty name finds nothing
    // either, although one level has no place.
    for (const char* missing : {"", "att", "attic ", "ATTIC"}) {
        EXPECT_FALSE(levels.manager.HasPlace(missing)) << missing;
        // HasPlace answers false for these names, but the lookup throws, so a caller unsure of a
        // name should ask HasPlace first.
        try {
            levels.manager.FindLevelByPlace(missing);
            ADD_FAILURE() << "no fatal error for '" << missing << "'";
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_EQ(error.message, L"Can't find level by place name '" + VelkorEngine::ToWide(missing) + L"'!");
        }
    }
}

TEST(LevelManager, StartPlacesAndJumpScenes)
{
    Levels levels(kTwoStages);
    EXPECT_EQ(levels.manager.GetStartPlace(false), (LevelIndex{0, 2}));
    EXPECT_EQ(levels.manager.GetStartPlace(true), (LevelIndex{1, 1}));
    EXPECT_STREQ(levels.manager.GetJumpToScene(0), "cellar");
    // Stage 1 exists without the attribute and stage 7 does not exist; both give null, so callers
    // must check before using the text.
    EXPECT_EQ(levels.manager.GetJumpToScene(1), nullptr);
    EXPECT_EQ(levels.manager.GetJumpToScene(7), nullptr);

    // Without "start_place" even the bonus chapter starts at the first level
    // of the main game; a start place that names no level is fatal.
    Levels bare("<levels><main><level place='x'/></main><bonus><level place='y'/></bonus></levels>");
    EXPECT_EQ(bare.manager.GetStartPlace(true), (LevelIndex{0, 0}));
    // Loading accepts the unknown start place; the error comes when the start is asked for.
    Levels broken("<levels><main start_place='nowhere'><level place='x'/></main></levels>");
    EXPECT_THROW(broken.manager.GetStartPlace(false), VelkorEngine::FatalError);
}

TEST(LevelManager, ListsALevelsResourcesInDocumentOrder)
{
    Levels levels(kTwoStages);
    // Filled beforehand to show that the files are added at the end and the list is not cleared.
    // The elements have different names, so what counts is their file_name.
    std::vector<std::string> files{"kept"};
    levels.manager.ListLevelResources({0, 0}, files);
    EXPECT_EQ(files, (std::vector<std::string>{"kept", "r\\a.xml", "r\\b.xml", "r\\c.xml"}));
    // A level without resources, a stage past the end and a negative level all add nothing, and
    // none of them is fatal, unlike an unknown place name.
    for (LevelIndex none : {LevelIndex{0, 2}, LevelIndex{5, 0}, LevelIndex{0, -1}}) {
        std::vector<std::string> empty;
        levels.manager.ListLevelResources(none, empty);
        EXPECT_TRUE(empty.empty());
    }
}

} // namespace
