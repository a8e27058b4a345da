#pragma once
// The engine's own particle systems: simple emitters whose particles are
// sprites of a sprite group, drawn with the group's model. Loaded systems are
// templates (kept by the resource catalogue); game code clones a template
// through the ParticleSystemManager, places the emitter, starts and stops the
// emission and shows or hides the sprite group's model. The manager simulates
// every clone once per frame.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectManager.h"
#include "engine/particles/ParticleSystemFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VelkorEngine {

class ShaderDescriptor;
class SpriteGroup;

// One particle slot; the slot count is the system's maximum particle count.
struct Particle {
    bool free = true;
    uint32_t sprite = 0; // index in the sprite group
    float lifetime = 0.0f;
    float age = 0.0f;
    Vector3 direction; // current unit direction
    Vector3 keyDirections[kParticleKeyCount];
    float keySpeeds[kParticleKeyCount] = {};
    float bounce = 1.0f;
    float fallSpeed = 0.0f;
};

// A first-in first-out queue of slot numbers with its room fixed when the
// system is built, so births and deaths never allocate.
class ParticleSlotQueue {
public:
    void Reset(uint32_t capacity);
    bool Empty() const { return count == 0; }
    uint32_t Size() const { return count; }
    // False when the queue is full (never for a queue of distinct slots).
    bool PushBack(uint32_t slot);
    // The front slot, removed; the queue must not be empty.
    uint32_t PopFront();
    // The slot at a position from the front (0 for a queue without room).
    uint32_t At(uint32_t position) const;

private:
    std::vector<uint32_t> ring;
    uint32_t head = 0;
    uint32_t count = 0;
};

class ParticleSystem {
public:
    static constexpr const char* kEmptyName = "self_made";
    static constexpr uint32_t kNameLength = 259;
    // Preload limit of the file read.
    static constexpr uint32_t kPreloadLimit = 0x800000;

    // The empty system: name "self_made", the default parameters and the
    // default material description.
    ParticleSystem();
    // Loads a particle system file; its material is the ".srf" file of the
    // same path when that exists. A file problem is logged as an error and
    // raised as Error with the file's message.
    ParticleSystem(const std::string& path, bool texturesOnFirstUse);
    // A system over parameters already read, drawn with the description.
    ParticleSystem(const std::string& name, const ParticleSystemParameters& parameters,
                   const ShaderDescriptor& descriptor, bool texturesOnFirstUse);
    // A clone of a template: name, parameters, particle count, shape and box;
    // the sprite group is a registered copy of the template's; fresh slots
    // and run state, empty point list.
    explicit ParticleSystem(const ParticleSystem& source);
    ParticleSystem& operator=(const ParticleSystem&) = delete;
    // Leaves the manager's list when registered there, deletes the sprite
    // group when it is still registered with the sprite group manager (or was
    // never registered) and frees the particles.
    virtual ~ParticleSystem();

    // Emission on, with or without looping, from the start of the period.
    void Start(bool looping);
    // Emission off, clock 0, last key -1, accumulator 0. Particles already
    // alive live on.
    void Stop();
    // Shows or hides the sprite group's model; nothing is simulated (or
    // drawn) while it is hidden.
    void SetShown(bool shown);
    bool IsShown() const;
    void SetEmitterPosition(const Vector3& position) { emitterPosition = position; }
    // The points of emitter shape 2; with `segments` particles are born on
    // the segments between consecutive points.
    void SetPoints(const std::vector<Vector3>& points, bool segments);

    // One simulation step with the frame time of the timer manager.
    void Update();
    // One simulation step of dt seconds (nothing while the model is hidden).
    void Update(float dt);

    SpriteGroup* GetSpriteGroup() const { return spriteGroup; }
    const std::vector<Particle>& GetParticles() const { return particles; }
    const ParticleSlotQueue& GetFreeSlots() const { return freeSlots; }

    // Parameters.
    std::string name;
    ParticleSystemParameters parameters;
    BoundingBox boundingBox;
    SpriteGroup* spriteGroup = nullptr;

    // Run state.
    bool emitting = false;
    bool loop = false;
    float clock = 0.0f;
    float accumulator = 0.0f;
    int32_t lastKey = -1;
    Vector3 emitterPosition;
    uint32_t liveCount = 0;
    uint32_t highestLiveCount = 0;
    std::vector<Vector3> points;
    bool pointSegments = false;

private:
    void MakeSpriteGroup(const ShaderDescriptor& descriptor, bool texturesOnFirstUse);
    void ResetRunState();
    void Emit(float dt);
    void Birth(float lifetime, float lifetimeSpread);
    Vector3 BirthPosition();
    void Simulate(float dt);

    std::vector<Particle> particles;
    ParticleSlotQueue freeSlots;
    bool groupRegistered = false;
};

// Owns the cloned systems and simulates each of them once per frame.
class ParticleSystemManager : public GlobalPointerHolder<ParticleSystemManager> {
public:
    ParticleSystemManager();
    virtual ~ParticleSystemManager();
    ParticleSystemManager(const ParticleSystemManager&) = delete;
    ParticleSystemManager& operator=(const ParticleSystemManager&) = delete;

    // A new system from the file, not registered (the caller owns it). A
    // file that cannot be loaded (logged) gives the empty system instead.
    ParticleSystem* LoadParticleSystem(const std::string& path, bool texturesOnFirstUse);
    // A new system cloned from the template, registered.
    ParticleSystem* CreateParticleSystem(const ParticleSystem* source);
    // Takes a registered system out of the list and deletes it; anything
    // else is ignored. (Deleting a registered system directly does the same.)
    void DestroyParticleSystem(ParticleSystem* system);
    // Once per frame, from the engine's update: every registered system.
    void Update();

    ObjectManager<ParticleSystem> systems;
    const std::vector<ParticleSystem*>* systemList = nullptr;
};

// A keyed value at a position u in [0, 5]: key[k] x (1 - f) + key[k + 1] x f
// with k the integer part of u (k + 1 = 6 wraps to 0). Positions outside the
// range (or not a number) are clamped into it.
struct KeyPosition {
    uint32_t k = 0;
    uint32_t k2 = 1;
    float f = 0.0f;
};
KeyPosition MakeKeyPosition(float u);

} // namespace VelkorEngine
