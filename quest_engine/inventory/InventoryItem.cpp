/*
 * Drives the two pictures of an inventory item: the large one that is held, flown or animated, and
 * the small icon in a slot. The large picture runs on three independent states, all advanced by
 * its Update: a fade, a motion (still, flying or following the pointer) and an animation phase.
 * Other methods only start a state, so nothing progresses unless Update is called each frame. The
 * icon hangs its sprites and counter in one root window, which is faded as a whole and moved under
 * the window of its slot.
 */
#include "quest_engine/inventory/InventoryItem.h"
#include "engine/core/FrameTime.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/render/Camera.h"
#include "engine/shaders/Shader.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"
#include "quest_engine/inventory/InventoryBase.h"
#include "quest_engine/inventory/InventoryItemInfo.h"

#include <algorithm>
#include <cmath>

namespace QuestEngine {

using VelkorEngine::GUIManager;
using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

namespace {

// Thresholds near 1 and 0, so fades and flights end without relying on exact float equality.
constexpr float kOpaque = 0.9999f;
constexpr float kTransparent = 0.0001f;

Vector2 PointerPosition()
{
    return GUIManager::instance ? GUIManager::instance->GetCursorPosition() : Vector2{};
}

// Null is accepted, which the icon relies on when it was made without a GUI manager and has no
// counter label.
void SetVisible(GUIWindow* window, bool visible)
{
    if (!window)
        return;
    window->visible = visible;
    window->UpdateVisible();
}

// Material frame animations (more than one frame) play at the given speed.
void SetMaterialSpeed(GameTools::Sprite2D* sprite, float speed)
{
    VelkorEngine::AnimationControl* frames = sprite->GetFrameAnimation();
    if (frames && frames->frameCount > 1)
        frames->speed = speed;
}

} // namespace

// At t = 0 this is start and at t = 1 it is end; the control point bends the path without lying on
// it. From (0, 0) to (100, 0) with control (50, 100), t = 0.5 gives (50, 50).
Vector2 QuadraticBezier(Vector2 start, Vector2 control, Vector2 end, float t)
{
    const float u = 1.0f - t;
    return Vector2{u * u * start.x + 2.0f * t * u * control.x + t * t * end.x,
                   u * u * start.y + 2.0f * t * u * control.y + t * t * end.y};
}

// Half the camera's 2D size, or (0, 0) without a GUI manager or camera.
Vector2 GUIScreenCentre()
{
    const VelkorEngine::Camera* camera = GUIManager::instance ? GUIManager::instance->GetCamera() : nullptr;
    if (!camera)
        return Vector2{};
    return Vector2{camera->width2D / 2.0f, camera->height2D / 2.0f};
}

// ---- InventoryItem ----------------------------------------------------------------------

InventoryItem::InventoryItem(const std::string& partName, const GameTools::DataKeeper* resources,
                             const InventoryItemInfo* description)
    : description(description)
{
    // An empty part name, or the item's own name, selects the whole item's large picture.
    const bool ownPicture = partName.empty() || partName == description->name;
    // A part the parts table does not know gets the item's own picture
    // rather than a picture without material.
    std::string material = ownPicture ? description->largeMaterial : description->GetPartMaterial(partName);
    if (material.empty())
        material = description->largeMaterial;
    // The negated offset point makes that spot of the picture land on the position asked for. With
    // an offset point of (20, 30), SetPosition(100, 100) puts the sprite at (80, 70).
    offset = Vector2{-description->offsetPoint[0], -description->offsetPoint[1]};
    const VelkorEngine::Model* model = resources ? resources->GetModel(description->model) : nullptr;
    const VelkorEngine::ShaderDescriptor* shader = resources ? resources->GetShader(material) : nullptr;
    sprite = std::make_unique<GameTools::Sprite2D>(offset, model, shader);
    if (VelkorEngine::AnimationControl* animation = sprite->GetModelAnimation()) {
        animation->SetRange(ApplyRange, 10, 20);
        animation->SetRange(UseRange, 20, 30);
        // The return range has the frames of the use range in reverse, so it plays that movement
        // backwards.
        animation->SetRange(ReturnRange, 30, 20);
        animation->SetRange(IdleRange, 0, 10);
    }
    SetMaterialSpeed(sprite.get(), description->largeAnimationSpeed);
    // Starts visible but fully transparent, so a later fade in needs no call to Show.
    SetAlpha(0.0f);
    SetVisible(sprite->GetControl(), true);
}

InventoryItem::~InventoryItem() = default;

GUIWindow* InventoryItem::GetWindow() const
{
    return sprite->GetControl();
}

void InventoryItem::SetAlpha(float alpha)
{
    sprite->SetAlpha(alpha);
}

float InventoryItem::GetAlpha() const
{
    return sprite->GetAlpha();
}

void InventoryItem::Hide()
{
    SetVisible(GetWindow(), false);
}

void InventoryItem::Show()
{
    SetVisible(GetWindow(), true);
}

// Sets direction and speed only. Alpha goes on from its present value, so a fade can be reversed
// halfway without a jump.
void InventoryItem::StartFade(bool in, float speed)
{
    fadeIn = in;
    fadeSpeed = speed;
}

void InventoryItem::Update()
{
    const float dt = VelkorEngine::CurrentFrameTime();
    float alpha = GetAlpha();
    if (fadeIn) {
        // Tested before the step, so the flag is still true in the frame that reaches the end and
        // drops in the next one. Despite its name it also covers fading out. At speed 10 and 0.016
        // per frame, alpha grows by 0.16 and reaches 1 in the seventh frame.
        fadeInProgress = alpha < kOpaque;
        if (fadeInProgress)
            alpha = std::clamp(alpha + dt * fadeSpeed, 0.0f, 1.0f);
    } else {
        fadeInProgress = alpha > kTransparent;
        if (fadeInProgress)
            alpha = std::clamp(alpha - dt * fadeSpeed, 0.0f, 1.0f);
    }
    SetAlpha(alpha);
    // Runs on every update and replaces whatever layer was set before, dropping a fully faded
    // picture to layer 1.
    GetWindow()->SetLayer(alpha < kTransparent ? 1 : 100);

    if (motion == Flying) {
        flightProgress = std::clamp(flightProgress + dt * flightSpeed, 0.0f, 1.0f);
        // The position is computed from the progress, not added up, so rounding does not build up
        // and the clamped progress of 1 lands exactly on the target.
        SetPosition(QuadraticBezier(flightFrom, flightControl, flightTo, flightProgress));
        if (flightProgress > kOpaque)
            motion = Still;
    } else {
        FollowPointer();
    }

    // A picture without a model animation counts as not playing, so its phase ends at the next
    // update instead of lasting forever.
    if ((phase == UsePhase || phase == ReturnPhase) && !AnimationPlaying()) {
        phase = NoPhase;
    } else if (phase == ApplyPhase && !AnimationPlaying()) {
        phase = NoPhase;
        // Puts the pointer back where PlayApplyAnimation found it, whatever happened to it during
        // the animation.
        if (GUIManager::instance)
            GUIManager::instance->SetCursorPosition(rememberedPointer);
    }
}

bool InventoryItem::AnimationPlaying() const
{
    const VelkorEngine::AnimationControl* animation = sprite->GetModelAnimation();
    return animation && animation->playing;
}

// The speed comes from the straight distance between the end points: twice the distance halves the
// progress per second, so flights keep the same pace. A strongly bent path is longer but takes the
// same time.
void InventoryItem::StartFlight(GUIWindow* window, Vector2 from, Vector2 to, Vector2 control)
{
    sprite->SetParentWindow(window);
    GetWindow()->SetLayer(200);
    SetPosition(from);
    Show();
    flightFrom = from;
    flightTo = to;
    flightControl = control;
    flightProgress = 0.0f;
    const float distance = std::hypot(to.x - from.x, to.y - from.y);
    // Written as a negation so that NaN is caught as well as zero. Both would spoil the division
    // below.
    if (!(distance > 0.0f)) {
        // Nothing to cover: the flight is over before it starts.
        flightSpeed = 0.0f;
        // Matches the end state of a finished flight, so code that looks at progress or motion
        // sees it as landed.
        flightProgress = 1.0f;
        SetPosition(to);
        motion = Still;
        return;
    }
    flightSpeed = kFlightUnitsPerSecond / distance;
    motion = Flying;
}

// The picture is placed at the pointer before it is shown, so it does not appear for a moment at
// its old position.
void InventoryItem::AttachToPointer(GUIWindow* window, float offsetX, float offsetY)
{
    pointerOffset = Vector2{offsetX, offsetY};
    sprite->SetParentWindow(window);
    GetWindow()->SetLayer(200);
    const Vector2 pointer = PointerPosition();
    SetPosition(Vector2{pointer.x + offsetX, pointer.y + offsetY});
    Show();
    motion = FollowingPointer;
}

// Does nothing in the other motions, so Update can call it for a still picture too.
void InventoryItem::FollowPointer()
{
    if (motion != FollowingPointer)
        return;
    const Vector2 pointer = PointerPosition();
    SetPosition(Vector2{pointer.x + pointerOffset.x, pointer.y + pointerOffset.y});
}

void InventoryItem::PlayRange(int32_t range, int32_t newPhase)
{
    if (VelkorEngine::AnimationControl* animation = sprite->GetModelAnimation()) {
        animation->currentRange = range;
        animation->position = 0.0f;
        animation->completed = false;
        // Played once, not looped: Update waits for playing to become false to end the phase.
        animation->looping = false;
        animation->speed = kAnimationSpeed;
        animation->playing = true;
    }
    phase = newPhase;
    // The picture stops where it is, and a flight under way is dropped. To follow the pointer
    // again it needs a new AttachToPointer.
    motion = Still;
}

void InventoryItem::PlayUseAnimation()
{
    PlayRange(UseRange, UsePhase);
}

void InventoryItem::PlayReturnAnimation()
{
    PlayRange(ReturnRange, ReturnPhase);
}

// Remembers the pointer at the start, since Update restores it when the animation ends. The other
// two animations leave the pointer alone.
void InventoryItem::PlayApplyAnimation()
{
    PlayRange(ApplyRange, ApplyPhase);
    rememberedPointer = PointerPosition();
}

Vector2 InventoryItem::GetPosition() const
{
    const Vector2 placed = sprite->GetPosition();
    const Vector2 point{placed.x - offset.x, placed.y - offset.y};
    // Only x is checked. A point beyond the limit is replaced by the last one SetPosition was
    // given below it, so callers get a usable position.
    if (point.x > kValidPositionLimit) {
        VelkorEngine::LogMessageW(L"HACK", VelkorEngine::MessageNormal);
        return lastValidPosition;
    }
    return point;
}

void InventoryItem::SetPosition(Vector2 point)
{
    if (point.x < kValidPositionLimit)
        lastValidPosition = point;
    // Adds the offset that GetPosition takes off again, so callers work with the item's own point
    // on both sides.
    sprite->SetPosition(Vector2{point.x + offset.x, point.y + offset.y});
}

// ---- InventoryItemIcon ------------------------------------------------------------------

InventoryItemIcon::InventoryItemIcon(const GameTools::DataKeeper* resources, const InventoryItemInfo* description)
    : description(description), resources(resources)
{
    GUIManager* gui = GUIManager::instance;
    if (gui) {
        rootWindow = gui->CreateEmptyWindow(nullptr);
        // Starts transparent; Update fades it in while show is set.
        rootWindow->SetAlpha(0.0f);
    }
    // Must come before the plus sprites are attached, because they take the icon sprite as their
    // parent.
    ReplaceIconSprite(description->iconMaterial);
    SetMaterialSpeed(iconSprite.get(), description->iconAnimationSpeed);
    if (description->interactive) {
        auto makePlus = [&](const char* material) {
            auto plus = std::make_unique<GameTools::Sprite2D>(
                resources ? resources->GetShader(material) : nullptr, Vector2{},
                Vector2{kPlusSize, kPlusSize}, Vector2{1.0f, 1.0f});
            return plus;
        };
        plusOn = makePlus(kPlusOn);
        plusOff = makePlus(kPlusOff);
        AttachPlusSprites();
        // The on and off pictures share one place and SetPlusOn shows exactly one of them, here
        // the off picture.
        SetPlusOn(false);
    }
    if (gui) {
        counterLabel = gui->CreateTextLabel(Vector2{0.0f, 54.0f}, Vector2{64.0f, 32.0f}, rootWindow);
        counterLabel->SetFont(kCounterStyle);
        counterLabel->alignment = VelkorEngine::AlignCentreHorizontal | VelkorEngine::AlignCentreVertical;
        counterLabel->SetLayer(10);
        // Hidden until SetPartsCount has a count to show.
        SetVisible(counterLabel, false);
    }
}

InventoryItemIcon::~InventoryItemIcon()
{
    // Children go before their parents: the plus sprites hang on the icon sprite, and that sprite
    // and the label hang in the root window.
    plusOn.reset();
    plusOff.reset();
    iconSprite.reset();
    if (GUIManager* gui = GUIManager::instance; gui != nullptr && counterLabel != nullptr)
        gui->DestroyTextLabel(counterLabel);
    VelkorEngine::DestroyGUIWindow(rootWindow);
}

// The old sprite is destroyed here while the plus sprites still have it as parent, so an icon that
// has them needs AttachPlusSprites right after this call.
void InventoryItemIcon::ReplaceIconSprite(const std::string& material)
{
    iconMaterial = material;
    iconSprite = std::make_unique<GameTools::Sprite2D>(resources ? resources->GetShader(material) : nullptr,
                                                       Vector2{}, Vector2{kIconSize, kIconSize},
                                                       Vector2{1.0f, 1.0f});
    iconSprite->SetParentWindow(rootWindow);
}

void InventoryItemIcon::AttachPlusSprites()
{
    for (GameTools::Sprite2D* plus : {plusOn.get(), plusOff.get()}) {
        if (!plus)
            continue;
        plus->SetParent(iconSprite.get());
        // Centred across the icon, with a quarter of its size beyond the edge where y is 0.
        plus->SetPosition(Vector2{(kIconSize - kPlusSize) / 2.0f, kPlusSize * -0.25f});
    }
}

void InventoryItemIcon::SetPlusOn(bool on)
{
    if (plusOn)
        SetVisible(plusOn->GetControl(), on);
    if (plusOff)
        SetVisible(plusOff->GetControl(), !on);
}

// Does nothing without a slot, a slot window or a root window, or when the parent is already
// right, so it can be called after any change.
void InventoryItemIcon::AttachToSlot()
{
    GUIWindow* slotWindow = slot ? slot->window : nullptr;
    if (slotWindow && rootWindow && rootWindow->parent != slotWindow)
        rootWindow->SetParent(slotWindow);
}

void InventoryItemIcon::Update()
{
    if (!rootWindow)
        return;
    // Moves alpha by ten times the frame time towards 1 or 0: at 0.02 per frame that is 0.2, so a
    // full fade takes five frames. The clamp lets it run every frame, even when the end is
    // reached.
    rootWindow->SetAlpha(std::clamp(rootWindow->alpha + (show ? 1.0f : -1.0f) * VelkorEngine::CurrentFrameTime() * 10.0f, 0.0f, 1.0f));
}

// An item with fewer than two parts has no counter and keeps its present icon. Otherwise the label
// shows found and total, such as "2/3", and the icon changes to the one for that count. The count
// must not be negative, as it is cast to unsigned for the icon name.
void InventoryItemIcon::SetPartsCount(const SceneTools::SceneVariableManager* variables, int32_t count)
{
    if (description->partCount < 2) {
        SetVisible(counterLabel, false);
        return;
    }
    if (counterLabel) {
        counterLabel->SetText(VelkorEngine::ToWide(std::to_string(count) + "/" +
                                                   std::to_string(description->partCount)));
        SetVisible(counterLabel, true);
    }
    // Read before the sprite is replaced and set again afterwards, so the same plus picture stays
    // on show across the swap.
    const bool plusWasOn = plusOn && plusOn->GetControl()->visible;
    ReplaceIconSprite(description->GetIconName(variables, uint32_t(count)));
    if (plusOn) {
        AttachPlusSprites();
        SetPlusOn(plusWasOn);
    }
    AttachToSlot();
}

// Swaps the icon for the given count as SetPartsCount does, but leaves the counter label alone and
// also works for items with fewer than two parts.
void InventoryItemIcon::UpdateIcon(int32_t count, const SceneTools::SceneVariableManager* variables)
{
    const bool plusWasOn = plusOn && plusOn->GetControl()->visible;
    ReplaceIconSprite(description->GetIconName(variables, uint32_t(count)));
    AttachPlusSprites();
    if (plusOn)
        SetPlusOn(plusWasOn);
    AttachToSlot();
}

} // namespace QuestEngine
