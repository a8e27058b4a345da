/*
 * Joins the lock's rules to the cabinet scene: pointer hits on the selection layers become the
 * model's input, and the model's positions, alphas and raises are copied back onto the sprites.
 * The constructor starts the scene and collects its layers. The model is made last, so a null
 * model marks a cabinet that could not be built, and the methods then do only what needs no chips.
 * In a running frame the scene updates first, the model steps, chips and slots move on, and
 * ShowModel draws the result.
 */
#include "game/minigames/weapon_cabinet/WeaponCabinetGameplay.h"

#include "engine/core/Errors.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "game/minigames/common/LayerLookup.h"
#include "game/minigames/common/Sounds.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"

namespace TheGame::WeaponCabinet {

using VelkorEngine::Vector2;

namespace {

bool Pressed()
{
    return VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed("MOUSE1");
}

bool Hovered(const GameTools::Sprite2D* sprite)
{
    return sprite && sprite->GetControl() && sprite->GetControl()->hover;
}

// A layer without a sprite counts as missing.
GameTools::Sprite2D* Sprite(const SceneTools::ScenePlayer* scene, const std::string& path)
{
    SceneTools::SceneLayer* layer = MiniGameCommon::FindLayerOrThrow(scene, path, kGameName);
    if (!layer->GetSprite())
        throw VelkorEngine::Error(MiniGameCommon::MissingLayerMessage(kGameName, path));
    return layer->GetSprite();
}

Point PositionOf(const GameTools::Sprite2D* sprite)
{
    const Vector2 p = sprite->GetPosition();
    return Point{p.x, p.y};
}

void RaiseWindow(GameTools::Sprite2D* sprite, int delta)
{
    if (VelkorEngine::GUIWindow* window = sprite->GetControl())
        window->SetLayer(window->layer + delta);
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : MiniGameBase(context)
{
    interactive = false;
    softReset = true;
    active = false;
    SceneTools::SceneLayer* owner = MiniGameCommon::FindRequiredLayer(scenePlayer, kGameName, kGameName);
    cabinet = std::make_unique<SceneTools::ScenePlayer>(sounds, kCabinetScene, levelResources, owner->GetWindow(),
                                                        texts, variables, nullptr, nullptr, false);
    cabinet->Start();
    try {
        // A fatal error leaves the constructor. A plain Error is logged and the game object lives
        // on without a model, with just the layers found before the failure.
        Build();
    } catch (const VelkorEngine::FatalError&) {
        throw;
    } catch (const VelkorEngine::Error& error) {
        // The message ends with its "!", which the error line adds itself.
        std::wstring message = error.message;
        if (!message.empty() && message.back() == L'!')
            message.pop_back();
        VelkorEngine::LogErrorW(message);
    }
}

// Layer names count from 1 and the arrays from 0, so slot_parent_1 gives the position of slot 0.
// The first missing layer throws out of the function and leaves the model null.
void Gameplay::Build()
{
    std::array<Point, kSlotCount> slotPositions;
    for (int k = 0; k < kSlotCount; ++k) {
        const std::string n = std::to_string(k + 1);
        slotPositions[k] = PositionOf(Sprite(cabinet.get(), "slot_parent_" + n));
        slots[k].selection = Sprite(cabinet.get(), "slot_selection_" + n);
        slots[k].glow = Sprite(cabinet.get(), "slot_glow_" + n);
    }
    std::array<float, kChipCount> imageAlphas;
    for (int i = 0; i < kChipCount; ++i) {
        const std::string chip = "chip_" + std::to_string(i + 1);
        Chip& c = chips[i];
        c.image = Sprite(cabinet.get(), chip + "/chip_image");
        c.glow = Sprite(cabinet.get(), chip + "/glow_image");
        c.light = Sprite(cabinet.get(), chip + "/light_image");
        c.selection = Sprite(cabinet.get(), chip + "/selection");
        const Point image = PositionOf(c.image);
        const Point glow = PositionOf(c.glow);
        const Point light = PositionOf(c.light);
        // Kept as image minus glow, so ShowModel subtracts it: with the image at x 100 and the
        // glow at 90 the offset is 10, and an image moved to 300 puts the glow at 290.
        c.glowOffset = Point{image.x - glow.x, image.y - glow.y};
        c.lightOffset = Point{image.x - light.x, image.y - light.y};
        imageAlphas[i] = c.image->GetAlpha();
    }
    lockPart1 = Sprite(cabinet.get(), "chip_1");
    lockPart2 = Sprite(cabinet.get(), "chip_2");
    model = std::make_unique<WeaponCabinetModel>(slotPositions, imageAlphas);
    ShowModel();
}

Gameplay::~Gameplay()
{
    cabinet.reset();
}

void Gameplay::ShowModel()
{
    if (!model)
        return;
    for (int i = 0; i < kChipCount; ++i) {
        Chip& c = chips[i];
        const ChipModel& m = model->chips[i];
        c.image->SetPosition(Vector2{m.position.x, m.position.y});
        c.glow->SetPosition(Vector2{m.position.x - c.glowOffset.x, m.position.y - c.glowOffset.y});
        c.light->SetPosition(Vector2{m.position.x - c.lightOffset.x, m.position.y - c.lightOffset.y});
        c.selection->SetPosition(Vector2{m.position.x + kSelectionOffsetX, m.position.y + kSelectionOffsetY});
        c.glow->SetAlpha(m.glowAlpha);
        c.light->SetAlpha(m.lightAlpha);
        c.image->SetAlpha(m.imageAlpha);
        // Only the change since the last call is applied. While a chip slides the model holds 20:
        // the first call adds 20, later calls add nothing, and the call after the slide takes 20
        // off. Adding layerRaise itself would lift the windows further on each frame.
        if (m.layerRaise != c.appliedRaise) {
            RaiseWindow(c.image, m.layerRaise - c.appliedRaise);
            RaiseWindow(c.glow, m.layerRaise - c.appliedRaise);
            c.appliedRaise = m.layerRaise;
        }
    }
    for (int k = 0; k < kSlotCount; ++k)
        slots[k].glow->SetAlpha(model->slots[k].glowAlpha);
    if (model->SceneHidden()) {
        if (VelkorEngine::GUIWindow* root = cabinet->GetRootWindow()) {
            root->enabled = false;
            root->UpdateEnabled();
            root->SetAlpha(model->sceneAlpha);
        }
    }
}

void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    const float dt = VelkorEngine::CurrentFrameTime();
    elapsed += dt;
    if (lockPart2 && !variables->GetVariable(kLockPartVariable).empty())
        lockPart2->SetAlpha(1.0f);
    if (lockPart1 && !variables->GetVariable(kLockPart2Variable).empty())
        lockPart1->SetAlpha(1.0f);
    cabinet->Update();

    const bool canStart = !variables->GetVariable(kCanStartVariable).empty();
    // With no model there is nothing to step, yet the game still becomes active once its variable
    // is set. The two flags keep it from being started again while active or after completion.
    if (!model) {
        if (canStart && !active && !completed) {
            SetInteractive(true);
            SetActive(true);
        }
        return;
    }
    FrameInput in;
    in.frameTime = dt;
    in.canStart = canStart;
    const bool pressed = Pressed();
    for (int i = 0; i < kChipCount; ++i) {
        in.chipHovered[i] = Hovered(chips[i].selection);
        in.chipPressed[i] = pressed && in.chipHovered[i];
    }
    for (int k = 0; k < kSlotCount; ++k) {
        in.slotHovered[k] = Hovered(slots[k].selection);
        in.slotPressed[k] = pressed && in.slotHovered[k];
    }
    // UpdateChips has to run between this Step and the next one: it clears atRest for a slide
    // begun here. Without that the next Step would find the chips at rest and go back to play in
    // mid-slide.
    const FrameOutput out = model->Step(in);
    MiniGameCommon::PlaySounds(sounds, out.sounds);
    if (out.startPlay) {
        SetInteractive(true);
        SetActive(true);
    }
    if (out.completeSolved)
        Complete(false);
    // A waiting lock keeps its chips still. Once the game is solved, the completed flag keeps this
    // going, so the chips can light up one by one.
    if (active || completed)
        model->UpdateChips(in);
    model->UpdateSlots(in);
    ShowModel();
}

void Gameplay::ShowStateAtOnce()
{
    if (!model)
        return;
    model->ShowChipsAtOnce();
    ShowModel();
}

// The base completion runs even without a model, so an unbuilt game can still be ended. With one,
// the model starts its light-up, and a skip first sends each chip to its own slot.
void Gameplay::Complete(bool bySkip)
{
    MiniGameBase::Complete(bySkip);
    if (!model)
        return;
    model->OnComplete(bySkip);
    ShowModel();
}

void Gameplay::SoftReset()
{
    if (!model)
        return;
    model->SoftReset();
    ShowModel();
}

// Const for this object only: Save ends a slide in progress and drops the selection in the model.
// The order written here (count, slots, timer) is the one ReadSavedState reads back.
void Gameplay::WriteState(MiniGameCommon::StateWriter& writer) const
{
    if (!model) {
        writer.bytes.insert(writer.bytes.end(), keptState.begin(), keptState.end());
        return;
    }
    const SavedState saved = model->Save();
    writer.WriteInt32(int32_t(saved.chipSlots.size()));
    for (int32_t slot : saved.chipSlots)
        writer.WriteInt32(slot);
    writer.WriteFloat(saved.timer);
}

SavedState ReadSavedState(MiniGameCommon::StateReader& reader)
{
    const int32_t count = reader.ReadInt32();
    // Checked before the loop, so a bad count is refused before a slot is read. The slot numbers
    // themselves are checked later, in Load.
    if (count < 0 || count > kChipCount)
        throw MiniGameCommon::StateReadError();
    SavedState saved;
    for (int32_t i = 0; i < count; ++i)
        saved.chipSlots.push_back(reader.ReadInt32());
    saved.timer = reader.ReadFloat();
    return saved;
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    if (!model) {
        // Kept for the next save, so the player's progress outlives a
        // cabinet scene that lacks a layer.
        keptState.assign(reader.bytes.begin() + reader.position, reader.bytes.end());
        reader.position = static_cast<uint32_t>(reader.bytes.size());
        return;
    }
    const SavedState saved = ReadSavedState(reader);
    // Load checks the whole state before it changes the model, so a refused one leaves the lock as
    // it was.
    if (!model->Load(saved, active))
        throw MiniGameCommon::StateReadError();
    // A cabinet saved while it lit up or faded out was solved: it reopens
    // completed, as well as closed.
    if (model->state == StateClosing)
        ReopenSolved(false);
    ShowModel();
}

} // namespace TheGame::WeaponCabinet
