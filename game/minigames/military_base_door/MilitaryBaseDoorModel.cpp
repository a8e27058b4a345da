/*
 * Runs the tile swapping as a small state machine stepped once per frame. The place of a tile is
 * the logical state and changes at once; its picture position and alpha catch up in Animate
 * through a swap fade or, when all tiles are placed anew, an arrangement fade. Each frame goes
 * through Hover, Click and Animate in that order, and the caller reads the resulting positions and
 * alphas from the public fields.
 */
#include "game/minigames/military_base_door/MilitaryBaseDoorModel.h"

#include <algorithm>

namespace TheGame::MilitaryBaseDoor {

const std::array<int32_t, kTileCount> kStartArrangement = {11, 13, 3, 7, 2, 0, 8, 6, 15, 10, 5, 14, 4, 9, 12, 1};

namespace {

// The clamp makes fades end on exactly 0 or 1, which the end tests in Animate rely on.
float Fade(float alpha, float delta) { return std::clamp(alpha + delta, 0.0f, 1.0f); }

} // namespace

MilitaryBaseDoorModel::MilitaryBaseDoorModel(const std::array<Vec2, kTileCount>& placeList, Vec2 glow, Vec2 tile)
    : places(placeList), glowSize(glow), tileSize(tile)
{
    for (int i = 0; i < kTileCount; ++i) {
        tiles[i].home = i;
        tiles[i].place = i;
    }
    SoftReset();
}

// Changes only the places. With arrange at -1 the pictures fade out where they are and are moved
// once they are invisible.
void MilitaryBaseDoorModel::SoftReset()
{
    for (int i = 0; i < kTileCount; ++i)
        tiles[i].place = kStartArrangement[i];
    StopSwap();
    arrange = -1;
}

void MilitaryBaseDoorModel::PlaceAtOnce()
{
    StopSwap();
    arrange = 0;
    selected = -1;
    for (auto& tile : tiles) {
        tile.picturePosition = tile.inducedPosition = places[tile.place];
        tile.pictureAlpha = 1.0f;
        tile.inducedAlpha = 0.0f;
        tile.glowDirection = 0;
    }
    glowAlpha = 0.0f;
}

void MilitaryBaseDoorModel::SkipToSolved()
{
    for (auto& tile : tiles)
        tile.place = tile.home;
    StopSwap();
    arrange = -1;
}

// A swap still fading when every tile is placed anew would exchange two
// pictures after the arrangement had put them on their places; the
// arrangement fade takes over the swapped tiles instead.
void MilitaryBaseDoorModel::StopSwap()
{
    swapA = swapB = -1;
    swapFadingOut = false;
}

// Checks the whole list before the first write, so a refusal leaves the model as it was. Sixteen
// values in range without a repeat must be a permutation.
bool MilitaryBaseDoorModel::SetPlaces(const std::array<int32_t, kTileCount>& placeList)
{
    std::array<bool, kTileCount> seen{};
    for (int32_t place : placeList) {
        // The range tests stand first because they guard the index into seen.
        if (place < 0 || place >= kTileCount || seen[place])
            return false;
        seen[place] = true;
    }
    for (int i = 0; i < kTileCount; ++i)
        tiles[i].place = placeList[i];
    StopSwap();
    arrange = -1;
    return true;
}

std::array<int32_t, kTileCount> MilitaryBaseDoorModel::Places() const
{
    std::array<int32_t, kTileCount> list{};
    for (int i = 0; i < kTileCount; ++i)
        list[i] = tiles[i].place;
    return list;
}

bool MilitaryBaseDoorModel::Solved() const
{
    return std::all_of(tiles.begin(), tiles.end(), [](const auto& t) { return t.place == t.home; });
}

// Hover goes first so that a click acts on the tile under the cursor in this frame; Animate goes
// last so that a new swap starts fading in the same frame.
FrameOutput MilitaryBaseDoorModel::Frame(const FrameInput& in)
{
    FrameOutput out;
    Hover(in);
    Click(in, out);
    Animate(in.dt, out);
    return out;
}

// The current tile is kept while the cursor stays on it, otherwise the lowest hovered index wins.
// With no tile hovered this marks the glow as moving every frame, which fades it out.
void MilitaryBaseDoorModel::Hover(const FrameInput& in)
{
    if (hovered >= 0 && in.hovered[hovered])
        return;
    const int32_t old = hovered;
    hovered = -1;
    for (int i = 0; i < kTileCount; ++i)
        if (in.hovered[i] && i != old) {
            hovered = i;
            break;
        }
    glowMoving = true;
}

void MilitaryBaseDoorModel::Click(const FrameInput& in, FrameOutput& out)
{
    // Clicks during a swap are dropped, not queued, since a second swap would overwrite swapA and
    // swapB halfway through the fade.
    if (swapA >= 0 || !in.pressed)
        return;
    if (hovered >= 0 && selected < 0) {
        out.sounds.push_back(Sound::Select);
        selected = hovered;
        tiles[selected].glowDirection = 1;
        return;
    }
    if (hovered >= 0 && hovered != selected) {
        out.sounds.push_back(Sound::Move);
        swapA = hovered;
        swapB = selected;
        // Only the places are exchanged here: tiles on 11 and 13 now belong on 13 and 11, but
        // their pictures stay until the fade-out ends.
        std::swap(tiles[swapA].place, tiles[swapB].place);
        swapFadingOut = true;
        tiles[selected].glowDirection = -1;
        selected = -1;
        return;
    }
    // Reached by clicking the chosen tile again or clicking beside the tiles; both drop the
    // selection.
    if (selected >= 0) {
        tiles[selected].glowDirection = -1;
        selected = -1;
    }
}

void MilitaryBaseDoorModel::Animate(float dt, FrameOutput& out)
{
    // At a rate of 5 a full fade takes 0.2 seconds; a frame of 0.02 seconds moves an alpha by 0.1.
    const float step = kFadeRate * dt;
    // Hover glow.
    if (glowMoving) {
        // The glow fades out at its old spot and jumps only when invisible, then fades in on the
        // new tile.
        glowAlpha = Fade(glowAlpha, -step);
        if (glowAlpha <= 0.0f) {
            if (hovered >= 0) {
                const Vec2 tile = tiles[hovered].picturePosition;
                // Shifts by half the difference in size: a glow 120 wide on a tile 100 wide starts
                // 10 to the left of it.
                glowPosition = {tile.x - (glowSize.x - tileSize.x) * 0.5f, tile.y - (glowSize.y - tileSize.y) * 0.5f};
            }
            glowMoving = false;
        }
    }
    if (!glowMoving && hovered >= 0)
        glowAlpha = Fade(glowAlpha, step);
    // Swap.
    if (swapA >= 0) {
        MilitaryBaseDoorChip& a = tiles[swapA];
        MilitaryBaseDoorChip& b = tiles[swapB];
        if (swapFadingOut) {
            a.pictureAlpha = Fade(a.pictureAlpha, -step);
            b.pictureAlpha = Fade(b.pictureAlpha, -step);
            // Both tiles take the same steps, so the alpha of the first decides for the pair, here
            // and in the fade-in.
            if (a.pictureAlpha <= 0.0f) {
                swapFadingOut = false;
                const Vec2 aPos = a.picturePosition;
                const Vec2 bPos = b.picturePosition;
                a.picturePosition = a.inducedPosition = bPos;
                b.picturePosition = b.inducedPosition = aPos;
            }
        } else {
            a.pictureAlpha = Fade(a.pictureAlpha, step);
            b.pictureAlpha = Fade(b.pictureAlpha, step);
            if (a.pictureAlpha >= 1.0f) {
                swapA = swapB = -1;
                // The one spot that reports completion, so a board solved by a skip or a restored
                // state does not report it.
                if (Solved())
                    out.complete = true;
            }
        }
    }
    // Arrangement.
    if (arrange != 0) {
        // A negative arrange fades all tiles out, a positive one fades them in. Tile 0 decides for
        // all when to move the pictures and when to stop.
        for (auto& tile : tiles)
            tile.pictureAlpha = Fade(tile.pictureAlpha, float(arrange) * step);
        if (tiles[0].pictureAlpha <= 0.0f) {
            for (auto& tile : tiles)
                tile.picturePosition = tile.inducedPosition = places[tile.place];
            arrange = 1;
        } else if (arrange > 0 && tiles[0].pictureAlpha >= 1.0f) {
            arrange = 0;
        }
    }
    // Selection glows.
    for (auto& tile : tiles) {
        if (tile.glowDirection == 0)
            continue;
        tile.inducedAlpha = Fade(tile.inducedAlpha, float(tile.glowDirection) * step);
        if (tile.inducedAlpha <= 0.0f || tile.inducedAlpha >= 1.0f)
            tile.glowDirection = 0;
    }
}

void WriteDoorState(MiniGameCommon::StateWriter& writer, const MilitaryBaseDoorModel& model)
{
    for (int32_t place : model.Places())
        writer.WriteInt32(place);
}

void ReadDoorState(MiniGameCommon::StateReader& reader, MilitaryBaseDoorModel& model)
{
    // All sixteen values are read before the model is touched; a refused list becomes a read error
    // for the caller.
    std::array<int32_t, kTileCount> list{};
    for (int32_t& place : list)
        place = reader.ReadInt32();
    if (!model.SetPlaces(list))
        throw MiniGameCommon::StateReadError();
}

} // namespace TheGame::MilitaryBaseDoor
