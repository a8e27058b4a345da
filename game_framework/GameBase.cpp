#include "game_framework/GameBase.h"
#include "engine/core/FrameTime.h"

#include "engine/render/RenderSystem.h"
#include "engine/render/TextureManager.h"
#include "engine/shaders/ShaderManager.h"

#include "engine/config/Config.h"
#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileBinary.h"
#include "engine/files/SaveTransaction.h"
#include "engine/console/Console.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUISlider.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/render/Camera.h"
#include "engine/gui_text/GUIFontTool.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/input/Controls.h"
#include "engine/models/ModelManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextureManager.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/runtime/Engine.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "game_framework/GameLogicBase.h"
#include "game_framework/LevelManagerBase.h"
#include "game_framework/ProfileManagerBase.h"
#include "game_framework/ScreenHandlerBase.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/SpriteManager.h"
#include "platform/os/Os.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "platform/window/Events.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace GameFramework {

using VelkorEngine::Config;

namespace {

VelkorEngine::TextureManager* TextureManagerOrNull()
{
    return VelkorEngine::ShaderManager::instance ? VelkorEngine::ShaderManager::instance->GetTextureManager()
                                                 : nullptr;
}

bool CommandFired(const char* name)
{
    return Config::instance != nullptr && Config::instance->Find(name) != nullptr &&
           Config::instance->GetCommandState(name) == 0;
}

} // namespace

GameBase::GameBase(const std::wstring& maker, const std::wstring& keyPath, const std::wstring& product,
                   int32_t version, const std::wstring& base, const std::string& distributor, uint32_t restore)
    : makerFolderName(maker), productFolderName(product), gameVersion(version), distributorName(distributor),
      registryKeyPath(keyPath), restoreMessage(restore), baseFolder(base)
{
    userFolder = VelkorEngine::GetAppDataFolder() + L"\\" + makerFolderName + L"\\" + productFolderName;
}

GameBase::~GameBase()
{
    if (GameLogicBase::cheatModeFlag == &cheatModeOn)
        GameLogicBase::cheatModeFlag = nullptr;
    if (statisticsLabel != nullptr && VelkorEngine::GUIManager::instance != nullptr)
        VelkorEngine::GUIManager::instance->DestroyTextLabel(statisticsLabel);
    statisticsLabel = nullptr;
    if (noticeLabel != nullptr && VelkorEngine::GUIManager::instance != nullptr)
        VelkorEngine::GUIManager::instance->DestroyTextLabel(noticeLabel);
    noticeLabel = nullptr;
    // Let go in this order (the level logic, then the handlers in list
    // order); the engine goes last.
    currentLevelLogic.reset();
    for (std::unique_ptr<GameHandlerBase>& handler : handlers)
        handler.reset();
    handlers.clear();
    // The closing save stores what failed saves left in memory also when no
    // place was there to store it (the game closed between two places, or
    // from the menu after a failed deletion). Nothing is on screen any more
    // to tell a failure: the log says it.
    VelkorEngine::SaveTransaction::SetFailureListener(nullptr);
    if (profileManager) {
        try {
            profileManager->SaveWhatWaits();
        } catch (const VelkorEngine::Error& error) {
            // The engine's errors stand apart from the standard ones; none
            // may leave a destructor.
            VelkorEngine::LogErrorW(L"The closing save failed: " + error.message);
        } catch (const std::exception& error) {
            VelkorEngine::LogErrorW(L"The closing save failed: " + VelkorEngine::CStrToWide(error.what()));
        } catch (...) {
            VelkorEngine::LogErrorW(L"The closing save failed: unknown error");
        }
    }
    profileManager.reset();
    levelManager.reset();
    clickResolver.reset();
    spriteManager.Reset(); // deletes every sprite still registered
    textTool.reset();
    fontTool.reset(); // unregisters its fonts from the GUI
    soundLibrary.reset();
    cheatConsole.reset();
    engine.reset();
}

void GameBase::FillEngineSettings(VelkorEngine::EngineSettings& settings)
{
    settings.title = productFolderName;
    settings.version = gameVersion;
    settings.baseFolder = baseFolder;
    settings.configName = productFolderName;
    settings.configFolder = userFolder;
    settings.saveConfigOnExit = true;
    settings.logName = productFolderName;
    settings.logFolder = userFolder;
    settings.logEnabled = true;
    settings.logReopenPerMessage = false;
    settings.usePackFiles = true;
    settings.parentWindow = 0;
    settings.iconResource = 0;
    settings.forceVideoMode = false;
    settings.videoMode = "1024x768x32";
    settings.forceFullScreen = false;
    settings.fullScreenDefault = true;
    settings.centreWindow = true;
    settings.windowX = 0;
    settings.windowY = 0;
    settings.restoreMessage = restoreMessage;
}

void GameBase::Init()
{
    // Every script state the game makes gets the scene player's binding.
    SceneTools::RegisterScriptBinding();

    VelkorEngine::EngineSettings settings;
    FillEngineSettings(settings);
    // The log and the configuration live in the per-user folder; make it
    // before the engine writes there.
    VelkorEngine::CreateFolderPath(settings.logFolder + L"\\");
    VelkorEngine::CreateFolderPath(settings.configFolder + L"\\");

    engine = std::make_unique<VelkorEngine::Engine>(settings);
    // Only this copy writes below the per-user folder (the running-copy lock
    // is held). A save cut off after its commit point is finished first;
    // every other temporary file left there is from a save that did not
    // commit, whose previous files are intact.
    const std::wstring saves = userFolder + L"\\" + VelkorEngine::ToWide(distributorName);
    VelkorEngine::RecoverInterruptedSave(saves);
    // A journal that could not be finished keeps its temporary files: the
    // next save tries its renames again, and so does the next start.
    if (VelkorEngine::SaveTransaction::HasUnfinishedSave(saves)) {
        VelkorEngine::LogErrorW(
            L"An interrupted save could not be finished; the next save and the next start try it again");
    } else if (std::size_t stale = VelkorEngine::RemoveStaleTemporaryFiles(VelkorEngine::ToOsPath(userFolder)))
        VelkorEngine::LogMessageW(L"Removed " + VelkorEngine::UIntToWString(static_cast<uint32_t>(stale)) +
                                      L" unfinished temporary file(s) of an interrupted save",
                                  VelkorEngine::MessageNormal);
    // -> Keep the shader manager's texture manager and the GUI manager's GUI
    //    sound manager once those services exist.

    // Profiles, saved play states and crash reports go below the distributor.
    userFolder += L"\\" + VelkorEngine::ToWide(distributorName);

    RegisterConsoleCommands();

    textTool = std::make_unique<GUITools::GUITextTool>(VelkorEngine::GUIManager::instance);
    fontTool = std::make_unique<GUITools::GUIFontTool>();
    spriteManager.Make();
    // Click area off, area 50 x 50, sampling step 5 x 5: nothing switches it on.
    clickResolver = std::make_unique<GameTools::ClickResolver>();
    if (VelkorEngine::Window::instance)
        VelkorEngine::Window::instance->SetTitle(textTool->GetText("game_title"));

    SetGuiResolution();
    CreateConsole();
    // The console starts closed and disabled: the cheat mode is off.
    if (cheatConsole && cheatConsole->IsEnabled()) {
        cheatConsole->SetEnabled(false);
        cheatConsole->Close();
    }
    cheatModeOn = cheatConsole && cheatConsole->IsEnabled();
    GameLogicBase::cheatModeFlag = &cheatModeOn;

    soundLibrary = std::make_unique<GameTools::SoundLibrary>(GetDefaultMusicVolume(), GetDefaultSoundVolume(),
                                                             GetDefaultVoiceVolume(), GetDefaultEnvironmentVolume());
    levelManager.reset(CreateLevelManager());
    // A save that fails is rolled back and logged where it fails; the player
    // is told once per run, and the game goes on.
    VelkorEngine::SaveTransaction::SetFailureListener([this](const std::vector<VelkorEngine::SaveFailure>&) {
        if (saveFailureTold)
            return;
        saveFailureTold = true;
        // A catalogue without the text answers "***"; the built-in words
        // stand in for it.
        std::wstring text = textTool ? textTool->GetText(SaveFailedTextKey) : std::wstring();
        if (text.empty() || text == L"***")
            text = SaveFailedText;
        // On screen, without stopping the game; standard error carries it
        // too, for a game run without a window to look at.
        ShowNotice(text);
        std::fprintf(stderr, "%s\n", VelkorEngine::WideToUtf8(text).c_str());
    });
    profileManager.reset(CreateProfileManager());
    LoadGuiSounds();

    // Every start begins without statistics, whatever the file says.
    Config::instance->SetValueText("d_show_statistics", "0");
    CreateStatisticsLabel();
}

namespace {

// A text label over everything in the GUI's root window, in the console's
// font, spanning the GUI's width less `inset` on each side with its top
// `fromTop` below the GUI's top edge.
VelkorEngine::GUITextLabel* MakeOverlayLabel(float inset, float fromTop, uint32_t alignment, int32_t layer)
{
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    if (gui == nullptr)
        return nullptr;
    float width = 0.0f;
    float height = 0.0f;
    if (VelkorEngine::Camera* camera = gui->GetCamera()) {
        width = camera->width2D;
        height = camera->height2D;
    }
    VelkorEngine::GUITextLabel* label = gui->CreateTextLabel(
        VelkorEngine::Vector2{inset, height - fromTop}, VelkorEngine::Vector2{width - inset, 0.0f},
        gui->GetRootWindow());
    label->visible = false;
    label->UpdateVisible();
    label->SetFont("console");
    label->alignment = alignment;
    label->multiline = true;
    label->SetLayer(layer);
    return label;
}

// The deepest absolute layer of `window` and everything below it.
int32_t DeepestAbsoluteLayer(const VelkorEngine::GUIWindow* window, int32_t absolute)
{
    int32_t deepest = absolute;
    for (const VelkorEngine::GUIWindow* child : window->children)
        if (child != nullptr)
            deepest = std::max(deepest, DeepestAbsoluteLayer(child, absolute + child->layer));
    return deepest;
}

// Keeps `label` in front of every other window of the GUI (the HUD panels
// and the scenes of a place included, which take layers as they load).
void KeepInFront(VelkorEngine::GUITextLabel* label)
{
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    VelkorEngine::GUIWindow* root = gui != nullptr ? gui->GetRootWindow() : nullptr;
    if (root == nullptr || label->parent != root)
        return;
    const int32_t rootLayer = root->GetAbsoluteLayer();
    int32_t deepest = rootLayer;
    for (const VelkorEngine::GUIWindow* child : root->children)
        if (child != nullptr && child != label)
            deepest = std::max(deepest, DeepestAbsoluteLayer(child, rootLayer + child->layer));
    if (rootLayer + label->layer <= deepest)
        label->SetLayer(deepest - rootLayer + 1);
}

// The rectangles (absolute GUI units) of the controls drawn now: buttons,
// check boxes, sliders and edit boxes that are shown and not faded out,
// enabled or not.
std::vector<VelkorEngine::Rect4> DrawnControls(const VelkorEngine::GUIManager& gui)
{
    std::vector<VelkorEngine::Rect4> rectangles;
    const auto add = [&rectangles](const auto& list) {
        for (const VelkorEngine::GUIWindow* window : list.Objects()) {
            if (window == nullptr || !window->effectiveVisible ||
                window->effectiveAlpha < VelkorEngine::kGUIAlphaThreshold || !(window->size.x > 0.0f) ||
                !(window->size.y > 0.0f))
                continue;
            const VelkorEngine::Vector2 at = VelkorEngine::GetWindowAbsolutePosition(window);
            rectangles.push_back(VelkorEngine::Rect4{at.y + window->size.y, at.y, at.x, at.x + window->size.x});
        }
    };
    add(gui.buttons);
    add(gui.checkBoxes);
    add(gui.sliders);
    add(gui.editBoxes);
    return rectangles;
}

// The rectangles (absolute GUI units) of the bands drawn now: pictured
// windows, shown and not faded out, that run across the whole width of
// `area` but not over its whole height (the title menu's band, a strip
// along an edge). A plate that crossed one's edge would seem stuck to it;
// what covers the whole area (a backdrop, a place's picture) is no band.
std::vector<VelkorEngine::Rect4> DrawnBands(const VelkorEngine::GUIManager& gui, const VelkorEngine::Rect4& area,
                                            const VelkorEngine::GUIWindow* own)
{
    std::vector<VelkorEngine::Rect4> bands;
    for (const VelkorEngine::GUIWindow* window : gui.windows.Objects()) {
        if (window == nullptr || window == own || window->model == nullptr || !window->effectiveVisible ||
            window->effectiveAlpha < VelkorEngine::kGUIAlphaThreshold || !(window->size.y > 0.0f))
            continue;
        const VelkorEngine::Vector2 at = VelkorEngine::GetWindowAbsolutePosition(window);
        const VelkorEngine::Rect4 band{at.y + window->size.y, at.y, at.x, at.x + window->size.x};
        const bool acrossTheWidth = band.left <= area.left + 0.5f && band.right >= area.right - 0.5f;
        const bool overTheHeight = band.bottom <= area.bottom + 0.5f && band.top >= area.top - 0.5f;
        if (acrossTheWidth && !overTheHeight)
            bands.push_back(band);
    }
    return bands;
}

bool Overlaps(const VelkorEngine::Rect4& a, const VelkorEngine::Rect4& b)
{
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

} // namespace

void GameBase::CreateStatisticsLabel()
{
    statisticsLabel = MakeOverlayLabel(10.0f, 10.0f, VelkorEngine::AlignLeft | VelkorEngine::AlignTop, 10000);
}

std::wstring GameBase::StatisticsText()
{
    int32_t fps = VelkorEngine::TimerManager::instance ? VelkorEngine::TimerManager::instance->fps : 0;
    uint32_t models = 0;
    uint32_t triangles = 0;
    if (VelkorEngine::ModelManager* manager = VelkorEngine::ModelManager::instance) {
        models = manager->visibleModels;
        triangles = manager->visibleTriangles;
    }
    return L"FPS: " + VelkorEngine::IntToWString(fps) + L"\nModel count: " + VelkorEngine::UIntToWString(models) +
           L"\nTriangle count: " + VelkorEngine::UIntToWString(triangles) + L"\n";
}

void GameBase::UpdateStatisticsLabel()
{
    if (statisticsLabel == nullptr || Config::instance == nullptr)
        return;
    bool show = VelkorEngine::AtoI(Config::instance->GetValueText("d_show_statistics")) != 0;
    if (show) {
        statisticsLabel->SetText(StatisticsText());
        if (VelkorEngine::GUIManager::instance)
            statisticsLabel->SetPosition(VelkorEngine::Vector2{VelkorEngine::GUIManager::instance->GetLeft(),
                                                               statisticsLabel->position.y});
    }
    if (statisticsLabel->visible != show) {
        statisticsLabel->visible = show;
        statisticsLabel->UpdateVisible();
    }
}

void GameBase::ShowNotice(const std::wstring& text)
{
    if (noticeLabel == nullptr) {
        noticeLabel =
            MakeOverlayLabel(0.0f, 30.0f, VelkorEngine::AlignCentreHorizontal | VelkorEngine::AlignTop, 10001);
        if (noticeLabel == nullptr)
            return;
        noticeLabel->SetColor(VelkorEngine::Color4{1.0f, 0.85f, 0.3f, 1.0f});
        // A dark plate behind the text keeps it readable over a busy
        // picture: an untextured quad of the GUI's own material, a child of
        // the label on the label's own layer, so the label's characters (a
        // little in front of their label) are drawn over it, and it shows,
        // hides and moves to the front with the label. It takes no pointer.
        if (VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance) {
            noticeBackdrop = gui->CreateWindow(VelkorEngine::Vector2{}, VelkorEngine::Vector2{}, nullptr,
                                               gui->defaultDescriptor.get(), noticeLabel);
            noticeBackdrop->SetColor(NoticeBackdropColor.r, NoticeBackdropColor.g, NoticeBackdropColor.b,
                                     NoticeBackdropColor.a);
            noticeBackdrop->SetLayer(0);
            noticeBackdrop->enabled = false;
            noticeBackdrop->UpdateEnabled();
        }
    }
    noticeLabel->SetText(text);
    PlaceNotice();
    noticeLabel->visible = true;
    noticeLabel->UpdateVisible();
    KeepInFront(noticeLabel);
    noticeSecondsLeft = NoticeSeconds;
}

void GameBase::PlaceNotice()
{
    // Within the part of the GUI the screen shows (a 4:3 screen shows the
    // middle of a wider GUI), wrapped to its width, and in the middle band
    // of the screen, clear of the panels along its top and bottom edges.
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    VelkorEngine::Camera* camera = gui != nullptr ? gui->GetCamera() : nullptr;
    VelkorEngine::Rect4 area{};
    VelkorEngine::Vector2 middle = noticeLabel->position;
    if (camera != nullptr) {
        area = camera->visibleArea;
        if (!(area.right > area.left) || !(area.top > area.bottom))
            area = VelkorEngine::Rect4{camera->height2D, 0.0f, 0.0f, camera->width2D};
        const float margin = std::min(NoticeMargin, (area.right - area.left) * 0.05f);
        middle = VelkorEngine::Vector2{area.left + margin, area.bottom + (area.top - area.bottom) * NoticeTop};
        noticeLabel->SetSize(VelkorEngine::Vector2{std::max(area.right - area.left - 2.0f * margin, 1.0f), 0.0f});
    }
    // Around the wrapped lines (label units), cut to the width the screen
    // shows: a line may reach a little past the label's width.
    const VelkorEngine::BoundingBox& bounds = noticeLabel->GetBounds();
    float left = bounds.min.x - NoticePadding;
    float right = bounds.max.x + NoticePadding;
    if (camera != nullptr) {
        left = std::max(left, area.left - middle.x);
        right = std::min(right, area.right - middle.x);
    }
    const float bottom = bounds.min.y - NoticePadding;
    const float top = bounds.max.y + NoticePadding;
    float y = middle.y;
    if (camera != nullptr && top > bottom) {
        // The notice hides no control drawn now, nor touches one (the title
        // menu's buttons stand in the middle of the screen), nor a band
        // across the screen (the title menu's band above its buttons): from
        // the middle band it moves up or down, the nearest first, to where
        // its plate keeps clear of all, within what the screen shows; where
        // no place does it stays in the middle. Placed anew every frame, it
        // keeps clear of the controls of a screen that comes while it is
        // shown.
        std::vector<VelkorEngine::Rect4> controls = DrawnControls(*gui);
        for (const VelkorEngine::Rect4& band : DrawnBands(*gui, area, noticeBackdrop))
            controls.push_back(band);
        const auto fits = [&](float at) {
            const VelkorEngine::Rect4 plate{at + top, at + bottom, middle.x + left, middle.x + right};
            if (plate.top > area.top || plate.bottom < area.bottom)
                return false;
            // A gap between the plate and each control, so that the two
            // read as apart.
            const VelkorEngine::Rect4 clear{plate.top + NoticeGap, plate.bottom - NoticeGap, plate.left - NoticeGap,
                                            plate.right + NoticeGap};
            return std::none_of(controls.begin(), controls.end(),
                                [&clear](const VelkorEngine::Rect4& control) { return Overlaps(clear, control); });
        };
        const float reach = area.top - area.bottom;
        for (float shift = 0.0f; shift <= reach; shift += NoticeStep) {
            if (fits(middle.y + shift)) {
                y = middle.y + shift;
                break;
            }
            if (shift > 0.0f && fits(middle.y - shift)) {
                y = middle.y - shift;
                break;
            }
        }
    }
    if (camera != nullptr && (noticeLabel->position.x != middle.x || noticeLabel->position.y != y))
        noticeLabel->SetPosition(VelkorEngine::Vector2{middle.x, y});
    if (noticeBackdrop != nullptr) {
        const bool any = bounds.max.x > bounds.min.x && bounds.max.y > bounds.min.y && right > left;
        noticeBackdrop->SetPosition(any ? VelkorEngine::Vector2{left, bottom} : VelkorEngine::Vector2{});
        noticeBackdrop->SetSize(any ? VelkorEngine::Vector2{right - left, top - bottom} : VelkorEngine::Vector2{});
    }
}

void GameBase::UpdateNotice()
{
    if (noticeLabel == nullptr || !noticeLabel->visible)
        return;
    noticeSecondsLeft -= VelkorEngine::CurrentFrameTime();
    if (noticeSecondsLeft <= 0.0f) {
        noticeLabel->visible = false;
        noticeLabel->UpdateVisible();
        return;
    }
    // A place loaded meanwhile brings windows and controls of its own.
    PlaceNotice();
    KeepInFront(noticeLabel);
}

void GameBase::SetGuiResolution()
{
    if (VelkorEngine::GUIManager::instance)
        VelkorEngine::GUIManager::instance->SetVirtualSize(800, 600);
}

void GameBase::RegisterConsoleCommands()
{
    Config* config = Config::instance;
    using VelkorEngine::ConfigBool;
    using VelkorEngine::ConfigCommand;
    using VelkorEngine::ConfigInt;
    using VelkorEngine::ConfigString;
    config->RegisterVariable("", "d_get_used_video_memory_size", ConfigCommand, false, nullptr, false);
    config->RegisterVariable("", "d_get_manages_occupation", ConfigCommand, false, nullptr, false);
    config->RegisterVariable("", "d_get_loaded_textures", ConfigCommand, false, nullptr, false);
    // The default is the texture manager's budget at this moment in MiB.
    uint32_t budget = 0;
    if (VelkorEngine::TextureManager* textures = TextureManagerOrNull())
        budget = textures->budget >> 20;
    config->RegisterVariable(VelkorEngine::UIntToString(budget), "d_set_textures_cache", ConfigInt, false,
                             &requestedTextureCache, false);
    config->RegisterVariable("0", "d_show_statistics", ConfigBool, true, &showStatistics, false);
    config->RegisterVariable("1", "d_pause_on_no_focus", ConfigBool, true, &pauseOnNoFocus, false);
    config->RegisterVariable("", "g_update_video_mode", ConfigCommand, false, nullptr, false);
    config->RegisterVariable("", "g_open_map", ConfigCommand, false, nullptr, false);
    config->RegisterVariable("", "g_reset_map", ConfigCommand, false, nullptr, false);
    config->RegisterVariable("", "g_disable_cheats", ConfigCommand, false, nullptr, false);
    config->RegisterVariable("0", "d_print_frame_scripts_memory", ConfigBool, false, &printScriptsMemory, false);
    // What unlocks the cheat mode is a setting, not a constant of the program:
    // not saved, so it is never written out, but a line of the configuration
    // file replaces it.
    config->RegisterVariable(CheatMode::DefaultPhrase, "d_cheat_phrase", ConfigString, false, &cheatPhrase, false);
    config->RegisterVariable(CheatMode::DefaultProfileName, "d_cheat_profile_name", ConfigString, false,
                             &cheatProfileName, false);
}

namespace {

// The cheat mode's view of the console panel.
class PanelCheatConsole : public CheatConsole {
public:
    explicit PanelCheatConsole(VelkorEngine::Console& console) : console(console) {}
    bool IsEnabled() const override { return console.IsEnabled(); }
    void SetEnabled(bool enabled) override { console.SetEnabled(enabled); }
    void Open() override { console.Open(); }
    void Close() override { console.Close(); }

private:
    VelkorEngine::Console& console;
};

} // namespace

void GameBase::CreateConsole()
{
    VelkorEngine::ShaderDescriptor material; // filtering on
    material.AddTexture("data\\console\\console", false, true);
    // The engine holds the console and lets it go first at shut-down.
    VelkorEngine::Console& console = engine->ConsoleOwner().Make(material, "console", engine->MakeWindowTitle(),
                                                                 0.95f, 308.0f, 1000.0f);
    cheatConsole = std::make_unique<PanelCheatConsole>(console);
}

void GameBase::OnDeviceLost()
{
    if (VelkorEngine::RenderSystem::instance)
        VelkorEngine::RenderSystem::instance->ResetDevice(1);
}

void GameBase::RequestModeChange()
{
    // The render system's device reset applies the new window mode.
    if (VelkorEngine::RenderSystem::instance)
        VelkorEngine::RenderSystem::instance->RequestModeChange();
}

void GameBase::WaitForWindowMessage()
{
    // Block briefly instead of spinning; the next pass pumps what arrived.
    platform::os::SleepMillis(10);
}

bool GameBase::IsWindowInactive() const
{
    VelkorEngine::Window* window = VelkorEngine::Window::instance;
    if (window == nullptr)
        return false;
    VelkorEngine::RenderSystem* render = VelkorEngine::RenderSystem::instance;
    bool deviceWaitingForReset = render != nullptr && !render->deviceUsable && render->resetPending;
    return !window->HasFocus() || window->minimised || window->suspended || deviceWaitingForReset;
}

bool GameBase::RunInactivePass()
{
    if (currentLevelLogic != nullptr && currentLevelLogic->runState == GameLogicBase::Running)
        currentLevelLogic->Pause(GameLogicBase::Paused);
    if (!inactiveFrame) {
        inactiveFrame = true;
        return true;
    }
    VelkorEngine::Window* window = VelkorEngine::Window::instance;
    bool wasMinimised = window->minimised;
    platform::window::PumpEvents();
    if (wasMinimised && !window->minimised)
        return true;
    if (VelkorEngine::RenderSystem::instance)
        VelkorEngine::RenderSystem::instance->CheckDevice();
    if (VelkorEngine::TimerManager::instance)
        VelkorEngine::TimerManager::instance->Update();
    if (VelkorEngine::SoundManager::instance)
        VelkorEngine::SoundManager::instance->Update(false);
    WaitForWindowMessage();
    return false;
}

void GameBase::Frame()
{
    VelkorEngine::Window* window = VelkorEngine::Window::instance;
    if (window != nullptr && window->suspended) {
        if (suspendedFrameCounter > 0) {
            WaitForWindowMessage();
            platform::window::PumpEvents();
            return;
        }
        suspendedFrameCounter = 1;
    } else {
        suspendedFrameCounter = 0;
    }

    if (pauseOnNoFocus && IsWindowInactive()) {
        if (!RunInactivePass())
            return;
    } else {
        inactiveFrame = false;
    }

    if (CommandFired("g_update_video_mode")) {
        RequestModeChange();
        Config::instance->SetCommandState("g_update_video_mode", 1);
    }
    // A requested reset is carried out whether the device was lost or a mode
    // change asked for it: a working device is reset too, which is what
    // applies a new window mode.
    VelkorEngine::RenderSystem* render = VelkorEngine::RenderSystem::instance;
    if (render != nullptr && render->resetRequested) {
        OnDeviceLost();
        // Keys held through the reset reach the game only once released.
        if (VelkorEngine::Controls::instance)
            VelkorEngine::Controls::instance->inputBlocked = true;
    }

    engine->BeginFrame();
    UpdateCheatMode();
    ProcessTimeKeys();
    ProcessDebugCommands();
    if (GameTools::SpriteManager::instance)
        GameTools::SpriteManager::instance->UpdateHover();
    if (clickResolver)
        clickResolver->Update();
    UpdateHandlers();
    engine->Update();
    if (GameTools::SpriteManager::instance)
        GameTools::SpriteManager::instance->Update();
    if (VelkorEngine::GUIManager::instance)
        VelkorEngine::GUIManager::instance->Refresh();
    if (VelkorEngine::ModelManager::instance) {
        VelkorEngine::ModelManager::instance->Update();
        VelkorEngine::ModelManager::instance->Render();
    }
    engine->EndFrame();

    if (CommandFired("v_window_change_mode")) {
        if (++windowModeChangeCounter >= 2) {
            windowModeChangeCounter = 0;
            Config::instance->SetCommandState("v_window_change_mode", 1);
            Config::instance->SetCommandState("g_update_video_mode", 0);
        }
    }
}

void GameBase::UpdateHandlers()
{
    if (soundLibrary != nullptr)
        soundLibrary->Update();
    for (std::size_t i = 0; i < handlers.size(); ++i)
        if (handlers[i] != nullptr)
            handlers[i]->Update();
    UpdateStatisticsLabel();
    UpdateNotice();
}

void GameBase::UpdateCheatMode()
{
    if (cheatConsole && VelkorEngine::Controls::instance) {
        const ProfileBase* active = profileManager ? profileManager->GetActiveProfile() : nullptr;
        if (cheatMode.Update(*cheatConsole, active, *VelkorEngine::Controls::instance, cheatPhrase,
                             cheatProfileName))
            PrintCheatHelp();
    }
    cheatModeOn = cheatConsole && cheatConsole->IsEnabled();
}

void GameBase::ProcessTimeKeys()
{
    if (cheatConsole && cheatConsole->IsEnabled() && VelkorEngine::Controls::instance &&
        VelkorEngine::TimerManager::instance)
        GameFramework::ProcessTimeKeys(*VelkorEngine::Controls::instance, *VelkorEngine::TimerManager::instance);
}


void GameBase::ProcessDebugCommands()
{
    using VelkorEngine::LogMessageW;
    if (CommandFired("d_get_used_video_memory_size")) {
        Config::instance->SetCommandState("d_get_used_video_memory_size", 1);
        VelkorEngine::TextureManager* textures = TextureManagerOrNull();
        uint64_t used = textures ? textures->GetUsedMemory() : 0;
        LogMessageW(L"Video Memory Used: " +
                        VelkorEngine::FloatToWString(static_cast<float>(used) / 1048576.0f, 2) + L" Mb",
                    VelkorEngine::MessageNormal);
    }
    if (CommandFired("d_get_manages_occupation")) {
        Config::instance->SetCommandState("d_get_manages_occupation", 1);
        VelkorEngine::TextureManager* textureManager = TextureManagerOrNull();
        std::size_t shaders =
            VelkorEngine::ShaderManager::instance ? VelkorEngine::ShaderManager::instance->GetShaderCount() : 0;
        std::size_t textures = textureManager ? textureManager->textures.size() : 0;
        std::size_t models =
            VelkorEngine::ModelManager::instance ? VelkorEngine::ModelManager::instance->GetModelCount() : 0;
        std::size_t sounds =
            VelkorEngine::SoundManager::instance ? VelkorEngine::SoundManager::instance->liveIndices.size() : 0;
        LogMessageW(L"Shader count: " + VelkorEngine::UIntToWString(static_cast<uint32_t>(shaders)), VelkorEngine::MessageNormal);
        LogMessageW(L"Textures count: " + VelkorEngine::UIntToWString(static_cast<uint32_t>(textures)), VelkorEngine::MessageNormal);
        LogMessageW(L"Models count: " + VelkorEngine::UIntToWString(static_cast<uint32_t>(models)), VelkorEngine::MessageNormal);
        LogMessageW(L"Sounds count: " + VelkorEngine::UIntToWString(static_cast<uint32_t>(sounds)), VelkorEngine::MessageNormal);
    }
    if (CommandFired("d_get_loaded_textures")) {
        Config::instance->SetCommandState("d_get_loaded_textures", 1);
        std::vector<TextureUse> textures;
        if (VelkorEngine::TextureManager* manager = TextureManagerOrNull())
            for (const auto& [name, texture] : manager->textures)
                textures.push_back({name, texture ? texture->memorySize : 0});
        for (const std::wstring& line : LoadedTextureLines(textures))
            LogMessageW(line, VelkorEngine::MessageNormal);
    }
    // The texture budget request, in MiB below 2048; 0 or below is ignored.
    if (requestedTextureCache > 0 && requestedTextureCache < 2048) {
        uint32_t bytes = static_cast<uint32_t>(requestedTextureCache) << 20;
        VelkorEngine::TextureManager* manager = TextureManagerOrNull();
        if (manager && manager->budget != bytes)
            manager->budget = bytes;
    }
}

void GameBase::PrintCheatHelp()
{
    const std::wstring dashes(39, L'-');
    std::wstring key = L"~";
    if (Config::instance && Config::instance->Find("ui_console_key"))
        key = VelkorEngine::ToWide(Config::instance->GetValueText("ui_console_key"));
    VelkorEngine::LogMessageW(L"", VelkorEngine::MessageSuccess);
    VelkorEngine::LogMessageW(dashes, VelkorEngine::MessageSuccess);
    VelkorEngine::LogMessageW(L"- CHEAT MODE ON", VelkorEngine::MessageSuccess);
    VelkorEngine::LogMessageW(dashes, VelkorEngine::MessageSuccess);
    VelkorEngine::LogMessageW(L"- Key \"" + key + L"\" - toggle console", VelkorEngine::MessageSuccess);
    VelkorEngine::LogMessageW(L"- Console command \"g_disable_cheats\" - cheat mode off", VelkorEngine::MessageSuccess);
}

} // namespace GameFramework
