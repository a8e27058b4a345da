#pragma once
// Drop zones: layers of a location's scene on which held inventory items can
// be used, with the hit test of a held picture against a zone; and the
// crosses that missed clicks leave behind.
#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUIWindow;
}
namespace GameTools {
class DataKeeper;
class Sprite2D;
}
namespace SceneTools {
class SceneLayer;
class SceneLayerContainer;
class ScenePlayer;
}

namespace QuestEngine {

// Rectangles by centre and half size overlap when, on both axes, their
// centres lie at most the sum of the half sizes (+0.0001) apart.
bool RectsOverlap(VelkorEngine::Vector2 centreA, VelkorEngine::Vector2 halfA, VelkorEngine::Vector2 centreB,
                  VelkorEngine::Vector2 halfB);

// The accepted item names of an "accepts_items" value.
std::vector<std::string> ParseAcceptedItems(const std::string& text);

class DropZone {
public:
    static constexpr int32_t kMaxProbes = 1088;

    explicit DropZone(SceneTools::SceneLayer* layer);
    virtual ~DropZone() = default;

    bool AcceptsItem(const std::string& itemName) const;
    // The held picture's screen box against the zone, in the scene.
    bool HitTest(VelkorEngine::Vector2 boxMin, VelkorEngine::Vector2 boxMax, const SceneTools::ScenePlayer* player,
                 int32_t* probes = nullptr) const;
    // The script handler of using the item on this zone.
    std::string GetUseHandler(const std::string& itemName) const;

    SceneTools::SceneLayer* layer = nullptr;
    std::string name;
    std::string path;
    std::vector<std::string> acceptedItems;
};

class WrongClickMarkers {
public:
    static constexpr const char* kMaterial = "gameplay/main/ui/ho/wrong_click_cross";

    WrongClickMarkers(VelkorEngine::GUIWindow* parentWindow, const GameTools::DataKeeper* resources);
    ~WrongClickMarkers();
    WrongClickMarkers(const WrongClickMarkers&) = delete;
    WrongClickMarkers& operator=(const WrongClickMarkers&) = delete;

    void Add(VelkorEngine::Vector2 point);
    void Update();

    VelkorEngine::GUIWindow* parentWindow = nullptr;
    const GameTools::DataKeeper* resources = nullptr;
    std::vector<std::unique_ptr<GameTools::Sprite2D>> crosses;
};

} // namespace QuestEngine
