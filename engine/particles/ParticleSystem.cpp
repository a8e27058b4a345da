/*
 * Simulates particle emitters whose properties run through six keys, and shows the particles as
 * sprites of a SpriteGroup. A shown system's Update first lets Emit advance the emitter clock and
 * create particles, then has Simulate age, move and release them. Each particle takes a slot from
 * a free queue and remembers the index of its sprite, into which Simulate writes position, size
 * and colour; the sprite group later turns these into quads. Loading gives an unregistered system,
 * while CreateParticleSystem copies one and registers the copy, and the manager steps the
 * registered systems once per frame.
 */
#include "engine/particles/ParticleSystem.h"
#include "engine/core/FrameTime.h"

#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/models/Model.h"
#include "engine/models/SpriteGroup.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace VelkorEngine {

namespace {

constexpr float kKeySpan = 5.0f;             // the six keys lie at 0 to 5
constexpr float kDirectionThreshold = 0.05f; // shorter key directions repeat the previous key
// Applied to both the keyed speed and the fall speed, so the two stay in the same unit.
constexpr float kMotionScale = 100.0f;
// Puts a particle that hit the floor slightly above it, so that the strict comparison with the
// floor height does not match again without new downward motion.
constexpr float kFloorLift = 0.001f;
// Pushes the age of a particle that came to rest past its lifetime, so the next Simulate releases
// it.
constexpr float kRestAgeMargin = 0.0001f;

float Lerp(const float* keys, const KeyPosition& at)
{
    return keys[at.k] * (1.0f - at.f) + keys[at.k2] * at.f;
}

Vector3 Lerp(const Vector3* keys, const KeyPosition& at)
{
    return AddVector3(ScaleVector3(keys[at.k], 1.0f - at.f), ScaleVector3(keys[at.k2], at.f));
}

Color4 Lerp(const Color4* keys, const KeyPosition& at)
{
    const float g = 1.0f - at.f;
    const Color4& a = keys[at.k];
    const Color4& b = keys[at.k2];
    return Color4{a.r * g + b.r * at.f, a.g * g + b.g * at.f, a.b * g + b.b * at.f, a.a * g + b.a * at.f};
}

float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

} // namespace

// Splits a place on the key axis into two neighbouring keys and a blend factor: 2.25 gives keys 2
// and 3 with factor 0.25. At 5 the second key wraps to 0 to stay inside the arrays, and the factor
// 0 gives it no weight.
KeyPosition MakeKeyPosition(float u)
{
    // Written as a negated comparison so that NaN also becomes 0; converting NaN to an integer
    // below would be undefined.
    if (!(u >= 0.0f))
        u = 0.0f;
    if (u > kKeySpan)
        u = kKeySpan;
    KeyPosition at;
    at.k = uint32_t(u);
    at.k2 = at.k + 1 == kParticleKeyCount ? 0 : at.k + 1;
    at.f = u - float(at.k);
    return at;
}

// ---- Free-slot queue ---------------------------------------------------------

void ParticleSlotQueue::Reset(uint32_t capacity)
{
    ring.assign(capacity, 0);
    head = 0;
    count = 0;
}

// The tail is derived from head and count. With 4 entries, head 3 and count 2, the next slot goes
// to (3 + 2) % 4 = 1. A full ring refuses the slot instead of overwriting the front.
bool ParticleSlotQueue::PushBack(uint32_t slot)
{
    if (count >= ring.size())
        return false;
    ring[(head + count) % ring.size()] = slot;
    ++count;
    return true;
}

// The queue must not be empty: nothing is checked here, and count would wrap below zero. Emit
// keeps to this by limiting births to the queue's size.
uint32_t ParticleSlotQueue::PopFront()
{
    const uint32_t slot = ring[head];
    head = uint32_t((head + 1) % ring.size());
    --count;
    return slot;
}

// Position counts from the front of the queue, not from the start of the ring.
uint32_t ParticleSlotQueue::At(uint32_t position) const
{
    return ring.empty() ? 0 : ring[(head + position) % ring.size()];
}

// ---- Construction ---------------------------------------------------------------

ParticleSystem::ParticleSystem() : name(kEmptyName)
{
    boundingBox = BoundingBox(parameters.boxMin, parameters.boxMax);
    const ShaderDescriptor descriptor;
    MakeSpriteGroup(descriptor, false);
    ResetRunState();
}

ParticleSystem::ParticleSystem(const std::string& path, bool texturesOnFirstUse) : name(path.substr(0, kNameLength))
{
    try {
        FileManager* files = FileManager::instance;
        if (files == nullptr)
            throw FileError(L"Failed to open '" + ToWide(path) + L"' file");
        // The file is read before the sprite group is made, because maxParticles sets the group's
        // capacity. It also means that a failed read throws while there is no group to release,
        // which matters since the destructor does not run for a constructor that throws.
        std::unique_ptr<FileBinary> file = files->OpenFile(path, kPreloadLimit, true);
        parameters = ReadParticleSystemFile(*file, path);
    } catch (const FileError& error) {
        LogErrorW(error.message);
        throw Error(error.message);
    }
    boundingBox = BoundingBox(parameters.boxMin, parameters.boxMax);

    std::string materialPath = path;
    ChangeExtension("srf", materialPath);
    std::unique_ptr<ShaderDescriptor> descriptor;
    // The instance needs no null test here, as a missing file manager has already thrown above.
    if (FileManager::instance->FileExists(materialPath)) {
        try {
            descriptor = std::make_unique<ShaderDescriptor>(materialPath);
        } catch (const Error&) {
            // The reader has logged it; the particles go on without texture.
        }
    }
    if (!descriptor)
        descriptor = std::make_unique<ShaderDescriptor>();
    MakeSpriteGroup(*descriptor, texturesOnFirstUse);
    ResetRunState();
}

ParticleSystem::ParticleSystem(const std::string& systemName, const ParticleSystemParameters& values,
                               const ShaderDescriptor& descriptor, bool texturesOnFirstUse)
    : name(systemName.substr(0, kNameLength)), parameters(values)
{
    // These values come straight from the caller, so the count is capped before it sizes the
    // sprite group and the particle arrays.
    parameters.maxParticles = std::min(parameters.maxParticles, ParticleSystemParameters::MaxParticleCount);
    boundingBox = BoundingBox(parameters.boxMin, parameters.boxMax);
    MakeSpriteGroup(descriptor, texturesOnFirstUse);
    ResetRunState();
}

// The copy shares no sprite group with its source and begins with a fresh run state: not emitting,
// clock at 0 and no points. It is not registered with the particle system manager here;
// CreateParticleSystem does that.
ParticleSystem::ParticleSystem(const ParticleSystem& source)
    : name(source.name), parameters(source.parameters), boundingBox(source.boundingBox)
{
    spriteGroup = new SpriteGroup(*source.spriteGroup);
    if (SpriteGroupManager* groups = SpriteGroupManager::instance) {
        groups->AddGroup(spriteGroup);
        groupRegistered = true;
    }
    ResetRunState();
}

// The system takes itself off the manager's list, so deleting it directly leaves no dangling entry
// for the next Update.
ParticleSystem::~ParticleSystem()
{
    if (ParticleSystemManager* manager = ParticleSystemManager::instance)
        manager->systems.Remove(this);
    if (spriteGroup != nullptr) {
        if (!groupRegistered)
            delete spriteGroup;
        else if (SpriteGroupManager::instance && SpriteGroupManager::instance->RemoveGroup(spriteGroup))
            delete spriteGroup;
        // Otherwise the sprite group manager has already deleted it.
        spriteGroup = nullptr;
    }
}

void ParticleSystem::MakeSpriteGroup(const ShaderDescriptor& descriptor, bool texturesOnFirstUse)
{
    // The group gets as many sprite slots as ResetRunState makes particle slots, since each
    // particle occupies one sprite.
    spriteGroup = new SpriteGroup(parameters.maxParticles, &descriptor, texturesOnFirstUse);
    if (SpriteGroupManager* groups = SpriteGroupManager::instance) {
        groups->AddGroup(spriteGroup);
        groupRegistered = true;
    }
}

void ParticleSystem::ResetRunState()
{
    const uint32_t count = parameters.maxParticles;
    particles.assign(count, Particle{});
    // The first particle takes the last slot.
    freeSlots.Reset(count);
    for (uint32_t slot = count; slot-- > 0;)
        freeSlots.PushBack(slot);
    clock = 0.0f;
    accumulator = 0.0f;
    emitting = false;
    loop = false;
    // No key has index -1, so the first Emit counts as entering a key and adds that key's amount
    // in the mode without interpolation.
    lastKey = -1;
    emitterPosition = Vector3{};
    liveCount = 0;
    highestLiveCount = 0;
    points.clear();
    pointSegments = false;
}

// ---- Owner's controls -----------------------------------------------------------

void ParticleSystem::Start(bool looping)
{
    // The clock is not reset here, so calling this on a running system only changes whether it
    // loops.
    emitting = true;
    loop = looping;
}

void ParticleSystem::Stop()
{
    // Only emission ends. Particles already alive go on until their lifetimes run out, because
    // Update calls Simulate whether or not the system emits.
    emitting = false;
    clock = 0.0f;
    lastKey = -1;
    accumulator = 0.0f;
}

void ParticleSystem::SetShown(bool shown)
{
    Model* model = spriteGroup ? spriteGroup->GetModel() : nullptr;
    if (model == nullptr)
        return;
    if (shown)
        model->SetFlags(ModelShown);
    else
        model->ClearFlags(ModelShown);
}

bool ParticleSystem::IsShown() const
{
    const Model* model = spriteGroup ? spriteGroup->GetModel() : nullptr;
    return model != nullptr && model->HasFlags(ModelShown);
}

// The points are copied and used only by shape 2. They are taken as final positions, without
// adding the emitter position.
void ParticleSystem::SetPoints(const std::vector<Vector3>& newPoints, bool segments)
{
    points = newPoints;
    pointSegments = segments;
}

// ---- Simulation -------------------------------------------------------------------

void ParticleSystem::Update()
{
    Update(CurrentFrameTime());
}

void ParticleSystem::Update(float dt)
{
    // A hidden system is frozen: neither the emitter clock nor the particle ages advance, and it
    // resumes where it was when shown again.
    if (!IsShown())
        return;
    // Emission comes first, so a new particle is already moved and aged by dt in the frame of its
    // birth.
    if (emitting)
        Emit(dt);
    Simulate(dt);
}

void ParticleSystem::Emit(float dt)
{
    const float period = parameters.period;
    if (!(period > 0.0f)) {
        // Only a system built from unchecked parameters gets here; a period
        // that cannot pass would never end.
        Stop();
        return;
    }
    clock += dt;
    if (clock >= period) {
        if (!loop) {
            // The end of a run without looping creates nothing in this frame and leaves the clock
            // and key ready for another Start.
            emitting = false;
            clock = 0.0f;
            lastKey = -1;
            return;
        }
        // The remainder of whole periods (one subtraction in the usual case
        // of a frame shorter than the period, exact either way).
        clock = std::fmod(clock, period);
    }

    // Maps the period onto the key axis: a clock of 4.5 in a period of 10 gives 2.25, between keys
    // 2 and 3.
    const KeyPosition at = MakeKeyPosition(kKeySpan * clock / period);
    float lifetime;
    float lifetimeSpread;
    if (parameters.interpolate) {
        // With interpolation the amount is a rate per second. At 30 and a dt of 0.05 this adds
        // 1.5: one particle is born and 0.5 stays for later frames, so the rate holds at different
        // frame times.
        accumulator += Lerp(parameters.amount, at) * dt;
        lifetime = Lerp(parameters.lifetime, at);
        lifetimeSpread = Lerp(parameters.lifetimeSpread, at);
    } else {
        // Without interpolation the amount is a burst, added once when the clock enters a key and
        // not again while it stays there.
        if (int32_t(at.k) != lastKey)
            accumulator += parameters.amount[at.k];
        lifetime = parameters.lifetime[at.k];
        lifetimeSpread = parameters.lifetimeSpread[at.k];
    }

    const float whole = std::floor(accumulator);
    if (whole > 0.0f) {
        // The full whole part is taken off, including births dropped for lack of slots, so no
        // backlog bursts out once slots come free. The limit below is compared as float first,
        // because converting a float too large for uint32_t would be undefined.
        accumulator -= whole;
        // Births beyond the free slots are dropped.
        const uint32_t births =
            whole >= float(freeSlots.Size()) ? freeSlots.Size() : uint32_t(whole);
        for (uint32_t i = 0; i < births; ++i)
            Birth(lifetime, lifetimeSpread);
    }
    lastKey = int32_t(at.k);
}

Vector3 ParticleSystem::BirthPosition()
{
    switch (parameters.shape) {
    case 1: {
        // The box is an offset range around the emitter, so the birth area moves with it.
        Vector3 p = emitterPosition;
        p.x += RandomRange(boundingBox.worldMin.x, boundingBox.worldMax.x);
        p.y += RandomRange(boundingBox.worldMin.y, boundingBox.worldMax.y);
        p.z += RandomRange(boundingBox.worldMin.z, boundingBox.worldMax.z);
        return p;
    }
    case 2: {
        if (points.empty())
            return Vector3{};
        const int32_t last = int32_t(std::min<size_t>(points.size() - 1, size_t(INT32_MAX)));
        if (!pointSegments)
            return points[size_t(std::clamp(RandomInt(0, last), 0, last))];
        if (points.size() < 2)
            return points[0];
        // A segment joins point i to point i + 1, so i stops one short of the last point: 4 points
        // give segments 0 to 2. Each segment is picked without regard to its length, and t then
        // places the birth along it.
        const int32_t i = std::clamp(RandomInt(0, last - 1), 0, last - 1);
        const float t = RandomUnit();
        const Vector3& a = points[size_t(i)];
        const Vector3& b = points[size_t(i) + 1];
        return AddVector3(a, ScaleVector3(SubtractVector3(b, a), t));
    }
    default:
        return emitterPosition;
    }
}

void ParticleSystem::Birth(float lifetime, float lifetimeSpread)
{
    // Needs a free slot, which Emit guarantees by limiting the number of births.
    const uint32_t slot = freeSlots.PopFront();
    Particle& particle = particles[slot];
    const Vector3 position = BirthPosition();
    // The returned index ties the particle to its sprite until Simulate releases both. The first
    // key's size and colour are only starting values; Simulate blends new ones in the same frame
    // if the particle survives it.
    particle.sprite = uint32_t(spriteGroup->AddSprite(position, parameters.size[0], parameters.colour[0]));
    particle.free = false;
    particle.lifetime = RandomSigned(lifetime, lifetimeSpread);
    particle.age = 0.0f;
    particle.direction = Vector3{};

    for (uint32_t i = 0; i < kParticleKeyCount; ++i) {
        const Vector3& direction = parameters.direction[i];
        const Vector3& spread = parameters.directionSpread[i];
        // Key 0 is drawn unconditionally because it has no predecessor to repeat. If only keys 0
        // and 3 have a usable direction or spread, keys 1 and 2 copy the drawn direction of key 0,
        // and 4 and 5 that of key 3. Copying the result instead of drawing again keeps the
        // particle from swerving at those keys.
        if (i == 0 || Length(direction) >= kDirectionThreshold || Length(spread) >= kDirectionThreshold) {
            Vector3 d;
            d.x = RandomSigned(direction.x, spread.x);
            d.y = RandomSigned(direction.y, spread.y);
            d.z = RandomSigned(direction.z, spread.z);
            SetLength3D(d, 1.0f);
            particle.keyDirections[i] = d;
        } else {
            particle.keyDirections[i] = particle.keyDirections[i - 1];
        }
    }
    for (uint32_t i = 0; i < kParticleKeyCount; ++i)
        particle.keySpeeds[i] = RandomSigned(parameters.speed[i], parameters.speedSpread[i]);
    particle.bounce = 1.0f;
    particle.fallSpeed = 0.0f;
}

void ParticleSystem::Simulate(float dt)
{
    liveCount = 0;
    const uint32_t slotCount = uint32_t(particles.size());
    for (uint32_t slot = 0; slot < slotCount; ++slot) {
        Particle& particle = particles[slot];
        if (particle.free)
            continue;
        particle.age += dt;
        // Checked before any use of the lifetime or the sprite: a lifetime of 0 or less ends here,
        // ahead of the division below, and a sprite index outside the group is never used to
        // access it. ReleaseSprite ignores such an index.
        if (particle.age >= particle.lifetime || particle.sprite >= spriteGroup->sprites.size()) {
            spriteGroup->ReleaseSprite(int32_t(particle.sprite));
            particle.free = true;
            freeSlots.PushBack(slot);
            continue;
        }

        // The particle's whole life spans the keys. With lifetime 2 and age 0.5 the place is 1.25,
        // so key 1 weighs 0.75 and key 2 weighs 0.25.
        const KeyPosition at = MakeKeyPosition(kKeySpan * particle.age / particle.lifetime);
        const float speed = Lerp(particle.keySpeeds, at) * particle.bounce;
        Vector3 direction = Lerp(particle.keyDirections, at);
        // Blending two unit directions gives a shorter vector, about 0.71 long halfway between
        // perpendicular ones. Restoring length 1 leaves the speed to the speed keys alone.
        SetLength3D(direction, 1.0f);
        particle.direction = direction;

        Vector3 displacement = ScaleVector3(direction, speed * kMotionScale * dt);
        if (parameters.gravityOn) {
            // The fall speed builds up over frames, so the drop accelerates. With gravity 10 and
            // dt 0.02 it becomes 0.2 and lowers the particle by 0.4, then 0.4 and 0.8 in the next
            // frame. It is kept apart from the keyed speed, which bounce scales and this does not.
            particle.fallSpeed += parameters.gravity * dt;
            displacement.z -= dt * particle.fallSpeed * kMotionScale;
        }
        SpriteRecord& sprite = spriteGroup->sprites[particle.sprite];
        sprite.position = AddVector3(sprite.position, displacement);

        if (parameters.floorOn && sprite.position.z < parameters.floorHeight) {
            sprite.position.z = parameters.floorHeight + kFloorLift;
            particle.fallSpeed = 0.0f;
            // Each hit scales the keyed speed for the rest of the particle's life. With
            // restitution 0.5 and minimalBounce 0.3 the factor goes from 1 to 0.5, and the second
            // hit's 0.25 is below the limit and becomes 0.
            particle.bounce *= parameters.restitution;
            if (particle.bounce < parameters.minimalBounce) {
                particle.bounce = 0.0f;
                if (parameters.killOnRest)
                    particle.age = particle.lifetime + kRestAgeMargin;
            }
            // The rebound mirrors this frame's displacement upwards: (3, 0, -4) becomes (3, 0, 4)
            // and then (0.6, 0, 0.8). It replaces all the direction keys, since otherwise the next
            // frame's blend would steer the particle back along its old path.
            Vector3 rebound = displacement;
            rebound.z = std::fabs(rebound.z);
            SetLength3D(rebound, 1.0f);
            particle.direction = rebound;
            for (Vector3& key : particle.keyDirections)
                key = rebound;
        }

        // Uses the key position found before the floor test, so a particle marked to die on rest
        // keeps its proper look for this last frame and still counts as live.
        sprite.colour = Lerp(parameters.colour, at);
        sprite.size = Lerp(parameters.size, at);
        ++liveCount;
    }
    highestLiveCount = std::max(highestLiveCount, liveCount);
}

// ---- Manager ------------------------------------------------------------------------

ParticleSystemManager::ParticleSystemManager() { systemList = &systems.Objects(); }

ParticleSystemManager::~ParticleSystemManager() = default;

// A failed load yields a default system instead of null. The result is not registered, so the
// caller owns it and can use it as the source for CreateParticleSystem.
ParticleSystem* ParticleSystemManager::LoadParticleSystem(const std::string& path, bool texturesOnFirstUse)
{
    try {
        return new ParticleSystem(path, texturesOnFirstUse);
    } catch (const Error&) {
        // Logged by the loader.
        return new ParticleSystem();
    }
}

ParticleSystem* ParticleSystemManager::CreateParticleSystem(const ParticleSystem* source)
{
    if (source == nullptr)
        return nullptr;
    ParticleSystem* system = new ParticleSystem(*source);
    systems.Add(system);
    return system;
}

void ParticleSystemManager::DestroyParticleSystem(ParticleSystem* system)
{
    // Only a registered system is deleted; for another pointer Remove fails and nothing happens.
    if (systems.Remove(system))
        delete system;
}

void ParticleSystemManager::Update()
{
    // The frame time is read once, so all systems advance by the same step.
    const float dt = CurrentFrameTime();
    for (ParticleSystem* system : *systemList)
        system->Update(dt);
}

} // namespace VelkorEngine
