/*
 * Runs particle systems from encoded bytes on disk to the sprites they place. The fixture encodes
 * a ParticleRecord, writes it to a temporary folder and loads it through the
 * ParticleSystemManager; a test then starts the system, steps Update with chosen frame times and
 * checks counters, particles, free slots and sprites. The managers are published while the fixture
 * lives, since a system brings a sprite group and the group a model. Message counts depend on the
 * log being emptied before each load that is judged, and repeated random positions on setting the
 * seed again just before the birth. The key arithmetic at the end needs none of this and is tested
 * as a plain function.
 */
#include "engine/particles/ParticleSystem.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/models/SpriteGroup.h"
#include "engine/shaders/ShaderManager.h"
#include "support/TempFolder.h"
#include "support/PublishedValue.h"
#include "tools/materials/MaterialWriter.h"
#include "tools/particles/ParticleWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace VelkorEngine;
using tools::particles::ParticleRecord;

namespace {

// The same file that Load writes with forward slashes. The loaded system keeps this spelling as
// its name, and the error lines quote it, so the backslashes matter to the expectations.
constexpr const char* kPath = "data\\fx\\spark.psf";

// Gives each test its own folder, log and managers, so no file, message or registered system
// carries over from one test to the next.
class Particles : public ::testing::Test {
protected:
    Particles() : log(L"Test", L"", false, false, L"")
    {
        // The file manager needs the folder's path, so it is made here in the body, once the
        // members exist, and not in the initializer list.
        files.Make(FromOsPath(folder.Path()), false);
        log.ClearNewMessages();
        // A fixed seed starts each test at the same point of the random sequence, whatever ran
        // before it.
        SetRandomSeed(kRandomEngineSeed);
    }
    ~Particles() override { log.ClearNewMessages(); }

    // Writes the record as a file and reads it back, replacing the file of an earlier call. The
    // caller owns the result: a system loaded this way is not in the manager's list, which is why
    // the clone test counts one system after making one clone.
    std::unique_ptr<ParticleSystem> Load(const ParticleRecord& record, uint32_t version = 204)
    {
        folder.Write("data/fx/spark.psf", tools::particles::EncodeParticleSystem(record, version));
        return std::unique_ptr<ParticleSystem>(systems.LoadParticleSystem(kPath, false));
    }

    // A system whose particles stand still for `lifetime` seconds.
    static ParticleRecord Still(uint32_t count, float lifetime)
    {
        // Gravity, floor, speed and direction spread are all off, so only age and the number of
        // births change. Tests built on this can count particles without following any motion.
        ParticleRecord r;
        r.maxParticles = count;
        r.gravityOn = false;
        r.floorOn = false;
        r.lifetime.fill(lifetime);
        r.directionSpread = {};
        r.speed.fill(0.0f);
        return r;
    }

    // Counts occupied slots from the particles themselves, independently of the system's own
    // liveCount.
    static uint32_t UsedSlots(const ParticleSystem& system)
    {
        uint32_t used = 0;
        for (const Particle& p : system.GetParticles())
            used += p.free ? 0 : 1;
        return used;
    }

    // Members are destroyed in reverse order: the system manager goes first and can delete clones
    // left in it while the sprite groups, models, files and log still exist. Keep systems last and
    // folder first.
    testsupport::TempFolder folder;
    testsupport::PublishedValue<MessageManager> log;
    Published<FileManager> files;
    testsupport::PublishedValue<ModelManager> models;
    testsupport::PublishedValue<SpriteGroupManager> groups;
    testsupport::PublishedValue<ParticleSystemManager> systems;
};

TEST_F(Particles, ReadsBothVersions)
{
    ParticleRecord r;
    r.maxParticles = 7;
    r.period = 2.5f;
    r.gravity = 3.0f;
    r.floorOn = false;
    // The later keys and last components are set as well as the first ones, so a reader that loses
    // its place within the arrays gives wrong values here.
    r.amount = {1, 2, 3, 4, 5, 6};
    r.direction[4] = {0.0f, 1.0f, 0.0f};
    r.colour[5] = {0.1f, 0.2f, 0.3f, 0.4f};
    r.speedSpread = {9, 9, 9, 9, 9, 9};
    r.shape = 1;
    r.boxMin = {-1, -2, -3};
    r.boxMax = {1, 2, 3};
    for (uint32_t version : {204u, 203u}) {
        SCOPED_TRACE(version);
        auto system = Load(r, version);
        EXPECT_EQ(system->name, kPath);
        const ParticleSystemParameters& p = system->parameters;
        EXPECT_EQ(p.maxParticles, 7u);
        EXPECT_EQ(p.period, 2.5f);
        EXPECT_EQ(p.gravity, 3.0f);
        EXPECT_FALSE(p.floorOn);
        EXPECT_EQ(p.amount[5], 6.0f);
        EXPECT_EQ(p.direction[4].y, 1.0f);
        EXPECT_EQ(p.colour[5].a, 0.4f);
        // Version 203 has no speed spreads: the shape stands at offset 401.
        EXPECT_EQ(p.speedSpread[0], version == 204 ? 9.0f : 0.0f);
        EXPECT_EQ(p.shape, 1u);
        // The emitter has not been moved, so the world box equals the box in the file.
        EXPECT_EQ(system->boundingBox.worldMin.z, -3.0f);
        EXPECT_EQ(system->boundingBox.worldMax.y, 2.0f);
        EXPECT_EQ(system->GetSpriteGroup()->capacity, 7u);
        EXPECT_EQ(system->GetFreeSlots().Size(), 7u);
        // The queue of free slots starts with the highest index, here 6 of 0 to 6. The first
        // particle born therefore takes the last slot, which other tests rely on when they look at
        // slot 19 of 20 or 9 of 10.
        EXPECT_EQ(system->GetFreeSlots().At(0), 6u);
        EXPECT_TRUE(log.newMessages.empty()) << WideToUtf8(log.newMessages.empty() ? L"" : log.newMessages[0]->text);
    }
}

TEST_F(Particles, BadFileGivesTheEmptySystemAndAnErrorLine)
{
    const std::string good = tools::particles::EncodeParticleSystem(ParticleRecord{});
    // Overwrites bytes in a copy, so each case has a single fault and the good file stays intact
    // for the next one.
    auto patched = [&](size_t offset, const void* bytes, size_t count) {
        std::string s = good;
        std::memcpy(s.data() + offset, bytes, count);
        return s;
    };
    const float zero = 0.0f, negative = -1.0f, nan = std::nanf("");
    const uint32_t version = 205, tooMany = 0x10001, size = 452, cut = 300;
    const std::wstring format = L"\nIncorrect 'data\\fx\\spark.psf' file format!";
    // The offsets follow the packed layout: size word at 0, five magic characters at 4, version at
    // 9, particle count at 13 and period at 17. In the short case the size word is also set to
    // 300, the length of the cut file, so the size check passes and the failure comes from a later
    // read.
    const struct {
        const char* what;
        std::string bytes;
        std::wstring line;
    } cases[] = {
        {"size word", patched(0, &size, 4), format},
        {"magic", patched(4, "VEPSX", 5), format},
        {"version", patched(9, &version, 4), L"\nIncorrect 'data\\fx\\spark.psf' format version, current is 204!"},
        {"period 0", patched(17, &zero, 4), format},
        {"negative period", patched(17, &negative, 4), format},
        {"not a number", patched(113, &nan, 4), format},
        {"too many particles", patched(13, &tooMany, 4), format},
        {"short", patched(0, &cut, 4).substr(0, cut), L"\nFailed to read 4 bytes from '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("data/fx/spark.psf", c.bytes);
        std::unique_ptr<ParticleSystem> system(systems.LoadParticleSystem(kPath, false));
        // A refused file still yields a usable system, never null: one named self_made with
        // built-in parameters. Callers can tell it only by the name and the logged line.
        EXPECT_EQ(system->name, "self_made");
        EXPECT_EQ(system->parameters.maxParticles, 100u);
        EXPECT_EQ(system->parameters.period, 1.0f);
        EXPECT_EQ(system->parameters.minimalBounce, 0.4f);
        EXPECT_EQ(system->boundingBox.worldMax.x, 0.5f);
        ASSERT_EQ(log.newMessages.size(), 1u);
        EXPECT_EQ(log.newMessages[0]->kind, 3);
        // Only the start of the line is compared, which lets the short case stop at the opening
        // quote.
        EXPECT_EQ(log.newMessages[0]->text.substr(0, c.line.size()), c.line);
        // Without this the count of exactly one message would fail from the second case on.
        log.ClearNewMessages();
    }
    std::unique_ptr<ParticleSystem> missing(systems.LoadParticleSystem("data\\fx\\none.psf", false));
    EXPECT_EQ(missing->name, "self_made");
    EXPECT_EQ(log.newMessages.size(), 1u);
}

TEST_F(Particles, MaterialBesideTheFileOrTheDefault)
{
    testsupport::PublishedValue<ShaderManager> shaders;
    tools::materials::MaterialRecord material;
    material.alphaBlend = true;
    tools::materials::LayerRecord layer;
    layer.textureName = "spark";
    material.layers.push_back(layer);
    // The material is found by the particle file's own path with the extension srf in place of
    // psf.
    folder.Write("data/fx/spark.srf", tools::materials::EncodeMaterial(material));
    auto withMaterial = Load(ParticleRecord{});
    const Shader* shader = withMaterial->GetSpriteGroup()->GetModel()->GetShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->alphaBlend);
    ASSERT_EQ(shader->layers.size(), 1u);

    // A damaged material does not make the particle file fail: the system loads and gets a shader
    // with no layers.
    folder.Write("data/fx/spark.srf", "broken");
    auto broken = Load(ParticleRecord{});
    EXPECT_TRUE(broken->GetSpriteGroup()->GetModel()->GetShader()->layers.empty());
    withMaterial.reset();
    broken.reset();
}

TEST_F(Particles, BurstPerKeyWithoutInterpolationStopsAfterThePeriod)
{
    // Without interpolation a key's amount is a number of particles released once when the key is
    // reached, not a rate. Key 0 gives 5 and the other keys none, and a lifetime of 10 seconds
    // keeps all five alive to the end.
    ParticleRecord r = Still(20, 10.0f);
    r.period = 2.0f;
    r.interpolate = false;
    r.amount = {5, 0, 0, 0, 0, 0};
    auto system = Load(r);
    system->Start(false);
    system->Update(0.1f);
    EXPECT_EQ(system->liveCount, 5u);
    // The first particle took the last slot.
    EXPECT_FALSE(system->GetParticles()[19].free);
    // Nineteen steps of 0.1 bring the clock to about 1.9, still inside the period of 2. The two
    // steps after the loop pass 2.0 however the sum of tenths rounds.
    for (int i = 0; i < 18; ++i)
        system->Update(0.1f);
    EXPECT_TRUE(system->emitting);
    EXPECT_EQ(system->liveCount, 5u);
    system->Update(0.1f);
    system->Update(0.1f);
    EXPECT_FALSE(system->emitting);
    // Ending a run that does not repeat also rewinds it: clock 0 and no last key, while the
    // particles already born live on.
    EXPECT_EQ(system->clock, 0.0f);
    EXPECT_EQ(system->lastKey, -1);
    EXPECT_EQ(system->liveCount, 5u);
}

TEST_F(Particles, InterpolatedAmountsCarryTheFractionOver)
{
    ParticleRecord r = Still(50, 10.0f);
    r.period = 4.0f;
    auto system = Load(r);
    system->Start(true);
    // The expected numbers come to ten births a second. Each step of 0.05 adds 0.5 to the
    // accumulator, so the first update bears nothing, the second reaches 1 and bears one, and the
    // third carries 0.5 again. After 20 updates 10 are alive, after 40 there are 20.
    const struct {
        int updates;
        uint32_t live;
        float carried;
    } steps[] = {{1, 0, 0.5f}, {1, 1, 0.0f}, {1, 1, 0.5f}, {17, 10, 0.0f}, {20, 20, 0.0f}};
    for (const auto& step : steps) {
        for (int i = 0; i < step.updates; ++i)
            system->Update(0.05f);
        EXPECT_EQ(system->liveCount, step.live);
        EXPECT_NEAR(system->accumulator, step.carried, 1e-4f);
    }
}

TEST_F(Particles, FullSystemDropsBirthsAndReusesSlotsOfTheDead)
{
    // Steps of 0.125 are exact in binary, so the lifetime of 0.5 and the period of 1.0 are reached
    // without rounding error.
    ParticleRecord r = Still(3, 0.5f);
    r.period = 1.0f;
    r.interpolate = false;
    r.amount = {5, 0, 0, 0, 0, 0};
    auto system = Load(r);
    system->Start(true);
    system->Update(0.125f);
    EXPECT_EQ(system->liveCount, 3u);
    EXPECT_TRUE(system->GetFreeSlots().Empty());
    EXPECT_EQ(system->accumulator, 0.0f); // the two births were dropped, not kept
    // Five updates have now passed, 0.625 seconds, which is beyond the lifetime of 0.5 for all
    // three.
    for (int i = 0; i < 4; ++i)
        system->Update(0.125f);
    EXPECT_EQ(system->liveCount, 0u);
    EXPECT_EQ(system->GetFreeSlots().Size(), 3u);
    EXPECT_EQ(system->GetFreeSlots().At(0), 0u); // the dead queue up in slot order
    // The sprite group has a queue of its own, and a dead particle must give back its sprite as
    // well as its slot.
    EXPECT_EQ(system->GetSpriteGroup()->freeIndices.size(), 3u);
    // Three more steps make eight, exactly 1.0 second. The repeating system wraps to key 0 and
    // bursts again into the reused slots.
    for (int i = 0; i < 3; ++i)
        system->Update(0.125f);
    EXPECT_EQ(system->liveCount, 3u); // the next period's burst
    EXPECT_EQ(system->highestLiveCount, 3u);

    system->Stop();
    EXPECT_FALSE(system->emitting);
    system->Update(0.125f);
    EXPECT_EQ(system->liveCount, 3u); // the living live on
}

// Each hit multiplies the bounce by the restitution: 1, 0.5, 0.25, then 0.125, which is below the
// minimal bounce of 0.2 and becomes 0. At 0 the particle is at rest, and killOnRest decides
// whether it is removed or stays on the floor.
TEST_F(Particles, FallingParticleBouncesTwiceAndIsRemovedAtItsThirdHit)
{
    ParticleRecord r;
    r.maxParticles = 1;
    r.interpolate = false;
    r.amount = {1, 0, 0, 0, 0, 0};
    r.lifetime.fill(100.0f);
    r.direction = {};
    r.directionSpread = {};
    r.direction[0] = {0.0f, 0.0f, -1.0f};
    r.speed.fill(0.1f);
    r.gravity = 5.0f;
    r.floorHeight = 0.0f;
    r.restitution = 0.5f;
    r.minimalBounce = 0.2f;
    for (bool killOnRest : {true, false}) {
        SCOPED_TRACE(killOnRest);
        r.killOnRest = killOnRest;
        auto system = Load(r);
        system->SetEmitterPosition({0.0f, 0.0f, 1.0f});
        system->Start(false);
        std::vector<float> bounces{1.0f};
        system->Update(0.01f);
        ASSERT_FALSE(system->GetParticles()[0].free);
        // At most 5000 steps of 0.01, or 50 seconds, are run. That is below the lifetime of 100,
        // so a freed particle was removed for resting and not for its age.
        for (int updates = 0; !system->GetParticles()[0].free && updates < 5000; ++updates) {
            system->Update(0.01f);
            const Particle& p = system->GetParticles()[0];
            // A freed particle is not recorded, so the final 0 in the list also shows that a
            // resting particle is still alive at the end of one update before killOnRest removes
            // it.
            if (!p.free && p.bounce != bounces.back())
                bounces.push_back(p.bounce);
            if (!p.free && p.bounce == 0.0f && !killOnRest)
                break;
        }
        EXPECT_EQ(bounces, (std::vector<float>{1.0f, 0.5f, 0.25f, 0.0f}));
        const Particle& p = system->GetParticles()[0];
        EXPECT_EQ(p.free, killOnRest);
        if (!killOnRest) {
            // A resting particle is held 0.001 above the floor height, not exactly on it.
            EXPECT_NEAR(system->GetSpriteGroup()->sprites[p.sprite].position.z, 0.001f, 1e-6f);
            EXPECT_GE(p.direction.z, 0.0f);
        }
    }
}

TEST_F(Particles, HiddenSystemIsFrozen)
{
    auto system = Load(Still(10, 10.0f));
    system->Start(true);
    system->Update(0.25f);
    const uint32_t live = system->liveCount;
    const float clock = system->clock;
    // Slot 9 is the first one filled, so it holds a particle as soon as anything is born.
    const float age = system->GetParticles()[9].age;
    ASSERT_GT(live, 0u);
    system->SetShown(false);
    EXPECT_FALSE(system->IsShown());
    // Hidden time is not made up later: neither clock nor ages move, and nothing is born or dies.
    system->Update(0.5f);
    EXPECT_EQ(system->clock, clock);
    EXPECT_EQ(system->GetParticles()[9].age, age);
    EXPECT_EQ(UsedSlots(*system), live);
    system->SetShown(true);
    system->Update(0.5f);
    EXPECT_GT(system->GetParticles()[9].age, age);
}

TEST_F(Particles, EmitterShapesPlaceBirthsAndTheSeedRepeatsThem)
{
    ParticleRecord r = Still(1, 10.0f);
    r.interpolate = false;
    r.amount = {1, 0, 0, 0, 0, 0};
    r.boxMin = {-1, -2, -3};
    r.boxMax = {1, 2, 3};
    // Returns where a single particle is born. An update of zero seconds is enough to fire key 0
    // and leaves no time for movement. The position is returned by value, since the system is
    // destroyed with the lambda.
    auto birth = [&](uint32_t shape, const std::vector<Vector3>& points, bool segments) {
        r.shape = shape;
        auto system = Load(r);
        system->SetEmitterPosition({10.0f, 20.0f, 30.0f});
        system->SetPoints(points, segments);
        system->Start(false);
        system->Update(0.0f);
        return system->GetSpriteGroup()->sprites[system->GetParticles()[0].sprite].position;
    };
    Vector3 p = birth(0, {}, false);
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.z, 30.0f);
    p = birth(7, {}, false); // unknown shapes emit from the emitter
    EXPECT_EQ(p.y, 20.0f);

    SetRandomSeed(99);
    // Shape 1 places the box around the emitter: x is 10 plus or minus 1, z is 30 plus or minus 3.
    p = birth(1, {}, false);
    EXPECT_GE(p.x, 9.0f);
    EXPECT_LE(p.x, 11.0f);
    EXPECT_GE(p.z, 27.0f);
    EXPECT_LE(p.z, 33.0f);
    SetRandomSeed(99);
    const Vector3 again = birth(1, {}, false);
    EXPECT_EQ(again.x, p.x);
    EXPECT_EQ(again.y, p.y);
    EXPECT_EQ(again.z, p.z);

    // Shape 2 takes its points as world positions; the emitter at 10, 20, 30 is not added.
    p = birth(2, {}, false); // no points: the origin
    EXPECT_EQ(p.x, 0.0f);
    p = birth(2, {{5, 5, 5}}, true);
    EXPECT_EQ(p.x, 5.0f);
    // With segments on, a birth may fall anywhere along the line between two points; with them
    // off, as in the last call, it falls on one of the points themselves.
    p = birth(2, {{0, 0, 0}, {4, 0, 0}}, true);
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 4.0f);
    EXPECT_EQ(p.y, 0.0f);
    p = birth(2, {{1, 0, 0}, {2, 0, 0}}, false);
    EXPECT_TRUE(p.x == 1.0f || p.x == 2.0f);
}

TEST_F(Particles, ManagerClonesSimulatesAndForgetsDeletedClones)
{
    testsupport::PublishedValue<TimerManager> timers;
    auto original = Load(Still(10, 10.0f));
    // Later group counts are compared with this number, so the test does not depend on what
    // loading the original registered.
    const size_t groupsBefore = groups.groups.Size();
    ParticleSystem* clone = systems.CreateParticleSystem(original.get());
    ASSERT_EQ(systems.systems.Size(), 1u);
    EXPECT_EQ(groups.groups.Size(), groupsBefore + 1);
    EXPECT_NE(clone->GetSpriteGroup(), original->GetSpriteGroup());
    EXPECT_EQ(clone->name, original->name);
    EXPECT_EQ(clone->GetFreeSlots().Size(), 10u);

    clone->Start(true);
    // The manager's Update takes its time step from the published timer manager, so the test sets
    // the frame time there.
    timers.frameTime = 0.25f;
    systems.Update();
    EXPECT_GT(clone->liveCount, 0u);
    EXPECT_EQ(original->liveCount, 0u);

    // A clone may be deleted directly: its destructor takes it out of the manager's list and its
    // sprite group out of the group list.
    delete clone;
    EXPECT_EQ(systems.systems.Size(), 0u);
    EXPECT_EQ(groups.groups.Size(), groupsBefore);
    systems.DestroyParticleSystem(systems.CreateParticleSystem(original.get()));
    EXPECT_EQ(systems.systems.Size(), 0u);
    // A clone left in the manager is deleted with it (no leak under the
    // sanitizer).
    systems.CreateParticleSystem(original.get());
}

TEST_F(Particles, DescriptionTextBuildsTheFileTheReaderSees)
{
    // Each line is a keyword and its values. Direction and colour take a key index first, so
    // "direction 2 0 1 0" sets key 2 to (0, 1, 0). Floor lists on, height, restitution, killOnRest
    // and minimal bounce; box lists the minimum corner, then the maximum.
    const ParticleRecord described = tools::particles::ParseParticleDescription(
        "count 12\nperiod 3\ngravity 0 2\nfloor 1 -5 0.25 0 0.1\ninterpolate 0\n"
        "amount 1 2 3 4 5 6\ndirection 2 0 1 0\ncolour 5 1 0 0 0.5\nspeed_spread 1 1 1 1 1 2\n"
        "shape 2\nbox -1 -1 -1 2 2 2\n");
    auto system = Load(described, 204);
    const ParticleSystemParameters& p = system->parameters;
    EXPECT_EQ(p.maxParticles, 12u);
    EXPECT_EQ(p.period, 3.0f);
    EXPECT_FALSE(p.gravityOn);
    EXPECT_EQ(p.floorHeight, -5.0f);
    EXPECT_EQ(p.restitution, 0.25f);
    EXPECT_FALSE(p.killOnRest);
    EXPECT_EQ(p.minimalBounce, 0.1f);
    EXPECT_FALSE(p.interpolate);
    EXPECT_EQ(p.amount[3], 4.0f);
    EXPECT_EQ(p.direction[2].y, 1.0f);
    EXPECT_EQ(p.colour[5].a, 0.5f);
    EXPECT_EQ(p.speedSpread[5], 2.0f);
    EXPECT_EQ(p.shape, 2u);
    EXPECT_EQ(p.boxMax.z, 2.0f);

    // In turn: a missing value, a key index past the last key 5, two amounts where six are needed,
    // and an unknown keyword.
    for (const char* bad : {"count\n", "direction 6 0 0 0\n", "amount 1 2\n", "sparkle 1\n"})
        EXPECT_THROW(tools::particles::ParseParticleDescription(bad), std::invalid_argument) << bad;
}

// A position u becomes key k, the next key k2 and the fraction f between them, so 2.25 gives 2, 3
// and 0.25. From 5 upwards it stays on key 5 with fraction 0 and k2 wraps to 0. Negative and NaN
// input falls back to key 0, which keeps both indices inside the six keys.
TEST(ParticleKeys, PositionsSplitIntoKeyAndFraction)
{
    // clang-format off
    const struct {
        float u;
        uint32_t k, k2;
        float f;
    } cases[] = {{0.0f, 0, 1, 0.0f}, {2.25f, 2, 3, 0.25f}, {4.5f, 4, 5, 0.5f}, {5.0f, 5, 0, 0.0f},
                 {7.0f, 5, 0, 0.0f}, {-1.0f, 0, 1, 0.0f}, {std::nanf(""), 0, 1, 0.0f}};
    // clang-format on
    for (const auto& c : cases) {
        const KeyPosition at = MakeKeyPosition(c.u);
        EXPECT_EQ(at.k, c.k) << c.u;
        EXPECT_EQ(at.k2, c.k2) << c.u;
        EXPECT_EQ(at.f, c.f) << c.u;
    }
}

} // namespace
