/*
 * Moves a picture out of its scene layer to a place in the interface, with a particle trail behind
 * it. ItemFlight hangs the sprite in a window of its own, waits, follows a spline at constant
 * speed, marks the title on landing and gives the sprite back, hidden, in its destructor.
 * InventoryItemFly hangs the piece below the target parent, follows a Bezier curve and then fades
 * it. Both are set up in the constructor and driven by one Update a frame; neither deletes itself,
 * it only raises finished or done.
 */
#include "game/play/hud/ItemFlight.h"

#include "engine/core/Errors.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/models/Model.h"
#include "engine/models/SpriteGroup.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "game/play/hud/FlightGeometry.h"
#include "game/play/hud/GroupsDisplayList.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/spline/Spline.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <algorithm>
#include <cmath>

namespace TheGame {

using GameTools::Point2D;
using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;
using VelkorEngine::Vector3;

namespace {

// A window's own position is relative to its parent, so the two are added to compare windows that
// hang in different places.
Vector2 AbsolutePosition(const GUIWindow* window)
{
    const Vector2 parent = window->GetParentPosition();
    return Vector2{parent.x + window->position.x, parent.y + window->position.y};
}

// The picture a mover carries: a layer a script or a cheat names may have
// none, which is a content error worth its own message.
GameTools::Sprite2D* RequirePicture(const SceneTools::SceneLayer* layer, const wchar_t* mover)
{
    if (layer == nullptr || layer->GetSprite() == nullptr || layer->GetSprite()->GetControl() == nullptr)
        VelkorEngine::RaiseFatal(std::wstring(mover) + L": layer '" +
                                 VelkorEngine::ToWide(layer != nullptr ? layer->GetPath() : std::string()) +
                                 L"' has no picture to fly");
    return layer->GetSprite();
}

// A copy of a catalogue's particle system, drawn with the GUI camera (the
// default camera when the GUI has none).
VelkorEngine::ParticleSystem* MakeTrail(const GameTools::DataKeeper* data, const char* name)
{
    // Null when there is no manager or the catalogue lacks the system; both movers then fly
    // without a trail.
    auto* manager = VelkorEngine::ParticleSystemManager::instance;
    const VelkorEngine::ParticleSystem* source = data != nullptr ? data->GetParticleSystem(name) : nullptr;
    if (manager == nullptr || source == nullptr)
        return nullptr;
    VelkorEngine::ParticleSystem* trail = manager->CreateParticleSystem(source);
    VelkorEngine::Camera* camera = nullptr;
    if (auto* gui = VelkorEngine::GUIManager::instance)
        camera = gui->GetCamera();
    if (camera == nullptr && VelkorEngine::CameraManager::instance != nullptr)
        camera = VelkorEngine::CameraManager::instance->GetDefaultCamera();
    if (trail != nullptr && trail->GetSpriteGroup() != nullptr && camera != nullptr)
        trail->GetSpriteGroup()->SetCamera(camera);
    return trail;
}

// Draws the trail at a fixed depth just in front of `depth` (a GUI window's),
// so it shows over the window it follows instead of sorting by the camera.
void PlaceTrailAt(VelkorEngine::ParticleSystem* trail, float depth)
{
    VelkorEngine::Model* model =
        trail != nullptr && trail->GetSpriteGroup() != nullptr ? trail->GetSpriteGroup()->GetModel() : nullptr;
    if (model == nullptr)
        return;
    // A smaller depth is nearer the viewer. The offset is a thousandth of the 0.01 layer step, so
    // the trail does not reach the next layer.
    model->SetFlags(VelkorEngine::ModelFixedDepth);
    model->SetDepth(depth - 0.00001f);
}

// Takes the pointer by reference to clear the owner's field, so a second call finds null and does
// nothing.
void DestroyTrail(VelkorEngine::ParticleSystem*& trail)
{
    if (trail != nullptr && VelkorEngine::ParticleSystemManager::instance != nullptr)
        VelkorEngine::ParticleSystemManager::instance->DestroyParticleSystem(trail);
    trail = nullptr;
}

void PlaySound(GameTools::SoundLibrary* sounds, const char* name)
{
    if (sounds != nullptr)
        sounds->Play(name, false, 0.2f);
}

} // namespace

// From (100, 600) to (900, 100), d is (800, -500) and the points are (100, 600), (420, 400), (930,
// 300) and (900, 100). The third lies 30 units beyond the target, so the curve comes in from its
// far side.
std::array<Point2D, 4> FlightControlPoints(Point2D s, Point2D t)
{
    const Point2D d{t.x - s.x, t.y - s.y};
    const float sigma = Sign(d.x);
    return {s, Point2D{s.x + 0.4f * d.x, s.y + 0.4f * d.y}, Point2D{t.x + 30.0f * sigma, s.y + 0.6f * d.y}, t};
}

// Depends on the total time alone. A path of 600 units takes 0.5 seconds: the item moves after
// 0.98, is 300 units along at 1.23, lands just after 1.48 and is finished after 2.48. The distance
// is capped at the length, so a long frame does not run past the end.
FlightPhase FlightPhaseAt(float time, float length)
{
    FlightPhase phase;
    const float u = time - ItemFlight::WaitTime;
    if (u <= 0.0f)
        return phase;
    const float duration = length / ItemFlight::Speed;
    phase.moving = true;
    phase.distance = std::min(u * ItemFlight::Speed, length);
    phase.arrived = u >= duration;
    phase.landed = u - duration > 0.0f;
    phase.finished = u - duration > 1.0f;
    return phase;
}

// ------------------------------------------------------------------ ItemFlight

ItemFlight::ItemFlight(GroupTitleBase* title_, GameTools::SoundLibrary* sounds_, const GameTools::DataKeeper* gameData_,
                       QuestEngine::Group* group_, SceneTools::ScenePlayer* scene_, SceneTools::SceneLayer* itemLayer_,
                       GUIWindow* sceneWindow)
    : gameData(gameData_), sounds(sounds_), scene(scene_), itemLayer(itemLayer_), group(group_), title(title_)
{
    sprite = RequirePicture(itemLayer, L"Item flight");
    // Comes before the title's depth is read below, so that a change to it is counted.
    title->BringToFront();

    GUIWindow* window = sprite->GetControl();
    oldParent = window->parent;
    auto* gui = VelkorEngine::GUIManager::instance;
    flightWindow = gui->CreateEmptyWindow(sceneWindow);
    flightWindow->SetLayer(5000);
    // Read before the sprite changes parents, since its position is relative to the old one; the
    // sprite then stays where it was on screen.
    const Vector2 absolute = AbsolutePosition(window);
    sprite->SetParentWindow(flightWindow);
    sprite->SetPosition(Vector2{absolute.x - AbsolutePosition(flightWindow).x, absolute.y - AbsolutePosition(flightWindow).y});

    // One depth step (0.01) in front of the title's window.
    const int32_t n = int32_t(std::trunc((window->depth - title->titleWindow->depth) / -0.01f));
    window->SetLayer(window->layer - n + 1);

    // The path joins centres, not corners, so Update takes half the size off again.
    const Vector2 centre{absolute.x + window->size.x * 0.5f, absolute.y + window->size.y * 0.5f};
    const Vector2 target = title->GetCentre();
    path = std::make_unique<GameTools::Spline>();
    for (const Point2D& point : FlightControlPoints(Point2D{centre.x, centre.y}, Point2D{target.x, target.y}))
        path->AddPoint(point);
    path->Build(5.0f);

    trail = MakeTrail(gameData, "gameplay/ui/ho/particles_item_fly");
    PlaceTrailAt(trail, window->depth);
    if (trail != nullptr) {
        // The emitter is placed before it starts, and the trail then runs through the wait as
        // well.
        trail->SetEmitterPosition(Vector3{centre.x, centre.y, 0.0f});
        trail->Start(true);
    }
    if (scene != nullptr)
        scene->PlayAnimationOnLayer("collect_item_ho_0", itemLayer->GetPath());
}

ItemFlight::~ItemFlight()
{
    sprite->SetAlpha(0.0f);
    sprite->GetControl()->SetAlpha(0.0f);
    path.reset();
    DestroyTrail(trail);
    // The sprite goes back to its old parent before the flight window is destroyed, so that it is
    // not a child of it by then.
    sprite->SetParentWindow(oldParent);
    VelkorEngine::DestroyGUIWindow(flightWindow);
}

void ItemFlight::Update() { Update(VelkorEngine::CurrentFrameTime()); }

void ItemFlight::Update(float dt)
{
    elapsed += dt;
    const FlightPhase phase = FlightPhaseAt(elapsed, path->GetTotalLength());
    if (!phase.moving)
        return;
    if (!flySoundStarted) {
        PlaySound(sounds, "sounds/ho_item_fly");
        flySoundStarted = true;
    }
    // Only the emission ends here; the trail itself is kept until the destructor.
    if (phase.arrived && trail != nullptr)
        trail->emitting = false;
    const Point2D point = path->GetPoint(phase.distance);
    const Vector2 size = sprite->GetControl()->size;
    sprite->SetPosition(Vector2{point.x - size.x * 0.5f - AbsolutePosition(flightWindow).x,
                                point.y - size.y * 0.5f - AbsolutePosition(flightWindow).y});
    if (trail != nullptr)
        trail->SetEmitterPosition(Vector3{point.x, point.y, 0.0f});
    // The phase reports landed in each later frame too; the member lets the sound, the animation
    // and MarkFound happen once.
    if (phase.landed && !landed) {
        landed = true;
        if (scene != nullptr)
            scene->PlayAnimationOnLayer("collect_item_ho_1", itemLayer->GetPath());
        PlaySound(sounds, "sounds/ho_item_land");
        title->MarkFound();
    }
    if (phase.finished)
        finished = true;
}

// ------------------------------------------------------------ InventoryItemFly

InventoryItemFly::InventoryItemFly(const GameTools::DataKeeper* gameData, SceneTools::SceneLayer* pieceLayer_,
                                   GUIWindow* targetParent_)
    : pieceLayer(pieceLayer_), targetParent(targetParent_)
{
    // Called for its check alone: the code below uses the layer's sprite and window without
    // testing them.
    RequirePicture(pieceLayer, L"Collection piece flight");
    trail = MakeTrail(gameData, "gameplay/ui/inventory/item_fly");
    if (trail != nullptr)
        trail->emitting = false;

    auto* gui = VelkorEngine::GUIManager::instance;
    const Vector2 endCentre{gui->GetLeft() + 72.0f, 196.0f};
    GameTools::Sprite2D* sprite = pieceLayer->GetSprite();
    GUIWindow* window = sprite->GetControl();
    start = sprite->GetPosition();
    size = window->size;
    // With the GUI's left edge at 0 and a 100 x 80 piece, the corner ends at (22, 156).
    end = Vector2{endCentre.x - size.x * 0.5f, endCentre.y - size.y * 0.5f};

    // The piece cannot be clicked again.
    GUIWindow* input = pieceLayer->GetReplacementWindow() != nullptr ? pieceLayer->GetReplacementWindow() : window;
    input->enabled = false;
    input->UpdateEnabled();

    window->SetParent(targetParent);
    window->SetLayer(10000);
    t = 0.0f;
    speed = 1.0f;
    PlaceTrailAt(trail, targetParent->depth);
    if (trail != nullptr) {
        trail->SetEmitterPosition(Vector3{start.x, start.y, 0.0f});
        trail->Start(true);
    }
    start = AbsolutePosition(window);
    state = 1;
}

// Leaves the piece hidden at its end point even if the flight is cut short. The layer must still
// exist here.
InventoryItemFly::~InventoryItemFly()
{
    GameTools::Sprite2D* sprite = pieceLayer->GetSprite();
    sprite->SetPosition(end);
    GUIWindow* window = sprite->GetControl();
    window->visible = false;
    window->UpdateVisible();
    sprite->SetAlpha(0.0f);
    window->SetAlpha(0.0f);
    DestroyTrail(trail);
}

void InventoryItemFly::Update() { Update(VelkorEngine::CurrentFrameTime()); }

void InventoryItemFly::Update(float dt)
{
    if (done)
        return;
    GameTools::Sprite2D* sprite = pieceLayer->GetSprite();
    if (state == 1) {
        t += speed * dt;
        // With a speed of 1 the flight takes one second. Capping t puts the last step exactly on
        // the end point; fading begins in the next frame.
        if (t > 1.0f) {
            t = 1.0f;
            state = 2;
        }
        // Stands in for half the camera's size when the GUI has no camera.
        Vector2 control{512.0f, 384.0f};
        if (auto* gui = VelkorEngine::GUIManager::instance; gui != nullptr && gui->GetCamera() != nullptr)
            control = Vector2{gui->GetCamera()->width2D * 0.5f, gui->GetCamera()->height2D * 0.5f};
        const Vector2 at = QuadraticBezier(start, control, end, t);
        sprite->SetPosition(at);
        if (trail != nullptr)
            trail->SetEmitterPosition(Vector3{at.x + size.x * 0.5f, at.y + size.y * 0.5f, 0.0f});
    } else if (state == 2) {
        // A full alpha is used up in half a second; done is raised only then.
        if (sprite->ChangeAlpha(-2.0f * dt) <= 0.0001f) {
            if (trail != nullptr)
                trail->Stop();
            done = true;
        }
    } else {
        VelkorEngine::RaiseFatal(L"Unknown item state in collection piece");
    }
}

} // namespace TheGame
