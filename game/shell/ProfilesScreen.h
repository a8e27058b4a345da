#pragma once
// The player windows of the main menu scene: the welcome window that asks
// for the first player's name, the new-profile and delete-profile windows
// and the list of players. The scene opens and closes the windows; this
// handler talks with them through variables of the menu's shared store and a
// few of the scene's widgets. It creates, deletes and selects profiles,
// starts a play mode anew when the menu asks for it, and after every change
// of the active profile writes that profile's name, completion flags,
// difficulty and cross-play-mode variables into the store.
#include "game_framework/ScreenHandlerBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUIButton;
class GUIEditBox;
class GUIScrollArea;
class GUITextLabel;
class GUIWindow;
}
namespace GUITools {
class GUITextTool;
}
namespace GameFramework {
class ProfileManagerBase;
}
namespace QuestEngine {
class ProfileHOG;
}
namespace SceneTools {
class SceneLayer;
}

namespace TheGame {

class GameMainMenu;
class LevelManager;

class GameHandlerProfiles : public GameFramework::GameHandlerProfilesBase {
public:
    static constexpr const char* WelcomeEditBox = "window_welcome/controls/edit_box/text";
    static constexpr const char* NewProfileEditBox = "window_create_profile/controls/edit_box/text";
    static constexpr const char* NewProfileOkButton = "window_create_profile/controls/button_0";
    static constexpr const char* NewProfileCancelButton = "window_create_profile/controls/button_1";
    static constexpr const char* DeleteText = "window_delete_profile/controls/text";
    static constexpr const char* ProfileNameLabel = "window_main_menu/controls/button_profile/profile_name_text";
    static constexpr const char* ProfilesButton = "window_profiles/controls/button_0";
    static constexpr const char* ScrollLayer = "window_profiles/controls/scroll";
    static constexpr const char* RowPrefix = "window_profiles/controls/scroll/window_users/name_";
    static constexpr int MaxRows = 100;
    // From this many profiles on the menu offers no new one.
    static constexpr std::size_t TooManyProfiles = 15;
    // How far one notch of the mouse wheel scrolls the list, in GUI units
    // (two rows of the menu's list).
    static constexpr float WheelStep = 72.0f;
    static constexpr const wchar_t* DefaultProfileName = L"Player";
    // A display name that marks the main play mode completed at once.
    static constexpr const wchar_t* CompletedName = L"qorvimaslet";

    GameHandlerProfiles(LevelManager* levels, const GUITools::GUITextTool* texts,
                        GameFramework::ProfileManagerBase* profiles, GameMainMenu* mainMenu);
    ~GameHandlerProfiles() override;
    void Update() override;
    std::string GetName() const override { return "GameHandlerProfiles"; }

    // Finds the widgets and rows of the menu scene (a missing one is fatal)
    // and prepares the welcome window.
    void BindWindows();
    // Writes the active profile's name, flags, variables and difficulty into
    // the store.
    void UpdateProfileVariables();

    // The active profile as a hidden-object profile, or null.
    QuestEngine::ProfileHOG* ActiveProfile() const;

    struct Row {
        VelkorEngine::GUIButton* button = nullptr;
        VelkorEngine::GUITextLabel* title = nullptr;
    };

    LevelManager* levels = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    GameFramework::ProfileManagerBase* profiles = nullptr;
    GameMainMenu* mainMenu = nullptr;
    bool windowsBound = false;
    bool placeholderCleared = false;

    VelkorEngine::GUIEditBox* welcomeEdit = nullptr;
    VelkorEngine::GUIEditBox* newProfileEdit = nullptr;
    VelkorEngine::GUIWindow* newProfileOk = nullptr;
    VelkorEngine::GUIWindow* newProfileCancel = nullptr;
    VelkorEngine::GUITextLabel* deleteText = nullptr;
    VelkorEngine::GUITextLabel* profileNameLabel = nullptr;
    VelkorEngine::GUIWindow* profilesButton = nullptr;
    VelkorEngine::GUIScrollArea* scroll = nullptr;
    std::vector<Row> rows;
    std::vector<std::wstring> shownNames;
    // Counts the notches the mouse wheel turned between two updates.
    class WheelCounter;
    std::unique_ptr<WheelCounter> wheel;

    // The store's live values.
    std::string* trackWelcome = nullptr;
    std::string* trackNewProfile = nullptr;
    std::string* trackDeleteProfile = nullptr;
    std::string* trackProfiles = nullptr;
    std::string* addProfile = nullptr;
    std::string* deleteProfile = nullptr;
    std::string* gameplayType = nullptr;
    std::string* startLocationMain = nullptr;
    std::string* startLocationBonus = nullptr;
    std::string* nameEmpty = nullptr;
    std::string* nameConflict = nullptr;
    std::string* lastProfile = nullptr;
    std::string* anyProfile = nullptr;
    std::string* profileCorrupted = nullptr;
    std::string* tooManyProfiles = nullptr;

private:
    SceneTools::SceneLayer* FindLayerOrFatal(const std::string& path) const;
    const std::wstring& Text(const char* key) const;
    void SetVariable(const char* name, const std::string& value) const;
    void PrepareSkipMenus();
    void StartPlayMode();
    void TrackWelcome();
    void TrackNewProfile();
    void TrackDeleteProfile();
    void TrackProfiles(int wheelNotches);
    // Shows the names in the rows and fits the scroll to the rows that hold
    // one; `keepScroll` leaves the list where it was scrolled to.
    void FillRows(bool keepScroll = false);
    void FitScrollToRows();
    // Adds, activates and remembers a new profile; false when the name was
    // refused.
    bool CreateProfile(const std::wstring& name);
    std::wstring ActiveName() const;
};

} // namespace TheGame
