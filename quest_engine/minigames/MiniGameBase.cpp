#include "quest_engine/minigames/MiniGameBase.h"
#include "engine/core/FrameTime.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/input/Controls.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneScriptManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace QuestEngine {

namespace {

const char* const kAllowCloseVariable = "_allow_to_close_mini_game";

} // namespace

std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty() || folder.back() == L'/' || folder.back() == L'\\')
        return folder + name;
    return folder + L"/" + name;
}

void MiniGameStateBase::Save(const std::wstring& folder)
{
    try {
        const std::wstring path = JoinFolder(folder, kFileName);
        if (VelkorEngine::FileManager::instance == nullptr)
            throw VelkorEngine::FileError(L"Failed to open '" + path + L"' file");
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(true, path, 0, false);
        uint8_t bytes[7] = {uint8_t(completed ? 1 : 0), uint8_t(active ? 1 : 0), uint8_t(completedBySkip ? 1 : 0)};
        uint32_t bits = 0;
        std::memcpy(&bits, &elapsed, 4);
        for (int i = 0; i < 4; ++i)
            bytes[3 + i] = uint8_t(bits >> (8 * i));
        file->Write(bytes, 1, sizeof(bytes));
        file->Commit();
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

void MiniGameStateBase::Load(const std::wstring& folder)
{
    try {
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(false, JoinFolder(folder, kFileName), 0, false);
        uint8_t flag = 0;
        file->Read(1, &flag, 1);
        completed = flag != 0;
        file->Read(1, &flag, 1);
        active = flag != 0;
        file->Read(1, &flag, 1);
        completedBySkip = flag != 0;
        uint8_t bytes[4];
        file->Read(1, bytes, 4);
        uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                        uint32_t(bytes[3]) << 24;
        std::memcpy(&elapsed, &bits, 4);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

MiniGameBase::MiniGameBase(const MiniGameCreationContext& context)
    : globalResources(context.globalResources), levelResources(context.levelResources), texts(context.texts),
      variables(context.variables), scenePlayer(context.scenePlayer), group(context.group),
      hintSystem(context.hintSystem), sounds(context.sounds), element(context.element),
      clickAreaWindow(context.clickAreaWindow)
{
    if (VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance) {
        window = gui->CreateEmptyWindow(context.ownerWindow);
        if (window && context.ownerWindow)
            window->SetSize(context.ownerWindow->size);
    }
    if (element) {
        name = element->GetName();
        completedVariable = "_mini_game_completed-" + name;
        if (const char* key = element->GetAttribute("description"))
            description = texts ? texts->GetText(key) : VelkorEngine::ToWide(key);
        if (const char* value = element->GetAttribute("is_soft_reset"))
            softReset = std::atoi(value) != 0;
    }
    if (variables) {
        allowClose = variables->BindVariable(kAllowCloseVariable);
        *allowClose = "yes";
    }
}

MiniGameBase::~MiniGameBase()
{
    VelkorEngine::DestroyGUIWindow(window);
}

void MiniGameBase::Refresh(bool paused)
{
    if (!paused)
        elapsed += VelkorEngine::CurrentFrameTime();
}

void MiniGameBase::Show(bool visible)
{
    if (!window)
        return;
    window->visible = visible;
    window->UpdateVisible();
}

void MiniGameBase::CallInEveryScene(const std::string& handler) const
{
    if (!group)
        return;
    for (const auto& player : group->GetPlayers()) {
        SceneTools::SceneScriptManager* scripts = player->GetScriptManager();
        if (scripts && scripts->HasFunction(handler))
            scripts->CallFunction(handler);
    }
}

void MiniGameBase::Complete(bool bySkip)
{
    if (completed)
        return;
    completed = true;
    completedBySkip = bySkip;
    if (hintSystem)
        hintSystem->OnMiniGameCompleted(name);
    CallInEveryScene("ON_MINI_GAME_COMPLETE_" + name);
    SetActive(false);
}

void MiniGameBase::Kill()
{
    if (!killPending)
        return;
    killPending = false;
    CallInEveryScene("ON_MINI_GAME_KILL_" + name);
}

void MiniGameBase::PlayOutEnding(const std::function<bool()>& over)
{
    constexpr float kLongest = 60.0f;
    VelkorEngine::TimerManager* timers = VelkorEngine::TimerManager::instance;
    // Without a clock no frame of the game advances, played now or later.
    if (timers == nullptr)
        return;
    // What the played frames change for a moment, given back on every way
    // out of here.
    struct Borrowed {
        Borrowed(VelkorEngine::TimerManager* timers, GameTools::SoundLibrary*& sounds)
            : timers(timers), sounds(sounds), frameTime(timers->frameTime), heard(sounds)
        {
        }
        Borrowed(const Borrowed&) = delete;
        Borrowed& operator=(const Borrowed&) = delete;
        VelkorEngine::TimerManager* timers;
        GameTools::SoundLibrary*& sounds;
        float frameTime;
        GameTools::SoundLibrary* heard;
        std::map<std::string, bool> held, pressed;
        ~Borrowed()
        {
            timers->frameTime = frameTime;
            sounds = heard;
            if (VelkorEngine::Controls* controls = VelkorEngine::Controls::instance) {
                controls->held.swap(held);
                controls->pressed.swap(pressed);
            }
        }
    } borrowed(timers, sounds);
    if (VelkorEngine::Controls* controls = VelkorEngine::Controls::instance) {
        borrowed.held.swap(controls->held);
        borrowed.pressed.swap(controls->pressed);
    }
    sounds = nullptr;
    const float step = borrowed.frameTime > 0.0f ? std::min(borrowed.frameTime, 0.1f) : 1.0f / 60.0f;
    timers->frameTime = step;
    for (float played = 0.0f; played < kLongest && !over(); played += step)
        Refresh(false);
}

void MiniGameBase::SetAllowClose(bool allow)
{
    if (allowClose)
        *allowClose = allow ? "yes" : "no";
}

bool MiniGameBase::IsAllowClose() const
{
    return allowClose && *allowClose == "yes";
}

void MiniGameBase::SaveToState(MiniGameStateBase& state) const
{
    state.completed = completed;
    state.active = active;
    state.completedBySkip = completedBySkip;
    state.elapsed = elapsed;
}

void MiniGameBase::LoadFromState(const MiniGameStateBase& state)
{
    completed = state.completed;
    active = state.active;
    completedBySkip = state.completedBySkip;
    elapsed = state.elapsed;
}

} // namespace QuestEngine
