#pragma once
// The controller of one location while it is played: it builds the location
// in stages over several frames, then runs every frame the hidden-object
// search, the inventory and the use of items on the scene, hints and skips,
// comments, dialogs, subscreens, the diary, artefact and map screens, the
// score, the cursor and the end of the game. When it is destroyed it writes
// the location's progress into the profile and the play mode's folder.
//
// Scene scripts drive it only through scene variables: a script sets a
// request variable, the update acts on it and clears it.
//
// Its face is the shell's: `Create` makes it, `LoadLocation` is called until
// the location is complete, then `Update` once a frame, and the destructor
// saves. A few queries tell the tests what the location shows;
// everything else is private. Its source is split by concern: GameLogic.cpp
// (construction, teardown, shared services), GameLogicLoading.cpp,
// GameLogicFrame.cpp, GameLogicClicks.cpp, GameLogicHints.cpp,
// GameLogicScreens.cpp, GameLogicRequests.cpp, GameLogicCheats.cpp and
// GameLogicSaves.cpp.
#include "game/shell/Game.h"
#include "game/shell/ShellGameLogic.h"
#include "scene_tools/variables/NamedVariable.h"
#include "game/play/logic/ClickRules.h"
#include "game/play/logic/DifficultyParameters.h"
#include "game/play/logic/ExtrasPuzzleCollection.h"
#include "game/play/logic/FrameConditions.h"
#include "game/play/logic/LoadingSequence.h"
#include "game/play/logic/ShutdownSaves.h"

#include "engine/core/Math.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class Camera;
class GUIWindow;
class Timer;
}
namespace GameTools {
class DataKeeper;
class SoundLibrary;
class Sprite2D;
}
namespace GUITools {
class GUITextTool;
}
namespace SceneTools {
class SceneCameraAnimation;
class SceneEventManager;
class SceneLayer;
class ScenePlayer;
class ScenePlayerCreatorBase;
class ScenePlayersGroup;
class SceneVariableManager;
}
namespace QuestEngine {
class AchievementManager;
class CommentManager;
class DropZone;
class GlintManager;
class GlintQuestSource;
class GroupManager;
class HiddenObjectsHintManager;
class HintSystem;
class HoAlternativeMinigame;
class InventoryHintSink;
class LocationInfo;
class MapScreen;
class MiniGameBase;
class MiniGamesManager;
class ProfileHOG;
class ProfileScene;
class RapidClickManager;
class SubscreenManager;
class DiaryScreen;
class WrongClickMarkers;
}

namespace TheGame {

class Dialog;
class EffectsFactory;
class GameData;
class GameLogicData;
class GameLogicVariableManager;
class GUIGameCursor;
class GUIGameUI;
class HintArrowsManager;
class Inventory;
class InventoryItemFly;
class InventorySubscreenManager;
class ItemFlight;
class LevelManager;
class MiniGamesFactory;
class MusicManager;
class Profile;
class ScoreManager;
class ScorePlateQueue;
class UI;
class VideoManager;

class GameLogic : public ShellGameLogic {
public:
    // `profile` is the player's profile (play modes, scene states,
    // achievements); its game records (score, extras puzzle) are reached
    // when it is the game's own profile. `cursor` may be null (no game
    // cursor: the key is still worked out, only not shown).
    GameLogic(GameFramework::LevelInfo* level, GameFramework::StageInfo* stage, GUIGameUI* gameUI,
              LevelManager* levelManager, GameTools::SoundLibrary* sounds, MusicManager* music,
              QuestEngine::ProfileHOG* profile, GUIGameCursor* cursor, GameData* resources,
              GameTools::DataKeeper* levelData, const GUITools::GUITextTool* texts,
              VelkorEngine::GUIWindow* sceneWindow, VelkorEngine::GUIWindow* upperWindow);
    ~GameLogic() override;

    // ShellGameLogic.
    bool LoadLocation() override;
    void Update() override;

    // The level logic the shell's handler makes (the factory of the game).
    static std::unique_ptr<ShellGameLogic> Create(const GameLogicContext& context);
    // The game's pointer (`GUIGameCursor`) under `parent`, for the shell.
    static Game::GameCursor MakeCursor(const GameTools::DataKeeper* resources, VelkorEngine::GUIWindow* parent);

    // What the location shows now, for the checks of the tests.
    bool IsLoaded() const { return loaded; }
    bool HasItemGroups() const { return hasItemGroups; }
    bool DialogActive() const;
    bool GiveItemPopUpOpen() const;
    bool InventoryHoldsItem() const;
    bool PenaltyVideoPlaying() const;
    QuestEngine::GroupManager* CurrentGroupManager() const;
    VelkorEngine::Vector2 Pointer() const;
    // Where the ".caf" and ".fvs" states of the location lie.
    std::wstring CameraAnimationPath();
    std::wstring VideoStatePath();

private:
    // The tests' one way in to arrange and inspect the state the public
    // face does not show (tests/game_play_logic/GameLogicTestPeer.h); no
    // code of the game uses it.
    friend struct GameLogicTestPeer;

    // GUI resolution of the play screen, in GUI units.
    static constexpr float GuiWidth = 1024.0f;
    static constexpr float GuiHeight = 768.0f;
    static constexpr float CommentSeconds = 3.0f;
    static constexpr float SoundFade = 0.2f;
    static constexpr uint32_t StatePreloadLimit = 2097152;

    // The grouping windows, in the order they are made.
    enum GroupWindow : int32_t {
        ScreensWindow = 0,         // layer 500: diary and artefact
        HintWindow = 1,            // layer 500: hint arrows and quest-hint runes
        VideoWindow = 2,           // layer 600: the full-screen video
        AlternativeHintWindow = 3, // layer 10000: runes of the alternative game
        ReservedWindow = 4,        // layer 610
        MapWindow = 5,             // layer 200
        AlternativeWindow = 6,     // layer 0: the mahjong board
        GroupWindowCount = 7,
    };
    static constexpr int32_t GroupWindowLayers[GroupWindowCount] = {500, 500, 600, 10000, 610, 200, 0};

    // Services every part uses, and the frame state (GameLogic.cpp).
    std::string Var(const std::string& name) const;
    void SetVar(const std::string& name, const std::string& value);
    bool VarSet(int32_t slot) const;
    std::string VarValue(int32_t slot) const;
    void VarClear(int32_t slot);
    // The live value of a bound slot, empty when unbound; never a copy.
    const std::string& SlotText(int32_t slot) const;
    void PlaySound(const std::string& name) const;
    void ShowComment(const std::wstring& text, bool dismissible = true);
    std::wstring Text(const std::string& key) const;
    // Frame state read by the predicates of the frame.
    FrameState CurrentFrameState() const;
    bool PointerOverHud() const;
    bool PointerOverInventory() const;
    // The front-most layer under the pointer of all scenes belongs to
    // another scene than the current one and is drawn over it.
    bool PointerOverOtherScene() const;
    bool IsInventoryItem(const std::string& name) const;
    std::vector<SceneTools::ScenePlayer*> AllPlayers() const;
    bool FindLayerEverywhere(const std::string& path, SceneTools::SceneLayer*& layer,
                             SceneTools::ScenePlayer*& player) const;
    void FadeTracks(const char* first, const char* second, float target, float seconds);
    std::string GetSceneName(const SceneTools::ScenePlayer* player) const;
    void DeleteGroupWindows();

    // Staged loading (GameLogicLoading.cpp).
    void RestartLoadingClock();
    // The level's two holders (its scenes below, its interface above) are
    // hidden while the level loads and shown once it is whole; the pointer
    // stays in its own holder until then.
    void ShowLevelHolders(bool shown);
    // Takes the pointer from the level's two holders (true) or gives it
    // back: a paused level lies under the pause menu.
    void ShutLevelInput(bool shut);
    void RunLoadingStage(int32_t stage);
    void LoadingStage0();
    void LoadingStage1();
    void MakeSubscreenManagers();
    void LiftUpperWindow(int32_t reserve = 0);
    // Puts the mahjong board's window behind the rest of the upper window
    // while the board is shown, and back when it is gone.
    void PlaceAlternativeBoard(bool shown);
    void LowerUpperWindow();
    // Tells the root GUI scene how far the upper window is lifted, so that
    // the pause menu comes in front of it.
    void PublishMenuHeights();
    void ApplySubscreenStates();
    void LoadingStage4();
    void LoadingStage5();
    void LoadingStage6();
    void LoadingStage7();
    void PrepareScenePlayer(SceneTools::ScenePlayer* player, const std::string& sceneName);

    // The frame's order and what it publishes (GameLogicFrame.cpp).
    void UpdateHoAvailability();
    const std::string& AchievementSummary();
    void WriteDifficultyVariables();
    void PublishTotalScore();
    // `state`: the frame state gathered just before, which the cursor sees.
    void UpdateCursor(const FrameState& state);
    void UpdateInventoryState();

    // Clicks and item use (GameLogicClicks.cpp).
    void MarkCollected(const std::string& layerPath, const std::string& sceneName);
    void CallHandlerEverywhere(const std::string& handler);
    void ClickOnScene(SceneTools::ScenePlayer* player);
    void OnHiddenObjectFound(SceneTools::SceneLayer* layer, SceneTools::ScenePlayer* player);
    void CollectHiddenObjectByName(const std::string& name);
    void UpdateHeldItemOutcome();
    // Whether the give-item pop-up opened for the item.
    bool GiveItem(const std::string& item);
    void UpdateHiddenObjectCompletion();

    // Hints, skips and the alternative game (GameLogicHints.cpp).
    void UpdateHintAndSkip();
    void CollectItemThroughAlternative(const std::string& item);
    void UpdateHoAlternative();

    // The current scene and the screens (GameLogicScreens.cpp).
    void UpdateCurrentScene();
    void UpdateSubscreenRequests();
    void UpdateInteractiveItemSubscreen();
    void UpdateDiary();
    void UpdateArtefact();
    void UpdateMap();
    void UpdateHud();
    void UpdateDialogs();
    void UpdateFullScreenVideo();
    void UpdateMenuButton();

    // Scripted requests (GameLogicRequests.cpp).
    void UpdateBonuses();
    void UpdatePlates();
    void UpdateRapidClicks();
    void UpdateComments();
    void UpdateGlints();
    void UpdateCameraAnimation();
    void UpdateScriptedItems();
    void UpdateCollectionPiece();
    void UpdateExtrasPuzzlePiece();
    void ReceiveAchievements();
    void UpdateEndOfGame();
    void GoToPlace(const std::string& place);
    void UpdateImpNameWindow();

    // Cheat and developer keys (GameLogicCheats.cpp).
    void FindAllItems();
    void ProcessCheatKeys();
    void ProcessDeveloperFile();

    // The saves made when the location is left (GameLogicSaves.cpp).
    void RunShutdownStep(SaveStep step);


    // Services handed in.
    GUIGameUI* gameUI = nullptr;
    LevelManager* levelManager = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    MusicManager* music = nullptr;
    QuestEngine::ProfileHOG* profile = nullptr;
    Profile* gameProfile = nullptr; // the same profile when it is the game's
    GUIGameCursor* cursor = nullptr;
    GameData* resources = nullptr;
    GameTools::DataKeeper* levelData = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    VelkorEngine::GUIWindow* sceneWindow = nullptr;
    VelkorEngine::GUIWindow* upperWindow = nullptr;
    int32_t upperWindowLayer = 0; // the upper window's own layer
    int32_t upperWindowLift = 0;  // layers added to it and the holders after it, taken back at the end
    GameFramework::LevelInfo levelCopy;
    GameFramework::StageInfo stageCopy;

    VelkorEngine::GUIWindow* groupWindows[GroupWindowCount] = {};
    std::unique_ptr<GameTools::Sprite2D> dimming;
    DifficultyParameters difficulty;

    // Level description.
    std::unique_ptr<QuestEngine::LocationInfo> location;
    std::string place;
    bool hasItemGroups = false;
    bool nothingLeftToFind = false;
    bool loaded = false;
    // GoToPlace stored another current level: saved as the place is left.
    bool levelChanged = false;
    VelkorEngine::Timer* loadingTimer = nullptr;
    std::unique_ptr<LoadingSequence> loading;

    // Made by the constructor.
    std::unique_ptr<ScoreManager> score;
    std::unique_ptr<ScorePlateQueue> plates;
    std::unique_ptr<EffectsFactory> effects;
    std::unique_ptr<SceneTools::SceneEventManager> events;
    std::unique_ptr<SceneTools::ScenePlayerCreatorBase> creator;
    std::unique_ptr<SceneTools::ScenePlayersGroup> players;
    std::unique_ptr<MiniGamesFactory> miniGamesFactory;
    std::unique_ptr<QuestEngine::MiniGamesManager> miniGames;
    std::unique_ptr<GameLogicVariableManager> bindings;
    ExtrasPuzzleCollection extrasPieces;
    VelkorEngine::Timer* playTimer = nullptr;
    std::unique_ptr<VideoManager> video;
    VelkorEngine::Camera* camera = nullptr;
    std::unique_ptr<SceneTools::SceneCameraAnimation> cameraAnimation;
    std::string goTo; // the console variable g_go_to
    bool goToRegistered = false;

    // Made by loading.
    QuestEngine::ProfileScene* profileScene = nullptr;
    std::vector<std::unique_ptr<QuestEngine::GroupManager>> groupManagers;
    int32_t currentGroup = 0;
    std::unique_ptr<QuestEngine::InventoryHintSink> inventoryHints;
    std::unique_ptr<Inventory> inventory;
    SceneTools::ScenePlayer* locationPlayer = nullptr;
    std::unique_ptr<QuestEngine::SubscreenManager> subscreens;
    std::unique_ptr<InventorySubscreenManager> inventorySubscreens;
    std::unique_ptr<QuestEngine::DiaryScreen> diary;
    std::unique_ptr<QuestEngine::DiaryScreen> artefact;
    std::unique_ptr<QuestEngine::MapScreen> map;
    std::unique_ptr<UI> hud;
    std::unique_ptr<QuestEngine::HiddenObjectsHintManager> hoHints;
    std::unique_ptr<QuestEngine::GlintQuestSource> glintQuests;
    std::unique_ptr<QuestEngine::GlintManager> glints;
    std::unique_ptr<QuestEngine::CommentManager> comments;
    std::unique_ptr<Dialog> dialog;
    std::unique_ptr<QuestEngine::RapidClickManager> rapidClicks;
    std::unique_ptr<HintArrowsManager> hintArrows;
    std::unique_ptr<QuestEngine::WrongClickMarkers> wrongClicks;
    std::vector<std::unique_ptr<QuestEngine::DropZone>> dropZones;
    std::vector<SceneTools::SceneLayer*> alwaysAllowClicks;
    std::vector<SceneTools::SceneLayer*> doNotDiscard;
    std::vector<SceneTools::SceneLayer*> noRapidClicks;
    std::vector<std::unique_ptr<GameTools::Sprite2D>> cheatHighlights;
    bool cheatHighlightsShown = false;
    // The developer item file could not be deleted: it is not read again.
    bool developerFileUndeletable = false;
    // The file's path under the base folder, made at the first frame.
    std::string developerFilePath;
    std::unique_ptr<QuestEngine::HoAlternativeMinigame> alternative;

    // Current scene.
    SceneTools::ScenePlayer* currentPlayer = nullptr;
    QuestEngine::MiniGameBase* currentMiniGame = nullptr;
    std::string currentSceneName;
    std::string cursorName = "default";
    bool cursorVisible = true;
    SceneTools::SceneVariableManager* variables = nullptr;
    QuestEngine::AchievementManager* achievements = nullptr;

    // Per frame.
    // True until the place's first frame has started the game of a
    // close-up it opened with.
    bool firstFrame = true;
    bool frameFlags[3] = {false, false, false}; // paused, diary open, map open
    bool& paused = frameFlags[0];
    bool& diaryOpen = frameFlags[1];
    bool& mapOpen = frameFlags[2];
    bool artefactOpen = false;
    bool hoveredAlwaysAllowClicks = false;
    bool hoveredDoNotDiscard = false;
    bool hoveredNoRapidClicks = false;
    int32_t clickResult = 4;
    bool animatedApplication = false;
    bool musicDucked = false;
    bool dialogRunning = false;
    std::string runningDialog;
    bool locationAcceptsInput = true;

    // Items.
    std::vector<std::unique_ptr<ItemFlight>> flights;
    FoundItemTimes foundTimes;
    float itemClock = 0.0f;
    std::string rewardItem; // the inventory item a hidden-object item also is
    std::string pendingSubscreen;
    std::unique_ptr<InventoryItemFly> pieceFlight;

    // End of the game.
    bool creditsFollow = false;
    std::string congratulation;

    // The missing imp-name layer is reported once per visit.
    bool impLayerMissingLogged = false;

    // Variables of fixed names the frame reads or writes, looked up once.
    SceneTools::NamedVariable cursorXVar{"_cursor_x"};
    SceneTools::NamedVariable cursorYVar{"_cursor_y"};
    SceneTools::NamedVariable totalScoreVar{"TOTAL_SCORE"};
    SceneTools::NamedVariable newAchievementsVar{"_new_achievements_state"};
    SceneTools::NamedVariable miniGameUnderMinuteVar{"_complete_mini_game_under_minute"};
    SceneTools::NamedVariable openWebSiteVar{"open_web_site"};
    SceneTools::NamedVariable mapGoToPlaceVar{"_map_go_to_place"};
    SceneTools::NamedVariable extrasPieceVar{"_extras_puzzle_piece_collected"};
    SceneTools::NamedVariable rewardAfterHiddenVar{"_item_name_after_hidden_completed"};
    SceneTools::NamedVariable usedSkipVar; // "_used_skip_on_minigame-" + place
    SceneTools::NamedVariable videoSizeVar{"_full_screen_video_size"};
    SceneTools::NamedVariable videoPositionVar{"_full_screen_video_position"};
    std::vector<SceneTools::NamedVariable> achievementRequests; // "_achievement_" + id, in id order
    // The difficulty variables hold what was last written for these
    // settings; they are written again only when either changed.
    SceneTools::NamedVariable difficultyVars[QuestEngine::DifficultySettings::VariableCount];
    std::string difficultyWritten[QuestEngine::DifficultySettings::VariableCount];
    QuestEngine::DifficultySettings difficultyWrittenFor;
    bool difficultyWrittenOnce = false;
    // The pointer's coordinates and the total score as last formatted.
    uint32_t cursorXBits = 0;
    uint32_t cursorYBits = 0;
    bool cursorFormatted = false;
    std::string cursorXText;
    std::string cursorYText;
    uint32_t totalScoreShown = 0;
    bool totalScoreFormatted = false;
    std::string totalScoreText;
    // The hidden-object availability variable of each group of the group
    // manager it was made for.
    struct HoAvailability {
        const void* group = nullptr;
        SceneTools::NamedVariable variable;
    };
    const QuestEngine::GroupManager* hoAvailabilityManager = nullptr;
    std::vector<HoAvailability> hoAvailability;
    // The achievement summary as last made, and the state of every
    // achievement it was made from (what the summary shows of each).
    struct AchievementMark {
        const void* achievement = nullptr;
        bool unlocked = false;
        int32_t target = 0;
        int32_t progress = 0;
        bool operator==(const AchievementMark&) const = default;
    };
    std::vector<AchievementMark> summaryMarks;
    std::string summaryText;
    bool summaryMade = false;
    // MOUSE1 pressed in this frame, read once per update (-1: outside the
    // update, read when asked).
    int8_t framePressed = -1;
};

} // namespace TheGame
