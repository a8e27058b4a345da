/*
 * Builds the glints of a location and its close-ups from XML, ties them to the quests that name
 * them, and runs their flashes each frame. Construction reads a scene's glints file first and
 * attaches quests second, since the attachment searches the set that loading fills.
 * GlintManager::Update then settles which set is active, lets every set's timer choose and start a
 * flash, and updates the glints last, so a flash started in a frame can show in that same frame.
 * The manager owns glints and sets through unique_ptr; sets and glints point at each other with
 * plain pointers.
 */
#include "quest_engine/glints/GlintManager.h"
#include "engine/core/FrameTime.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/models/Model.h"
#include "engine/render/Camera.h"
#include "engine/shaders/Shader.h"
#include "engine/xml/XMLParser.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"
#include "quest_engine/subscreens/Subscreen.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <locale>
#include <sstream>

namespace QuestEngine {

using VelkorEngine::GUIWindow;
using VelkorEngine::ToWide;
using VelkorEngine::Vector2;

namespace {

std::string Attribute(const XMLNodeA* element, const char* name)
{
    const char* value = element ? element->GetAttribute(name) : nullptr;
    return value ? value : "";
}

// "x y" in the C number format; what cannot be read stays 0.
Vector2 ReadPair(const std::string& text)
{
    std::istringstream in(text);
    // A new stream takes the global locale, so the classic one has to be set before the first
    // read; otherwise a locale with a decimal comma could misread "1.5".
    in.imbue(std::locale::classic());
    Vector2 value;
    if (!(in >> value.x))
        return Vector2{};
    // A lone "12" gives (12, 0); a text whose first number fails gives (0, 0) even if a second
    // would parse.
    if (!(in >> value.y))
        value.y = 0.0f;
    return value;
}

bool IsElement(const XMLNodeA* node)
{
    return node != nullptr && node->GetName() != nullptr && node->GetName()[0] != '\0';
}

} // namespace

// ---- GlintSet --------------------------------------------------------------

void GlintSet::Update(float frameTime)
{
    if (glints.empty())
        return;
    // The timer runs whether or not the set is active; `active` is consulted only when a glint
    // decides on its visibility.
    timer += frameTime;
    if (timer < interval)
        return;
    timer = 0.0f;
    const int32_t count = int32_t(glints.size());
    Glint* chosen = nullptr;
    // One pass over every glint and back to where it began: a set whose
    // glints all sit on hidden or disabled layers flashes nothing this time.
    for (int32_t attempt = 0; attempt <= count && chosen == nullptr; ++attempt) {
        // The index steps before it is used, so in a set of several the first candidate is glint
        // 1, not 0. With three usable glints and the default settings, glint 1 flashes at about 5
        // s, glint 2 at 11 s and glint 0 at 17 s; that wrap sets 9 s, so glint 1 follows at 26 s.
        // If the glint at the wrap is passed over, the next attempt puts flashInterval back. A set
        // of one glint wraps each time and so waits 9 s after each flash.
        ++index;
        interval = settings.flashInterval;
        if (index >= count || index < 0) {
            index = 0;
            interval = settings.wrapInterval;
        }
        Glint* glint = glints[std::size_t(index)];
        if (!glint->HasOpenQuest())
            continue;
        if (glint->CanFlash())
            chosen = glint;
    }
    if (chosen != nullptr)
        chosen->Flash();
}

// ---- Glint -------------------------------------------------------------------

Glint::Glint(const std::string& materialName, SceneTools::ScenePlayer* player_, const XMLNodeA* element,
             const GameTools::DataKeeper* resources, GlintSet* set_)
    : name(element->GetName()), set(set_), player(player_)
{
    const VelkorEngine::ShaderDescriptor* material = resources ? resources->GetShader(materialName) : nullptr;
    sprite = std::make_unique<GameTools::Sprite2D>(material, Vector2{0.0f, 0.0f}, Vector2{Size, Size},
                                                   Vector2{1.0f, 1.0f});
    SceneTools::SceneLayerContainer* container = player->GetLayerContainer();
    if (container != nullptr)
        sprite->SetParentWindow(container->GetLayerRootWindow());
    GUIWindow* control = sprite->GetControl();
    control->SetLayer(Layer);
    control->visible = false;
    control->UpdateVisible();

    // The animation pointer does not own its target: it is either the material's, held by the
    // shader's first layer state, or ownAnimation. Either way it is non-null from here on, which
    // Flash and Update rely on.
    VelkorEngine::Shader* shader = control->model ? control->model->GetShader() : nullptr;
    if (shader != nullptr && !shader->layerStates.empty() && shader->layerStates[0]->animation)
        animation = shader->layerStates[0]->animation.get();
    if (animation == nullptr) {
        ownAnimation = std::make_unique<VelkorEngine::AnimationControl>(1);
        animation = ownAnimation.get();
    }
    animation->speed = FramesPerSecond;
    animation->looping = false;
    animation->playing = false;
    animation->completed = false;
    animation->position = 0.0f;

    const std::string path = Attribute(element, "layer");
    layer = path.empty() ? nullptr : player->FindLayer(path);
    // An empty path counts as a missing layer. UpdatePosition dereferences the layer and its
    // window without a test, so it relies on this fatal error not returning.
    if (layer == nullptr || layer->GetWindow() == nullptr)
        VelkorEngine::RaiseFatal(L"Glints of scene '" + ToWide(player->GetName()) + L"': Cannot find parent layer '" +
                                 ToWide(path) + L"'");
    offset = ReadPair(Attribute(element, "offset"));
    UpdatePosition();
}

Glint::~Glint() = default;

bool Glint::HasOpenQuest() const
{
    if (quests.empty())
        return true;
    // One open quest is enough, and a quest with an empty isDone counts as open. With three quests
    // of which two are done the glint still flashes; once the third is done it stops.
    for (const GlintQuest& quest : quests)
        if (!quest.isDone || !quest.isDone())
            return true;
    return false;
}

bool Glint::CanFlash() const
{
    const GUIWindow* own = layer->GetTestWindow();
    const GUIWindow* shown = layer->GetWindow();
    return own != nullptr && own->effectiveEnabled && shown != nullptr && shown->effectiveVisible;
}

void Glint::Flash()
{
    // Frame indices and blend are reset along with the position, so nothing of the previous
    // flash's end remains. The constructor switched looping off.
    animation->position = 0.0f;
    animation->currentRange = VelkorEngine::AnimationControl::FullRange;
    animation->completed = false;
    animation->playing = true;
    animation->frameA = 0;
    animation->frameB = 0;
    animation->blend = 0.0f;
    flashClock = 0.0f;
}

bool Glint::IsFlashing() const
{
    return animation->playing;
}

void Glint::Update(float frameTime)
{
    if (animation->playing) {
        // A one-frame flash ends after 1 / 10 = 0.1 s. The frame in which Flash ran already
        // counts, because glints are updated after their set: with 0.04 s frames the clock reads
        // 0.04, 0.08, 0.12 and the flash stops on the third update.
        flashClock += frameTime;
        // The engine advances a material's animation; one of a single frame
        // (or the glint's own) never ends by itself.
        if (animation->frameCount <= 1 && flashClock >= 1.0f / FramesPerSecond) {
            animation->playing = false;
            animation->completed = true;
        }
    }
    GUIWindow* control = sprite->GetControl();
    SceneTools::SceneLayerContainer* container = player->GetLayerContainer();
    VelkorEngine::Camera* camera = container ? container->GetCamera() : nullptr;
    if (camera == nullptr && VelkorEngine::CameraManager::instance != nullptr)
        camera = VelkorEngine::CameraManager::instance->GetDefaultCamera();
    if (control->camera != camera)
        control->SetCamera(camera);

    const GUIWindow* own = layer->GetTestWindow();
    // The conditions are read anew on each update, so a quest finished or a layer disabled in
    // mid-flash hides the glint without stopping its animation.
    const bool show = visible && set != nullptr && set->active && HasOpenQuest() && own != nullptr &&
                      own->effectiveEnabled && IsFlashing();
    if (control->visible != show) {
        control->visible = show;
        control->UpdateVisible();
    }
    UpdatePosition();
}

void Glint::UpdatePosition()
{
    const GUIWindow* layerWindow = layer->GetWindow();
    SceneTools::SceneLayerContainer* container = player->GetLayerContainer();
    const GUIWindow* root = container ? container->GetLayerRootWindow() : nullptr;
    // The sprite's place is relative to the layer root window, so the root's absolute position is
    // taken off. Along x, a layer at 300 and 200 wide, a root at 100, a control 64 wide and an
    // offset of 5 give 300 - 100 + 68 + 5 = 273.
    const Vector2 layerPosition = layer->GetSprite() ? layer->GetSprite()->GetAbsolutePosition()
                                                     : VelkorEngine::GetWindowAbsolutePosition(layerWindow);
    const Vector2 rootPosition = VelkorEngine::GetWindowAbsolutePosition(root);
    const GUIWindow* control = sprite->GetControl();
    sprite->SetPosition(Vector2{layerPosition.x - rootPosition.x + (layerWindow->size.x - control->size.x) * 0.5f + offset.x,
                                layerPosition.y - rootPosition.y + (layerWindow->size.y - control->size.y) * 0.5f + offset.y});
}

// ---- GlintManager ------------------------------------------------------------

GlintManager::GlintManager(SceneTools::ScenePlayersGroup* group, const GlintQuestSource* quests,
                           const GameTools::DataKeeper* resources_, const GlintSettings& settings_,
                           const SubscreenManager* subscreens_, const XMLNodeA* location)
    : resources(resources_), subscreens(subscreens_), settings(settings_)
{
    const char* place = location ? location->GetAttribute("place") : nullptr;
    if (place == nullptr)
        VelkorEngine::RaiseFatal(L"Glints: the location element has no 'place' attribute!");
    const std::string glintsFile = Attribute(location, "glints_file");
    if (!glintsFile.empty()) {
        // The location's scene is looked up only when there is a glints file, so a location
        // without one needs no player.
        SceneTools::ScenePlayer* player = group ? group->FindPlayerByName(place) : nullptr;
        if (player == nullptr)
            VelkorEngine::RaiseFatal(L"Glints: Cannot find location scene '" + ToWide(place) + L"'!");
        locationSet = std::make_unique<GlintSet>(settings);
        LoadGlints(locationSet.get(), player, Attribute(location, "scene_folder"), glintsFile, SceneBase);
        AttachGlintsToQuests(place, locationSet.get(), quests);
    }
    if (const XMLNodeA* list = location->GetChild("subscreens"))
        for (const XMLNodeA* child : list->GetChildren())
            if (IsElement(child))
                AddSubscreenGlints(child, SceneBase, quests, group);
}

GlintManager::~GlintManager() = default;

void GlintManager::LoadGlints(GlintSet* set, SceneTools::ScenePlayer* player, const std::string& sceneFolder,
                              const std::string& glintsFile, const std::string& baseFolder)
{
    // Folder "attic" and file "glints.xml" under SceneBase give "data\scenes\attic\glints.xml".
    const std::string path = baseFolder + sceneFolder + "\\" + glintsFile;
    std::unique_ptr<XMLNodeA> root;
    try {
        GameTools::XMLParser parser;
        parser.LoadFile(path, root);
        GameTools::XMLParser::RequireRoot(root.get(), ToWide(path));
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    for (const XMLNodeA* child : root->GetChildren()) {
        if (!IsElement(child))
            continue;
        // The manager's list owns the glint and the set keeps a plain pointer. Growth of the list
        // moves only the unique_ptr, so that pointer stays valid.
        glints.push_back(std::make_unique<Glint>(materialName, player, child, resources, set));
        set->glints.push_back(glints.back().get());
    }
}

void GlintManager::AddSubscreenGlints(const XMLNodeA* element, const std::string& baseFolder,
                                      const GlintQuestSource* quests, SceneTools::ScenePlayersGroup* group)
{
    const std::string name = element->GetName();
    // Unlike the location, a close-up element needs its scene's player even when it has no
    // glints_file.
    SceneTools::ScenePlayer* player = group ? group->FindPlayerByName(name) : nullptr;
    if (player == nullptr)
        VelkorEngine::RaiseFatal(L"Glints: Cannot find subscreen scene '" + ToWide(name) + L"'!");
    const std::string glintsFile = Attribute(element, "glints_file");
    if (!glintsFile.empty()) {
        // A close-up listed twice adds to the set it already has, so each name keeps a single
        // timer.
        GlintSet* set = FindGlintSet(name);
        if (set == nullptr) {
            subscreenSets.push_back(std::make_unique<GlintSet>(settings, name));
            set = subscreenSets.back().get();
        }
        LoadGlints(set, player, Attribute(element, "scene_folder"), glintsFile, baseFolder);
        AttachGlintsToQuests(name, set, quests);
    }
    // Nested close-ups get the same base folder; their scene_folder is not joined to the parent's.
    for (const XMLNodeA* child : element->GetChildren())
        if (IsElement(child))
            AddSubscreenGlints(child, baseFolder, quests, group);
}

void GlintManager::AttachGlintsToQuests(const std::string& sceneName, GlintSet* set, const GlintQuestSource* quests)
{
    if (quests == nullptr || set == nullptr)
        return;
    for (const GlintQuest& quest : quests->GetSceneQuests(sceneName)) {
        for (const std::string& glintName : quest.glints) {
            // Only the glints of the quest's own scene: a glint of the same
            // name in another scene must not stop with this quest.
            Glint* target = nullptr;
            for (Glint* glint : set->glints)
                if (glint->name == glintName) {
                    target = glint;
                    break;
                }
            if (target == nullptr) {
                VelkorEngine::LogErrorW(L"Quest '" + ToWide(quest.name) + L"': Cannot find attached glint '" +
                                        ToWide(glintName) + L"'");
                continue;
            }
            // The source returns its quests by value, so the glint keeps its own copy, including
            // isDone, which is called again on each check. A glint named by several quests
            // collects them all.
            target->quests.push_back(quest);
        }
    }
}

Glint* GlintManager::FindGlint(const std::string& name) const
{
    // Searches the glints of all scenes. The location's are loaded before those of the close-ups,
    // so on a shared name the location's glint is returned.
    for (const auto& glint : glints)
        if (glint->name == name)
            return glint.get();
    return nullptr;
}

GlintSet* GlintManager::FindGlintSet(const std::string& name) const
{
    // The location's set is not in this list and cannot be found here.
    for (const auto& set : subscreenSets)
        if (set->name == name)
            return set.get();
    return nullptr;
}

void GlintManager::SetGlintVisible(const std::string& name, bool visible)
{
    Glint* glint = FindGlint(name);
    if (glint == nullptr) {
        VelkorEngine::LogErrorW(L"Cannot find glint '" + ToWide(name) + L"' to toggle visibility");
        return;
    }
    glint->visible = visible;
}

void GlintManager::Update()
{
    // The active flags have to be settled before the glints update, since each glint reads its
    // set's flag. Without a subscreen manager, current stays null and only the location's set can
    // be active.
    const Subscreen* current = subscreens ? subscreens->current : nullptr;
    if (locationSet)
        locationSet->active = current == nullptr && active;
    for (const auto& set : subscreenSets)
        set->active = active && current != nullptr && current->name == set->name;
    const float frameTime = VelkorEngine::CurrentFrameTime();
    if (locationSet)
        locationSet->Update(frameTime);
    for (const auto& set : subscreenSets)
        set->Update(frameTime);
    for (const auto& glint : glints)
        glint->Update(frameTime);
}

} // namespace QuestEngine
