#include "game/minigames/mahjong/MahjongBoard.h"

#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"

#include <algorithm>
#include <array>
#include <limits>

namespace TheGame::Mahjong {

namespace {

constexpr float kPairFlightRate = 1.6f;
constexpr float kRewardFlightRate = 1.6f;
constexpr float kRelayoutRate = 1.0f;
constexpr float kTrayY = -100.0f;
// Grid coordinates beyond this are refused in a saved state: they could not
// come from a layout the game draws.
constexpr int32_t kMaxGrid = 100000;
// Layers whose grid box holds more cells than this use the plain neighbour
// test instead of an occupancy grid.
constexpr int64_t kMaxGridCells = 1 << 16;

FloatPair Lerp(FloatPair from, FloatPair to, float t)
{
    return FloatPair{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
}

// The walk of the shared random generator used by hints: for each position
// from the second on, swap with a random index below position + 1.
template <class T>
void RandomOrder(std::vector<T>& items)
{
    for (std::size_t p = 1; p < items.size(); ++p)
        std::swap(items[p], items[VelkorEngine::Random(uint32_t(p + 1))]);
}

bool Counts(const Tile& other, Board::FlagMode mode)
{
    return mode == Board::FlagMode::AllBlock || other.type == -1;
}

// Occupancy counts of one layer's blocking tiles over the layer's grid box.
struct Occupancy {
    int32_t minX = 0, minY = 0, width = 0, height = 0;
    std::vector<uint16_t> cells;

    bool Build(const std::vector<std::unique_ptr<Tile>>& tiles, Board::FlagMode mode, int32_t pad)
    {
        cells.clear();
        width = height = 0;
        if (tiles.empty())
            return true;
        int32_t maxX = std::numeric_limits<int32_t>::min(), maxY = maxX;
        minX = std::numeric_limits<int32_t>::max();
        minY = minX;
        for (const auto& tile : tiles) {
            minX = std::min(minX, tile->x);
            minY = std::min(minY, tile->y);
            maxX = std::max(maxX, tile->x);
            maxY = std::max(maxY, tile->y);
        }
        const int64_t w = int64_t(maxX) - minX + 1 + 2 * pad;
        const int64_t h = int64_t(maxY) - minY + 1 + 2 * pad;
        if (w * h > kMaxGridCells)
            return false;
        minX -= pad;
        minY -= pad;
        width = int32_t(w);
        height = int32_t(h);
        cells.assign(std::size_t(w * h), 0);
        for (const auto& tile : tiles)
            if (Counts(*tile, mode))
                ++cells[std::size_t(tile->y - minY) * std::size_t(width) + std::size_t(tile->x - minX)];
        return true;
    }
    // Blocking tiles at (x, y); cells outside the box hold none.
    uint32_t At(int64_t x, int64_t y) const
    {
        if (x < minX || y < minY || x >= int64_t(minX) + width || y >= int64_t(minY) + height)
            return 0;
        return cells[std::size_t(y - minY) * std::size_t(width) + std::size_t(x - minX)];
    }
    bool AnyInColumn(int64_t x, int64_t y) const { return At(x, y - 1) + At(x, y) + At(x, y + 1) != 0; }
};

} // namespace

FloatPair GridPosition(int32_t x, int32_t y, int32_t layer)
{
    return FloatPair{float(28.0 * x - 8.0 * layer + 5.0), float(34.0 * y + 9.0 * layer)};
}

int32_t GridDrawLayer(int32_t x, int32_t y, int32_t layer)
{
    const int64_t value = 8 * int64_t(x) - 15 * int64_t(y) + 220 + 500 * int64_t(layer);
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

const char* PlayStateName(PlayState state)
{
    switch (state) {
    case PlayState::Play: return "Play";
    case PlayState::PairFlight: return "PairFlight";
    case PlayState::RewardPending: return "RewardPending";
    case PlayState::RewardFlight: return "RewardFlight";
    case PlayState::Relayout: return "Relayout";
    }
    return "Unknown";
}

Board::Board(BoardListener* listener, bool isExtras) : listener(listener), isExtras(isExtras) {}

Board::~Board() = default;

void Board::Sound(const char* name)
{
    if (listener)
        listener->PlaySound(name);
}

void Board::Event(const char* name)
{
    if (listener)
        listener->FireEvent(name);
}

void Board::SetState(PlayState next)
{
    if (next == state)
        return;
    state = next;
}

std::unique_ptr<Tile> Board::MakeTile(int32_t layer, int32_t block, const BlockSpec& spec)
{
    auto tile = std::make_unique<Tile>();
    tile->id = nextId++;
    tile->type = spec.type;
    tile->x = spec.x;
    tile->y = spec.y;
    tile->layerIndex = layer;
    tile->blockIndex = block;
    tile->position = tile->drawPosition = GridPosition(spec.x, spec.y, layer);
    tile->drawLayer = GridDrawLayer(spec.x, spec.y, layer);
    return tile;
}

void Board::LoadLayout(const LayoutSpec& layout)
{
    selected = partner = hovered = nullptr;
    layers.clear();
    tileCount = 0;
    for (std::size_t l = 0; l < layout.size(); ++l) {
        std::vector<std::unique_ptr<Tile>> list;
        for (std::size_t b = 0; b < layout[l].size(); ++b) {
            // The per-type counts of the deal and the hints index by type.
            if (layout[l][b].type < 0 || layout[l][b].type >= kTileTypeCount) {
                VelkorEngine::LogErrorW(L"(Mahjong::LoadLayout): a tile of type " +
                                        VelkorEngine::IntToWString(layout[l][b].type) + L" is left out");
                continue;
            }
            list.push_back(MakeTile(int32_t(l), int32_t(b), layout[l][b]));
            ++tileCount;
        }
        layers.push_back(std::move(list));
    }
    pairCount = tileCount / 2;
    UpdateNeighbourFlags();
}

void Board::UpdateNeighbourFlags(FlagMode mode)
{
    // One occupancy grid per layer, each built once: a layer's grid serves
    // its own side tests and then the cover test of the layer below. The
    // buffers are kept between calls.
    thread_local Occupancy same;
    thread_local Occupancy above;
    bool gridSame = false;
    bool sameBuilt = false;
    for (std::size_t l = 0; l < layers.size(); ++l) {
        auto& list = layers[l];
        const bool hasAbove = l + 1 < layers.size();
        if (list.empty()) {
            sameBuilt = false;
            continue;
        }
        if (!sameBuilt)
            gridSame = same.Build(list, mode, 2);
        const bool gridAbove = hasAbove && above.Build(layers[l + 1], mode, 2);
        for (auto& tile : list) {
            Tile& t = *tile;
            if (gridSame) {
                t.leftBlocked = same.AnyInColumn(int64_t(t.x) - 2, t.y);
                t.rightBlocked = same.AnyInColumn(int64_t(t.x) + 2, t.y);
            } else {
                t.leftBlocked = t.rightBlocked = false;
                for (const auto& other : list) {
                    if (other.get() == &t || !Counts(*other, mode) || std::abs(int64_t(other->y) - t.y) > 1)
                        continue;
                    const int64_t dx = int64_t(other->x) - t.x;
                    t.leftBlocked = t.leftBlocked || dx == -2;
                    t.rightBlocked = t.rightBlocked || dx == 2;
                }
            }
            t.covered = false;
            if (!hasAbove)
                continue;
            if (gridAbove) {
                t.covered = above.AnyInColumn(int64_t(t.x) - 1, t.y) || above.AnyInColumn(t.x, t.y) ||
                            above.AnyInColumn(int64_t(t.x) + 1, t.y);
            } else {
                for (const auto& other : layers[l + 1])
                    if (Counts(*other, mode) && std::abs(int64_t(other->x) - t.x) <= 1 &&
                        std::abs(int64_t(other->y) - t.y) <= 1) {
                        t.covered = true;
                        break;
                    }
            }
        }
        // The layer above becomes the next layer's own grid.
        if (hasAbove && !layers[l + 1].empty() && gridAbove) {
            std::swap(same, above);
            gridSame = true;
            sameBuilt = true;
        } else {
            sameBuilt = false;
        }
    }
}

Tile* Board::FindTileUnderCursor(const std::function<bool(const Tile&)>& isUnderCursor) const
{
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
        for (const auto& tile : *layer)
            if (isUnderCursor(*tile))
                return tile.get();
    return nullptr;
}

std::vector<Tile*> Board::BoardTiles() const
{
    std::vector<Tile*> out;
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
        for (const auto& tile : *layer)
            out.push_back(tile.get());
    return out;
}

void Board::ForEachTile(const std::function<void(const Tile&)>& visit) const
{
    for (const auto& layer : layers)
        for (const auto& tile : layer)
            visit(*tile);
    for (const auto& tile : tray)
        visit(*tile);
}

bool Board::IsBoardEmpty() const
{
    return TilesOnBoard() == 0;
}

uint32_t Board::TilesOnBoard() const
{
    uint32_t count = 0;
    for (const auto& layer : layers)
        count += uint32_t(layer.size());
    return count;
}

int32_t Board::PairsLeft() const
{
    return int32_t(tray.size() / 2) + int32_t(tileCount / 2) - int32_t(removedCount / 2);
}

void Board::ApplyDisplayRule()
{
    for (Tile* tile : BoardTiles()) {
        if (tile->covered) {
            tile->showLocked = true;
            tile->showLock = false;
        } else if (tile->leftBlocked && tile->rightBlocked) {
            tile->showLocked = true;
            tile->showLock = true;
        } else {
            tile->showLocked = false;
            tile->showLock = false;
        }
    }
}

void Board::HighlightsOff()
{
    for (auto& layer : layers)
        for (auto& tile : layer)
            tile->highlighted = false;
}

std::vector<Tile*> Board::HintPair()
{
    UpdateNeighbourFlags();
    std::array<std::vector<Tile*>, kTileTypeCount> free;
    for (auto& layer : layers)
        for (auto& tile : layer)
            if (IsFree(*tile) && tile->type >= 0 && tile->type < kTileTypeCount)
                free[std::size_t(tile->type)].push_back(tile.get());
    std::vector<int32_t> types;
    for (int32_t t = 0; t < kTileTypeCount; ++t)
        if (free[std::size_t(t)].size() >= 2)
            types.push_back(t);
    if (types.empty())
        return {};
    RandomOrder(types);
    std::vector<Tile*> tiles = free[std::size_t(types.front())];
    RandomOrder(tiles);
    return {tiles[0], tiles[1]};
}

bool Board::HintOrShuffle()
{
    if (HintPair().size() < 2 && !IsBoardEmpty()) {
        Shuffle();
        return true;
    }
    return false;
}

void Board::Step(float frameTime, bool pressed, const std::function<bool(const Tile&)>& isUnderCursor)
{
    switch (state) {
    case PlayState::Play: StepPlay(pressed, isUnderCursor); break;
    case PlayState::PairFlight: StepPairFlight(frameTime); break;
    case PlayState::RewardPending: break;
    case PlayState::RewardFlight: StepRewardFlight(frameTime); break;
    case PlayState::Relayout: StepRelayout(frameTime); break;
    }
}

void Board::StepPlay(bool pressed, const std::function<bool(const Tile&)>& isUnderCursor)
{
    ApplyDisplayRule();
    if (HintOrShuffle())
        return;
    Tile* under = FindTileUnderCursor(isUnderCursor);
    if (under) {
        HighlightsOff();
        if (IsFree(*under)) {
            under->highlighted = true;
            if (under != hovered)
                Sound("sounds/mahjong/highlight");
            hovered = under;
        } else {
            under = nullptr;
        }
    }
    if (!under)
        hovered = nullptr;
    if (pressed && !under) {
        HighlightsOff();
        selected = nullptr;
        hovered = nullptr;
    } else if (!pressed && !selected) {
        HighlightsOff();
    }
    if (pressed && under) {
        Sound("sounds/mahjong/click");
        if (!selected)
            selected = under;
        else if (under != selected && under->type == selected->type && IsFree(*under))
            TakePair(selected, under);
        else
            selected = under;
    }
    if (selected)
        selected->highlighted = true;
    if (!completed && IsBoardEmpty() && state == PlayState::Play)
        completed = true;
}

std::unique_ptr<Tile> Board::DetachFromBoard(Tile* tile)
{
    for (auto& layer : layers)
        for (auto it = layer.begin(); it != layer.end(); ++it)
            if (it->get() == tile) {
                std::unique_ptr<Tile> owned = std::move(*it);
                layer.erase(it);
                return owned;
            }
    return nullptr;
}

void Board::ForgetTile(const Tile* tile)
{
    if (selected == tile)
        selected = nullptr;
    if (partner == tile)
        partner = nullptr;
    if (hovered == tile)
        hovered = nullptr;
}

void Board::TakePair(Tile* first, Tile* second)
{
    tray.push_back(DetachFromBoard(first));
    tray.push_back(DetachFromBoard(second));
    first->highlighted = second->highlighted = false;
    partner = second;
    if (hovered == first || hovered == second)
        hovered = nullptr;
    if (listener)
        listener->StartBursts();
    burstsVisible = true;
    removedCount += 2;
    UpdateNeighbourFlags();
    animTime = 0.0f;
    SetState(PlayState::PairFlight);
    Sound("sounds/mahjong/fly2");
}

void Board::EmptyTray()
{
    for (const auto& tile : tray)
        ForgetTile(tile.get());
    tray.clear();
}

void Board::JudgeTray()
{
    const std::size_t pairs = tray.size() / 2;
    if (pairs >= 3 || (pairs == 2 && !threePairsPerItem)) {
        // In the extras screen the tray never holds more than the last pair.
        if (isExtras) {
            EmptyTray();
            SetState(PlayState::Play);
        } else {
            SetState(PlayState::RewardPending);
        }
        return;
    }
    if (isExtras)
        EmptyTray();
    SetState(PlayState::Play);
}

void Board::StepPairFlight(float frameTime)
{
    animTime += kPairFlightRate * frameTime;
    Tile* tiles[2] = {selected, partner};
    const float base = (threePairsPerItem && !isExtras) ? 174.0f : 255.0f;
    const int32_t slot = isExtras ? 2 : int32_t(tray.size()) - 2;
    const FloatPair targets[2] = {{base + 81.0f * float(slot), kTrayY}, {base + 81.0f * float(slot + 1), kTrayY}};
    if (animTime < 1.0f && tiles[0] && tiles[1]) {
        for (int i = 0; i < 2; ++i) {
            Tile& tile = *tiles[i];
            const FloatPair start = GridPosition(tile.x, tile.y, tile.layerIndex);
            tile.drawLayer = 3000;
            tile.drawPosition = Lerp(start, targets[i], animTime);
            tile.highlighted = false;
            burstPositions[i] = FloatPair{tile.drawPosition.x - 95.0f, tile.drawPosition.y - 80.0f};
            if (isExtras)
                tile.alpha = 1.0f - animTime;
        }
        return;
    }
    for (int i = 0; i < 2; ++i)
        if (tiles[i])
            tiles[i]->drawPosition = targets[i];
    burstsVisible = false;
    if (listener)
        listener->StopBursts();
    selected = partner = nullptr;
    animTime = 0.0f;
    JudgeTray();
}

void Board::FlyItemTo(FloatPair targetInBoard)
{
    Sound("sounds/mahjong/fly");
    SetState(PlayState::RewardFlight);
    animTime = 0.0f;
    const float b = threePairsPerItem ? 192.0f : 262.0f;
    for (std::size_t k = 0; k < tray.size(); ++k) {
        tray[k]->drawLayer = 1;
        tray[k]->drawPosition = FloatPair{b + 70.0f * float(k), kTrayY};
    }
    rewardTarget = targetInBoard;
}

void Board::StepRewardFlight(float frameTime)
{
    animTime += kRewardFlightRate * frameTime;
    if (animTime < 1.0f) {
        const float b = threePairsPerItem ? 192.0f : 262.0f;
        for (std::size_t k = 0; k < tray.size(); ++k) {
            tray[k]->drawPosition = Lerp(FloatPair{b + 70.0f * float(k), kTrayY}, rewardTarget, animTime);
            tray[k]->alpha = VelkorEngine::Clamp01(1.0f - animTime);
        }
        return;
    }
    SetState(PlayState::Play);
    HintOrShuffle();
    animTime = 0.0f;
    EmptyTray();
    if (!threePairsPerItem && PairsLeft() <= int32_t(3 * pairCount / 5)) {
        threePairsPerItem = true;
        Event("magic");
    }
}

void Board::StepRelayout(float frameTime)
{
    animTime += kRelayoutRate * frameTime;
    const bool done = animTime >= 1.0f;
    for (auto& layer : layers)
        for (auto& tile : layer) {
            const FloatPair grid = GridPosition(tile->x, tile->y, tile->layerIndex);
            tile->drawPosition = done ? grid : Lerp(tile->position, grid, animTime);
        }
    if (done)
        SetState(PlayState::Play);
}

bool Board::Deal(std::vector<Tile*>& tiles)
{
    // Pairs per type; a type with an odd count keeps its last tile where it
    // is, so that only whole pairs are dealt and a deal can succeed.
    std::array<int32_t, kTileTypeCount> counts{};
    for (Tile* tile : tiles)
        ++counts[std::size_t(tile->savedType)];
    std::array<int32_t, kTileTypeCount> pairs{};
    for (int32_t t = 0; t < kTileTypeCount; ++t)
        pairs[std::size_t(t)] = counts[std::size_t(t)] / 2;
    std::vector<bool> kept(tiles.size(), false);
    std::array<bool, kTileTypeCount> oddLeft{};
    for (int32_t t = 0; t < kTileTypeCount; ++t)
        oddLeft[std::size_t(t)] = counts[std::size_t(t)] % 2 != 0;
    for (std::size_t i = tiles.size(); i-- > 0;)
        if (oddLeft[std::size_t(tiles[i]->savedType)]) {
            oddLeft[std::size_t(tiles[i]->savedType)] = false;
            kept[i] = true;
        }

    for (int32_t attempt = 0; attempt < kMaxDealAttempts; ++attempt) {
        int32_t unassigned = 0;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            tiles[i]->type = kept[i] ? tiles[i]->savedType : -1;
            unassigned += kept[i] ? 0 : 1;
        }
        std::array<int32_t, kTileTypeCount> work = pairs;
        UpdateNeighbourFlags(FlagMode::UnassignedBlock);
        bool failed = false;
        while (unassigned > 0) {
            if (std::all_of(work.begin(), work.end(), [](int32_t c) { return c == 0; })) {
                failed = true;
                break;
            }
            uint32_t t = VelkorEngine::Random(kTileTypeCount);
            for (int32_t draws = 0; work[t] == 0; ++draws) {
                // The generator reaches every type; the bound only guards
                // against a degenerate sequence.
                t = draws < 10000 ? VelkorEngine::Random(kTileTypeCount)
                                  : uint32_t(std::find_if(work.begin(), work.end(), [](int32_t c) { return c != 0; }) -
                                             work.begin());
            }
            std::vector<Tile*> free;
            for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
                for (auto& tile : *layer)
                    if (tile->type == -1 && IsFree(*tile))
                        free.push_back(tile.get());
            if (free.size() < 2) {
                failed = true;
                break;
            }
            const uint32_t a = VelkorEngine::Random(uint32_t(free.size()));
            uint32_t b = VelkorEngine::Random(uint32_t(free.size()));
            while (b == a)
                b = VelkorEngine::Random(uint32_t(free.size()));
            free[a]->type = int32_t(t);
            free[b]->type = int32_t(t);
            --work[t];
            unassigned -= 2;
            UpdateNeighbourFlags(FlagMode::UnassignedBlock);
        }
        if (!failed)
            return true;
    }
    return false;
}

bool Board::Shuffle(bool force)
{
    if (state != PlayState::Play && !force)
        return false;
    Sound("sounds/mahjong/shuffle");
    // The walk of re-placing: layers from the lowest, each in list order.
    std::vector<Tile*> tiles;
    for (auto& layer : layers)
        for (auto& tile : layer) {
            tile->savedType = tile->type;
            tile->type = -1;
            tiles.push_back(tile.get());
        }
    if (!Deal(tiles)) {
        for (Tile* tile : tiles) {
            tile->type = tile->savedType;
            tile->savedType = -1;
        }
        UpdateNeighbourFlags();
        VelkorEngine::LogErrorW(L"(Mahjong::Shuffle): no deal found in " + VelkorEngine::IntToWString(kMaxDealAttempts) +
                                L" attempts; the tiles stay as they are");
        return false;
    }

    struct Place {
        int32_t layer, x, y;
        bool taken = false;
    };
    std::array<std::vector<Place>, kTileTypeCount> places;
    for (Tile* tile : tiles)
        places[std::size_t(tile->type)].push_back(Place{tile->layerIndex, tile->x, tile->y});
    for (Tile* tile : tiles) {
        tile->type = tile->savedType;
        tile->savedType = -1;
    }
    std::vector<std::vector<std::unique_ptr<Tile>>> owned(layers.size());
    std::vector<std::unique_ptr<Tile>> all;
    for (auto& layer : layers)
        for (auto& tile : layer)
            all.push_back(std::move(tile));
    for (auto& tile : all) {
        for (Place& place : places[std::size_t(tile->type)]) {
            if (place.taken)
                continue;
            place.taken = true;
            tile->layerIndex = place.layer;
            tile->x = place.x;
            tile->y = place.y;
            break;
        }
        tile->position = tile->drawPosition;
        tile->highlighted = false;
        auto& list = owned[std::size_t(tile->layerIndex)];
        tile->blockIndex = int32_t(list.size());
        tile->drawLayer = GridDrawLayer(tile->x, tile->y, tile->layerIndex);
        list.push_back(std::move(tile));
    }
    layers = std::move(owned);
    selected = nullptr;
    hovered = nullptr;
    UpdateNeighbourFlags();
    animTime = 0.0f;
    if (state == PlayState::Play) {
        SetState(PlayState::Relayout);
    } else {
        // A forced re-deal outside play (while the board is trimmed after a
        // restored state) places the tiles at once and keeps the state.
        for (auto& layer : layers)
            for (auto& tile : layer)
                tile->position = tile->drawPosition = GridPosition(tile->x, tile->y, tile->layerIndex);
    }
    return true;
}

void Board::SetItemsLeft(int32_t count)
{
    const int32_t e = int32_t(2 * pairCount / 5);
    int64_t f = pairCount;
    for (int32_t i = 0; i < count; ++i)
        f -= f > e ? 3 : 2;
    threePairsPerItem = f >= e;
    if (threePairsPerItem)
        Event("magic");
    int64_t g = int64_t(tray.size() / 2) + int64_t(tileCount / 2) - int64_t(removedCount / 2) + f - int64_t(pairCount);
    if (2 * g >= int64_t(tray.size())) {
        const int64_t trayPairs = int64_t(tray.size() / 2);
        EmptyTray();
        g -= trayPairs;
    }
    int64_t removed = 0;
    int32_t redeals = 0;
    while (removed < g && !IsBoardEmpty()) {
        UpdateNeighbourFlags();
        std::array<std::vector<Tile*>, kTileTypeCount> free;
        for (auto& layer : layers)
            for (auto& tile : layer)
                if (IsFree(*tile))
                    free[std::size_t(tile->type)].push_back(tile.get());
        std::vector<std::pair<Tile*, Tile*>> offers;
        for (const auto& group : free)
            if (group.size() >= 2)
                offers.emplace_back(group[0], group[1]);
        if (offers.empty()) {
            // Re-deal in whatever state the board is; stop when re-dealing
            // keeps yielding no pair.
            if (redeals++ >= kMaxTrimRedeals || !Shuffle(true)) {
                VelkorEngine::LogErrorW(L"(Mahjong::SetItemsLeft): no free pair to remove; the board keeps " +
                                        VelkorEngine::UIntToWString(TilesOnBoard()) + L" tiles");
                break;
            }
            continue;
        }
        redeals = 0;
        const auto& offer = offers[VelkorEngine::Random(uint32_t(offers.size()))];
        ForgetTile(offer.first);
        ForgetTile(offer.second);
        DetachFromBoard(offer.first);
        DetachFromBoard(offer.second);
        removedCount += 2;
        ++removed;
    }
    UpdateNeighbourFlags();
}

BoardSnapshot Board::Save() const
{
    BoardSnapshot snapshot;
    for (const Tile* tile : BoardTiles())
        snapshot.tiles.push_back(TileRecord{tile->layerIndex, tile->blockIndex, tile->type, tile->x, tile->y});
    for (const auto& tile : tray)
        snapshot.tray.push_back(tile->type);
    snapshot.state = int32_t(state);
    return snapshot;
}

bool Board::Load(const BoardSnapshot& snapshot)
{
    const auto typeOk = [](int32_t type) { return type >= 0 && type < kTileTypeCount; };
    for (const TileRecord& record : snapshot.tiles)
        if (record.layerIndex < 0 || std::size_t(record.layerIndex) >= layers.size() || !typeOk(record.type) ||
            std::abs(int64_t(record.x)) > kMaxGrid || std::abs(int64_t(record.y)) > kMaxGrid)
            return false;
    for (int32_t type : snapshot.tray)
        if (!typeOk(type))
            return false;
    const int32_t s = snapshot.state;
    if (s < 0 || s > 5 || s == 4)
        return false;

    selected = partner = hovered = nullptr;
    for (auto& layer : layers)
        layer.clear();
    tray.clear();
    tileCount = 0;
    for (const TileRecord& record : snapshot.tiles) {
        layers[std::size_t(record.layerIndex)].push_back(
            MakeTile(record.layerIndex, record.blockIndex, BlockSpec{record.x, record.y, record.type}));
        ++tileCount;
    }
    for (std::size_t k = 0; k < snapshot.tray.size(); ++k) {
        auto tile = MakeTile(0, 0, BlockSpec{0, 0, snapshot.tray[k]});
        tile->bodyOnly = true;
        tile->position = tile->drawPosition = FloatPair{262.0f + 70.0f * float(k), kTrayY};
        tile->drawLayer = 1;
        tray.push_back(std::move(tile));
    }
    animTime = 0.0f;
    burstsVisible = false;
    state = PlayState(s);
    // A flight or a re-deal cannot resume without its start: settle a pair's
    // flight as its end does, and a re-deal with the tiles in place.
    if (state == PlayState::PairFlight)
        JudgeTray();
    else if (state == PlayState::Relayout)
        SetState(PlayState::Play);
    UpdateNeighbourFlags();
    return true;
}

} // namespace TheGame::Mahjong
