/*
 * Connects the jigsaw model to the engine. The constructor makes two sprites per piece and hands
 * their positions, with the layout file's values, to the model. From then on Refresh gathers the
 * frame's input, lets the model decide, and Sync copies the resulting positions, shades, layers
 * and sounds back out. The model holds the puzzle's state; the sprites only show it, so a change
 * to the model becomes visible at the next Sync.
 */
#include "game/minigames/jigsaw/JigsawGameplay.h"

#include "game/minigames/common/LayerLookup.h"
#include "game/minigames/common/Sounds.h"

#include "engine/core/Errors.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/xml/XMLParser.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <optional>

namespace TheGame::PuzzleMiniGame {

namespace {

bool Pressed(const char* key)
{
    return VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed(key);
}

void SetVisible(VelkorEngine::GUIWindow* window, bool visible)
{
    // UpdateVisible runs only on a real change, so Sync can call this for each piece in every
    // frame.
    if (window && window->visible != visible) {
        window->visible = visible;
        window->UpdateVisible();
    }
}

// The "value" texts of the layout file's top-level children.
std::vector<std::optional<std::string>> ReadLayout(const std::string& fileName)
{
    std::vector<std::optional<std::string>> values;
    std::unique_ptr<GameTools::XMLNode<char>> root;
    try {
        GameTools::XMLParser().LoadFile(fileName, root);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    if (!root)
        return values;
    // A child without a "value" still takes a slot, as nullopt, so later values keep their place
    // in the list. A file without a root gives an empty list.
    for (const auto* child : root->GetChildren()) {
        const char* value = child->GetAttribute("value");
        values.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    return values;
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : ModelGame(context)
{
    if (element)
        if (const auto* config = element->GetChild("config"))
            if (const char* file = config->GetAttribute("layout_file_name"))
                layoutFileName = file;
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    pieceWindow = gui ? gui->CreateEmptyWindow(window) : nullptr;
    // An empty window is made on the GUI's camera; the pieces are drawn with
    // the scene's camera, or the owner window's when the scene has none.
    VelkorEngine::Camera* camera = MiniGameCommon::SceneCamera(scenePlayer);
    if (camera == nullptr && window && window->parent)
        camera = window->parent->camera;
    if (pieceWindow && camera)
        pieceWindow->SetCamera(camera);
    // The level's resources take precedence; the global ones are used only when there are none for
    // the level.
    const GameTools::DataKeeper* resources = levelResources ? levelResources : globalResources;
    GameTools::TexturePack* pack = resources ? resources->GetTexturePack(kTexturePack) : nullptr;
    std::array<VelkorEngine::Vector2, kPieceCount> homes;
    for (int i = 0; i < kPieceCount; ++i) {
        PieceSprites& piece = sprites[size_t(i)];
        piece.sprite = std::make_unique<GameTools::Sprite2D>(pack, PieceName(i));
        piece.placedSprite = std::make_unique<GameTools::Sprite2D>(pack, PieceName(i) + "_1");
        if (pieceWindow) {
            MiniGameCommon::PlaceUnder(*piece.sprite, pieceWindow);
            MiniGameCommon::PlaceUnder(*piece.placedSprite, pieceWindow);
        }
        // The home is read from the sprite after it has been placed under the window, and the
        // model is built from these positions, so the sprites have to come first.
        homes[size_t(i)] = piece.sprite->GetPosition();
        VelkorEngine::LogMessageW(VelkorEngine::ToWide("Popping piece :" + PieceName(i)), VelkorEngine::MessageNormal);
    }
    model = std::make_unique<JigsawModel>(homes, ParseLayoutValues(ReadLayout(layoutFileName)));
    if (variables)
        activateVariable = variables->BindVariable(kActivateVariable);
    // Sync reads both the model and the sprites, so it can only run once all of them exist.
    Sync();
}

Gameplay::~Gameplay()
{
    // The sprites were placed under pieceWindow, so they are released before it. Left to the
    // members' own destruction, they would outlive the window.
    for (PieceSprites& piece : sprites) {
        piece.sprite.reset();
        piece.placedSprite.reset();
    }
    VelkorEngine::DestroyGUIWindow(pieceWindow);
}

void Gameplay::Sync()
{
    for (int i = 0; i < kPieceCount; ++i) {
        const Piece& piece = model->pieces[size_t(i)];
        GameTools::Sprite2D& sprite = *sprites[size_t(i)].sprite;
        sprite.SetPosition(piece.position);
        sprite.SetColor(piece.shade, piece.shade, piece.shade, piece.spriteAlpha);
        SetVisible(sprite.control, piece.spriteVisible);
        if (sprite.control->layer != piece.drawLayer)
            sprite.control->SetLayer(piece.drawLayer);
        sprites[size_t(i)].placedSprite->SetAlpha(piece.placedAlpha);
    }
    // A request from the model is passed on once and then cleared; an empty value means nothing
    // changed. The sounds are cleared below for the same reason, or they would play again at the
    // next Sync.
    if (model->allowClose) {
        SetAllowClose(*model->allowClose);
        model->allowClose.reset();
    }
    MiniGameCommon::PlaySounds(sounds, model->sounds);
    model->sounds.clear();
}

void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    JigsawInput input;
    input.frameTime = VelkorEngine::CurrentFrameTime();
    // An unbound variable counts as not activated.
    input.activated = activateVariable && *activateVariable == "1";
    input.pressed = Pressed("MOUSE1");
    // Measured against the piece window's absolute position, so in GUI space.
    input.cursor = MiniGameCommon::CursorIn(nullptr);
    input.pieceWindow = VelkorEngine::GetWindowAbsolutePosition(pieceWindow);
    // Without a click area window the whole screen counts as the play area.
    input.cursorOverPlayArea = !clickAreaWindow || clickAreaWindow->IsPointInside(input.cursor);
    for (int i = 0; i < kPieceCount; ++i) {
        const auto* control = sprites[size_t(i)].sprite->control;
        input.underCursor[size_t(i)] = control && control->hover;
    }
    // The size is filled in only while a piece is held; a negative held means none is, and must
    // not be used as an index.
    if (model->held >= 0)
        if (const auto* control = sprites[size_t(model->held)].sprite->control)
            input.pieceSize = control->size;
    // The model also runs before activation, so its active and interactive flags are passed on
    // either way. The cursor, completion and the base class's refresh wait for activation.
    const bool allPlaced = model->Refresh(input, completed);
    SetActive(model->active);
    SetInteractive(model->interactive);
    if (!input.activated) {
        Sync();
        return;
    }
    cursorName = model->cursor;
    // Completion comes before Sync, so what it changes in the model is shown in the same frame.
    if (allPlaced)
        Complete(false);
    Sync();
    QuestEngine::MiniGameBase::Refresh(false);
}

void Gameplay::Complete(bool bySkip)
{
    QuestEngine::MiniGameBase::Complete(bySkip);
    // A skip has to bring the model to its finished state and show it at once. When the game is
    // won by play the model is already there.
    if (bySkip) {
        model->CompleteBySkip();
        Sync();
    }
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    ModelGame::ReadState(reader);
    // Checked after the base has read the state: only a puzzle with all pieces at Placed is
    // reopened as solved.
    if (std::all_of(model->pieces.begin(), model->pieces.end(), [](const Piece& p) { return p.state == Placed; }))
        ReopenSolved(false);
}

// True in the gap between the last piece being put down and the game being marked completed.
// Snapping and Settling count as well as Placed, so one piece still settling among placed ones
// gives true, while a single piece in another state gives false.
bool Gameplay::FinishingByPlay() const
{
    return !completed && !completedBySkip && std::all_of(model->pieces.begin(), model->pieces.end(), [](const Piece& p) {
        return p.state == Snapping || p.state == Settling || p.state == Placed;
    });
}

} // namespace TheGame::PuzzleMiniGame
