/*
 * Steps the barrier puzzle as a state machine: Refresh waits for four amulets, takes presses in
 * Play, animates a turn in Turning and ends in Finish, which a skip reaches through SkipSlide. Two
 * records describe the board and must agree at rest: slots names the tile in each slot, offsets
 * tells how far each tile is drawn from its home. A turn moves only offsets until its last frame,
 * when slots change and the arrangement is checked. Sounds and log messages are only queued here.
 * The saved state holds no offsets, so PlaceTilesBySlots has to follow a restore.
 */
#include "game/minigames/elements_barrier/ElementsBarrierModel.h"

#include <algorithm>
#include <cmath>

namespace TheGame::ElementsBarrier {

const char* const kSoundRotate = "sounds/mini_games/lynn_barrier_minigame/rotate";
const char* const kSoundElementComplete = "sounds/mini_games/lynn_barrier_minigame/element_complete";
const char* const kLogStarted = "ElementsBarrier Minigame started";
const char* const kLogAmulets = "All 4 amulets inserted";
const char* const kLogReset = "Reset ElementsBarrier Minigame";

const std::array<TileInfo, kTileCount> kTiles = {{
    {"air_base_1/air_01_0", "air_base_1/air_01_0/air_01", 1},
    {"air_base_2/air_02_0", "air_base_2/air_02_0/air_02", 1},
    {"earth_base_3/earth_03_0", "earth_base_3/earth_03_0/earth_03", 0},
    {"earth_base_2/earth_02_0", "earth_base_2/earth_02_0/earth_02", 0},
    {"air_base_4/air_04_0", "air_base_4/air_04_0/air_04", 1},
    {"air_base_3/air_03_0", "air_base_3/air_03_0/air_03", 1},
    {"earth_base_4/earth_04_0", "earth_base_4/earth_04_0/earth_04", 0},
    {"earth_base_1/earth_01_0", "earth_base_1/earth_01_0/earth_01", 0},
    {"fire_base_3/fire_03_0", "fire_base_3/fire_03_0/fire_03", 3},
    {"fire_base_2/fire_02_0", "fire_base_2/fire_02_0/fire_02", 3},
    {"water_base_2/water_02_0", "water_base_2/water_02_0/water_02", 2},
    {"water_base_3/water_03_0", "water_base_3/water_03_0/water_03", 2},
    {"fire_base_4/fire_04_0", "fire_base_4/fire_04_0/fire_04", 3},
    {"fire_base_1/fire_01_0", "fire_base_1/fire_01_0/fire_01", 3},
    {"water_base_1/water_01_0", "water_base_1/water_01_0/water_01", 2},
    {"water_base_4/water_04_0", "water_base_4/water_04_0/water_04", 2},
}};
// Repeats the elements of kTiles index by index, so the board with tile t in slot t is solved.
// Each element owns one 2 x 2 quarter, for example element 1 the slots 0, 1, 4 and 5, and the
// completion count relies on exactly four slots per element.
const std::array<int32_t, kTileCount> kSlotTarget = {1, 1, 0, 0, 1, 1, 0, 0, 3, 3, 2, 2, 3, 3, 2, 2};
// Must name each tile from 0 to 15 exactly once: offsets and glows are reached through it, and a
// repeated tile would leave another one without a slot.
const std::array<int32_t, kTileCount> kStartArrangement = {4, 12, 0, 10, 6, 2, 3, 14, 5, 13, 7, 15, 1, 11, 9, 8};
const std::array<const char*, kControlCount> kControlNames = {"amul_fire", "amul_water", "amul_air", "amul_earth",
                                                              "whirligig"};
// A block at b covers b, b + 1, b + 4 and b + 5, so b may not lie in the last column or row. The
// middle block 5 (slots 5, 6, 9, 10) takes one slot from each quarter and is the only one that
// passes tiles between them.
const std::array<int32_t, kControlCount> kControlBlocks = {8, 10, 0, 2, 5};
const std::array<const char*, 4> kElementGlowLayers = {"glow_earth", "glow_air", "glow_water", "glow_fire"};
const char* const kWhirligigDoneLayer = "whirligig_3";

namespace {

// At 5 per second a full fade takes 0.2 seconds. The clamp ends it at exactly 0 or 1, however long
// the frame was.
float Fade(float alpha, bool up, float dt)
{
    return std::clamp(alpha + (up ? kFadeRate : -kFadeRate) * dt, 0.0f, 1.0f);
}

} // namespace

VelkorEngine::Vector2 SlotOffset(int slot, int tile)
{
    // The home of tile t is slot t, so remainder and quotient by 4 give column and row. Tile 12 in
    // slot 1 gives (1 - 0) * 70 = 70 and (0 - 3) * 83 = -249.
    return {float(slot % 4 - tile % 4) * kColumnWidth, float(slot / 4 - tile / 4) * kRowHeight};
}

// Adds to the offsets instead of setting them, so it is right only while all tiles are at home; a
// second call would double every distance. It follows kStartArrangement and not the current slots.
void ElementsBarrierModel::ApplyStartOffsets()
{
    for (int s = 0; s < kTileCount; ++s) {
        const int t = kStartArrangement[size_t(s)];
        const VelkorEngine::Vector2 start = SlotOffset(s, t);
        offsets[size_t(t)].x += start.x;
        offsets[size_t(t)].y += start.y;
    }
}

bool ElementsBarrierModel::OffsetsAtHome() const
{
    // Squared lengths spare the root: less than one unit from home counts as there. This is
    // stricter than a solved board, where tiles of one element may have changed places.
    return std::all_of(offsets.begin(), offsets.end(),
                       [](const VelkorEngine::Vector2& o) { return o.x * o.x + o.y * o.y < 1.0f; });
}

// During the skip's slide every tile is lit, whatever slot it is still recorded in.
bool ElementsBarrierModel::GlowLit(int slot) const
{
    return kTiles[size_t(slots[size_t(slot)])].element == kSlotTarget[size_t(slot)] || phase == SkipSlide;
}

void ElementsBarrierModel::GlowFade(float dt)
{
    // The alpha belongs to the tile and not to the slot, so a glow travels with its tile. Slots
    // change only when a turn lands, so until then the old slot decides.
    for (int s = 0; s < kTileCount; ++s) {
        const int t = slots[size_t(s)];
        glowAlpha[size_t(t)] = Fade(glowAlpha[size_t(t)], GlowLit(s), dt);
    }
}

void ElementsBarrierModel::ShowLooksAtOnce()
{
    for (int s = 0; s < kTileCount; ++s)
        glowAlpha[size_t(slots[size_t(s)])] = GlowLit(s) ? 1.0f : 0.0f;
    for (ControlLooks& looks : controls) {
        looks.over = 0.0f;
        looks.held = 0.0f;
    }
}

void ElementsBarrierModel::ControlLooksStep(const ElementsInput& input)
{
    for (int c = 0; c < kControlCount; ++c) {
        const bool over = input.controlUnderCursor[size_t(c)];
        controls[size_t(c)].over = Fade(controls[size_t(c)].over, over, input.frameTime);
        // A button held down elsewhere does not count: the cursor must be over the control too.
        controls[size_t(c)].held = Fade(controls[size_t(c)].held, over && input.mouseDown, input.frameTime);
    }
}

bool ElementsBarrierModel::ElementCheck(float dt)
{
    ++elementChecks;
    whirligigDone = 0.0f;
    // Refresh has already faded the glows in this frame by the old slots; this second step goes by
    // the new ones.
    GlowFade(dt);
    if (ElementGlowsOfArrangement())
        sounds.push_back(kSoundElementComplete);
    // The exact comparison holds because these glows are set to 0 or 1 and are not faded.
    return std::all_of(elementGlow.begin(), elementGlow.end(), [](float glow) { return glow == 1.0f; });
}

bool ElementsBarrierModel::ElementGlowsOfArrangement()
{
    elementGlow.fill(0.0f);
    std::array<int, 4> counts{};
    bool anyComplete = false;
    for (int s = 0; s < kTileCount; ++s) {
        const int t = slots[size_t(s)];
        const int element = kTiles[size_t(t)].element;
        // The count rises only for a tile on a slot of its own element, so it reaches 4 only when
        // the quarter is full. Which of the four tiles stands where does not matter: tiles 5, 4, 1
        // and 0 in slots 0, 1, 4 and 5 complete element 1.
        if (element == kSlotTarget[size_t(s)] && ++counts[size_t(element)] == 4) {
            elementGlow[size_t(element)] = 1.0f;
            anyComplete = true;
        }
    }
    return anyComplete;
}

void ElementsBarrierModel::TurnStep(float dt)
{
    // A turn lasts 0.5 seconds, so twice the frame time adds up to about 1, one whole slot.
    const float d = 2.0f * dt;
    turnTime += dt;
    if (turnTime > kTurnTime) {
        turnTime = kTurnTime;
        phase = Play;
    }
    // Half a sine wave: 0 at the start, about 14.6 at 0.25 seconds and 0 again at 0.5. The offsets
    // accumulate, so only the change since the last frame is added, with its sign turned so that
    // the tiles swing outward from the block.
    const float newBow = std::sin(2.0f * float(M_PI) * turnTime) * kBowFactor;
    const float delta = bow - newBow;
    bow = newBow;
    const int b = block;
    auto move = [this](int slot, float dx, float dy) {
        VelkorEngine::Vector2& o = offsets[size_t(slots[size_t(slot)])];
        o.x += dx;
        o.y += dy;
    };
    // The tile in b goes to b + 4, that one to b + 5, that one to b + 1 and that one back to b.
    // The slot changes below must follow the same cycle.
    move(b, delta, kRowHeight * d);
    move(b + 1, -kColumnWidth * d, delta);
    move(b + 4, kColumnWidth * d, -delta);
    move(b + 5, -delta, -kRowHeight * d);
    if (phase == Play) {
        turnTime = 0.0f;
        bow = 0.0f;
        // All four tiles are read before any slot is written, or the first write would lose one.
        const int32_t t0 = slots[size_t(b)], t1 = slots[size_t(b + 1)], t4 = slots[size_t(b + 4)],
                      t5 = slots[size_t(b + 5)];
        slots[size_t(b + 4)] = t0;
        slots[size_t(b + 5)] = t4;
        slots[size_t(b + 1)] = t5;
        slots[size_t(b)] = t1;
        // The turn's steps add up to a little more or less than one slot
        // (the last frame takes its full step past the turn time, and the
        // bow's sums round), and the error would grow turn after turn: each
        // of the four tiles lands exactly on its new slot.
        for (const int s : {b, b + 1, b + 4, b + 5})
            offsets[size_t(slots[size_t(s)])] = SlotOffset(s, slots[size_t(s)]);
        if (ElementCheck(dt))
            phase = Finish;
    }
}

// One call handles one phase: a phase set here takes effect in the next frame.
bool ElementsBarrierModel::Refresh(const ElementsInput& input, bool baseCompleted)
{
    const float dt = input.frameTime;
    GlowFade(dt);
    switch (phase) {
    case WaitingForAmulets:
        if (input.normalAlpha[0] > kAmuletPresentAlpha && input.normalAlpha[1] > kAmuletPresentAlpha &&
            input.normalAlpha[2] > kAmuletPresentAlpha && input.normalAlpha[3] > kAmuletPresentAlpha) {
            logs.push_back(kLogAmulets);
            active = true;
            interactive = true;
            phase = Play;
        }
        break;
    case Play:
        ControlLooksStep(input);
        if (input.mousePressed) {
            sounds.push_back(kSoundRotate);
            // The loop does not stop at the first hit, so of several controls under the cursor the
            // last one decides. Presses are read only in Play, so no turn can begin before the
            // running one has landed.
            for (int c = 0; c < kControlCount; ++c) {
                if (input.controlUnderCursor[size_t(c)]) {
                    block = kControlBlocks[size_t(c)];
                    turnTime = 0.0f;
                    phase = Turning;
                }
            }
        }
        break;
    case Turning:
        TurnStep(dt);
        ControlLooksStep(input);
        break;
    case SkipSlide: {
        turnTime += dt;
        int home = 0;
        for (int s = 0; s < kTileCount; ++s) {
            VelkorEngine::Vector2& o = offsets[size_t(slots[size_t(s)])];
            // Each frame takes away the share 2 * dt of what is left: with dt 0.02 an offset of
            // 100 becomes 96, then 92.16. It would never reach 0 by itself, hence the snap below a
            // squared length of 2.
            o.x -= 2.0f * dt * o.x;
            o.y -= 2.0f * dt * o.y;
            if (o.x * o.x + o.y * o.y < 2.0f) {
                o = {0.0f, 0.0f};
                ++home;
            }
        }
        if (home == kTileCount || turnTime > kSkipSlideTime) {
            // The slide is cut short by time while the farthest tiles are
            // still on their way: they are put home, so that the skip always
            // shows the solved barrier.
            for (VelkorEngine::Vector2& o : offsets)
                o = {0.0f, 0.0f};
            // Every tile now stands at home: the arrangement says so too, so
            // that the glows and a reopened barrier show the solved board.
            for (int s = 0; s < kTileCount; ++s)
                slots[size_t(s)] = s;
            // The quarters are complete: their glows light, as after a
            // solution by play (without its sound).
            ElementGlowsOfArrangement();
            ++elementChecks;
            phase = Finish;
        }
        break;
    }
    case Finish: {
        // Nothing is pointed at or held on a finished barrier: the control
        // looks fade out, so that no hover stays lit after the finish, as on
        // the barrier reopened.
        ElementsInput away = input;
        away.controlUnderCursor.fill(false);
        away.mouseDown = false;
        ControlLooksStep(away);
        // The request repeats in every frame until the caller reports the base as completed.
        if (!baseCompleted) {
            whirligigDone = 1.0f;
            interactive = false;
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void ElementsBarrierModel::Complete(bool bySkip)
{
    // A skip may come in the middle of a turn: the slide starts from the offsets as they stand,
    // and turnTime becomes its clock. A completion by play needs nothing here.
    if (bySkip) {
        phase = SkipSlide;
        turnTime = 0.0f;
    }
}

void ElementsBarrierModel::SoftReset()
{
    logs.push_back(kLogReset);
    slots = kStartArrangement;
    for (int s = 0; s < kTileCount; ++s)
        offsets[size_t(slots[size_t(s)])] = SlotOffset(s, slots[size_t(s)]);
    active = false;
    phase = WaitingForAmulets;
}

bool ElementsBarrierModel::Restore(int32_t savedPhase, float savedTurnTime, int32_t savedBlock, float savedBow,
                                   const std::array<int32_t, kTileCount>& tiles)
{
    const bool knownPhase = savedPhase == WaitingForAmulets || savedPhase == Play || savedPhase == Turning ||
                            savedPhase == SkipSlide || savedPhase == Finish;
    const bool knownBlock = std::find(kControlBlocks.begin(), kControlBlocks.end(), savedBlock) != kControlBlocks.end();
    std::array<bool, kTileCount> seen{};
    for (int32_t t : tiles) {
        if (t < 0 || t >= kTileCount || seen[size_t(t)])
            return false;
        seen[size_t(t)] = true;
    }
    // The block must be one a control turns, which keeps b + 5 within the slots (at most 10 + 5 =
    // 15). A time or bow that is not finite would spread into the offsets.
    if (!knownPhase || !knownBlock || !std::isfinite(savedTurnTime) || !std::isfinite(savedBow))
        return false;
    phase = savedPhase;
    turnTime = savedTurnTime;
    block = savedBlock;
    bow = savedBow;
    slots = tiles;
    return true;
}

void ElementsBarrierModel::PlaceTilesBySlots()
{
    for (int s = 0; s < kTileCount; ++s)
        offsets[size_t(slots[size_t(s)])] = SlotOffset(s, slots[size_t(s)]);
    if (phase != Turning)
        return;
    // The four tiles of the block turning are on their way: what the turn's
    // steps have added up to by its time.
    const int b = block;
    // Halfway, at 0.25 seconds, run is 0.5 and bow about 14.6, so the tile of slot b stands at
    // (-14.6, 41.5) from its slot. The bow is negated where TurnStep adds delta, because the
    // deltas sum to -bow.
    const float run = 2.0f * turnTime;
    auto move = [this](int slot, float dx, float dy) {
        VelkorEngine::Vector2& o = offsets[size_t(slots[size_t(slot)])];
        o.x += dx;
        o.y += dy;
    };
    move(b, -bow, kRowHeight * run);
    move(b + 1, -kColumnWidth * run, -bow);
    move(b + 4, kColumnWidth * run, bow);
    move(b + 5, bow, -kRowHeight * run);
}

void ElementsBarrierModel::WriteState(MiniGameCommon::StateWriter& writer) const
{
    // ReadState takes the values in this same order; a change here needs the same change there.
    writer.WriteInt32(phase);
    writer.WriteFloat(turnTime);
    writer.WriteInt32(block);
    writer.WriteFloat(bow);
    for (int32_t tile : slots)
        writer.WriteInt32(tile);
}

void ElementsBarrierModel::ReadState(MiniGameCommon::StateReader& reader)
{
    const int32_t savedPhase = reader.ReadInt32();
    const float savedTurnTime = reader.ReadFloat();
    const int32_t savedBlock = reader.ReadInt32();
    const float savedBow = reader.ReadFloat();
    std::array<int32_t, kTileCount> tiles{};
    for (int32_t& tile : tiles)
        tile = reader.ReadInt32();
    // All twenty values are read before they are judged, and a refused set leaves the model as it
    // was when the error is thrown.
    if (!Restore(savedPhase, savedTurnTime, savedBlock, savedBow, tiles))
        throw MiniGameCommon::StateReadError();
}

} // namespace TheGame::ElementsBarrier
