#include "game/minigames/portal_emitter/PortalEmitterGameplay.h"

#include "game/minigames/common/LayerLookup.h"

#include "engine/core/Errors.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/shaders/Shader.h"
#include "engine/xml/XMLParser.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace TheGame::PortalEmitter {

namespace {

const char* const kMaterialPrefix = "the_second_floor_of_the_university/";

std::unique_ptr<GameTools::XMLNode<char>> LoadXml(const char* file)
{
    std::unique_ptr<GameTools::XMLNode<char>> root;
    try {
        GameTools::XMLParser().LoadFile(file, root);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    return root;
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : ModelGame(context)
{
    VelkorEngine::LogMessageW(L"PortalEmitter Minigame", VelkorEngine::MessageNormal);
    SetInteractive(true);
    parent = context.ownerWindow;
    auto root = LoadXml(kConfigFile);
    const Config config = ReadConfig(root.get(), VelkorEngine::ToWide(kConfigFile));
    model = std::make_unique<PortalEmitterModel>(config);
    for (const Socket& socket : config.sockets)
        socketPictures.push_back(MakePicture(std::string("socket1") + kColours[std::size_t(socket.colour)].letter,
                                             socket.y * kSide + socket.x, true, 0));
    for (auto& cell : shown)
        cell = {0, 0};
    Sync();
}

Gameplay::~Gameplay()
{
    highlightA.reset();
    highlightB.reset();
    for (auto& picture : pictures)
        picture.reset();
    socketPictures.clear();
}

std::unique_ptr<GameTools::Sprite2D> Gameplay::MakePicture(const std::string& material, int32_t cell,
                                                           bool socketSized, int32_t colour) const
{
    const GameTools::DataKeeper* resources = levelResources ? levelResources : globalResources;
    const float col = float(cell % kSide), row = float(cell / kSide);
    const VelkorEngine::Vector2 position =
        socketSized ? VelkorEngine::Vector2{225.0f + 55.0f * col, 103.0f + 64.0f * row}
                    : VelkorEngine::Vector2{245.0f + 55.0f * col, 123.0f + 64.0f * row};
    const VelkorEngine::Vector2 size = socketSized ? VelkorEngine::Vector2{95, 104} : VelkorEngine::Vector2{55, 64};
    auto sprite = std::make_unique<GameTools::Sprite2D>(
        resources ? resources->GetShader(kMaterialPrefix + material) : nullptr, position, size,
        VelkorEngine::Vector2{1, 1});
    MiniGameCommon::PlaceInScene(*sprite, scenePlayer, parent);
    if (parent && sprite->control)
        sprite->control->SetLayer(parent->layer + 10);
    if (colour > 0) {
        const float* rgba = kColours[std::size_t(colour)].rgba;
        sprite->SetColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    return sprite;
}

void Gameplay::Sync()
{
    for (int32_t i = 0; i < kCellCount; ++i) {
        const Cell& cell = model->cells[std::size_t(i)];
        if (shown[std::size_t(i)][0] == cell.kind && shown[std::size_t(i)][1] == cell.colour)
            continue;
        shown[std::size_t(i)] = {cell.kind, cell.colour};
        pictures[std::size_t(i)].reset();
        const char letter = cell.colour > 0 ? kColours[std::size_t(cell.colour)].letter : 'r';
        if (cell.kind >= 7 && cell.kind <= 12) {
            auto picture = MakePicture(cell.kind <= 8 ? "direct" : "corner", i, false, cell.colour);
            if (VelkorEngine::GUIWindow* w = picture->control) {
                switch (cell.kind) {
                case 8:
                case 9: w->RotateTexture90(true); break;
                case 10:
                    w->RotateTexture90(true);
                    w->RotateTexture90(true);
                    break;
                case 12: w->RotateTexture90(false); break;
                default: break;
                }
            }
            pictures[std::size_t(i)] = std::move(picture);
        } else if (cell.kind >= 13 && cell.kind <= 16) {
            pictures[std::size_t(i)] = MakePicture(std::string("socket1") + letter, i, true, cell.colour);
        }
    }
    auto highlight = [this](std::unique_ptr<GameTools::Sprite2D>& sprite, int32_t& shownCell, int32_t cell) {
        if (shownCell == cell)
            return;
        shownCell = cell;
        sprite.reset();
        if (cell >= 0 && model->wireColour > 0)
            sprite = MakePicture(std::string("active_") + kColours[std::size_t(model->wireColour)].letter, cell, true, 0);
    };
    highlight(highlightA, shownHighlightA, model->highlightA);
    highlight(highlightB, shownHighlightB, model->highlightB);
}

void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    const float dt = VelkorEngine::CurrentFrameTime();
    FrameInput in;
    in.dt = dt;
    in.pressed = VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed("MOUSE1");
    const VelkorEngine::Vector2 cursor = MiniGameCommon::CursorIn(parent);
    in.dx = cursor.x;
    in.dy = cursor.y;
    const FrameOutput out = model->Frame(in);
    SetInteractive(out.interactive);
    if (!out.cursor.empty())
        cursorName = out.cursor;
    if (sounds)
        for (Sound s : out.sounds)
            sounds->Play(s == Sound::Take ? "sounds/mini_games/tolvenn_village_steel_case_mg/take"
                                          : "sounds/mini_games/tolvenn_village_steel_case_mg/draw",
                         false, 0.2f);
    if (model->state == 4 && !completed) {
        cursorName = "default";
        SetInteractive(false);
        if (variables)
            variables->SetVariable("portal_emitter_minigame_completed_" + std::to_string(model->level + 1), "1");
        MiniGameBase::Complete(completedBySkip);
    }
    Sync();
    elapsed += dt;
}

void Gameplay::Complete(bool bySkip)
{
    completedBySkip = bySkip;
    if (!bySkip)
        return;
    model->state = 2;
    model->skipTimer = 0.0f;
    auto root = LoadXml(kSolutionFile);
    model->ApplySolution(ReadSolution(root.get(), VelkorEngine::ToWide(kSolutionFile)));
    model->wireColour = 0;
    model->highlightA = model->highlightB = -1;
    Sync();
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    ModelGame::ReadState(reader);
    // A board saved in the skip's wait (the solution laid out) completes at
    // the wait's end, as by the skip.
    if (model->Solved())
        ReopenSolved(false);
    else if (model->state == 2)
        completedBySkip = true;
}

void WriteModelState(MiniGameCommon::StateWriter& writer, const PortalEmitterModel& model)
{
    WritePortalState(writer, model);
}

void ReadModelState(MiniGameCommon::StateReader& reader, PortalEmitterModel& model)
{
    ReadPortalState(reader, model);
}

} // namespace TheGame::PortalEmitter
