#pragma once
// The weapon cabinet over a scene of its own: chips and slots are layers of
// the cabinet scene, which the game plays under its layer of the parent
// scene and fades out once the lock is open.
#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/weapon_cabinet/WeaponCabinetModel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace GameTools {
class Sprite2D;
}
namespace SceneTools {
class ScenePlayer;
class SceneLayer;
}

namespace TheGame::WeaponCabinet {

inline constexpr const char* kGameName = "weapon_cabinet_minigame";
inline constexpr const char* kCabinetScene = "data\\scenes\\cargo_hold_sub_weapon_cabinet\\weapon_cabinet_minigame.xml";
inline constexpr const char* kLockPartVariable = "used_lock_part_inv_in_cargo_hold_sub_weapon_cabinet";
inline constexpr const char* kLockPart2Variable = "used_lock_part_2_inv_in_cargo_hold_sub_weapon_cabinet";
inline constexpr const char* kCanStartVariable = "weapon_cabinet_minigame_can_start";

struct Slot {
    GameTools::Sprite2D* selection = nullptr;
    GameTools::Sprite2D* glow = nullptr;
};

struct Chip {
    GameTools::Sprite2D* image = nullptr;
    GameTools::Sprite2D* glow = nullptr;
    GameTools::Sprite2D* light = nullptr;
    GameTools::Sprite2D* selection = nullptr;
    Point glowOffset;
    Point lightOffset;
    int appliedRaise = 0;
};

// The saved sequence: chip count (at most five), a slot per chip, the
// timer. A count out of range raises StateReadError.
SavedState ReadSavedState(MiniGameCommon::StateReader& reader);

class Gameplay : public MiniGameCommon::MiniGameBase {
public:
    // A parent scene without the game's layer is a fatal error naming it. A
    // layer missing from the cabinet scene is logged as an error naming it,
    // and the game stays as far as it was built: without its chips it has
    // nothing to play, starts on the scene's variable all the same (so the
    // skip can end it), and keeps any saved state it is given as it came.
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    void SoftReset() override;
    // Settles a sliding chip on its slot first (the game is about to close).
    void WriteState(MiniGameCommon::StateWriter& writer) const override;
    void ReadState(MiniGameCommon::StateReader& reader) override;

    void ShowModel();
    // Whether every layer of the cabinet scene was found.
    bool IsBuilt() const { return model != nullptr; }

    std::unique_ptr<SceneTools::ScenePlayer> cabinet;
    std::unique_ptr<WeaponCabinetModel> model;
    std::array<Slot, kSlotCount> slots;
    std::array<Chip, kChipCount> chips;
    GameTools::Sprite2D* lockPart1 = nullptr; // "chip_1"
    GameTools::Sprite2D* lockPart2 = nullptr; // "chip_2"
    // The saved bytes read by a game that could not be built, written back
    // unchanged when it is saved.
    std::vector<uint8_t> keptState;

protected:
    // Each chip on its own socket stands ringed with light, the others
    // unlit, none glowing (no chip is chosen yet), every chip's picture at
    // its own alpha: the light a reopened lock would light up over its
    // first frames.
    void ShowStateAtOnce() override;
    // It starts in its update once its start variable is set.
    bool StartsInItsUpdate() const override { return true; }

private:
    // Looks up the cabinet scene's layers and makes the model; raises
    // VelkorEngine::Error at the first missing layer.
    void Build();
};

} // namespace TheGame::WeaponCabinet
