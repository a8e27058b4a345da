#include "game/play/hud/UI.h"

#include "engine/console/Console.h"
#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/FileTextual.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/input/Controls.h"
#include "game/play/hud/CommentBox.h"
#include "game/play/hud/GroupsDisplayList.h"
#include "game/play/hud/HintPointers.h"
#include "game/play/hud/MiniGameDescription.h"
#include "game/play/hud/PopupItemsManager.h"
#include "game/play/hud/RapidClickPenalty.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace TheGame {

using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

namespace {

GUIWindow* LayerWindow(const SceneTools::ScenePlayer& player, const std::string& path)
{
    SceneTools::SceneLayer* layer = player.FindLayer(path);
    return layer != nullptr ? layer->GetWindow() : nullptr;
}

GUIWindow* GroupingWindow(GUIWindow* parent, int32_t layer)
{
    GUIWindow* window = VelkorEngine::GUIManager::instance->CreateEmptyWindow(parent);
    if (layer != 0)
        window->SetLayer(layer);
    return window;
}

// A plain window without a picture, registered with the GUI manager.
GUIWindow* InputWindow(GUIWindow* parent, Vector2 position, Vector2 size)
{
    auto* gui = VelkorEngine::GUIManager::instance;
    return gui->CreateWindow(position, size, nullptr, nullptr, parent);
}

} // namespace

UI::UI(const GameTools::DataKeeper* gameData_, const GUITools::GUITextTool* texts_,
       const GameTools::DataKeeper* levelData_, GameTools::SoundLibrary* sounds_,
       const std::vector<QuestEngine::GroupManager*>& groupManagers, int32_t currentIndex, GUIWindow* parentWindow_,
       SceneTools::SceneVariableManager* variables_, Profile* profile_)
    : levelData(levelData_), gameData(gameData_), texts(texts_), parentWindow(parentWindow_), variables(variables_),
      profile(profile_), sounds(sounds_), currentList(currentIndex),
      desktopFolder([] { return VelkorEngine::GetDesktopFolder(); })
{
    SetUpScene();
    for (std::size_t i = 0; i < groupManagers.size(); ++i) {
        auto list = std::make_unique<GroupsDisplayList>(sounds, texts, gameData, groupManagers[i], variables,
                                                        listsWindow, levelData);
        list->shown = int32_t(i) == currentList;
        lists.push_back(std::move(list));
    }
}

UI::~UI()
{
    lists.clear();
    miniGameDescription.reset();
    hintRunes.clear();
    commentBox.reset();
    penalty.reset();
    popups.reset();
    VelkorEngine::DestroyGUIWindow(leftInput);
    VelkorEngine::DestroyGUIWindow(rightInput);
    player.reset();
    VelkorEngine::DestroyGUIWindow(listsWindow);
    VelkorEngine::DestroyGUIWindow(runesWindow);
    VelkorEngine::DestroyGUIWindow(commentWindow);
    VelkorEngine::DestroyGUIWindow(penaltyWindow);
}

void UI::SetUpScene()
{
    player = std::make_unique<SceneTools::ScenePlayer>(sounds, ScenePath, gameData, parentWindow, texts, variables,
                                                       nullptr, nullptr, false);
    player->Start();

    listsWindow = GroupingWindow(parentWindow, 10);
    leftCut = LayerWindow(*player, "left_cut_parent");
    rightCut = LayerWindow(*player, "right_cut_parent");
    leftPart = LayerWindow(*player, "left_part_parent");
    rightPart = LayerWindow(*player, "right_part_parent");
    runesWindow = GroupingWindow(parentWindow, 10);
    penaltyWindow = GroupingWindow(parentWindow, 0);
    commentWindow = GroupingWindow(parentWindow, 10);

    if (leftPart != nullptr)
        leftInput = InputWindow(leftPart, Vector2{0.0f, 0.0f}, Vector2{155.0f, 165.0f});
    if (rightPart != nullptr)
        rightInput = InputWindow(rightPart, Vector2{67.0f, 0.0f}, Vector2{123.0f, 150.0f});

    penalty = std::make_unique<RapidClickPenalty>(sounds, penaltyWindow);
    commentBox = std::make_unique<CommentBox>(gameData, commentWindow);
    miniGameDescription = std::make_unique<MiniGameDescription>(parentWindow, gameData, texts, variables, sounds);

    clickOnMap = variables->BindVariable("_click_on_map");
    saveOnDesktop = variables->BindVariable("_save_borsh_on_desktop");

    std::vector<SceneTools::SceneLayer*> popupLayers;
    for (int i = 0; i < 5; ++i) {
        const std::string path = "bonus_container/bonus_" + std::to_string(i) + "/points";
        SceneTools::SceneLayer* layer = player->FindLayer(path);
        if (layer == nullptr)
            VelkorEngine::RaiseFatal(L"UI ctor. can't find layer: " + VelkorEngine::ToWide(path));
        popupLayers.push_back(layer);
    }
    popups = std::make_unique<PopupItemsManager>(popupLayers, texts);

    // The diary and artefact buttons are switched on and off by the game
    // logic: a scene without them cannot serve this location.
    for (const char* path : {DiaryButtonPath, ArtefactButtonPath})
        if (ButtonWindow(path) == nullptr)
            VelkorEngine::RaiseFatal(L"UI ctor. can't find layer: " + VelkorEngine::ToWide(path));
    diaryButton = ButtonWindow(DiaryButtonPath);
    artefactButton = ButtonWindow(ArtefactButtonPath);
    // The hint and skip buttons are asked every frame; a missing layer or one
    // that is not a button is left to the player, which names it when asked.
    auto button = [this](const char* path) -> const VelkorEngine::GUIButton* {
        const SceneTools::SceneLayer* layer = player->FindLayer(path);
        return layer != nullptr ? dynamic_cast<const VelkorEngine::GUIButton*>(layer->GetWindow()) : nullptr;
    };
    hintButton = button(HintButtonPath);
    skipButton = button(SkipButtonPath);

    variables->SetVariable("_ui_is_item_list_showed", "");
}

GUIWindow* UI::ButtonWindow(const char* path) const
{
    SceneTools::SceneLayer* layer = player->FindLayer(path);
    if (layer == nullptr)
        return nullptr;
    if (layer->GetReplacementWindow() != nullptr)
        return layer->GetReplacementWindow();
    return layer->GetSprite() != nullptr ? layer->GetSprite()->GetControl() : nullptr;
}

void UI::Update(const bool* pauseFlags)
{
    const bool paused = pauseFlags != nullptr && pauseFlags[0];
    const float dt = VelkorEngine::CurrentFrameTime();

    clickOnMap->clear();

    player->Pause(paused);
    if (GUIWindow* root = player->GetRootWindow())
        root->SetEnabled(!paused);
    if (SceneTools::SceneLayerContainer* layers = player->GetLayerContainer())
        layers->SetAcceptsInput(!paused);
    UpdateSkipButton();
    player->Update();

    // The place's first frame shows the item list and the game's
    // description where the place's state puts them, whole: only what
    // changes later slides.
    if (!firstFrameSet) {
        for (auto& list : lists)
            list->SettleSlide();
        miniGameDescription->SettleSlide();
    }
    firstFrameSet = true;
    for (auto& list : lists)
        list->Update(paused);
    UpdateHintRunes(pauseFlags);
    penalty->Update();
    // The comment runs along the top edge of the screen; in a searched place
    // the item list stands there, and the comment goes just below its paper.
    float stripTop = 768.0f;
    if (const GroupsDisplayList* list = GetCurrentList();
        list != nullptr && list->shown && list->slideWindow != nullptr && list->slideWindow->parent != nullptr)
        stripTop = VelkorEngine::GetWindowAbsolutePosition(list->slideWindow->parent).y -
                   VelkorEngine::GetWindowAbsolutePosition(commentWindow).y;
    commentBox->SetStripTop(std::min(stripTop, 768.0f));
    commentBox->Update();
    miniGameDescription->Update();
    UpdatePanels(dt);

    auto* console = VelkorEngine::Console::instance;
    auto* controls = VelkorEngine::Controls::instance;
    if (console != nullptr && console->IsEnabled() && controls != nullptr &&
        (controls->IsPressed("F1") || controls->IsPressed("H") || controls->IsPressed("S"))) {
        variables->SetVariable("_hint_state", "charging");
        player->FireEventOnLayers("_cheat_recharge_hint", "", 0.0f);
    }

    popups->Update();
    UpdateDesktopFile();
}

float UI::AdvancePanelSlide(float p, bool shown, float dt)
{
    return std::clamp(p + (shown ? 1.0f : -1.0f) * dt * 1.5f, 0.0f, 1.0f);
}

Vector2 UI::LeftPartPosition(float p) { return Vector2{-200.0f * (1.0f - p), -200.0f * (1.0f - p)}; }

Vector2 UI::RightPartPosition(float p) { return Vector2{200.0f * (1.0f - p), -200.0f * (1.0f - p)}; }

float UI::LeftCutX(float p, float left) { return (left - 256.0f) * (1.0f - p) + left * p; }

void UI::UpdatePanels(float dt)
{
    panelSlide = AdvancePanelSlide(panelSlide, panelsShown, dt);
    const float p = panelSlide;
    auto* gui = VelkorEngine::GUIManager::instance;
    if (leftPart != nullptr)
        leftPart->SetPosition(LeftPartPosition(p));
    if (rightPart != nullptr)
        rightPart->SetPosition(RightPartPosition(p));
    // The strips follow the visible edges of the GUI, which are absolute GUI
    // positions; the strips' parents may stand anywhere (the HUD's holder
    // sits at the play area's origin), so the edges are taken into the
    // parent's space.
    if (leftCut != nullptr) {
        const float origin = VelkorEngine::GetWindowAbsolutePosition(leftCut->parent).x;
        leftCut->SetPosition(Vector2{LeftCutX(p, gui->GetLeft() - origin), 0.0f});
    }
    // The right strip mirrors the left one: its right edge on the visible
    // right edge when shown, 256 units beyond it when hidden.
    if (rightCut != nullptr) {
        const float origin = VelkorEngine::GetWindowAbsolutePosition(rightCut->parent).x;
        rightCut->SetPosition(
            Vector2{gui->GetRight() - origin - rightCut->size.x + 256.0f * (1.0f - p), 0.0f});
    }
}

bool UI::IsPlainFileName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    if (name.find_first_of(L"/\\:") != std::wstring::npos)
        return false;
    return name.find(L"..") == std::wstring::npos && name.find(L'\0') == std::wstring::npos;
}

bool UI::WriteDesktopFile(const std::wstring& folder, const std::wstring& name, const std::wstring& text)
{
    if (folder.empty()) {
        VelkorEngine::LogErrorW(L"Desktop file: the desktop folder is unknown");
        return false;
    }
    if (!IsPlainFileName(name)) {
        VelkorEngine::LogErrorW(L"Desktop file: refused file name '" + name + L"'");
        return false;
    }
    const std::wstring path = folder + L"\\" + name;
    std::string osFolder = VelkorEngine::WideToUtf8(folder);
    std::replace(osFolder.begin(), osFolder.end(), '\\', '/');
    const std::filesystem::path osPath = std::filesystem::path(osFolder) / VelkorEngine::WideToUtf8(name);
    const std::string expected = "\xEF\xBB\xBF" + VelkorEngine::WideToUtf8(text);
    std::error_code ec;
    if (std::filesystem::exists(osPath, ec) || std::filesystem::is_symlink(osPath, ec)) {
        // Only a file with exactly what we would write is ours; anything else
        // the player keeps there stays untouched.
        std::ifstream in(osPath, std::ios::binary);
        const std::string present{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!std::filesystem::is_regular_file(osPath, ec) || std::filesystem::is_symlink(osPath, ec) ||
            present != expected) {
            VelkorEngine::LogErrorW(L"Desktop file: '" + path + L"' exists and is not ours; it is left as it is");
            return false;
        }
        return true;
    }
    try {
        auto file = VelkorEngine::FileManager::instance->OpenDiskTextFile(path, 1, VelkorEngine::FileTextual::Utf8,
                                                                          false);
        file->WriteStringW(text);
        file.reset();
    } catch (const VelkorEngine::Error& error) {
        VelkorEngine::LogErrorW(error.message);
        return false;
    }
    return true;
}

void UI::UpdateDesktopFile()
{
    if (saveOnDesktop->empty())
        return;
    const std::wstring name = texts != nullptr ? texts->GetText("solyanka/filename") : std::wstring();
    const std::wstring data = texts != nullptr ? texts->GetText("solyanka/data") : std::wstring();
    WriteDesktopFile(desktopFolder ? desktopFolder() : std::wstring(), name, data);
    saveOnDesktop->clear();
}

void UI::UpdateHintRunes(const bool* pauseFlags)
{
    const bool hide = pauseFlags != nullptr && (pauseFlags[0] || pauseFlags[1] || pauseFlags[2]);
    for (auto& ring : hintRunes) {
        GUIWindow* window = ring->ringWindow;
        if (window->visible == hide) {
            window->visible = !hide;
            window->UpdateVisible();
        }
        if (!hide)
            ring->Update();
    }
    hintRunes.erase(std::remove_if(hintRunes.begin(), hintRunes.end(),
                                   [](const std::unique_ptr<HintRunes>& ring) { return !ring->IsActive(); }),
                    hintRunes.end());
}

void UI::ShowItemList(bool show)
{
    GroupsDisplayList* list = GetCurrentList();
    if (list == nullptr)
        return;
    list->shown = show;
    if (show && !itemListReported) {
        variables->SetVariable("_ui_is_item_list_showed", "1");
        itemListReported = true;
    }
}

GroupsDisplayList* UI::GetCurrentList() const
{
    if (currentList < 0 || std::size_t(currentList) >= lists.size())
        return nullptr;
    return lists[std::size_t(currentList)].get();
}

void UI::SetCurrentList(int32_t index)
{
    if (index == currentList || lists.empty())
        return;
    currentList = index;
    for (std::size_t i = 0; i < lists.size(); ++i)
        lists[i]->shown = int32_t(i) == index;
}

void UI::SetButtonMode(int32_t mode)
{
    if (mode == buttonMode)
        return;
    buttonMode = mode;
    if (mode == HintMode) {
        variables->SetVariable("_change_hint_button_mode", "hint");
    } else if (mode == SkipMode) {
        variables->SetVariable("_change_hint_button_mode", "skip");
        variables->SetVariable("_SKIP_CHARGE_TIME", VelkorEngine::FloatToString(skipChargeTime, 6));
    }
}

void UI::SetSkipWithheld(bool withheld) { skipWithheld = withheld; }

void UI::UpdateSkipButton()
{
    // The skip button itself is on show only while the skip is asked for and
    // not withheld; its parent is swapped with the hint button's by the
    // scene's script. It fades out with its parent when the hint button comes
    // back and in with it when the next game asks for the skip, so it never
    // shows through over the hint button while the parents cross-fade; a
    // withheld skip takes it out at once, and a game reopened with its skip
    // withheld keeps it out from the start. The first frame of the place
    // sets it without a fade, as the script sets the parents then, so that
    // the place shows the button of its mode whole from its first frame.
    const bool out = skipWithheld || buttonMode == HintMode;
    const bool atOnce = !firstFrameSet;
    if (!atOnce && out == skipButtonOut)
        return;
    skipButtonOut = out;
    // The button itself, not its parent: the scene's script swaps the
    // parents of the hint and skip buttons by the button mode.
    if (player->FindLayer(SkipButtonPath) == nullptr)
        return;
    if (atOnce)
        player->PlayAnimationOnLayer(out ? "button_hide_at_once" : "button_show_at_once", SkipButtonPath);
    else
        player->PlayAnimationOnLayer(out ? "button_hide" : "button_show", SkipButtonPath);
}

bool UI::IsButtonPushed(int32_t button) const
{
    const SceneTools::SceneLayerContainer* layers = player->GetLayerContainer();
    if (!buttonsEnabled || layers == nullptr || !layers->AcceptsInput())
        return false;
    // Asked every frame: the button found at set-up is read directly, and
    // only a missing layer or one that is not a button goes through the
    // player, which raises the fatal error that names it.
    if (const VelkorEngine::GUIButton* pushed = button == SkipButton ? skipButton : hintButton)
        return pushed->clicked;
    return player->IsButtonPushed(button == SkipButton ? SkipButtonPath : HintButtonPath);
}

void UI::SetHintUsed(float value) { variables->SetVariable("_hint_used", VelkorEngine::FloatToString(value, 6)); }

void UI::SetSkipUsed() { variables->SetVariable("_skip_used", "1"); }

bool UI::IsMouseOver() const
{
    if (player->GetLayerUnderCursor() != nullptr)
        return true;
    const GroupsDisplayList* list = GetCurrentList();
    return list != nullptr && list->IsSelectionHovered();
}

// Set every frame: refreshed only when the flag changes.
void UI::SetDiaryButtonEnabled(bool enabled)
{
    if (diaryButton != nullptr)
        diaryButton->SetEnabled(enabled);
}

void UI::SetArtefactButtonEnabled(bool enabled)
{
    if (artefactButton != nullptr)
        artefactButton->SetEnabled(enabled);
}

namespace {

// Asked every frame: only a layer under the pointer with the button's path
// goes on to the player's click test, and the layer is looked up only when
// there was a click.
bool ClickedOnButton(const SceneTools::ScenePlayer& player, const char* path)
{
    const SceneTools::SceneLayer* under = player.GetLayerUnderCursor();
    if (under == nullptr || under->GetPath() != path)
        return false;
    const std::string key = path;
    return player.IsClickedOnLayer(key) && player.FindLayer(key) != nullptr;
}

} // namespace

bool UI::IsDiaryButtonClicked() const { return ClickedOnButton(*player, DiaryButtonPath); }

bool UI::IsArtefactButtonClicked() const { return ClickedOnButton(*player, ArtefactButtonPath); }

void UI::AddHintRune(Vector2 centre, float radius, GUIWindow* parent)
{
    hintRunes.push_back(HintRunes::Make(gameData, runesWindow, centre, radius, parent));
}

} // namespace TheGame
