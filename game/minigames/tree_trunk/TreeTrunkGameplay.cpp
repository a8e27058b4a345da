/*
 * Ties the puzzle's rules to the scene: the constructor reads the board file, builds the model and
 * collects the sprites of each chip. From then on changes go into the model first, and ShowModel
 * copies its alphas and angles onto the sprites. `cells` and `model->cells` share one index, so
 * both must keep the order of the board file. Refresh turns the pointer and the mouse button into
 * one input per chip and completes the game when the model reports it solved. Saving and loading
 * pass only the chips' rotations, and the lit lines are worked out again from them.
 */
#include "game/minigames/tree_trunk/TreeTrunkGameplay.h"

#include "engine/core/Errors.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/common/LayerLookup.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <cmath>

namespace TheGame::TreeTrunk {

using VelkorEngine::Matrix4;
using VelkorEngine::Vector2;

namespace {

bool Hovered(const GameTools::Sprite2D* sprite)
{
    return sprite && sprite->GetControl() && sprite->GetControl()->hover;
}

Matrix4 Scaling(float sx, float sy)
{
    Matrix4 m;
    m[0] = sx;
    m[5] = sy;
    return m;
}

} // namespace

// All sprites of the chip get the same turn about one pivot, so the lines and the glow stay in
// place on the base. Without a base there is no pivot, and the chip's matrices are left as they
// are.
void Cell::Draw(float degrees) const
{
    if (!base || !base->GetControl())
        return;
    const VelkorEngine::GUIWindow* baseWindow = base->GetControl();
    const Vector2 baseAbsolute = VelkorEngine::GetWindowAbsolutePosition(baseWindow);
    const Vector2 pivot{baseAbsolute.x + baseWindow->size.x / 2.0f, baseAbsolute.y + baseWindow->size.y / 2.0f};
    const float radians = degrees * 3.14159265358979f / 180.0f;
    Matrix4 rotation;
    rotation[0] = std::cos(radians);
    rotation[1] = -std::sin(radians);
    rotation[4] = std::sin(radians);
    rotation[5] = std::cos(radians);
    // About the pivot: stretch x, turn, squeeze x back.
    Matrix4 turn = VelkorEngine::MultiplyMatrix4(rotation, Scaling(kStretchBefore, 1.0f));
    // The right-hand factor acts first, so the stretch comes before the rotation and the squeeze
    // after it. The two factors cancel (1.1719 * 0.8533 is about 1), so at 0 degrees the chip
    // keeps its width.
    turn = VelkorEngine::MultiplyMatrix4(Scaling(kStretchAfter, 1.0f), turn);
    turn = VelkorEngine::MultiplyMatrix4(turn, VelkorEngine::MakeTranslationMatrix(-pivot.x, -pivot.y, 0.0f));
    turn = VelkorEngine::MultiplyMatrix4(VelkorEngine::MakeTranslationMatrix(pivot.x, pivot.y, 0.0f), turn);

    std::vector<GameTools::Sprite2D*> sprites = {base, glow, lite, selection};
    sprites.insert(sprites.end(), lines.begin(), lines.end());
    for (GameTools::Sprite2D* sprite : sprites) {
        VelkorEngine::GUIWindow* window = sprite ? sprite->GetControl() : nullptr;
        if (!window)
            continue;
        const Vector2 absolute = VelkorEngine::GetWindowAbsolutePosition(window);
        // Scales by the window's size and moves to its absolute position; the shared turn is then
        // applied to the placed picture, which is why the pivot is in absolute coordinates too.
        Matrix4 place = VelkorEngine::MakeTranslationMatrix(absolute.x, absolute.y, 0.0f);
        place[0] = window->size.x;
        place[5] = window->size.y;
        window->hasCustomMatrix = true;
        window->customMatrix = VelkorEngine::MultiplyMatrix4(turn, place);
    }
}

// The board is read before the layers are looked up, since the layer paths are built from the chip
// names in it. A Cell is added for every chip even when its layers are missing, which keeps the
// indices in step with the model.
Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : MiniGameBase(context)
{
    softReset = true;
    active = false;
    const char* fileName = element ? element->GetAttribute("config") : nullptr;
    if (!fileName)
        VelkorEngine::RaiseFatal(L"Mini game '" + VelkorEngine::ToWide(name) +
                                 L"' has no attribute 'config' in levels.xml!");
    std::unique_ptr<QuestEngine::XMLNodeA> root;
    try {
        GameTools::XMLParser().LoadFile(fileName, root);
        GameTools::XMLParser::RequireRoot(root.get(), VelkorEngine::CStrToWide(fileName));
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    const BoardConfig board = ReadBoard(*root, VelkorEngine::CStrToWide(fileName));
    model = std::make_unique<TreeTrunkModel>(board);

    for (const CellConfig& config : board.cells) {
        auto cell = std::make_unique<Cell>();
        std::vector<GameTools::Sprite2D**> slots = {&cell->base, &cell->glow, &cell->lite, &cell->selection};
        std::vector<std::string> paths = {config.layer + "/base", config.layer + "/glow", config.layer + "/lite",
                                          config.layer + "/selection"};
        for (int k = 0; k < kLinesPerChip; ++k) {
            slots.push_back(&cell->lines[k]);
            paths.push_back(config.layer + "/lines/line_" + std::to_string(k + 1));
        }
        for (std::size_t i = 0; i < slots.size(); ++i) {
            SceneTools::SceneLayer* layer = scenePlayer ? scenePlayer->FindLayer(paths[i]) : nullptr;
            if (!layer || !layer->GetSprite()) {
                // The log's error form adds the closing "!".
                std::wstring message = MiniGameCommon::MissingLayerMessage("TreeTrunk", paths[i]);
                if (!message.empty() && message.back() == L'!')
                    message.pop_back();
                VelkorEngine::LogErrorW(message);
                // The first missing layer ends the search for this chip: one error is logged and
                // the slots after it stay null. ShowModel, Draw and Hovered all accept null
                // sprites.
                break;
            }
            *slots[i] = layer->GetSprite();
            if (VelkorEngine::GUIWindow* window = layer->GetSprite()->GetControl())
                window->hasCustomMatrix = true;
        }
        cells.push_back(std::move(cell));
    }
    ShowModel();
}

Gameplay::~Gameplay() = default;

void Gameplay::ShowModel()
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = *cells[i];
        const CellModel& m = model->cells[i];
        if (cell.glow)
            cell.glow->SetAlpha(m.glowAlpha);
        if (cell.lite)
            cell.lite->SetAlpha(m.liteAlpha);
        for (int k = 0; k < kLinesPerChip; ++k)
            if (cell.lines[k])
                cell.lines[k]->SetAlpha(m.lines[k].alpha);
        cell.Draw(m.angle);
    }
}

// A pause stops everything, the elapsed time included, while waiting for the start variable still
// counts as elapsed time. After completion the model is still updated, without hover or clicks, so
// that fades and the turns of a skip run to their end.
void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    const float dt = VelkorEngine::CurrentFrameTime();
    elapsed += dt;
    if (!scenePlayer || scenePlayer->GetVariable(kCanStartVariable).empty())
        return;
    // Once completed the game stays inactive: no chip is lit under the
    // pointer or turned, so the lit line stays as it was solved.
    if (!completed)
        SetActive(true);
    const bool pressed = VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed("MOUSE1");
    std::vector<CellInput> input;
    for (const auto& cell : cells) {
        const bool hovered = !completed && Hovered(cell->selection);
        input.push_back(CellInput{hovered, hovered && pressed});
    }
    model->completed = completed;
    const FrameOutput out = model->Update(dt, input);
    if (out.rotateSound && sounds)
        sounds->Play(kRotateSound, false, 0.2f);
    ShowModel();
    if (out.completeSolved)
        Complete(false);
    // A skip completes the game while its chips are still turning, so the game is made inactive
    // only after the last turn has ended.
    if (completed && !model->AnyTurning())
        SetActive(false);
}

void Gameplay::ShowStateAtOnce()
{
    // The flow as the board stands, also before the start variable lets
    // the game's first update check it.
    if (!model->AnyTurning()) {
        // Only the lit flags are wanted here. The result is dropped, so showing a board this way
        // does not complete the game.
        FrameOutput check;
        model->CheckConnections(check);
    }
    model->ShowLinesAtOnce();
    ShowModel();
}

// A skip only starts the turns here; the following refreshes play them. A game solved by play
// leaves its chips as they lie.
void Gameplay::Complete(bool bySkip)
{
    MiniGameBase::Complete(bySkip);
    if (bySkip) {
        model->TurnAllHome();
        ShowModel();
    }
}

void Gameplay::SoftReset()
{
    model->SoftReset();
    ShowModel();
}

// One number per chip in board order, with no count in front, so ReadState must take the count
// from the model.
void Gameplay::WriteState(MiniGameCommon::StateWriter& writer) const
{
    for (int32_t rotation : model->Save())
        writer.WriteInt32(rotation);
}

std::vector<int32_t> ReadSavedRotations(MiniGameCommon::StateReader& reader, std::size_t count)
{
    // Checked before anything is read, and by division so that a large count cannot overflow.
    // Seven chips need 28 bytes: with 27 left, 27 / 4 gives 6 and the read is refused.
    if (count > reader.Remaining() / 4)
        throw MiniGameCommon::StateReadError();
    std::vector<int32_t> rotations;
    for (std::size_t i = 0; i < count; ++i)
        rotations.push_back(reader.ReadInt32());
    return rotations;
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    const std::vector<int32_t> rotations = ReadSavedRotations(reader, model->cells.size());
    if (!model->Load(rotations))
        throw MiniGameCommon::StateReadError();
    // A board saved with its line through reopens solved.
    FrameOutput check;
    // Load sets only the rotations, so the lit lines must be worked out before the result is
    // tested and the board shown.
    model->CheckConnections(check);
    if (check.completeSolved)
        ReopenSolved(false);
    ShowModel();
}

bool Gameplay::FinishingByPlay() const
{
    if (completed || completedBySkip)
        return false;
    // Works on a copy, so the turns on screen go on undisturbed. A chip's rotation already holds
    // its new side when the turn starts, so clearing `turning` gives the board as it will lie
    // afterwards.
    TreeTrunkModel turned = *model;
    for (CellModel& cell : turned.cells)
        cell.turning = false;
    FrameOutput check;
    turned.CheckConnections(check);
    return check.completeSolved;
}

} // namespace TheGame::TreeTrunk
