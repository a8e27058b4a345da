/*
 * Draws the circuit puzzle as sprites under one scene layer and feeds frame time, mouse press and
 * cursor position to a CircuitModel, which holds the rules. An unpaused Refresh steps the model,
 * hands on its cursor and sounds, then has Sync copy light alphas and number cells onto the
 * pictures. Ending takes two stages: Complete starts the model's ending, and the base class's
 * completion runs only once the model's Refresh returns true. completedBySkip carries the kind of
 * ending from the first stage to the second.
 */
#include "game/minigames/circuit/CircuitGameplay.h"

#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/shaders/Shader.h"
#include "game/minigames/circuit/CircuitLevels.h"
#include "game/minigames/common/LayerLookup.h"
#include "game/minigames/common/Sounds.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace TheGame::CircuitMinigame {

namespace {

const char* const kGameName = "CircuitMinigame";

bool Pressed(const char* key)
{
    return VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed(key);
}

} // namespace

VelkorEngine::Shader* Gameplay::Material(const std::string& name) const
{
    // Global resources serve only when there are no level resources; a name the level's set lacks
    // is not looked up a second time here.
    const GameTools::DataKeeper* resources = levelResources ? levelResources : globalResources;
    return resources ? resources->GetShader(name) : nullptr;
}

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : ModelGame(context)
{
    SetInteractive(true);
    softReset = true;
    const std::string prefix = kMaterialPrefix;
    VelkorEngine::Shader* lamp[2] = {Material(prefix + "lamp_horiz"), Material(prefix + "lamp_vert")};
    VelkorEngine::Shader* light[2] = {Material(prefix + "light_horiz"), Material(prefix + "light_vert")};
    back = MiniGameCommon::FindRequiredLayer(scenePlayer, "back", kGameName)->GetSprite()->control;
    for (int i = 0; i < kLampCount; ++i) {
        // Indexes the material pairs above: 0 picks the horizontal picture, 1 the vertical one.
        const int vertical = IsHorizontal(i) ? 0 : 1;
        const VelkorEngine::Vector2 size = LampSize(i);
        lampPictures[size_t(i)] =
            std::make_unique<GameTools::Sprite2D>(lamp[vertical], LampPosition(i), size, VelkorEngine::Vector2{1, 1});
        MiniGameCommon::PlaceUnder(*lampPictures[size_t(i)], back);
        lightPictures[size_t(i)] = std::make_unique<GameTools::Sprite2D>(
            light[vertical], VelkorEngine::Vector2{0, 0}, size, VelkorEngine::Vector2{1, 1});
        // The light has the lamp's size and a zero position under it as parent, so it needs no
        // board coordinates of its own. It starts dark until Sync copies the model's alpha.
        lightPictures[size_t(i)]->SetParent(lampPictures[size_t(i)].get());
        lightPictures[size_t(i)]->SetAlpha(0.0f);
    }
    model = std::make_unique<CircuitModel>(LoadLevels(kDataFile));
    Sync();
}

Gameplay::~Gameplay()
{
    // Lights are released before the lamps they are parented to.
    numberPictures.clear();
    for (auto& picture : lightPictures)
        picture.reset();
    for (auto& picture : lampPictures)
        picture.reset();
}

// Rebuilds both lists in the order of model->cells, so one index means the same cell in all three.
// Recording levelLoads keeps Sync from rebuilding again until the model's count changes.
void Gameplay::MakeNumberPictures()
{
    numberPictures.clear();
    numberMaterials.clear();
    for (const NumberCell& cell : model->cells) {
        auto picture = std::make_unique<GameTools::Sprite2D>(Material(cell.material), cell.position,
                                                             VelkorEngine::Vector2{64, 64},
                                                             VelkorEngine::Vector2{1, 1});
        MiniGameCommon::PlaceUnder(*picture, back);
        numberPictures.push_back(std::move(picture));
        numberMaterials.push_back(cell.material);
    }
    shownLevelLoads = model->levelLoads;
}

void Gameplay::Sync()
{
    if (shownLevelLoads != model->levelLoads)
        MakeNumberPictures();
    for (size_t i = 0; i < numberPictures.size() && i < model->cells.size(); ++i) {
        const NumberCell& cell = model->cells[i];
        if (numberMaterials[i] != cell.material) {
            if (VelkorEngine::Shader* material = Material(cell.material))
                numberPictures[i]->SetShader(*material);
            // Stored even when the lookup gave null: the picture then keeps its earlier shader,
            // and the lookup is not repeated every frame.
            numberMaterials[i] = cell.material;
        }
        numberPictures[i]->SetAlpha(cell.alpha);
    }
    for (int i = 0; i < kLampCount; ++i)
        lightPictures[size_t(i)]->SetAlpha(model->lamps[size_t(i)].lightAlpha);
}

void Gameplay::Refresh(bool paused)
{
    // A paused frame advances neither the model nor the base class.
    if (paused)
        return;
    CircuitInput input;
    input.frameTime = VelkorEngine::CurrentFrameTime();
    input.pressed = Pressed("MOUSE1");
    input.pointer = MiniGameCommon::CursorIn(back);
    const bool finish = model->Refresh(input, completed);
    cursorName = model->cursor;
    MiniGameCommon::PlaySounds(sounds, model->sounds);
    model->sounds.clear();
    // Runs before the finish is handled, so the model's last state is on the pictures when
    // completion starts.
    Sync();
    if (finish) {
        if (variables)
            variables->SetVariable(kCompleteVariable, "1");
        SetInteractive(false);
        // The qualified call is needed: a plain Complete would land in the override below and
        // start the model's ending again.
        QuestEngine::MiniGameBase::Complete(completedBySkip);
    }
    QuestEngine::MiniGameBase::Refresh(false);
}

void Gameplay::Complete(bool bySkip)
{
    // The player's own solution stays the player's: a skip once the last
    // loop is closed changes nothing.
    if (bySkip && FinishingByPlay())
        return;
    completedBySkip = bySkip;
    model->Complete(bySkip);
    Sync();
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    ModelGame::ReadState(reader);
    // A circuit saved finished reopens solved, without completing again; one
    // saved in the skip's steps completes at their end, as by the skip.
    if (model->phase == Finish)
        ReopenSolved(false);
    else if (model->phase == Skip)
        completedBySkip = true;
}

bool Gameplay::FinishingByPlay() const
{
    // completedBySkip is tested because a board solved during a skip must not count as the
    // player's own solution; Complete would otherwise ignore a repeated skip for the wrong reason.
    return !completed && !completedBySkip && model->Solved();
}

} // namespace TheGame::CircuitMinigame
