#pragma once
// Many small camera-facing quads (billboards) drawn by one model in one draw
// call. Each frame the group finds its active sprites, sorts them far to near
// along its camera's view axis, writes four corners per sprite into its
// model's vertex buffer and cuts the model's index count to them.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectManager.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace VelkorEngine {

class Camera;
class Model;
class ShaderDescriptor;

struct SpriteRecord {
    bool free = true;          // the slot is not in use
    float depth = 0.0f;        // along the camera's z axis, written by Update
    Vector3 position;          // world position of the centre
    float size = 0.0f;         // half the edge length
    float angle = 0.0f;        // radians about the camera's z axis
    Color4 colour{1, 1, 1, 1}; // multiplied by the group colour
};

class SpriteGroup {
public:
    // The group's model: flags 0x2C04A9, 4 x capacity coloured vertices and
    // 6 x capacity indices, registered with the model manager.
    static constexpr uint32_t kModelFlags = 0x2C04A9;

    SpriteGroup(uint32_t capacity, const ShaderDescriptor* descriptor, bool texturesOnFirstUse);
    // A copy: the model is a registered clone of the source's.
    SpriteGroup(const SpriteGroup& source);
    SpriteGroup& operator=(const SpriteGroup&) = delete;
    // Removes the model from the model manager's list and deletes it when it
    // is still registered.
    virtual ~SpriteGroup();

    // The slot at the front of the free queue, made active with the given
    // values and angle 0. A full group returns 0 and changes nothing.
    int32_t AddSprite(const Vector3& position, float size, const Color4& colour);
    // Marks an active slot free and queues its index at the back; an index
    // out of range or already free is ignored.
    void ReleaseSprite(int32_t index);
    // Writes the visible sprites into the model (nothing while it is hidden).
    void Update();

    Model* GetModel() const { return model; }
    Camera* GetCamera() const { return camera; }
    void SetCamera(Camera* newCamera);
    uint32_t GetVisibleCount() const { return visibleCount; }

    std::deque<int32_t> freeIndices;
    uint32_t capacity = 0;
    std::vector<SpriteRecord> sprites;
    std::vector<SpriteRecord*> visibleList; // the first visibleCount entries are this frame's
    uint32_t visibleCount = 0;
    Camera* camera = nullptr;
    Model* model = nullptr;
    bool sort = true;
    Vector3 centre;
    Color4 groupColour{1, 1, 1, 1};

private:
    void WriteFixedContents();
    bool ownsModel = false; // no model manager to register with
};

// Owns the registered sprite groups and updates them once per frame.
class SpriteGroupManager : public GlobalPointerHolder<SpriteGroupManager> {
public:
    SpriteGroupManager();
    virtual ~SpriteGroupManager();
    SpriteGroupManager(const SpriteGroupManager&) = delete;
    SpriteGroupManager& operator=(const SpriteGroupManager&) = delete;

    void AddGroup(SpriteGroup* group) { groups.Add(group); }
    bool RemoveGroup(SpriteGroup* group) { return groups.Remove(group); }
    void Update();

    ObjectManager<SpriteGroup> groups;
};

} // namespace VelkorEngine
