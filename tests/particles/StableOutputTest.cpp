// Every vertex byte the library draws over 300 frames of a varied set of
// emitters, reduced to one hash per vertex layout. The simulation and drawing
// are tuned for speed; this pins their output exactly, so a change in the
// order of operations, a skipped refresh or a stale cached value shows here.
#include "EmberTestSupport.h"

#include "particles/library/Emitter.h"
#include "particles/library/Runtime.h"
#include "tools/ember/SampleEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace EmberParticles;
using namespace tools::ember;
using particletest::LibraryFixture;

namespace {

// A byte-wise XOR-then-multiply hash. Its value depends on the order of the bytes as well as their
// content, so two draws that swap places give a different result. The running value wraps modulo
// 2^64, which is well defined for an unsigned type.
struct Hash {
    uint64_t value = 1469598103934665603ull;
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    // Hashes the object's raw memory, so the width of a field counts as much as its value. Pass
    // plain scalars only: padding bytes or pointers inside a struct would differ from run to run.
    template <typename T> void Add(const T& item) { Add(&item, sizeof(item)); }
};

// Effects that reach the simulation's and drawing's branches: 2-D noise,
// orbits with attraction, spin and a shared orbit turn, curves of several
// keys, separate heights, picked colours, emitter colour blends, sub-emitters
// at birth, animated frames, pivots and flips, attachment, newest-first
// drawing, and a 3-D emitter with tilted facing quads and 3-D noise.
EmberDocument MixedDocument()
{
    EmberDocument document;
    // Layers refer to shapes by the number given first here, so shapeId 1 and 2 further down must
    // match these two entries.
    document.shapes.push_back(MakeShape(1, "glow", {GlowImage(8)}, 8.0f, 8.0f, 0.0f));
    document.shapes.push_back(
        MakeShape(2, "stars", {StarImage(8, 0.0f), StarImage(8, 0.3f), StarImage(8, 0.6f)}, 6.0f, 5.0f, 7.0f));

    auto noisy = MakePrototype("noisy");
    noisy->shapeKind = ShapeEllipseArea;
    noisy->curves[shapeWidth] = ParamCurve::Constant(120.0f);
    noisy->curves[shapeHeight] = ParamCurve::Constant(80.0f);
    noisy->curves[directionSpread] = ParamCurve::Constant(6.0f);
    noisy->curves[colorBlend] = Curve2(0.0f, 0.0f, 200.0f, 1.0f);
    auto drift = MakeLayer("drift");
    drift->hasShape = true;
    drift->shapeId = 1;
    drift->pivotX = 0.25f;
    drift->pivotY = -0.5f;
    drift->curves[life] = ParamCurve::Constant(60.0f);
    drift->curves[lifeVariation] = ParamCurve::Constant(0.5f);
    drift->curves[number] = ParamCurve::Constant(80.0f);
    drift->curves[velocity] = ParamCurve::Constant(20.0f);
    drift->curves[velocityOverLife] = Curve2(0.0f, 1.0f, 1.0f, 3.0f, true);
    drift->curves[motionRandom] = ParamCurve::Constant(50.0f);
    drift->curves[motionRandomVariation] = ParamCurve::Constant(0.5f);
    drift->curves[sizeOverLife] = Curve2(0.0f, 1.0f, 1.0f, 0.2f);
    drift->curves[visibilityOverLife] = Curve2(0.0f, 1.0f, 1.0f, 0.1f);
    drift->curves[weight] = ParamCurve::Constant(0.01f);
    drift->curves[forceInfluence] = ParamCurve::Constant(0.5f);
    drift->color.keys = {GradientKey{0.0f, 1.0f, 0.5f, 0.2f, 1.0f}, GradientKey{0.5f, 2.0f, 0.9f, 0.1f, 0.8f},
                         GradientKey{1.0f, 0.2f, 0.2f, 1.0f, 0.5f}};
    drift->color.repeat = 2;
    // The layer is moved into the prototype, so everything set on it has to come before this line;
    // the same holds for each layer and prototype below.
    noisy->layers.push_back(std::move(drift));
    auto dots = MakeLayer("dots");
    dots->drawNewestFirst = true;
    dots->flipHorizontal = true;
    dots->flags = LayerSeparateHeight | LayerRandomSpinDirection;
    dots->rotationMode = 1;
    dots->emitterAttachment = 0.5f;
    dots->curves[life] = ParamCurve::Constant(40.0f);
    dots->curves[number] = ParamCurve::Constant(30.0f);
    dots->curves[velocity] = ParamCurve::Constant(35.0f);
    dots->curves[size] = ParamCurve::Constant(0.2f);
    dots->curves[sizeY] = ParamCurve::Constant(0.4f);
    dots->curves[sizeYOverLife] = Curve2(0.0f, 0.5f, 1.0f, 1.5f);
    dots->curves[spin] = ParamCurve::Constant(2.0f);
    dots->curves[spinOverLife] = Curve2(0.0f, 1.0f, 1.0f, 0.0f);
    dots->color.keys = {GradientKey{0.0f, 1.0f, 0.0f, 0.0f, 1.0f}, GradientKey{1.0f, 0.0f, 1.0f, 0.0f, 1.0f}};
    dots->color.randomPick = true;
    noisy->layers.push_back(std::move(dots));

    // This prototype never joins document.prototypes. The "orbs" layer takes ownership of it as a
    // sub-emitter, so its particles reach the hash only through "swirl".
    auto child = MakePrototype("child");
    auto flecks = MakeLayer("flecks");
    flecks->curves[life] = ParamCurve::Constant(10.0f);
    flecks->curves[number] = ParamCurve::Constant(25.0f);
    flecks->curves[size] = ParamCurve::Constant(0.1f);
    child->layers.push_back(std::move(flecks));

    auto swirl = MakePrototype("swirl");
    swirl->shapeKind = ShapeRectangle;
    swirl->curves[shapeWidth] = ParamCurve::Constant(100.0f);
    swirl->curves[shapeHeight] = ParamCurve::Constant(100.0f);
    swirl->curves[colorBlend] = ParamCurve::Constant(0.3f);
    auto orbs = MakeLayer("orbs");
    orbs->additive = true;
    orbs->hasShape = true;
    orbs->shapeId = 2;
    orbs->flipVertical = true;
    orbs->flags = LayerRandomOrbitDirection;
    orbs->curves[life] = ParamCurve::Constant(70.0f);
    orbs->curves[number] = ParamCurve::Constant(60.0f);
    orbs->curves[orbitSpeed] = ParamCurve::Constant(1.5f);
    orbs->curves[orbitSpeedOverLife] = Curve2(0.0f, 1.0f, 1.0f, 2.0f);
    orbs->curves[attraction] = ParamCurve::Constant(0.2f);
    orbs->curves[spin] = ParamCurve::Constant(3.0f);
    orbs->curves[weight] = ParamCurve::Constant(0.02f);
    orbs->curves[visibilityVariation] = ParamCurve::Constant(0.5f);
    // Adds a key to whatever the new layer already holds, whereas "drift" and "dots" replace the
    // whole key list.
    orbs->color.keys.push_back(GradientKey{1.0f, 1.0f, 0.2f, 0.2f, 0.5f});
    orbs->subEmitters.push_back(std::move(child));
    swirl->layers.push_back(std::move(orbs));
    auto still = MakeLayer("still");
    still->rotationMode = 2;
    still->rotationOffset = 30.0f;
    still->curves[life] = ParamCurve::Constant(30.0f);
    still->curves[number] = ParamCurve::Constant(20.0f);
    still->curves[orbitSpeed] = ParamCurve::Constant(-0.7f);
    swirl->layers.push_back(std::move(still));

    auto solid = MakePrototype("solid");
    solid->flags = 1;
    solid->shapeKind = ShapeLine;
    solid->curves[shapeWidth] = ParamCurve::Constant(50.0f);
    solid->curves[directionSpread] = ParamCurve::Constant(1.0f);
    auto tilted = MakeLayer("tilted");
    tilted->hasShape = true;
    tilted->shapeId = 1;
    tilted->facingMode = 2;
    tilted->tiltX = 0.3f;
    tilted->tiltZ = -0.2f;
    tilted->rotationMode = 1;
    tilted->curves[life] = ParamCurve::Constant(50.0f);
    tilted->curves[number] = ParamCurve::Constant(40.0f);
    tilted->curves[velocity] = ParamCurve::Constant(30.0f);
    tilted->curves[motionRandom] = ParamCurve::Constant(40.0f);
    tilted->curves[elevationMin] = ParamCurve::Constant(0.5f);
    tilted->curves[elevationMax] = ParamCurve::Constant(1.2f);
    tilted->curves[weight] = ParamCurve::Constant(0.01f);
    tilted->curves[spin] = ParamCurve::Constant(1.0f);
    solid->layers.push_back(std::move(tilted));
    auto flat = MakeLayer("flat");
    flat->curves[life] = ParamCurve::Constant(30.0f);
    flat->curves[number] = ParamCurve::Constant(20.0f);
    flat->curves[velocity] = ParamCurve::Constant(15.0f);
    flat->curves[spin] = ParamCurve::Constant(-1.0f);
    solid->layers.push_back(std::move(flat));

    document.prototypes.push_back(std::move(noisy));
    document.prototypes.push_back(std::move(swirl));
    document.prototypes.push_back(std::move(solid));
    return document;
}

// Holds one run's emitters and the fixtures that made them. Members are destroyed in reverse order
// of declaration, so twin and owned go before samples and fixture; keep the emitters declared
// after the fixtures.
struct Scene {
    LibraryFixture fixture;
    std::vector<std::unique_ptr<LibraryFixture>> samples;
    // Non-owning pointers in the same order as owned, so an index means the same emitter in both.
    // The twin is in neither and has to be updated and drawn separately.
    std::vector<IEmberParticleEmitter*> emitters;
    std::vector<std::unique_ptr<IEmberParticleEmitter>> owned;
    std::unique_ptr<IEmberParticleEmitter> twin; // drawn with its sibling as one list

    explicit Scene(uint32_t flags) : fixture(flags)
    {
        // The hash reads the recorded draws, not the call log, so logging is switched off here and
        // for each sample.
        fixture.device.logCalls = false;
        fixture.Load(MixedDocument());
        fixture.file->CreateTextures();
        for (const char* name : {"noisy", "swirl", "solid"})
            Add(fixture.file->CreateEmitter(name));
        // A second instance of the "swirl" prototype. It gets none of the scale, offset or
        // transform set on owned[1] below, so the pair differ although they share a prototype.
        twin.reset(fixture.file->CreateEmitter("swirl"));
        // Each sample effect has a fixture of its own, and with it a device of its own that must
        // be drained separately every frame.
        for (const std::string& name : SampleEffectNames()) {
            samples.push_back(std::make_unique<LibraryFixture>(flags));
            samples.back()->device.logCalls = false;
            samples.back()->Load(MakeSampleEffect(name));
            samples.back()->file->CreateTextures();
            Add(samples.back()->file->CreateEmitter(name.c_str()));
        }
        // These indices follow the order of the name list above: 0 is "noisy", 1 is "swirl", 2 is
        // "solid". Reordering that list would also redirect the special drawing cases in
        // HashOfFrames.
        owned[0]->SetColor(0.2f, 0.9f, 0.4f, 0.7f);
        owned[0]->SetTint(1.5f, 0.8f, 1.0f, 0.9f);
        owned[0]->SetForce(3.0f, -2.0f, 0.0f);
        owned[1]->SetScale(1.25f);
        owned[1]->SetOffset(7.0f, -3.0f, 0.5f);
        const float transform[12] = {0.9f, -0.1f, 0.0f, 12.0f, 0.1f, 0.9f, 0.0f, -4.0f, 0.0f, 0.0f, 1.0f, 0.25f};
        owned[1]->SetTransform(transform);
        // Read as three rows of four, this is a pure rotation, since 0.8² + 0.6² = 1. The matrix
        // above also shrinks: 0.9² + 0.1² = 0.82, a scale of about 0.906.
        const float turn[12] = {0.8f, -0.6f, 0.0f, 0.0f, 0.6f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
        owned[2]->SetRotation(turn);
    }
    // Takes ownership of the emitter and keeps both vectors in step.
    void Add(IEmberParticleEmitter* emitter)
    {
        owned.emplace_back(emitter);
        emitters.push_back(emitter);
    }
};

uint64_t HashOfFrames(uint32_t flags, uint64_t& drawnParticles)
{
    // Seeding comes before the scene is built, so set-up and simulation both start from a known
    // random state. Otherwise the second vertex layout would carry on from wherever the first left
    // the generator.
    SeedParticleRandom(2024);
    Scene scene(flags);
    Hash hash;
    drawnParticles = 0;
    float time = 0.0f;
    for (int frame = 0; frame < 300; ++frame) {
        // Frames 10, 21, 32 and so on take half a step, 27 of the 300, so the run covers 273 ×
        // 0.02 + 27 × 0.01 = 5.73 time units. The uneven step exposes values cached for one step
        // length.
        const float step = frame % 11 == 10 ? 0.01f : 0.02f;
        const float x = 200.0f + 60.0f * std::sin(time * 1.3f);
        const float y = 150.0f + 40.0f * std::cos(time * 0.7f);
        for (std::size_t i = 0; i < scene.emitters.size(); ++i) {
            IEmberParticleEmitter* emitter = scene.emitters[i];
            emitter->UpdateParticles(time, step);
            // Emitters sit 10 apart in x and 0.5 in z. The last argument is true for all of them
            // up to frame 249; from frame 250 it stays true only for even indices, so "swirl" at
            // index 1 gets false while "solid" at index 2 still gets true.
            emitter->MoveAndEmit(time, step, x + 10.0f * static_cast<float>(i), y, 0.5f * static_cast<float>(i),
                                 frame < 250 || i % 2 == 0);
        }
        scene.twin->UpdateParticles(time, step);
        // Swapping x and y sends the twin along a different path from its sibling, and its last
        // argument stays true to the end.
        scene.twin->MoveAndEmit(time, step, y, x, 0.0f, true);
        // Drawing starts only after every emitter has been simulated for this frame.
        for (std::size_t i = 0; i < scene.emitters.size(); ++i) {
            // On every fifth frame "noisy" goes through RenderRange, with true on frames 0, 10, 20
            // and false on 5, 15, 25. On the other frames it falls through to the plain Render
            // below.
            if (i == 0 && frame % 5 == 0)
                scene.emitters[i]->RenderRange(40, frame % 10 == 0);
            else if (i == 1)
                CEmberParticleEmitter::RenderList({scene.emitters[1], scene.twin.get()});
            else
                scene.emitters[i]->Render();
        }
        // Hashes the fields one at a time, because the draw record as a whole would bring in the
        // address of its byte buffer. All draws are hashed, but only those with zero flags add to
        // the particle count.
        auto take = [&](testsupport::RecordingEmberDevice& device) {
            for (const auto& draw : device.draws) {
                hash.Add(draw.count);
                hash.Add(draw.flags);
                hash.Add(draw.source);
                hash.Add(draw.destination);
                hash.Add(draw.bytes.data(), draw.bytes.size());
                if (draw.flags == 0)
                    drawnParticles += draw.count;
            }
            // Draws left in the device would be hashed again on the next frame.
            device.Clear();
        };
        // The main device comes first, then the samples in creation order; this order is part of
        // the expected value.
        take(scene.fixture.device);
        for (auto& sample : scene.samples)
            take(sample->device);
        time += step;
    }
    return hash.value;
}

TEST(EmberStableOutput, ThreeHundredFramesDrawTheSameBytes)
{
    struct Case {
        uint32_t flags;
        uint64_t expected;
    };
    // One expected hash per vertex layout. Replace a value only when the drawn output is meant to
    // change.
    const Case cases[] = {{0, 0xa93ce9d30c06de7eull}, {EmberShortVertices, 0x96fdfe887ac12b3aull}};
    for (const Case& c : cases) {
        uint64_t drawn = 0;
        const uint64_t value = HashOfFrames(c.flags, drawn);
        // Guards against pinning the hash of a nearly empty run: the floor amounts to more than
        // 333 particles per frame on average.
        EXPECT_GT(drawn, 100000u) << "flags " << c.flags;
        char text[32];
        // Writes the hash in the form used in the table above, with leading zeros kept. The text
        // needs 19 characters with its terminator, so it fits the buffer.
        std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
        // A non-fatal check, so a mismatch in the first layout still lets the second one run and
        // report its value.
        EXPECT_EQ(value, c.expected) << "flags " << c.flags << ": " << text;
    }
}

} // namespace
