// The game cursor: the cursor set file, key selection with its fallbacks,
// the click switch of the plain pointer, and the program's cursor resources
// when custom cursors are off.
#include "game/play/cursor/GUIGameCursor.h"

#include "engine/core/Errors.h"
#include "engine/input/Controls.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

using TheGame::GUIGameCursor;
using VelkorEngine::Vector2;

namespace {

const char* const kCursors = "<cursors>"
                             "<default size='32 32' offset='-2 3'/>"
                             "<click resource_id='110' size='32,32'/>"
                             "<finger resource_id='111' size='24;40' offset='+1.5 -4'/>"
                             "<arrow_back/>"
                             "</cursors>";

struct GameCursor : ::testing::Test {
    GameCursor() { s.WriteData("data\\cursors\\cursors.xml", kCursors); }
    // One frame: input pass with MOUSE1 as given, then the cursor update.
    void Frame(bool held)
    {
        s.Pass(Vector2{100, 100}, held, false);
        cursor->Update();
    }
    scenetest::SceneServices s;
    std::unique_ptr<GUIGameCursor> cursor;
};

TEST_F(GameCursor, ReadsKindsInFileOrderWithDefaults)
{
    cursor = std::make_unique<GUIGameCursor>(s.keeper.get(), s.gui->GetRootWindow());
    struct Case {
        const char* key;
        int32_t kind, resource;
        Vector2 size, offset;
    } cases[] = {
        {"default", 0, 109, {32, 32}, {-2, 3}},
        {"click", 1, 110, {32, 32}, {0, 0}},
        {"finger", 2, 111, {24, 40}, {1.5f, -4}},
        {"arrow_back", 3, 109, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const GUIGameCursor::CursorInfo* info = cursor->GetCursorInfo(c.key);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->kind, c.kind);
        EXPECT_EQ(info->resourceId, c.resource);
        EXPECT_FLOAT_EQ(info->size.x, c.size.x);
        EXPECT_FLOAT_EQ(info->size.y, c.size.y);
        EXPECT_FLOAT_EQ(info->offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(info->offset.y, c.offset.y);
    }
    // Only the plain pointer has a window until the textures are loaded.
    EXPECT_EQ(cursor->cursors.size(), 1u);
    cursor->LoadTextures();
    EXPECT_EQ(cursor->cursors.size(), 4u);
    EXPECT_FLOAT_EQ(cursor->cursors.at(2).record->window->size.y, 40.0f);
}

TEST_F(GameCursor, KeysEmptyUnknownAndTheClickSwitch)
{
    cursor = std::make_unique<GUIGameCursor>(s.keeper.get(), s.gui->GetRootWindow());
    cursor->LoadTextures();
    cursor->SetCursor("finger");
    EXPECT_EQ(cursor->requestedKind, 2);
    cursor->SetCursor("");
    EXPECT_EQ(cursor->GetCursorName(), "default");
    EXPECT_EQ(cursor->requestedKind, 0);

    // An unknown key is kept as the name, logged on every call, and the
    // sprite stays what it was.
    s.log.Clear();
    cursor->SetCursor("lasso");
    cursor->SetCursor("lasso");
    EXPECT_EQ(cursor->GetCursorName(), "lasso");
    EXPECT_EQ(cursor->requestedKind, 0);
    EXPECT_EQ(s.log.Texts(VelkorEngine::MessageError),
              std::vector<std::wstring>(2, L"\n(GUIGameCursor::GetCursorInfo): Failed to find 'lasso' cursor!"));

    // The plain pointer shows "click" while MOUSE1 is held, and back.
    cursor->SetCursor("default");
    Frame(true);
    EXPECT_EQ(cursor->GetCursorName(), "click");
    EXPECT_EQ(cursor->requestedKind, 1);
    Frame(true);
    EXPECT_EQ(cursor->GetCursorName(), "click");
    Frame(false);
    EXPECT_EQ(cursor->GetCursorName(), "default");
    // Any other key is left alone.
    cursor->SetCursor("finger");
    Frame(true);
    EXPECT_EQ(cursor->GetCursorName(), "finger");
}

TEST_F(GameCursor, SystemCursorsUseTheKindsResource)
{
    cursor = std::make_unique<GUIGameCursor>(s.keeper.get(), s.gui->GetRootWindow());
    cursor->LoadTextures();
    cursor->customCursorsSetting = false;
    cursor->SetVisible(true);
    cursor->SetCursor("finger");
    Frame(false);
    ASSERT_FALSE(s.window.shownCursors.empty());
    EXPECT_EQ(s.window.shownCursors.back(), 111u);
}

TEST_F(GameCursor, MissingFileIsFatal)
{
    std::filesystem::remove(s.folder.Path() + "/data/cursors/cursors.xml");
    EXPECT_THROW(GUIGameCursor(s.keeper.get(), s.gui->GetRootWindow()), VelkorEngine::FatalError);
}

} // namespace
