/*
 * Loads hint entries from XML per scene and later picks those whose condition holds. Construction
 * walks a location and its subscreens, and AddScene turns each parsed file into a list stored in
 * the scenes map under the scene's name. Layer geometry is fixed at load time, while conditions
 * are evaluated at each query. The selected entries are borrowed pointers into that map, so they
 * last only as long as the scene's list does.
 */
#include "quest_engine/hints/HiddenObjectsHintManager.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/xml/XMLParser.h"
#include "game_tools/expressions/LogicalExpression.h"
#include "quest_engine/hints/LocationInfo.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cmath>

namespace QuestEngine {

using VelkorEngine::ToWide;

HiddenObjectsHintManager::HiddenObjectsHintManager(SceneTools::SceneVariableManager* variablesIn,
                                                   const SceneInfoBase& location,
                                                   SceneTools::ScenePlayersGroup* players)
    : variables(variablesIn)
{
    ReadScene(location, players);
}

HiddenObjectsHintManager::HiddenObjectsHintManager(SceneTools::SceneVariableManager* variablesIn)
    : variables(variablesIn)
{
}

HiddenObjectsHintManager::~HiddenObjectsHintManager() = default;

void HiddenObjectsHintManager::ReadScene(const SceneInfoBase& info, SceneTools::ScenePlayersGroup* players)
{
    const std::string scene = info.GetSceneName();
    // Each scene, subscreens included, looks up its own player by name in the shared group; a null
    // group leaves it without one.
    const SceneTools::ScenePlayer* player = players ? players->FindPlayerByName(scene) : nullptr;
    if (info.hintsFilePath.empty()) {
        // Indexing the map creates an empty list, so SelectAvaliableHints finds the scene and
        // returns nothing instead of raising its fatal error.
        scenes[scene];
    } else {
        std::unique_ptr<XMLNodeA> root;
        try {
            GameTools::XMLParser parser;
            parser.LoadFile(info.hintsFilePath, root);
            GameTools::XMLParser::RequireRoot(root.get(), ToWide(info.hintsFilePath));
        } catch (const VelkorEngine::FatalError&) {
            // Already fatal errors pass through unchanged; the handler below raises other engine
            // errors as fatal with the same message.
            throw;
        } catch (const VelkorEngine::Error& error) {
            VelkorEngine::RaiseFatal(error.message);
        }
        AddScene(scene, root.get(), player, info.hintsFilePath);
    }
    for (const auto& subscreen : info.subscreens)
        ReadScene(*subscreen, players);
}

void HiddenObjectsHintManager::AddScene(const std::string& scene, const XMLNodeA* root,
                                        const SceneTools::ScenePlayer* player, const std::string& file)
{
    const std::wstring prefix = L"Error in hints.xml file '" + ToWide(file) + L"': ";
    HintEntryList entries;
    // A null root counts as having no children, so the scene is still registered, with an empty
    // list.
    for (const XMLNodeA* entryNode : root ? root->GetChildren() : XMLNodeA::Children()) {
        if (entryNode->GetName()[0] == '\0')
            continue;
        const char* condition = entryNode->GetAttribute("condition");
        // The attribute must be present on each named entry node; one missing condition rejects
        // the file.
        if (!condition)
            VelkorEngine::RaiseFatal(prefix + L"Cannot find condition attribute!");
        auto entry = std::make_unique<HintEntry>();
        entry->condition = condition;
        for (const XMLNodeA* spot : entryNode->GetChildren()) {
            const std::string kind = spot->GetName();
            if (kind.empty())
                continue;
            HintPoint point;
            if (kind == "layer") {
                const char* name = spot->GetAttribute("name");
                if (!name)
                    VelkorEngine::RaiseFatal(prefix + L"layer node does not contain attribute with name of layer!");
                // Without a player each layer spot ends in the fatal error below, so such a scene
                // can use only spots that need no layer.
                const SceneTools::SceneLayer* layer = player ? player->FindLayer(name) : nullptr;
                if (!layer)
                    VelkorEngine::RaiseFatal(prefix + L"Cannot find layer '" + ToWide(name) + L"'!");
                // The centre and the half diagonal of the layer's window, taken
                // once, when the file is read.
                if (const VelkorEngine::GUIWindow* window = layer->GetWindow()) {
                    const VelkorEngine::Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(window);
                    point.position = VelkorEngine::Vector2{origin.x + window->size.x * 0.5f,
                                                           origin.y + window->size.y * 0.5f};
                    // Half the diagonal plus a margin of 10: a 60 by 80 window has a diagonal of
                    // 100 and gets 100 * 0.5 + 10 = 60.
                    point.size = std::sqrt(window->size.x * window->size.x + window->size.y * window->size.y) *
                                     0.5f +
                                 10.0f;
                } else {
                    point.size = 10.0f;
                }
                point.layerPath = name;
            } else if (kind == "point") {
                // Zeros stand in when the position attribute is absent.
                float xy[2] = {0.0f, 0.0f};
                if (const char* position = spot->GetAttribute("position"))
                    GameTools::ParseFloats(position, xy, 2);
                point.position = VelkorEngine::Vector2{xy[0], xy[1]};
                point.layerPath = VelkorEngine::FloatToString(xy[0], 4) + " " + VelkorEngine::FloatToString(xy[1], 4);
            }
            // An explicit radius replaces the computed size, margin included. A point spot without
            // one keeps size 0.
            if (const char* radius = spot->GetAttribute("radius"))
                point.size = static_cast<float>(VelkorEngine::AtoF(radius));
            entry->points.push_back(std::move(point));
        }
        entries.push_back(std::move(entry));
    }
    // Stored only after the whole file is read. This replaces any earlier list of the scene and
    // destroys its entries, so pointers selected from it before must no longer be used.
    scenes[scene] = std::move(entries);
}

void HiddenObjectsHintManager::SelectAvaliableHints(const std::string& scene,
                                                    std::vector<const HintEntry*>& out) const
{
    out.clear();
    auto found = scenes.find(scene);
    if (found == scenes.end())
        VelkorEngine::RaiseFatal(L"HiddenObjectsHintManager::SelectAvaliableHints: Cannot find scene '" +
                                 ToWide(scene) + L"'!");
    for (const auto& entry : found->second) {
        // Conditions are read anew on every call: the lists are short.
        GameTools::LogicalExpression expression(entry->condition);
        // Values are matched to the expression's variables by index; without a variable manager
        // each one is set to an empty string.
        for (std::size_t i = 0; i < expression.variables.size(); ++i)
            expression.SetVariable(i, variables ? variables->GetVariable(expression.variables[i]->name)
                                                : std::string());
        // The manager keeps ownership; the caller gets a plain pointer.
        if (expression.Evaluate())
            out.push_back(entry.get());
    }
}

} // namespace QuestEngine
