/*
 * Connects the ant maze's model to the scene's windows, input and sounds. On each unpaused frame
 * Refresh packs keys, mouse and button hits into an AntsInput, lets the model advance, acts on the
 * request it returns, and hands on its cursor, sounds and skip variable. Sync then copies
 * positions, strengths and button looks to the sprites. Decisions about the walk stay in the
 * model. Turns and sounds are queues that must be emptied once used, while the other values can be
 * copied again at will.
 */
#include "game/minigames/colony_of_ants/ColonyOfAntsGameplay.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/shaders/Shader.h"
#include "game/minigames/common/LayerLookup.h"
#include "game/minigames/common/Sounds.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstdlib>

namespace TheGame::ColonyOfAntsMinigame {

namespace {

const char* const kGameName = "ColonyOfAntsMinigame";
const char* const kButtonPack = "university_hallway_ants_minigame/items1";
const char* const kLookSuffixes[3] = {"_0", "_pressed", "_over"};

bool KeyDown(const char* key)
{
    return VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsDown(key);
}

// UpdateVisible runs just when the flag changes, so Sync can call this on every frame. A null
// window is ignored.
void SetVisible(VelkorEngine::GUIWindow* window, bool visible)
{
    if (window && window->visible != visible) {
        window->visible = visible;
        window->UpdateVisible();
    }
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : ModelGame(context)
{
    VelkorEngine::LogMessageW(L"Colony Of Ants Minigame", VelkorEngine::MessageNormal);
    SetInteractive(true);
    SetActive(true);
    auto window = [this](const std::string& path) {
        return MiniGameCommon::FindRequiredLayer(scenePlayer, path, kGameName)->GetSprite()->control;
    };
    // The level's resources take precedence over the global ones; with neither, the sprites are
    // made with a null shader or pack.
    const GameTools::DataKeeper* resources = levelResources ? levelResources : globalResources;
    auto picture = [&](const char* material) {
        auto sprite = std::make_unique<GameTools::Sprite2D>(resources ? resources->GetShader(material) : nullptr,
                                                            VelkorEngine::Vector2{}, VelkorEngine::Vector2{128, 128},
                                                            VelkorEngine::Vector2{1, 1});
        MiniGameCommon::PlaceUnder(*sprite, window("highlight_layer"));
        // The material's frames play at 24 per second.
        if (VelkorEngine::AnimationControl* frames = sprite->GetFrameAnimation()) {
            frames->speed = 24.0f;
            frames->playing = true;
        }
        // The pictures are drawn facing right; one quarter turn makes them
        // face up, the heading of a new game.
        sprite->control->RotateTexture90(false);
        return sprite;
    };
    // Both pictures lie in the same layer and get the same first turn, so the shared turns in Sync
    // keep them aligned while one fades into the other.
    standingPicture = picture("university_hallway_ants_minigame/staying");
    walkingPicture = picture("university_hallway_ants_minigame/walking");
    GameTools::TexturePack* pack = resources ? resources->GetTexturePack(kButtonPack) : nullptr;
    fogWindow = std::make_unique<GameTools::Sprite2D>(pack, "empty_circle");
    fogLayer = window("fog_layer");
    MiniGameCommon::PlaceUnder(*fogWindow, fogLayer);
    for (int i = 0; i < 4; ++i)
        fogParts[size_t(i)] =
            MiniGameCommon::FindRequiredLayer(scenePlayer, "fog_part_" + std::to_string(i + 1), kGameName);
    VelkorEngine::GUIWindow* arrowsLayer = window("arrows_layer");
    for (int b = 0; b < 4; ++b) {
        ArrowButtonSprites& button = arrows[size_t(b)];
        button.container = VelkorEngine::GUIManager::instance
                               ? VelkorEngine::GUIManager::instance->CreateEmptyWindow(arrowsLayer)
                               : nullptr;
        // The container is made on the GUI's camera; the buttons are drawn
        // with the layer that holds them.
        if (button.container && arrowsLayer && arrowsLayer->camera)
            button.container->SetCamera(arrowsLayer->camera);
        // The index of a look is also the button state that shows it: 0 normal, 1 pressed, 2 under
        // the pointer. The order of kLookSuffixes must therefore agree with ButtonUpdate.
        for (int look = 0; look < 3; ++look) {
            button.looks[size_t(look)] =
                std::make_unique<GameTools::Sprite2D>(pack, std::string(kButtonNames[size_t(b)]) + kLookSuffixes[look]);
            if (button.container)
                MiniGameCommon::PlaceUnder(*button.looks[size_t(look)], button.container);
            SetVisible(button.looks[size_t(look)]->control, false);
        }
    }
    // Sync reaches through all the pictures, so it has to come after the last one is made.
    Sync();
}

Gameplay::~Gameplay()
{
    if (sounds)
        sounds->Stop(kSoundWalkingLoop, false, 0.0f);
    walkingPicture.reset();
    standingPicture.reset();
    fogWindow.reset();
    // The looks hang in the container, so they are released before it is destroyed.
    for (ArrowButtonSprites& button : arrows) {
        for (auto& look : button.looks)
            look.reset();
        VelkorEngine::DestroyGUIWindow(button.container);
    }
}

// Reads position and size but not visibility, so it answers for hidden looks too. Refresh relies
// on that, as Sync shows at most one look of a button at a time.
bool Gameplay::Inside(const ArrowButtonSprites& button, int look, VelkorEngine::Vector2 pointer) const
{
    // The look's rectangle where it stands on the screen: its position in
    // the button's container, the container's place in the layer that holds
    // the buttons, and that layer's own place, edges included.
    const VelkorEngine::GUIWindow* control = button.looks[size_t(look)]->control;
    const VelkorEngine::Vector2 at = VelkorEngine::GetWindowAbsolutePosition(control);
    return pointer.x >= at.x && pointer.x <= at.x + control->size.x && pointer.y >= at.y &&
           pointer.y <= at.y + control->size.y;
}

void Gameplay::Sync()
{
    for (auto* picture : {walkingPicture.get(), standingPicture.get()})
        picture->SetPosition(model.picturePosition);
    walkingPicture->SetAlpha(model.walkingAlpha);
    standingPicture->SetAlpha(model.standingAlpha);
    // The turns are changes, not a state: if the list were kept, the ant would turn again with
    // each call. Both pictures turn, even while one is transparent.
    for (const auto& [count, direction] : model.textureTurns)
        for (int i = 0; i < count; ++i) {
            walkingPicture->control->RotateTexture90(direction);
            standingPicture->control->RotateTexture90(direction);
        }
    model.textureTurns.clear();
    fogWindow->SetPosition(model.fogWindow);
    for (int i = 0; i < 4; ++i) {
        VelkorEngine::GUIWindow* part = fogParts[size_t(i)]->GetSprite()->control;
        const FogRect& rect = model.fogParts[size_t(i)];
        const VelkorEngine::Vector2 size{rect.max.x - rect.min.x, rect.max.y - rect.min.y};
        // A piece with no width or height keeps its old size and is made nearly transparent.
        // Otherwise, with the layer at (10, 20), a rectangle from (100, 50) to (140, 90) becomes a
        // 40 x 40 piece at (110, 70).
        if (size.x != 0.0f && size.y != 0.0f) {
            part->SetSize(size);
            const VelkorEngine::Vector2 origin = fogLayer ? fogLayer->position : VelkorEngine::Vector2{};
            part->SetPosition({origin.x + rect.min.x, origin.y + rect.min.y});
            part->SetAlpha(1.0f);
        } else {
            part->SetAlpha(0.0001f);
        }
    }
    for (int b = 0; b < 4; ++b) {
        ArrowButtonSprites& button = arrows[size_t(b)];
        if (button.container) {
            button.container->SetPosition(model.buttons[size_t(b)].position);
            SetVisible(button.container, model.buttonsVisible);
        }
        for (int look = 0; look < 3; ++look)
            SetVisible(button.looks[size_t(look)]->control, look == model.buttons[size_t(b)].state);
    }
}

void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    AntsInput input;
    input.frameTime = VelkorEngine::CurrentFrameTime();
    input.mouseDown = KeyDown("MOUSE1");
    input.keyUp = KeyDown("UPARROW");
    input.keyDown = KeyDown("DOWNARROW");
    input.keyLeft = KeyDown("LEFTARROW");
    input.keyRight = KeyDown("RIGHTARROW");
    // Compared with the buttons' absolute rectangles, so in GUI space.
    const VelkorEngine::Vector2 pointer = MiniGameCommon::CursorIn(nullptr);
    // The normal look alone decides which look is shown, while a click counts inside any of the
    // three.
    for (int b = 0; b < 4; ++b) {
        input.insideNormalLook[size_t(b)] = Inside(arrows[size_t(b)], 0, pointer);
        input.insideAnyLook[size_t(b)] = Inside(arrows[size_t(b)], 0, pointer) ||
                                         Inside(arrows[size_t(b)], 1, pointer) || Inside(arrows[size_t(b)], 2, pointer);
    }
    const AntsRequest request = model.Refresh(input, completed);
    // CompleteGame arrives when the run to the nest begins, and Complete then puts the model into
    // Solved. CompleteBase comes from Solved while the base is not yet completed; it goes straight
    // to the base, as the model has nothing left to change.
    if (request == AntsRequest::CompleteGame) {
        Complete(false);
    } else if (request == AntsRequest::CompleteBase) {
        SetInteractive(false);
        QuestEngine::MiniGameBase::Complete(completedBySkip);
    }
    // Without variables the flag stays set, and the next frame tries again.
    if (model.skippedVariableSet && variables) {
        variables->SetVariable(kSkippedVariable, "1");
        model.skippedVariableSet = false;
    }
    cursorName = model.cursor;
    MiniGameCommon::PlaySounds(sounds, model.sounds);
    model.sounds.clear();
    Sync();
    QuestEngine::MiniGameBase::Refresh(false);
}

void Gameplay::Complete(bool bySkip)
{
    VelkorEngine::LogMessageW(std::wstring(L"ColonyOfAntsMinigame received Gameplay::Complete(") +
                                  (bySkip ? L"1" : L"0") + L")",
                              VelkorEngine::MessageSuccess);
    SetActive(false);
    // Kept so that a later CompleteBase request reports the same kind of ending.
    completedBySkip = bySkip;
    model.Complete(bySkip);
    VelkorEngine::LogMessageW(L"ColonyOfAntsMinigame: Calling MiniGameBase::Complete", VelkorEngine::MessageSuccess);
    // The base completes at once. The rest of the walk to the nest, or the whole walk of a skip,
    // is played by later Refresh calls.
    QuestEngine::MiniGameBase::Complete(bySkip);
    Sync();
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    // This comes first because the tests below need the saved phase. A game saved in Play is not
    // reopened as solved.
    ModelGame::ReadState(reader);
    if (model.phase == Solved)
        ReopenSolved(false);
    else if (model.phase == SkipWalk || model.phase == SkipWalkDone)
        ReopenSolved(true);
}

} // namespace TheGame::ColonyOfAntsMinigame
