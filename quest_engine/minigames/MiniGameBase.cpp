/*
 * Carries a mini-game from its XML element through play time and completion to its saved state.
 * Complete marks the game as done, tells the hint system and the scene scripts, then deactivates
 * it; Kill calls its own handlers later, once per pending request. SettleEnding lets remaining
 * motion run out within a single call: PlayOutEnding plays extra frames while KeptBytes and
 * LookNow are compared until nothing changes. Those frames borrow the shared clock and buttons and
 * the game's sounds, which are put back afterwards.
 */
#include "quest_engine/minigames/MiniGameBase.h"
#include "engine/core/FrameTime.h"
#include "engine/animation/AnimationControl.h"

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
#include "engine/models/Model.h"
#include "game_tools/sprites/Sprite2D.h"
#include "game_tools/sprites/SpriteManager.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneScriptManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace QuestEngine {

namespace {

const char* const kAllowCloseVariable = "_allow_to_close_mini_game";

// A window and everything under it, parents first.
template <class Visit>
void ForEachWindow(VelkorEngine::GUIWindow* window, const Visit& visit)
{
    // A null root simply visits nothing, so callers can pass the result of CloseUpRoot unchecked.
    if (window == nullptr)
        return;
    visit(*window);
    for (VelkorEngine::GUIWindow* child : window->children)
        ForEachWindow(child, visit);
}

// The animation a window's model plays by frames, if any.
VelkorEngine::AnimationControl* FramesOf(const VelkorEngine::GUIWindow& window)
{
    const VelkorEngine::Model* model = window.model;
    if (model == nullptr || !(model->flags & (VelkorEngine::ModelVertexAnimated | VelkorEngine::ModelSkeletal)))
        return nullptr;
    return model->GetAnimationControl();
}

// The state of an animation that plays to an end, as numbers to compare; a
// looping one never ends, so it is no move in flight and adds nothing.
void AppendFrames(std::vector<float>& look, const VelkorEngine::AnimationControl* frames)
{
    if (frames == nullptr || frames->looping)
        return;
    // The blend is included so that slow motion between the same two frames still counts as a
    // change.
    look.insert(look.end(), {frames->playing ? 1.0f : 0.0f, frames->completed ? 1.0f : 0.0f, float(frames->frameA),
                             float(frames->frameB), frames->blend});
}

// What a game's own frames played outside the running frame change for a
// moment: the frame time, the game's sounds (none are heard) and the
// buttons (none held or pressed), given back on every way out.
class Borrowed {
public:
    // Needs a non-null timer manager, since its frame time is read here. The sounds parameter
    // refers to the game's own pointer, which is how the destructor can put the old value back.
    // Callers change the clock and mute the sounds only after this object exists; done earlier,
    // the changed values would be the ones restored.
    Borrowed(VelkorEngine::TimerManager* timers, GameTools::SoundLibrary*& sounds)
        : timers(timers), sounds(sounds), frameTime(timers->frameTime), heard(sounds)
    {
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    ~Borrowed()
    {
        timers->frameTime = frameTime;
        sounds = heard;
    }

    VelkorEngine::TimerManager* timers;
    GameTools::SoundLibrary*& sounds;
    float frameTime;
    GameTools::SoundLibrary* heard;
    ButtonsWithheld buttons;
};

} // namespace

// The elapsed time is not among these bytes. It grows with each played frame, so with it
// SettleEnding would never find two equal snapshots.
void MiniGameStateBase::AppendKept(std::vector<uint8_t>& out) const
{
    out.push_back(uint8_t(completed ? 1 : 0));
    out.push_back(uint8_t(active ? 1 : 0));
    out.push_back(uint8_t(completedBySkip ? 1 : 0));
}

std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name)
{
    // Both "saves" and "saves/" joined with "a.bin" give "saves/a.bin"; an empty folder gives the
    // bare name.
    if (folder.empty() || folder.back() == L'/' || folder.back() == L'\\')
        return folder + name;
    return folder + L"/" + name;
}

void MiniGameStateBase::Save(const std::wstring& folder)
{
    try {
        const std::wstring path = JoinFolder(folder, kFileName);
        // Thrown here to end in the catch below, so a missing file manager is logged like any
        // other file failure and the game goes on.
        if (VelkorEngine::FileManager::instance == nullptr)
            throw VelkorEngine::FileError(L"Failed to open '" + path + L"' file");
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(true, path, 0, false);
        // Seven bytes: three flags, then the bits of elapsed with the low byte first, whatever the
        // machine's own order. A time of 1.0 has the bits 0x3F800000 and is stored as 00 00 80 3F.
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
        // The reads must keep the order of Save. Any nonzero byte counts as a set flag.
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
        // The tag becomes the game's name and part of other names: a tag "pipes" gives the
        // variable "_mini_game_completed-pipes" and the handlers "ON_MINI_GAME_COMPLETE_pipes" and
        // "ON_MINI_GAME_KILL_pipes". Renaming the tag therefore means renaming these as well.
        name = element->GetName();
        completedVariable = "_mini_game_completed-" + name;
        // Without a text tool the key itself serves as the description.
        if (const char* key = element->GetAttribute("description"))
            description = texts ? texts->GetText(key) : VelkorEngine::ToWide(key);
        // Read as a number, so "1" switches it on, while "0" or a word such as "yes" gives false.
        // Without the attribute the default stays.
        if (const char* value = element->GetAttribute("is_soft_reset"))
            softReset = std::atoi(value) != 0;
    }
    if (variables) {
        // This variable's name does not contain the game's name, so each new game sets the same
        // one back to "yes".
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
    // A second call changes nothing: completedBySkip keeps the value of the first, and the hint
    // system and scripts are told once.
    if (completed)
        return;
    // Set before the outside calls, so a handler that leads back into Complete returns at once.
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
    // Cleared before the handlers run, so a nested call to Kill finds nothing pending.
    killPending = false;
    CallInEveryScene("ON_MINI_GAME_KILL_" + name);
}

VelkorEngine::GUIWindow* MiniGameBase::CloseUpRoot() const
{
    // The scene's root is preferred because it spans the whole close-up; the game's own window is
    // the fallback and may itself be null.
    if (scenePlayer != nullptr && scenePlayer->GetRootWindow() != nullptr)
        return scenePlayer->GetRootWindow();
    return window;
}

// Runs complete game frames in a loop until over() says stop or kLongestPlayOut seconds of game
// time have been played, so motion that never settles cannot hold the caller forever. The test
// comes before each frame, the first included.
void MiniGameBase::PlayOutEnding(const std::function<bool()>& over)
{
    VelkorEngine::TimerManager* timers = VelkorEngine::TimerManager::instance;
    // Without a clock no frame of the game advances, played now or later.
    if (timers == nullptr)
        return;
    Borrowed borrowed(timers, sounds);
    sounds = nullptr;
    // A normal frame time such as 0.016 is used as it is and 0.5 is cut to 0.1, so one slow frame
    // does not become one huge step. Zero or less becomes 1/60, as the loop would not advance
    // otherwise.
    const float step = borrowed.frameTime > 0.0f ? std::min(borrowed.frameTime, 0.1f) : 1.0f / 60.0f;
    timers->frameTime = step;
    VelkorEngine::GUIWindow* root = CloseUpRoot();
    for (float played = 0.0f; played < kLongestPlayOut && !over(); played += step) {
        Refresh(false);
        // What the frame advances for the close-up besides the game: its
        // scene's layer animations (a fade its completion started), and
        // what the draw pass advances, the frames of its models'
        // animations, its texture packs and its movements.
        if (scenePlayer != nullptr)
            if (SceneTools::SceneLayerContainer* layers = scenePlayer->GetLayerContainer())
                layers->Advance();
        ForEachWindow(root, [](VelkorEngine::GUIWindow& shown) {
            if (VelkorEngine::AnimationControl* frames = FramesOf(shown))
                frames->Update();
        });
        if (GameTools::SpriteManager* spriteManager = GameTools::SpriteManager::instance)
            spriteManager->AdvanceWithin(root);
    }
}

// Plays one frame that takes no time and sees no buttons or sounds, so the base Refresh adds
// nothing to elapsed.
void MiniGameBase::RefreshStill()
{
    VelkorEngine::TimerManager* timers = VelkorEngine::TimerManager::instance;
    if (timers == nullptr) {
        // Without a clock every frame takes no time: only the buttons and
        // the sounds are held back.
        ButtonsWithheld buttons;
        // Borrowed cannot be used in this branch, as it reads the timer manager, so the sounds are
        // taken away and put back by hand.
        GameTools::SoundLibrary* heard = std::exchange(sounds, nullptr);
        Refresh(false);
        sounds = heard;
        return;
    }
    Borrowed borrowed(timers, sounds);
    sounds = nullptr;
    timers->frameTime = 0.0f;
    Refresh(false);
}

// Takes a snapshot through a temporary state, which the unique_ptr deletes. A game that creates no
// state yields no bytes, and SettleEnding then judges by look and completion alone.
std::vector<uint8_t> MiniGameBase::KeptBytes() const
{
    std::vector<uint8_t> bytes;
    std::unique_ptr<MiniGameStateBase> state(CreateState());
    if (state == nullptr)
        return bytes;
    SaveToState(*state);
    state->AppendKept(bytes);
    return bytes;
}

// Flattens the close-up into a list of numbers so that two moments can be compared with ==. Lists
// of different length are unequal too, so a window that appears or vanishes counts as a change.
std::vector<float> MiniGameBase::LookNow() const
{
    std::vector<float> look;
    ForEachWindow(CloseUpRoot(), [&look](const VelkorEngine::GUIWindow& shown) {
        look.push_back(shown.visible ? 1.0f : 0.0f);
        // A hidden window adds only its 0, so moving it unseen does not count as motion.
        if (!shown.visible)
            return;
        look.insert(look.end(), {shown.position.x, shown.position.y, shown.size.x, shown.size.y, shown.alpha});
        if (shown.hasCustomMatrix)
            look.insert(look.end(), std::begin(shown.customMatrix.m), std::end(shown.customMatrix.m));
        AppendFrames(look, FramesOf(shown));
    });
    // The frames the close-up's pictures play, seen or not: a hidden one
    // may still be finishing the move it plays.
    if (const GameTools::SpriteManager* spriteManager = GameTools::SpriteManager::instance)
        for (const GameTools::Sprite2D* sprite : spriteManager->Within(CloseUpRoot()))
            AppendFrames(look, sprite->GetFrameAnimation());
    return look;
}

void MiniGameBase::SettleEnding()
{
    std::vector<uint8_t> kept = KeptBytes();
    std::vector<float> look = LookNow();
    bool wasCompleted = IsCompleted();
    // The played frames are no play of the player's: the game's time stays
    // as it was left, but for a move that completes the game here, whose
    // time up to its completion counts as it would have in play.
    const float elapsedWhenLeft = elapsed;
    // Below zero means that no completion has been seen during the played frames.
    float elapsedWhenCompleted = -1.0f;
    float still = 0.0f;
    PlayOutEnding([&] {
        std::vector<uint8_t> keptNow = KeptBytes();
        std::vector<float> lookNow = LookNow();
        const bool completedNow = IsCompleted();
        if (completedNow && !wasCompleted && elapsedWhenCompleted < 0.0f)
            elapsedWhenCompleted = elapsed;
        if (keptNow == kept && lookNow == look && completedNow == wasCompleted) {
            // The clock holds the step set by PlayOutEnding, so this adds up quiet game time. Any
            // difference starts the count again from zero. The first check comes before a frame is
            // played and already adds one step.
            still += VelkorEngine::CurrentFrameTime();
        } else {
            still = 0.0f;
            kept = std::move(keptNow);
            look = std::move(lookNow);
            wasCompleted = completedNow;
        }
        return still >= kStillTime;
    });
    // A game left at 42 seconds that completes half a second into the played frames ends with
    // 42.5, however long its motion goes on after that. If it was already complete, or does not
    // complete, it stays at 42.
    elapsed = elapsedWhenCompleted >= 0.0f ? elapsedWhenCompleted : elapsedWhenLeft;
}

ButtonsWithheld::ButtonsWithheld()
{
    // Swapping with the empty members leaves the controls with no buttons at all. The destructor
    // swaps back, and whatever was recorded in between is dropped with this object.
    if (VelkorEngine::Controls* controls = VelkorEngine::Controls::instance) {
        held.swap(controls->held);
        pressed.swap(controls->pressed);
    }
}

ButtonsWithheld::~ButtonsWithheld()
{
    if (VelkorEngine::Controls* controls = VelkorEngine::Controls::instance) {
        controls->held.swap(held);
        controls->pressed.swap(pressed);
    }
}

void MiniGameBase::SetAllowClose(bool allow)
{
    if (allowClose)
        *allowClose = allow ? "yes" : "no";
}

bool MiniGameBase::IsAllowClose() const
{
    // Only the exact text "yes" allows closing. Without a variable store the answer is false and
    // SetAllowClose has no effect.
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
    // The fields are set directly, not through Complete or SetActive, so restoring a finished game
    // neither runs its handlers nor tells the hint system again.
    completed = state.completed;
    active = state.active;
    completedBySkip = state.completedBySkip;
    elapsed = state.elapsed;
}

} // namespace QuestEngine
