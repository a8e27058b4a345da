/*
 * Runs the scene loader over small XML scenes held in memory and checks the merged tree it
 * returns, the child scenes it reports and the text of its fatal errors. A test fills the
 * fixture's map of path to text, then calls Section to load a scene and print one section as a
 * single line, or FatalOf to load it and take the error message. Both go through Load, which makes
 * a new loader per call, while texts written earlier in a test stay in the map for later loads.
 * The child scene list belongs to the last load that succeeded, so it is read straight after the
 * load it describes.
 */
#include "scene_tools/loader/SceneLoader.h"

#include "engine/core/Errors.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace SceneTools;

namespace {

// The element with its attributes (in order) and children, as one line:
// name{a=1,b=2}[text](child child ...).
std::string Dump(const XMLNodeA* node)
{
    std::string out = node->GetName();
    // Attributes in name order: look-ups sort the list in place.
    std::map<std::string, std::string> attributes;
    for (std::size_t i = 0; i < node->GetAttributeCount(); ++i)
        attributes[node->GetAttributeName(i)] = node->GetAttributeValue(i);
    if (!attributes.empty()) {
        out += "{";
        // The last character written decides the separator: nothing right after the opening brace,
        // a comma otherwise.
        for (const auto& [name, value] : attributes)
            out += (out.back() == '{' ? "" : ",") + name + "=" + value;
        out += "}";
    }
    // A missing text and an empty one both print nothing, so the expected strings do not tell them
    // apart.
    if (node->GetText() && *node->GetText())
        out += std::string("[") + node->GetText() + "]";
    // The printed children are gathered before any parenthesis is written, so a node whose
    // children are all something other than elements gets no empty pair.
    std::vector<std::string> children;
    for (const XMLNodeA* child : node->GetChildren())
        if (IsElement(child))
            children.push_back(Dump(child));
    if (!children.empty()) {
        out += "(";
        for (std::size_t i = 0; i < children.size(); ++i)
            out += (i > 0 ? " " : "") + children[i];
        out += ")";
    }
    return out;
}

class Loader : public ::testing::Test {
protected:
    // If the loader throws, `children` is not touched and still holds the result of the load
    // before.
    std::unique_ptr<XMLNodeA> Load(const std::string& path = "scenes\\room.xml")
    {
        SceneLoader loader(files);
        auto root = loader.Load(path);
        children = loader.GetChildScenes();
        return root;
    }
    // Gives "" when the root has no such section. A fatal error of the load is not caught here and
    // fails the test that called.
    std::string Section(const std::string& name, const std::string& path = "scenes\\room.xml")
    {
        auto root = Load(path);
        const XMLNodeA* section = root->GetChild(name.c_str());
        return section ? Dump(section) : "";
    }
    // A load that succeeds gives a readable text instead of an empty one, so a failed comparison
    // shows that no error came.
    std::wstring FatalOf(const std::string& path = "scenes\\room.xml")
    {
        try {
            Load(path);
        } catch (const VelkorEngine::FatalError& error) {
            return error.message;
        }
        return L"(no error)";
    }

    testsupport::LogCapture log;
    SceneMemoryFileSource files;
    // Pairs of layer path and scene file, for example "B" and "scenes\\door.xml".
    std::vector<std::pair<std::string, std::string>> children;
};

// The section's own children come first, then those of a, then those of b. Blanks around an alias
// are dropped for the look-up, while the attribute itself keeps its text as written.
TEST_F(Loader, SectionIncludesAppendEachAliasInOrder)
{
    files.files["scenes\\inc.xml"] = "<l><a file_name='parts\\a.xml'/><b file_name='parts\\b.xml'/></l>";
    files.files["scenes\\parts\\a.xml"] = "<a><maps><m1/><m2/></maps></a>";
    files.files["scenes\\parts\\b.xml"] = "<b><maps><m3/></maps></b>";
    files.files["scenes\\room.xml"] =
        "<room include='inc.xml'><layers/><maps include=' a; b '><own/></maps></room>";
    EXPECT_EQ(Section("maps"), "maps{include= a; b }(own m1 m2 m3)");

    // An empty name between two separators is not skipped: it is looked up as the alias '' and
    // ends the load.
    files.files["scenes\\room.xml"] = "<room include='inc.xml'><layers/><maps include='a;;b'/></room>";
    EXPECT_EQ(FatalOf(), L"Can't find include scene with alias ''!");
}

// A template is named as alias:layer. After the merge the attribute stays on the target with an
// empty value, which is why the expected lines show "template=".
TEST_F(Loader, TemplatesMergeWithTheTargetWinning)
{
    files.files["scenes\\inc.xml"] = "<l><lib file_name='lib.xml'/><mid file_name='mid.xml'/></l>";
    // The section element carries an attribute of its own, so that the case with an empty layer
    // name can show it arriving on the target.
    files.files["scenes\\lib.xml"] =
        "<lib><layers kind='section'><box size='10 10' color='1 0 0 1'>1 2 3<frame a='x'/><tip b='y'/></box>"
        "</layers></lib>";
    // This scene has an include list itself and its layer is built from lib:box, so using
    // mid:fancy needs the inner template resolved first.
    files.files["scenes\\mid.xml"] = "<mid include='inc.xml'><layers><fancy template='lib:box' alpha='0.5'/>"
                                     "</layers></mid>";
    struct Case {
        const char* layer;
        const char* expected;
    } cases[] = {
        // Own attribute and text win; a child in both merges; others append.
        {"<door template='lib:box' color='0 1 0 1'>9 9<frame c='z'/></door>",
         "door{color=0 1 0 1,size=10 10,template=}[9 9](frame{a=x,c=z} tip{b=y})"},
        // Without its own text the target takes the template's.
        {"<door template='lib:box'/>", "door{color=1 0 0 1,size=10 10,template=}[1 2 3](frame{a=x} tip{b=y})"},
        // An empty name merges the whole section element.
        {"<door template='lib:'/>", "door{kind=section,template=}(box{color=1 0 0 1,size=10 10}[1 2 3](frame{a=x} "
                                    "tip{b=y}))"},
        // A chain across three scenes resolves fully.
        {"<door template='mid:fancy'/>",
         "door{alpha=0.5,color=1 0 0 1,size=10 10,template=}[1 2 3](frame{a=x} tip{b=y})"},
    };
    for (const Case& c : cases) {
        files.files["scenes\\room.xml"] =
            std::string("<room include='inc.xml'><layers>") + c.layer + "</layers><maps/></room>";
        EXPECT_EQ(Section("layers"), std::string("layers(") + c.expected + ")") << c.layer;
    }

    // Without a colon the value is refused as malformed; with a known alias but an unknown layer
    // the error names the path and the scene.
    files.files["scenes\\room.xml"] = "<room include='inc.xml'><layers><door template='lib'/></layers></room>";
    EXPECT_EQ(FatalOf(), L"Wrong template attribute value 'lib' in node 'door'");
    files.files["scenes\\room.xml"] = "<room include='inc.xml'><layers><door template='lib:nope'/></layers></room>";
    EXPECT_EQ(FatalOf(), L"Can't find src template node by path: 'nope' in scene 'lib'!");
}

// The depth of a child scene is its layer count plus its extra heights: door has 3 layers and 2
// extra, so 5. The sibling after the scene-player layer takes it on top of its own value, here 1 +
// 5 = 6.
TEST_F(Loader, ExtraHeightsReserveTheChildScenesDepth)
{
    files.files["scenes\\inc.xml"] = "<l><door file_name='door.xml'/></l>";
    files.files["scenes\\door.xml"] = "<door><layers><x/><y extra_height='2'/><z/></layers></door>";
    files.files["scenes\\room.xml"] =
        "<room include='inc.xml'><layers><A/><B scene_player='door'/><C extra_height='1'/></layers></room>";
    EXPECT_EQ(Section("layers"), "layers(A B{scene_player=} C{extra_height=6})");
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], (std::pair<std::string, std::string>{"B", "scenes\\door.xml"}));

    // Without a next sibling the reserve goes to an extra element named after
    // the first layer; a nested scene-player layer reports its full path.
    files.files["scenes\\room.xml"] =
        "<room include='inc.xml'><layers><A/><B><inner scene_player='door'/></B></layers></room>";
    EXPECT_EQ(Section("layers"),
              "layers(A B(inner{scene_player=}) __engine_extra_height_layer_A{extra_height=5})");
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].first, "B/inner");
}

// hall lists h and gate, and gate's door of 2 layers adds an extra element with height 2. That
// makes 3 elements plus 2, the 5 that q receives.
TEST_F(Loader, ChildScenesOfIncludedScenesAreCountedButNotReported)
{
    files.files["scenes\\inc.xml"] = "<l><door file_name='door.xml'/><hall file_name='hall.xml'/></l>";
    files.files["scenes\\door.xml"] = "<door><layers><x/><y/></layers></door>";
    files.files["scenes\\hall.xml"] =
        "<hall include='inc.xml'><layers><h/><gate scene_player='door'/></layers></hall>";
    // Through a scene-player layer: hall's own child scene is counted.
    files.files["scenes\\room.xml"] = "<room include='inc.xml'><layers><p scene_player='hall'/><q/></layers></room>";
    EXPECT_EQ(Section("layers"), "layers(p{scene_player=} q{extra_height=5})");
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].second, "scenes\\hall.xml");
    // Through a section include: the copies come rewritten and report nothing.
    files.files["scenes\\room.xml"] = "<room include='inc.xml'><layers include='hall'><r/></layers></room>";
    // The copied gate has its scene_player already emptied, and the extra element made for hall is
    // copied along with it.
    EXPECT_EQ(Section("layers"),
              "layers{include=hall}(r h gate{scene_player=} __engine_extra_height_layer_h{extra_height=2})");
    EXPECT_TRUE(children.empty());
}

// The room names only a.xml, yet its alias y resolves: the list of the included scene x joins the
// same library. The alias x turns up twice on the way with the same file, which is accepted.
TEST_F(Loader, IncludeListsAcceptRepeatsOfTheSameFileOnly)
{
    files.files["scenes\\room.xml"] =
        "<room include='a.xml'><layers include='x'/><maps include='y'/></room>";
    files.files["scenes\\a.xml"] = "<l><x file_name='x.xml'/></l>";
    files.files["scenes\\x.xml"] = "<x include='b.xml'><layers><one/></layers></x>";
    files.files["scenes\\b.xml"] = "<l><x file_name='x.xml'/><y file_name='y.xml'/></l>";
    files.files["scenes\\y.xml"] = "<y><maps><m/></maps></y>";
    EXPECT_EQ(Section("layers"), "layers{include=x}(one)");

    // The clash of file names is reported although other.xml does not exist in the map.
    files.files["scenes\\b.xml"] = "<l><x file_name='other.xml'/></l>";
    EXPECT_EQ(FatalOf(), L"Trying to add different include file to library with the same alias 'x' !");
}

TEST_F(Loader, ContentErrorsNameTheSceneAndNeverCrash)
{
    // A scene file without any element is no error while it is merely listed; the error comes when
    // a layer or section uses its alias.
    files.files["scenes\\inc.xml"] = "<l><empty file_name='empty.xml'/><bare file_name='bare.xml'/></l>";
    files.files["scenes\\empty.xml"] = "";
    files.files["scenes\\bare.xml"] = "<bare/>";
    struct Case {
        const char* scene;
        const wchar_t* message;
    } cases[] = {
        {"", L"Loading scene 'scenes\\room.xml': The scene file holds no element!"},
        {"<room include='inc.xml'><layers include='empty'/></room>",
         L"Loading scene 'scenes\\room.xml': Cannot find include scene with alias 'empty'!"},
        {"<room include='inc.xml'><layers><a scene_player='empty'/></layers></room>",
         L"Loading scene 'scenes\\room.xml': Cannot find include scene_player with alias 'empty'!"},
        {"<room include='inc.xml'><layers include='nope'/></room>", L"Can't find include scene with alias 'nope'!"},
        {"<room include='missing.xml'/>", L"Failed to open 'scenes\\missing.xml' file"},
    };
    for (const Case& c : cases) {
        files.files["scenes\\room.xml"] = c.scene;
        EXPECT_EQ(FatalOf(), c.message) << c.scene;
        EXPECT_FALSE(log.Texts(VelkorEngine::MessageFatal).empty());
    }
    // An include without the section gives nothing and is no error.
    files.files["scenes\\room.xml"] = "<room include='inc.xml'><layers include='bare'><own/></layers></room>";
    EXPECT_EQ(Section("layers"), "layers{include=bare}(own)");

    // Nesting past any sensible depth stops the load instead of the stack.
    std::string deep = "<room><layers>";
    // The tags are closed properly, so the depth is the only thing wrong with this text.
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    for (int i = 0; i < 5000; ++i)
        deep += "</a>";
    files.files["scenes\\room.xml"] = deep + "</layers></room>";
    EXPECT_EQ(FatalOf(), L"Loading scene 'scenes\\room.xml': Elements are nested too deeply!");
}

} // namespace
