/*
 * Drives one inventory item from the arrival of its parts through carrying, use and the return to
 * its slot. Public calls start a motion, fade or animation on the picture and set the state;
 * Update then polls the picture each frame and moves the state on when that step has ended. Each
 * arriving part has its own InventoryFlyController, which waits for the pop-up to close, flies to
 * the target with a particle trail and reports its landing. The flights reach the manager through
 * a shared cell that the manager's destructor sets to null.
 */
#include "quest_engine/inventory/InventoryItemManager.h"

#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/models/Model.h"
#include "engine/models/SpriteGroup.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "game_tools/resources/DataKeeper.h"
#include "quest_engine/inventory/InventoryBase.h"
#include "quest_engine/inventory/InventoryItem.h"
#include "quest_engine/inventory/InventoryItemInfo.h"

namespace QuestEngine {

using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

namespace {

// The trail follows positions of the GUI picture, so the GUI camera is preferred. The default
// camera is the fallback, and the result is null when there is neither.
VelkorEngine::Camera* TrailCamera()
{
    if (VelkorEngine::GUIManager::instance && VelkorEngine::GUIManager::instance->GetCamera())
        return VelkorEngine::GUIManager::instance->GetCamera();
    return VelkorEngine::CameraManager::instance ? VelkorEngine::CameraManager::instance->GetDefaultCamera()
                                                 : nullptr;
}

} // namespace

// ---- InventoryFlyController -------------------------------------------------------------

InventoryFlyController::InventoryFlyController(const std::string& partName, InventoryItemManagerCell managerCell,
                                               const InventoryItemInfo* description,
                                               const GameTools::DataKeeper* resources)
    : picture(std::make_unique<InventoryItem>(partName, resources, description)),
      managerCell(std::move(managerCell))
{
    // The trail is optional: without the particle manager or the resources the flight still runs,
    // and later code tests `trail` before using it.
    VelkorEngine::ParticleSystemManager* systems = VelkorEngine::ParticleSystemManager::instance;
    if (!systems || !resources)
        return;
    trail = systems->CreateParticleSystem(resources->GetParticleSystem(kTrailResource));
    if (VelkorEngine::SpriteGroup* group = trail ? trail->GetSpriteGroup() : nullptr) {
        group->SetCamera(TrailCamera());
        if (VelkorEngine::Model* model = group->GetModel()) {
            model->SetFlags(VelkorEngine::ModelFixedDepth);
            model->ClearFlags(VelkorEngine::ModelShown);
        }
    }
}

// The particle manager created the trail, so it is also the one to destroy it, provided it still
// exists at this point.
InventoryFlyController::~InventoryFlyController()
{
    picture.reset();
    if (trail && VelkorEngine::ParticleSystemManager::instance)
        VelkorEngine::ParticleSystemManager::instance->DestroyParticleSystem(trail);
}

void InventoryFlyController::StartFromPopUp(Vector2 targetPoint, GiveItemPopUpWindowBase* popUpWindow,
                                            GUIWindow* flyWindow)
{
    popUp = popUpWindow;
    target = targetPoint;
    window = flyWindow;
    picture->SetAlpha(0.0f);
    picture->StartFade(true, 10.0f);
    picture->Show();
    subPhase = 0;
    if (!popUp) {
        // Nothing to wait in: the flight leaves from the fixed start at once.
        from = kStartWithoutPopUp;
        Launch(from);
        return;
    }
    from = popUp->GetItemPlacePosition();
    popUp->AttachItemSprite(picture.get());
}

// Needs `target` and `window` already set. Moving to sub-phase 1 makes Update follow the flight
// instead of waiting for the pop-up.
void InventoryFlyController::Launch(Vector2 start)
{
    picture->SetPosition(start);
    picture->StartFlight(window, start, target, kFlightBend);
    subPhase = 1;
    // The trail waits hidden and idle while the item rests in the pop-up; it
    // shows and emits from the moment the item leaves, just in front of the
    // flying picture, until it lands.
    if (trail) {
        // The emitter is moved before the trail starts, so that the first particles appear at the
        // start of the flight.
        trail->SetEmitterPosition(VelkorEngine::Vector3{start.x, start.y, 0.0f});
        VelkorEngine::Model* model = trail->GetSpriteGroup() ? trail->GetSpriteGroup()->GetModel() : nullptr;
        const GUIWindow* pictureWindow = picture->GetWindow();
        if (model && pictureWindow)
            model->SetDepth(pictureWindow->depth - kTrailDepthOffset);
        trail->SetShown(true);
        trail->Start(true);
    }
}

// Sub-phase 0 waits for the pop-up, sub-phase 1 follows the flight. The picture is updated last,
// so a landing that happens in this call is noticed in the next one.
void InventoryFlyController::Update()
{
    if (subPhase == 0) {
        if (popUp && popUp->IsCloseRequested()) {
            // The item place is relative to the pop-up: a window at (300, 200) with its place at
            // (50, 80) launches from (350, 280). The pop-up is read here each frame and must live
            // until the launch.
            const Vector2 place = popUp->GetPosition();
            const Vector2 item = popUp->GetItemPlacePosition();
            Launch(Vector2{place.x + item.x, place.y + item.y});
        }
    } else if (subPhase == 1 && !finished) {
        const Vector2 position = picture->GetPosition();
        if (trail)
            trail->SetEmitterPosition(VelkorEngine::Vector3{position.x, position.y, 0.0f});
        if (picture->motion != InventoryItem::Flying) {
            if (trail)
                trail->Stop();
            // The cell holds null once the manager is being destroyed, and then nobody is
            // notified. Otherwise the notifier is called from inside the manager's loop over its
            // flights, with this flight still in the list.
            InventoryItemManager* manager = managerCell ? *managerCell : nullptr;
            if (manager && manager->notifier)
                manager->notifier->OnItemArrived(manager);
            finished = true;
        }
    }
    picture->Update();
}

// ---- InventoryItemManager ---------------------------------------------------------------

InventoryItemManager::InventoryItemManager(const GameTools::DataKeeper* resources, GameTools::SoundLibrary* sounds,
                                           const GameTools::XMLNode<char>* itemElement,
                                           const GUITools::GUITextTool* texts,
                                           SceneTools::SceneVariableManager* variables, InventoryNotifierBase* notifier)
    : description(std::make_unique<InventoryItemInfo>(texts, itemElement)),
      selfCell(std::make_shared<InventoryItemManager*>(this)), notifier(notifier), resources(resources),
      sounds(sounds), variables(variables)
{
    // The icon and the picture keep plain pointers to the description, so it has to exist before
    // them and outlive them. The empty part name selects the picture of the whole item.
    icon = std::make_unique<InventoryItemIcon>(resources, description.get());
    picture = std::make_unique<InventoryItem>(std::string(), resources, description.get());
    // The entry's own picture stands in no window until it is carried or
    // flies; while its parts arrive it would fade in at the GUI's corner.
    picture->Hide();
}

// The cell is cleared before anything else, so a holder of a copy finds null instead of a manager
// that is being taken apart.
InventoryItemManager::~InventoryItemManager()
{
    // Flights and pictures refer to the description: they go first.
    *selfCell = nullptr;
    flights.clear();
    picture.reset();
    icon.reset();
    description.reset();
}

// The count stops at partCount: with three parts it goes 1, 2, 3 and a fourth call leaves it at 3.
// A single-part item goes from 0 to 1 and stays there.
void InventoryItemManager::AddPart()
{
    if (description->partCount != 1) {
        if (collectedParts < description->partCount)
            ++collectedParts;
    } else if (collectedParts == 0) {
        collectedParts = 1;
    }
    icon->SetPartsCount(variables, collectedParts);
}

// Several flights may be under way together. Each gets its own copy of the cell and is removed by
// Update once it has finished; the item's state is not changed here.
void InventoryItemManager::AddFlight(GUIWindow* flyWindow, Vector2 target, const std::string& partName,
                                     GiveItemPopUpWindowBase* popUp)
{
    auto flight = std::make_unique<InventoryFlyController>(partName, selfCell, description.get(), resources);
    flight->StartFromPopUp(target, popUp, flyWindow);
    flights.push_back(std::move(flight));
}

// Leaves from wherever the picture is now. The state is left to the callers, since it decides what
// Update does after the landing.
void InventoryItemManager::StartFlyBack(Vector2 slotPoint, GUIWindow* flyWindow)
{
    window = flyWindow;
    flyFrom = picture->GetPosition();
    flyTarget = slotPoint;
    picture->StartFlight(window, flyFrom, flyTarget, GUIScreenCentre());
}

void InventoryItemManager::FlyBack(Vector2 slotPoint, GUIWindow* flyWindow)
{
    StartFlyBack(slotPoint, flyWindow);
    state = FlyingBack;
}

// Unlike FlyBack, the picture is not hidden on landing: sub-phase 1 waits for the flight,
// sub-phase 2 for a fade-out.
void InventoryItemManager::FlyBackAndSettle(Vector2 slotPoint, GUIWindow* flyWindow)
{
    StartFlyBack(slotPoint, flyWindow);
    settleSubPhase = 1;
    state = FlyBackAndSettling;
}

// Ends with the item held at the pointer again. The string behind applyCompleteValue belongs to
// the caller and must stay valid until ApplyFinished has cleared it.
void InventoryItemManager::StartApply(GUIWindow* applyWindow, std::string* applyCompleteValue, bool isAnimated)
{
    window = applyWindow;
    applyComplete = applyCompleteValue;
    animated = isAnimated;
    if (animated) {
        picture->PlayUseAnimation();
        picture->StartFade(false, 10.0f);
        // Starts the three steps of ApplyFinished over, as an earlier animated use leaves the
        // sub-phase at 2.
        applySubPhase = 0;
    } else {
        picture->PlayApplyAnimation();
    }
    state = Applying;
}

void InventoryItemManager::StartApplyAt(bool isAnimated, std::string* applyCompleteValue, Vector2 slotPoint,
                                        GUIWindow* applyWindow)
{
    window = applyWindow;
    applyComplete = applyCompleteValue;
    animated = isAnimated;
    // The return flight starts only after the application has ended, but it leaves from the
    // position recorded here.
    flyFrom = picture->GetPosition();
    flyTarget = slotPoint;
    if (animated) {
        picture->PlayUseAnimation();
        picture->StartFade(false, 10.0f);
        applySubPhase = 0;
    } else {
        picture->PlayApplyAnimation();
    }
    flyBackStarted = false;
    state = ApplyingThenFlyBack;
}

void InventoryItemManager::PlaceInSlot()
{
    picture->Hide();
    state = InSlot;
}

// Polled once per frame. A plain application ends with its animation. An animated one waits for
// the use animation, then for non-empty text in applyComplete, then for the return animation,
// taking at most one step per call. It therefore needs a non-null applyComplete.
bool InventoryItemManager::ApplyFinished()
{
    if (!animated)
        return picture->phase != InventoryItem::ApplyPhase;
    if (applySubPhase == 0) {
        if (picture->phase != InventoryItem::UsePhase)
            applySubPhase = 1;
    } else if (applySubPhase == 1) {
        if (applyComplete && !applyComplete->empty()) {
            picture->StartFade(true, 5.0f);
            picture->PlayReturnAnimation();
            // Clearing the text consumes the signal, so that a later application waiting on the
            // same string does not end at once.
            applyComplete->clear();
            applyComplete = nullptr;
            applySubPhase = 2;
        }
    } else if (picture->phase != InventoryItem::ReturnPhase) {
        animated = false;
        return true;
    }
    return false;
}

// The state is handled before the picture is updated, so the end of a flight or animation takes
// effect one frame later. States without a case wait for another method to change them.
void InventoryItemManager::Update()
{
    switch (state) {
    case PartsArriving:
        // Finished flights are erased at the end of Update, so this sees the empty list in the
        // frame after the last landing.
        if (flights.empty()) {
            picture->Hide();
            state = InSlot;
        }
        break;
    case Applying:
        if (ApplyFinished()) {
            picture->AttachToPointer(window, 0.0f, 0.0f);
            // The fade continues from the current alpha, so after an animated use it speeds up the
            // slower fade-in, at 5 per second, begun by ApplyFinished.
            picture->StartFade(true, 10.0f);
            animated = false;
            state = Held;
        }
        break;
    case ApplyingThenFlyBack:
        if (!flyBackStarted) {
            if (ApplyFinished()) {
                picture->StartFlight(window, flyFrom, flyTarget, GUIScreenCentre());
                flyBackStarted = true;
            }
        } else if (picture->motion != InventoryItem::Flying) {
            picture->Hide();
            state = InSlot;
        }
        break;
    case UsedUp:
        // The picture stays visible until its use animation has ended. Update does not leave
        // Finished again.
        if (picture->phase != InventoryItem::UsePhase) {
            picture->Hide();
            state = Finished;
        }
        break;
    case FlyBackAndSettling:
        if (settleSubPhase == 1) {
            if (picture->motion != InventoryItem::Flying) {
                picture->StartFade(false, 10.0f);
                settleSubPhase = 2;
            }
        } else if (!picture->fadeInProgress) {
            picture->Hide();
            state = InSlot;
        }
        break;
    case FlyingBack:
        if (picture->motion != InventoryItem::Flying) {
            picture->Hide();
            state = InSlot;
        }
        break;
    default:
        break;
    }

    picture->Update();
    // Comes after the switch, so the flag matches this frame's state, and before the icon's
    // update, which fades toward that flag.
    UpdateIconShown();
    icon->Update();

    for (auto it = flights.begin(); it != flights.end();) {
        (*it)->Update();
        if (!(*it)->finished) {
            ++it;
            continue;
        }
        // Taken before the erase, while this flight still counts. If two remaining flights finish
        // in the same frame, the first sees a size of 2 and the second 1, so the counter is
        // refreshed once.
        const bool last = flights.size() == 1;
        it = flights.erase(it);
        if (last) {
            icon->SetPartsCount(variables, collectedParts);
            if (description->interactive)
                icon->UpdateIcon(collectedParts, variables);
        }
    }
}

// A first part keeps the icon hidden until the item is in its slot. From the second part on, the
// icon also shows during flights: two parts with one flight show it, two parts held with no flight
// hide it.
void InventoryItemManager::UpdateIconShown()
{
    if (collectedParts == 1)
        icon->show = state == InSlot;
    else if (collectedParts >= 2)
        icon->show = !flights.empty() || state == InSlot;
    else
        icon->show = false;
}

} // namespace QuestEngine
