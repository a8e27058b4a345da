#pragma once
// The games of the sample's puzzle hall solved by play through the pointer,
// as a player solves them (the moves of the hall's pointer scenarios, on the
// play area), and a fixture that plays them through the mini-game manager.
#include "minigames_saved/HallGamesThroughTheManager.h"

#include "support/GoldenImage.h"
#include "support/HallCloseUpBoards.h"

#include "scene_tools/player/SceneScriptManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace hallgames {

// A game's solution as pointer steps on the 1024 x 768 play area (y from
// the top), at sixty frames a second: "w<frames>" waits, "m<x>,<y>" moves
// the pointer, "c<x>,<y>" clicks (the pointer arrives a frame before the
// button goes down, which comes up a frame later), "p<x>,<y>" presses the
// button there and "r<x>,<y>" releases it there (a drag between them);
// "h<layer>" clicks the middle of a layer of the close-up and calls the
// scripts' handler of that click, as the game logic does for a game that
// its scripts play.
struct Play {
    const char* name;
    const char* steps;
    // How many of the play's clicks, presses and releases make one move:
    // two for a game whose piece is taken and then put, one where a click
    // is a move. The last move is the one that decides the game.
    int moveActions = 1;
};

inline void PrintTo(const Play& play, std::ostream* out)
{
    *out << play.name;
}

// The doors and the spiders stand on the same board and are solved by the
// same clicks.
inline const char* const kDoorsAndSpidersPlay =
    "w45 m662,347 w3 c662,347 w30 m557,417 w3 c557,417 w30 m452,347 w3 c452,347 w30 m552,332 w3 "
    "c552,332 w30 m662,347 w3 c662,347 w30 m557,417 w3 c557,417 w30 m452,347 w3 c452,347 w30 "
    "m797,337 w3 c797,337 w30 m557,537 w3 c557,537 w30 m317,337 w3 c317,337 w30 m662,347 w3 c662,347 "
    "w30 m557,417 w3 c557,417 w30 m452,347 w3 c452,347 w30 m552,332 w3 c552,332 w30 m662,347 w3 "
    "c662,347 w30 m557,417 w3 c557,417 w30 m452,347 w3 c452,347 w30 m797,337 w3 c797,337 w30 "
    "m557,537 w3 c557,537 w30 m317,337 w3 c317,337 w30 m662,347 w3 c662,347 w30 m557,417 w3 c557,417 "
    "w30 m452,347 w3 c452,347 w30 m552,332 w3 c552,332 w30 m662,347 w3 c662,347 w30 m557,417 w3 "
    "c557,417 w30 m452,347 w3 c452,347 w30 m797,337 w3 c797,337 w30 m557,537 w3 c557,537 w30 "
    "m317,337 w3 c317,337 w30 m662,347 w3 c662,347 w30 m557,417 w3 c557,417 w30 m452,347 w3 c452,347 "
    "w30 m552,332 w3 c552,332 w30 m662,347 w3 c662,347 w30 m557,417 w3 c557,417 w30 m452,347 w3 "
    "c452,347 w30 m797,337 w3 c797,337 w30 m557,537 w3 c557,537 w30 m317,337 w3 c317,337 w30 "
    "m662,347 w3 c662,347 w30 m557,417 w3 c557,417 w30 m452,347 w3 c452,347 w30 m552,332 w3 c552,332 "
    "w30 m662,347 w3 c662,347 w30 m557,417 w3 c557,417 w30 m452,347 w3 c452,347 w150 ";

inline const Play kPlays[] = {
    {"lighthouse_jigsaw",
     "w45 m72,566 w3 c72,566 w5 m332,308 w5 c332,308 w10 m852,106 w3 c852,106 w5 m396,308 w5 c396,308 "
     "w10 m232,576 w3 c232,576 w5 m460,308 w5 c460,308 w10 m852,621 w3 c852,621 w5 m524,308 w5 "
     "c524,308 w10 m167,571 w3 c167,571 w5 m588,308 w5 c588,308 w10 m952,566 w3 c952,566 w5 m652,308 "
     "w5 c652,308 w10 m72,496 w3 c72,496 w5 m716,308 w5 c716,308 w10 m902,511 w3 c902,511 w5 m332,372 "
     "w5 c332,372 w10 m232,496 w3 c232,496 w5 m396,372 w5 c396,372 w10 m852,456 w3 c852,456 w5 "
     "m460,372 w5 c460,372 w10 m167,406 w3 c167,406 w5 m524,372 w5 c524,372 w10 m952,401 w3 c952,401 "
     "w5 m588,372 w5 c588,372 w10 m72,316 w3 c72,316 w5 m652,372 w5 c652,372 w10 m902,346 w3 c902,346 "
     "w5 m716,372 w5 c716,372 w10 m232,316 w3 c232,316 w5 m332,436 w5 c332,436 w10 m852,291 w3 "
     "c852,291 w5 m396,436 w5 c396,436 w10 m167,226 w3 c167,226 w5 m460,436 w5 c460,436 w10 m952,236 "
     "w3 c952,236 w5 m524,436 w5 c524,436 w10 m72,156 w3 c72,156 w5 m588,436 w5 c588,436 w10 m902,181 "
     "w3 c902,181 w5 m652,436 w5 c652,436 w10 m232,136 w3 c232,136 w5 m716,436 w5 c716,436 w100 ",
     2},
    {"lighthouse_colour_map",
     "w45 c332,39 w5 c860,457 w3 c702,549 w3 c430,603 w3 c290,634 w3 c220,596 w3 c237,445 w3 c714,447 "
     "w3 c642,342 w3 c474,446 w3 c467,238 w3 c467,134 w3 c268,209 w3 c462,39 w5 c772,485 w3 c524,542 "
     "w3 c325,402 w3 c604,401 w3 c625,274 w3 c400,206 w3 c196,260 w3 c592,39 w5 c842,536 w3 c180,405 "
     "w3 c631,488 w3 c738,381 w3 c518,383 w3 c369,467 w3 c528,203 w3 c313,289 w3 c722,39 w5 c344,533 "
     "w3 c482,317 w3 c221,348 w63 ",
     4},
    {"lighthouse_alchemist_ritual",
     "w45 m440,345 w10 c440,345 w40 m383,257 w10 c383,257 w40 m397,200 w10 c397,200 w40 m340,160 w10 "
     "c340,160 w40 m270,218 w10 c270,218 w40 m327,547 w10 c327,547 w40 m738,490 w10 c738,490 w40 "
     "m681,450 w10 c681,450 w40 m653,393 w10 c653,393 w40 m596,305 w10 c596,305 w40 m525,362 w10 "
     "c525,362 w40 m582,354 w10 c582,354 w100 "},
    {"lighthouse_bonfire",
     "w45 m865,83 w5 c865,83 w5 m464,331 w5 m465,331 w5 c465,331 w20 m865,183 w5 c865,183 w5 m336,331 "
     "w5 m337,331 w5 c337,331 w20 m865,283 w5 c865,283 w5 m464,181 w5 m465,181 w5 c465,181 w20 "
     "m865,383 w5 c865,383 w5 m336,181 w5 m337,181 w5 c337,181 w20 m865,483 w5 c865,483 w5 m528,406 "
     "w5 m529,406 w5 c529,406 w20 m865,583 w5 c865,583 w5 m336,481 w5 m337,481 w5 c337,481 w170 ",
     2},
    {"lighthouse_circuit",
     "w45 c462,532 w5 c531,532 w5 c581,499 w5 c581,420 w5 c531,374 w5 c462,374 w5 c443,420 w5 "
     "c443,499 w90 c600,374 w5 c650,341 w5 c600,295 w5 c581,341 w90 "},
    {"lighthouse_ants",
     "w45 m837,501 w3 c837,501 w46 m837,389 w3 c837,389 w64 m787,271 w3 c787,271 w28 m789,321 w3 "
     "c789,321 w28 m739,327 w3 c739,327 w64 m594,327 w3 c594,327 w28 m596,277 w3 c596,277 w28 "
     "m546,271 w3 c546,271 w46 m499,221 w3 c499,221 w28 m549,215 w3 c549,215 w28 m548,165 w3 c548,165 "
     "w28 m498,159 w3 c498,159 w46 m451,209 w3 c451,209 w64 m401,327 w3 c401,327 w46 m355,277 w3 "
     "c355,277 w28 m305,271 w3 c305,271 w28 m257,271 w3 c257,271 w28 m259,221 w3 c259,221 w28 "
     "m209,215 w3 c209,215 w28 m210,265 w3 c210,265 w82 m260,439 w3 c260,439 w46 m307,489 w3 c307,489 "
     "w28 m357,495 w3 c357,495 w46 m403,545 w3 c403,545 w28 m353,551 w3 c353,551 w184 "},
    {"lighthouse_barrier",
     "w45 m290,258 w3 c290,258 w36 m734,258 w3 c734,258 w36 m734,258 w3 c734,258 w36 m734,516 w3 "
     "c734,516 w36 m509,612 w3 c509,612 w36 m734,258 w3 c734,258 w36 m290,516 w3 c290,516 w36 "
     "m509,612 w3 c509,612 w36 m509,612 w3 c509,612 w36 m734,516 w3 c734,516 w36 m290,258 w3 c290,258 "
     "w36 m509,612 w3 c509,612 w36 m734,516 w3 c734,516 w36 m290,258 w3 c290,258 w36 m509,612 w3 "
     "c509,612 w36 m509,612 w3 c509,612 w36 m290,516 w3 c290,516 w36 m290,516 w3 c290,516 w36 "
     "m734,258 w3 c734,258 w36 m509,612 w3 c509,612 w156 "},
    {"treasury_minigame",
     "w45 m452,512 w3 p452,512 w3 m507,522 w2 m562,532 w3 r562,532 w40 m672,112 w3 p672,112 w3 "
     "m682,267 w2 m692,422 w3 r692,422 w40 m452,292 w3 p452,292 w3 m572,247 w2 m692,202 w3 r692,202 "
     "w40 m672,512 w3 p672,512 w3 m617,302 w2 m562,92 w3 r562,92 w40 m452,112 w3 p452,112 w3 m442,157 "
     "w2 m432,202 w3 r432,202 w40 m672,292 w3 p672,292 w3 m552,357 w2 m432,422 w3 r432,422 w160 ",
     2},
    {"weapon_cabinet_minigame",
     "w45 c217,324 w30 c552,102 w40 c384,324 w30 c217,324 w40 c552,324 w30 c384,324 w40 c720,324 w30 "
     "c552,324 w40 c887,324 w30 c720,324 w40 c217,324 w30 c552,546 w40 c552,102 w30 c217,324 w40 "
     "c552,546 w30 c887,324 w160 ",
     2},
    {"doors_minigame", kDoorsAndSpidersPlay},
    {"hall_spiders", kDoorsAndSpidersPlay},
    {"toms_office_drawer_minigame",
     "w45 c345,316 w60 c590,446 w60 c345,316 w60 c630,216 w60 c345,316 w60 c590,516 w60 c630,216 w60 "
     "c345,316 w60 c590,516 w150 "},
    {"tree_trunk",
     "w45 m400,330 w3 c400,330 w40 m400,330 w3 c400,330 w40 m400,330 w3 c400,330 w40 m400,330 w3 "
     "c400,330 w40 m520,330 w3 c520,330 w40 m520,330 w3 c520,330 w40 m640,330 w3 c640,330 w40 "
     "m640,330 w3 c640,330 w40 m640,330 w3 c640,330 w40 m640,330 w3 c640,330 w40 m640,330 w3 c640,330 "
     "w160 "},
    {"lighthouse_lamp", "w45 hlamp w90"},
    {"lighthouse_galley",
     "w45 c514,546 w10 c664,466 w90 m179,466 w3 c179,466 w10 m514,546 w3 c514,546 w90 m179,207 w3 "
     "c179,207 w10 m179,466 w3 c179,466 w90 m514,127 w3 c514,127 w10 m179,207 w3 c179,207 w90 "
     "m722,336 w3 c722,336 w10 m514,127 w3 c514,127 w90 m664,466 w3 c664,466 w10 m722,336 w3 c722,336 "
     "w210 ",
     2},
    {"lighthouse_base_door",
     "w45 c692,444 w10 c332,204 w40 c452,564 w10 c452,204 w40 c692,204 w10 c572,204 w40 c692,324 w10 "
     "c692,204 w40 c692,324 w10 c332,324 w40 c692,444 w10 c452,324 w40 c332,444 w10 c572,324 w40 "
     "c332,444 w10 c692,324 w40 c692,564 w10 c332,444 w40 c572,444 w10 c452,444 w40 c692,444 w10 "
     "c572,444 w40 c572,564 w10 c692,444 w40 c692,564 w10 c332,564 w40 c572,564 w10 c452,564 w40 "
     "c692,564 w10 c572,564 w100 ",
     2},
    {"lighthouse_platform_switcher",
     "w45 m399,370 w5 c399,370 w20 m445,370 w5 c445,370 w20 m491,370 w5 c491,370 w20 m537,370 w5 "
     "c537,370 w20 m583,370 w5 c583,370 w20 m629,370 w5 c629,370 w20 m675,370 w5 c675,370 w140 "},
    {"lighthouse_portal_emitter",
     "w45 m327,549 w3 c327,549 w5 m382,549 w3 m437,549 w3 m492,549 w3 m547,549 w3 c547,549 w20 "
     "m327,421 w3 c327,421 w5 m327,357 w3 m327,293 w3 m382,293 w3 m437,293 w3 m492,293 w3 c492,293 "
     "w20 m657,485 w3 c657,485 w5 m657,421 w3 m657,357 w3 m657,293 w3 m657,229 w3 m657,165 w3 "
     "c657,165 w140 ",
     2},
    {"lighthouse_pump_lid",
     "w45 c787,375 w90 c727,435 w120 "},
    {"lighthouse_runes",
     "w45 m890,173 w3 c890,173 w10 m180,108 w3 c180,108 w8 m180,268 w3 c180,268 w8 m278,236 w3 "
     "c278,236 w8 m327,332 w3 c327,332 w8 m363,468 w3 c363,468 w8 m473,588 w3 c473,588 w8 m620,588 w3 "
     "c620,588 w68 m890,343 w3 c890,343 w10 m473,108 w3 c473,108 w8 m620,108 w3 c620,108 w8 m571,300 "
     "w3 c571,300 w8 m620,428 w3 c620,428 w8 m522,460 w3 c522,460 w8 m473,588 w3 c473,588 w8 m327,588 "
     "w3 c327,588 w68 m890,513 w3 c890,513 w10 m620,268 w3 c620,268 w8 m620,108 w3 c620,108 w8 "
     "m437,228 w3 c437,228 w8 m327,332 w3 c327,332 w8 m229,396 w3 c229,396 w8 m180,588 w3 c180,588 w8 "
     "m180,428 w3 c180,428 w188 ",
     8},
    {"lighthouse_temple_gate",
     "w45 m300,154 w3 c300,154 w5 m400,274 w3 c400,274 w40 m500,154 w3 c500,154 w5 m600,274 w3 "
     "c600,274 w40 m500,634 w3 c500,634 w5 m400,514 w3 c400,514 w40 m700,634 w3 c700,634 w5 m600,514 "
     "w3 c600,514 w40 m600,514 w3 c600,514 w5 m500,634 w3 c500,634 w40 m400,274 w3 c400,274 w5 "
     "m500,394 w3 c500,394 w40 m600,274 w3 c600,274 w5 m700,394 w3 c700,394 w40 m700,154 w3 c700,154 "
     "w5 m600,274 w3 c600,274 w40 m400,514 w3 c400,514 w5 m300,394 w3 c300,394 w40 m500,634 w3 "
     "c500,634 w5 m400,514 w3 c400,514 w40 m500,394 w3 c500,394 w5 m600,514 w3 c600,514 w40 m600,514 "
     "w3 c600,514 w5 m700,634 w3 c700,634 w40 m700,394 w3 c700,394 w5 m600,514 w3 c600,514 w40 "
     "m600,274 w3 c600,274 w5 m700,394 w3 c700,394 w40 m300,394 w3 c300,394 w5 m400,274 w3 c400,274 "
     "w40 m400,274 w3 c400,274 w5 m300,154 w3 c300,154 w40 m400,514 w3 c400,514 w5 m300,394 w3 "
     "c300,394 w40 m300,394 w3 c300,394 w5 m400,274 w3 c400,274 w40 m400,274 w3 c400,274 w5 m500,154 "
     "w3 c500,154 w40 m300,634 w3 c300,634 w5 m400,514 w3 c400,514 w40 m400,514 w3 c400,514 w5 "
     "m300,394 w3 c300,394 w40 m300,394 w3 c300,394 w5 m400,274 w3 c400,274 w40 m600,514 w3 c600,514 "
     "w5 m500,634 w3 c500,634 w40 m700,394 w3 c700,394 w5 m600,514 w3 c600,514 w40 m400,274 w3 "
     "c400,274 w5 m600,274 w3 c600,274 w40 m600,274 w3 c600,274 w5 m700,154 w3 c700,154 w40 m500,634 "
     "w3 c500,634 w5 m400,514 w3 c400,514 w40 m400,514 w3 c400,514 w5 m300,634 w3 c300,634 w40 "
     "m600,514 w3 c600,514 w5 m500,634 w3 c500,634 w160 ",
     2},
    {"clock_lock", "w45 hkey w60"},
};

class PlayingHallGames : public DrawnHallGamesStack, public testing::WithParamInterface<Play> {
protected:
    const char* GameName() const override { return GetParam().name; }

    // Every step's frame is drawn and checked for pictures off the board.
    void AfterStep(const std::string& step) override { ExpectOnBoard("after the step " + step); }

    // The game opened and solved by its play; its ending played out with
    // the pointer away. With `watchBoard`, every step's frame is drawn and
    // checked for pictures off the board (ExpectOnBoard).
    void SolveByPlay(const Play& play, bool watchBoard = true)
    {
        ASSERT_NO_FATAL_FAILURE(NewRun(play.name));
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr);
        const hallgames::HallGame hall = hallgames::Find(*levels, play.name);
        const hallgames::CloseUpBoard* entry = hallgames::FindBoard(play.name);
        ASSERT_NE(entry, nullptr) << play.name;
        board.clear();
        offBoard.clear();
        if (watchBoard)
            board =
                hallgames::BoardAreas(DataRoot() + "/data/scenes/" + hall.sceneFolder + "/" + hall.sceneFile, *entry);
        opening = DrawFrame();
        timers->frameTime = 1.0f / 60.0f;
        ASSERT_TRUE(Perform(play.steps));
        PointerOff();
        for (int i = 0; i < 600 && !game->IsCompleted(); ++i)
            Step(1);
        ASSERT_TRUE(game->IsCompleted()) << "the play does not solve the game";
        ASSERT_FALSE(game->WasCompletedBySkip());
        EXPECT_EQ(variables.GetVariable("_complete_mini_game-" + std::string(play.name)), "1");
        timers->frameTime = 0.1f;
        for (int i = 0; i < hallgames::kSettleFrames; i += 10) {
            Step(10);
            ExpectOnBoard("in the ending");
        }
    }

    // Off the game's board, the frame shows what the close-up showed as it
    // opened (a pixel whose middle lies within a pixel's width of the board
    // counts as on it). Only the first stray frame is reported.
    void ExpectOnBoard(const std::string& when)
    {
        if (board.empty() || strayReported)
            return;
        // Drawn as the frames run: the sprites' own update is the step's.
        const goldenimage::Picture frame = DrawFrame();
        const double unit = 1024.0 / frame.width;
        const std::size_t pixels = std::size_t(frame.width) * frame.height;
        ASSERT_EQ(opening.rgba.size(), pixels * 4) << when << ": the frame's size differs from the opening's";
        ASSERT_EQ(frame.rgba.size(), pixels * 4) << when;
        if (offBoardWidth != frame.width || offBoard.size() != pixels)
            MarkOffBoard(frame.width, frame.height);
        // Every pixel is compared, and only a changed one is looked up in
        // the marks of the board, which hold for every frame of the game.
        const uint8_t* const drawn = frame.rgba.data();
        const uint8_t* const opened = opening.rgba.data();
        const uint8_t* const off = offBoard.data();
        std::size_t count = 0, first = 0;
        for (std::size_t i = 0; i < pixels; ++i) {
            const uint8_t* a = drawn + i * 4;
            const uint8_t* b = opened + i * 4;
            const bool differs =
                std::abs(int(a[0]) - int(b[0])) > 3 || std::abs(int(a[1]) - int(b[1])) > 3 || std::abs(int(a[2]) - int(b[2])) > 3;
            if (!differs || off[i] == 0)
                continue;
            if (count++ == 0)
                first = i;
        }
        if (count == 0)
            return;
        strayReported = true;
        const double firstX = (double(first % frame.width) + 0.5) * unit;
        const double firstY = 768.0 - (double(first / frame.width) + 0.5) * unit;
        ADD_FAILURE() << when << ": " << count << " pixels drawn off the board, the first at (" << firstX << ", "
                      << firstY << ")";
        ExpectSamePicture(opening, frame, "off the board " + when);
    }
    // Marks, for frames of the size given, the pixels whose middle lies more
    // than a pixel's width off every area of the board.
    void MarkOffBoard(uint32_t width, uint32_t height)
    {
        const double unit = 1024.0 / width;
        offBoardWidth = width;
        offBoard.assign(std::size_t(width) * height, 0);
        for (uint32_t row = 0; row < height; ++row)
            for (uint32_t x = 0; x < width; ++x) {
                const double ax = (x + 0.5) * unit, ay = 768.0 - (row + 0.5) * unit;
                const bool on = std::any_of(board.begin(), board.end(), [&](const hallgames::Area& a) {
                    return ax >= a.left - unit && ax <= a.right + unit && ay >= a.bottom - unit && ay <= a.top + unit;
                });
                offBoard[std::size_t(row) * width + x] = on ? 0 : 1;
            }
    }

    // The game's board, and the close-up as it opened.
    std::vector<hallgames::Area> board;
    goldenimage::Picture opening;
    // Which pixels of a frame of `offBoardWidth` lie off the board (1) or on
    // it (0), row after row from the top: made for the board above.
    std::vector<uint8_t> offBoard;
    uint32_t offBoardWidth = 0;
    bool strayReported = false;
};

} // namespace hallgames
