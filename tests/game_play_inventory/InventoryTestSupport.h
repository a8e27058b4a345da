#pragma once
// A headless inventory bar: the bar's scene written into the test's data
// folder, an inventory description, a 30-frame picture model, the pointer
// and MOUSE1 driven frame by frame, an injected unscaled frame time, and the
// slot flash's four-frame picture.
#include "game/play/inventory/Inventory.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/models/Model.h"
#include "engine/xml/XMLParser.h"
#include "quest_engine/inventory/InventoryItem.h"
#include "quest_engine/inventory/InventoryItemInfo.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"
#include "tools/images/ImageWriters.h"
#include "tools/models/ModelWriter.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace invtest {

using scenetest::Box;
using TheGame::Inventory;
using VelkorEngine::Vector2;
using State = QuestEngine::InventoryItemManager::State;

constexpr float kStep = 0.05f;

// A key with two drop zones, a three-part amulet, an interactive lamp and
// plain items to fill the strip.
inline const char* const kInventoryXml =
    "<inventory>"
    "<key shader='inv/key' text='key_name'><drop_zones><chest/><door/></drop_zones></key>"
    "<amulet shader='inv/amulet'><parts><left shader='inv/left'/><middle shader='inv/middle'/><right shader='inv/right'/></parts></amulet>"
    "<lamp shader='inv/lamp' interactive='1'/>"
    "<coin shader='inv/coin'/><rope shader='inv/rope'/><map shader='inv/map'/><torch shader='inv/torch'/>"
    "<bottle shader='inv/bottle'/>"
    "</inventory>";

// The bar's scene: a clipper three slots wide, the scroll buttons and lock
// beside it, the pop-up with its item place. The shown panel stands at the
// bottom of the screen.
inline std::string BarScene(const std::string& info = "<inventory slots_count='3' slots_position_step='67 0' "
                                                      "slot_size='65 64'/>",
                            const std::string& skip = "")
{
    auto box = [&skip](const std::string& name, float x, float y, float w, float h, const std::string& extra = "",
                       const std::string& inner = "") { return name == skip ? inner : Box(name, x, y, w, h, extra, inner); };
    return "<ui_inventory><layers>" +
           box("inventory", 0, 0, 800, 140, "",
               "<info>" + info + "</info>" +
                   box("slots_parent", 0, 0, 800, 140, "",
                       box("slots_slide_parent", 0, 0, 800, 140, "",
                           box("slots_scroll_clipper", 100, 10, 201, 64, "",
                               box("slots_scroll_parent", 0, 0, 201, 64)))) +
                   box("scroll_left_button", 40, 10, 40, 40, "type='button'") +
                   box("scroll_right_button", 320, 10, 40, 40, "type='button'") +
                   box("lock", 400, 10, 20, 20, "type='check_box'")) +
           box("give_item_pop_up", 200, 200, 400, 300, "",
               box("window", 0, 0, 400, 300, "",
                   box("background", 0, 0, 400, 300, "",
                       box("item_place", 150, 100, 100, 80) +
                           box("you_got_label", 0, 20, 400, 40, "type='text_label'")))) +
           "</layers><maps/></ui_inventory>";
}

struct BarFixture {
    explicit BarFixture(const std::string& scene = BarScene())
    {
        const std::string modelPath = s.folder.Path() + "/data/inventory/default_animation.mdl";
        std::filesystem::create_directories(std::filesystem::path(modelPath).parent_path());
        tools::models::WriteModelFile(modelPath, tools::models::MakeAnimatedQuad(30, 0.0f));
        s.keeper->AddModel("inventory/models/default_animation",
                           new VelkorEngine::Model("data\\inventory\\default_animation.mdl", 0, false));
        s.timers.frameTime = kStep;
        // The slot flash: four frames of an atlas, played once.
        const std::vector<uint8_t> flashPixels(8 * 8 * 4, 200);
        s.WriteData("data\\ingame_ui\\slot_flash.png", tools::images::EncodePng(flashPixels.data(), 8, 8, 4));
        s.WriteData("data\\ingame_ui\\resources.xml",
                    "<resources><shader name='gameplay/ui/inventory/slot_flash' texture_name='slot_flash.png' "
                    "net_size='2 2' frame_count='4' animation_speed='15' alpha_blend='1'/></resources>");
        s.keeper->Load("data\\ingame_ui\\resources.xml", true);
        s.WriteData("data\\ingame_ui\\ui_inventory.xml", scene);
        GameTools::XMLParser parser;
        const std::string xml = kInventoryXml;
        parser.ParseBuffer(xml.data(), xml.size(), L"inventory.xml", description);
        texts.texts["key_name"] = L"Old key";
        texts.texts["gameplay/comments/inventory_item_partially_collected"] = L"Not all parts";
        texts.texts["gameplay/ui/give_item_window/you_got_a"] = L"You got %item_name%!";
        s.Pass(pointer, false, false);
    }
    void Make()
    {
        bar = std::make_unique<Inventory>(s.keeper.get(), &texts, description.get(), &variables, nullptr,
                                          s.gui->GetRootWindow(), nullptr);
        bar->unscaledFrameTime = [this] { return unscaled; };
    }
    // One frame in the game's order: the input pass at the pointer, the
    // picture animations, the bar's update, the shaders' update and the GUI
    // refresh (what a frame draws is what stands after it).
    void Frame(bool down = false, bool pressed = false, bool paused = false)
    {
        s.Pass(pointer, down, pressed);
        for (auto& entry : bar->items)
            if (VelkorEngine::AnimationControl* animation = entry->picture->sprite->GetModelAnimation())
                animation->Update(kStep);
        bar->Update(paused);
        s.shaders.Update();
        s.gui->Refresh();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // A click: MOUSE1 goes down for one frame and comes up in the next.
    void Click(Vector2 at)
    {
        pointer = at;
        Frame(true, true);
        Frame();
    }
    Vector2 SlotCentre(std::size_t i) const
    {
        const VelkorEngine::GUIWindow* w = bar->slots.at(i)->window;
        const Vector2 parent = w->GetParentPosition();
        return Vector2{w->position.x + parent.x + w->size.x / 2, w->position.y + parent.y + w->size.y / 2};
    }
    static Vector2 Centre(const VelkorEngine::GUIWindow* w)
    {
        const Vector2 parent = w->GetParentPosition();
        return Vector2{w->position.x + parent.x + w->size.x / 2, w->position.y + parent.y + w->size.y / 2};
    }
    // Adds items and lets the strip settle.
    void AddSettled(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            bar->AddItem(name);
        Frames(40);
    }

    scenetest::SceneServices s;
    SceneTools::SceneVariableManager variables;
    GUITools::GUITextTool texts;
    std::unique_ptr<GameTools::XMLNodeA> description;
    std::unique_ptr<Inventory> bar;
    Vector2 pointer{700, 500};
    float unscaled = kStep;
};

} // namespace invtest
