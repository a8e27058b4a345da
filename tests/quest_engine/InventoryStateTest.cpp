// The inventory's item records frame by frame over a 30-frame picture model,
// the icon choice by count, the flights into the bar and back, the base
// inventory's operations, and a whole use of an item in a headless scene
// whose inventory is saved and loaded again.
#include "quest_engine/inventory/DropZone.h"
#include "quest_engine/inventory/InventoryBase.h"
#include "quest_engine/inventory/InventoryItem.h"
#include "quest_engine/inventory/InventoryItemInfo.h"
#include "quest_engine/inventory/InventoryItemManager.h"
#include "quest_engine/inventory/InventoryRecord.h"

#include "engine/animation/AnimationControl.h"
#include "engine/config/Config.h"
#include "engine/console/Console.h"
#include "engine/shaders/Shader.h"
#include "engine/core/Errors.h"
#include "engine/core/Published.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/models/Model.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/core/Helpers.h"
#include "engine/xml/XMLParser.h"
#include "support/PublishedValue.h"
#include "tools/models/ModelWriter.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneScriptManager.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace QuestEngine;
using VelkorEngine::Vector2;
using State = InventoryItemManager::State;

namespace {

constexpr float kStep = 0.05f;

// The inventory description of the tests: a key with two drop zones (one
// animated), a three-part amulet with icons by count, an interactive lamp.
const char* const kInventoryXml =
    "<inventory>"
    "<key shader='inv/key'><drop_zones><chest/><door animated_application='1'/></drop_zones></key>"
    "<amulet shader='inv/amulet'><parts><left shader='inv/left'/><middle shader='inv/middle'/>"
    "<right shader='inv/right'/></parts>"
    "<icon><i count='1' shader='inv/amulet_1'/><i count='2' shader='inv/amulet_2'/>"
    "<i count='3' shader='inv/amulet_3'/></icon></amulet>"
    "<lamp shader='inv/lamp' interactive='1'/>"
    "</inventory>";

// A pop-up at a fixed place that closes when told.
class TestPopUp : public GiveItemPopUpWindowBase {
public:
    void Update() override {}
    void Show(bool open) override { shown = open; }
    void SetEnabled(bool on) override { enabled = on; }
    bool IsEnabled() const override { return enabled; }
    Vector2 GetPosition() const override { return position; }
    Vector2 GetItemPlacePosition() const override { return place; }
    VelkorEngine::GUIWindow* GetItemPlaceWindow() const override { return nullptr; }
    void AttachItemSprite(InventoryItem* picture) override
    {
        ++attached;
        picture->SetPosition(place);
    }
    bool IsCloseRequested() const override { return closeRequested; }

    bool shown = false;
    bool enabled = true;
    bool closeRequested = false;
    int attached = 0;
    Vector2 position;
    Vector2 place{300, 540};
};

class CountingNotifier : public InventoryNotifierBase {
public:
    void OnItemArrived(InventoryItemManager* item) override { arrivals.push_back(item); }
    std::vector<InventoryItemManager*> arrivals;
};

class RecordingHints : public InventoryHintSink {
public:
    void OnItemCollected(const std::string& name) override { collected.push_back(name); }
    std::vector<std::string> collected;
};

// A slot as the game makes it: an empty window under the slot container.
class TestSlot : public InventorySlotBase {
public:
    explicit TestSlot(VelkorEngine::GUIWindow* container)
    {
        window = VelkorEngine::GUIManager::instance->CreateEmptyWindow(container);
        window->SetSize(Vector2{64, 64});
    }
    void SetItem(InventoryItemManager* manager) override
    {
        InventorySlotBase::SetItem(manager);
        manager->icon->slot = this;
    }
};

// The game's side of the inventory, as far as the tests need it: adding
// items and parts, removing them, and saving and restoring the contents.
class TestInventory : public InventoryBase {
public:
    using InventoryBase::InventoryBase;

    InventorySlotBase* AddItem(const std::string& name) override
    {
        const GameTools::XMLNode<char>* node = FindItemNode(name);
        if (!node)
            VelkorEngine::RaiseFatal(L"Inventory: AddItem(): Cannot find item or part with name '" +
                                     VelkorEngine::ToWide(name) + L"' in inventory.xml!");
        if (InventorySlotBase* slot = FindSlotByItem(node->GetName())) {
            slot->item->AddPart();
            return slot;
        }
        items.push_back(std::make_unique<InventoryItemManager>(resources, sounds, node, texts, variables, notifier));
        InventoryItemManager* manager = items.back().get();
        manager->AddPart();
        slots.push_back(std::make_unique<TestSlot>(slotContainer));
        slots.back()->SetItem(manager);
        ArrangeItems();
        return slots.back().get();
    }
    void RemoveItem(const std::string& name) override
    {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i]->item->description->name != name)
                continue;
            InventoryItemManager* manager = slots[i]->item;
            slots.erase(slots.begin() + std::ptrdiff_t(i));
            for (auto it = items.begin(); it != items.end(); ++it)
                if (it->get() == manager) {
                    items.erase(it);
                    break;
                }
            ArrangeItems();
            return;
        }
    }
    void Update()
    {
        for (auto& slot : slots)
            slot->Update(false);
        ProcessConsoleCommands();
    }
    InventoryRecord Save() const
    {
        InventoryRecord record;
        for (const auto& slot : slots) {
            const InventoryItemManager& item = *slot->item;
            if (item.description->usedUp)
                continue;
            InventoryItemRecord entry{item.description->name, {}, uint32_t(item.collectedParts)};
            item.description->GetUnusedDropZones(entry.unusedDropZones);
            record.items.push_back(entry);
        }
        return record;
    }
    void Restore(const InventoryRecord& record)
    {
        heldSlot = nullptr;
        slots.clear();
        items.clear();
        for (const InventoryItemRecord& entry : record.items) {
            InventorySlotBase* slot = AddItem(entry.name);
            slot->item->description->RestoreUnusedDropZones(entry.unusedDropZones);
            slot->item->collectedParts = int32_t(entry.collectedParts);
            slot->item->icon->SetPartsCount(variables, slot->item->collectedParts);
            slot->item->PlaceInSlot();
        }
    }
};

std::unique_ptr<XMLNodeA> Parse(const std::string& xml)
{
    std::unique_ptr<XMLNodeA> root;
    GameTools::XMLParser parser;
    parser.ParseBuffer(xml.data(), xml.size(), L"inventory.xml", root);
    return root;
}

struct QuestInventoryState : ::testing::Test {
    QuestInventoryState()
    {
        // The picture model: 30 vertex-animated frames from the model writer.
        const std::string modelPath = s.folder.Path() + "/data/inventory/default_animation.mdl";
        std::filesystem::create_directories(std::filesystem::path(modelPath).parent_path());
        EXPECT_TRUE(tools::models::WriteModelFile(modelPath, tools::models::MakeAnimatedQuad(30, 0.0f)));
        s.keeper->AddModel("inventory/models/default_animation",
                           new VelkorEngine::Model("data\\inventory\\default_animation.mdl", 0, false));
        s.timers.frameTime = kStep;
        inventoryXml = Parse(kInventoryXml);
        s.Pass(pointer, false, false);
    }

    std::unique_ptr<InventoryItemManager> Record(const char* name)
    {
        return std::make_unique<InventoryItemManager>(s.keeper.get(), nullptr, inventoryXml->GetChild(name), nullptr,
                                                      &variables, &notifier);
    }
    // One frame: the input pass at the pointer, the model animations, then
    // the record.
    void Frame(InventoryItemManager& record)
    {
        s.Pass(pointer, false, false);
        for (InventoryItem* picture : Pictures(record))
            if (VelkorEngine::AnimationControl* animation = picture->sprite->GetModelAnimation())
                animation->Update(kStep);
        record.Update();
    }
    static std::vector<InventoryItem*> Pictures(InventoryItemManager& record)
    {
        std::vector<InventoryItem*> pictures{record.picture.get()};
        for (auto& flight : record.flights)
            pictures.push_back(flight->picture.get());
        return pictures;
    }
    // Frames until the record reaches the state (at most `limit`); the count.
    int FramesUntil(InventoryItemManager& record, int32_t state, int limit = 200)
    {
        int frames = 0;
        while (record.state != state && frames < limit) {
            Frame(record);
            ++frames;
        }
        return frames;
    }

    scenetest::SceneServices s;
    SceneTools::SceneVariableManager variables;
    CountingNotifier notifier;
    std::unique_ptr<XMLNodeA> inventoryXml;
    Vector2 pointer{200, 200};
    VelkorEngine::GUIWindow* dragWindow = nullptr;
};

TEST_F(QuestInventoryState, GivenItemWaitsInThePopUpThenFliesAlongTheCurveToItsSlot)
{
    auto key = Record("key");
    TestPopUp popUp;
    key->AddPart();
    key->AddFlight(s.gui->GetRootWindow(), Vector2{300, 40}, "", &popUp);
    ASSERT_EQ(key->flights.size(), 1u);
    InventoryItem& flying = *key->flights[0]->picture;
    EXPECT_EQ(popUp.attached, 1);

    // Waiting: the picture fades in at 10 per second, the record stays in 0
    // and the icon of a one-part item stays hidden.
    for (int i = 0; i < 10; ++i)
        Frame(*key);
    EXPECT_EQ(key->state, State::PartsArriving);
    EXPECT_FLOAT_EQ(flying.GetAlpha(), 1.0f);
    EXPECT_EQ(flying.motion, InventoryItem::Still);
    EXPECT_FALSE(key->icon->show);

    // 500 units at 2000 units per second: a quarter second, five frames. The
    // way bends toward (512, 386) instead of running straight down x = 300.
    popUp.closeRequested = true;
    Frame(*key);
    EXPECT_EQ(flying.motion, InventoryItem::Flying);
    EXPECT_FLOAT_EQ(flying.flightSpeed, 4.0f);
    Frame(*key);
    const Vector2 expected = QuadraticBezier({300, 540}, {512, 386}, {300, 40}, 0.4f);
    EXPECT_NEAR(flying.GetPosition().x, expected.x, 1e-3);
    EXPECT_NEAR(flying.GetPosition().y, expected.y, 1e-3);
    EXPECT_GT(flying.GetPosition().x, 350.0f);
    for (int i = 0; i < 3; ++i)
        Frame(*key);
    EXPECT_EQ(flying.motion, InventoryItem::Still);
    EXPECT_FLOAT_EQ(flying.GetPosition().y, 40.0f);
    EXPECT_TRUE(notifier.arrivals.empty());
    Frame(*key); // the landing is seen, the notifier told, the flight dropped
    EXPECT_EQ(notifier.arrivals, std::vector<InventoryItemManager*>{key.get()});
    EXPECT_TRUE(key->flights.empty());
    Frame(*key);
    EXPECT_EQ(key->state, State::InSlot);
    EXPECT_FALSE(key->picture->GetWindow()->visible);
    EXPECT_TRUE(key->icon->show);
}

// The trail of a flight into the bar waits hidden and idle in the pop-up,
// shows and emits along the way, following the picture, and stops when the
// picture lands.
TEST_F(QuestInventoryState, FlightTrailRunsOnlyWhileTheItemFlies)
{
    s.keeper->AddParticleSystem(InventoryFlyController::kTrailResource, new VelkorEngine::ParticleSystem());
    auto key = Record("key");
    TestPopUp popUp;
    InventoryFlyController flight("", nullptr, key->description.get(), s.keeper.get());
    VelkorEngine::ParticleSystem* trail = flight.trail;
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(s.systems.systems.Size(), 1u);
    flight.StartFromPopUp(Vector2{300, 40}, &popUp, s.gui->GetRootWindow());
    for (int i = 0; i < 3; ++i) {
        flight.Update();
        trail->Update(kStep);
    }
    EXPECT_FALSE(trail->IsShown());
    EXPECT_FALSE(trail->emitting);
    EXPECT_EQ(trail->liveCount, 0u);

    popUp.closeRequested = true;
    flight.Update();
    EXPECT_TRUE(trail->IsShown());
    EXPECT_TRUE(trail->emitting);
    EXPECT_TRUE(trail->GetSpriteGroup()->GetModel()->HasFlags(VelkorEngine::ModelFixedDepth));
    EXPECT_LT(trail->GetSpriteGroup()->GetModel()->GetDepth(), flight.picture->GetWindow()->depth);
    for (int i = 0; i < 3; ++i)
        trail->Update(kStep); // 10 a second: the first spark by the second step
    EXPECT_GT(trail->liveCount, 0u);
    // Each update puts the emitter where the picture stands, then moves it.
    const Vector2 at = flight.picture->GetPosition();
    flight.Update();
    EXPECT_FLOAT_EQ(trail->emitterPosition.x, at.x);
    EXPECT_FLOAT_EQ(trail->emitterPosition.y, at.y);
    EXPECT_NE(flight.picture->GetPosition().y, at.y);

    for (int i = 0; i < 20 && !flight.finished; ++i)
        flight.Update();
    EXPECT_TRUE(flight.finished);
    EXPECT_FALSE(trail->emitting);
}

TEST_F(QuestInventoryState, FlightsBetweenEqualPointsEndAtOnce)
{
    auto key = Record("key");
    InventoryItem& picture = *key->picture;
    picture.StartFlight(s.gui->GetRootWindow(), {120, 80}, {120, 80}, GUIScreenCentre());
    EXPECT_EQ(picture.motion, InventoryItem::Still);
    EXPECT_FLOAT_EQ(picture.GetPosition().x, 120.0f);
    picture.Update();
    EXPECT_FALSE(std::isnan(picture.GetPosition().x));
    EXPECT_FLOAT_EQ(picture.GetPosition().y, 80.0f);
    // A sprite pushed beyond x = 10000 reports the last trusted position.
    picture.sprite->SetPosition({20000, 5});
    s.log.Clear();
    EXPECT_FLOAT_EQ(picture.GetPosition().x, 120.0f);
    EXPECT_EQ(s.log.Texts(0), std::vector<std::wstring>{L"HACK"});

    // A pop-up closing right over the slot: the flight lands in the next frame.
    TestPopUp popUp;
    popUp.place = {300, 40};
    key->AddPart();
    key->AddFlight(s.gui->GetRootWindow(), Vector2{300, 40}, "", &popUp);
    popUp.closeRequested = true;
    Frame(*key);
    Frame(*key);
    EXPECT_EQ(notifier.arrivals.size(), 1u);
    EXPECT_EQ(FramesUntil(*key, State::InSlot), 1);

    // Flights of 1000 and 2000 units take half a second and a second.
    for (float length : {1000.0f, 2000.0f}) {
        picture.StartFlight(s.gui->GetRootWindow(), {0, 0}, {length, 0}, {length / 2, 0});
        int frames = 0;
        while (picture.motion == InventoryItem::Flying && frames < 100) {
            picture.Update();
            ++frames;
        }
        EXPECT_EQ(frames, int(std::lround(length / 2000.0f / kStep))) << length;
    }
}

TEST_F(QuestInventoryState, AppliedItemWaitsForTheSceneThenReturnsToThePointer)
{
    auto key = Record("key");
    key->AddPart();
    key->PlaceInSlot();
    std::string* complete = variables.BindVariable(InventoryBase::kApplyCompleteVariable);
    dragWindow = s.gui->GetRootWindow();

    // Held: the picture follows the pointer.
    key->picture->AttachToPointer(dragWindow, 0, 0);
    key->state = State::Held;
    pointer = {250, 180};
    Frame(*key);
    EXPECT_FLOAT_EQ(key->picture->GetPosition().x, 250.0f);
    EXPECT_FLOAT_EQ(key->picture->GetPosition().y, 180.0f);

    // Animated: the use range (frames 20 to 30 at 40 per second) plays while
    // the picture fades out; then the record waits for the scene.
    key->StartApply(dragWindow, complete, true);
    VelkorEngine::AnimationControl* animation = key->picture->sprite->GetModelAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->frameCount, 30u);
    EXPECT_EQ(animation->currentRange, int32_t(InventoryItem::UseRange));
    EXPECT_EQ(animation->GetCurrentRange(), (std::pair<uint32_t, uint32_t>{20, 30}));
    for (int i = 0; i < 40; ++i)
        Frame(*key);
    EXPECT_EQ(key->state, State::Applying);
    EXPECT_EQ(key->applySubPhase, 1);
    EXPECT_EQ(key->picture->phase, InventoryItem::NoPhase);
    EXPECT_LT(key->picture->GetAlpha(), 0.0001f);

    // The scene's script reports the end: the return range (30 back to 20)
    // plays, the value is emptied, and the item is held again.
    *complete = "1";
    Frame(*key);
    EXPECT_TRUE(complete->empty());
    EXPECT_EQ(key->picture->phase, InventoryItem::ReturnPhase);
    EXPECT_EQ(animation->GetCurrentRange(), (std::pair<uint32_t, uint32_t>{30, 20}));
    const int frames = FramesUntil(*key, State::Held);
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 7);
    EXPECT_FALSE(key->animated);
    EXPECT_EQ(key->picture->motion, InventoryItem::FollowingPointer);
    for (int i = 0; i < 3; ++i)
        Frame(*key);
    EXPECT_FLOAT_EQ(key->picture->GetAlpha(), 1.0f);

    // Not animated, applied at a target: the apply range (10 to 20) plays,
    // the system pointer goes back to where it started, and the picture flies
    // back to its slot through the screen centre.
    pointer = {260, 220};
    Frame(*key);
    key->StartApplyAt(false, complete, Vector2{40, 20}, dragWindow);
    EXPECT_EQ(animation->GetCurrentRange(), (std::pair<uint32_t, uint32_t>{10, 20}));
    pointer = {600, 500}; // the player moves the pointer meanwhile
    int guard = 0;
    while (key->picture->phase == InventoryItem::ApplyPhase && guard++ < 50)
        Frame(*key);
    EXPECT_EQ(s.pointer->clientX, 260.0f);
    EXPECT_EQ(s.pointer->clientY, 600.0f - 1.0f - 220.0f);
    Frame(*key);
    EXPECT_TRUE(key->flyBackStarted);
    EXPECT_EQ(key->picture->motion, InventoryItem::Flying);
    EXPECT_FLOAT_EQ(key->picture->flightControl.x, 400.0f); // the GUI area is 800 x 600
    EXPECT_FLOAT_EQ(key->picture->flightControl.y, 300.0f);
    FramesUntil(*key, State::InSlot);
    EXPECT_EQ(key->state, State::InSlot);
    EXPECT_FLOAT_EQ(key->picture->GetPosition().x, 40.0f);
    EXPECT_FALSE(key->picture->GetWindow()->visible);
}

TEST_F(QuestInventoryState, FlyBacksUseUpAndSettle)
{
    auto key = Record("key");
    key->AddPart();
    dragWindow = s.gui->GetRootWindow();
    key->picture->AttachToPointer(dragWindow, 0, 0);
    key->picture->StartFade(true, 10.0f);
    key->state = State::Held;
    for (int i = 0; i < 3; ++i)
        Frame(*key);

    // Settling: fly, then fade out, then back in the slot.
    key->FlyBackAndSettle(Vector2{40, 20}, dragWindow);
    EXPECT_EQ(key->state, State::FlyBackAndSettling);
    int frames = FramesUntil(*key, State::InSlot);
    EXPECT_LT(key->picture->GetAlpha(), 0.0001f);
    EXPECT_GT(frames, 2);

    // A plain fly-back from the pointer.
    key->picture->AttachToPointer(dragWindow, 0, 0);
    key->state = State::Held;
    Frame(*key);
    key->FlyBack(Vector2{40, 20}, dragWindow);
    EXPECT_EQ(key->state, State::FlyingBack);
    FramesUntil(*key, State::InSlot);
    EXPECT_EQ(key->state, State::InSlot);

    // Used up: the use range plays, then the record is finished.
    key->picture->Show();
    key->picture->PlayUseAnimation();
    key->picture->StartFade(false, 10.0f);
    key->state = State::UsedUp;
    frames = FramesUntil(*key, State::Finished);
    EXPECT_EQ(key->state, State::Finished);
    EXPECT_GE(frames, 4);
    EXPECT_FALSE(key->picture->GetWindow()->visible);
}

TEST_F(QuestInventoryState, IconsFollowTheCollectedParts)
{
    auto amulet = Record("amulet");
    TestPopUp popUp;
    VelkorEngine::GUITextLabel* counter = amulet->icon->counterLabel;
    ASSERT_NE(counter, nullptr);
    EXPECT_FALSE(counter->visible);

    // Icon choice by count, the counter with it at once.
    struct Case {
        int32_t parts;
        const char* material;
        const wchar_t* counter;
    } cases[] = {
        {1, "inv/amulet_1", L"1/3"},
        {2, "inv/amulet_2", L"2/3"},
        {3, "inv/amulet_3", L"3/3"},
        {3, "inv/amulet_3", L"3/3"}, // never beyond the part count
    };
    for (const Case& c : cases) {
        amulet->AddPart();
        EXPECT_EQ(amulet->collectedParts, c.parts);
        EXPECT_EQ(amulet->icon->iconMaterial, c.material);
        EXPECT_EQ(counter->GetText(), c.counter);
        EXPECT_TRUE(counter->visible);
    }

    // Two parts given in a row: two flights; the icon stays shown while they
    // are on their way, and the counter is set again when the last one lands.
    auto fresh = Record("amulet");
    fresh->AddPart();
    fresh->AddPart();
    fresh->AddFlight(s.gui->GetRootWindow(), Vector2{300, 40}, "left", &popUp);
    fresh->AddFlight(s.gui->GetRootWindow(), Vector2{300, 40}, "middle", &popUp);
    ASSERT_EQ(fresh->flights.size(), 2u);
    Frame(*fresh);
    EXPECT_TRUE(fresh->icon->show);
    fresh->icon->counterLabel->SetText(L"stale");
    popUp.closeRequested = true;
    for (int i = 0; i < 6; ++i)
        Frame(*fresh);
    EXPECT_EQ(notifier.arrivals.size(), 2u);
    EXPECT_TRUE(fresh->flights.empty());
    EXPECT_EQ(fresh->icon->counterLabel->GetText(), L"2/3");

    // One part: no counter, and the icon only while the item lies in its slot.
    auto key = Record("key");
    key->AddPart();
    EXPECT_FALSE(key->icon->counterLabel->visible);
    EXPECT_EQ(key->icon->iconMaterial, "inv/key");
    key->state = State::Held;
    Frame(*key);
    EXPECT_FALSE(key->icon->show);
    key->state = State::InSlot;
    for (int i = 0; i < 12; ++i)
        Frame(*key);
    EXPECT_TRUE(key->icon->show);
    EXPECT_FLOAT_EQ(key->icon->rootWindow->alpha, 1.0f);

    // An interactive item's icon carries the plus markers, plus-off first.
    auto lamp = Record("lamp");
    ASSERT_NE(lamp->icon->plusOn, nullptr);
    EXPECT_FALSE(lamp->icon->plusOn->GetControl()->visible);
    EXPECT_TRUE(lamp->icon->plusOff->GetControl()->visible);
    EXPECT_EQ(lamp->icon->plusOff->GetControl()->parent, lamp->icon->iconSprite->GetControl());
    lamp->icon->UpdateIcon(1, &variables);
    EXPECT_EQ(lamp->icon->plusOff->GetControl()->parent, lamp->icon->iconSprite->GetControl());
}

TEST_F(QuestInventoryState, BaseInventoryPicksPutsArrangesAndFindsParts)
{
    RecordingHints hints;
    TestInventory inventory(s.keeper.get(), nullptr, inventoryXml.get(), &variables, nullptr, s.gui->GetRootWindow(),
                            &hints);
    inventory.slotContainer = inventory.panelWindow;
    inventory.slotStep = 70.0f;
    EXPECT_EQ(inventory.GetCursorName(), "default");
    EXPECT_EQ(inventory.dragWindow->layer, 1000);
    EXPECT_EQ(inventory.panelWindow->layer, 1);
    EXPECT_NE(inventory.applyComplete, nullptr);

    EXPECT_EQ(inventory.FindItemNode("middle"), inventoryXml->GetChild("amulet"));
    EXPECT_EQ(inventory.FindItemNode("key"), inventoryXml->GetChild("key"));
    EXPECT_EQ(inventory.FindItemNode("i"), nullptr); // icon entries are not parts
    EXPECT_EQ(inventory.FindItemNode("nothing"), nullptr);

    inventory.AddItem("key");
    inventory.AddItem("lamp");
    InventorySlotBase* third = inventory.AddItem("right");
    EXPECT_EQ(inventory.AddItem("left"), third);
    EXPECT_EQ(third->item->collectedParts, 2);
    EXPECT_EQ(inventory.FindSlotByItem("amulet"), third);
    EXPECT_EQ(third->window->position.x, 140.0f);
    EXPECT_EQ(third->window->position.y, 0.0f);

    InventorySlotBase* key = inventory.FindSlotByItem("key");
    inventory.PickItem(key);
    EXPECT_EQ(key->item->state, State::Held);
    EXPECT_EQ(key->item->picture->motion, InventoryItem::FollowingPointer);
    EXPECT_EQ(key->item->picture->GetWindow()->parent, inventory.dragWindow);
    EXPECT_TRUE(inventory.IsDragging());
    inventory.blocked = true;
    EXPECT_FALSE(inventory.IsDragging());
    inventory.blocked = false;
    inventory.PutItem(key);
    EXPECT_EQ(inventory.heldSlot, nullptr);
    EXPECT_FALSE(inventory.IsDragging());
    EXPECT_EQ(key->item->state, State::InSlot);
    EXPECT_FALSE(key->item->picture->GetWindow()->visible);
    inventory.PickItem(key); // picked again: the picture shows again
    EXPECT_TRUE(key->item->picture->GetWindow()->visible);
    EXPECT_EQ(key->item->picture->GetWindow()->layer, 200);
    inventory.PutItem(key);

    inventory.RemoveItem("lamp");
    EXPECT_EQ(inventory.slots.size(), 2u);
    EXPECT_EQ(third->window->position.x, 70.0f);

    // Without a console the developer variables are left alone.
    inventory.addItemValue = "lamp";
    inventory.Update();
    EXPECT_EQ(inventory.addItemValue, "lamp");
    EXPECT_TRUE(hints.collected.empty());
}

TEST_F(QuestInventoryState, ConsoleVariablesAddAndRemoveItemsWhileTheConsoleIsEnabled)
{
    testsupport::PublishedValue<VelkorEngine::Config> config(VelkorEngine::Utf8ToWide(s.folder.Path()), L"Game", false,
                                                             "800x600x32", false, false);
    VelkorEngine::Published<VelkorEngine::Console> console(std::make_unique<VelkorEngine::Console>(
        VelkorEngine::ShaderDescriptor(), "none", L"Game", 0.95f, 308.0f, 1000.0f));
    RecordingHints hints;
    {
        TestInventory inventory(s.keeper.get(), nullptr, inventoryXml.get(), &variables, nullptr,
                                s.gui->GetRootWindow(), &hints);
        inventory.slotContainer = inventory.panelWindow;

        // A disabled console leaves the value alone and adds nothing.
        console->SetEnabled(false);
        config.SetValueText(InventoryBase::kAddItemVariable, "middle");
        inventory.Update();
        EXPECT_EQ(config.GetValueText(InventoryBase::kAddItemVariable), "middle");
        EXPECT_TRUE(inventory.slots.empty());

        // Enabled: a part name adds its item, placed in its slot at once.
        console->SetEnabled(true);
        s.log.Clear();
        inventory.Update();
        EXPECT_EQ(config.GetValueText(InventoryBase::kAddItemVariable), "");
        ASSERT_EQ(inventory.slots.size(), 1u);
        EXPECT_EQ(inventory.slots[0]->item->description->name, "amulet");
        EXPECT_EQ(inventory.slots[0]->item->state, State::InSlot);
        EXPECT_EQ(hints.collected, std::vector<std::string>{"middle"});
        std::vector<std::wstring> lines = s.log.Texts(0);
        EXPECT_NE(std::find(lines.begin(), lines.end(), L"Inventory item with name 'middle' added to InventoryBase."),
                  lines.end());

        // Unknown names warn; a known one is removed.
        config.SetValueText(InventoryBase::kAddItemVariable, "anchor");
        config.SetValueText(InventoryBase::kRemoveItemVariable, "amulet");
        s.log.Clear();
        inventory.Update();
        EXPECT_TRUE(inventory.slots.empty());
        EXPECT_EQ(config.GetValueText(InventoryBase::kRemoveItemVariable), "");
        const std::vector<std::wstring> warnings = s.log.Texts(2);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(L"Can't find inventory item with name 'anchor'!"), std::wstring::npos);
        lines = s.log.Texts(0);
        EXPECT_NE(std::find(lines.begin(), lines.end(), L"Inventory item with name 'amulet' removed from inventory"),
                  lines.end());
    }
    // The inventory takes its two variables with it.
    EXPECT_EQ(config.Find(InventoryBase::kAddItemVariable), nullptr);
    EXPECT_EQ(config.Find(InventoryBase::kRemoveItemVariable), nullptr);
    console.Reset();
}

// The whole use of an item in a headless location: the item comes from the
// inventory, is dropped on a zone of the scene, the zone's handler runs, and
// the inventory's state is saved and loaded again.
TEST_F(QuestInventoryState, ItemDroppedOnAZoneRunsItsHandlerAndTheStateSurvivesSaveAndLoad)
{
    s.WriteData("scenes\\boathouse.xml",
                "<boathouse><layers>" + scenetest::Box("floor", 0, 0, 800, 600) +
                    scenetest::Box("chest", 500, 100, 200, 200, "accepts_items='key|lamp'") +
                    "</layers><maps/><scripts><script file_name='boathouse.lua'/></scripts></boathouse>");
    s.WriteData("scenes\\boathouse.lua", "function ON_USE_key_ON_chest(scene) Write('key used on chest') end\n");
    auto player = s.Player("scenes\\boathouse.xml", &variables);
    player->Start();
    std::vector<std::unique_ptr<DropZone>> zones;
    zones.push_back(std::make_unique<DropZone>(player->FindLayer("chest")));

    auto inventory = std::make_unique<TestInventory>(s.keeper.get(), nullptr, inventoryXml.get(), &variables, nullptr,
                                                     s.gui->GetRootWindow(), nullptr);
    inventory->slotContainer = inventory->panelWindow;
    inventory->slotStep = 70.0f;
    inventory->AddItem("key");
    inventory->AddItem("left");
    InventorySlotBase* key = inventory->FindSlotByItem("key");
    key->item->PlaceInSlot();

    // Picked from its slot and carried over the chest.
    inventory->PickItem(key);
    pointer = {520, 120};
    for (int i = 0; i < 3; ++i) {
        s.Pass(pointer, false, false);
        player->Update();
        inventory->Update();
    }
    EXPECT_FLOAT_EQ(key->item->picture->GetPosition().x, 520.0f);

    // Released: the zones are tried from the last made to the first with the
    // picture's box, which spans 256 units from its corner.
    s.TakeLines();
    const Vector2 corner = key->item->picture->GetPosition();
    const std::string item = key->item->description->name;
    bool used = false;
    for (auto it = zones.rbegin(); it != zones.rend() && !used; ++it) {
        DropZone& zone = **it;
        if (!zone.HitTest(corner, Vector2{corner.x + 256, corner.y + 256}, player.get()) || !zone.AcceptsItem(item) ||
            !key->item->description->CheckDropZoneCondition(zone.name, &variables))
            continue;
        bool animated = false;
        key->item->description->MarkDropZoneUsed(zone.name, animated);
        SceneTools::SceneScriptManager* scripts = player->GetScriptManager();
        ASSERT_TRUE(scripts->HasFunction(zone.GetUseHandler(item)));
        scripts->CallFunction(zone.GetUseHandler(item));
        key->item->StartApplyAt(animated, inventory->applyComplete, Vector2{0, 0}, inventory->dragWindow);
        used = true;
    }
    ASSERT_TRUE(used);
    const std::vector<std::wstring> lines = s.TakeLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"key used on chest"), lines.end());
    for (int i = 0; i < 40 && key->item->state != State::InSlot; ++i) {
        s.Pass(pointer, false, false);
        if (auto* animation = key->item->picture->sprite->GetModelAnimation())
            animation->Update(kStep);
        inventory->Update();
    }
    EXPECT_EQ(key->item->state, State::InSlot);
    inventory->heldSlot = nullptr;

    // Saved into the play-mode file, read back into a new inventory.
    InventoryRecord saved = inventory->Save();
    saved.position = 1;
    saved.flag = false;
    const std::wstring file = VelkorEngine::Utf8ToWide(s.folder.Path()) + L"/se/" + InventoryRecord::kFileName;
    saved.Save(file);
    inventory.reset();

    InventoryRecord loaded;
    loaded.Load(file);
    EXPECT_EQ(loaded, saved);
    ASSERT_EQ(loaded.items.size(), 2u);
    EXPECT_EQ(loaded.items[0], (InventoryItemRecord{"key", {"door"}, 1}));
    EXPECT_EQ(loaded.items[1], (InventoryItemRecord{"amulet", {}, 1}));

    TestInventory restored(s.keeper.get(), nullptr, inventoryXml.get(), &variables, nullptr, s.gui->GetRootWindow(),
                           nullptr);
    restored.slotContainer = restored.panelWindow;
    restored.Restore(loaded);
    InventorySlotBase* again = restored.FindSlotByItem("key");
    ASSERT_NE(again, nullptr);
    std::vector<std::string> unused;
    again->item->description->GetUnusedDropZones(unused);
    EXPECT_EQ(unused, std::vector<std::string>{"door"});
    EXPECT_EQ(again->item->state, State::InSlot);
    EXPECT_EQ(restored.FindSlotByItem("amulet")->item->collectedParts, 1);
    EXPECT_EQ(restored.FindSlotByItem("amulet")->item->icon->counterLabel->GetText(), L"1/3");
}

TEST_F(QuestInventoryState, DamagedInventoryFilesAreRefusedAndLeaveTheRecord)
{
    InventoryRecord good;
    good.items.push_back({"key", {"chest", "door"}, 1});
    const std::wstring file = VelkorEngine::Utf8ToWide(s.folder.Path()) + L"/inv.ffs";
    good.Save(file);
    std::ifstream in(s.folder.Path() + "/inv.ffs", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // u32 count, "key" (1 + 4), u32 zones, "chest" (1 + 6), "door" (1 + 5), u32 parts, u32 position, bool flag.
    ASSERT_EQ(bytes.size(), 4u + 5 + 4 + 7 + 6 + 4 + 4 + 1);
    EXPECT_EQ(bytes.substr(0, 9), std::string("\x01\x00\x00\x00\x04key\x00", 9));

    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", bytes.substr(0, bytes.size() - 1)},
        {"huge item count", std::string("\xff\xff\xff\x7f", 4) + bytes.substr(4)},
        {"huge zone count", bytes.substr(0, 9) + std::string("\xff\xff\xff\xff", 4) + bytes.substr(13)},
        {"empty", ""},
        // 255 bytes without a terminator: more than a name can hold.
        {"overlong name", std::string("\x01\x00\x00\x00\xff", 5) + std::string(255, 'a') + std::string(13, '\0')},
    };
    for (const Case& c : cases) {
        std::ofstream(s.folder.Path() + "/bad.ffs", std::ios::binary) << c.bytes;
        InventoryRecord record = good;
        EXPECT_THROW(record.Load(VelkorEngine::Utf8ToWide(s.folder.Path()) + L"/bad.ffs"), VelkorEngine::FileError)
            << c.what;
        EXPECT_EQ(record, good) << c.what;
    }
}

} // namespace
