/*
 * Checks the table that turns a mini game type name into a class and its maker, and the errors
 * raised for an unknown type or a missing layer. Fatal errors are checked on both paths they take:
 * the exception that reaches the caller and the line that reaches the log. The layer look-up has a
 * second form that throws an ordinary error, and the tests keep the two apart.
 */
#include "game/minigames/common/LayerLookup.h"
#include "game/minigames/factory/MiniGamesFactory.h"

#include "engine/core/Errors.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MiniGamesFactory, TableOrderAndClasses)
{
    // The order counts as well as the content, since rows are compared by position. A new row has
    // to be entered here at the same place as in the table.
    const std::pair<const char*, const char*> expected[] = {
        {"puzzle", "PuzzleMiniGame::Gameplay"},
        {"script_stub", "ScriptStubMiniGame::Gameplay"},
        {"spiders_minigame", "Spiders::Gameplay"},
        {"university_hallway_ants_minigame", "ColonyOfAntsMinigame::Gameplay"},
        {"lynns_room_minigame", "RunesOnTheFloorMinigame::Gameplay"},
        {"second_floor_minigame", "CircuitMinigame::Gameplay"},
        {"lynn_barrier_minigame", "ElementsBarrier::Gameplay"},
        {"toms_office_drawer_minigame", "SubDrawer::Gameplay"},
        {"doors_minigame", "Spiders::Gameplay"},
        {"ce_wharf_sub_puzzle_gate", "PlatformSwitcher::Gameplay"},
        {"temple_gate", "TempleGate::Gameplay"},
        {"disjoint_path_the_way", "PortalEmitter::Gameplay"},
        {"weapon_cabinet_minigame", "WeaponCabinet::Gameplay"},
        {"color_map", "ColorMap::Gameplay"},
        {"alchemist_ritual", "AlchemistRitual::Gameplay"},
        {"tree_trunk", "TreeTrunk::Gameplay"},
        {"bonfire", "Bonfire::Gameplay"},
        {"refueller_pump_lid", "RefuellerPumpLid::Gameplay"},
        {"treasury_minigame", "TreasuryMinigame::Gameplay"},
        {"ce_puzzle_map", "GalleyMinigame::Gameplay"},
        {"ce_military_base", "MilitaryBaseDoor::Gameplay"},
    };
    auto rows = TheGame::MiniGamesFactory::Rows();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(rows[i].type, expected[i].first);
        EXPECT_STREQ(rows[i].className, expected[i].second);
        // Comparing addresses proves that the look-up returns the row inside the table. It also
        // requires unique type names, because two rows of one name could not both be found.
        EXPECT_EQ(TheGame::MiniGamesFactory::FindRow(expected[i].first), &rows[i]);
    }
    // Both names make the one class, through the same maker.
    const auto* spiders = TheGame::MiniGamesFactory::FindRow("spiders_minigame");
    const auto* doors = TheGame::MiniGamesFactory::FindRow("doors_minigame");
    EXPECT_EQ(spiders->make, doors->make);
}

TEST(MiniGamesFactory, UnknownTypesAreFatal)
{
    testsupport::LogCapture log;
    TheGame::MiniGamesFactory factory;
    QuestEngine::MiniGameCreationContext context;
    // The first three differ from the valid 'puzzle' only in case or a blank, so names must match
    // exactly, with no trimming.
    std::vector<std::string> unknown = {"Puzzle", "puzzle ", " puzzle", "", "mahjong"};
    // A row whose game is not in the build is refused the same way.
    for (const auto& row : TheGame::MiniGamesFactory::Rows())
        if (!row.make)
            unknown.push_back(row.type);
    for (const std::string& type : unknown) {
        log.Clear();
        try {
            // Create should throw, so the delete is reached only when a game was made after all,
            // and it frees that game before the failure is recorded.
            delete factory.Create(type, context);
            ADD_FAILURE() << "made '" << type << "'";
        } catch (const VelkorEngine::FatalError& error) {
            const std::wstring text = L"Unknown mini game type '" + std::wstring(type.begin(), type.end()) + L"'!";
            EXPECT_EQ(error.message, text);
            ASSERT_EQ(log.Texts(4).size(), 1u);
            // The log line wraps the exception's message in a prefix and a line break, which the
            // exception itself does not carry.
            EXPECT_EQ(log.Texts(4)[0], L"PROGRAM ABORTING: " + text + L"\n");
        }
    }
}

TEST(MiniGameLayers, MissingLayerIsFatalAndNamed)
{
    testsupport::LogCapture log;
    const std::wstring text = L"Parent scene for minigame 'lock' not contained layer 'board/tile_1'!";
    EXPECT_EQ(TheGame::MiniGameCommon::MissingLayerMessage("lock", "board/tile_1"), text);
    try {
        // A null parent is treated as one that lacks the layer. The layer comes before the game
        // here, the reverse of MissingLayerMessage.
        TheGame::MiniGameCommon::FindRequiredLayer(nullptr, "board/tile_1", "lock");
        ADD_FAILURE();
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, text);
    }
    // Building the message above logged nothing at this level; the one line comes from the failed
    // look-up.
    EXPECT_EQ(log.Texts(4).size(), 1u);
    try {
        TheGame::MiniGameCommon::FindLayerOrThrow(nullptr, "board/tile_1", "lock");
        ADD_FAILURE();
    } catch (const VelkorEngine::FatalError&) {
        // This handler stands ahead of the one for Error, so a fatal error is reported here and
        // cannot pass for the ordinary one expected below.
        ADD_FAILURE() << "not fatal";
    } catch (const VelkorEngine::Error& error) {
        EXPECT_EQ(error.message, text);
    }
}

} // namespace
