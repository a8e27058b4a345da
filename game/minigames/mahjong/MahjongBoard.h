#pragma once
// The mahjong board and its play, without any drawing: the tiles of a layout
// on their layers, the free-tile rule, selection and pairs, the tray that
// pays hidden-object items, hints, re-dealing and the saved state. The
// gameplay object shows what this model holds, one set of sprites per tile.
#include "game/minigames/common/StateIO.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GameTools {
template <class T>
class XMLNode;
}

namespace TheGame::Mahjong {

using MiniGameCommon::FloatPair;

constexpr int32_t kTileTypeCount = 20;

// One tile of a layout as read from the file.
struct BlockSpec {
    int32_t x = 0;
    int32_t y = 0;
    int32_t type = 0;
};
using LayoutSpec = std::vector<std::vector<BlockSpec>>;

// The layout file's root read into layers of blocks. A missing "layer_" or
// "block_" element, or a type outside 0..19, is the fatal error naming
// `fileName`. A null root is an empty board.
LayoutSpec ReadLayout(const GameTools::XMLNode<char>* root, const std::wstring& fileName);
// The first two tokens of a "position" text (runs of letters, digits, "+",
// "-" and "."), each read as a decimal integer; missing ones are 0.
void ParsePosition(const char* text, int32_t& x, int32_t& y);

struct Tile {
    uint32_t id = 0;
    int32_t type = 0;
    int32_t savedType = -1;
    bool highlighted = false;
    int32_t x = 0;
    int32_t y = 0;
    // Where the body was last taken from: the start of the re-deal movement.
    FloatPair position;
    int32_t layerIndex = 0;
    int32_t blockIndex = 0;
    bool leftBlocked = false;
    bool rightBlocked = false;
    bool covered = false;

    // What the view shows: the body's place and draw layer in board
    // coordinates, its alpha, the dark overlay and the lock icon. A tray tile
    // restored from a saved state has only its body and picture.
    FloatPair drawPosition;
    int32_t drawLayer = 0;
    float alpha = 1.0f;
    bool showLocked = false;
    bool showLock = false;
    bool bodyOnly = false;
};

// The tile body's place for grid (x, y) on layer L, and its draw layer.
FloatPair GridPosition(int32_t x, int32_t y, int32_t layer);
int32_t GridDrawLayer(int32_t x, int32_t y, int32_t layer);

enum class PlayState : int32_t {
    Play = 0,
    PairFlight = 1,
    RewardPending = 2,
    RewardFlight = 3,
    Relayout = 5
};
const char* PlayStateName(PlayState state);

// The saved board: every tile on the board (layers from the highest to the
// lowest, each in list order), the tray's types and the play state.
struct TileRecord {
    int32_t layerIndex = 0;
    int32_t blockIndex = 0;
    int32_t type = 0;
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TileRecord&) const = default;
};
struct BoardSnapshot {
    std::vector<TileRecord> tiles;
    std::vector<int32_t> tray;
    int32_t state = 0;
};

// What the board asks of its owner: sounds, scene events and the two
// pair-removal bursts.
class BoardListener {
public:
    virtual ~BoardListener() = default;
    virtual void PlaySound(const std::string& name) = 0;
    virtual void FireEvent(const std::string& name) = 0;
    virtual void StartBursts() = 0;
    virtual void StopBursts() = 0;
};

class Board {
public:
    // Attempts of one re-deal before it gives up and keeps the board as it is.
    static constexpr int32_t kMaxDealAttempts = 200;
    // Re-deals in a row that may leave `SetItemsLeft` without a free pair
    // before it stops trimming.
    static constexpr int32_t kMaxTrimRedeals = 8;

    Board(BoardListener* listener, bool isExtras);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Replaces every tile with those of the layout; `pairCount` = N / 2.
    void LoadLayout(const LayoutSpec& layout);

    enum class FlagMode {
        AllBlock,
        UnassignedBlock
    };
    void UpdateNeighbourFlags(FlagMode mode = FlagMode::AllBlock);
    static bool IsFree(const Tile& tile) { return !tile.covered && !(tile.leftBlocked && tile.rightBlocked); }

    // Layers from the highest to the lowest, tiles in list order: the first
    // tile for which `isUnderCursor` holds.
    Tile* FindTileUnderCursor(const std::function<bool(const Tile&)>& isUnderCursor) const;

    // One frame of play after the owner's own steps (background, buttons).
    void Step(float frameTime, bool pressed, const std::function<bool(const Tile&)>& isUnderCursor);

    // Two tiles of a random free pair, or none.
    std::vector<Tile*> HintPair();
    // Re-deals the remaining tiles (only in Play unless forced; a forced
    // re-deal outside Play puts the tiles in place at once and keeps the
    // state). False when no deal was made.
    bool Shuffle(bool force = false);
    void FlyItemTo(FloatPair targetInBoard);
    void SetItemsLeft(int32_t count);

    // A copy of the board and tray for saving, and the board rebuilt from one.
    // A snapshot whose records do not fit this layout (layer, type, grid or
    // state out of range) is refused with false, and the board stays.
    BoardSnapshot Save() const;
    bool Load(const BoardSnapshot& snapshot);

    bool IsBoardEmpty() const;
    uint32_t TilesOnBoard() const;
    int32_t PairsLeft() const;
    // Board tiles, layers from the highest to the lowest, each in list order.
    std::vector<Tile*> BoardTiles() const;
    void ForEachTile(const std::function<void(const Tile&)>& visit) const;

    BoardListener* listener;
    bool isExtras = false;
    std::vector<std::vector<std::unique_ptr<Tile>>> layers;
    uint32_t tileCount = 0;
    uint32_t removedCount = 0;
    uint32_t pairCount = 0;

    PlayState state = PlayState::Play;
    float animTime = 0.0f;
    Tile* selected = nullptr;
    Tile* partner = nullptr;
    Tile* hovered = nullptr;
    std::vector<std::unique_ptr<Tile>> tray;
    FloatPair rewardTarget;
    bool threePairsPerItem = false;
    bool completed = false;
    bool closeRequested = false;

    // The bursts' places (board coordinates) and whether they show.
    bool burstsVisible = false;
    FloatPair burstPositions[2];

private:
    std::unique_ptr<Tile> MakeTile(int32_t layer, int32_t block, const BlockSpec& spec);
    void SetState(PlayState next);
    void ApplyDisplayRule();
    void HighlightsOff();
    void TakePair(Tile* first, Tile* second);
    std::unique_ptr<Tile> DetachFromBoard(Tile* tile);
    void ForgetTile(const Tile* tile);
    void JudgeTray();
    void EmptyTray();
    bool HintOrShuffle();
    void StepPlay(bool pressed, const std::function<bool(const Tile&)>& isUnderCursor);
    void StepPairFlight(float frameTime);
    void StepRewardFlight(float frameTime);
    void StepRelayout(float frameTime);
    bool Deal(std::vector<Tile*>& tiles);
    void Sound(const char* name);
    void Event(const char* name);

    uint32_t nextId = 1;
};

} // namespace TheGame::Mahjong
