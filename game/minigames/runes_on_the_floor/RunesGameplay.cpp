/*
 * Connects the chalk-drawing puzzle in RunesModel to the scene's layers, the pointer and the
 * sounds. The constructor collects the layers and gives the model their places. Each unpaused
 * Refresh gathers the input, runs the model's frame, plays the sounds it queued and calls Sync,
 * which copies the model's state onto the sprites. SetLine turns one rib or the loose band into a
 * stretched, rotated chalk sprite. Code that changes the model outside Refresh has to call Sync
 * itself for the change to show, as skipping and loading do.
 */
#include "game/minigames/runes_on_the_floor/RunesGameplay.h"

#include "engine/core/FrameTime.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/models/Model.h"
#include "engine/render/RenderResources.h"
#include "engine/shaders/Shader.h"
#include "game/minigames/common/LayerLookup.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <cmath>
#include <cstring>

namespace TheGame::RunesOnTheFloorMinigame {

namespace {

const char* const kGameName = "lynns_room_minigame";

// Builds the numbering used in layer names: 1 gives "01" and 12 gives "12".
std::string TwoDigits(uint32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

bool Over(const SceneTools::SceneLayer* layer) { return layer && layer->IsMouseOver(); }

// Accepts a null sprite or one without a control, and calls UpdateVisible only on a real change,
// so it can be called every frame.
void ShowSprite(GameTools::Sprite2D* sprite, bool visible)
{
    if (sprite && sprite->control && sprite->control->visible != visible) {
        sprite->control->visible = visible;
        sprite->control->UpdateVisible();
    }
}

// The strings are resource paths passed to the sound library, so the spelling "complite" has to
// match the sound files. Any value not listed gets the last path.
const char* SoundName(Sound s)
{
    switch (s) {
    case Sound::Select: return "sounds/mini_games/lynns_room_minigame/select";
    case Sound::EraseLine: return "sounds/mini_games/lynns_room_minigame/erase_line";
    case Sound::DrawLine: return "sounds/mini_games/lynns_room_minigame/draw_line";
    case Sound::CompleteLine: return "sounds/mini_games/lynns_room_minigame/complite_line";
    default: return "sounds/mini_games/lynns_room_minigame/complite_game";
    }
}

bool Faded(Sound s) { return s == Sound::Select || s == Sound::EraseLine || s == Sound::DrawLine; }

} // namespace

// Checks for the sprite as well as the layer, which is why callers use GetSprite() without testing
// it. Both failures are reported under the game's name.
SceneTools::SceneLayer* Gameplay::Required(const std::string& path) const
{
    SceneTools::SceneLayer* layer = MiniGameCommon::FindRequiredLayer(scenePlayer, path, kGameName);
    if (!layer->GetSprite())
        VelkorEngine::RaiseFatal(MiniGameCommon::MissingLayerMessage(kGameName, path));
    return layer;
}

// Prefers the level's resources and falls back to the global ones; with neither, the sprite is
// made with a null shader. The caller owns the result and still has to place it under a window.
std::unique_ptr<GameTools::Sprite2D> Gameplay::MakeSprite(const std::string& material, Vec2 size) const
{
    const GameTools::DataKeeper* resources = levelResources ? levelResources : globalResources;
    return std::make_unique<GameTools::Sprite2D>(resources ? resources->GetShader(material) : nullptr,
                                                 VelkorEngine::Vector2{}, VelkorEngine::Vector2{size.x, size.y},
                                                 VelkorEngine::Vector2{1, 1});
}

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : MiniGameBase(context)
{
    linesWindow = Required("parent_lines")->GetSprite()->control;
    // Dots are numbered from 1, as in their layer names, so slot 0 stays unused.
    std::array<Vec2, kDotCount + 1> centres{};
    for (uint32_t d = 1; d <= kDotCount; ++d) {
        GameTools::Sprite2D* dot = Required("parent_dots/d_" + TwoDigits(d))->GetSprite();
        dots[d] = dot;
        const VelkorEngine::Vector2 p = dot->GetPosition();
        const VelkorEngine::Vector2 size = dot->control ? dot->control->size : VelkorEngine::Vector2{};
        // Strokes run between the middles of the dots: a dot at (100, 40) sized 32 by 32 gives
        // (116, 56). The chalk places below are plain sprite positions without this half-size
        // shift.
        centres[d] = {p.x + size.x * 0.5f, p.y + size.y * 0.5f};
    }
    std::array<Vec2, kRuneCount> chalkPlaces{};
    for (uint32_t r = 0; r < kRuneCount; ++r) {
        chalkLayers[r] = Required(kRunes[r].chalkLayer);
        const VelkorEngine::Vector2 p = chalkLayers[r]->GetSprite()->GetPosition();
        chalkPlaces[r] = {p.x, p.y};
    }
    for (uint32_t i = 0; i < 6; ++i) {
        selections[i] = Required("rune_selection_" + TwoDigits(i + 1));
        runePictures[i] = Required("rune_" + TwoDigits(i + 1))->GetSprite();
        runeGlows[i] = Required("rglow_" + TwoDigits(i + 1))->GetSprite();
    }
    rag = Required("tryapka");
    goBack = Required("active_zone_go_back");
    subBook = Required("active_zone_sub_book");
    SetInteractive(true);
    SetActive(true);
    model = std::make_unique<RunesModel>(centres, chalkPlaces);
    // The model takes over the alphas set in the scene; otherwise the first Sync would overwrite
    // them with the model's own initial values.
    for (uint32_t i = 0; i < 6; ++i) {
        model->runeAlpha[i] = runePictures[i]->GetAlpha();
        model->glowAlpha[i] = runeGlows[i]->GetAlpha();
    }
    chalk = MakeSprite("lynns_room_minigame/chalk", {64, 64});
    glow = MakeSprite("lynns_room_minigame/chalk_light", {64, 64});
    eraser = MakeSprite("lynns_room_minigame/eraser", {64, 64});
    // The chalk, the glowing chalk and the eraser hang under the lines' window
    // (at the scene's origin), where the strokes are drawn, so that a close-up
    // of the hall draws them as it draws the strokes.
    for (auto* s : {chalk.get(), glow.get(), eraser.get()}) {
        MiniGameCommon::PlaceInScene(*s, scenePlayer, linesWindow);
        ShowSprite(s, false);
    }
    // Sync indexes strokes by rib number, so the two lists must have the same length before its
    // first call.
    strokes.resize(model->ribs.size());
    cursorVisible = true;
    Sync();
}

// Releases the sprites this object owns. The dots, runes and layers are plain pointers into the
// scene and are left alone.
Gameplay::~Gameplay()
{
    strokes.clear();
    band.sprite.reset();
    chalk.reset();
    glow.reset();
    eraser.reset();
}

// Shows one chalk line from start to end, both in the units of the lines' window. The sprite is
// made on first use and made again when the material changes; the matrix and texture coordinates
// are redone only when an end moves, so calling this every frame for every stroke stays cheap.
void Gameplay::SetLine(ChalkLine& line, uint32_t kind, bool highlighted, Vec2 start, Vec2 end, bool visible)
{
    const char* shader = StrokeShader(kind, highlighted);
    if (!shader) {
        // No chalk: nothing to draw.
        ShowSprite(line.sprite.get(), false);
        return;
    }
    const std::string material = shader;
    if (!line.sprite || line.material != material) {
        line.sprite = MakeSprite(material, {256, 8});
        MiniGameCommon::PlaceUnder(*line.sprite, linesWindow);
        if (line.sprite->control)
            line.sprite->control->SetLayer(1);
        // The stroke takes the colour of the chalk that drew it.
        const std::array<float, 3> tint = ChalkTint(kind);
        line.sprite->SetColor(tint[0], tint[1], tint[2], 1.0f);
        line.material = material;
        // No longer matches the requested ends, so the new sprite gets past the comparison below
        // and receives its matrix.
        line.start = line.end = {-1, -1};
    }
    // A line is drawn only once both of its ends are known: unplaced, its
    // sprite would stand as a bar at the lines' origin.
    const bool placeable = !(std::fabs(start.x) < 0.0001f && std::fabs(start.y) < 0.0001f) &&
                           !(std::fabs(end.x) < 0.0001f && std::fabs(end.y) < 0.0001f);
    ShowSprite(line.sprite.get(), visible && placeable);
    VelkorEngine::GUIWindow* window = line.sprite->control;
    if (!window || (line.start.x == start.x && line.start.y == start.y && line.end.x == end.x && line.end.y == end.y))
        return;
    // Stored even when the line cannot be placed yet: once real ends arrive they differ from these
    // and the placing goes ahead.
    line.start = start;
    line.end = end;
    // Nothing is placed until both ends are known.
    if (!placeable)
        return;
    // For a line from (100, 50) to (280, 290), dx is 180 and dy 240, so the length is 300, the
    // angle about 0.93 radians and the midpoint (190, 170).
    const float dx = end.x - start.x, dy = end.y - start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx);
    const VelkorEngine::Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(linesWindow);
    // Only the entries that differ from an identity matrix are set, here and for the scale, so
    // both rely on Matrix4 starting as one.
    VelkorEngine::Matrix4 rotation;
    rotation[0] = std::cos(angle);
    rotation[1] = -std::sin(angle);
    rotation[4] = std::sin(angle);
    rotation[5] = std::cos(angle);
    VelkorEngine::Matrix4 scale;
    scale[0] = length;
    scale[5] = 8.0f;
    // The product applies from right to left: scale the quad to length by 8, centre it on zero,
    // rotate it, move it to the line's midpoint, then add the window's absolute position. Centring
    // has to come before the rotation, or the line would swing around its corner.
    VelkorEngine::Matrix4 m = VelkorEngine::MakeTranslationMatrix(origin.x, origin.y, 0.0f);
    m = VelkorEngine::MultiplyMatrix4(m, VelkorEngine::MakeTranslationMatrix((start.x + end.x) * 0.5f,
                                                                             (start.y + end.y) * 0.5f, 0.0f));
    m = VelkorEngine::MultiplyMatrix4(m, rotation);
    m = VelkorEngine::MultiplyMatrix4(m, VelkorEngine::MakeTranslationMatrix(-length * 0.5f, -4.0f, 0.0f));
    m = VelkorEngine::MultiplyMatrix4(m, scale);
    window->hasCustomMatrix = true;
    window->customMatrix = m;
    VelkorEngine::VertexBuffer* vertices = window->model ? window->model->GetVertexBuffer() : nullptr;
    if (!vertices || vertices->vertexCount < 4 || !vertices->vertices)
        return;
    uint8_t* data = vertices->Lock(0, 4);
    // Position x and y are the first two floats of a vertex; the texture coordinates start at byte
    // 24, or 28 when the vertex also carries a colour.
    const std::size_t uvOffset = vertices->withColor ? 28 : 24;
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        std::memcpy(&xs[i], data + std::size_t(i) * vertices->vertexSize, sizeof(float));
        std::memcpy(&ys[i], data + std::size_t(i) * vertices->vertexSize + 4, sizeof(float));
    }
    // Corners are told apart by comparing them with the average, so the code does not depend on
    // the order of the vertices.
    const float midX = (xs[0] + xs[1] + xs[2] + xs[3]) * 0.25f, midY = (ys[0] + ys[1] + ys[2] + ys[3]) * 0.25f;
    // Longer lines show more of the texture instead of stretching it: length 300 uses u up to
    // about 0.49. From about 363 on the cap of 0.5957 holds and the texture does stretch.
    const float uEnd = std::min(length / 610.0f, 0.5957f);
    for (int i = 0; i < 4; ++i) {
        const float uv[2] = {xs[i] > midX ? uEnd : 0.0f, ys[i] > midY ? 0.5f : 1.0f};
        std::memcpy(data + std::size_t(i) * vertices->vertexSize + uvOffset, uv, sizeof(uv));
    }
    vertices->Unlock();
}

// Copies the model to the sprites and the cursor, and takes nothing back. It may run several times
// in a row without harm.
void Gameplay::Sync()
{
    // The glowing chalk and the eraser become tinted chalks for the skip.
    if (model->skipSprites && !skipSpritesMade) {
        glow = MakeSprite("lynns_room_minigame/chalk", {64, 64});
        eraser = MakeSprite("lynns_room_minigame/chalk", {64, 64});
        MiniGameCommon::PlaceInScene(*glow, scenePlayer, linesWindow);
        MiniGameCommon::PlaceInScene(*eraser, scenePlayer, linesWindow);
        skipSpritesMade = true;
    }
    const std::array<std::pair<GameTools::Sprite2D*, const SpriteLook*>, 3> looks = {
        {{chalk.get(), &model->chalk}, {glow.get(), &model->glow}, {eraser.get(), &model->eraser}}};
    for (const auto& [sprite, look] : looks) {
        sprite->SetPosition({look->position.x, look->position.y});
        ShowSprite(sprite, look->visible);
        sprite->SetColor(look->tint[0], look->tint[1], look->tint[2], 1.0f);
    }
    const Band& b = model->band;
    SetLine(band, b.kind, false, b.start, b.end, b.visible);
    for (std::size_t i = 0; i < model->ribs.size(); ++i) {
        const Rib& rib = model->ribs[i];
        // Kind 0 is a rib without chalk. Its sprite is released, and a later stroke on the same
        // rib makes a new one.
        if (rib.kind == 0) {
            strokes[i].sprite.reset();
            strokes[i].material.clear();
            continue;
        }
        SetLine(strokes[i], rib.kind, rib.highlighted, model->nodes[rib.a].centre, model->nodes[rib.b].centre,
                true);
    }
    for (uint32_t i = 0; i < 6; ++i) {
        runePictures[i]->SetAlpha(model->runeAlpha[i]);
        runeGlows[i]->SetAlpha(model->glowAlpha[i]);
    }
    cursorName = model->cursorKey;
    cursorVisible = model->cursorVisible;
}

Vec2 Gameplay::PointerInScene() const
{
    // The chalk, glow and eraser follow the pointer in the scene's units
    // (the lines' window, their parent, stands at its origin).
    const VelkorEngine::Vector2 cursor =
        MiniGameCommon::CursorIn(scenePlayer ? scenePlayer->GetRootWindow() : nullptr);
    return {cursor.x, cursor.y};
}

void Gameplay::ShowStateAtOnce()
{
    // A chalk or the rag in hand is drawn at the pointer from the first
    // frame, not where it was made.
    model->FollowPointer(PointerInScene());
    Sync();
}

void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    // Two pointer positions are needed: cursor is in the scene's units for the sprites that follow
    // the pointer, testPoint in those of the lines' window for hits on dots and ribs.
    FrameInput in;
    in.dt = VelkorEngine::CurrentFrameTime();
    elapsed += in.dt;
    in.pressed = VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed("MOUSE1");
    in.cursor = PointerInScene();
    {
        // The dots, the ribs and the band are laid out in the lines' window.
        const VelkorEngine::Vector2 local = MiniGameCommon::CursorIn(linesWindow);
        in.testPoint = {local.x, local.y};
    }
    for (uint32_t d = 1; d <= kDotCount; ++d)
        in.dotHovered[d] = dots[d]->control && dots[d]->control->hover;
    for (uint32_t r = 0; r < kRuneCount; ++r)
        in.chalkHovered[r] = Over(chalkLayers[r]);
    for (uint32_t i = 0; i < 6; ++i)
        in.selectionHovered[i] = Over(selections[i]);
    in.ragHovered = Over(rag);
    in.goBackHovered = Over(goBack);
    in.subBookHovered = Over(subBook);
    in.completed = completed;
    // The model starts from the cursor as it now stands; without this, Sync would put back the
    // model's older value over a change made elsewhere.
    model->cursorKey = cursorName;
    model->cursorVisible = cursorVisible;
    const FrameOutput out = model->Frame(in);
    if (sounds)
        for (Sound s : model->sounds)
            sounds->Play(SoundName(s), Faded(s), 0.2f);
    // Cleared even when there is no sound library, so that the queue does not grow from frame to
    // frame.
    model->sounds.clear();
    Sync();
    // Comes after Sync, so the final drawing is already on the sprites when the base is told of
    // the completion.
    if (out.complete)
        Complete(false);
}

// For a skip, the model is switched to the skip drawing and shown before the base class handles
// the completion. A solution by play needs no change here, as Refresh has already synced.
void Gameplay::Complete(bool bySkip)
{
    VelkorEngine::LogMessageW(std::wstring(L"Lynn's room minigame Complete(") + (bySkip ? L"1" : L"0") + L")",
                              VelkorEngine::MessageSuccess);
    if (bySkip) {
        model->StartSkip();
        Sync();
    }
    MiniGameBase::Complete(bySkip);
}

// Only the model is saved; strokes and other sprites are rebuilt from it by the Sync in ReadState.
void Gameplay::WriteState(MiniGameCommon::StateWriter& writer) const
{
    WriteRunesState(writer, *model);
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    // Reading may leave sounds in the model's queue, so they are played and cleared here as in
    // Refresh and do not wait for the next frame.
    const bool skip = ReadRunesState(reader, *model);
    if (sounds)
        for (Sound s : model->sounds)
            sounds->Play(SoundName(s), Faded(s), 0.2f);
    model->sounds.clear();
    Sync();
    // A game saved solved reopens solved; its completion was told when it
    // was solved, so neither the log nor the scripts hear of it again. A
    // skip drawing that was under way starts again from the routes' starts.
    if (model->state == 6) {
        ReopenSolved(false);
    } else if (model->state == 7) {
        ReopenSolved(true);
    } else if (skip) {
        ReopenSolved(true);
        // StartSkip changes the model after the Sync above, hence the second one.
        model->StartSkip();
        Sync();
    }
}

} // namespace TheGame::RunesOnTheFloorMinigame
