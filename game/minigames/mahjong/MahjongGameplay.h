#pragma once
// Mahjong solitaire on the background scene "data\mahjong\mahjong_background.xml":
// played in place of a hidden-object search, and on its own in the extras
// screen. The board model holds the rules; this object shows it, one set of
// sprites per tile under the background's layer "mahjong_base", and feeds it
// the cursor, the clicks and the background's buttons.
#include "game/minigames/mahjong/MahjongBoard.h"
#include "game/minigames/mahjong/MahjongState.h"
#include "quest_engine/minigames/HoAlternativeMinigame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace GameTools {
class Sprite2D;
template <class T>
class XMLNode;
}
namespace SceneTools {
class ScenePlayer;
}

namespace TheGame::Mahjong {

class Gameplay : public QuestEngine::HoAlternativeMinigame, private BoardListener {
public:
    static constexpr const char* kBackgroundScene = "data\\mahjong\\mahjong_background.xml";
    static constexpr const char* kLayoutFolder = "data\\mahjong\\layouts\\";

    Gameplay(VelkorEngine::GUIWindow* parentWindow, const GameTools::DataKeeper* resources,
             const GUITools::GUITextTool* texts, SceneTools::SceneVariableManager* variables,
             GameTools::SoundLibrary* sounds, const GameTools::XMLNode<char>* config);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    // Two records {width, height, x, y} for a random free pair: the tile
    // body's size (height less 48) and absolute position.
    void GetHint(std::vector<QuestEngine::HoAlternativeHint>& hints) override;
    bool IsCompleted() const override { return board.completed || board.closeRequested; }
    bool IsItemRewardPending() const override { return board.state == PlayState::RewardPending; }
    void FlyItemTo(float x, float y) override;
    void SetItemsLeft(int32_t count) override;
    void OnAllItemsFound() override {}
    QuestEngine::HoAlternativeMinigameState* CreateState() const override { return new MahjongState(); }
    void SaveToState(QuestEngine::HoAlternativeMinigameState& state) const override;
    void LoadFromState(const QuestEngine::HoAlternativeMinigameState& state) override;

    // Re-deals the remaining tiles (in play only).
    void Shuffle();
    // Builds the board from the layout file again.
    void LoadLayout();

    // For the extras screen: whether the board is cleared, and marking the
    // game completed as its own frame step does.
    bool IsBoardEmpty() const { return board.IsBoardEmpty(); }
    void MarkCompleted() { board.completed = true; }

    // The sprites of one tile, for the view's tests.
    struct TileSprites {
        std::unique_ptr<GameTools::Sprite2D> base;
        std::unique_ptr<GameTools::Sprite2D> locked;
        std::unique_ptr<GameTools::Sprite2D> selection;
        std::unique_ptr<GameTools::Sprite2D> clickMask;
        std::unique_ptr<GameTools::Sprite2D> shadow;
        std::unique_ptr<GameTools::Sprite2D> face;
        std::unique_ptr<GameTools::Sprite2D> lock;
        int32_t parentLayer = -2;
        ~TileSprites();
    };
    const TileSprites* FindSprites(uint32_t tileId) const;
    // Shows the model's state on the sprites: made for new tiles, removed
    // with the tiles that left, placed, layered, faded and switched.
    void SyncSprites();

    std::string layoutFileName = "default.xml";
    bool isExtras = false;
    std::unique_ptr<SceneTools::ScenePlayer> background;
    VelkorEngine::GUIWindow* boardWindow = nullptr;
    std::vector<std::unique_ptr<GameTools::Sprite2D>> layerContainers;
    std::unique_ptr<GameTools::Sprite2D> bursts[2];
    Board board;

private:
    void PlaySound(const std::string& name) override;
    void FireEvent(const std::string& name) override;
    void StartBursts() override;
    void StopBursts() override;

    std::unique_ptr<GameTools::Sprite2D> MakeSprite(const std::string& material, float w, float h);
    void BuildContainers();
    std::unique_ptr<TileSprites> MakeTileSprites(const Tile& tile);
    std::unordered_map<uint32_t, std::unique_ptr<TileSprites>> sprites;
};

} // namespace TheGame::Mahjong
