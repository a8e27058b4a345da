/*
 * Puts a mahjong board model on screen and passes the player's input to it. Each frame Refresh
 * updates the background scene, turns button presses into requests, lets the board advance by the
 * frame time, and then copies the board's state into sprites through SyncSprites. The sprites are
 * keyed by tile id and follow the board, so code that changes the board has to sync afterwards for
 * the change to show. In the other direction the board calls back through PlaySound, FireEvent,
 * StartBursts and StopBursts. Hints, item flights and saved states go through the same board, with
 * coordinates converted between the window and the board where needed.
 */
#include "game/minigames/mahjong/MahjongGameplay.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Errors.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/shaders/Shader.h"
#include "engine/xml/XMLNode.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/common/LayerLookup.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "game_tools/texture_pack/TexturePack.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"

namespace TheGame::Mahjong {

namespace {

constexpr const char* kShuffleButton = "background/right_button/shuffle_button";
constexpr const char* kCloseButton = "background/close_button";
constexpr const char* kCloseLayer = "kessvar";
constexpr float kSoundFadeTime = 0.2f;
constexpr int32_t kBurstLayer = 3030;
constexpr float kBurstFramesPerSecond = 12.0f;

VelkorEngine::Vector2 V(FloatPair p)
{
    return VelkorEngine::Vector2{p.x, p.y};
}

// Accepts null, because a tile with bodyOnly set has no lock, selection or overlay sprites.
// UpdateVisible runs only on a real change, so calling this for every tile each frame costs
// little.
void Show(GameTools::Sprite2D* sprite, bool visible)
{
    if (!sprite)
        return;
    VelkorEngine::GUIWindow* control = sprite->GetControl();
    if (control->visible != visible) {
        control->visible = visible;
        control->UpdateVisible();
    }
}

void Layer(GameTools::Sprite2D* sprite, int32_t layer)
{
    if (sprite && sprite->GetControl()->layer != layer)
        sprite->GetControl()->SetLayer(layer);
}

} // namespace

// The explicit resets fix the order of destruction whatever order the members are declared in.
Gameplay::TileSprites::~TileSprites()
{
    // Children before the body they hang from.
    lock.reset();
    face.reset();
    shadow.reset();
    clickMask.reset();
    selection.reset();
    locked.reset();
    base.reset();
}

// The board receives `this` as its listener before the scene and bursts exist, which is why the
// callbacks below check their pointers for null. The order of the body matters: the scene supplies
// boardWindow, and LoadLayout needs that window as the parent of the containers it builds.
Gameplay::Gameplay(VelkorEngine::GUIWindow* parentWindow, const GameTools::DataKeeper* resources,
                   const GUITools::GUITextTool* texts, SceneTools::SceneVariableManager* variables,
                   GameTools::SoundLibrary* sounds, const GameTools::XMLNode<char>* config)
    : HoAlternativeMinigame(texts, variables, resources, sounds, parentWindow), board(this, false)
{
    VelkorEngine::LogMessageW(L"Mahjong", VelkorEngine::MessageNormal);
    if (config) {
        if (const char* name = config->GetAttribute("mahjong_layout_file_name"))
            layoutFileName = name;
        // The mode comes from the name of the config element itself, not from an attribute. A null
        // name is replaced by an empty text, since std::string must not be built from null.
        isExtras = std::string(config->GetName() ? config->GetName() : "") == "extras";
    }
    board.isExtras = isExtras;
    background = std::make_unique<SceneTools::ScenePlayer>(sounds, kBackgroundScene, resources, parentWindow, texts,
                                                           variables, nullptr, nullptr, false);
    background->Start();
    if (isExtras)
        background->FireEvent("is_in_extras");
    SceneTools::SceneLayer* base = MiniGameCommon::FindRequiredLayer(background.get(), "mahjong_base", "Mahjong");
    boardWindow = base->GetWindow();
    if (!boardWindow)
        VelkorEngine::RaiseFatal(MiniGameCommon::MissingLayerMessage("Mahjong", "mahjong_base"));
    // The first SyncSprites runs inside this call, while the bursts are still null; its check of
    // each burst allows for that.
    LoadLayout();
    for (auto& burst : bursts) {
        burst = MakeSprite("mahjong/bang", 256.0f, 256.0f);
        burst->SetParentWindow(boardWindow);
        Layer(burst.get(), kBurstLayer);
        Show(burst.get(), false);
        if (VelkorEngine::AnimationControl* animation = burst->GetFrameAnimation()) {
            animation->speed = kBurstFramesPerSecond;
            animation->playing = false;
            animation->position = 0.0f;
        }
    }
}

// Everything hanging from boardWindow goes first, because that window belongs to a layer of the
// background scene. Tile sprites go before the containers they are parented to.
Gameplay::~Gameplay()
{
    sprites.clear();
    layerContainers.clear();
    for (auto& burst : bursts)
        burst.reset();
    background.reset();
}

std::unique_ptr<GameTools::Sprite2D> Gameplay::MakeSprite(const std::string& material, float w, float h)
{
    // Without resources the sprite is built with a null shader instead of failing here.
    const VelkorEngine::ShaderDescriptor* shader = resources ? resources->GetShader(material) : nullptr;
    return std::make_unique<GameTools::Sprite2D>(shader, VelkorEngine::Vector2{0.0f, 0.0f},
                                                 VelkorEngine::Vector2{w, h}, VelkorEngine::Vector2{1.0f, 1.0f});
}

// Makes one container per board layer, so that index l in layerContainers matches board.layers[l].
// Dropping the containers means dropping the tile sprites parented to them; the next SyncSprites
// makes those anew.
void Gameplay::BuildContainers()
{
    sprites.clear();
    layerContainers.clear();
    for (std::size_t l = 0; l < board.layers.size(); ++l) {
        auto container = std::make_unique<GameTools::Sprite2D>(VelkorEngine::Vector2{0.0f, 0.0f},
                                                               VelkorEngine::Vector2{0.0f, 0.0f});
        container->SetParentWindow(boardWindow);
        Show(container.get(), true);
        layerContainers.push_back(std::move(container));
    }
}

void Gameplay::LoadLayout()
{
    const std::string path = kLayoutFolder + layoutFileName;
    std::unique_ptr<GameTools::XMLNode<char>> root;
    try {
        GameTools::XMLParser parser;
        parser.LoadFile(path, root);
    } catch (const VelkorEngine::FileError& error) {
        // Only a FileError becomes the fatal message; other exceptions pass through to the caller.
        VelkorEngine::RaiseFatal(error.message);
    }
    board.LoadLayout(ReadLayout(root.get(), VelkorEngine::ToWide(path)));
    BuildContainers();
    SyncSprites();
}

std::unique_ptr<Gameplay::TileSprites> Gameplay::MakeTileSprites(const Tile& tile)
{
    auto made = std::make_unique<TileSprites>();
    made->base = MakeSprite("mahjong/base", 64.0f, 128.0f);
    made->base->SetParentWindow(boardWindow);
    // Hangs a part from the tile's body, so moving the body in SyncSprites carries every part
    // along and their offsets are set just once.
    auto child = [&](std::unique_ptr<GameTools::Sprite2D> sprite, FloatPair at, int32_t layer, bool visible) {
        sprite->SetParent(made->base.get());
        sprite->SetPosition(V(at));
        Layer(sprite.get(), layer);
        Show(sprite.get(), visible);
        return sprite;
    };
    // The picture is chosen once from the type, so type 7 gives "mahjong/block7". Later syncs
    // reuse the sprites by tile id and do not look at the type again, so a tile that keeps its id
    // keeps its face.
    made->face =
        child(MakeSprite("mahjong/block" + std::to_string(tile.type), -1.0f, -1.0f), FloatPair{0.0f, 8.0f}, 2, true);
    if (!tile.bodyOnly) {
        made->locked = child(MakeSprite("mahjong/locked", -1.0f, -1.0f), FloatPair{}, 1, false);
        GameTools::TexturePack* pack = resources ? resources->GetTexturePack("mahjong/layers") : nullptr;
        // If the pack is missing the tile has no click mask, and the hover test in Refresh then
        // never reports it as under the cursor.
        if (pack)
            made->clickMask = child(std::make_unique<GameTools::Sprite2D>(pack, "click_mask"), FloatPair{}, 3, true);
        made->lock = child(MakeSprite("mahjong/lock", 32.0f, 32.0f), FloatPair{24.0f, 42.0f}, 3, false);
        made->selection = child(MakeSprite("mahjong/selection", -1.0f, -1.0f), FloatPair{-4.0f, 2.0f}, 4, false);
        made->shadow = child(MakeSprite("mahjong/shadow", -1.0f, -1.0f), FloatPair{10.0f, -3.0f}, -1, true);
    }
    return made;
}

const Gameplay::TileSprites* Gameplay::FindSprites(uint32_t tileId) const
{
    auto found = sprites.find(tileId);
    return found == sprites.end() ? nullptr : found->second.get();
}

// Rebuilds the id-to-sprites map from the board: sprites of known ids are moved over, new ids get
// fresh ones, and whatever is not moved is destroyed when the map is replaced. Until that
// replacement `sprites` holds emptied entries, so FindSprites must not be relied on in between.
void Gameplay::SyncSprites()
{
    if (!boardWindow)
        return;
    if (layerContainers.size() != board.layers.size())
        BuildContainers();
    std::unordered_map<uint32_t, std::unique_ptr<TileSprites>> kept;
    auto show = [&](const Tile& tile, int32_t parentLayer) {
        std::unique_ptr<TileSprites> own;
        auto found = sprites.find(tile.id);
        if (found != sprites.end())
            own = std::move(found->second);
        else
            own = MakeTileSprites(tile);
        // A tile going from its layer to the tray changes parent from a container to boardWindow,
        // marked by -1. The containers are created at (0, 0), so drawPosition is used the same way
        // under either parent.
        if (own->parentLayer != parentLayer) {
            if (parentLayer >= 0)
                own->base->SetParent(layerContainers[std::size_t(parentLayer)].get());
            else
                own->base->SetParentWindow(boardWindow);
            own->parentLayer = parentLayer;
            // Set directly, because Layer() would skip the call when the number is the same as
            // under the old parent.
            own->base->GetControl()->SetLayer(tile.drawLayer);
        }
        own->base->SetPosition(V(tile.drawPosition));
        Layer(own->base.get(), tile.drawLayer);
        if (own->base->GetAlpha() != tile.alpha)
            own->base->SetAlpha(tile.alpha);
        Show(own->locked.get(), tile.showLocked);
        Show(own->lock.get(), tile.showLock);
        Show(own->selection.get(), tile.highlighted);
        kept.emplace(tile.id, std::move(own));
    };
    for (std::size_t l = 0; l < board.layers.size(); ++l)
        for (const auto& tile : board.layers[l])
            show(*tile, int32_t(l));
    for (const auto& tile : board.tray)
        show(*tile, -1);
    // Tiles that left the board and the tray lose their sprites here.
    sprites = std::move(kept);
    for (int i = 0; i < 2; ++i)
        if (bursts[i]) {
            Show(bursts[i].get(), board.burstsVisible);
            if (board.burstsVisible)
                bursts[i]->SetPosition(V(board.burstPositions[i]));
        }
}

void Gameplay::PlaySound(const std::string& name)
{
    if (sounds)
        sounds->Play(name, false, kSoundFadeTime);
}

void Gameplay::FireEvent(const std::string& name)
{
    if (background)
        background->FireEvent(name);
}

// Rewinds and starts the animations but does not show them; visibility and places come from the
// board in SyncSprites.
void Gameplay::StartBursts()
{
    for (auto& burst : bursts)
        if (burst && burst->GetFrameAnimation()) {
            burst->GetFrameAnimation()->position = 0.0f;
            burst->GetFrameAnimation()->completed = false;
            burst->GetFrameAnimation()->playing = true;
        }
}

void Gameplay::StopBursts()
{
    for (auto& burst : bursts)
        if (burst && burst->GetFrameAnimation()) {
            burst->GetFrameAnimation()->playing = false;
            burst->GetFrameAnimation()->position = 0.0f;
        }
}

void Gameplay::Refresh(bool paused)
{
    // The scene is updated even while paused, but its buttons and the board's play are left alone
    // until the pause ends.
    background->Update();
    if (paused)
        return;
    // A push during a running re-deal is dropped, not queued.
    if (background->IsButtonPushed(kShuffleButton) && board.state != PlayState::Relayout)
        Shuffle();
    SceneTools::SceneLayerContainer* container = background->GetLayerContainer();
    if (container && container->AcceptsInput() &&
        (background->IsButtonPushed(kCloseButton) || background->IsClickedOnLayer(kCloseLayer)))
        board.closeRequested = true;
    const float frameTime = VelkorEngine::CurrentFrameTime();
    const bool pressed = VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed("MOUSE1");
    // The hover flags belong to the sprites as last synced, so the board is stepped before the new
    // state is copied to them. A tile without a click mask, such as one with bodyOnly set, never
    // matches.
    board.Step(frameTime, pressed, [this](const Tile& tile) {
        const TileSprites* own = FindSprites(tile.id);
        return own && own->clickMask && own->clickMask->GetControl()->hover;
    });
    SyncSprites();
}

void Gameplay::GetHint(std::vector<QuestEngine::HoAlternativeHint>& hints)
{
    for (const Tile* tile : board.HintPair()) {
        const TileSprites* own = FindSprites(tile->id);
        if (!own)
            continue;
        const VelkorEngine::GUIWindow* body = own->base->GetControl();
        const VelkorEngine::Vector2 at = VelkorEngine::GetWindowAbsolutePosition(body);
        // The hint area keeps the body's width and takes 48 off its height: a body of 64 by 128
        // gives 64 by 80. With no free pair the list is left as it was.
        hints.push_back(QuestEngine::HoAlternativeHint{body->size.x, body->size.y - 48.0f, at.x, at.y});
    }
}

// The target arrives in the same absolute coordinates as the window position, while the board
// counts from its own window. With the window at x = 120, a target at x = 500 becomes 380.
void Gameplay::FlyItemTo(float x, float y)
{
    const VelkorEngine::Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(boardWindow);
    board.FlyItemTo(FloatPair{x - origin.x, y - origin.y});
    SyncSprites();
}

void Gameplay::SetItemsLeft(int32_t count)
{
    board.SetItemsLeft(count);
    SyncSprites();
}

void Gameplay::Shuffle()
{
    board.Shuffle();
    SyncSprites();
}

void Gameplay::SaveToState(QuestEngine::HoAlternativeMinigameState& state) const
{
    // A state of another minigame's type is left untouched.
    auto* own = dynamic_cast<MahjongState*>(&state);
    if (!own)
        return;
    own->snapshot = board.Save();
    // LoadFromState ignores a state without this mark, so one that was never filled here cannot
    // replace the board with an empty snapshot.
    own->complete = true;
}

void Gameplay::LoadFromState(const QuestEngine::HoAlternativeMinigameState& state)
{
    const auto* own = dynamic_cast<const MahjongState*>(&state);
    if (!own || !own->complete)
        return;
    if (!board.Load(own->snapshot)) {
        VelkorEngine::LogMessageW(L"(Mahjong::LoadFromState): the saved board does not fit layout '" +
                                      VelkorEngine::ToWide(layoutFileName) + L"'; the game starts afresh",
                                  VelkorEngine::MessageNormal);
        // A refused snapshot leaves the board unchanged, so the present sprites still match it and
        // no sync is needed.
        return;
    }
    SyncSprites();
}

} // namespace TheGame::Mahjong
