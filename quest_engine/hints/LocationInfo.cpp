/*
 * Turns one element of a level description into the paths of a location: its scene, glints, hints
 * and item files, plus its close-ups. The base constructor reads the folder and the scene file
 * first, and the location constructor then builds the item paths from the stored folder. A missing
 * required attribute ends in RaiseMissing, which does not return, so the code after each check can
 * use the value.
 */
#include "quest_engine/hints/LocationInfo.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/xml/XMLParser.h"

namespace QuestEngine {

namespace {

const char* kScenesFolder = "data\\scenes\\";

// Folder and file go in as written, without the trimming JoinDataPath does. A null file gives an
// empty path, which marks an optional file as absent.
std::string ScenePath(const std::string& folder, const char* file)
{
    return file ? kScenesFolder + folder + "\\" + file : std::string();
}

// Names the attribute a scene description lacks and the element (and place,
// when it has one) that lacks it.
[[noreturn]] void RaiseMissing(const XMLNodeA* element, const char* attribute)
{
    const char* place = element->GetAttribute("place");
    VelkorEngine::RaiseFatal(L"Scene description '" + VelkorEngine::ToWide(element->GetName()) + L"'" +
                             (place != nullptr ? L" of place '" + VelkorEngine::ToWide(place) + L"'" : L"") +
                             L" has no '" + VelkorEngine::ToWide(attribute) + L"' attribute");
}

} // namespace

// Trailing backslashes of left and leading ones of right are dropped first, so "a\\" and "\b" give
// "a\b". An empty left still yields a leading backslash.
std::string JoinDataPath(const std::string& left, const std::string& right)
{
    std::size_t end = left.size();
    while (end > 0 && left[end - 1] == '\\')
        --end;
    std::size_t begin = 0;
    while (begin < right.size() && right[begin] == '\\')
        ++begin;
    return left.substr(0, end) + "\\" + right.substr(begin);
}

SceneInfoBase::SceneInfoBase(const XMLNodeA* element)
{
    const char* folder = element->GetAttribute("scene_folder");
    const char* file = element->GetAttribute("scene_file");
    if (!folder)
        RaiseMissing(element, "scene_folder");
    if (!file)
        RaiseMissing(element, "scene_file");
    sceneFolder = folder;
    sceneFilePath = ScenePath(sceneFolder, file);
    glintsFilePath = ScenePath(sceneFolder, element->GetAttribute("glints_file"));
    hintsFilePath = ScenePath(sceneFolder, element->GetAttribute("hints_file"));
}

// Defined here because the header only forward-declares SubscreenInfo before the vector that owns
// them, and deleting them needs the full type.
SceneInfoBase::~SceneInfoBase() = default;

SubscreenInfo::SubscreenInfo(const XMLNodeA* element) : SceneInfoBase(element), name(element->GetName()) {}

LocationInfo::LocationInfo(const XMLNodeA* element) : SceneInfoBase(element)
{
    const char* placeValue = element->GetAttribute("place");
    if (!placeValue)
        RaiseMissing(element, "place");
    place = placeValue;

    const std::string base = JoinDataPath("data\\scenes", sceneFolder);
    // A direct items file wins: when both attributes are present, the groups file is not read.
    if (const char* items = element->GetAttribute("items_file")) {
        itemFiles.push_back(JoinDataPath(base, items));
    } else if (const char* groups = element->GetAttribute("item_groups_file")) {
        std::unique_ptr<XMLNodeA> root;
        try {
            GameTools::XMLParser parser;
            parser.LoadFile(JoinDataPath(base, groups), root);
        } catch (const VelkorEngine::FatalError&) {
            // A fatal error passes on unchanged instead of being raised a second time below.
            throw;
        } catch (const VelkorEngine::Error& error) {
            VelkorEngine::RaiseFatal(error.message);
        }
        if (root)
            for (const XMLNodeA* child : root->GetChildren())
                if (const char* value = child->GetAttribute("items_file"))
                    itemFiles.push_back(JoinDataPath(base, value));
    }

    // A child with an empty name is skipped, since that name becomes the close-up's scene name.
    if (const XMLNodeA* list = element->GetChild("subscreens"))
        for (const XMLNodeA* child : list->GetChildren())
            if (child->GetName()[0] != '\0')
                subscreens.push_back(std::make_unique<SubscreenInfo>(child));
}

} // namespace QuestEngine
