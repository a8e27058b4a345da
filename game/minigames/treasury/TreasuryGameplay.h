#pragma once
// The treasury mini-game over its scene: caps are the star layers of the
// cap holder, chains are two sprites of the game's own each (a line and its
// glow), and the positions of the caps are kept in "treasury_minigame.mgs".
#include "game/minigames/treasury/TreasuryModel.h"
#include "quest_engine/minigames/MiniGameBase.h"

#include <memory>
#include <string>
#include <vector>

namespace GameTools {
class Sprite2D;
}
namespace SceneTools {
class SceneLayer;
}

namespace TheGame::TreasuryMinigame {

inline constexpr const char* kGameName = "treasury_minigame";
inline constexpr const char* kCapGetSound = "sounds/mini_games/treasury/cap_get";
inline constexpr const char* kCapPutSound = "sounds/mini_games/treasury/cap_put";
inline constexpr const char* kDragSound = "sounds/mini_games/treasury/chain_move";
inline constexpr int32_t kChainLayer = 43;
inline constexpr float kChainThickness = 16.0f;

// The saved state: the base flags and time (in "base_info.mgs") and the
// caps' positions ("treasury_minigame.mgs": u32 count, then f32 x, y each).
class TreasuryState : public QuestEngine::MiniGameStateBase {
public:
    static constexpr const wchar_t* kFileName = L"treasury_minigame.mgs";

    // Both keep the base file beside their own, so that a finished or
    // skipped game stays finished across runs. File errors are logged.
    void Save(const std::wstring& folder) override;
    void Load(const std::wstring& folder) override;
    // The flags, then the caps' positions.
    void AppendKept(std::vector<uint8_t>& out) const override;

    std::vector<Vec2> positions;
};

// A cap: the star layer's sprite and its select and highlight sprites.
class Item {
public:
    virtual ~Item() = default;
    uint32_t index = 0;
    GameTools::Sprite2D* star = nullptr;
    GameTools::Sprite2D* select = nullptr;
    GameTools::Sprite2D* highlight = nullptr;
};

// A chain: its two sprites under the cap holder's window, owned.
class Link {
public:
    Link(const QuestEngine::MiniGameBase& game, VelkorEngine::GUIWindow* parent, uint32_t a, uint32_t b);
    virtual ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Lays both sprites from centre A to centre B.
    void UpdateGeometry(Vec2 a, Vec2 b);
    void SetGlowing(bool on);

    uint32_t a = 0;
    uint32_t b = 0;
    std::unique_ptr<GameTools::Sprite2D> line;
    std::unique_ptr<GameTools::Sprite2D> glow;
    bool glowing = false;
    VelkorEngine::GUIWindow* parent = nullptr;
};

class Gameplay : public QuestEngine::MiniGameBase {
public:
    // The configuration file and every layer are required: a missing one is
    // a fatal error.
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    QuestEngine::MiniGameStateBase* CreateState() const override;
    void SaveToState(QuestEngine::MiniGameStateBase& state) const override;
    // The flags, elapsed time and cap positions of the state. An unsolved
    // treasury is active again; a solved one reopens inactive, as it was
    // left, so that it offers neither its description nor a skip that could
    // no longer act (its caps still move; a second solution completes
    // nothing). One solved by the skip replays the skip's movement.
    void LoadFromState(const QuestEngine::MiniGameStateBase& state) override;
    // A close refused while a put-down cap settles or the skip's movement
    // plays is refused only until that ends; one refused while a cap is
    // dragged lasts as long as the hand holds it, and from the frame the
    // button comes up it is the put-down's pause.
    bool IsCloseRefusedForMoment() const override;

    void ShowModel();

    std::unique_ptr<TreasuryModel> model;
    SceneTools::SceneLayer* goBack = nullptr;
    GameTools::Sprite2D* holder = nullptr;
    std::vector<std::unique_ptr<Item>> caps;
    std::vector<std::unique_ptr<Link>> links;
};

} // namespace TheGame::TreasuryMinigame
