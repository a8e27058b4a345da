/*
 * Joins the rules of the cap-and-chain puzzle, kept in a TreasuryModel, to the scene's sprites,
 * the sounds and the saved file. The constructor reads the configuration, builds the model, then
 * ties star layers and chain sprites to the model's caps and links by index. Refresh gathers
 * hover, cursor and button into a FrameInput, lets the model take one step and carries out the
 * FrameOutput it returns. ShowModel copies positions, alphas and glows one way, from model to
 * sprites. Saving takes the cap positions out of the model, and loading puts them back before a
 * finished game's ending is shown.
 */
#include "game/minigames/treasury/TreasuryGameplay.h"

#include "engine/core/Errors.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/models/Model.h"
#include "engine/render/RenderResources.h"
#include "engine/shaders/Shader.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/common/LayerLookup.h"
#include "game/minigames/common/Sounds.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <cmath>
#include <cstring>

namespace TheGame::TreasuryMinigame {

using VelkorEngine::Vector2;

namespace {

// Turns a layer without a sprite into a fatal error that names the layer, so the constructor can
// use the result without testing it.
GameTools::Sprite2D* SpriteOf(SceneTools::SceneLayer* layer)
{
    if (!layer->GetSprite())
        VelkorEngine::RaiseFatal(L"Layer '" + VelkorEngine::ToWide(layer->GetPath()) + L"' of minigame '" +
                                 VelkorEngine::CStrToWide(kGameName) + L"' has no sprite!");
    return layer->GetSprite();
}

// A missing sprite, or one without a control window, counts as not hovered.
bool Hovered(const GameTools::Sprite2D* sprite)
{
    return sprite && sprite->GetControl() && sprite->GetControl()->hover;
}

// A chain sprite: a 1024 x 16 quad of the named material.
std::unique_ptr<GameTools::Sprite2D> ChainSprite(const GameTools::DataKeeper* resources, const std::string& shader,
                                                 VelkorEngine::GUIWindow* parent, float alpha)
{
    // Without level resources the material is null and the sprite is still built.
    const VelkorEngine::Shader* material = resources ? resources->GetShader(shader) : nullptr;
    auto sprite = std::make_unique<GameTools::Sprite2D>(material, Vector2{0, 0},
                                                        Vector2{1024.0f, kChainThickness}, Vector2{1.0f, 1.0f});
    MiniGameCommon::PlaceUnder(*sprite, parent);
    if (VelkorEngine::GUIWindow* window = sprite->GetControl()) {
        window->SetLayer(kChainLayer);
        window->visible = true;
        window->UpdateVisible();
        // The quad is placed by a matrix of its own, which UpdateGeometry fills in; until then the
        // chain has no meaningful place.
        window->hasCustomMatrix = true;
    }
    sprite->SetAlpha(alpha);
    return sprite;
}

// Sets u of the quad's first two vertices to `first` and of the other two
// to `second`.
void SetQuadU(GameTools::Sprite2D& sprite, float first, float second)
{
    // Writes straight into the vertex buffer. A sprite with no window or model, or with fewer than
    // four vertices, is left as it is.
    VelkorEngine::GUIWindow* window = sprite.GetControl();
    VelkorEngine::VertexBuffer* buffer = window && window->model ? window->model->GetSourceVertexBuffer() : nullptr;
    if (!buffer || buffer->vertexCount < 4 || !buffer->vertices)
        return;
    // Byte offset of u inside one vertex: a vertex with colour has four more bytes in front of it.
    const std::size_t offset = buffer->withColor ? 28 : 24;
    buffer->Lock(0, 4);
    for (uint32_t i = 0; i < 4; ++i) {
        float u = i < 2 ? first : second;
        // The vertices are raw bytes with a stride known only at run time, so the float is copied
        // in bytewise: vertex 2 of a coloured buffer gets its u at 2 * vertexSize + 28.
        std::memcpy(buffer->vertices.get() + std::size_t(i) * buffer->vertexSize + offset, &u, sizeof(u));
    }
    buffer->Unlock();
}

} // namespace

// Writes the base file first, then the positions. A missing file manager is thrown as a FileError
// too, so it ends in the same log line as a failed open and the caller sees no exception. Three
// caps make 4 + 3 * 8 = 28 bytes.
void TreasuryState::Save(const std::wstring& folder)
{
    MiniGameStateBase::Save(folder);
    try {
        const std::wstring path = QuestEngine::JoinFolder(folder, kFileName);
        if (VelkorEngine::FileManager::instance == nullptr)
            throw VelkorEngine::FileError(L"Failed to open '" + path + L"' file");
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(true, path, 0, false);
        VelkorEngine::WriteU32(*file, uint32_t(positions.size()));
        for (const Vec2& p : positions) {
            VelkorEngine::WriteF32(*file, p.x);
            VelkorEngine::WriteF32(*file, p.y);
        }
        file->Commit();
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

// Appends eight raw bytes per cap after the base's bytes, in cap order and without a count, so
// moving any cap changes the result.
void TreasuryState::AppendKept(std::vector<uint8_t>& out) const
{
    MiniGameStateBase::AppendKept(out);
    for (const Vec2& position : positions) {
        const float values[2] = {position.x, position.y};
        const auto* raw = reinterpret_cast<const uint8_t*>(values);
        out.insert(out.end(), raw, raw + sizeof(values));
    }
}

void TreasuryState::Load(const std::wstring& folder)
{
    MiniGameStateBase::Load(folder);
    // Emptied before the file is opened: after a failed load the list is empty, and SetPositions
    // then leaves every cap where the configuration put it.
    positions.clear();
    try {
        // The per-user file that Save wrote, at the same path.
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(false, QuestEngine::JoinFolder(folder, kFileName),
                                                                      0, false);
        const uint32_t count = VelkorEngine::ReadU32(*file);
        // Each position takes eight bytes. With 20 bytes left at most two fit, so a count of 3 is
        // refused before memory is set aside for it. Dividing the remainder avoids the overflow
        // that count * 8 could have.
        if (count > file->GetRemaining() / 8)
            throw VelkorEngine::FileError(L"'" + file->GetPath() + L"' holds fewer positions than it counts");
        // Filled apart and moved over only when complete, so a read that throws halfway leaves no
        // partial list behind.
        std::vector<Vec2> read(count);
        for (Vec2& p : read) {
            p.x = VelkorEngine::ReadF32(*file);
            p.y = VelkorEngine::ReadF32(*file);
        }
        positions = std::move(read);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

// Both sprites exist from the start and only their alphas are exchanged. Line at 1 and glow at 0
// match the initial glowing = false, on which the early return in SetGlowing depends.
Link::Link(const QuestEngine::MiniGameBase& game, VelkorEngine::GUIWindow* parentWindow, uint32_t capA, uint32_t capB)
    : a(capA), b(capB), parent(parentWindow)
{
    line = ChainSprite(game.levelResources, "treasury_minigame/line", parent, 1.0f);
    glow = ChainSprite(game.levelResources, "treasury_minigame/line_glow", parent, 0.0f);
}

// Defined here because the header only forward-declares Sprite2D, and the unique_ptr members need
// the complete type to delete it.
Link::~Link() = default;

// ShowModel calls this for every chain each time, so an unchanged state returns without touching
// the sprites.
void Link::SetGlowing(bool on)
{
    if (on == glowing)
        return;
    glowing = on;
    line->SetAlpha(on ? 0.0f : 1.0f);
    glow->SetAlpha(on ? 1.0f : 0.0f);
}

// Stretches a unit quad into a strip between two points given relative to the parent window.
// Nothing divides by the length, so coinciding centres merely give a strip of no length. From (0,
// 0) to (300, 400) the length is 500 and the middle (150, 200).
void Link::UpdateGeometry(Vec2 from, Vec2 to)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    VelkorEngine::Matrix4 scale;
    scale[0] = length;
    scale[5] = kChainThickness;
    VelkorEngine::Matrix4 rotation;
    rotation[0] = c;
    rotation[1] = -s;
    rotation[4] = s;
    rotation[5] = c;
    const Vector2 base = VelkorEngine::GetWindowAbsolutePosition(parent);
    // The right-hand matrix acts first: scale to length by thickness, shift the strip's middle to
    // the origin, rotate, move to the midpoint, then add the window's absolute position. Rotating
    // before the shift would swing the strip about its corner.
    VelkorEngine::Matrix4 m = VelkorEngine::MultiplyMatrix4(
        VelkorEngine::MakeTranslationMatrix(-length / 2.0f, -kChainThickness / 2.0f, 0.0f), scale);
    m = VelkorEngine::MultiplyMatrix4(rotation, m);
    m = VelkorEngine::MultiplyMatrix4(
        VelkorEngine::MakeTranslationMatrix((from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f, 0.0f), m);
    m = VelkorEngine::MultiplyMatrix4(VelkorEngine::MakeTranslationMatrix(base.x, base.y, 0.0f), m);
    for (GameTools::Sprite2D* sprite : {line.get(), glow.get()}) {
        // u spans length / 768 around 0.5, so the texture keeps its scale while the chain
        // stretches. A length of 384 runs from 0.75 to 0.25.
        SetQuadU(*sprite, 0.5f + length / 1536.0f, 0.5f - length / 1536.0f);
        if (VelkorEngine::GUIWindow* window = sprite->GetControl()) {
            window->hasCustomMatrix = true;
            window->customMatrix = m;
        }
    }
}

// The order matters: the configuration gives the model, the model gives the number of caps, the
// star windows give the half sizes, and only then can centres, chains and crossings be worked out.
Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : QuestEngine::MiniGameBase(context)
{
    goBack = MiniGameCommon::FindRequiredLayer(scenePlayer, "active_zone_go_back", kGameName);
    // A missing element, 'config' child or attribute all end as a null file name and share one
    // fatal message.
    const QuestEngine::XMLNodeA* config = element ? element->GetChild("config") : nullptr;
    const char* fileName = config ? config->GetAttribute("config_file_name") : nullptr;
    if (!fileName)
        VelkorEngine::RaiseFatal(L"Mini game '" + VelkorEngine::ToWide(name) +
                                 L"' has no 'config' element with a 'config_file_name' in levels.xml!");
    std::unique_ptr<QuestEngine::XMLNodeA> root;
    try {
        GameTools::XMLParser().LoadFile(fileName, root);
        GameTools::XMLParser::RequireRoot(root.get(), VelkorEngine::CStrToWide(fileName));
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    model = std::make_unique<TreasuryModel>(ReadConfig(*root, VelkorEngine::CStrToWide(fileName)));
    interactive = true;

    holder = SpriteOf(MiniGameCommon::FindRequiredLayer(scenePlayer, "cap_holder", kGameName));
    for (uint32_t i = 0; i < model->caps.size(); ++i) {
        // Layers are numbered from 1 and the configuration from 0: "cap0" is shown by "star_1".
        const std::string star = "cap_holder/star_" + std::to_string(i + 1);
        auto item = std::make_unique<Item>();
        item->index = i;
        item->star = SpriteOf(MiniGameCommon::FindRequiredLayer(scenePlayer, star, kGameName));
        item->select = SpriteOf(MiniGameCommon::FindRequiredLayer(scenePlayer, star + "/select", kGameName));
        item->highlight = SpriteOf(MiniGameCommon::FindRequiredLayer(scenePlayer, star + "/highlight", kGameName));
        item->star->SetAlpha(1.0f);
        for (GameTools::Sprite2D* overlay : {item->select, item->highlight}) {
            // The overlays' windows stay visible throughout; whether they are seen is decided by
            // the alphas that ShowModel copies from the model.
            overlay->SetAlpha(0.0f);
            if (VelkorEngine::GUIWindow* window = overlay->GetControl()) {
                window->visible = true;
                window->UpdateVisible();
            }
        }
        // Centre adds this half to the cap's position: an 80 x 60 star at (100, 100) has its
        // centre at (140, 130).
        if (VelkorEngine::GUIWindow* window = item->star->GetControl())
            model->caps[i].halfSize = Vec2{window->size.x / 2.0f, window->size.y / 2.0f};
        caps.push_back(std::move(item));
    }
    // Pushed in the model's order, because ShowModel pairs links[j] with model->links[j].
    for (const LinkModel& link : model->links)
        links.push_back(std::make_unique<Link>(*this, holder->GetControl(), link.a, link.b));
    // The caps' sizes are known now, and with them where the chains run.
    model->MarkCrossings();
    ShowModel();
}

Gameplay::~Gameplay() = default;

// Has to follow every change of the model made outside Refresh as well, which is why loading and
// skipping call it themselves.
void Gameplay::ShowModel()
{
    for (std::size_t i = 0; i < caps.size(); ++i) {
        const CapModel& cap = model->caps[i];
        caps[i]->star->SetPosition(Vector2{cap.position.x, cap.position.y});
        caps[i]->select->SetAlpha(cap.selectAlpha);
        caps[i]->highlight->SetAlpha(cap.highlightAlpha);
    }
    for (std::size_t j = 0; j < links.size(); ++j) {
        links[j]->SetGlowing(model->links[j].glowing);
        links[j]->UpdateGeometry(model->Centre(links[j]->a), model->Centre(links[j]->b));
    }
}

void Gameplay::Refresh(bool paused)
{
    // The pause menu coming over a drag ends it as a release outside the
    // board would: the cap is put down where it was last drawn under the
    // hand, and the hand's moves and release over the menu lay nothing on
    // the board behind it. Otherwise a paused game stands still.
    const bool dragEnds = paused && model->state == StateDragging;
    // Once the drag has ended this way the state is the put-down pause, so the following paused
    // frames return here and its timer waits for the menu to go.
    if (paused && !dragEnds)
        return;
    FrameInput in;
    in.frameTime = paused ? 0.0f : VelkorEngine::CurrentFrameTime();
    in.paused = paused;
    in.goBackHovered = goBack->GetTestWindow() && goBack->GetTestWindow()->hover;
    // Both lists follow the order of the model's caps, which looks them up by cap index.
    for (const auto& item : caps) {
        in.capHovered.push_back(Hovered(item->star));
        const Vector2 absolute = item->star->GetAbsolutePosition();
        in.capAbsolute.push_back(Vec2{absolute.x, absolute.y});
    }
    // The caps and the holder are given at their absolute positions, so the
    // cursor is taken in GUI space too.
    const Vector2 cursor = MiniGameCommon::CursorIn(nullptr);
    in.cursor = Vec2{cursor.x, cursor.y};
    const Vector2 holderAbsolute = holder->GetAbsolutePosition();
    in.holderAbsolute = Vec2{holderAbsolute.x, holderAbsolute.y};
    // While paused, held is false whatever the button does; that sends the model's dragging step
    // into its release branch.
    if (const VelkorEngine::Controls* controls = VelkorEngine::Controls::instance)
        in.held = !paused && (controls->IsDown("MOUSE1") || controls->IsPressed("MOUSE1"));
    in.dragSoundPlaying = sounds && sounds->GetSoundState(kDragSound) == GameTools::SoundLibrary::Playing;
    in.skipped = completedBySkip;

    const FrameOutput out = model->Refresh(in);
    SetInteractive(out.interactive);
    // A step that reports no change leaves the last setting in force. The put-down pause relies on
    // this to keep the drag's refusal until it ends.
    if (out.allowCloseChanged)
        SetAllowClose(out.allowClose);
    // An empty key keeps the present cursor, so the finger chosen on hovering stays through the
    // drag.
    if (!out.cursorKey.empty())
        cursorName = out.cursorKey;
    if (out.stopDragSound && sounds)
        sounds->Stop(kDragSound, false, 0.0f);
    MiniGameCommon::PlaySounds(sounds, out.sounds);
    ShowModel();
    if (out.completeSolved)
        Complete(false);
    // Goes straight to the base: after a skip, this class's own Complete would be called with true
    // and start the skip's movement all over again. The model asks for this on every frame once
    // the closing fade is over.
    if (out.completeBase)
        QuestEngine::MiniGameBase::Complete(completedBySkip);
    if (out.countElapsed)
        elapsed += in.frameTime;
}

bool Gameplay::IsCloseRefusedForMoment() const
{
    // Asked before this frame's refresh: a drag whose button has come up in
    // this frame counts as the pause it is about to become, so that the
    // cross's controls stay enabled from the release on and take a press
    // made in the very next frame.
    const VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    const bool held = controls != nullptr && (controls->IsDown("MOUSE1") || controls->IsPressed("MOUSE1"));
    // While closing is allowed the answer is false, whatever the model is doing.
    return !IsAllowClose() && model->EndsByItself(held);
}

// A skip first records where the caps are now and starts their movement, which later Refresh calls
// carry on. Completion by play changes nothing in the model here.
void Gameplay::Complete(bool bySkip)
{
    if (bySkip) {
        model->StartSkipMovement();
        ShowModel();
    }
    QuestEngine::MiniGameBase::Complete(bySkip);
}

// The caller takes ownership of the new state.
QuestEngine::MiniGameStateBase* Gameplay::CreateState() const
{
    return new TreasuryState();
}

// A state of another type receives the base part only; the cast then gives null and the positions
// are left out.
void Gameplay::SaveToState(QuestEngine::MiniGameStateBase& state) const
{
    QuestEngine::MiniGameBase::SaveToState(state);
    if (auto* own = dynamic_cast<TreasuryState*>(&state))
        own->positions = model->Positions();
}

// The base part comes first because completed and completedBySkip are read right after it.
// Positions go in before the ending is chosen: the skip's ending overwrites them with the final
// ones, the ending by play keeps them.
void Gameplay::LoadFromState(const QuestEngine::MiniGameStateBase& state)
{
    QuestEngine::MiniGameBase::LoadFromState(state);
    active = !completed;
    if (const auto* own = dynamic_cast<const TreasuryState*>(&state))
        model->SetPositions(own->positions);
    // A finished treasury reopens as its ending left it, waiting for
    // nothing more: the caps lit, on their final positions after a skip,
    // where the player put them after play.
    if (completed && completedBySkip)
        model->ShowSkipFinish();
    else if (completed)
        model->ShowSolvedFinish();
    ShowModel();
}

} // namespace TheGame::TreasuryMinigame
