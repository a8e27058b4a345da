#include "game/minigames/bonfire/BonfireGameplay.h"

#include "engine/core/FrameTime.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/materials/ShaderDescriptor.h"
#include "game/minigames/common/LayerLookup.h"
#include "game/minigames/common/Sounds.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace TheGame::Bonfire {

namespace {

const char* const kGameName = "Bonfire";

bool Pressed(const char* key)
{
    return VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed(key);
}

bool Down(const char* key)
{
    return VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsDown(key);
}

bool Hovered(const GameTools::Sprite2D* sprite)
{
    return sprite && sprite->control && sprite->control->hover;
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : ModelGame(context)
{
    auto sprite = [this](const std::string& path) {
        return MiniGameCommon::FindRequiredLayer(scenePlayer, path, kGameName)->GetSprite();
    };
    placeholder = sprite("cell_placeholder");
    for (int i = 0; i < 3; ++i) {
        rotateButton.looks[size_t(i)] = sprite("button_0" + std::to_string(i + 1));
        rotateButton.looks[size_t(i)]->SetAlpha(i == 0 ? 1.0f : 0.0f);
    }
    BonfireGeometry geometry;
    geometry.origin = VelkorEngine::GetWindowAbsolutePosition(placeholder->control);
    geometry.cell = placeholder->control->size;
    for (int k = 0; k < kPieceCount; ++k) {
        for (int l = 0; l < 7; ++l)
            pieceLayers[size_t(k)][size_t(l)] = sprite(std::string(kPieces[size_t(k)].name) + kLookSuffixes[size_t(l)]);
        for (int l = 3; l < 6; ++l) {
            geometry.boardLookSize[size_t(k)][size_t(l - 3)] = pieceLayers[size_t(k)][size_t(l)]->control->size;
            pieceLayers[size_t(k)][size_t(l)]->control->hasCustomMatrix = true;
        }
    }
    model = std::make_unique<BonfireModel>(geometry);

    // The preview: a frame under the board cell with one quad per mask cell.
    plainMaterial = std::make_unique<VelkorEngine::ShaderDescriptor>();
    previewFrame = std::make_unique<GameTools::Sprite2D>(plainMaterial.get(), VelkorEngine::Vector2{},
                                                         VelkorEngine::Vector2{}, VelkorEngine::Vector2{1, 1});
    previewFrame->SetParent(placeholder);
    for (int k = 0; k < 9; ++k) {
        const VelkorEngine::Vector2 at{float(k % 3) * geometry.cell.x, float(2 - k / 3) * geometry.cell.y};
        previewCells[size_t(k)] = std::make_unique<GameTools::Sprite2D>(plainMaterial.get(), at, geometry.cell,
                                                                        VelkorEngine::Vector2{1, 1});
        previewCells[size_t(k)]->SetParent(previewFrame.get());
    }
    // Made on the GUI's camera: the preview is drawn with the board's.
    MiniGameCommon::UseCameraOf(*previewFrame, placeholder->control);
    Sync();
}

Gameplay::~Gameplay()
{
    for (auto& cell : previewCells)
        cell.reset();
    previewFrame.reset();
}

void Gameplay::Sync()
{
    for (int k = 0; k < kPieceCount; ++k) {
        const Piece& piece = model->pieces[size_t(k)];
        for (int l = 0; l < 7; ++l)
            pieceLayers[size_t(k)][size_t(l)]->SetAlpha(piece.alpha[size_t(l)]);
        for (int l = 3; l < 6; ++l)
            pieceLayers[size_t(k)][size_t(l)]->control->customMatrix = piece.matrix[size_t(l - 3)];
        VelkorEngine::GUIWindow* carried = pieceLayers[size_t(k)][5]->control;
        if (carried->layer != piece.carriedLayer)
            carried->SetLayer(piece.carriedLayer);
    }
    previewFrame->SetPosition(model->preview.framePosition);
    previewFrame->SetAlpha(model->previewShown ? model->preview.frameAlpha : 0.0f);
    for (int k = 0; k < 9; ++k) {
        const bool red = model->preview.red[size_t(k)];
        previewCells[size_t(k)]->SetColor(1.0f, red ? 0.0f : 1.0f, 0.0f, model->preview.cellAlpha[size_t(k)]);
    }
    for (int i = 0; i < 3; ++i)
        rotateButton.looks[size_t(i)]->SetAlpha(i == model->button ? 1.0f : 0.0f);
    rotateButton.current = model->button;
    MiniGameCommon::PlaySounds(sounds, model->sounds);
    model->sounds.clear();
}

void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    QuestEngine::MiniGameBase::Refresh(false);
    BonfireInput input;
    input.frameTime = VelkorEngine::CurrentFrameTime();
    // The board geometry stands in absolute GUI coordinates.
    input.pointer = MiniGameCommon::CursorIn(nullptr);
    input.leftPressed = Pressed("MOUSE1");
    input.leftDown = Down("MOUSE1");
    input.rightPressed = Pressed("MOUSE2");
    for (int k = 0; k < kPieceCount; ++k) {
        const int32_t look = model->pieces[size_t(k)].look;
        input.trayLookHover[size_t(k)] = look < 3 && Hovered(pieceLayers[size_t(k)][size_t(look)]);
    }
    input.buttonHover = Hovered(rotateButton.looks[size_t(model->button)]);
    const bool finish = model->Refresh(input);
    Sync();
    if (finish && !completed)
        QuestEngine::MiniGameBase::Complete(model->finishBySkip);
}

void Gameplay::Complete(bool bySkip)
{
    // The player's own solution stays the player's: a skip once the board is
    // filled changes nothing.
    if (bySkip && FinishingByPlay())
        return;
    // Recorded at once, as the other games with an ending do: while the
    // finish plays, the game is known to end by the skip.
    completedBySkip = bySkip;
    model->Complete(bySkip);
    Sync();
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    ModelGame::ReadState(reader);
    // A finish saved after the game was completed by play (the mini-game
    // manager then recorded it) runs again to its lit look without
    // completing the game a second time. A finish saved before its
    // completion, or after a skip, completes at its end as it would have.
    if (model->finishing && !model->finishBySkip && variables &&
        variables->GetVariable("_complete_mini_game-" + name) == "1")
        ReopenSolved(false);
    else if (model->finishing && model->finishBySkip)
        completedBySkip = true;
}

bool Gameplay::FinishingByPlay() const
{
    return !completed && model->finishing && !model->finishBySkip;
}

} // namespace TheGame::Bonfire
