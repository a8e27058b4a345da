#pragma once
// Small fixture locations for the game logic, headless: a hidden-object attic
// and an adventure harbour with a drop zone and a way out, written into a
// temporary data folder beside the interface scenes of the built sample
// data, with a profile, the game's catalogues and scripted pointer input.
#include "game/location/GameLogic.h"
#include "game_play_logic/GameLogicTestPeer.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/Paths.h"
#include "engine/files/FileManager.h"
#include "engine/files/SaveTransaction.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/models/Model.h"
#include "engine/sound/SoundManager.h"
#include "engine/xml/XMLParser.h"
#include "game/shell/GameData.h"
#include "game/shell/GameProfile.h"
#include "game/play/hud/UI.h"
#include "game/play/inventory/Inventory.h"
#include "game/play/logic/GameLogicVariableManager.h"
#include "game_framework/GameLogicBase.h"
#include "game_tools/sound/SoundLibrary.h"
#include "quest_engine/achievements/AchievementManager.h"
#include "quest_engine/comments/CommentManager.h"
#include "quest_engine/gameplay/GameplayState.h"
#include "quest_engine/groups/GroupManager.h"
#include "quest_engine/hints/LocationInfo.h"
#include "quest_engine/inventory/InventoryItemManager.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"
#include "support/PublishedValue.h"
#include "support/RecordingSoundSystem.h"
#include "tools/models/ModelWriter.h"

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace locationtest {

using scenetest::Box;
using TheGame::GameLogic;
using VelkorEngine::Vector2;


inline const char* const kLevels =
    "<levels><main_game>"
    "<level place='attic' scene_folder='attic' scene_file='scene.xml' items_file='items.xml' "
    "hints_file='hints.xml'/>"
    "<level place='harbour' scene_folder='harbour' scene_file='scene.xml'/>"
    "</main_game></levels>";

inline const char* const kInventory = "<inventory><key shader='quad'><drop_zones><door/></drop_zones></key>"
                                      "<coin shader='quad'/></inventory>";

// The two places lead to each other; the harbour's story is to take the key
// and open the door with it.
inline const char* const kNavigation = "<navigation start_location='harbour'>"
                                       "<harbour map_location='harbour'><attic layer='pier/exit'/></harbour>"
                                       "<attic map_location='attic'><harbour layer='room/shelf'/></attic>"
                                       "</navigation>";
inline const char* const kQuests =
    "<quests final_quest='open_door'><harbour>"
    "<take_key type='inventory_item' inventory_item='key' highlight_layer='pier/key'/>"
    "<open_door type='apply_item' inventory_item='key' drop_zone='pier/door'><dependency><take_key/></dependency>"
    "</open_door></harbour><attic/></quests>";

// The scene animations a found item plays.
inline const std::string kCollectAnimations = "<animations><collect_item_ho_0><fade stop='0.2'/></collect_item_ho_0>"
                                              "<collect_item_ho_1><fade stop='0.2'/></collect_item_ho_1></animations>";

inline std::string AtticScene()
{
    return "<attic><layers>" +
           Box("room", 0, 0, 800, 600, "",
               Box("anchor", 250, 250, 60, 60) + Box("rope", 450, 250, 60, 60) + Box("shelf", 300, 400, 100, 40)) +
           "</layers>" + kCollectAnimations + "<maps/></attic>";
}

inline std::string HarbourScene()
{
    return "<harbour><layers>" +
           Box("pier", 0, 0, 800, 600, "",
               Box("key", 250, 250, 60, 60) + Box("door", 400, 250, 120, 200, "accepts_items='key'") +
                   Box("exit", 300, 480, 60, 60, "go_to='attic' go_to_sound='sounds/leave'")) +
           "</layers><maps/></harbour>";
}

// A sound catalogue over recording sounds, holding the named sounds once
// each; a sound's plays are counted when the sound manager carries out the
// frame's requests.
struct Sounds {
    explicit Sounds(std::initializer_list<const char*> names)
    {
        library = std::make_unique<GameTools::SoundLibrary>(1.0f, 1.0f, 1.0f, 1.0f);
        for (const char* name : names)
            library->AddSound(1, "sounds", name, std::string("data\\audio\\") + name + ".ogg", false, false, false);
    }
    ~Sounds()
    {
        library.reset();
    }
    // The times the named sound was started so far.
    int Plays(const std::string& name)
    {
        manager.Update(true);
        GameTools::SoundInstance* instance = library->FindSound(name);
        return instance != nullptr ? static_cast<testsupport::RecordingSound*>(instance->sound)->plays : -1;
    }

    testsupport::PublishedRecordingSoundSystem system;
    testsupport::PublishedValue<VelkorEngine::SoundManager> manager;
    std::unique_ptr<GameTools::SoundLibrary> library;
};

struct World {
    // Runs `body`, turning an engine error into a failure that names it.
    template <class Body>
    void Guard(Body body)
    {
        try {
            body();
        } catch (const VelkorEngine::Error& error) {
            if (onError)
                onError(error.message);
            throw;
        }
    }
    World()
    {
        namespace fs = std::filesystem;
        const fs::path built = fs::path(VELKOR_TEST_BUILD_DIR) / "game" / "data";
        const fs::path data = fs::path(s.folder.Path()) / "data";
        fs::create_directories(data);
        for (const char* folder : {"ingame_ui", "score_system", "map", "diary", "artefact"})
            fs::copy(built / folder, data / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        {
            // The dialog's text lines are part of the interface scene.
            std::ifstream in(data / "ingame_ui" / "ui.xml", std::ios::binary);
            std::string ui((std::istreambuf_iterator<char>(in)), {});
            // The bonus pop-ups' container spans the screen and would take the
            // pointer from every scene below it.
            const std::string container = "<bonus_container position=\"0 0\" size=\"1024 768\">";
            if (const std::size_t at = ui.find(container); at != std::string::npos)
                ui.replace(at, container.size(), "<bonus_container position=\"0 0\" size=\"1 1\">");
            if (ui.find("dialog_text_area") == std::string::npos) {
                const std::size_t end = ui.rfind("</layers>");
                ui.insert(end, Box("dialog_text_parent", 0, 0, 800, 100, "",
                                   Box("dialog_text_area", 10, 10, 780, 80, "type='text_label'")));
            }
            s.WriteData("data\\ingame_ui\\ui.xml", ui);
        }
        for (const char* mode : {"se", "ce"}) {
            s.WriteData(std::string("data\\hint_system\\navigation_") + mode + ".xml", kNavigation);
            s.WriteData(std::string("data\\hint_system\\quest_") + mode + ".xml", kQuests);
        }
        s.WriteData("data\\inventory_scenes\\inventory_subscreens.xml", "<inventory_subscreens/>");
        s.WriteData("data\\scenes\\attic\\scene.xml", AtticScene());
        s.WriteData("data\\scenes\\attic\\items.xml",
                    "<items><anchor group='anchors' layer_full_name='room/anchor'/>"
                    "<rope group='ropes' layer_full_name='room/rope'/></items>");
        s.WriteData("data\\scenes\\attic\\hints.xml",
                    "<hints><ropes condition=\"_collected-attic-room/rope!='1'\"><layer name='room/rope'/></ropes>"
                    "</hints>");
        s.WriteData("data\\scenes\\harbour\\scene.xml", HarbourScene());

        const std::string modelPath = s.folder.Path() + "/data/inventory/default_animation.mdl";
        fs::create_directories(fs::path(modelPath).parent_path());
        tools::models::WriteModelFile(modelPath, tools::models::MakeAnimatedQuad(30, 0.0f));

        gameData = std::make_unique<TheGame::GameData>();
        gameData->AddShader("quad", s.shaders.GetShader(VelkorEngine::ShaderDescriptor(),
                                                        VelkorEngine::ShaderSharedStatic, true, false));
        gameData->AddModel("inventory/models/default_animation",
                           new VelkorEngine::Model("data\\inventory\\default_animation.mdl", 0, false));
        GameTools::XMLParser parser;
        const std::string inventory = kInventory;
        parser.ParseBuffer(inventory.data(), inventory.size(), L"inventory.xml", gameData->inventoryTree);
        const std::string levels = kLevels;
        parser.ParseBuffer(levels.data(), levels.size(), L"levels.xml", levelTree);

        fs::create_directories(s.folder.Path() + "/user");
        profile = std::make_unique<TheGame::Profile>(VelkorEngine::Utf8ToWide(s.folder.Path() + "/user"),
                                                     GameFramework::ProfileBase::ModeNew, L"Tester");
        profile->Reset(GameFramework::ProfileBase::ModeNew);
        profile->difficulty.hintMode = 1;
        profile->difficulty.skipMode = 1;
        s.keeper->continueLoading = true;
        s.keeper->timeBudget = 1000.0f;
        s.timers.frameTime = 0.05f;
    }
    ~World()
    {
        logic.reset();
        sounds.reset();
        GameFramework::GameLogicBase::cheatModeFlag = nullptr;
    }

    void Enter(const std::string& place)
    {
        const GameTools::XMLNodeA* stageElement = levelTree->GetChild("main_game");
        level.element = nullptr;
        for (const auto* child : stageElement->GetChildren())
            if (std::string(child->GetAttribute("place")) == place)
                level.element = const_cast<GameTools::XMLNodeA*>(child);
        stage.element = const_cast<GameTools::XMLNodeA*>(stageElement);
        Guard([&] {
            logic = std::make_unique<GameLogic>(&level, &stage, gameUI, levelManager,
                                                sounds != nullptr ? sounds->library.get() : nullptr, music,
                                                profile.get(),
                                                cursor, gameData.get(), s.keeper.get(), &texts,
                                                sceneWindow != nullptr ? sceneWindow : s.gui->GetRootWindow(),
                                                upperWindow != nullptr ? upperWindow : s.gui->GetRootWindow());
        });
    }
    // Loads the location; the number of calls it took.
    int Load()
    {
        int calls = 1;
        bool done = false;
        Guard([&] { done = logic->LoadLocation(); });
        while (!done) {
            Guard([&] { done = logic->LoadLocation(); });
            ++calls;
            if (calls > 100)
                break;
        }
        // Loading takes the player well past a double click: a click before
        // it and one after it are no pair, also at the same point.
        const float step = s.timers.frameTime;
        s.timers.frameTime = 1.0f;
        s.gui->Update();
        s.timers.frameTime = step;
        return calls;
    }
    void EnterAndLoad(const std::string& place)
    {
        Enter(place);
        Load();
        Frame(Vector2{790, 590});
    }
    // One frame with the pointer at `at`; `press`: MOUSE1 goes down now.
    void Frame(Vector2 at, bool press = false, const char* key = nullptr)
    {
        s.Pass(at, press, press);
        if (key != nullptr)
            s.controls.pressed[key] = true;
        Guard([&] { logic->Update(); });
        s.controls.pressed.clear();
        s.controls.held.clear();
    }
    void Click(Vector2 at)
    {
        Frame(at);
        Frame(at, true);
        Frame(at);
    }
    // What the pop-up's own close button does.
    void ClosePopUp()
    {
        SetVar("_is_give_item_popup_window_close", "1");
        for (int i = 0; i < 40; ++i)
            Frame(Vector2{790, 590});
    }
    Vector2 Centre(const std::string& path) const
    {
        SceneTools::SceneLayer* layer = Peer().locationPlayer()->FindLayer(path);
        if (layer == nullptr)
            throw VelkorEngine::Error(L"No layer " + VelkorEngine::ToWide(path));
        const VelkorEngine::GUIWindow* w = layer->GetWindow();
        const Vector2 parent = w->GetParentPosition();
        return Vector2{w->position.x + parent.x + w->size.x / 2, w->position.y + parent.y + w->size.y / 2};
    }
    // The logic's private state, for what a test must arrange or inspect.
    TheGame::GameLogicTestPeer Peer() const { return {*logic}; }
    std::string Var(const std::string& name) const
    {
        return profile->GetCurrentGameplay()->variables->GetVariable(name);
    }
    void SetVar(const std::string& name, const std::string& value)
    {
        profile->GetCurrentGameplay()->variables->SetVariable(name, value);
    }
    QuestEngine::Item* Item(const std::string& name) const
    {
        return logic->CurrentGroupManager() ? logic->CurrentGroupManager()->FindItem(name) : nullptr;
    }

    // The player's folder, and every file in it by its path there.
    std::string User() const { return s.folder.Path() + "/user"; }
    std::map<std::string, std::string> Disk() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(User()))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                files[std::filesystem::relative(entry.path(), User()).generic_string()] =
                    std::string((std::istreambuf_iterator<char>(in)), {});
            }
        return files;
    }
    // The program ends (what is in memory goes) and starts again with the
    // profile `fileName`, as a start finds the disk: an interrupted save
    // recovered, stale temporary files gone.
    void Restart()
    {
        logic.reset();
        profile.reset();
        const std::wstring user = VelkorEngine::Utf8ToWide(User());
        VelkorEngine::RecoverInterruptedSave(user);
        VelkorEngine::RemoveStaleTemporaryFiles(User());
        VelkorEngine::FileManager::instance->ForgetFolderCache();
        profile = std::make_unique<TheGame::Profile>(user, GameFramework::ProfileBase::ModeExisting, fileName);
        profile->Reset(GameFramework::ProfileBase::ModeExisting);
        profile->Load();
    }
    // The disk put back as `start` holds it, and a new start over it.
    void BackToTheStart()
    {
        logic.reset();
        profile.reset();
        std::filesystem::remove_all(User());
        for (const auto& [path, bytes] : start) {
            std::filesystem::create_directories(std::filesystem::path(User() + "/" + path).parent_path());
            std::ofstream(User() + "/" + path, std::ios::binary) << bytes;
        }
        Restart();
    }

    scenetest::SceneServices s;
    GUITools::GUITextTool texts;
    std::unique_ptr<TheGame::GameData> gameData;
    std::unique_ptr<GameTools::XMLNodeA> levelTree;
    std::unique_ptr<TheGame::Profile> profile;
    GameFramework::LevelInfo level;
    GameFramework::StageInfo stage;
    std::unique_ptr<GameLogic> logic;
    bool cheat = true;
    // Handed to the game logic when set: the game cursor, the window the
    // HUD stands in and the one the place is drawn in (the GUI's root
    // window when none).
    TheGame::GUIGameCursor* cursor = nullptr;
    VelkorEngine::GUIWindow* upperWindow = nullptr;
    VelkorEngine::GUIWindow* sceneWindow = nullptr;
    // Handed to the game logic when made before entering; none by default.
    std::unique_ptr<Sounds> sounds;
    // Handed to the game logic when set: the game's interface, its levels
    // and its music.
    TheGame::GUIGameUI* gameUI = nullptr;
    TheGame::LevelManager* levelManager = nullptr;
    TheGame::MusicManager* music = nullptr;
    // Told of an engine error before it propagates.
    std::function<void(const std::wstring&)> onError;
    // The saved profile a restart loads, and the disk a test goes back to.
    std::wstring fileName;
    std::map<std::string, std::string> start;
};


} // namespace locationtest
