/*
 * Checks a game folder's content for references that lead nowhere, and collects what does not fit
 * as problems instead of stopping at the first. CheckContent publishes a file manager over the
 * folder and runs a Checker, whose steps share state and depend on their order. The catalogues
 * fill sets of known names; the levels, with their scenes and scripts, are checked against them
 * and leave behind layer paths, item uses and mini-games; the quest and navigation files are
 * compared with those last. CatalogueSounds runs the sound step alone.
 */
#include "tools/content_check/ContentCheck.h"

#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "quest_engine/groups/GroupManager.h"
#include "quest_engine/hints/LocationInfo.h"
#include "quest_engine/inventory/DropZone.h"
#include "quest_engine/inventory/InventoryItemInfo.h"
#include "quest_engine/navigation/NavigationGraph.h"
#include "quest_engine/quests/QuestGraph.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools/loader/SceneLoader.h"
#include "tools/bytes/Regex.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace VelkorTools {

namespace {

using XMLNodeA = GameTools::XMLNode<char>;

// These paths serve both as the file to load and as the file a problem is reported against.
constexpr const char* kLevelsFile = "data\\levels\\levels.xml";
constexpr const char* kInventoryFile = "data\\inventory\\inventory.xml";
constexpr const char* kInventorySubscreensFile = "data\\inventory_scenes\\inventory_subscreens.xml";
constexpr const char* kInventoryScenesFolder = "data\\inventory_scenes\\";
constexpr const char* kCursorsFile = "data\\cursors\\cursors.xml";
constexpr const char* kAudioFile = "data\\audio\\audio.xml";

// The engine keeps its messages as wide text, while problems are collected as UTF-8.
std::string Text(const VelkorEngine::Error& error)
{
    return VelkorEngine::WideToUtf8(error.message);
}

// An absent element, an absent attribute and an empty value all come back as the empty string; a
// caller that must tell them apart asks HasAttribute or GetAttribute itself.
std::string Attribute(const XMLNodeA* element, const char* name)
{
    const char* value = element ? element->GetAttribute(name) : nullptr;
    return value ? value : "";
}

// A node without a name, or with an empty one, is taken for text. The name pointer is tested
// before its first character is read.
bool IsElement(const XMLNodeA* node)
{
    return node && node->GetName() && node->GetName()[0] != '\0';
}

// Every element child, skipping text nodes.
std::vector<const XMLNodeA*> Elements(const XMLNodeA* parent)
{
    // A null parent gives an empty list, so callers can pass the result of GetChild, or the root
    // of a file that failed to load, without testing it first.
    std::vector<const XMLNodeA*> out;
    if (parent)
        for (const XMLNodeA* child : parent->GetChildren())
            if (IsElement(child))
                out.push_back(child);
    return out;
}

// A scene as the scene loader makes it, with its layers by path.
struct LoadedScene {
    // The path as it was given to LoadScene; problems of the scene are reported against it.
    std::string file;
    // Owns the nodes the two members below point into. Moving a LoadedScene moves this pointer and
    // not the nodes, so those pointers stay good; they end with the root.
    std::unique_ptr<XMLNodeA> root;
    std::map<std::string, const XMLNodeA*> layers; // by path, in path order
    std::vector<const XMLNodeA*> layerOrder;       // document order
};

// Holds the known names and the problems of a single run. Materials or places read before their
// loading step would make valid names look unknown, while sounds and cursors are not checked at
// all until their catalogue is loaded.
class Checker {
public:
    std::vector<ContentProblem> problems;

    // `where` may be empty when the problem concerns the file as a whole; FormatProblem then
    // leaves it out.
    void Report(const std::string& file, const std::string& where, const std::string& message)
    {
        problems.push_back({file, where, message});
    }

    // Runs `body`; an engine error it raises becomes a problem of `file`.
    bool Guard(const std::string& file, const std::string& where, const std::function<void()>& body)
    {
        // The engine's error is caught ahead of std::exception so that its wide message goes
        // through Text. Other exception types pass through. The false returned after a report lets
        // the caller skip what depended on the body.
        try {
            body();
            return true;
        } catch (const VelkorEngine::Error& error) {
            Report(file, where, Text(error));
        } catch (const std::exception& error) {
            Report(file, where, error.what());
        }
        return false;
    }

    // Parses one XML file and reports a failure instead of throwing. Callers test the result for
    // null or hand root.get() to Elements, which walks a file that did not load as if it were
    // empty.
    std::unique_ptr<XMLNodeA> LoadXml(const std::string& file, const std::string& where)
    {
        std::unique_ptr<XMLNodeA> root;
        Guard(file, where, [&] {
            GameTools::XMLParser parser;
            parser.LoadFile(file, root);
            GameTools::XMLParser::RequireRoot(root.get(), VelkorEngine::Utf8ToWide(file));
        });
        return root;
    }

    // Runs the whole check, and the order matters. Sounds come before the inventory, whose items
    // name them; the inventory comes before the global materials, which read the close-ups'
    // folders; the levels come before the quests, which need the layer paths, searched objects and
    // stage events the levels leave behind.
    void Run()
    {
        texts = std::make_unique<GUITools::GUITextTool>();
        LoadSounds();
        LoadInventory();
        LoadCursors();
        LoadGlobalMaterials();
        levels = LoadXml(kLevelsFile, "");
        // Without the level list there are no places to compare with, so the later checks are left
        // out; LoadXml has already reported the reason.
        if (!levels)
            return;
        // The places of all stages are gathered before any level is checked, because a 'go_to' or
        // a 'start_place' may name a level that stands later in the file.
        for (const XMLNodeA* stage : Elements(levels.get()))
            for (const XMLNodeA* level : Elements(stage))
                if (const char* place = level->GetAttribute("place"))
                    places.insert(place);
        for (const XMLNodeA* stage : Elements(levels.get())) {
            for (const char* attribute : {"start_place", "jump_to_scene"}) {
                const std::string value = Attribute(stage, attribute);
                if (!value.empty() && !places.count(value))
                    Report(kLevelsFile, stage->GetName(),
                           std::string("'") + attribute + "' names unknown place '" + value + "'");
            }
            // Started anew for each stage: the same place may stand once in 'main_game' and once
            // in 'bonus_chapter', but twice in one stage is a problem.
            std::set<std::string> seen;
            for (const XMLNodeA* level : Elements(stage)) {
                const std::string place = Attribute(level, "place");
                if (!place.empty() && !seen.insert(place).second)
                    Report(kLevelsFile, stage->GetName() + std::string("/") + place, "place appears twice");
                // CheckLevel files item uses and mini-games under this name and CheckQuests looks
                // them up by it, so it has to be set before the call.
                currentStage = stage->GetName();
                // A level with the place 'hall' in 'main_game' is reported as main_game/hall; one
                // without a place falls back on its element name.
                CheckLevel(level, std::string(stage->GetName()) + "/" + (place.empty() ? level->GetName() : place));
            }
        }
        // The inventory close-ups add their layer paths to locationLayers, which the quest and
        // navigation checks below read.
        CheckInventorySubscreens();
        CheckInterfaceScenes();
        CheckNamedResources();
        CheckMapScenes();
        // 'se' pairs quest_se.xml and navigation_se.xml with the stage 'main_game', 'ce' pairs the
        // other two files with 'bonus_chapter'. A mode without a quest file is skipped together
        // with its navigation file.
        for (const char* mode : {"se", "ce"}) {
            const std::string questFile = std::string("data\\hint_system\\quest_") + mode + ".xml";
            const std::string navigationFile = std::string("data\\hint_system\\navigation_") + mode + ".xml";
            if (!VelkorEngine::FileManager::instance->FileExists(questFile))
                continue;
            // The graphs as the hint system loads them: what stops their
            // load stops the game.
            SceneTools::SceneVariableManager variables;
            // Declared after the variables whose address it receives, so it is destroyed before
            // them. The navigation graph needs it in turn and is built only when this one loaded.
            std::unique_ptr<QuestEngine::QuestGraph> quests;
            if (Guard(questFile, "", [&] { quests = std::make_unique<QuestEngine::QuestGraph>(&variables, questFile); }) &&
                VelkorEngine::FileManager::instance->FileExists(navigationFile))
                Guard(navigationFile, "",
                      [&] { QuestEngine::NavigationGraph navigation(quests.get(), navigationFile); });
            // Run even if the graphs above failed to load: this check and the next read the XML
            // themselves and can name single entries, where a failed load gives just the error
            // that stopped it.
            CheckQuests(questFile, std::string(mode) == "se" ? "main_game" : "bonus_chapter");
            CheckNavigation(navigationFile);
        }
    }

private:
    // Made at the start of Run. RequireText and CheckHandlers use it without a test, so they must
    // not be reached on a Checker that has not been run; LoadSounds does not need it.
    std::unique_ptr<GUITools::GUITextTool> texts;
    std::unique_ptr<XMLNodeA> inventory;
    // Kept after loading because three steps walk it: the item check, the material lists and the
    // check of the close-ups' scenes.
    std::unique_ptr<XMLNodeA> inventorySubscreens;
    std::unique_ptr<XMLNodeA> levels;
    // The places of all stages together, so a 'go_to' that leads into another stage is accepted.
    std::set<std::string> places;
    std::set<std::string> cursors;
    // Set once the catalogue has loaded. While it is false cursor names are not checked, so an
    // unreadable catalogue is not followed by a problem for each layer that names a cursor.
    // `soundsKnown` does the same for sounds.
    bool cursorsKnown = false;
    std::set<std::string> sounds;
    bool soundsKnown = false;
    // The layer paths of every scene the hint system may stand in, by the
    // name it knows it by: a place, a close-up or an inventory close-up.
    std::map<std::string, std::set<std::string>> locationLayers;
    // Places with item groups and their close-ups: there a hint comes from
    // the hidden-object hints while the search lasts, and from the quests
    // once it is over; the search's own quests (its condition over
    // "_all_items_collected_on-" + place, the collecting of an object found
    // in it) are done by then, so their layers are never shown.
    std::set<std::string> itemGroupLocations;
    // The objects of every search, by item name.
    std::set<std::string> searchedItems;

    // Copies the paths and not the nodes: the result is stored in locationLayers and read after
    // the scene itself has been destroyed.
    static std::set<std::string> LayerPaths(const LoadedScene& scene)
    {
        std::set<std::string> out;
        for (const auto& [path, layer] : scene.layers)
            out.insert(path);
        return out;
    }
    // Material names of the resource lists the game loads at start-up.
    std::set<std::string> globalMaterials;
    // By stage ("main_game", "bonus_chapter"): the item uses ("apply ITEM
    // on LAYER PATH") and mini-games ("mini-game NAME") of its places.
    std::map<std::string, std::set<std::string>> stageEvents;
    // The name of the stage element whose levels Run is going through, and the key under which
    // CheckLevel adds to stageEvents.
    std::string currentStage;
    // The inventory items' pictures, by item: checked once every list the
    // game loads at start-up is known.
    std::vector<std::pair<std::string, std::string>> itemMaterials;

    void RequireMaterial(const std::string& file, const std::string& where, const std::string& name,
                         const std::set<std::string>& known)
    {
        if (!known.count(name))
            Report(file, where, "unknown material '" + name + "'");
    }

    // A text label's text: a key of the text catalogue unless quoted.
    void CheckLabelTexts(const LoadedScene& scene)
    {
        for (const XMLNodeA* layer : scene.layerOrder) {
            if (!layer->HasAttribute("text"))
                continue;
            // A value in single quotes is literal text and needs no catalogue entry. The size test
            // keeps a lone quote, which is both first and last character, from counting as quoted.
            const std::string text = Attribute(layer, "text");
            if (text.size() > 1 && text.front() == '\'' && text.back() == '\'')
                continue;
            RequireText(scene.file, "layer '" + SceneTools::GetLayerPath(layer) + "'", text);
        }
    }

    // What the game's code asks for by name, whatever the content holds.
    void CheckNamedResources()
    {
        // These names are spelled out in code, so a check of the content's own references would
        // not notice when one of them is renamed or removed. A new name the code asks for has to
        // be added to these lists.
        static const char* const materials[] = {
            QuestEngine::WrongClickMarkers::kMaterial,
            "gameplay/ui/comment_box",
            "gameplay/glint",
            "gameplay/ui/hint/hint_runes",
            "gameplay/ui/hint/arrow_left",
            "gameplay/ui/hint/arrow_right_down",
            "gameplay/ui/hint/arrow_up",
            "gameplay/ui/hint/arrow_down",
            "gameplay/ui/hint/arrow_left_up",
            "gameplay/ui/hint/arrow_back",
            "gameplay/ui/hint/arrow_forward",
            "gameplay/ui/ho/cross_out_0",
            "gameplay/ui/ho/cross_out_1",
            "gameplay/ui/ho/cross_out_2",
            "gameplay/ui/inventory/slot_flash",
            "inventory/items/plus_on",
            "inventory/items/plus_off",
        };
        // Reported against "the game" because no content file holds the name.
        for (const char* material : materials)
            RequireMaterial("the game", "", material, globalMaterials);
        // LoadInventory could only note these pairs, since globalMaterials is filled after it has
        // run.
        for (const auto& [item, material] : itemMaterials)
            RequireMaterial(kInventoryFile, item, material, globalMaterials);
        static const char* const textKeys[] = {
            "gameplay/ui/give_item_window/you_got_a",
            "gameplay/comments/inventory_item_partially_collected",
            "gameplay/ui/hint_unavailable",
            "gameplay/ui/skip_unavailable",
            "gameplay/ui/items_list",
            "gameplay/ui/popup_item_text",
        };
        for (const char* key : textKeys)
            RequireText("the game", "", key);
        // The pointers the mini-games and the play code switch to.
        static const char* const cursorKeys[] = {"default", "click", "finger", "arrow_back", "loupe"};
        for (const char* cursor : cursorKeys)
            if (cursorsKnown && !cursors.count(cursor))
                Report(kCursorsFile, "", "no cursor '" + std::string(cursor) + "', which the game asks for");
    }

    // Adds the material ("shader") names a resource list defines, named as
    // the resource catalogue names them: the enclosing group elements, then
    // the "name" attribute.
    void CollectMaterials(const std::string& file, std::set<std::string>& into)
    {
        std::unique_ptr<XMLNodeA> root = LoadXml(file, "");
        // A 'shader' named 'comment_box' inside 'ui' inside 'gameplay' is entered as
        // gameplay/ui/comment_box; the root's own name is left out. The walk is a std::function so
        // that it can call itself.
        std::function<void(const XMLNodeA*, const std::string&)> walk = [&](const XMLNodeA* node,
                                                                            const std::string& prefix) {
            for (const XMLNodeA* child : Elements(node)) {
                const std::string name = Attribute(child, "name");
                // A named element ends the descent whatever its kind: a 'shader' adds its name,
                // others are passed over. An element without a name is a group and extends the
                // prefix.
                if (!name.empty()) {
                    if (std::string(child->GetName()) == "shader")
                        into.insert(prefix + name);
                    continue;
                }
                walk(child, prefix + child->GetName() + "/");
            }
        };
        if (root)
            walk(root.get(), "");
    }

    // Gathers the materials that count as known in all levels. A list that does not exist is
    // passed over without a problem, while one that exists but cannot be read is reported by
    // LoadXml. It reads inventorySubscreens, so LoadInventory has to run first.
    void LoadGlobalMaterials()
    {
        for (const char* file :
             {"data\\ui\\game_ui_resources_loaded.xml", "data\\cursors\\resources.xml", "data\\ingame_ui\\resources.xml",
              "data\\inventory\\resources.xml", "data\\diary\\resources.xml", "data\\artefact\\resources.xml",
              "data\\map\\resources.xml", "data\\mahjong\\resources.xml", "data\\scenes\\common\\resources.xml",
              "data\\scenes\\common\\resources_subscreens.xml"})
            if (VelkorEngine::FileManager::instance->FileExists(file))
                CollectMaterials(file, globalMaterials);
        for (const XMLNodeA* subscreen : Elements(inventorySubscreens.get())) {
            // The folder 'box' adds data\inventory_scenes\box\resources.xml. An empty folder is
            // passed over here and reported by CheckInventorySubscreens.
            const std::string folder = Attribute(subscreen, "scene_folder");
            const std::string file = kInventoryScenesFolder + folder + "\\resources.xml";
            if (!folder.empty() && VelkorEngine::FileManager::instance->FileExists(file))
                CollectMaterials(file, globalMaterials);
        }
    }

    // An inventory item or a part of one, as the inventory finds it.
    bool IsInventoryItem(const std::string& name) const
    {
        // Items are the children of the root and parts are the children of an item's 'parts'
        // element, so one half of a two-part item is a valid name too. Names are compared whole
        // and with their case.
        for (const XMLNodeA* item : Elements(inventory.get())) {
            if (name == item->GetName())
                return true;
            for (const XMLNodeA* part : Elements(item->GetChild("parts")))
                if (name == part->GetName())
                    return true;
        }
        return false;
    }

    void RequireText(const std::string& file, const std::string& where, const std::string& key)
    {
        if (!texts->HasText(key))
            Report(file, where, "missing text '" + key + "'");
    }

    // Cursors are named by the elements directly below the root; deeper elements are not read.
    void LoadCursors()
    {
        std::unique_ptr<XMLNodeA> root = LoadXml(kCursorsFile, "");
        if (!root)
            return;
        cursorsKnown = true;
        for (const XMLNodeA* cursor : Elements(root.get()))
            cursors.insert(cursor->GetName());
    }

public:
    // The sound catalogue: a sound is named by the path of its element below
    // the root; its file lies below "data\\audio\\".
    void LoadSounds()
    {
        std::unique_ptr<XMLNodeA> root = LoadXml(kAudioFile, "");
        if (!root)
            return;
        // From here on RequireSound compares names; if the catalogue could not be read, this stays
        // false and sound names are accepted unseen.
        soundsKnown = true;
        std::function<void(const XMLNodeA*, const std::string&)> walk = [&](const XMLNodeA* parent,
                                                                            const std::string& prefix) {
            // An element 'click' with a file name, inside 'ui' inside 'sounds', becomes
            // sounds/ui/click; the root's own name is left out. The first level has an empty
            // prefix, so no slash is put before its names.
            for (const XMLNodeA* element : Elements(parent)) {
                const std::string name = prefix.empty() ? element->GetName() : prefix + "/" + element->GetName();
                if (element->HasAttribute("file_name")) {
                    // Entered before the file is looked for, so a missing file is reported once
                    // here and not again at each use of the sound.
                    sounds.insert(name);
                    const std::string file = "data\\audio\\" + Attribute(element, "file_name");
                    if (!VelkorEngine::FileManager::instance->FileExists(file))
                        Report(kAudioFile, name, "sound file '" + file + "' does not exist");
                }
                // The descent goes on whether or not the element has a file, so a sound may hold
                // further sounds below it.
                walk(element, name);
            }
        };
        walk(root.get(), "");
    }

    // Refers to the checker's own set, so the caller has to copy it before the checker goes. It is
    // empty until LoadSounds has read the catalogue.
    const std::set<std::string>& Sounds() const { return sounds; }

private:
    // An empty name means that the optional attribute was left out, and is accepted.
    void RequireSound(const std::string& file, const std::string& where, const std::string& name)
    {
        if (soundsKnown && !name.empty() && !sounds.count(name))
            Report(file, where, "unknown sound '" + name + "'");
    }

    // Loads the inventory and its close-up list and checks the items one by one. Sounds and texts
    // are compared at once because their catalogues are already loaded; materials are put aside in
    // itemMaterials for CheckNamedResources.
    void LoadInventory()
    {
        inventory = LoadXml(kInventoryFile, "");
        inventorySubscreens = LoadXml(kInventorySubscreensFile, "");
        for (const XMLNodeA* item : Elements(inventory.get())) {
            const std::string name = item->GetName();
            // Built for its errors alone and dropped at once: what the quest engine raises while
            // reading the item becomes a problem, and the remaining checks of the item still run.
            Guard(kInventoryFile, name, [&] { QuestEngine::InventoryItemInfo info(nullptr, item); });
            RequireSound(kInventoryFile, name, Attribute(item, "sound"));
            for (const XMLNodeA* zone : Elements(item->GetChild("drop_zones")))
                RequireSound(kInventoryFile, name + "/" + zone->GetName(), Attribute(zone, "sound"));
            // An item 'key' without a 'text' attribute is looked up as
            // gameplay/inventory_items/key; with the attribute, its value is the whole key.
            RequireText(kInventoryFile, name,
                        item->HasAttribute("text") ? Attribute(item, "text") : "gameplay/inventory_items/" + name);
            // The icon, its large picture beside it, the parts' and the
            // counted icons: the bar and the pop-up draw them all.
            const std::string icon = Attribute(item, "shader");
            // An icon 'inventory/items/key' also asks for 'inventory/items/key_big'; an item
            // without an icon asks for neither.
            if (!icon.empty()) {
                itemMaterials.push_back({name, icon});
                itemMaterials.push_back({name, icon + "_big"});
            }
            // Both groups are read alike, as children with an optional 'shader'. A material found
            // here is recorded under the item and the child, such as key/half_1.
            for (const char* group : {"parts", "icon"})
                for (const XMLNodeA* child : Elements(item->GetChild(group)))
                    if (child->HasAttribute("shader"))
                        itemMaterials.push_back({name + "/" + child->GetName(), Attribute(child, "shader")});
            // atoi turns both '0' and a value without digits into 0, which counts as not
            // interactive. An interactive item 'box' needs an element 'iss_box'; the test is left
            // out when the close-up list did not load, since that is already reported.
            const char* interactive = item->GetAttribute("interactive");
            if (interactive && std::atoi(interactive) != 0 && inventorySubscreens &&
                inventorySubscreens->GetChild(("iss_" + name).c_str()) == nullptr)
                Report(kInventorySubscreensFile, "iss_" + name,
                       "interactive item '" + name + "' has no inventory close-up");
        }
    }

    void CheckInventorySubscreens()
    {
        for (const XMLNodeA* subscreen : Elements(inventorySubscreens.get())) {
            const std::string folder = Attribute(subscreen, "scene_folder");
            const std::string file = Attribute(subscreen, "scene_file");
            // The element then gets no entry in locationLayers, so a quest placed in it is
            // reported by RequireLocation as well.
            if (folder.empty() || file.empty()) {
                Report(kInventorySubscreensFile, subscreen->GetName(), "needs 'scene_folder' and 'scene_file'");
                continue;
            }
            LoadedScene scene;
            if (LoadScene(kInventoryScenesFolder + folder + "\\" + file, scene)) {
                // Filed under the element's name, such as 'iss_box'. A scene that failed to load
                // leaves no entry.
                locationLayers[subscreen->GetName()] = LayerPaths(scene);
                CheckScripts(scene, nullptr);
            }
        }
    }

    // The layers the in-game interface finds by path in its scenes ("*/"
    // before a name: by that name anywhere in the scene); a missing one stops
    // the game when a location is entered.
    void CheckInterfaceScenes()
    {
        // An empty layer list still has the scene loaded and its label texts and materials
        // checked, as for the artefact scene. A layer the interface code starts to look up has to
        // be added here.
        static const std::vector<std::pair<const char*, std::vector<const char*>>> required = {
            {"data\\ingame_ui\\ui.xml",
             {"bonus_container/bonus_0/points", "bonus_container/bonus_1/points", "bonus_container/bonus_2/points",
              "bonus_container/bonus_3/points", "bonus_container/bonus_4/points",
              "right_part_parent/hint_skip_button_parent/hint_button_parent/hint_button",
              "right_part_parent/hint_skip_button_parent/skip_button_parent/skip_button",
              "left_part_parent/diary_ui_parent/book_selection", "right_part_parent/artefact_parrent/artefact"}},
            {"data\\ingame_ui\\ui_ho_list.xml",
             {"parent/slide_parent", "parent/slide_parent/background/items_list_label"}},
            {"data\\ingame_ui\\ui_ho_silhouettes.xml",
             {"parent/slide_parent", "parent/slide_parent/background/items_list_label"}},
            {"data\\ingame_ui\\ui_minigame_description.xml", {"parent", "parent/background", "parent/background/text"}},
            {"data\\artefact\\scene.xml", {}},
            {"data\\ingame_ui\\ui_inventory.xml",
             {"inventory/info/inventory", "inventory/slots_parent/slots_slide_parent",
              "inventory/slots_parent/slots_slide_parent/slots_scroll_clipper",
              "inventory/slots_parent/slots_slide_parent/slots_scroll_clipper/slots_scroll_parent",
              "*/scroll_left_button", "*/scroll_right_button", "give_item_pop_up",
              "give_item_pop_up/window/background/item_place", "give_item_pop_up/window/background/you_got_label"}},
        };
        for (const auto& [file, layers] : required) {
            LoadedScene scene;
            if (!LoadScene(file, scene))
                continue;
            CheckLabelTexts(scene);
            // These scenes belong to no level, so their materials have to come from the lists
            // loaded at start-up.
            for (const XMLNodeA* layer : scene.layerOrder)
                if (layer->HasAttribute("shader"))
                    RequireMaterial(file, "layer '" + SceneTools::GetLayerPath(layer) + "'", Attribute(layer, "shader"),
                                    globalMaterials);
            for (const char* layer : layers) {
                const std::string wanted = layer;
                // rfind from position 0 matches at the very start or not at all, so this tests for
                // the prefix. A wanted path without it must exist exactly as written.
                if (wanted.rfind("*/", 0) != 0) {
                    if (!scene.layers.count(wanted))
                        Report(file, "", "missing layer '" + wanted + "'");
                    continue;
                }
                const std::string name = wanted.substr(2);
                // The slash in front keeps longer names out: 'scroll_left_button' is found at
                // 'inventory/scroll_left_button' but not at 'inventory/big_scroll_left_button'. A
                // layer at the top level has no slash before it, hence the separate comparison
                // with the bare name.
                const std::string tail = "/" + name;
                bool found = false;
                for (const auto& entry : scene.layers) {
                    const std::string& path = entry.first;
                    if (path == name || (path.size() > tail.size() &&
                                         path.compare(path.size() - tail.size(), tail.size(), tail) == 0))
                        found = true;
                }
                if (!found)
                    Report(file, "", "no layer named '" + name + "'");
            }
        }
    }

    // Each icon the names file of a map lists needs its picture and the
    // anchor of its title in the map's scene.
    void CheckMapScenes()
    {
        static const std::pair<const char*, const char*> maps[] = {
            {"data\\map\\scene.xml", "data\\map\\scenes_names.xml"},
            {"data\\map\\scene_ce.xml", "data\\map\\scenes_names_ce.xml"},
        };
        for (const auto& [sceneFile, namesFile] : maps) {
            LoadedScene scene;
            // Read before the scene's result is tested, so that problems of both files are
            // reported in one run.
            std::unique_ptr<XMLNodeA> names = LoadXml(namesFile, "");
            if (!LoadScene(sceneFile, scene) || !names)
                continue;
            for (const XMLNodeA* icon : Elements(names.get()))
                for (const char* part : {"opened_picture", "scene_name_label"}) {
                    // An icon 'hall' needs root_container/hall/slot/opened_picture and
                    // root_container/hall/slot/scene_name_label.
                    const std::string layer = std::string("root_container/") + icon->GetName() + "/slot/" + part;
                    if (!scene.layers.count(layer))
                        Report(sceneFile, icon->GetName(), "missing layer '" + layer + "'");
                }
        }
    }

    // The scene through the scene loader, its layers listed by path.
    bool LoadScene(const std::string& file, LoadedScene& scene)
    {
        scene.file = file;
        if (!Guard(file, "", [&] {
                SceneTools::SceneLoader loader;
                scene.root = loader.Load(file);
            }))
            return false;
        // A load can end without an error and still give no root. Callers rely on a root being
        // there after true: CheckScripts uses it without a test.
        if (!scene.root) {
            Report(file, "", "the scene file holds no element");
            return false;
        }
        // A parent is listed before its children, which makes layerOrder the document order. When
        // two layers share a path the map keeps the later one, while layerOrder holds both.
        std::function<void(const XMLNodeA*)> walk = [&](const XMLNodeA* parent) {
            for (const XMLNodeA* layer : Elements(parent)) {
                scene.layers[SceneTools::GetLayerPath(layer)] = layer;
                scene.layerOrder.push_back(layer);
                walk(layer);
            }
        };
        // A scene without a 'layers' element gives an empty list and still counts as loaded.
        walk(scene.root->GetChild("layers"));
        return true;
    }

    // What a location's layers ask of the game logic: their items, drop
    // zones, mini-games, comments, close-ups, places and cursors.
    void CheckLayers(const LoadedScene& scene, const XMLNodeA* level, const std::string& place, bool hasItemGroups,
                     const std::set<std::string>& subscreens)
    {
        // Mini-games are configured on the level and not in the scene, which is why the two
        // problems about a missing configuration are reported against the levels file.
        const XMLNodeA* miniGames = level->GetChild("mini_games");
        for (const XMLNodeA* layer : scene.layerOrder) {
            const std::string path = SceneTools::GetLayerPath(layer);
            const std::string where = "layer '" + path + "'";
            if (layer->HasAttribute("inventory_item")) {
                const std::string item = Attribute(layer, "inventory_item");
                if (!IsInventoryItem(item))
                    Report(scene.file, where, "inventory item '" + item + "' does not exist");
            }
            // The attribute may name several items; the quest engine's own parser splits it, and
            // each unknown item becomes a problem of its own.
            if (layer->HasAttribute("accepts_items"))
                for (const std::string& item : QuestEngine::ParseAcceptedItems(Attribute(layer, "accepts_items")))
                    if (!IsInventoryItem(item))
                        Report(scene.file, where, "accepts unknown inventory item '" + item + "'");
            if (layer->HasAttribute("mini_game_name")) {
                const std::string name = Attribute(layer, "mini_game_name");
                const XMLNodeA* game = miniGames ? miniGames->GetChild(name.c_str()) : nullptr;
                if (!miniGames)
                    Report(kLevelsFile, place, "level has no 'mini_games' element for mini-game '" + name + "'");
                else if (!game)
                    Report(kLevelsFile, place, "mini-game '" + name + "' of " + where + " is not configured");
                if (layer->HasAttribute("mini_game_click_area_layer")) {
                    // The area is given by its full path and has to stand in the same scene as the
                    // layer that names it.
                    const std::string area = Attribute(layer, "mini_game_click_area_layer");
                    if (!scene.layers.count(area))
                        Report(scene.file, where, "click area layer '" + area + "' does not exist");
                }
            }
            // strtol leaves `end` at the start when it finds no number, so 'yes' is reported. A
            // number with text behind it, such as '1x', is accepted.
            for (const char* flag : {"no_rapid_clicks", "always_allow_clicks", "do_not_discard_item"})
                if (layer->HasAttribute(flag)) {
                    const std::string value = Attribute(layer, flag);
                    char* end = nullptr;
                    std::strtol(value.c_str(), &end, 10);
                    if (value.empty() || end == value.c_str())
                        Report(scene.file, where, std::string("'") + flag + "' is not a number: '" + value + "'");
                }
            // In the place 'hall' the comment 'door' is looked up as
            // gameplay/comments/scenes/hall/door. The place is the level's also for layers of its
            // close-ups.
            const std::string comment = Attribute(layer, "comment");
            if (!comment.empty() && !hasItemGroups)
                RequireText(scene.file, where, "gameplay/comments/scenes/" + place + "/" + comment);
            // Clicked layers open close-ups only where there are no item groups.
            const std::string subscreen = Attribute(layer, "subscreen");
            // `subscreens` holds the close-ups of all depths, so a layer may open one that is
            // nested inside another.
            if (!subscreen.empty() && !hasItemGroups && !subscreens.count(subscreen))
                Report(scene.file, where, "opens unknown subscreen '" + subscreen + "'");
            if (layer->HasAttribute("go_to")) {
                const std::string target = Attribute(layer, "go_to");
                if (!places.count(target))
                    Report(scene.file, where, "goes to unknown place '" + target + "'");
            }
            RequireSound(scene.file, where, Attribute(layer, "go_to_sound"));
            const std::string cursor = Attribute(layer, "cursor");
            if (!cursor.empty() && cursorsKnown && !cursors.count(cursor))
                Report(scene.file, where, "unknown cursor '" + cursor + "'");
        }
    }

    // Scripts compile, and the handlers they define name what the scene has.
    // `dropZones` is null for scenes that receive no item handlers.
    void CheckScripts(const LoadedScene& scene, const std::set<std::string>* dropZones)
    {
        // Each script is checked in two ways: Lua compiles it, and its text is searched with
        // regular expressions for handlers, requests and sound names. It is not run, so names put
        // together at run time are not seen.
        for (const XMLNodeA* script : Elements(scene.root->GetChild("scripts"))) {
            const std::string name = Attribute(script, "file_name");
            if (name.empty())
                continue;
            std::string path;
            // Script names are relative to the scene file that lists them.
            VelkorEngine::JoinRelativePath(scene.file, name, path);
            std::string source;
            // A script that cannot be opened or read is reported against the scene that names it,
            // and the next script is tried.
            if (!Guard(scene.file, "script '" + name + "'", [&] {
                    std::unique_ptr<VelkorEngine::FileBinary> file =
                        VelkorEngine::FileManager::instance->OpenFile(path, 0x1000000, false);
                    source.resize(file->GetSize());
                    // An empty script compiles, and there is nothing to read for it.
                    if (!source.empty())
                        file->Read(1, source.data(), uint32_t(source.size()));
                }))
                continue;
            // Each script gets a new state, closed before the next one. Loading compiles the chunk
            // without calling it, so none of the game's functions have to be registered.
            lua_State* state = luaL_newstate();
            // On failure Lua leaves its message on the stack. The string belongs to the state, so
            // it has to be copied into the problem before lua_close.
            if (luaL_loadbuffer(state, source.data(), source.size(), path.c_str()) != 0)
                Report(path, "", std::string("script does not compile: ") + lua_tostring(state, -1));
            lua_close(state);
            // The text searches do not need a compiled chunk and run even when compilation failed.
            CheckHandlers(scene, path, source, dropZones);
            // Sound names a script spells out.
            static const std::regex soundName(R"re("(sounds/[A-Za-z0-9_/]+)")re");
            // The pattern takes a whole double-quoted literal; group 1 is the name without its
            // quotes, such as sounds/ui/click.
            for (auto it = std::sregex_iterator(source.begin(), source.end(), soundName);
                 it != std::sregex_iterator(); ++it)
                RequireSound(path, "", (*it)[1]);
        }
    }

    // Finds handlers by their function names, which carry what they handle: ON_CLICK_ and a layer
    // path, or ON_USE_ with an item, '_ON_' and a drop zone. Then it looks for requests that name
    // texts. `path` is the script, against which the problems are reported.
    void CheckHandlers(const LoadedScene& scene, const std::string& path, const std::string& source,
                       const std::set<std::string>* dropZones)
    {
        static const std::regex handler(R"(function\s+(ON_(CLICK|USE)_([A-Za-z0-9_]+))\s*\()");
        for (auto it = std::sregex_iterator(source.begin(), source.end(), handler); it != std::sregex_iterator();
             ++it) {
            // Group 1 is the whole function name, group 2 is CLICK or USE and group 3 the rest:
            // ON_USE_key_ON_door gives itself, 'USE' and 'key_ON_door'.
            const std::string function = (*it)[1];
            std::string rest = (*it)[3];
            if ((*it)[2] == "CLICK") {
                std::string layer;
                // A function name cannot hold a slash, so three underscores stand for one:
                // 'panel___button_1' becomes 'panel/button_1'. Adding 2 to `i` and the loop's own
                // step together pass the three characters; other underscores are copied.
                for (std::size_t i = 0; i < rest.size(); ++i) {
                    if (rest.compare(i, 3, "___") == 0) {
                        layer += '/';
                        i += 2;
                    } else {
                        layer += rest[i];
                    }
                }
                // Clicks are compared with the layers of this one scene, whereas the drop zones
                // below come from all scenes of the location.
                if (!scene.layers.count(layer))
                    Report(path, function, "handles clicks on layer '" + layer + "' that the scene does not have");
                continue;
            }
            if (dropZones == nullptr)
                continue;
            // The first '_ON_' divides the name. In 'key_ON_door' it stands at 3, which gives the
            // item 'key' and, from 3 + 4 = 7, the zone 'door'.
            const std::size_t on = rest.find("_ON_");
            if (on == std::string::npos) {
                Report(path, function, "item handler without '_ON_'");
                continue;
            }
            const std::string item = rest.substr(0, on);
            const std::string zone = rest.substr(on + 4);
            if (!IsInventoryItem(item))
                Report(path, function, "handles unknown inventory item '" + item + "'");
            // Zones are compared by layer name and not by path, so the name in the handler fits a
            // layer at any depth.
            if (!dropZones->count(zone))
                Report(path, function, "handles drop zone '" + zone + "' that no scene of the location has");
        }
        // Requests with a fixed value that name texts.
        static const std::regex request(R"re(set_var\(\s*"(_start_dialog|_start_dialog_modal|_show_comment|_show_random_comment)"\s*,\s*"([^"]+)"\s*\))re");
        // Group 1 is the variable and group 2 its value. The pattern needs both as literals, so a
        // value the script computes is not checked.
        for (auto it = std::sregex_iterator(source.begin(), source.end(), request); it != std::sregex_iterator();
             ++it) {
            const std::string variable = (*it)[1];
            const std::string value = (*it)[2];
            // A comment is a single text: the value 'hall/locked' must exist as
            // gameplay/comments/scenes/hall/locked.
            if (variable == "_show_comment") {
                RequireText(path, variable, "gameplay/comments/scenes/" + value);
            } else {
                // Dialogs and random comments are groups of texts, so one key found is enough. The
                // dialog 'intro' is searched as gameplay/dialogs/intro/, while a random comment's
                // value is passed on without a closing slash.
                std::vector<std::string> keys;
                texts->GetSubKeys(variable == "_show_random_comment" ? "gameplay/comments/scenes/" + value
                                                                     : "gameplay/dialogs/" + value + "/",
                                  keys);
                if (keys.empty())
                    Report(path, variable, "no texts for '" + value + "'");
            }
        }
    }

    // A glint has to name its layer by full path, in the one scene the glints file was listed for.
    void CheckGlints(const std::string& file, const LoadedScene& scene)
    {
        std::unique_ptr<XMLNodeA> root = LoadXml(file, "");
        for (const XMLNodeA* glint : Elements(root.get())) {
            const std::string layer = Attribute(glint, "layer");
            if (!scene.layers.count(layer))
                Report(file, glint->GetName(), "layer '" + layer + "' does not exist in " + scene.file);
        }
    }

    // A close-up and the close-ups nested in it; their scenes join `scenes`.
    void CheckSubscreen(const XMLNodeA* element, const std::string& where, std::vector<LoadedScene>& scenes)
    {
        const std::string folder = Attribute(element, "scene_folder");
        const std::string file = Attribute(element, "scene_file");
        // An incomplete element is reported, but the close-ups nested in it are still visited
        // below.
        if (folder.empty() || file.empty()) {
            Report(kLevelsFile, where, "subscreen needs 'scene_folder' and 'scene_file'");
        } else {
            LoadedScene scene;
            if (LoadScene("data\\scenes\\" + folder + "\\" + file, scene)) {
                // Looked up by full path, so the button must stand at the top level of the
                // close-up's scene, and its type must be 'button'.
                auto button = scene.layers.find("close_button");
                if (button == scene.layers.end())
                    Report(scene.file, "", "subscreen '" + std::string(element->GetName()) + "' has no layer 'close_button'");
                else if (Attribute(button->second, "type") != "button")
                    Report(scene.file, "layer 'close_button'", "is not a button");
                // Tested apart from the button, so a close-up that lacks both layers gets two
                // problems.
                if (!scene.layers.count("kessvar"))
                    Report(scene.file, "", "subscreen '" + std::string(element->GetName()) + "' has no layer 'kessvar'");
                if (element->HasAttribute("glints_file"))
                    CheckGlints("data\\scenes\\" + folder + "\\" + Attribute(element, "glints_file"), scene);
                // The glints check and this copy of the paths have to come before `scene` is moved
                // into the list.
                locationLayers[element->GetName()] = LayerPaths(scene);
                scenes.push_back(std::move(scene));
            }
        }
        // Each element child is taken for a nested close-up, and `where` grows by its name:
        // main_game/hall/drawer becomes main_game/hall/drawer/box.
        for (const XMLNodeA* child : Elements(element))
            CheckSubscreen(child, where + "/" + child->GetName(), scenes);
    }

    // Checks one level: its resource lists and mini-games, its scene and close-ups with their
    // scripts, then its item groups and hints. What the quest check needs later is left in
    // locationLayers, itemGroupLocations, searchedItems and stageEvents.
    void CheckLevel(const XMLNodeA* level, const std::string& where)
    {
        // The loop reports all missing attributes before the level is given up, and not just the
        // first.
        bool complete = true;
        for (const char* required : {"place", "scene_folder", "scene_file"})
            if (!level->HasAttribute(required)) {
                Report(kLevelsFile, where, std::string("level has no '") + required + "'");
                complete = false;
            }
        if (!complete)
            return;
        // Holds the place name and the file paths used below. `place` refers into it, so it has to
        // live to the end of the method.
        std::unique_ptr<QuestEngine::LocationInfo> info;
        if (!Guard(kLevelsFile, where, [&] { info = std::make_unique<QuestEngine::LocationInfo>(level); }))
            return;
        const std::string& place = info->place;

        // A copy, so that the materials of this level's own lists are known here and not in other
        // levels.
        std::set<std::string> materials = globalMaterials;
        for (const XMLNodeA* list : Elements(level->GetChild("resources"))) {
            const std::string file = Attribute(list, "file_name");
            if (file.empty())
                Report(kLevelsFile, where, "resource list without 'file_name'");
            else
                CollectMaterials(file, materials);
        }

        // This part needs no scene and stands before the scene is loaded, so the mini-games are
        // checked even when that load ends the method.
        for (const XMLNodeA* game : Elements(level->GetChild("mini_games"))) {
            const std::string type = Attribute(game, "type");
            if (type.empty())
                Report(kLevelsFile, where + "/" + game->GetName(), "mini-game has no 'type'");
            else if (TheGame::MiniGamesFactory::FindRow(type) == nullptr)
                Report(kLevelsFile, where + "/" + game->GetName(), "unknown mini-game type '" + type + "'");
            CheckMiniGameFiles(game, where + "/" + game->GetName());
            // Shown above the game while it runs; without it the panel reads
            // a placeholder.
            stageEvents[currentStage].insert("mini-game " + std::string(game->GetName()));
            if (!game->HasAttribute("description"))
                Report(kLevelsFile, where + "/" + game->GetName(), "mini-game has no 'description'");
            else
                RequireText(kLevelsFile, where + "/" + game->GetName(), Attribute(game, "description"));
        }

        // The level's own scene stays at index 0 and CheckSubscreen appends the close-ups.
        // Appending may move the elements, so scenes[0] is indexed afresh and not held by
        // reference.
        std::vector<LoadedScene> scenes(1);
        if (!LoadScene(info->sceneFilePath, scenes[0]))
            return;
        // From here the place counts as a location with a scene; a level that ends earlier leaves
        // no entry, and quests placed in it are reported by RequireLocation.
        locationLayers[place] = LayerPaths(scenes[0]);
        if (!info->glintsFilePath.empty())
            CheckGlints(info->glintsFilePath, scenes[0]);

        std::set<std::string> subscreens;
        // Collects the names of all depths before any layer is checked, so a layer may open a
        // close-up that is declared later.
        std::function<void(const XMLNodeA*)> names = [&](const XMLNodeA* parent) {
            for (const XMLNodeA* child : Elements(parent)) {
                subscreens.insert(child->GetName());
                names(child);
            }
        };
        names(level->GetChild("subscreens"));
        for (const XMLNodeA* subscreen : Elements(level->GetChild("subscreens")))
            CheckSubscreen(subscreen, where + "/" + subscreen->GetName(), scenes);

        // Item files mark a level with a search. This switches off the comment and close-up tests
        // in CheckLayers and switches on the hints check at the end.
        const bool hasItemGroups = !info->itemFiles.empty();
        if (hasItemGroups) {
            itemGroupLocations.insert(place);
            itemGroupLocations.insert(subscreens.begin(), subscreens.end());
        }
        // Filled from all scenes before any script is looked at, because a script of one scene may
        // handle a drop zone that stands in another scene of the same location.
        std::set<std::string> dropZones;
        for (const LoadedScene& scene : scenes) {
            CheckLayers(scene, level, place, hasItemGroups, subscreens);
            CheckLabelTexts(scene);
            for (const XMLNodeA* layer : scene.layerOrder) {
                // Compared with the global materials and this level's own lists; a layer with an
                // absent or empty 'shader' is accepted.
                const std::string material = Attribute(layer, "shader");
                if (!material.empty() && !materials.count(material))
                    Report(scene.file, "layer '" + SceneTools::GetLayerPath(layer) + "'",
                           "unknown material '" + material + "'");
            }
            for (const XMLNodeA* layer : scene.layerOrder)
                if (layer->HasAttribute("accepts_items")) {
                    // The name goes to the script check and the path to the quest events: a layer
                    // 'table/box' that accepts 'key' gives the zone 'box' and the event 'apply key
                    // on table/box'.
                    dropZones.insert(layer->GetName());
                    for (const std::string& item : QuestEngine::ParseAcceptedItems(Attribute(layer, "accepts_items")))
                        stageEvents[currentStage].insert("apply " + item + " on " + SceneTools::GetLayerPath(layer));
                }
        }
        for (const LoadedScene& scene : scenes)
            CheckScripts(scene, &dropZones);

        // Items, like the hints after them, are looked up in the level's own scene and not in its
        // close-ups.
        for (const std::string& itemFile : info->itemFiles)
            CheckItems(itemFile, place, scenes[0]);
        if (hasItemGroups && !info->hintsFilePath.empty())
            CheckHints(info->hintsFilePath, scenes[0]);
    }

    // Every file a mini-game's configuration names ("..._file_name", on the
    // game's element or on one of its children) exists and parses.
    void CheckMiniGameFiles(const XMLNodeA* game, const std::string& where)
    {
        // Holds the game's element and its direct children; elements further down are not
        // examined.
        std::vector<const XMLNodeA*> elements{game};
        for (const XMLNodeA* child : Elements(game))
            elements.push_back(child);
        for (const XMLNodeA* element : elements)
            for (std::size_t i = 0; i < element->GetAttributeCount(); ++i) {
                const std::string key = element->GetAttributeName(i) ? element->GetAttributeName(i) : "";
                const char* value = element->GetAttributeValue(i);
                const std::string suffix = "_file_name";
                // The lengths are compared first so that the subtraction cannot wrap. The suffix
                // has 10 characters: 'board_file_name' qualifies, while plain 'file_name' has 9
                // and does not.
                if (key.size() < suffix.size() || key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
                    continue;
                const std::string file = value ? value : "";
                // An attribute gets one problem at most: its value is empty, the file is missing,
                // or the file cannot be read as XML, tried in that order.
                if (file.empty())
                    Report(kLevelsFile, where, "'" + key + "' is empty");
                else if (!VelkorEngine::FileManager::instance->FileExists(file))
                    Report(kLevelsFile, where, "'" + key + "' names missing file '" + file + "'");
                else
                    LoadXml(file, "");
            }
    }

    // The hint system points at a layer of the scene the player stands in;
    // `layers` may hold several paths joined by '|'.
    void CheckLocationLayers(const std::string& file, const std::string& where, const std::string& location,
                             const std::string& what, const std::string& layers)
    {
        auto scene = locationLayers.find(location);
        if (scene == locationLayers.end())
            return; // reported once per location by the caller
        // Splits at '|'. For 'a/b|c' the first piece ends at 3 and the next starts at 4; there the
        // end becomes the length, 5, and the start 6, which ends the loop. Empty pieces are passed
        // over.
        std::size_t start = 0;
        while (start <= layers.size()) {
            std::size_t end = layers.find('|', start);
            if (end == std::string::npos)
                end = layers.size();
            const std::string layer = layers.substr(start, end - start);
            if (!layer.empty() && !scene->second.count(layer))
                Report(file, where, what + " '" + layer + "' does not exist in the scene of '" + location + "'");
            start = end + 1;
        }
    }

    // Gives a location its one report. ForEachLocation skips the element after false, so the
    // checks it calls can count on a known location.
    bool RequireLocation(const std::string& file, const XMLNodeA* location)
    {
        if (locationLayers.count(location->GetName()))
            return true;
        Report(file, location->GetName(), "location is no place or close-up with a scene");
        return false;
    }

    // Drop zones are matched by layer name, wherever the layer stands.
    bool HasLayerNamed(const std::string& location, const std::string& name) const
    {
        // 'box' fits 'box' and 'table/box' but not 'toolbox', where the character before the last
        // three is an 'l' and not a slash. CheckQuests uses the answer to add a note to a problem,
        // not to accept a zone.
        auto scene = locationLayers.find(location);
        if (scene == locationLayers.end())
            return false;
        for (const std::string& path : scene->second)
            if (path == name || (path.size() > name.size() && path[path.size() - name.size() - 1] == '/' &&
                                 path.compare(path.size() - name.size(), name.size(), name) == 0))
                return true;
        return false;
    }

    // Calls `check` for every location element of a quest or navigation
    // file that names a known location; a missing file has none.
    template <class Check> void ForEachLocation(const std::string& file, Check check)
    {
        // Run has already found the quest file, so this test matters for the navigation file,
        // which may be absent without a problem.
        if (!VelkorEngine::FileManager::instance->FileExists(file))
            return;
        std::unique_ptr<XMLNodeA> root = LoadXml(file, "");
        for (const XMLNodeA* location : Elements(root.get()))
            if (RequireLocation(file, location))
                check(location);
    }

    // Compares a quest file with what the levels left behind, and then the other way round: each
    // item use and mini-game of the stage must be answered by a quest. The levels and inventory
    // close-ups must therefore be checked before it runs.
    void CheckQuests(const std::string& file, const std::string& stage)
    {
        // Filled with the same wording CheckLevel uses for stageEvents. The two are compared as
        // plain strings, so both have to be changed together.
        std::set<std::string> answered;
        ForEachLocation(file, [&](const XMLNodeA* location) {
            const std::string scene = location->GetName();
            for (const XMLNodeA* quest : Elements(location)) {
                const std::string where = scene + "/" + quest->GetName();
                const std::string type = Attribute(quest, "type");
                // True for a quest that the search itself completes: in 'hall', a condition
                // holding _all_items_collected_on-hall, or the collecting of an item that is
                // searched for. `searchedItems` spans all levels, not just this location.
                const bool doneBySearch =
                    (type == "condition" &&
                     Attribute(quest, "condition").find("_all_items_collected_on-" + scene) != std::string::npos) ||
                    (type == "inventory_item" && searchedItems.count(Attribute(quest, "inventory_item")));
                // Layers go unchecked only when both hold: the location has item groups and the
                // search completes the quest. In a place without item groups the same quest has
                // its layers checked.
                const bool questLayersShown = !itemGroupLocations.count(scene) || !doneBySearch;
                const std::string highlight = Attribute(quest, "highlight_layer");
                if (!highlight.empty() && questLayersShown)
                    CheckLocationLayers(file, where, scene, "highlight layer", highlight);
                if (type == "click" && questLayersShown)
                    CheckLocationLayers(file, where, scene, "click layer", Attribute(quest, "click_layer"));
                // An item quest without a highlight layer points at the item itself, so the item's
                // name is used as a layer path. With a highlight layer, that one has been checked
                // instead.
                if (type == "inventory_item" && highlight.empty() && questLayersShown)
                    CheckLocationLayers(file, where, scene, "item layer", Attribute(quest, "inventory_item"));
                // The hint system is told of a use by the drop zone's layer
                // path, and of a finished mini-game by the game's name.
                if (type == "apply_item") {
                    // The zone must be a full path. If 'box' is given where the layer is
                    // 'table/box', the message adds that a layer has that name.
                    const std::string zone = Attribute(quest, "drop_zone");
                    const auto layers = locationLayers.find(scene);
                    if (!zone.empty() && layers != locationLayers.end() && !layers->second.count(zone))
                        Report(file, where,
                               "drop zone '" + zone + "' is no layer path of the scene of '" + scene + "'" +
                                   (HasLayerNamed(scene, zone) ? " (a layer has that name)" : ""));
                    // Recorded even when the zone is wrong. It then does not match the event of
                    // the real layer, which can show up below as unanswered too.
                    answered.insert("apply " + Attribute(quest, "inventory_item") + " on " + zone);
                }
                if (type == "complete_mini_game")
                    answered.insert("mini-game " + Attribute(quest, "mini_game_name"));
                const std::string item = Attribute(quest, "highlight_inventory_item");
                if (!item.empty() && !IsInventoryItem(item))
                    Report(file, where, "highlights unknown inventory item '" + item + "'");
            }
        });
        // What the stage's places do must be known to its quests, or the
        // hint system logs an error each time it is done.
        for (const std::string& event : stageEvents[stage])
            if (!answered.count(event))
                Report(file, "", "no quest answers '" + event + "'");
    }

    // A way is an element named after the location it leads to, while its 'layer' stands in the
    // location it starts from. In 'hall' a way 'cellar' needs a scene known for 'cellar' and its
    // layer in the scene of 'hall'.
    void CheckNavigation(const std::string& file)
    {
        ForEachLocation(file, [&](const XMLNodeA* location) {
            for (const XMLNodeA* way : Elements(location)) {
                const std::string where = std::string(location->GetName()) + "/" + way->GetName();
                if (!locationLayers.count(way->GetName()))
                    Report(file, where, "leads to a location that is no place or close-up with a scene");
                CheckLocationLayers(file, where, location->GetName(), "way layer", Attribute(way, "layer"));
            }
        });
    }

    // Reads one item file through the quest engine's own group loader and compares its layers with
    // the level's scene. It fills searchedItems, so it has to run before CheckQuests.
    void CheckItems(const std::string& file, const std::string& place, const LoadedScene& scene)
    {
        std::unique_ptr<QuestEngine::GroupManager> groups;
        if (!Guard(file, "", [&] { groups = std::make_unique<QuestEngine::GroupManager>(file, nullptr, place); }))
            return;
        for (const auto& group : groups->groups) {
            // For the place 'hall' and the group 'coins' the key is
            // gameplay/ho_items/hall/coins/_1.
            RequireText(file, "group '" + group->groupName + "'",
                        "gameplay/ho_items/" + place + "/" + group->groupName + "/_1");
            for (const auto& item : group->items) {
                searchedItems.insert(item->name);
                // The layer's last part must equal the item's name: 'shelf/coin_1' gives 'coin_1'.
                // For a path without a slash rfind returns npos, and npos + 1 is 0, so the whole
                // path is compared.
                if (!scene.layers.count(item->layer_full_name))
                    Report(file, item->name, "layer '" + item->layer_full_name + "' does not exist in " + scene.file);
                else if (item->layer_full_name.substr(item->layer_full_name.rfind('/') + 1) != item->name)
                    Report(file, item->name, "the item's layer '" + item->layer_full_name + "' has another name");
            }
        }
        for (const auto& group : groups->groups)
            for (const std::string& layer : group->layers)
                if (!scene.layers.count(layer))
                    Report(file, "group '" + group->groupName + "'",
                           "layer '" + layer + "' does not exist in " + scene.file);
        // Just the layer is checked here; the key that goes with it is not compared with anything.
        for (const auto& [layer, key] : groups->blockedKeys)
            if (!scene.layers.count(layer))
                Report(file, "block_keys", "layer '" + layer + "' does not exist in " + scene.file);
    }

    // Compares the layer spots of a search's hints with the level's scene. Spots are the children
    // of an entry; those not named 'layer' are passed over.
    void CheckHints(const std::string& file, const LoadedScene& scene)
    {
        std::unique_ptr<XMLNodeA> root = LoadXml(file, "");
        for (const XMLNodeA* entry : Elements(root.get())) {
            // A missing condition does not end the check of the entry: its spots are still
            // examined.
            if (!entry->HasAttribute("condition"))
                Report(file, entry->GetName(), "hint entry has no 'condition'");
            for (const XMLNodeA* spot : Elements(entry)) {
                if (std::string(spot->GetName()) != "layer")
                    continue;
                if (!spot->HasAttribute("name"))
                    Report(file, entry->GetName(), "layer spot without 'name'");
                else if (!scene.layers.count(Attribute(spot, "name")))
                    Report(file, entry->GetName(),
                           "layer '" + Attribute(spot, "name") + "' does not exist in " + scene.file);
            }
        }
    }
};

} // namespace

// Gives, for example, 'data\levels\levels.xml: main_game/hall: place appears twice'; with an empty
// `where` the middle part and its colon are left out.
std::string FormatProblem(const ContentProblem& problem)
{
    if (problem.where.empty())
        return problem.file + ": " + problem.message;
    return problem.file + ": " + problem.where + ": " + problem.message;
}

namespace {

// Publishes a file manager over `gameFolder` for the time of its life.
class GameFiles {
public:
    explicit GameFiles(const std::string& gameFolder)
        : files(VelkorEngine::Utf8ToWide(gameFolder), true), previous(VelkorEngine::FileManager::instance)
    {
        // Done in the body, when the new manager has been built and the former one noted.
        VelkorEngine::FileManager::instance = &files;
    }
    // Runs before `files` is destroyed, so the instance pointer does not outlive the manager it
    // points to. Objects of this class that overlap have to end in the reverse order of their
    // start, or a former manager is put back too early.
    ~GameFiles() { VelkorEngine::FileManager::instance = previous; }
    // A copy's destructor would put the former manager back while the original is still in use.
    GameFiles(const GameFiles&) = delete;
    GameFiles& operator=(const GameFiles&) = delete;

private:
    VelkorEngine::FileManager files;
    VelkorEngine::FileManager* previous;
};

} // namespace

// Problems found on the way, such as missing sound files, are dropped with the checker. A
// catalogue that cannot be read gives an empty set.
std::set<std::string> CatalogueSounds(const std::string& gameFolder)
{
    // Stands before the checker because LoadSounds looks for files through the published instance.
    GameFiles files(gameFolder);
    Checker checker;
    checker.LoadSounds();
    return checker.Sounds();
}

// Returns the problems in the order they were found; an empty list means that none of the checks
// had anything to report.
std::vector<ContentProblem> CheckContent(const std::string& gameFolder)
{
    VelkorEngine::FileManager files(VelkorEngine::Utf8ToWide(gameFolder), true);
    VelkorEngine::FileManager* previous = VelkorEngine::FileManager::instance;
    VelkorEngine::FileManager::instance = &files;
    // Puts the former manager back on return and also when Run throws, since not all of Run is
    // inside Guard. Declared after `files`, it is destroyed first, so the pointer is changed
    // before the manager goes.
    struct Restore {
        VelkorEngine::FileManager* previous;
        ~Restore() { VelkorEngine::FileManager::instance = previous; }
    } restore{previous};
    // Declared last and so destroyed first, while the file manager is still published.
    Checker checker;
    checker.Run();
    return checker.problems;
}

} // namespace VelkorTools
