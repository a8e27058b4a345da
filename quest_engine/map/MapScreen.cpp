/*
 * Runs the map as a scene of its own and trades data with it through named variables: Open writes
 * one digit per icon for the scene's scripts, and Update reads back their request to close. The
 * lists mapNames and icons are filled together from the names file, so one index means the same
 * location in both, in the digit strings and, plus one, in the place numbers. What is reachable
 * comes from the navigation graph, asked after the quest graph has refreshed its condition quests.
 * One scroll with one label is shared by the icons and moves to the hovered one.
 */
#include "quest_engine/map/MapScreen.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/models/Model.h"
#include "engine/shaders/Shader.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"
#include "quest_engine/hints/HintSystem.h"
#include "quest_engine/navigation/NavigationGraph.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "quest_engine/quests/ContentFiles.h"
#include "quest_engine/quests/QuestGraph.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneScriptManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>

namespace QuestEngine {

namespace {

using VelkorEngine::ToWide;
using VelkorEngine::Vector2;

constexpr const char* kSceneFile = "data\\map\\scene.xml";
constexpr const char* kBonusSceneFile = "data\\map\\scene_ce.xml";
constexpr const char* kNamesFile = "data\\map\\scenes_names.xml";
constexpr const char* kBonusNamesFile = "data\\map\\scenes_names_ce.xml";
constexpr const char* kScroll = "map/scroll";
constexpr const char* kTitleFont = "map_location_title";
constexpr const char* kTitleKeyPrefix = "gameplay/map/location_titles/";

constexpr const char* kAvailability = "_engine_map_per_scene_enter_availabled_scenes";
constexpr const char* kAvailabilityOnOpen = "_engine_map_availabled_scenes";
constexpr const char* kActiveQuests = "_engine_map_active_quests";
constexpr const char* kCurrentPlace = "_engine_map_current_place";

// The scroll hangs below the icon's title anchor; its unrolling model is
// 512 units wide at the last frame, and the title needs a few frames of
// margin so that its ends are never cut.
constexpr Vector2 kScrollOffset{50.0f, 90.0f};
constexpr int32_t kScrollLayer = 500;
constexpr float kScrollSpeed = 100.0f;
constexpr float kScrollWidth = 512.0f;
constexpr float kScrollMarginFrames = 5.0f;
constexpr float kTitleScale = 0.6f;
constexpr Vector2 kTitleSize{490.0f, 29.0f};
// The x is minus half of the 490 width above, so the two values have to change together.
constexpr Vector2 kTitlePosition{-245.0f, 7.0f};

// UpdateVisible runs only on a real change, which lets Update call this every frame. A null window
// is ignored.
void SetWindowVisible(VelkorEngine::GUIWindow* window, bool visible)
{
    if (window != nullptr && window->visible != visible) {
        window->visible = visible;
        window->UpdateVisible();
    }
}

// The navigation location of the place in "_current_place"; fatal when the
// graph does not know it.
LocationNode* CurrentLocation(HintSystem* hints, SceneTools::SceneVariableManager* store)
{
    // A missing hint system or graph ends in the same fatal error as an unknown place. That is why
    // ReachableLocations can use hints and its navigation graph without checking them; it must be
    // called after this function.
    const std::string place = store->GetVariable("_current_place");
    NavigationGraph* graph = hints != nullptr ? hints->GetNavigationGraph() : nullptr;
    LocationNode* location = graph != nullptr ? graph->FindLocation(place) : nullptr;
    if (location == nullptr)
        VelkorEngine::RaiseFatal(L"Map: Cannot find location '" + ToWide(place) + L"' in navigation graph!");
    return location;
}

// Refreshes the condition quests, then the locations reachable from the
// current one through unlocked transitions, the current one first.
std::vector<LocationNode*> ReachableLocations(HintSystem* hints, LocationNode* current)
{
    if (QuestGraph* quests = hints->GetQuestGraph())
        quests->UpdateConditionQuests();
    std::vector<LocationNode*> reachable;
    hints->GetNavigationGraph()->GetReachableLocations(current, reachable);
    return reachable;
}

// Whether the location is the map location of that name. A location without
// a map location is on no icon, not even on one whose name is missing.
bool OnIcon(const LocationNode* location, const std::string& mapName)
{
    return !location->mapLocation.empty() && location->mapLocation == mapName;
}

} // namespace

MapScreen::MapScreen(GameTools::DataKeeper* catalogueIn, GameTools::SoundLibrary* soundsIn, ProfileHOG* profile,
                     const GUITools::GUITextTool* texts, HintSystem* hintsIn, const bool* hintsEnabledIn,
                     SceneTools::SceneVariableManager* variables, VelkorEngine::GUIWindow* parent)
    : catalogue(catalogueIn), sounds(soundsIn), hints(hintsIn), hintsEnabled(hintsEnabledIn)
{
    // Without a profile the map uses the files of the main play mode.
    const bool bonus = profile != nullptr && profile->GetCurrentMode() == ProfileHOG::BonusMode;
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    if (gui != nullptr)
        window = gui->CreateEmptyWindow(parent);
    player = std::make_unique<SceneTools::ScenePlayer>(sounds, bonus ? kBonusSceneFile : kSceneFile, catalogue, window,
                                                       texts, variables, nullptr, nullptr, false);
    player->Start();

    const std::unique_ptr<XMLNodeA> names = ParseRequiredContentFile(bonus ? kBonusNamesFile : kNamesFile);
    // A first pass only counts the elements, so that both lists get their full capacity before the
    // second pass fills them.
    std::size_t count = 0;
    ForEachElement(names.get(), [&](const XMLNodeA*) { ++count; });
    mapNames.reserve(count);
    icons.reserve(count);
    ForEachElement(names.get(), [&](const XMLNodeA* element) {
        // An element without a name still takes its place in both lists, with an empty name, so
        // the indices of the later ones do not shift. OnIcon never matches such an entry.
        const char* nameValue = element->GetAttribute("name");
        const std::string name = nameValue != nullptr ? nameValue : "";
        mapNames.push_back(name);

        // The element's tag picks the layers, while its name attribute picks the map name and the
        // title text. A tag "cellar", for example, leads to
        // "root_container/cellar/slot/opened_picture".
        const std::string group = std::string("root_container/") + element->GetName() + "/slot/";
        MapLocationIcon icon;
        icon.icon = player->FindLayer(group + "opened_picture");
        if (icon.icon == nullptr)
            VelkorEngine::RaiseFatal(L"Map: Cannot find layer for icon '" + ToWide(group + "opened_picture") + L"'");
        SceneTools::SceneLayer* anchor = player->FindLayer(group + "scene_name_label");
        if (anchor == nullptr)
            VelkorEngine::RaiseFatal(L"Map: Cannot find scroll parent layer '" + ToWide(group + "scene_name_label") +
                                     L"'");
        icon.anchor = anchor->GetWindow();
        if (texts != nullptr)
            icon.title = texts->GetText(kTitleKeyPrefix + name);
        icons.push_back(std::move(icon));
    });

    // The three values are bound once and then reached by pointer, without a lookup by name. The
    // state is set to "closed" directly rather than through Close, so ON_CLOSE does not run for a
    // map that was never open.
    SceneTools::SceneVariableManager* store = player->GetVariables();
    stateVariable = store->BindVariable("_map_state");
    closeVariable = store->BindVariable("_map_close_button_pressed");
    goToPlaceVariable = store->BindVariable("_map_go_to_place");
    *stateVariable = "closed";

    scroll = std::make_unique<GameTools::Sprite2D>(Vector2{0.0f, 0.0f},
                                                   catalogue != nullptr ? catalogue->GetModel(kScroll) : nullptr,
                                                   catalogue != nullptr ? catalogue->GetShader(kScroll) : nullptr);
    scroll->SetParentWindow(player->GetRootWindow());
    // The loop set here lasts only until the first title is shown: ShowLocationTitle then stops
    // the animation at a chosen frame. Until that happens the scroll is hidden.
    if (VelkorEngine::AnimationControl* animation = scroll->GetModelAnimation()) {
        animation->looping = true;
        animation->playing = true;
        animation->speed = kScrollSpeed;
    }
    SetWindowVisible(scroll->GetControl(), false);

    if (gui != nullptr) {
        // The label is a child of the scroll's window, so the title follows the scroll from icon
        // to icon and disappears with it.
        titleLabel = gui->CreateTextLabel(Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f}, scroll->GetControl());
        titleLabel->SetFont(kTitleFont);
        titleLabel->fitting = false;
        titleLabel->fitScale = 1.0f;
        titleLabel->alignment = VelkorEngine::AlignCentreHorizontal | VelkorEngine::AlignCentreVertical;
    }
}

MapScreen::~MapScreen()
{
    // The scene was built under window, so it has to go before window is destroyed below. Left to
    // the automatic destruction of members, the player and the scroll would outlive that window.
    player.reset();
    scroll.reset();
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    if (gui != nullptr)
        gui->DestroyTextLabel(titleLabel);
    titleLabel = nullptr;
    VelkorEngine::DestroyGUIWindow(window);
    icons.clear();
    mapNames.clear();
}

std::string MapScreen::GetCursorName() const
{
    // A hovered layer that names no cursor of its own also ends at "default".
    if (const SceneTools::SceneLayer* layer = player->GetLayerUnderCursor())
        if (!layer->GetCursor().empty())
            return layer->GetCursor();
    return "default";
}

bool MapScreen::IsCursorVisible() const { return open; }

void MapScreen::CallScript(const std::string& function) const
{
    // A handler the scene does not define is skipped, so ON_OPEN and ON_CLOSE are optional.
    SceneTools::SceneScriptManager* scripts = player->GetScriptManager();
    if (scripts != nullptr && scripts->HasFunction(function))
        scripts->CallFunction(function);
}

// Works out the new digits from the old ones, so the memory of places reached earlier lives in the
// variable itself and not in a member. If the old string is "120" and only the third icon is
// reachable now, the result is "221": the first drops from '1' to '2', the second stays '2' and
// the third becomes '1'.
void MapScreen::UpdateSceneAvailability()
{
    SceneTools::SceneVariableManager* store = player->GetVariables();
    LocationNode* current = CurrentLocation(hints, store);
    const std::vector<LocationNode*> reachable = ReachableLocations(hints, current);
    const std::string previous = store->GetVariable(kAvailability);

    std::string availability;
    availability.reserve(mapNames.size());
    // The old string may be empty or shorter than the list; a digit it lacks counts as never
    // reached.
    for (std::size_t i = 0; i < mapNames.size(); ++i) {
        const bool now = std::any_of(reachable.begin(), reachable.end(),
                                     [&](const LocationNode* location) { return OnIcon(location, mapNames[i]); });
        if (now)
            availability += '1';
        else if (i < previous.size() && (previous[i] == '1' || previous[i] == '2'))
            availability += '2';
        else
            availability += '0';
    }
    store->SetVariable(kAvailability, availability);
}

// An icon gets '1' when hints are switched on and at least one reachable location on it has an
// available quest. Several locations may share one icon, and a single match is enough. With hints
// off or no quest graph, every digit is '0'.
void MapScreen::UpdateActiveQuests()
{
    SceneTools::SceneVariableManager* store = player->GetVariables();
    LocationNode* current = CurrentLocation(hints, store);
    const std::vector<LocationNode*> reachable = ReachableLocations(hints, current);
    const QuestGraph* quests = hints->GetQuestGraph();
    const bool enabled = hintsEnabled != nullptr && *hintsEnabled;

    std::string active;
    active.reserve(mapNames.size());
    for (std::size_t i = 0; i < mapNames.size(); ++i) {
        const bool waiting = enabled && quests != nullptr &&
                             std::any_of(reachable.begin(), reachable.end(), [&](const LocationNode* location) {
                                 return OnIcon(location, mapNames[i]) && quests->HasAvailableQuest(location->name);
                             });
        active += waiting ? '1' : '0';
        // The number is the index plus one, so the second icon gives "2". When no icon carries the
        // current location, the variable keeps its earlier value.
        if (OnIcon(current, mapNames[i]))
            store->SetVariable(kCurrentPlace, std::to_string(i + 1));
    }
    // This copy is right only after UpdateSceneAvailability, which Open therefore calls first.
    // Later recalculations change the source and leave the copy as it was at opening.
    store->SetVariable(kAvailabilityOnOpen, store->GetVariable(kAvailability));
    store->SetVariable(kActiveQuests, active);
}

void MapScreen::Open()
{
    if (open)
        return;
    // The variables are filled in before ON_OPEN is called, so the handler can already read the
    // digits for the current place. An open map returns above, so the handler is called once per
    // opening.
    UpdateSceneAvailability();
    UpdateActiveQuests();
    open = true;
    CallScript("ON_OPEN");
    *stateVariable = "opened";
}

void MapScreen::Close()
{
    if (!open)
        return;
    open = false;
    CallScript("ON_CLOSE");
    *stateVariable = "closed";
}

void MapScreen::Update(bool paused)
{
    player->Pause(paused);
    // The scene's windows follow the pause, refreshed only when it changes.
    if (VelkorEngine::GUIWindow* root = player->GetRootWindow())
        root->SetEnabled(!paused);
    // Any text in the variable counts as a request. It is read and cleared before the scene is
    // updated, so a press the scripts record during player->Update is reported by the next call,
    // and for that one frame only.
    closeRequested = !closeVariable->empty();
    closeVariable->clear();
    player->Update();

    bool hovered = false;
    // The loop does not stop at the first hit: where icons overlap under the cursor, the last one
    // in file order ends up on the scroll.
    for (std::size_t i = 0; i < icons.size(); ++i) {
        if (icons[i].icon == nullptr || !icons[i].icon->IsMouseOver())
            continue;
        hovered = true;
        // Layout is repeated only when the icon changes. shownTitle is kept when the cursor
        // leaves, so coming back to the same icon merely shows the scroll again.
        if (int(i) != shownTitle) {
            ShowLocationTitle(int(i));
            shownTitle = int(i);
        }
    }
    SetWindowVisible(scroll->GetControl(), hovered);
}

void MapScreen::ShowLocationTitle(int index)
{
    const MapLocationIcon& icon = icons[std::size_t(index)];
    scroll->SetParentWindow(icon.anchor);
    scroll->SetPosition(kScrollOffset);
    VelkorEngine::GUIWindow* control = scroll->GetControl();
    control->SetLayer(kScrollLayer);
    SetWindowVisible(control, true);

    float textWidth = 0.0f;
    if (titleLabel != nullptr) {
        // Text and scale have to be set before the bounds are read, because the measured width
        // depends on both.
        titleLabel->SetText(icon.title);
        titleLabel->SetScale(nullptr, kTitleScale);
        // A label without laid-out characters (an empty title, a missing
        // font) has inverted bounds: it counts as no width, never as a
        // negative frame.
        textWidth = std::max(0.0f, 2.0f * titleLabel->GetBounds().halfSize.x);
        titleLabel->SetSize(kTitleSize);
        titleLabel->SetPosition(kTitlePosition);
    }

    // The scroll stays unrolled just as far as the title is long.
    if (VelkorEngine::AnimationControl* animation = scroll->GetModelAnimation()) {
        const float frames = float(animation->frameCount);
        // With a 60-frame model, a title 256 units wide stops at 256 / 512 * 60 + 5 = frame 35.
        // One of 500 units would give about 63.6 and is held at 60, the end of the animation. An
        // empty title leaves just the margin of 5 frames.
        animation->position = std::min(frames, textWidth / kScrollWidth * frames + kScrollMarginFrames);
        // Stopped and marked as completed, the animation holds this frame instead of rolling on.
        animation->looping = false;
        animation->playing = false;
        animation->completed = true;
    }
}

} // namespace QuestEngine
