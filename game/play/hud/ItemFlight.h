#pragma once
// The movers that carry a found object to the interface: a hidden object
// flies along a curve to its group's title in the item list, a collection
// piece flies along a curve through the screen centre to the top left and
// fades out.
#include "engine/core/Math.h"
#include "game_tools/spline/Geometry2D.h"

#include <array>
#include <cstdint>
#include <memory>

namespace VelkorEngine {
class GUIWindow;
class ParticleSystem;
} // namespace VelkorEngine

namespace GameTools {
class DataKeeper;
class SoundLibrary;
class Spline;
class Sprite2D;
} // namespace GameTools

namespace SceneTools {
class SceneLayer;
class ScenePlayer;
} // namespace SceneTools

namespace QuestEngine {
class Group;
}

namespace TheGame {

class GroupTitleBase;

// The four control points of a flight from S to T: S, S + 0.4 d,
// (T.x + 30 sign(d.x), S.y + 0.6 d.y), T with d = T - S.
std::array<GameTools::Point2D, 4> FlightControlPoints(GameTools::Point2D start, GameTools::Point2D target);

// Where a flight stands after `time` seconds over a path of `length` units.
struct FlightPhase {
    bool moving = false;   // past the wait in place
    float distance = 0.0f; // along the path, at 1200 units a second
    bool arrived = false;  // past the end of the path (trail stops)
    bool landed = false;   // strictly past the end
    bool finished = false; // a second after landing
};
FlightPhase FlightPhaseAt(float time, float length);

class ItemFlight {
public:
    static constexpr float WaitTime = 0.98f;
    static constexpr float Speed = 1200.0f;

    ItemFlight(GroupTitleBase* title, GameTools::SoundLibrary* sounds, const GameTools::DataKeeper* gameData,
               QuestEngine::Group* group, SceneTools::ScenePlayer* scene, SceneTools::SceneLayer* itemLayer,
               VelkorEngine::GUIWindow* sceneWindow);
    virtual ~ItemFlight();
    ItemFlight(const ItemFlight&) = delete;
    ItemFlight& operator=(const ItemFlight&) = delete;

    void Update();
    void Update(float dt);

    const GameTools::DataKeeper* gameData = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    VelkorEngine::GUIWindow* flightWindow = nullptr;
    VelkorEngine::GUIWindow* oldParent = nullptr;
    SceneTools::ScenePlayer* scene = nullptr;
    SceneTools::SceneLayer* itemLayer = nullptr;
    GameTools::Sprite2D* sprite = nullptr;
    QuestEngine::Group* group = nullptr;
    GroupTitleBase* title = nullptr;
    std::unique_ptr<GameTools::Spline> path;
    VelkorEngine::ParticleSystem* trail = nullptr;
    float elapsed = 0.0f;
    bool landed = false;
    bool finished = false;
    bool flySoundStarted = false;
};

class InventoryItemFly {
public:
    InventoryItemFly(const GameTools::DataKeeper* gameData, SceneTools::SceneLayer* pieceLayer,
                     VelkorEngine::GUIWindow* targetParent);
    virtual ~InventoryItemFly();
    InventoryItemFly(const InventoryItemFly&) = delete;
    InventoryItemFly& operator=(const InventoryItemFly&) = delete;

    void Update();
    void Update(float dt);

    int32_t state = 1; // 1 flying, 2 fading
    bool done = false;
    float t = 0.0f;
    VelkorEngine::Vector2 start;
    VelkorEngine::Vector2 end;
    SceneTools::SceneLayer* pieceLayer = nullptr;
    VelkorEngine::Vector2 size;
    float speed = 1.0f;
    VelkorEngine::GUIWindow* targetParent = nullptr;
    VelkorEngine::ParticleSystem* trail = nullptr;
};

} // namespace TheGame
