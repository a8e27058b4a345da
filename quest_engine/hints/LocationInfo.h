#pragma once
// What the level description says about a location and its close-ups: the
// scene files, the glints and hints files, the item files and the close-ups.
#include "engine/xml/XMLNode.h"

#include <memory>
#include <string>
#include <vector>

namespace QuestEngine {

using XMLNodeA = GameTools::XMLNode<char>;
class SubscreenInfo;

class SceneInfoBase {
public:
    // "scene_folder" and "scene_file" are required (fatal without them).
    explicit SceneInfoBase(const XMLNodeA* element);
    virtual ~SceneInfoBase();
    SceneInfoBase(const SceneInfoBase&) = delete;
    SceneInfoBase& operator=(const SceneInfoBase&) = delete;

    // The name of the scene player that shows this scene.
    virtual std::string GetSceneName() const = 0;

    std::string sceneFolder;
    // "data\scenes\" + folder + "\" + file; the glints and hints paths are
    // empty when the element names no such file.
    std::string sceneFilePath;
    std::string glintsFilePath;
    std::string hintsFilePath;
    // The close-ups of the scene, in document order.
    std::vector<std::unique_ptr<SubscreenInfo>> subscreens;
};

class SubscreenInfo : public SceneInfoBase {
public:
    explicit SubscreenInfo(const XMLNodeA* element);
    std::string GetSceneName() const override { return name; }
    std::string name;
};

class LocationInfo : public SceneInfoBase {
public:
    // A level element of the level description. A missing "place" is fatal;
    // an unreadable item-groups file is fatal with the file error's text.
    explicit LocationInfo(const XMLNodeA* element);
    std::string GetSceneName() const override { return place; }
    std::string place;
    std::vector<std::string> itemFiles;
};

// Joins path parts with exactly one backslash between them.
std::string JoinDataPath(const std::string& left, const std::string& right);

} // namespace QuestEngine
