// The particle trail of a collection piece's flight to the top left: it
// emits from the start, follows the piece's centre, stops when the piece
// has faded and leaves the particle system manager with the flight.
#include "game/play/hud/ItemFlight.h"

#include "engine/core/Errors.h"
#include "engine/gui/GUIWindow.h"
#include "engine/models/Model.h"
#include "engine/models/SpriteGroup.h"
#include "engine/particles/ParticleSystem.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(CollectionPieceFlight, TrailEmitsAlongTheWayAndStopsWhenThePieceHasFaded)
{
    scenetest::SceneServices s;
    s.keeper->AddParticleSystem("gameplay/ui/inventory/item_fly", new VelkorEngine::ParticleSystem());
    s.WriteData("scenes\\room.xml", "<room><layers>" + scenetest::Box("piece", 600, 300, 40, 30) +
                                        "</layers><maps/></room>");
    auto player = s.Player("scenes\\room.xml");
    SceneTools::SceneLayer* piece = player->FindLayer("piece");
    ASSERT_NE(piece, nullptr);
    VelkorEngine::GUIWindow* target = s.gui->GetRootWindow();

    auto fly = std::make_unique<TheGame::InventoryItemFly>(s.keeper.get(), piece, target);
    VelkorEngine::ParticleSystem* trail = fly->trail;
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(s.systems.systems.Size(), 1u);
    EXPECT_TRUE(trail->IsShown());
    EXPECT_TRUE(trail->emitting);
    const VelkorEngine::Model* model = trail->GetSpriteGroup()->GetModel();
    EXPECT_TRUE(model->HasFlags(VelkorEngine::ModelFixedDepth));
    EXPECT_FLOAT_EQ(model->GetDepth(), target->depth - 0.00001f);

    // Half way the emitter sits on the piece's centre.
    fly->Update(0.5f);
    const VelkorEngine::Vector2 at = piece->GetSprite()->GetPosition();
    EXPECT_FLOAT_EQ(trail->emitterPosition.x, at.x + 20.0f);
    EXPECT_FLOAT_EQ(trail->emitterPosition.y, at.y + 15.0f);

    // Arrived, the piece fades at 2 a second and the trail keeps emitting
    // until it is gone.
    fly->Update(0.6f);
    EXPECT_EQ(fly->state, 2);
    fly->Update(0.25f);
    EXPECT_TRUE(trail->emitting);
    EXPECT_FALSE(fly->done);
    for (int i = 0; i < 10 && !fly->done; ++i)
        fly->Update(0.05f);
    EXPECT_TRUE(fly->done);
    EXPECT_FALSE(trail->emitting);

    fly.reset();
    EXPECT_EQ(s.systems.systems.Size(), 0u);
}

TEST(CollectionPieceFlight, AMoverOfALayerWithoutAPictureIsFatalAndNamesIt)
{
    scenetest::SceneServices s;
    s.WriteData("scenes\\room.xml", "<room><layers>" + scenetest::Box("piece", 600, 300, 40, 30) +
                                        "</layers><maps/></room>");
    auto player = s.Player("scenes\\room.xml");
    SceneTools::SceneLayer* piece = player->FindLayer("piece");
    ASSERT_NE(piece, nullptr);
    // A layer of that path that was never given a picture.
    SceneTools::SceneLayer bare(nullptr, "piece", nullptr, nullptr, nullptr, 0);
    piece = &bare;
    const struct {
        std::function<void()> make;
        const wchar_t* message;
    } movers[] = {
        {[&] { TheGame::InventoryItemFly(s.keeper.get(), piece, s.gui->GetRootWindow()); },
         L"Collection piece flight: layer 'piece' has no picture to fly"},
        {[&] {
             TheGame::ItemFlight(nullptr, nullptr, s.keeper.get(), nullptr, player.get(), piece,
                                 s.gui->GetRootWindow());
         },
         L"Item flight: layer 'piece' has no picture to fly"},
    };
    for (const auto& mover : movers) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(mover.message)));
        try {
            mover.make();
            ADD_FAILURE() << "no error";
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_EQ(error.message, mover.message);
        }
    }
}

} // namespace
