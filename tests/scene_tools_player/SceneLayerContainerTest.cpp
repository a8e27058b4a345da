/*
 * Checks the layer container alone, without a scene player: stacking order, path lookup, offset,
 * snapping, hit tests and the shape of saved state. Each test builds its layers from a short XML
 * text through Make and then inspects windows, positions or paths. Snapping is applied by Advance,
 * so tests of positions that depend on it must call Advance before reading them. Error cases go
 * through FatalOf, which turns a thrown error into its message so that failures and successes fit
 * in one table.
 */
#include "SceneTestSupport.h"

#include "engine/core/Errors.h"

#include <gtest/gtest.h>

using namespace scenetest;

namespace {

// Holds what a container points to while a test runs. The containers are locals of the tests, so
// they are destroyed before these members.
class Container : public ::testing::Test {
protected:
    // A container over the scene text, sprites made.
    std::unique_ptr<SceneLayerContainer> Make(const std::string& scene)
    {
        std::unique_ptr<XMLNodeA> parsed;
        GameTools::XMLParser parser;
        parser.ParseBuffer(scene.data(), scene.size(), L"scene.xml", parsed);
        // The container receives the tree as a bare pointer, so the fixture keeps it alive after
        // Make returns. Another call to Make releases the previous tree.
        root = std::move(parsed);
        auto container = std::make_unique<SceneLayerContainer>(nullptr, root.get(), s.keeper.get(), &variables,
                                                               s.gui->GetRootWindow());
        container->FinishLoading();
        return container;
    }
    std::wstring FatalOf(const std::string& scene)
    {
        // The try block covers parsing, loading and one frame, because some mistakes show up while
        // the layers are read and others can only appear once snapping runs. Catching the base
        // Error also takes in FatalError.
        try {
            auto container = Make(scene);
            container->Advance();
        } catch (const VelkorEngine::Error& error) {
            return error.message;
        }
        // A visible text in place of a message lets a table state that a scene must load and
        // advance without an error.
        return L"(no error)";
    }

    SceneServices s;
    SceneVariableManager variables;
    std::unique_ptr<XMLNodeA> root;
};

TEST_F(Container, DepthFollowsDocumentOrderAndExtraHeights)
{
    // A layer's number counts from its parent, and its absolute layer adds the numbers of its
    // ancestors. In the first case c has number 2 inside a, which has 1, so it lies at 3, and d
    // follows at 4. An extra_height of 3 raises c to number 5 and absolute 6, and pushes d to 7.
    struct Case {
        const char* layers;
        // The topmost layer has to come last in this list, since the overlay check compares
        // against the final entry.
        std::vector<std::pair<const char*, int>> absolute; // path, absolute layer below the layer root
        std::vector<std::pair<const char*, int>> number;   // path, layer number
    } cases[] = {
        {"<a><b/><c/></a><d/>", {{"a", 1}, {"a/b", 2}, {"a/c", 3}, {"d", 4}}, {{"a", 1}, {"a/b", 1}, {"a/c", 2}, {"d", 4}}},
        {"<a><b/><c extra_height='3'/></a><d/>", {{"a/c", 6}, {"d", 7}}, {{"a/c", 5}, {"d", 7}}},
    };
    for (const Case& c : cases) {
        auto container = Make(std::string("<s><layers>") + c.layers + "</layers></s>");
        // The root window has a depth of its own, which is subtracted so that the table can count
        // from the layers alone.
        const int base = container->GetLayerRootWindow()->GetAbsoluteLayer();
        for (const auto& [path, expected] : c.absolute)
            EXPECT_EQ(container->FindLayer("", path)->GetWindow()->GetAbsoluteLayer() - base, expected) << path;
        for (const auto& [path, expected] : c.number)
            EXPECT_EQ(container->FindLayer("", path)->GetWindow()->layer, expected) << path;
        // The overlay lies above every layer.
        EXPECT_GT(container->GetOverlayWindow()->GetAbsoluteLayer() - base, c.absolute.back().second);
    }
}

TEST_F(Container, FindLayerResolvesRelativePathsOnlyWithABase)
{
    // The names repeat on purpose: handle exists both in the door and beside it, and b exists only
    // at the top level, so a lookup starting at the wrong level finds another layer or none.
    auto container = Make("<s><layers><room><door><lock/><handle/></door><key/><handle/></room><sky/><x><y/></x>"
                          "<b/></layers></s>");
    // With a base, a plain name starts among the base's siblings, "./" starts at its children and
    // a leading slash at the top. From room/door/lock, "../key" climbs from the door's level to
    // room and finds room/key. From x, "a/../b" finds b although there is no a, so the steps
    // cancel out in the text alone; "../sky" would climb above the top and finds nothing. Without
    // a base, ".." is not resolved at all.
    struct Case {
        const char* base;
        const char* path;
        const char* found; // null: nothing
    } cases[] = {
        {"", "room/door/lock", "room/door/lock"},
        {"", "room/door/../key", nullptr},
        {"", "a/../b", nullptr},
        {"room/door", "handle", "room/handle"},
        {"room/door", "./handle", "room/door/handle"},
        {"room/door", "/sky", "sky"},
        {"room/door/lock", "../key", "room/key"},
        {"room/door", "a/../b", nullptr},
        {"x", "y", nullptr},
        {"x", "./y", "x/y"},
        {"x", "a/../b", "b"},
        {"x", "../sky", nullptr},
    };
    for (const Case& c : cases) {
        SceneLayer* layer = container->FindLayer(c.base, c.path);
        // A missing layer is turned into an empty path, so the check fails with a message instead
        // of using a null pointer.
        if (c.found)
            EXPECT_EQ(layer ? layer->GetPath() : "", c.found) << c.base << " + " << c.path;
        else
            EXPECT_EQ(layer, nullptr) << c.base << " + " << c.path;
    }
    // Results come in document order, so the handle inside the door is first and room/handle
    // second. The vector is passed again while still filled, and the second call must answer 2 for
    // its own matches: the lock and the handle under "door/", but not the door, whose path ends
    // without the slash.
    std::vector<SceneLayer*> found;
    EXPECT_EQ(container->FindLayersByName("handle", found), 2u);
    EXPECT_EQ(found[1]->GetPath(), "room/handle");
    EXPECT_EQ(container->FindLayersByPathSubstring("door/", found), 2u);
}

TEST_F(Container, OffsetMovesTheLayersButNotTheOverlay)
{
    // The box at 5, 5 ends up at 30 + 5 and 40 + 5, while the overlay stays at the origin.
    auto container = Make("<s><layers offset='30 40'>" + Box("a", 5, 5, 10, 10) + "</layers></s>");
    const Vector2 layer = VelkorEngine::GetWindowAbsolutePosition(container->FindLayer("", "a")->GetWindow());
    EXPECT_FLOAT_EQ(layer.x, 35.0f);
    EXPECT_FLOAT_EQ(layer.y, 45.0f);
    const Vector2 overlay = VelkorEngine::GetWindowAbsolutePosition(container->GetOverlayWindow());
    EXPECT_FLOAT_EQ(overlay.x, 0.0f);
    EXPECT_FLOAT_EQ(overlay.y, 0.0f);
}

TEST_F(Container, ChildrenCentreInARowAndSnapEveryFrame)
{
    // The free width is shared equally between the gaps and both ends. The visible children take
    // 10 + 20 + 30 of 100, which leaves 40 for four gaps of 10, so they start at 10, 30 and 60.
    // Each is also centred in height: (50 - 10) / 2 = 20 for a.
    auto container = Make("<s><layers>" +
                          Box("row", 0, 0, 100, 50, "children_hsnap='center'",
                              Box("a", 0, 0, 10, 10) + Box("b", 0, 0, 20, 20) + Box("hidden", 0, 0, 40, 10) +
                                  Box("c", 0, 0, 30, 30)) +
                          Box("panel", 0, 0, 200, 100, "",
                              Box("right", 0, 0, 20, 10, "hsnap='right' vsnap='top'") +
                                  Box("middle", 7, 0, 20, 10, "hsnap='center' vsnap='center'")) +
                          Box("edge", 50, 50, 10, 10, "hsnap='left_absolute' vsnap='bottom_absolute'") +
                          "</layers></s>");
    SceneLayer* hidden = container->FindLayer("", "row/hidden");
    // Disabled only after loading, so the expected row proves that Advance lays the children out
    // anew and skips this one. Counting its width of 40 would leave no gaps at all.
    hidden->GetWindow()->enabled = false;
    hidden->GetWindow()->UpdateEnabled();
    container->Advance();
    // clang-format off
    struct Case {
        // In the panel, right gives 200 - 20 = 180 and top gives 100 - 10 = 90, because y grows
        // upwards. The middle box loses its own x of 7 to the centre, (200 - 20) / 2 = 90.
        const char* path;
        float x, y;
    } cases[] = {
        {"row/a", 10, 20}, {"row/b", 30, 15}, {"row/c", 60, 10},
        {"panel/right", 180, 90}, {"panel/middle", 90, 45},
        {"edge", s.gui->GetLeft(), 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // One side has to be a std::string, as comparing two char pointers would compare
        // addresses. The edge layer snaps to the screen and not to a parent, so its absolute
        // sprite position is read.
        const Vector2 p = c.path == std::string("edge")
                              ? container->FindLayer("", c.path)->GetSprite()->GetAbsolutePosition()
                              : container->FindLayer("", c.path)->GetWindow()->position;
        EXPECT_FLOAT_EQ(p.x, c.x) << c.path;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.path;
    }
}

TEST_F(Container, SnappingErrorsNameTheLayer)
{
    // The parent p has no size, which makes its width and height zero; the mark is replaced by the
    // child under test.
    const std::string zeroParent = "<s><layers><p>%</p></layers></s>";
    auto with = [&](const std::string& inner) {
        std::string scene = zeroParent;
        return scene.replace(scene.find('%'), 1, inner);
    };
    // Against a parent of zero size, left and bottom still work, while right, center and top are
    // refused. A top-level layer cannot use the parent-relative values at all. A wrong
    // children_vsnap is reported under the name vsnap.
    struct Case {
        std::string scene;
        const wchar_t* message;
    } cases[] = {
        {"<s><layers><a hsnap='left'/></layers></s>", L"Cannot hsnap root layer 'a'!!!"},
        {"<s><layers><a vsnap='center'/></layers></s>", L"Cannot vsnap root layer 'a'!!!"},
        {with("<c hsnap='left'/>"), L"(no error)"},
        {with("<c hsnap='right'/>"), L"hsnap=\"right\" failed! Layer: 'p/c', parent layer zero width"},
        {with("<c hsnap='center'/>"), L"hsnap=\"center\" failed! Layer: 'p/c', parent layer zero width"},
        {with("<c vsnap='top'/>"), L"vsnap=\"top\" failed! Layer: 'p/c', parent layer zero height"},
        {with("<c vsnap='bottom'/>"), L"(no error)"},
        {"<s><layers><a hsnap='middle'/></layers></s>", L"Wrong value for attribute hsnap=\"middle\""},
        {"<s><layers><a children_vsnap='left'/></layers></s>", L"Wrong value for attribute vsnap=\"left\""},
        {"<s><layers><a/><a/></layers></s>", L"Duplicate layer found 'a'!"},
        {"<s/>", L"(SceneLayerContainer::LoadLayers): node 'sdoesn't have child 'layers'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FatalOf(c.scene), c.message) << c.scene;
}

TEST_F(Container, HitTestsSkipDisabledLayersAndFollowExternalSelection)
{
    // Later layers lie on top, so front covers the corner of back. The door hands its selection to
    // the handle: a point in the door's own box falls through to back, and only the handle's box
    // at 60 to 70 responds.
    auto container = Make("<s><layers>" + Box("back", 0, 0, 100, 100) +
                          Box("door", 10, 10, 20, 20, "external_selection='handle' cursor='hand'") +
                          Box("handle", 60, 60, 10, 10) + Box("front", 0, 0, 5, 5) + "</layers></s>");
    EXPECT_EQ(container->GetLayerAtPoint(Vector2{65, 65})->GetPath(), "handle");
    EXPECT_EQ(container->GetLayerAtPoint(Vector2{15, 15})->GetPath(), "back");
    container->FindLayer("", "door")->SetEnabled(false); // disables the handle's window
    EXPECT_EQ(container->GetLayerAtPoint(Vector2{65, 65})->GetPath(), "back");
    // Here the window is switched off directly and not through the layer, and the hit test must
    // still pass over it.
    container->FindLayer("", "front")->GetWindow()->enabled = false;
    container->FindLayer("", "front")->GetWindow()->UpdateEnabled();
    EXPECT_EQ(container->GetLayerAtPoint(Vector2{2, 2})->GetPath(), "back");

    EXPECT_EQ(FatalOf("<s><layers><a external_selection='nope'/></layers></s>"),
              L"Layer 'a': Cannot set selection layer with name 'nope'!");
}

TEST_F(Container, StateShapeMustMatchTheLayers)
{
    auto small = Make("<s><layers><a/></layers></s>");
    // CreateState hands over a raw pointer that the caller owns. The state is shaped for one layer
    // and is then offered to a container with two.
    std::unique_ptr<SceneLayerContainerState> state(small->CreateState());
    auto large = Make("<s><layers><a/><b/></layers></s>");
    try {
        large->SaveState(*state);
        FAIL();
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"Error saving layer container state: Number of layers in container(2) and in "
                                 L"state(1) is different! Probably wrong state object is used to save.");
    }
    // Loading makes the same comparison of counts as saving, with its own message. This part runs
    // only if the save above threw, since FAIL leaves the test.
    try {
        large->LoadState(*state);
        FAIL();
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"Error loading layer container state: Number of layers in container(2) and in "
                                 L"state(1) is different! Probably wrong state object is used to load.");
    }
}

} // namespace
