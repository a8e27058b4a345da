// The sample game's comment texts and glints files.
#include "quest_engine/comments/CommentManager.h"
#include "quest_engine/glints/GlintManager.h"
#include "quest_engine/subscreens/Subscreen.h"

#include "engine/files/FileManager.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/xml/XMLParser.h"
#include "scene_tools_player/SceneTestSupport.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace QuestEngine;

namespace {

const std::string kContent = std::string(VELKOR_TEST_SOURCE_DIR) + "/content/";

// Reads the file straight from the source tree, without a file manager, and hands the parsed tree
// to the caller; the parser gets relative only as the name of the buffer.
std::unique_ptr<XMLNodeA> ReadContent(const std::string& relative)
{
    const std::string text = testsupport::TempFolder::ReadFile(kContent + relative);
    std::unique_ptr<XMLNodeA> root;
    GameTools::XMLParser parser;
    parser.ParseBuffer(text.data(), text.size(), VelkorEngine::Utf8ToWide(relative), root);
    return root;
}

// Goes exactly two levels down, stage then level, and skips elements without a place. The result
// points into the tree behind levels, so that tree has to outlive it; nullptr when no level
// matches.
const XMLNodeA* HarbourLevel(const XMLNodeA* levels)
{
    for (const XMLNodeA* stage : levels->GetChildren())
        for (const XMLNodeA* level : stage->GetChildren())
            if (const char* place = level->GetAttribute("place"))
                if (std::string(place) == "harbour_lighthouse")
                    return level;
    return nullptr;
}

TEST(QuestSampleContent, CommentGroupsTheGameAsksForHaveComments)
{
    testsupport::LogCapture log;
    testsupport::PublishedValue<VelkorEngine::FileManager> files(VelkorEngine::Utf8ToWide(kContent), false);
    // Keep this between files and noFiles: the text tool is constructed while the file manager is
    // published, and the lookups below run after it has been withdrawn.
    GUITools::GUITextTool texts;
    testsupport::Withdrawn<VelkorEngine::FileManager> noFiles;
    CommentManager comments(&texts);
    for (const char* group :
         {"gameplay/comments/rapid_clicks", "gameplay/comments/item_misuse/default",
          "gameplay/comments/item_misuse/gear/boathouse_bench", "gameplay/comments/scenes/harbour_gulls"}) {
        // Stops the test here because GetRandomComment throws a fatal error for a group without
        // comments.
        ASSERT_TRUE(comments.HasComments(group)) << group;
        EXPECT_FALSE(comments.GetRandomComment(group).empty()) << group;
    }
    // Asked for as a text of its own, not as a group of texts below the path.
    EXPECT_TRUE(texts.HasText("gameplay/comments/scenes/harbour_arrival"));
    EXPECT_TRUE(log.Errors().empty());
}

// The harbour's glints sit on layers its items name; the boathouse's are
// built over the real close-up scene.
TEST(QuestSampleContent, GlintsFilesNameLayersOfTheirScenes)
{
    std::unique_ptr<XMLNodeA> levels = ReadContent("data/levels/levels.xml");
    const XMLNodeA* harbour = HarbourLevel(levels.get());
    ASSERT_NE(harbour, nullptr);
    ASSERT_NE(harbour->GetAttribute("glints_file"), nullptr);

    // Layer paths can stand on an item or on its direct children, so both levels are gathered
    // before any glint is compared.
    std::set<std::string> itemLayers;
    std::unique_ptr<XMLNodeA> items = ReadContent("data/scenes/harbour_lighthouse/items.xml");
    for (const XMLNodeA* item : items->GetChildren()) {
        if (const char* path = item->GetAttribute("layer_full_name"))
            itemLayers.insert(path);
        for (const XMLNodeA* key : item->GetChildren())
            if (const char* path = key->GetAttribute("layer_full_name"))
                itemLayers.insert(path);
    }
    std::unique_ptr<XMLNodeA> glints =
        ReadContent("data/scenes/harbour_lighthouse/" + std::string(harbour->GetAttribute("glints_file")));
    // An empty glints file would otherwise pass, since the loop below would check nothing.
    ASSERT_GT(glints->GetChildCount(), 0u);
    for (const XMLNodeA* glint : glints->GetChildren()) {
        ASSERT_NE(glint->GetAttribute("layer"), nullptr) << glint->GetName();
        EXPECT_EQ(itemLayers.count(glint->GetAttribute("layer")), 1u) << glint->GetName();
    }

    scenetest::SceneServices s;
    // Each name in this list gets the same plain shader; the check is about layers, not looks.
    for (const char* material :
         {"sample_plain", "gameplay/glint", "harbour/boathouse_wall", "harbour/workbench", "harbour/crank"})
        s.keeper->AddShader(material, s.shaders.GetShader(VelkorEngine::ShaderDescriptor(),
                                                          VelkorEngine::ShaderSharedStatic, true, false));
    // Copies the real files to the data paths the managers use; the source is read with forward
    // slashes, the copy is written with backslashes.
    for (const char* file : {"boathouse.xml", "boathouse_glints.xml"})
        s.WriteData(std::string("data\\scenes\\harbour_lighthouse\\") + file,
                    testsupport::TempFolder::ReadFile(kContent + "data/scenes/harbour_lighthouse/" + file));
    SceneTools::ScenePlayerCreatorBase creator{s.keeper.get(), nullptr, nullptr, nullptr};
    SceneTools::ScenePlayersGroup group{&creator, nullptr};
    SubscreenManager subscreens(harbour->GetChild("subscreens"), "data\\scenes\\", &group, s.gui->GetRootWindow());
    // The location's own scene is not part of this check: a level element
    // with an empty glints file stands for it.
    std::unique_ptr<XMLNodeA> closeUpsOnly(new XMLNodeA(*harbour));
    // Changed on a copy, because harbour points to const data of the parsed level list.
    closeUpsOnly->SetAttribute("glints_file", "", true);
    // A glint whose layer is not in the close-up scene would make this constructor throw, so
    // reaching the next line already proves the layer names.
    GlintManager manager(&group, nullptr, s.keeper.get(), GlintSettings{}, &subscreens, closeUpsOnly.get());
    ASSERT_NE(manager.FindGlintSet("boathouse"), nullptr);
    EXPECT_NE(manager.FindGlint("crank_glint"), nullptr);
    EXPECT_TRUE(s.log.Errors().empty());
}

} // namespace
