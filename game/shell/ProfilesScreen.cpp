#include "game/shell/ProfilesScreen.h"

#include "engine/files/SaveTransaction.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIScrollArea.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui_text/GUITextTool.h"
#include "game/shell/GameMainMenu.h"
#include "game/shell/GameProfile.h"
#include "game/shell/LevelManager.h"
#include "game_framework/ProfileManagerBase.h"
#include "platform/window/Events.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace TheGame {

namespace {

using VelkorEngine::Color4;

constexpr Color4 ActiveRowColor{1.0f, 0.79f, 0.0f, 1.0f};
constexpr Color4 HoveredRowColor{0.88f, 0.12f, 0.0f, 1.0f};
constexpr Color4 OtherRowColor{0.4f, 0.0f, 0.0f, 0.6f};

// Player names take no punctuation: every ASCII punctuation character but
// the quotation mark and the apostrophe, and the numero sign.
bool IsNamePunctuation(wchar_t c)
{
    if (c == L'"' || c == L'\'')
        return false;
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E) || c == 0x2116;
}

// Restricts a name box to the letters of the texts without punctuation. The
// box's own symbol blocking would refuse the space as well (a font keeps no
// typeable glyph for it), though the letters allow it; so the letters carry
// the restriction, and only a box without letters falls back to blocking.
void RestrictToNameLetters(VelkorEngine::GUIEditBox& box)
{
    if (box.inputLetters.empty()) {
        box.symbolsBlocked = true;
        return;
    }
    std::wstring letters;
    for (wchar_t c : box.inputLetters)
        if (!IsNamePunctuation(c))
            letters += c;
    box.inputLetters = letters;
    box.symbolsBlocked = false;
}

void SetEnabled(VelkorEngine::GUIWindow* window, bool enabled)
{
    if (window == nullptr || window->enabled == enabled)
        return;
    window->enabled = enabled;
    window->UpdateEnabled();
}

} // namespace

// The wheel's turns arrive as window events, between two updates of the
// screen; the screen takes what they added up to once a frame.
class GameHandlerProfiles::WheelCounter final : public platform::window::EventListener {
public:
    WheelCounter() { platform::window::AddEventListener(this); }
    ~WheelCounter() { platform::window::RemoveEventListener(this); }
    WheelCounter(const WheelCounter&) = delete;
    WheelCounter& operator=(const WheelCounter&) = delete;

    void OnEvent(const platform::window::Event& event) override
    {
        if (event.type == platform::window::EventType::MouseWheel)
            notches += event.y;
    }
    // Notches turned away from the player (up) count positive.
    int Take() { return std::exchange(notches, 0); }

private:
    int notches = 0;
};

GameHandlerProfiles::GameHandlerProfiles(LevelManager* levels, const GUITools::GUITextTool* texts,
                                         GameFramework::ProfileManagerBase* profiles, GameMainMenu* mainMenu)
    : levels(levels), texts(texts), profiles(profiles), mainMenu(mainMenu)
{
    SceneTools::SceneVariableManager* store = mainMenu->variables;
    if (store->GetVariable("_engine_skip_menus") == "1")
        PrepareSkipMenus();
    trackWelcome = store->BindVariable("_engine_track_welcome");
    trackNewProfile = store->BindVariable("_engine_track_new_profile");
    trackDeleteProfile = store->BindVariable("_engine_track_delete_profile");
    trackProfiles = store->BindVariable("_engine_track_profiles");
    addProfile = store->BindVariable("_engine_add_profile");
    deleteProfile = store->BindVariable("_engine_delete_profile");
    gameplayType = store->BindVariable("_gameplay_type");
    startLocationMain = store->BindVariable("_engine_set_start_location_se");
    startLocationBonus = store->BindVariable("_engine_set_start_location_ce");
    nameEmpty = store->BindVariable("_engine_is_profile_name_empty");
    nameConflict = store->BindVariable("_engine_is_profile_name_conflict");
    lastProfile = store->BindVariable("_engine_is_last_profile");
    anyProfile = store->BindVariable("_engine_is_any_profile");
    profileCorrupted = store->BindVariable("_engine_is_profile_corrupted");
    tooManyProfiles = store->BindVariable("_too_many_profiles");
    wheel = std::make_unique<WheelCounter>();
}

GameHandlerProfiles::~GameHandlerProfiles() = default;

QuestEngine::ProfileHOG* GameHandlerProfiles::ActiveProfile() const
{
    return profiles != nullptr ? dynamic_cast<QuestEngine::ProfileHOG*>(profiles->GetActiveProfile()) : nullptr;
}

std::wstring GameHandlerProfiles::ActiveName() const
{
    const GameFramework::ProfileBase* active = profiles != nullptr ? profiles->GetActiveProfile() : nullptr;
    return active != nullptr ? active->GetDisplayName() : std::wstring();
}

const std::wstring& GameHandlerProfiles::Text(const char* key) const
{
    static const std::wstring none;
    return texts != nullptr ? texts->GetText(key) : none;
}

void GameHandlerProfiles::SetVariable(const char* name, const std::string& value) const
{
    mainMenu->variables->SetVariable(name, value);
}

SceneTools::SceneLayer* GameHandlerProfiles::FindLayerOrFatal(const std::string& path) const
{
    SceneTools::ScenePlayer* scene = mainMenu->GetScenePlayer();
    SceneTools::SceneLayer* layer = scene != nullptr ? scene->FindLayer(path) : nullptr;
    if (layer == nullptr)
        VelkorEngine::RaiseFatal(L"GUI: Cannot find layer '" + VelkorEngine::ToWide(path) + L"'!");
    return layer;
}

void GameHandlerProfiles::PrepareSkipMenus()
{
    // The developer start without menus plays with a profile named "Player",
    // made here on the first such start with both play modes at their start.
    if (profiles == nullptr)
        return;
    if (profiles->GetProfiles().empty()) {
        if (profiles->FindProfile(DefaultProfileName) == nullptr)
            CreateProfile(DefaultProfileName);
        if (QuestEngine::ProfileHOG* profile = ActiveProfile()) {
            const LevelIndex bonus = levels != nullptr ? levels->GetStartPlace(true) : LevelIndex{1, 0};
            const LevelIndex main = levels != nullptr ? levels->GetStartPlace(false) : LevelIndex{0, 0};
            profile->ResetBonusGameplay();
            profile->SetCurrentMode(QuestEngine::ProfileHOG::BonusMode);
            profile->SetCurrentLevel(uint32_t(bonus.first), uint32_t(bonus.second));
            profile->ResetMainGameplay();
            profile->SetCurrentMode(QuestEngine::ProfileHOG::MainMode);
            profile->SetCurrentLevel(uint32_t(main.first), uint32_t(main.second));
        }
    }
    if (QuestEngine::ProfileHOG* profile = ActiveProfile()) {
        DifficultySettings& difficulty = profile->difficulty;
        difficulty.mode.clear();
        difficulty.hintMode = 0;
        difficulty.skipMode = 0;
        difficulty.sparklesOnHiddenObjects = true;
        difficulty.sparklesInScenes = true;
        difficulty.hiddenObjectPenalty = false;
    }
}

bool GameHandlerProfiles::CreateProfile(const std::wstring& name)
{
    GameFramework::ProfileBase* profile = profiles->AddProfile(name);
    if (profile == nullptr)
        return false; // refused (too long); the list said why
    profiles->SetActiveProfile(profile);
    profiles->SaveProfilesFile();
    return true;
}

void GameHandlerProfiles::BindWindows()
{
    welcomeEdit = dynamic_cast<VelkorEngine::GUIEditBox*>(FindLayerOrFatal(WelcomeEditBox)->GetWindow());
    newProfileEdit = dynamic_cast<VelkorEngine::GUIEditBox*>(FindLayerOrFatal(NewProfileEditBox)->GetWindow());
    newProfileOk = FindLayerOrFatal(NewProfileOkButton)->GetWindow();
    newProfileCancel = FindLayerOrFatal(NewProfileCancelButton)->GetWindow();
    deleteText = dynamic_cast<VelkorEngine::GUITextLabel*>(FindLayerOrFatal(DeleteText)->GetWindow());
    profileNameLabel = dynamic_cast<VelkorEngine::GUITextLabel*>(FindLayerOrFatal(ProfileNameLabel)->GetWindow());
    profilesButton = FindLayerOrFatal(ProfilesButton)->GetWindow();

    rows.clear();
    SceneTools::ScenePlayer* scene = mainMenu->GetScenePlayer();
    for (int i = 0; i < MaxRows; ++i) {
        char number[12]; // room for any int: GCC cannot tell that i stays below 100
        std::snprintf(number, sizeof number, "%02d", i);
        const std::string path = std::string(RowPrefix) + number;
        SceneTools::SceneLayer* layer = scene->FindLayer(path);
        if (layer == nullptr)
            continue;
        Row row;
        row.button = dynamic_cast<VelkorEngine::GUIButton*>(layer->GetWindow());
        row.title = dynamic_cast<VelkorEngine::GUITextLabel*>(FindLayerOrFatal(path + "/title")->GetWindow());
        rows.push_back(row);
    }
    scroll = dynamic_cast<VelkorEngine::GUIScrollArea*>(FindLayerOrFatal(ScrollLayer)->GetWindow());

    if (!profiles->GetProfiles().empty())
        UpdateProfileVariables();
    if (welcomeEdit != nullptr)
        welcomeEdit->SetText(Text("main_menu/welcome/player"));
    placeholderCleared = false;
    for (VelkorEngine::GUIEditBox* box : {welcomeEdit, newProfileEdit})
        if (box != nullptr)
            RestrictToNameLetters(*box);
    *anyProfile = profiles->GetProfiles().empty() ? "0" : "1";
    if (profiles->WasProfileRemoved())
        *profileCorrupted = "1";
}

void GameHandlerProfiles::Update()
{
    if (mainMenu == nullptr || mainMenu->GetScenePlayer() == nullptr || profiles == nullptr)
        return;
    if (!windowsBound || mainMenu->IsJustCreated()) {
        BindWindows();
        windowsBound = true;
    }
    if (!gameplayType->empty())
        StartPlayMode();
    // Turns of the wheel count only for the list open now.
    const int wheelNotches = wheel->Take();

    // One open window is tracked per frame, in this order.
    if (*trackWelcome == "track")
        return TrackWelcome();
    if (*trackNewProfile == "track")
        return TrackNewProfile();
    if (*trackDeleteProfile == "track")
        return TrackDeleteProfile();
    if (*trackProfiles == "track")
        return TrackProfiles(wheelNotches);

    if (*trackWelcome == "1") {
        *trackWelcome = "track";
        *nameEmpty = welcomeEdit != nullptr && welcomeEdit->GetText().empty() ? "1" : "0";
    }
    if (*trackNewProfile == "1") {
        *trackNewProfile = "track";
        *nameEmpty = "1";
        if (newProfileEdit != nullptr)
            newProfileEdit->SetText(L"");
        SetEnabled(newProfileCancel, !profiles->GetProfiles().empty());
    }
    if (*trackDeleteProfile == "1") {
        *trackDeleteProfile = "track";
        *lastProfile = profiles->GetProfiles().size() == 1 ? "1" : "0";
        if (deleteText != nullptr) {
            std::wstring text = Text("main_menu/delete_profile/text");
            VelkorEngine::ReplaceAllW(text, L"%PROFILE_NAME%", ActiveName());
            deleteText->SetText(text);
        }
    }
    if (*trackProfiles == "1") {
        *trackProfiles = "track";
        shownNames.clear();
        const GameFramework::ProfileBase* active = profiles->GetActiveProfile();
        if (active != nullptr)
            shownNames.push_back(active->GetDisplayName());
        for (const auto& profile : profiles->GetProfiles())
            if (profile.get() != active)
                shownNames.push_back(profile->GetDisplayName());
        FillRows();
    }
}

void GameHandlerProfiles::StartPlayMode()
{
    QuestEngine::ProfileHOG* profile = ActiveProfile();
    if (profile == nullptr)
        VelkorEngine::RaiseFatal(L"GameHandlerProfiles: Cannot get active profile");
    // Restarting a play mode and saving where it now starts are one save: a
    // kill or a full disk between them keeps the old run whole.
    VelkorEngine::SaveTransaction save(profile->GetBaseFolder());
    if (!startLocationMain->empty()) {
        const LevelIndex start = levels != nullptr ? levels->GetStartPlace(false) : LevelIndex{0, 0};
        profile->ResetMainGameplay();
        profile->SetCurrentMode(QuestEngine::ProfileHOG::MainMode);
        profile->SetCurrentLevel(uint32_t(start.first), uint32_t(start.second));
        startLocationMain->clear();
    }
    if (!startLocationBonus->empty()) {
        const LevelIndex start = levels != nullptr ? levels->GetStartPlace(true) : LevelIndex{1, 0};
        profile->ResetBonusGameplay();
        profile->SetCurrentMode(QuestEngine::ProfileHOG::BonusMode);
        profile->SetCurrentLevel(uint32_t(start.first), uint32_t(start.second));
        startLocationBonus->clear();
    }
    if (*gameplayType == "ce") {
        // A bonus play mode that was never started still stands at the first
        // level of the main game, which is no level of the bonus chapter: it
        // begins at the bonus chapter's start place. Nothing of it is lost, as
        // nothing of the bonus chapter can have been played there.
        const LevelIndex start = levels != nullptr ? levels->GetStartPlace(true) : LevelIndex{1, 0};
        const QuestEngine::GameplayState* bonus = profile->GetGameplay(QuestEngine::ProfileHOG::BonusMode);
        if (bonus != nullptr && start.first >= 0 && bonus->currentStage != uint32_t(start.first)) {
            profile->SetCurrentMode(QuestEngine::ProfileHOG::BonusMode);
            profile->SetCurrentLevel(uint32_t(start.first), uint32_t(start.second));
        }
    }
    profile->SetCurrentMode(*gameplayType == "ce" ? QuestEngine::ProfileHOG::BonusMode
                                                  : QuestEngine::ProfileHOG::MainMode);
    profile->Save();
    gameplayType->clear();
}

void GameHandlerProfiles::TrackWelcome()
{
    const std::wstring defaultName = Text("main_menu/welcome/player");
    *nameEmpty = welcomeEdit != nullptr && welcomeEdit->GetText().empty() ? "1" : "0";
    if (*addProfile == "1") {
        addProfile->clear();
        trackWelcome->clear();
        std::wstring name = welcomeEdit != nullptr ? VelkorEngine::TrimCopyW(welcomeEdit->GetText()) : std::wstring();
        if (name.empty())
            name = defaultName;
        if (profiles->FindProfile(name) == nullptr)
            CreateProfile(name);
        SetVariable("is_game_completed_for_ui", "");
        SetVariable("is_game_completed_for_ui_ce", "");
        UpdateProfileVariables();
    }

    // The box starts with the default name as a placeholder: the first
    // change keeps only what the player typed.
    if (!placeholderCleared && welcomeEdit != nullptr && welcomeEdit->GetText() != defaultName) {
        placeholderCleared = true;
        std::wstring text = welcomeEdit->GetText();
        if (text.size() < defaultName.size())
            text.clear();
        else if (!defaultName.empty())
            VelkorEngine::RemoveAllW(text, defaultName);
        welcomeEdit->SetText(text);
    }
}

void GameHandlerProfiles::TrackNewProfile()
{
    const std::wstring name =
        newProfileEdit != nullptr ? VelkorEngine::TrimCopyW(newProfileEdit->GetText()) : std::wstring();
    if (profiles->GetProfiles().empty()) {
        SetEnabled(newProfileOk, true);
        *nameEmpty = "0";
    } else {
        *nameEmpty = name.empty() ? "1" : "0";
        SetEnabled(newProfileOk, !name.empty());
    }
    if (*addProfile != "1")
        return;
    addProfile->clear();
    const std::wstring wanted = name.empty() ? Text("main_menu/welcome/player") : name;
    if (profiles->FindProfile(wanted) != nullptr) {
        *nameConflict = "1";
        return;
    }
    if (CreateProfile(wanted))
        UpdateProfileVariables();
}

void GameHandlerProfiles::TrackDeleteProfile()
{
    if (*deleteProfile != "1")
        return;
    deleteProfile->clear();
    if (profiles->GetActiveProfile() != nullptr)
        profiles->DeleteProfile(profiles->GetActiveProfile()->GetDisplayName());
    if (!profiles->GetProfiles().empty()) {
        UpdateProfileVariables();
        return;
    }
    // The last player is gone: the player's box greets nobody (the menu
    // empties its score), and the menu knows that no player is left.
    if (profileNameLabel != nullptr)
        profileNameLabel->SetText(L"");
    *anyProfile = "0";
    *tooManyProfiles = "";
}

void GameHandlerProfiles::TrackProfiles(int wheelNotches)
{
    // The wheel scrolls the list while the pointer is over it, a notch at a
    // time, as far as the list goes; the list glides there.
    if (wheelNotches != 0 && scroll != nullptr && scroll->verticalOn && scroll->over)
        scroll->targetOffset.y = std::clamp(scroll->targetOffset.y - float(wheelNotches) * WheelStep,
                                            scroll->verticalStart, scroll->verticalEnd);

    const std::size_t count = std::min(rows.size(), shownNames.size());
    for (std::size_t i = 0; i < count; ++i) {
        VelkorEngine::GUIButton* button = rows[i].button;
        if (button == nullptr || !button->clicked)
            continue;
        if (GameFramework::ProfileBase* profile = profiles->FindProfile(shownNames[i])) {
            profiles->SetActiveProfile(profile);
            profiles->SaveProfilesFile();
            // The list stays where the player scrolled it to.
            FillRows(true);
            UpdateProfileVariables();
        }
        break; // one click per frame; the rows have changed
    }
    const std::wstring active = ActiveName();
    for (std::size_t i = 0; i < count; ++i) {
        if (rows[i].title == nullptr)
            continue;
        const bool hovered = rows[i].button != nullptr && rows[i].button->hover;
        rows[i].title->SetColor(shownNames[i] == active ? ActiveRowColor
                                : hovered               ? HoveredRowColor
                                                        : OtherRowColor);
    }
}

void GameHandlerProfiles::FillRows(bool keepScroll)
{
    const std::wstring active = ActiveName();
    const std::size_t profileCount = profiles->GetProfiles().size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool shown = i < shownNames.size();
        if (rows[i].title != nullptr)
            rows[i].title->SetText(shown ? shownNames[i] : std::wstring());
        SetEnabled(rows[i].button, i < profileCount && !(shown && shownNames[i] == active));
    }
    if (scroll == nullptr)
        return;
    const VelkorEngine::Vector2 current = scroll->currentOffset;
    const VelkorEngine::Vector2 target = scroll->targetOffset;
    FitScrollToRows();
    if (keepScroll && scroll->verticalOn) {
        const auto clamp = [this](float y) { return std::clamp(y, scroll->verticalStart, scroll->verticalEnd); };
        scroll->currentOffset.y = clamp(current.y);
        scroll->targetOffset.y = clamp(target.y);
        if (scroll->contentWindow != nullptr)
            scroll->contentWindow->SetPosition(scroll->currentOffset);
    }
}

void GameHandlerProfiles::FitScrollToRows()
{
    // The rows stand from the top of the scrolled window down; the scroll
    // reaches down to the last row that shows a name, with the margin the
    // first row keeps above it, so that it offers no empty rows to scroll
    // to. Without rows the whole window is the content.
    scroll->UpdateContent();
    VelkorEngine::GUIWindow* content = scroll->contentWindow;
    const std::size_t named = std::min(rows.size(), shownNames.size());
    if (content == nullptr || rows.empty() || rows.front().button == nullptr)
        return;
    const VelkorEngine::Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(content);
    const auto topOf = [&origin](const VelkorEngine::GUIWindow* row) {
        return VelkorEngine::GetWindowAbsolutePosition(row).y - origin.y + row->size.y;
    };
    const float margin = std::max(content->size.y - topOf(rows.front().button), 0.0f);
    float lowest = content->size.y;
    for (std::size_t i = 0; i < named; ++i)
        if (const VelkorEngine::GUIWindow* row = rows[i].button)
            lowest = std::min(lowest, topOf(row) - row->size.y);
    const float height = std::clamp(content->size.y - lowest + margin, 0.0f, content->size.y);
    scroll->SetContentSize(content->size.x, height);
    if (!scroll->verticalOn) {
        // Rows that all fit stand from the top of the list; a scroll area
        // that does not scroll would show the window's bottom instead. With
        // the bar hidden, the rows take the middle of the list's width that
        // the rows and the bar share, under the window's centred title.
        scroll->currentOffset.y = scroll->targetOffset.y = scroll->size.y - content->size.y;
        if (!scroll->horizontalOn && content->size.x < scroll->size.x)
            scroll->currentOffset.x = scroll->targetOffset.x = std::floor((scroll->size.x - content->size.x) * 0.5f);
        content->SetPosition(scroll->currentOffset);
    }
}

void GameHandlerProfiles::UpdateProfileVariables()
{
    SceneTools::SceneVariableManager& store = *mainMenu->variables;
    QuestEngine::ProfileHOG* profile = ActiveProfile();
    const std::wstring name = ActiveName();
    if (profileNameLabel != nullptr) {
        std::wstring text = Text("main_menu/profile_name");
        VelkorEngine::ReplaceAllW(text, L"%PROFILE_NAME%", name);
        profileNameLabel->SetText(text);
    }
    if (profile != nullptr) {
        if (name == CompletedName)
            profile->playModeCompleted = true;
        const QuestEngine::GameplayState* main = profile->GetGameplay(QuestEngine::ProfileHOG::MainMode);
        const QuestEngine::GameplayState* bonus = profile->GetGameplay(QuestEngine::ProfileHOG::BonusMode);
        store.SetVariable("_is_game_completed_se", main != nullptr && main->completed ? "1" : "");
        store.SetVariable("_is_game_completed_ce", bonus != nullptr && bonus->completed ? "1" : "");
        store.SetVariable("_se_gameplay_was_completed", profile->playModeCompleted ? "1" : "");
    }
    store.SetVariable("_current_achievements_state", "");
    store.SetVariable("_old_achievements_state", "");
    store.SetVariable("_new_achievements_state", "");

    if (profile != nullptr) {
        if (SceneTools::SceneVariableManager* current = profile->GetCurrentVariables())
            for (const std::string& variable : LoadCrossGameplayVariableNames())
                store.SetVariable(variable, current->GetVariable(variable));
        const DifficultySettings& difficulty = profile->difficulty;
        store.SetVariable("_engine_difficulty_level", difficulty.mode);
        if (difficulty.mode == "-1") {
            store.SetVariable("_difficulty_level_mode", "1");
        } else {
            store.SetVariable("_difficulty_level_mode", difficulty.mode);
            DifficultySettings::WriteVariables(difficulty, store);
        }
    }
    *tooManyProfiles = profiles->GetProfiles().size() >= TooManyProfiles ? "1" : "";
    if (profiles->WasProfileRemoved()) {
        *profileCorrupted = "1";
        VelkorEngine::LogMessageW(L"Some profiles were corrupted.", VelkorEngine::MessageNormal);
    }
    *anyProfile = profiles->GetProfiles().empty() ? "0" : "1";
}

} // namespace TheGame
