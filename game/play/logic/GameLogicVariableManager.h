#pragma once
// The fixed scene variables through which the scene scripts and the game
// logic talk: a script sets a request, the game logic acts on it and clears
// it; states are published the same way. Each is bound once, so the frame
// reads them through pointers instead of looking names up.
#include <array>
#include <cstdint>
#include <string>

namespace SceneTools {
class SceneVariableManager;
}

namespace TheGame {

class GameLogicVariableManager {
public:
    // Slot indexes; slot 33 has no variable.
    enum Slot : int32_t {
        ShowComment = 0,
        ShowRandomComment = 1,
        SceneStartup = 2,
        SceneAnimation = 3,
        SceneAnimationState = 4,
        SceneAnimationSpeed = 5,
        SceneAnimationPlaying = 6,
        DropItemAfterUse = 7,
        InventoryItemOnMouse = 8,
        GoToPlace = 9,
        CollectPosition = 10,
        CollectHoItem = 11,
        CollectItem = 12,
        RemoveItem = 13,
        DropItem = 14,
        ShowBlackStripes = 15,
        SetTopBlackStripeSize = 16,
        SetBottomBlackStripeSize = 17,
        BlackStripesText = 18,
        OpenSubscreen = 19,
        CloseSubscreen = 20,
        GameIsOver = 21,
        GameIsOverCe = 22,
        ExitToMainMenu = 23,
        HideGlints = 24,
        DisableCloseSubscreen = 25,
        DisableHint = 26,
        OpenInventory = 27,
        LockScene = 28,
        HideUi = 29,
        ShowGlint = 30,
        HideGlint = 31,
        MuteGameMusic = 32,
        HideCursor = 34,
        ShowSkipForVideo = 35,
        DisableDiary = 36,
        PlayLeaveSceneSound = 37,
        MuteSoundGroups = 38,
        UnmuteSoundGroups = 39,
        FullscreenVideoState = 40,
        StartDialog = 41,
        StartDialogModal = 42,
        StopDialog = 43,
        UiOpenArtefact = 44,
        LockArtefactScene = 45,
        CollectCollectionPieceIndex = 46,
        CollectCollectionPieceLayerName = 47,
        CollectionNewPieceFound = 48,
        HoAlternativeMinigameActive = 49,
        CurrentScene = 50,
        MapClose = 51,
        ChangePlaylist = 52,
        MorphingObjectCollected = 53,
        AddBonus0 = 54,
        AddBonus1 = 55,
        AddBonus2 = 56,
        AddBonus3 = 57,
        AddBonus4 = 58,
        AddBonusPos0 = 59,
        AddBonusPos1 = 60,
        AddBonusPos2 = 61,
        AddBonusPos3 = 62,
        AddBonusPos4 = 63,
        AddBonusLayer0 = 64,
        AddBonusLayer1 = 65,
        AddBonusLayer2 = 66,
        AddBonusLayer3 = 67,
        AddBonusLayer4 = 68,
        AddPlateBonus0 = 69,
        AddPlateBonus1 = 70,
        AddPlateBonus2 = 71,
        AddPlateBonus3 = 72,
        AddPlateBonus4 = 73,
        AddPlateBonus0Id = 74,
        AddPlateBonus1Id = 75,
        AddPlateBonus2Id = 76,
        AddPlateBonus3Id = 77,
        AddPlateBonus4Id = 78,
        AddBonus0Id = 79,
        AddBonus1Id = 80,
        AddBonus2Id = 81,
        AddBonus3Id = 82,
        AddBonus4Id = 83,
        BonusPlateName = 84,
        BonusPlateIcon = 85,
        BonusPlateScore = 86,
        ChangeScoreName = 87,
        ChangeScorePoints = 88,
        ChangeScoreType = 89,
        ChangeScoreIcon = 90,
        ChangeScoreFlag = 91,
        EngineTrackImpNameWindow = 92,
        SlotCount = 93,
    };

    struct Binding {
        const char* name;
        int32_t slot;
        const char* defaultValue; // null: the stored value is kept
    };
    static const std::array<Binding, 92> Table;

    GameLogicVariableManager() = default;
    virtual ~GameLogicVariableManager();
    GameLogicVariableManager(const GameLogicVariableManager&) = delete;
    GameLogicVariableManager& operator=(const GameLogicVariableManager&) = delete;

    // Binds every variable of the table in its order (created empty when
    // missing) and sets those with a default to it; the others keep the
    // value the gameplay store saved, so requests survive leaving.
    void Bind(SceneTools::SceneVariableManager& variables);

    // The live value of a slot; null before binding and for slot 33.
    std::string* Get(int32_t slot) const;
    // A non-empty value is a request or a state.
    bool IsSet(int32_t slot) const;
    std::string Value(int32_t slot) const;
    void Set(int32_t slot, const std::string& value);
    // Sets the empty string in place, so the binding stays valid.
    void Clear(int32_t slot);

private:
    std::array<std::string*, SlotCount> slots{};
};

} // namespace TheGame
