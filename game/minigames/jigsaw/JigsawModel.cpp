#include "game/minigames/jigsaw/JigsawModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace TheGame::PuzzleMiniGame {

const char* const kSoundPick = "sounds/mini_games/puzzle/pick_piece";
const char* const kSoundPlace = "sounds/mini_games/puzzle/place_piece";
const char* const kSoundPut = "sounds/mini_games/puzzle/put_piece";
const char* const kActivateVariable = "activate_horse_puzzle";
const char* const kTexturePack = "puzzle/layers";

namespace {

float Distance(VelkorEngine::Vector2 a, VelkorEngine::Vector2 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool Done(float progress)
{
    return progress > 0.9999f;
}

} // namespace

std::string PieceName(int index)
{
    return "piece" + std::to_string(index + 1);
}

VelkorEngine::Vector2 ParsePoint(const std::string& text)
{
    float numbers[2] = {0.0f, 0.0f};
    int found = 0;
    size_t i = 0;
    while (i < text.size() && found < 2) {
        auto inToken = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        };
        if (!inToken(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && inToken(text[end]))
            ++end;
        const std::string token = text.substr(i, end - i);
        const float value = std::strtof(token.c_str(), nullptr);
        numbers[found++] = std::isfinite(value) ? value : 0.0f;
        i = end;
    }
    return {numbers[0], numbers[1]};
}

std::vector<VelkorEngine::Vector2> ParseLayoutValues(const std::vector<std::optional<std::string>>& values)
{
    std::vector<VelkorEngine::Vector2> points;
    for (const auto& value : values) {
        if (points.size() == size_t(kPieceCount))
            break;
        points.push_back(value ? ParsePoint(*value) : VelkorEngine::Vector2{});
    }
    return points;
}

JigsawModel::JigsawModel(const std::array<VelkorEngine::Vector2, kPieceCount>& homes,
                         const std::vector<VelkorEngine::Vector2>& layout)
{
    for (int i = 0; i < kPieceCount; ++i) {
        Piece& piece = pieces[size_t(i)];
        piece.index = i;
        piece.home = homes[size_t(i)];
        piece.position = piece.home;
        piece.drawLayer = 49 + i + 1;
        piece.state = Popping;
    }
    for (size_t i = 0; i < layout.size() && i < size_t(kPieceCount); ++i)
        pieces[i].position = layout[i];
}

void JigsawModel::Place(Piece& piece)
{
    piece.spriteVisible = false;
    piece.placedAlpha = 1.0f;
    piece.drawLayer = piece.index;
    piece.state = Placed;
}

void JigsawModel::Step(Piece& piece, const JigsawInput& input)
{
    const float dt = input.frameTime;
    switch (piece.state) {
    case Popping:
        piece.state = Idle;
        break;
    case Dragged:
        piece.position = {input.cursor.x - piece.grabOffset.x - input.pieceWindow.x,
                          input.cursor.y - piece.grabOffset.y - input.pieceWindow.y};
        break;
    case Returning:
        piece.returnProgress = std::clamp(piece.returnProgress + kReturnRate * dt, 0.0f, 1.0f);
        piece.position = VelkorEngine::LerpVector2(piece.dropPoint, piece.pickPoint, piece.returnProgress);
        if (Done(piece.returnProgress))
            piece.state = Idle;
        break;
    case Snapping:
    case SkipPlacing:
        if (piece.state == SkipPlacing) {
            piece.skipTimer += dt;
            if (piece.skipTimer <= piece.skipDelay)
                break;
            piece.moveProgress = std::clamp(piece.moveProgress + dt, 0.0f, 1.0f);
            piece.spriteAlpha = piece.moveProgress;
        } else {
            piece.moveProgress = std::clamp(piece.moveProgress + kSnapRate * dt, 0.0f, 1.0f);
        }
        piece.position = VelkorEngine::LerpVector2(piece.dropPoint, piece.home, piece.moveProgress);
        piece.spriteVisible = true;
        if (Done(piece.moveProgress)) {
            piece.moveProgress = 1.0f;
            piece.settleProgress = 0.0f;
            piece.drawLayer = piece.index;
            piece.state = Settling;
        }
        break;
    case Settling: {
        piece.settleProgress = std::clamp(piece.settleProgress + kSettleRate * dt, 0.0f, 1.0f);
        const float p = piece.settleProgress;
        piece.shade = p + 0.65f * (1.0f - p);
        if (Done(piece.settleProgress))
            Place(piece);
        break;
    }
    default:
        break;
    }
}

bool JigsawModel::CoversLaidPiece(VelkorEngine::Vector2 at, VelkorEngine::Vector2 size) const
{
    for (const Piece& other : pieces) {
        if (other.state != Settling && other.state != Placed && other.state != Snapping)
            continue;
        if (std::abs(at.x - other.home.x) < size.x / 2 && std::abs(at.y - other.home.y) < size.y / 2)
            return true;
    }
    return false;
}

void JigsawModel::Click(const JigsawInput& input)
{
    if (held >= 0) {
        Piece& piece = pieces[size_t(held)];
        const VelkorEngine::Vector2 at = {input.cursor.x - piece.grabOffset.x - input.pieceWindow.x,
                                          input.cursor.y - piece.grabOffset.y - input.pieceWindow.y};
        if (Distance(at, piece.home) < kSnapDistance) {
            sounds.push_back(kSoundPlace);
            piece.moveProgress = 0.0f;
            piece.dropPoint = at;
            piece.state = Snapping;
        } else {
            sounds.push_back(kSoundPut);
            if (!input.cursorOverPlayArea || CoversLaidPiece(at, input.pieceSize)) {
                piece.dropPoint = at;
                piece.returnProgress = 0.0f;
                piece.state = Returning;
            } else {
                piece.position = at;
                piece.state = Idle;
            }
        }
        allowClose = true;
        held = -1;
        return;
    }
    int best = -1;
    for (int i = 0; i < kPieceCount; ++i) {
        const Piece& piece = pieces[size_t(i)];
        if (!input.underCursor[size_t(i)] || piece.state == Settling || piece.state == Placed)
            continue;
        if (best < 0 || piece.drawLayer > pieces[size_t(best)].drawLayer)
            best = i;
    }
    if (best < 0)
        return;
    Piece& piece = pieces[size_t(best)];
    for (Piece& other : pieces)
        if (other.index != piece.index && other.drawLayer > piece.drawLayer)
            --other.drawLayer;
    piece.drawLayer = kTopDrawLayer;
    piece.grabOffset = {input.cursor.x - (input.pieceWindow.x + piece.position.x),
                        input.cursor.y - (input.pieceWindow.y + piece.position.y)};
    piece.pickPoint = piece.position;
    piece.state = Dragged;
    held = best;
    allowClose = false;
    sounds.push_back(kSoundPick);
}

bool JigsawModel::Refresh(const JigsawInput& input, bool completed)
{
    if (!input.activated) {
        active = false;
        interactive = false;
        return false;
    }
    active = !completed;
    interactive = !completed;
    started = true;
    cursor = "default";
    for (int i = 0; i < kPieceCount; ++i)
        if (input.underCursor[size_t(i)] && pieces[size_t(i)].state != Placed)
            cursor = "finger";
    bool allPlaced = true;
    for (Piece& piece : pieces) {
        Step(piece, input);
        allPlaced = allPlaced && piece.state == Placed;
    }
    if (input.pressed && !completed)
        Click(input);
    return allPlaced && !completed;
}

void JigsawModel::CompleteBySkip()
{
    // A piece in hand is let go, so that the game may be closed again.
    if (held >= 0) {
        held = -1;
        allowClose = true;
    }
    int k = 0;
    for (Piece& piece : pieces) {
        if (piece.state == Settling || piece.state == Placed)
            continue;
        piece.state = SkipPlacing;
        piece.skipDelay = kSkipInterval * float(k++);
        piece.skipTimer = 0.0f;
        piece.moveProgress = 0.0f;
        piece.spriteVisible = true;
        piece.spriteAlpha = 0.0f;
    }
}

std::vector<uint32_t> JigsawModel::PlacedIndices() const
{
    std::vector<uint32_t> indices;
    for (const Piece& piece : pieces)
        if (piece.state == Settling || piece.state == Placed)
            indices.push_back(uint32_t(piece.index));
    return indices;
}

bool JigsawModel::RestorePlaced(const std::vector<uint32_t>& indices)
{
    if (indices.size() > size_t(kPieceCount))
        return false;
    for (uint32_t index : indices)
        if (index >= uint32_t(kPieceCount))
            return false;
    for (uint32_t index : indices)
        Place(pieces[index]);
    return true;
}

void JigsawModel::WriteState(MiniGameCommon::StateWriter& writer) const
{
    const std::vector<uint32_t> indices = PlacedIndices();
    writer.WriteUInt32(uint32_t(indices.size()));
    for (uint32_t index : indices)
        writer.WriteUInt32(index);
}

void JigsawModel::ReadState(MiniGameCommon::StateReader& reader)
{
    std::vector<uint32_t> indices(reader.ReadCount(4));
    for (uint32_t& index : indices)
        index = reader.ReadUInt32();
    if (!RestorePlaced(indices))
        throw MiniGameCommon::StateReadError();
}

} // namespace TheGame::PuzzleMiniGame
