/*
 * Runs the item bar: a strip of slots that slides in at the bottom of the screen, scrolls sideways
 * and lets the player pick up, apply and put back items. Update() drives it once per frame: it
 * moves the panel, drops finished items, works out from the items' states which slot is held or
 * hovered, takes clicks, and then runs the cursor, strip, scrolling, pop-up and slot motion. Other
 * methods mostly set a target or a state that later frames carry out. Each slot points to an item
 * record owned by a separate list, so slots go before their records. Positions use a y axis that
 * grows upwards, and the scroll offset is zero or negative while the strip is scrolled.
 */
#include "game/play/inventory/Inventory.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/ClickReceivers.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/input/Controls.h"
#include "engine/models/Model.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "quest_engine/inventory/InventoryItem.h"
#include "quest_engine/inventory/InventoryItemInfo.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace TheGame {

using QuestEngine::InventoryItemManager;
using QuestEngine::InventorySlotBase;
using VelkorEngine::GUIManager;
using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;
using VelkorEngine::ToWide;

namespace {

using State = InventoryItemManager::State;

// UpdateEnabled() runs only when the value changes, so callers may set the same flag each frame at
// the cost of one comparison. A null window is ignored, as in SetVisibleFlag().
void SetEnabledFlag(GUIWindow* window, bool enabled)
{
    if (window != nullptr && window->enabled != enabled) {
        window->enabled = enabled;
        window->UpdateEnabled();
    }
}

void SetVisibleFlag(GUIWindow* window, bool visible)
{
    if (window != nullptr && window->visible != visible) {
        window->visible = visible;
        window->UpdateVisible();
    }
}

Vector2 AbsolutePosition(const GUIWindow* window)
{
    const Vector2 parent = window->GetParentPosition();
    return Vector2{window->position.x + parent.x, window->position.y + parent.y};
}

// Gives null both when the scene has no layer container and when nothing bears the name; with
// several matches the first one found is taken.
SceneTools::SceneLayer* FirstLayerNamed(const SceneTools::ScenePlayer& scene, const std::string& name)
{
    std::vector<SceneTools::SceneLayer*> found;
    if (scene.GetLayerContainer() != nullptr)
        scene.GetLayerContainer()->FindLayersByName(name, found);
    return found.empty() ? nullptr : found.front();
}

// A missing layer and a layer without a window end in the same fatal message. The constructor uses
// it for windows that later code dereferences without a check.
GUIWindow* RequireWindow(const SceneTools::ScenePlayer& scene, const char* path, const wchar_t* message)
{
    SceneTools::SceneLayer* layer = scene.FindLayer(path);
    GUIWindow* window = layer != nullptr ? layer->GetWindow() : nullptr;
    if (window == nullptr)
        VelkorEngine::RaiseFatal(message);
    return window;
}

// atoi() turns an empty or non-numeric value into 0, so an unset variable, a cleared one and a
// missing manager all read as 0.
int32_t ReadInt(const SceneTools::SceneVariableManager* variables, const std::string& name)
{
    return variables != nullptr ? int32_t(std::atoi(variables->GetVariable(name).c_str())) : 0;
}

// Real seconds between calls, independent of the game's time scale.
std::function<float()> SteadyFrameClock()
{
    // The time point lives on the heap because std::function may be copied: copies of the clock
    // then share one last time instead of each measuring from its own. The first call measures
    // from the creation of the clock.
    auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    return [last] {
        const auto now = std::chrono::steady_clock::now();
        const float seconds = std::chrono::duration<float>(now - *last).count();
        *last = now;
        return std::max(0.0f, seconds);
    };
}

} // namespace

Inventory::Inventory(const GameTools::DataKeeper* resources, const GUITools::GUITextTool* texts,
                     const GameTools::XMLNode<char>* inventoryDescription, SceneTools::SceneVariableManager* variables,
                     GameTools::SoundLibrary* sounds, GUIWindow* parentWindow,
                     QuestEngine::InventoryHintSink* hintSystem)
    : InventoryBase(resources, texts, inventoryDescription, variables, sounds, parentWindow, hintSystem),
      unscaledFrameTime(SteadyFrameClock())
{
    // The owner is barNotifier; notifier is a plain pointer to the same object, which AddItem()
    // hands to each new item record. It has to outlive the records.
    barNotifier = std::make_unique<InventoryNotifier>(this, sounds);
    notifier = barNotifier.get();
    if (panelWindow != nullptr)
        panelWindow->SetLayer(50);
    // Items carried on the pointer and flying between the slots, the pop-up
    // and the scene move between absolute GUI points: their window's origin
    // is put on the GUI's origin, wherever the bar's parent stands.
    // They are drawn in front of the give-item pop-up, which stands in front
    // of every close-up.
    if (dragWindow != nullptr) {
        const Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(dragWindow->parent);
        dragWindow->SetPosition(Vector2{-origin.x, -origin.y});
        dragWindow->SetLayer(kDragGuiLayer);
    }
    scene = std::make_unique<SceneTools::ScenePlayer>(sounds, kSceneFile, resources, panelWindow, texts, variables,
                                                      nullptr, nullptr, false);
    scene->Start();
    hoverWindow = scene->GetRootWindow();

    slideParent = RequireWindow(*scene, kSlideParentPath, L"Inventory: Cannot find layer 'slots_slide_parent'");
    scrollParent = RequireWindow(*scene, kScrollParentPath, L"Inventory: Cannot find layer 'slots_scroll_parent'");
    scrollClipper = RequireWindow(*scene, kScrollClipperPath, L"Inventory: Cannot find layer 'slots_scroll_clipper'");
    slotContainer = scrollParent;

    SceneTools::SceneLayer* lockLayer = FirstLayerNamed(*scene, "lock");
    // The cast gives null if the layer's control is something other than a check box, so a wrong
    // kind of layer is reported like a missing one.
    lock = lockLayer != nullptr && lockLayer->GetSprite()
               ? dynamic_cast<VelkorEngine::GUICheckBox*>(lockLayer->GetSprite()->GetControl())
               : nullptr;
    if (lock == nullptr)
        VelkorEngine::RaiseFatal(L"Inventory: Cannot find 'lock' layer ");

    if (SceneTools::SceneLayer* info = scene->FindLayer(kInfoPath); info != nullptr && info->GetElement() != nullptr) {
        if (const char* count = info->GetElement()->GetAttribute("slots_count"))
            slotsCount = uint32_t(std::strtoul(count, nullptr, 10));
        // The arrays start with the current values, so a pair that the description leaves out can
        // keep its default.
        float step[2] = {slotsStep.x, slotsStep.y};
        float size[2] = {slotSize.x, slotSize.y};
        GameTools::XMLNode<char>::ReadFloat2Attribute(info->GetElement(), "slots_position_step", step);
        GameTools::XMLNode<char>::ReadFloat2Attribute(info->GetElement(), "slot_size", size);
        slotsStep = Vector2{step[0], step[1]};
        slotSize = Vector2{size[0], size[1]};
    }
    slotStep = slotsStep.x;

    auto button = [this](const char* name, const wchar_t* message) {
        SceneTools::SceneLayer* layer = FirstLayerNamed(*scene, name);
        auto* found =
            layer != nullptr && layer->GetSprite() ? dynamic_cast<VelkorEngine::GUIButton*>(layer->GetSprite()->GetControl()) : nullptr;
        if (found == nullptr)
            VelkorEngine::RaiseFatal(message);
        return found;
    };
    scrollLeftButton = button("scroll_left_button", L"Inventory: Cannot find layer 'scroll_left_button'");
    scrollRightButton = button("scroll_right_button", L"Inventory: Cannot find layer 'scroll_right_button'");

    if (const VelkorEngine::Model* model = resources != nullptr ? resources->GetModel(kSlideModel) : nullptr) {
        // The model is cloned because its animation position is set by hand; a shared model would
        // move for its other users too. The animation does not play by itself: UpdateAutoHide()
        // puts it at the frame that fits the strip's slide fraction.
        slideModel = model->Clone();
        if (VelkorEngine::AnimationControl* animation = slideModel->GetAnimationControl()) {
            animation->speed = 10.0f;
            animation->playing = false;
            animation->position = 0.0f;
        }
    }

    // The pop-up is given the scene's pointer, so it is made after the scene and destroyed before
    // it.
    popUp = std::make_unique<GiveItemPopUpWindow>(scene.get(), texts);
    // Starts the pop-up variable as not shown, whatever an earlier place left in it.
    if (variables != nullptr)
        variables->SetVariable(kPopUpShownVariable, "");
}

Inventory::~Inventory()
{
    // These two point into slots and would dangle as soon as the slots are cleared.
    heldSlot = nullptr;
    hoveredSlot = nullptr;
    // Slots show the records' icons and live in the scene's windows: they
    // go before the records and the scene.
    slots.clear();
    items.clear();
    popUp.reset();
    scene.reset();
    slideModel.reset();
    notifier = nullptr;
    barNotifier.reset();
}

Vector2 Inventory::Pointer() const
{
    return GUIManager::instance != nullptr ? GUIManager::instance->GetCursorPosition() : Vector2{};
}

// The highest slot index that may stand at the left edge: 10 slots with 7 in view give 3, and 5
// slots give 0. The sizes are cast to signed first, since an unsigned 5 - 7 would wrap to a huge
// number.
int32_t Inventory::MaxFirstIndex() const
{
    return std::max(0, int32_t(slots.size()) - int32_t(slotsCount));
}

// The scroll offset is the x of the slots' parent window: 0 shows the start of the strip, and -2
// steps puts slot 2 at the left edge.
float Inventory::ScrollX() const
{
    return scrollParent->position.x;
}

void Inventory::SetScrollX(float x)
{
    scrollParent->SetPosition(Vector2{x, scrollParent->position.y});
}

// Answers -1 for a slot that is not in the bar. Null gives -1 as well, so the result of a failed
// search can be passed straight in.
int32_t Inventory::IndexOf(const InventorySlotBase* slot) const
{
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].get() == slot)
            return int32_t(i);
    return -1;
}

bool Inventory::IsMouseOver() const
{
    const SceneTools::SceneLayerContainer* layers = scene ? scene->GetLayerContainer() : nullptr;
    return layers != nullptr && layers->AnyHovered();
}

// Takes the name of an item or of one of its parts. The node found carries the whole item's name,
// so a further part finds the slot of the first one and only raises its count; a new slot is made
// for the first part alone.
QuestEngine::InventorySlotBase* Inventory::AddItem(const std::string& name)
{
    const GameTools::XMLNode<char>* node = FindItemNode(name);
    if (node == nullptr)
        VelkorEngine::RaiseFatal(L"Inventory: AddItem(): Cannot find item or part with name '" + ToWide(name) +
                                 L"' in inventory.xml!");
    if (InventorySlotBase* slot = FindSlotByItem(node->GetName())) {
        slot->item->AddPart();
        return slot;
    }
    // The slot keeps a plain pointer to the record. Records are held by unique_ptr, so their
    // addresses stay the same when the list grows.
    items.push_back(std::make_unique<InventoryItemManager>(resources, sounds, node, texts, variables, notifier));
    InventoryItemManager* entry = items.back().get();
    entry->AddPart();
    slots.push_back(std::make_unique<InventorySlot>(resources, slotSize, scrollParent));
    InventorySlotBase* slot = slots.back().get();
    slot->SetItem(entry);
    LayoutSlots(true);
    // Brings the last full page into view: with 9 items and 7 in view the target index is 2. With
    // fewer items the number is negative and ScrollTo() clamps it to 0.
    ScrollTo(int32_t(items.size()) - int32_t(slotsCount), false);
    return slot;
}

void Inventory::DeleteSlotAt(std::size_t index, bool withEntry)
{
    // The record's pointer is read first, because the slot that holds it is gone after the erase.
    // The held and hovered pointers are dropped before the slot dies, and the record goes last
    // since the slot shows its icon.
    InventoryItemManager* entry = slots[index]->item;
    if (heldSlot == slots[index].get())
        heldSlot = nullptr;
    if (hoveredSlot == slots[index].get())
        hoveredSlot = nullptr;
    slots.erase(slots.begin() + std::ptrdiff_t(index));
    if (!withEntry)
        return;
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->get() == entry) {
            items.erase(it);
            break;
        }
}

// Removes the first slot whose item has this name and lets the rest slide together. A name that is
// not in the bar changes nothing.
void Inventory::RemoveItem(const std::string& name)
{
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i]->item != nullptr && slots[i]->item->description->name == name) {
            DeleteSlotAt(i, true);
            LayoutSlots(false);
            return;
        }
}

void Inventory::LayoutSlots(bool immediate)
{
    if (!immediate)
        return; // the slot motion of later frames moves them to i * step
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (GUIWindow* window = slots[i]->window)
            window->SetPosition(Vector2{slotsStep.x * float(i), 0.0f});
}

// Moves the picture to the drag window and plays its ending there. The slot stays while the state
// is UsedUp; Update() deletes slot and record once the state has become Finished, so the ending is
// not cut off.
void Inventory::Consume(InventoryItemManager* entry)
{
    entry->picture->sprite->SetParentWindow(dragWindow);
    entry->picture->PlayUseAnimation();
    entry->picture->StartFade(false, 10.0f);
    entry->state = State::UsedUp;
}

void Inventory::Update(bool paused)
{
    const float dt = VelkorEngine::CurrentFrameTime();
    // Read before the paused exit below. The clock measures from its previous call, so skipping it
    // during a pause would add the whole pause to the first frame afterwards.
    const float unscaledDt = unscaledFrameTime ? unscaledFrameTime() : 0.0f;

    // 1-2: the panel slides on a curve between its place, where it stands
    // while shown (fraction 1), and 220 units below it, out of view and out
    // of the pointer's reach, while a dialog or a mini-game has the screen.
    // The place's first frame shows it where the place's state puts it,
    // whole; only what changes later slides.
    if (!panelSettled) {
        panelSettled = true;
        panelFraction = panelShown ? 1.0f : 0.0f;
    }
    // The fraction covers its range in half a second. Squaring the remaining part makes the panel
    // slow down as it arrives: at fraction 0.5 it is 55 units low, at 0.75 only 13.75.
    panelFraction = std::clamp(panelFraction + (panelShown ? 2.0f : -2.0f) * dt, 0.0f, 1.0f);
    if (panelWindow != nullptr) {
        const float away = 1.0f - panelFraction;
        panelWindow->SetPosition(Vector2{0.0f, -kPanelSlide * away * away});
        // Visibility follows active, not panelShown: a panel that slid away is merely out of view,
        // while an inactive bar is hidden where it stands.
        SetVisibleFlag(panelWindow, active);
    }
    scene->Update();
    SetEnabledFlag(slideParent, active);
    SetEnabledFlag(scrollParent, stripShown);

    // 3: slots of items that are done with.
    bool removed = false;
    // Runs from the end so that erasing a slot does not shift the ones still to be checked.
    for (std::size_t i = slots.size(); i-- > 0;)
        if (slots[i]->item != nullptr && slots[i]->item->state == State::Finished) {
            DeleteSlotAt(i, true);
            removed = true;
        }
    if (removed)
        LayoutSlots(false);

    // 4-5: what the slots hold this frame.
    hoveredSlot = nullptr;
    hoveredName.clear();
    flightsUnderWay = false;
    applying = false;
    heldSlot = nullptr;
    cursorName.clear();
    const Vector2 pointer = Pointer();
    bool wantStrip = false;
    for (const auto& slot : slots) {
        InventoryItemManager* entry = slot->item;
        if (entry != nullptr) {
            // An item being applied still counts as held, which keeps a second item from being
            // picked until it is done.
            if (entry->state == State::Held || entry->state == State::Applying ||
                entry->state == State::ApplyingThenFlyBack) {
                heldSlot = slot.get();
                cursorName = "finger";
            }
        }
        // Slots scrolled out of the clipper are cut off and cannot be hovered.
        if (slot->window != nullptr && slot->window->effectiveEnabled && slot->window->effectiveVisible &&
            slot->window->IsPointInside(pointer) && scrollClipper->IsPointInside(pointer)) {
            hoveredSlot = slot.get();
            hoveredName = entry != nullptr ? entry->description->displayName : std::wstring();
        }
        if (entry != nullptr) {
            // An item flying home low on the screen asks for the strip, so that its slot is in
            // view when it arrives. Flights of newly gained items do the same below.
            if ((entry->state == State::FlyBackAndSettling || entry->state == State::FlyingBack) &&
                entry->picture->GetPosition().y < kLowOnScreenY)
                wantStrip = true;
            for (const auto& flight : entry->flights)
                if (flight->picture && flight->picture->GetPosition().y < kLowOnScreenY)
                    wantStrip = true;
            if (!entry->flights.empty())
                flightsUnderWay = true;
            if (entry->state == State::Applying)
                applying = true;
            if (entry->description->interactive) {
                const std::string& item = entry->description->name;
                entry->icon->SetPlusOn(ReadInt(variables, "_interactive_counter_" + item) > 0);
                // A completed interactive item is used up here. While it is being applied the
                // variable is left set, so the request waits for a later frame instead of being
                // lost. A non-zero reading also proves that variables is not null, which the
                // SetVariable() call relies on.
                if (ReadInt(variables, "_interactive_complete_" + item) != 0 && entry->state != State::Applying &&
                    entry->state != State::ApplyingThenFlyBack) {
                    Consume(entry);
                    variables->SetVariable("_interactive_complete_" + item, "");
                }
            }
        }
        slot->Update(paused);
    }
    if (wantStrip && !stripShown) {
        stripShown = true;
        // The hide timer starts afresh, so the opened strip stays for the full delay even if the
        // pointer is far above it.
        hideTimer = 0.0f;
        hideDelay = kHideDelay;
    }

    // 7: the clicked interactive item lives for one frame.
    clickedInteractiveItem.clear();
    // A pause stops clicks, scrolling, the pop-up and the press tracking below. The panel's slide
    // and the slots' own updates have already run by now.
    if (paused) {
        UpdateArrows();
        return;
    }

    // 8: a click on a slot.
    const VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    if (hoveredSlot != nullptr && controls != nullptr && controls->IsPressed("MOUSE1")) {
        // Has to match the conditions of the branches below: a click is noted as taken only when
        // the bar acts on it. With an item in hand, a click on another slot is not taken.
        const bool takes = heldSlot != nullptr ? heldSlot == hoveredSlot
                                               : !applying && canPick && hoveredSlot->item != nullptr;
        if (takes)
            VelkorEngine::ClickReceivers::Note(hoveredSlot, "slot of the item bar");
        if (heldSlot != nullptr) {
            if (heldSlot == hoveredSlot)
                PutItem(heldSlot);
        } else if (!applying && canPick && hoveredSlot->item != nullptr) {
            const QuestEngine::InventoryItemInfo& info = *hoveredSlot->item->description;
            // An item with 1 of 2 parts gives a comment instead of being picked. A complete
            // interactive item is reported by name for one frame, and anything else goes onto the
            // pointer.
            if (hoveredSlot->item->collectedParts < info.partCount)
                pendingComment = texts != nullptr ? texts->GetText(kPartialComment) : std::wstring();
            else if (info.interactive)
                clickedInteractiveItem = info.name;
            else
                PickItem(hoveredSlot);
        }
    }

    // 9: an item may not stay held while the bar is inactive.
    if (heldSlot != nullptr && !active) {
        // This also catches an item in the middle of being applied, because heldSlot covers those
        // states. The item goes back to its slot at once, without a flight.
        heldSlot->item->picture->Hide();
        heldSlot->item->state = State::InSlot;
        heldSlot = nullptr;
    }

    // 10.
    UpdateCursor();
    UpdateAutoHide();
    UpdateScroll();
    UpdatePopUp();
    UpdateSlotMotion();
    // The press state is renewed after UpdateScroll() has used it, so a press reaches the
    // scrolling one frame later. Clearing the flag earlier would make UpdateScroll() miss the
    // press.
    pressedThisFrame = false;
    tapReleased = false;
    const bool down = controls != nullptr && controls->IsDown("MOUSE1");
    if (!heldSincePress) {
        if (down) {
            pressPosition = pointer;
            heldSincePress = true;
            pressedThisFrame = true;
            heldTime = 0.0f;
        }
    } else if (!down) {
        // A tap is a release within kTapTime that is still near the point of the press. The flag
        // stands until the next unpaused update.
        if (heldTime <= kTapTime && NearPress())
            tapReleased = true;
        heldSincePress = false;
    } else {
        // Counted in real time, so slowing the game does not turn a long press into a tap.
        heldTime += unscaledDt;
    }
    ProcessConsoleCommands();
    // The arrows as the strip stands after this frame's scrolling; the GUI
    // refresh shows their pictures in this frame.
    UpdateArrows();
}

void Inventory::UpdateArrows()
{
    // An arrow is lit while there is something to scroll to on its side.
    const float x = ScrollX();
    // The offset at which the last slot touches the right edge. With a clipper 700 wide, a step of
    // 100 and 10 slots it is -300: at offset -100 both arrows are lit, at -300 only the left one.
    // With 5 slots it is 200, so at offset 0 neither is lit.
    const float minX = scrollClipper->size.x - slotsStep.x * float(slots.size());
    SetEnabledFlag(scrollLeftButton, x < 0.0f);
    SetEnabledFlag(scrollRightButton, x > minX);
}

void Inventory::UpdateCursor()
{
    cursorVisible = true;
    if (heldSlot == nullptr) {
        const Vector2 pointer = Pointer();
        auto over = [&pointer](const GUIWindow* window) {
            return window != nullptr && window->effectiveVisible && window->IsPointInside(pointer);
        };
        if (over(scrollLeftButton) || over(scrollRightButton) || (canPick && hoveredSlot != nullptr))
            cursorName = "finger";
    } else if (heldSlot->item != nullptr && heldSlot->item->state == State::Held) {
        // The cursor hides only in the Held state, where the item's picture travels on the
        // pointer. While an item is being applied the cursor stays visible.
        cursorVisible = false;
    }
}

void Inventory::UpdateAutoHide()
{
    const float dt = VelkorEngine::CurrentFrameTime();
    // A checked lock opens the strip at once, without the slide, and keeps the timer at zero so
    // that unlocking starts a full delay.
    if (lock->checked) {
        stripShown = true;
        hideTimer = 0.0f;
        hideDelay = kHideDelay;
        slideFraction = 1.0f;
    } else if (autoHideAllowed) {
        const float y = Pointer().y;
        if (stripShown) {
            if (y > kHideAboveY) {
                hideTimer += dt;
                if (hideTimer > hideDelay) {
                    stripShown = false;
                    hideTimer = 0.0f;
                    hideDelay = kHideDelay;
                }
            } else {
                // Coming back down restarts the wait, so only an unbroken stay above the line
                // hides the strip.
                hideTimer = 0.0f;
            }
        } else if (y < kShowBelowY) {
            stripShown = true;
            hideTimer = 0.0f;
            hideDelay = kHideDelay;
        }
    }
    // The whole slide takes a third of a second in either direction.
    slideFraction = std::clamp(slideFraction + (stripShown ? 3.0f : -3.0f) * dt, 0.0f, 1.0f);
    if (slideModel) {
        // The fraction picks the animation frame: 0.5 of a 30-frame animation is frame 15. The
        // strip is then placed at the lower corner of the model's box, so the curve of the motion
        // comes from the model and not from this code.
        if (VelkorEngine::AnimationControl* animation = slideModel->GetAnimationControl())
            animation->position = slideFraction * float(animation->frameCount);
        slideModel->Update(false);
        const VelkorEngine::BoundingBox& box = slideModel->GetBoundingBox();
        slideParent->SetPosition(Vector2{box.worldMin.x, box.worldMin.y});
    }
    // The part counter of an item gathered in parts ("1/2") stands at the
    // top of its slot, which the hidden strip leaves in the lip at the
    // screen's edge, and the edge would cut it through: it fades out with
    // the strip and comes back with it.
    for (const auto& slot : slots) {
        const InventoryItemManager* entry = slot->item;
        if (entry != nullptr && entry->icon != nullptr && entry->icon->counterLabel != nullptr)
            entry->icon->counterLabel->SetAlpha(slideFraction);
    }
}

// Compares the pointer with where the current press began, so a pointer that has wandered off no
// longer counts as pressing an arrow or tapping.
bool Inventory::NearPress() const
{
    const Vector2 pointer = Pointer();
    return std::hypot(pointer.x - pressPosition.x, pointer.y - pressPosition.y) < kTapDistance;
}

// Asks for an enabled button, unlike the cursor test in UpdateCursor(). An arrow switched off at
// the end of the strip therefore cannot start a scroll.
bool Inventory::ButtonUnderPointer(const GUIWindow* button) const
{
    return button != nullptr && button->effectiveEnabled && button->effectiveVisible &&
           button->IsPointInside(Pointer());
}

// Scrolling has three states. Idle waits for an arrow, ScrollButton moves at a fixed speed to the
// target and beyond it while the arrow is held, and ScrollSettle then aligns the strip with a
// slot.
void Inventory::UpdateScroll()
{
    const float dt = VelkorEngine::CurrentFrameTime();
    const float n = float(slots.size());
    const float contentWidth = slotsStep.x * n;
    const float clipWidth = scrollClipper->size.x;
    const bool overflows = clipWidth < contentWidth;
    const float minX = clipWidth - contentWidth;
    float x = ScrollX();
    // The division drops the fraction, so a slot partly cut off at the left still counts as first:
    // offset -250 with a step of 100 gives 2. A zero step would divide by zero and is answered
    // with 0.
    firstVisible = slotsStep.x != 0.0f ? int32_t(x / -slotsStep.x) : 0;
    UpdateArrows();

    const bool buttonHold = heldSincePress && NearPress() &&
                            (ButtonUnderPointer(scrollLeftButton) || ButtonUnderPointer(scrollRightButton));
    switch (scrollState) {
    case ScrollIdle:
        if (heldSincePress && !IsDragging() && NearPress() && ButtonUnderPointer(scrollLeftButton)) {
            ScrollLeft();
        } else if (heldSincePress && !IsDragging() && NearPress() && ButtonUnderPointer(scrollRightButton)) {
            // After items are removed the strip may stand too far left. Going from 10 slots to 8
            // moves the limit from -300 to -100 (clipper 700, step 100), and the strip drifts
            // right until it reaches it.
            ScrollRight();
        } else if (overflows && x < minX) {
            SetScrollX(std::min(minX, x + kScrollSpeed * dt));
        }
        break;
    case ScrollButton: {
        // A new press during a scroll shifts the target by one slot instead of a page. It needs
        // the fresh press, as a held button would otherwise shift it each frame.
        if (pressedThisFrame && ButtonUnderPointer(scrollLeftButton)) {
            ScrollLeft();
            break;
        }
        if (pressedThisFrame && ButtonUnderPointer(scrollRightButton)) {
            ScrollRight();
            break;
        }
        const bool beforeTarget = scrollDirection > 0.0f ? x < scrollTargetX : x > scrollTargetX;
        if (beforeTarget || buttonHold) {
            SetScrollX(x + scrollDirection * kScrollSpeed * dt);
            break;
        }
        // Rounds to the nearest slot: offset -260 with a step of 100 gives floor(-2.1) = -3, so
        // -300. The limits come afterwards, since the right end need not be a whole number of
        // steps: a clipper 650 wide with 10 slots stops at -350.
        float snap = std::floor(x / slotsStep.x + 0.5f) * slotsStep.x;
        if (snap > 0.0f || !overflows)
            snap = 0.0f;
        else if (snap < minX)
            snap = minX;
        snapTargetX = snap;
        // If the strip already stands on the snap point the direction is -1, and the first
        // settling frame finds the point reached and ends there.
        scrollDirection = snap > x ? 1.0f : -1.0f;
        scrollState = ScrollSettle;
        break;
    }
    case ScrollSettle: {
        const float next = x + scrollDirection * kScrollSpeed * dt;
        const bool passes = scrollDirection > 0.0f ? next >= snapTargetX : next <= snapTargetX;
        // A frame that would overshoot lands exactly on the target, so long frames cannot make the
        // strip swing back and forth.
        if (passes) {
            SetScrollX(snapTargetX);
            scrollState = ScrollIdle;
        } else {
            SetScrollX(next);
        }
        break;
    }
    default:
        break;
    }
}

// The first press goes back a whole page, and further presses during the scroll go back one slot
// more. From first slot 8 with 7 in view the target is 1, then 0. The direction is positive
// because the strip itself moves right.
void Inventory::ScrollLeft()
{
    targetIndex = scrollState == ScrollButton ? targetIndex - 1 : firstVisible - int32_t(slotsCount);
    targetIndex = std::clamp(targetIndex, 0, MaxFirstIndex());
    scrollTargetX = -slotsStep.x * float(targetIndex);
    scrollDirection = 1.0f;
    scrollState = ScrollButton;
}

// Mirrors ScrollLeft(): with 12 slots and 7 in view, a press at the start aims at 7 and is clamped
// to 5, the last full page.
void Inventory::ScrollRight()
{
    targetIndex = scrollState == ScrollButton ? targetIndex + 1 : firstVisible + int32_t(slotsCount);
    targetIndex = std::clamp(targetIndex, 0, MaxFirstIndex());
    scrollTargetX = -slotsStep.x * float(targetIndex);
    scrollDirection = -1.0f;
    scrollState = ScrollButton;
}

void Inventory::ScrollTo(int32_t index, bool immediate)
{
    const int32_t clamped = std::clamp(index, 0, MaxFirstIndex());
    // The strip glides only when there are more slots than fit; otherwise it jumps to its place
    // below. A target that is already first changes nothing, not even a scroll under way.
    if (!immediate && int32_t(slotsCount) < int32_t(slots.size())) {
        if (clamped == firstVisible)
            return;
        scrollDirection = clamped > firstVisible ? -1.0f : 1.0f;
        targetIndex = clamped;
        scrollTargetX = -slotsStep.x * float(clamped);
        scrollState = ScrollButton;
        return;
    }
    targetIndex = clamped;
    SetScrollX(-slotsStep.x * float(clamped));
    scrollState = ScrollIdle;
}

void Inventory::UpdatePopUp()
{
    popUp->Update();
    if (popUp->IsCloseRequested()) {
        popUp->Show(false);
        if (variables != nullptr)
            variables->SetVariable(kPopUpShownVariable, "");
        // Gives back what ShowGiveItemPopUp() took: the strip may hide and open with the pointer
        // again.
        autoHideAllowed = true;
        flightsUnderWay = false;
        PlaySound(kPopUpFlySound);
    }
    // Emptied each frame after it has been read, so one request closes the pop-up once and an old
    // one cannot close the next pop-up.
    if (popUp->closeRequested != nullptr)
        popUp->closeRequested->clear();
}

// Closes the gaps left by removed items. When slot 2 goes, the slot at 300 becomes number 2 and
// glides to 200 (step 100), no faster than kScrollSpeed.
void Inventory::UpdateSlotMotion()
{
    const float step = kScrollSpeed * VelkorEngine::CurrentFrameTime();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        GUIWindow* window = slots[i]->window;
        if (window == nullptr)
            continue;
        const Vector2 target{slotsStep.x * float(i), 0.0f};
        if (std::fabs(window->position.x - target.x) < 0.0001f && std::fabs(window->position.y - target.y) < 0.0001f)
            continue;
        const float distance = target.x - window->position.x;
        if (std::fabs(distance) <= step) {
            window->SetPosition(target);
            VelkorEngine::LogMessageW(L"SET", VelkorEngine::MessageNormal);
        } else {
            window->SetPosition(Vector2{window->position.x + (distance > 0.0f ? step : -step), window->position.y});
        }
    }
}

void Inventory::ShowGiveItemPopUp()
{
    hideTimer = 0.0f;
    hideDelay = kHideDelay;
    // Closes the strip and blocks auto-hiding until UpdatePopUp() sees the pop-up closed. A
    // checked lock, or a flight low on the screen, still opens the strip.
    stripShown = false;
    autoHideAllowed = false;
    PlaySound(kShowPopUpSound);
    popUp->Show(true);
    if (variables != nullptr)
        variables->SetVariable(kPopUpShownVariable, "1");
}

void Inventory::AddItemWithFlight(const std::string& name)
{
    // The slot has to exist before the flight starts, as the flight needs its position. AddItem()
    // may also have begun a scroll, which GetSlotPosition() takes into account.
    InventorySlotBase* slot = AddItem(name);
    slot->item->AddFlight(dragWindow, GetSlotPosition(slot), name, popUp.get());
    popUp->SetItem(slot->item->description.get());
    // Set at once because Update() finds the new flight only in the next frame.
    flightsUnderWay = true;
}

void Inventory::ApplyHeldItem(bool atTarget, bool animated)
{
    if (heldSlot == nullptr || heldSlot->item == nullptr)
        return;
    // Cleared before the action starts, so that the end of an earlier application is not taken for
    // the end of this one.
    if (applyComplete != nullptr)
        applyComplete->clear();
    InventoryItemManager* entry = heldSlot->item;
    // An item at its last use is consumed whatever atTarget and animated say, and has no slot to
    // return to. The other two ways pass applyComplete on to the record.
    if (entry->description->usedUp)
        Consume(entry);
    else if (atTarget)
        entry->StartApplyAt(animated, applyComplete, GetSlotPosition(heldSlot), dragWindow);
    else
        entry->StartApply(dragWindow, applyComplete, animated);
}

// The flight ends where the slot will stand once scrolling stops. The held slot is not cleared
// here; the next Update() derives it from the item's new state.
void Inventory::ReturnHeldItem()
{
    if (heldSlot != nullptr && heldSlot->item != nullptr)
        heldSlot->item->FlyBack(GetSlotPosition(heldSlot), dragWindow);
}

void Inventory::ReturnHeldItemAndSettle()
{
    if (heldSlot != nullptr && heldSlot->item != nullptr)
        heldSlot->item->FlyBackAndSettle(GetSlotPosition(heldSlot), dragWindow);
}

Vector2 Inventory::GetSlotPosition(const InventorySlotBase* slot) const
{
    if (slot == nullptr || slot->window == nullptr)
        return Vector2{};
    Vector2 point = AbsolutePosition(slot->window);
    // During a scroll the answer is where the slot is heading, not where it is. With the strip at
    // -100 on its way to -300, a slot now at x 500 is reported at 300, so a flying item and its
    // slot meet.
    if (scrollState != ScrollIdle) {
        const float contentWidth = slotsStep.x * float(slots.size());
        const float minX = std::min(0.0f, scrollClipper->size.x - contentWidth);
        const float target = std::clamp(scrollState == ScrollButton ? scrollTargetX : snapTargetX, minX, 0.0f);
        point.x += target - ScrollX();
    }
    return point;
}

// An item that is not in the bar gives the point (0, 0), which looks like a real position to the
// caller.
Vector2 Inventory::GetItemSlotCentre(const std::string& itemName) const
{
    const InventorySlotBase* slot = FindSlotByItem(itemName);
    if (slot == nullptr)
        return Vector2{};
    const Vector2 point = GetSlotPosition(slot);
    return Vector2{point.x + slotSize.x / 2.0f, point.y + slotSize.y / 2.0f};
}

// The item need not end up first: for slot 9 of 10 with 7 in view, ScrollTo() clamps the index to
// 3. An unknown item is ignored.
void Inventory::ScrollToItem(const std::string& itemName)
{
    const int32_t index = IndexOf(FindSlotByItem(itemName));
    if (index >= 0)
        ScrollTo(index, false);
}

void Inventory::SaveItems(QuestEngine::InventoryRecord& record) const
{
    record.items.clear();
    record.items.reserve(slots.size());
    for (const auto& slot : slots) {
        const InventoryItemManager* entry = slot->item;
        // Items at the end of their use are left out even while their slot is still there, so
        // loading a game does not bring them back.
        if (entry == nullptr || entry->description->usedUp || entry->state == State::UsedUp ||
            entry->state == State::Finished)
            continue;
        QuestEngine::InventoryItemRecord item;
        item.name = entry->description->name;
        entry->description->GetUnusedDropZones(item.unusedDropZones);
        item.collectedParts = uint32_t(std::max(0, entry->collectedParts));
        record.items.push_back(std::move(item));
    }
    record.position = uint32_t(std::max(0, firstVisible));
    record.flag = lock->checked;
}

// Rebuilds the bar from a record through AddItem(), then overwrites what AddItem() set for a newly
// found item: the part count, the state and the scrolling it started.
void Inventory::RestoreItems(const QuestEngine::InventoryRecord& record)
{
    heldSlot = nullptr;
    hoveredSlot = nullptr;
    slots.clear();
    items.clear();
    for (const QuestEngine::InventoryItemRecord& saved : record.items) {
        const GameTools::XMLNode<char>* node = FindItemNode(saved.name);
        // Only whole items are saved: a part name or an unknown name is
        // content that changed since the save.
        if (node == nullptr || saved.name != node->GetName()) {
            VelkorEngine::LogMessageW(L"Inventory: RestoreItems(): skipping saved item '" + ToWide(saved.name) +
                                          L"', which inventory.xml does not have",
                                      VelkorEngine::MessageWarning);
            continue;
        }
        InventorySlotBase* slot = AddItem(saved.name);
        InventoryItemManager* entry = slot->item;
        entry->description->RestoreUnusedDropZones(saved.unusedDropZones);
        // A count beyond the item's parts cannot come from this game.
        entry->collectedParts =
            int32_t(std::min<uint64_t>(saved.collectedParts, uint64_t(std::max(1, entry->description->partCount))));
        entry->icon->SetPartsCount(variables, entry->collectedParts);
        if (entry->description->interactive)
            entry->icon->UpdateIcon(entry->collectedParts, variables);
        entry->picture->Hide();
        entry->state = State::InSlot;
    }
    // Capped before the conversion, so a huge saved number cannot turn negative.
    firstVisible = int32_t(std::min<uint32_t>(record.position, uint32_t(INT32_MAX)));
    LayoutSlots(true);
    // Clamped to the slots really restored, as some may have been skipped: saved position 5 with 8
    // slots and 7 in view becomes 1.
    targetIndex = std::clamp(firstVisible, 0, MaxFirstIndex());
    SetScrollX(-slotsStep.x * float(targetIndex));
    // Stops the scroll that AddItem() may have started, which would otherwise carry the strip away
    // from the restored place.
    scrollState = ScrollIdle;
    lock->checked = record.flag;
}

} // namespace TheGame
