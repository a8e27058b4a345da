/*
 * Checks the saved form of a mahjong board: known values are saved and compared byte for byte,
 * loaded back, and then the same bytes are cut short or given huge counts. The fixture supplies a
 * temporary folder, a published file manager on that folder and a log capture for counting
 * messages.
 */
#include "game/minigames/mahjong/MahjongState.h"

#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

struct MahjongStateFile : ::testing::Test {
    std::wstring Path(const std::string& name) const { return VelkorEngine::Utf8ToWide(folder.File(name)); }

    testsupport::LogCapture log;
    testsupport::TempFolder folder;
    // Declared after folder because its initialiser calls folder.Path(), and members are built in
    // declaration order.
    testsupport::PublishedValue<VelkorEngine::FileManager> files{VelkorEngine::Utf8ToWide(folder.Path()), false};
};

TEST_F(MahjongStateFile, LayoutOfTheFileAndRoundTrip)
{
    TheGame::MahjongState state;
    state.snapshot.tiles = {{1, 2, 3, 4, -5}};
    state.snapshot.tray = {7};
    state.snapshot.state = 2;
    state.Save(Path("play/ho_alternative_state_mahjong.hst"));
    // The length is passed because the text holds zero bytes, at which it would otherwise end: 4 +
    // 5 * 4 + 4 + 4 + 4 = 36. Values are little-endian, so -5 is FB FF FF FF.
    const std::string expected("\1\0\0\0"                                         // one record
                               "\1\0\0\0\2\0\0\0\3\0\0\0\4\0\0\0\xFB\xFF\xFF\xFF" // layer, block, type, x, y
                               "\1\0\0\0\7\0\0\0"                                 // one tray type
                               "\2\0\0\0",                                        // state
                               36);
    EXPECT_EQ(folder.Read("play/ho_alternative_state_mahjong.hst"), expected);

    TheGame::MahjongState loaded;
    loaded.Load(Path("play/ho_alternative_state_mahjong.hst"));
    EXPECT_TRUE(loaded.complete);
    EXPECT_EQ(loaded.snapshot.tiles, state.snapshot.tiles);
    EXPECT_EQ(loaded.snapshot.tray, state.snapshot.tray);
    EXPECT_EQ(loaded.snapshot.state, 2);

    // Every shorter file, and counts beyond the file, are incomplete states:
    // logged as normal messages, never raised, nothing sized by the count.
    std::vector<std::string> damaged;
    for (std::size_t size = 0; size < expected.size(); ++size)
        damaged.push_back(expected.substr(0, size));
    damaged.push_back(std::string("\xFF\xFF\xFF\xFF", 4) + expected.substr(4));
    // Byte 24 is the tray count, after the 4-byte tile count and one 20-byte tile.
    damaged.push_back(expected.substr(0, 24) + std::string("\xFF\xFF\xFF\x3F", 4) + expected.substr(28));
    for (const std::string& bytes : damaged) {
        folder.Write("bad.hst", bytes);
        files.ForgetFolderCache();
        log.Clear();
        TheGame::MahjongState state2;
        state2.Load(Path("bad.hst"));
        EXPECT_FALSE(state2.complete) << bytes.size();
        EXPECT_EQ(log.Texts(0).size(), 1u) << bytes.size();
    }
    TheGame::MahjongState missing;
    missing.Load(Path("none.hst"));
    EXPECT_FALSE(missing.complete);
}

} // namespace
