/*
 * Checks how a layer's state is saved and loaded, first as bytes in a file and then as changes to
 * a live layer. Both tests start from a scene with the single layer "door", whose container
 * creates a state and fills it in a separate save call. The record test builds the expected bytes
 * by hand and then reads those same bytes back; the load test changes the layer after the save and
 * expects the saved values to return.
 */
#include "SceneTestSupport.h"

#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace scenetest;

namespace {

class LayerState : public ::testing::Test {
protected:
    LayerState()
    {
        s.WriteData("scenes\\room.xml", "<room><layers>" + Box("door", 0, 0, 10, 10) + "</layers><maps/></room>");
        player = s.Player("scenes\\room.xml");
        door = player->FindLayer("door");
    }
    std::string WriteRecord(const SceneLayerState& state)
    {
        const std::wstring path = VelkorEngine::Utf8ToWide(s.folder.Path() + "/layer.bin");
        {
            // The inner block destroys the file object before the bytes are read back below; until
            // then, written data may not have reached the disk.
            VelkorEngine::FileBinary file(path, true, 0, true);
            state.Write(file);
        }
        return s.folder.Read("layer.bin");
    }

    // Declared before the player so that it is destroyed after it, because the player is built on
    // services that live here.
    SceneServices s;
    std::unique_ptr<ScenePlayer> player;
    SceneLayer* door = nullptr;
};

TEST_F(LayerState, RecordIsWrittenFieldByField)
{
    std::unique_ptr<SceneLayerContainerState> states(player->GetLayerContainer()->CreateState());
    SceneLayerState& state = *states->layers[0];
    EXPECT_EQ(state.name, "door");
    // AdvanceClock takes a step, not a time, so the difference brings the clock to 1.5 wherever it
    // stood.
    door->AdvanceClock(1.5f - door->GetClock());
    door->SetCursor("hand");
    door->SetHeight(2);
    door->SetChildSceneState("open");
    door->GetSprite()->SetColor(0.25f, 0.5f, 0.75f, 0.5f);
    door->GetSprite()->SetPosition(Vector2{3.0f, 4.0f});
    door->GetWindow()->visible = false;
    door->GetSprite()->SetRotation(Vector2{5.0f, 6.0f}, 90.0f);
    player->GetLayerContainer()->SaveState(*states);

    std::string expected;
    auto u8 = [&](uint8_t v) { expected.push_back(char(v)); };
    auto f32 = [&](float v) {
        char b[4];
        std::memcpy(b, &v, 4);
        expected.append(b, 4);
    };
    auto text = [&](const std::string& t) {
        // The length byte counts the closing zero: "door" becomes 5, the four letters and 0. This
        // limits the helper to 254 letters.
        u8(uint8_t(t.size() + 1));
        expected += t;
        u8(0);
    };
    text("door");
    f32(1.5f);            // clock
    // The colour's fourth component is stored twice: here and again as the last of the four colour
    // floats.
    f32(0.5f);            // alpha
    u8(0);                // visible
    u8(1);                // enabled
    f32(3.0f), f32(4.0f); // position
    f32(1.0f), f32(1.0f); // scale
    text("hand");         // cursor
    f32(0.25f), f32(0.5f), f32(0.75f), f32(0.5f);
    // The explicit length is needed because the literal holds zero bytes, at the first of which
    // append would otherwise stop. The bytes are 2 as a 32-bit integer, lowest byte first.
    expected.append("\x02\0\0\0", 4); // height
    u8(0);                            // flipped
    f32(90.0f);                       // angle
    f32(5.0f), f32(6.0f);             // pivot
    text("open");                     // child-scene state
    // The animation record: the base records of the filled slots in slot
    // order, here the test's fade stand-in (0) and scene_player (7), both
    // not set up.
    expected.append("\0\0\0\0", 4);
    u8(1), u8(0), u8(0), u8(0);
    expected.append("\x07\0\0\0", 4);
    u8(1), u8(0), u8(0), u8(0);
    EXPECT_EQ(WriteRecord(state), expected);

    // Read back into a state of the same layer; another name is a file
    // error, which refuses the whole state.
    std::unique_ptr<SceneLayerContainerState> read(player->GetLayerContainer()->CreateState());
    {
        auto file = VelkorEngine::FileBinary::FromMemory(L"layer.bin", expected.data(), expected.size());
        read->layers[0]->Read(*file);
    }
    EXPECT_EQ(read->layers[0]->cursor, "hand");
    EXPECT_EQ(read->layers[0]->height, 2);
    read->layers[0]->name = "window";
    auto file = VelkorEngine::FileBinary::FromMemory(L"layer.bin", expected.data(), expected.size());
    try {
        read->layers[0]->Read(*file);
        FAIL();
    } catch (const VelkorEngine::FileError& error) {
        EXPECT_EQ(error.message, L"Can't load layer 'window' state - wrong name 'door'");
    }
}

TEST_F(LayerState, LoadRestoresTheVisibleStateIncludingAnUnflip)
{
    std::unique_ptr<SceneLayerContainerState> states(player->GetLayerContainer()->CreateState());
    player->GetLayerContainer()->SaveState(*states);
    const std::vector<float> unflipped = spritetest::QuadUVs(door->GetWindow());

    // Flipped, moved, hidden and raised since the state was taken.
    door->GetWindow()->FlipHorizontal();
    // The flip above acts on the window, so the sprite's flag is set by hand to agree with it.
    door->GetSprite()->mirroredLeftRight = true;
    ASSERT_NE(spritetest::QuadUVs(door->GetWindow()), unflipped);
    door->GetSprite()->SetPosition(Vector2{50.0f, 50.0f});
    door->GetWindow()->visible = false;
    door->GetWindow()->UpdateVisible();
    door->SetHeight(3);

    player->GetLayerContainer()->LoadState(*states);
    EXPECT_FALSE(door->GetSprite()->mirroredLeftRight);
    EXPECT_EQ(spritetest::QuadUVs(door->GetWindow()), unflipped);
    EXPECT_FLOAT_EQ(door->GetSprite()->GetPosition().x, 0.0f);
    EXPECT_TRUE(door->GetWindow()->effectiveVisible);
    EXPECT_EQ(door->GetHeight(), 0);
    EXPECT_EQ(door->GetWindow()->layer, door->Depth());

    // A saved height at either end of its range holds the depth at that end.
    const struct {
        int32_t base, height, depth;
    } extremes[] = {{100, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
                    {-100, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()},
                    {100, -30, 70}};
    // The depth is base plus height, held within the 32-bit range: 100 and -30 give 70, while 100
    // plus the largest value would overflow and stays at the largest.
    for (const auto& c : extremes) {
        SceneLayer layer(nullptr, "door", door->GetElement(), nullptr, door->GetWindow(), c.base);
        SceneLayerState state;
        state.name = "door";
        state.height = c.height;
        layer.LoadState(state);
        EXPECT_EQ(layer.Depth(), c.depth) << c.height;
    }

    // And a flipped state flips an unflipped sprite once.
    states->layers[0]->flipped = true;
    player->GetLayerContainer()->LoadState(*states);
    // The second load tells setting from toggling: a load that flipped each time would turn the
    // sprite back, and the texture coordinates would equal the unflipped ones again.
    player->GetLayerContainer()->LoadState(*states);
    EXPECT_TRUE(door->GetSprite()->mirroredLeftRight);
    EXPECT_NE(spritetest::QuadUVs(door->GetWindow()), unflipped);
}

} // namespace
