#pragma once
// The heads-up display of a location: the interface scene around the play
// area (panels, diary, artefact and map buttons, hint and skip buttons, score
// pop-ups), the item lists, the comment box, the mini-game description, the
// hint runes and the rapid-click penalty overlay. The game logic creates it
// at the end of loading a location, drives it once per frame and reads and
// writes its public members directly.
#include "engine/core/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUIButton;
class GUIWindow;
} // namespace VelkorEngine

namespace GameTools {
class DataKeeper;
class SoundLibrary;
} // namespace GameTools

namespace GUITools {
class GUITextTool;
}

namespace SceneTools {
class ScenePlayer;
class SceneVariableManager;
} // namespace SceneTools

namespace QuestEngine {
class GroupManager;
}

namespace TheGame {

class CommentBox;
class GroupsDisplayList;
class HintRunes;
class MiniGameDescription;
class PopupItemsManager;
class Profile;
class RapidClickPenalty;

class UI {
public:
    static constexpr const char* ScenePath = "data\\ingame_ui\\ui.xml";
    static constexpr const char* HintButtonPath =
        "right_part_parent/hint_skip_button_parent/hint_button_parent/hint_button";
    static constexpr const char* SkipButtonPath =
        "right_part_parent/hint_skip_button_parent/skip_button_parent/skip_button";
    static constexpr const char* DiaryButtonPath = "left_part_parent/diary_ui_parent/book_selection";
    static constexpr const char* ArtefactButtonPath = "right_part_parent/artefact_parrent/artefact";

    enum ButtonMode : int32_t {
        HintMode = 0,
        SkipMode = 1,
        ModeNotSet = 2
    };
    enum Button : int32_t {
        HintButton = 0,
        SkipButton = 1
    };

    UI(const GameTools::DataKeeper* gameData, const GUITools::GUITextTool* texts,
       const GameTools::DataKeeper* levelData, GameTools::SoundLibrary* sounds,
       const std::vector<QuestEngine::GroupManager*>& groupManagers, int32_t currentIndex,
       VelkorEngine::GUIWindow* parentWindow, SceneTools::SceneVariableManager* variables, Profile* profile);
    virtual ~UI();
    UI(const UI&) = delete;
    UI& operator=(const UI&) = delete;

    void SetUpScene();
    // `pauseFlags`: game paused, diary open, map open.
    void Update(const bool* pauseFlags);
    void ShowItemList(bool show);
    void SetCurrentList(int32_t index);
    void SetButtonMode(int32_t mode);
    // Once the player has taken the skip of the running mini-game, or has
    // solved it, its ending plays on, and the skip button fades out and takes
    // no clicks until the game is over; it comes back when the skip is asked
    // for again (skip mode, not withheld), never over the hint button.
    void SetSkipWithheld(bool withheld);
    bool IsButtonPushed(int32_t button) const;
    void SetHintUsed(float value);
    void SetSkipUsed();
    bool IsMouseOver() const;
    void SetDiaryButtonEnabled(bool enabled);
    void SetArtefactButtonEnabled(bool enabled);
    bool IsDiaryButtonClicked() const;
    bool IsArtefactButtonClicked() const;
    void AddHintRune(VelkorEngine::Vector2 centre, float radius, VelkorEngine::GUIWindow* parent);
    GroupsDisplayList* GetCurrentList() const;

    // The panel positions at slide progress p (GUI units); `left` is the left
    // edge of the visible GUI area.
    static float AdvancePanelSlide(float p, bool shown, float dt);
    static VelkorEngine::Vector2 LeftPartPosition(float p);
    static VelkorEngine::Vector2 RightPartPosition(float p);
    static float LeftCutX(float p, float left);
    // A plain file name: no folder separators, drive or parent reference.
    static bool IsPlainFileName(const std::wstring& name);
    // Writes the desktop text file `name` in `folder`: UTF-8 with its
    // byte-order mark. Never overwrites a file with other content. Logs and
    // answers false when refused or failed.
    static bool WriteDesktopFile(const std::wstring& folder, const std::wstring& name, const std::wstring& text);

    const GameTools::DataKeeper* levelData = nullptr;
    const GameTools::DataKeeper* gameData = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    VelkorEngine::GUIWindow* parentWindow = nullptr;
    VelkorEngine::GUIWindow* leftCut = nullptr;
    VelkorEngine::GUIWindow* rightCut = nullptr;
    VelkorEngine::GUIWindow* leftPart = nullptr;
    VelkorEngine::GUIWindow* rightPart = nullptr;
    VelkorEngine::GUIWindow* listsWindow = nullptr;
    VelkorEngine::GUIWindow* runesWindow = nullptr;
    VelkorEngine::GUIWindow* commentWindow = nullptr;
    VelkorEngine::GUIWindow* penaltyWindow = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;
    Profile* profile = nullptr;
    VelkorEngine::GUIWindow* leftInput = nullptr;
    VelkorEngine::GUIWindow* rightInput = nullptr;
    std::unique_ptr<RapidClickPenalty> penalty;
    std::unique_ptr<CommentBox> commentBox;
    bool buttonsEnabled = true;
    int32_t buttonMode = ModeNotSet;
    std::unique_ptr<MiniGameDescription> miniGameDescription;
    GameTools::SoundLibrary* sounds = nullptr;
    std::vector<std::unique_ptr<HintRunes>> hintRunes;
    int32_t currentList = 0;
    std::vector<std::unique_ptr<GroupsDisplayList>> lists;
    std::string* clickOnMap = nullptr;
    std::string* saveOnDesktop = nullptr;
    std::unique_ptr<PopupItemsManager> popups;
    std::string cursorName = "default";
    float skipChargeTime = 0.0f;
    bool panelsShown = true;
    float panelSlide = 1.0f;
    bool itemListReported = false;
    bool skipWithheld = false;
    // The skip button itself is faded out (its own fade, under its parent's).
    bool skipButtonOut = false;
    // The place's first frame has been set up: the skip button's own state
    // and the slides of the item lists and the description put at once
    // where that frame shows them. Later changes fade and slide.
    bool firstFrameSet = false;
    // Where the desktop file goes; the user's desktop unless replaced.
    std::function<std::wstring()> desktopFolder;

private:
    void UpdateHintRunes(const bool* pauseFlags);
    void UpdatePanels(float dt);
    void UpdateSkipButton();
    void UpdateDesktopFile();
    VelkorEngine::GUIWindow* ButtonWindow(const char* path) const;

    // Found once when the scene is set up: the scene keeps its layers and
    // their windows as long as it lives.
    VelkorEngine::GUIWindow* diaryButton = nullptr;
    VelkorEngine::GUIWindow* artefactButton = nullptr;
    const VelkorEngine::GUIButton* hintButton = nullptr;
    const VelkorEngine::GUIButton* skipButton = nullptr;
};

} // namespace TheGame
