// Drawing particles: quads, colours, blending and batches.
#include "EmberTestSupport.h"

#include "particles/library/Emitter.h"
#include "particles/library/Runtime.h"
#include "tools/ember/SampleEffects.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace EmberParticles;
using namespace tools::ember;
using particletest::LibraryFixture;
using testsupport::RecordingEmberDevice;

namespace {

// `count` still particles of base size 64 at the emitter, drawn once.
struct StillParticles {
    template <typename Edit>
    StillParticles(uint32_t count, Edit edit, uint32_t flags = 0) : fixture(flags)
    {
        SeedParticleRandom(5);
        EmberDocument document;
        auto prototype = MakePrototype("still");
        auto layer = MakeLayer("layer");
        layer->flags = LayerEmitOnce;
        layer->emitOnceCount = static_cast<int32_t>(count);
        layer->rotationMode = 2;
        layer->curves[size] = ParamCurve::Constant(1.0f);
        layer->curves[life] = ParamCurve::Constant(1000.0f);
        prototype->layers.push_back(std::move(layer));
        edit(document, *prototype, *prototype->layers[0]);
        document.prototypes.push_back(std::move(prototype));
        fixture.Load(document);
        fixture.file->CreateTextures();
        emitter.reset(static_cast<CEmberParticleEmitter*>(fixture.file->CreateEmitter("still")));
        emitter->MoveAndEmit(0.0f, 0.02f, 100.0f, 50.0f, 0.0f, true);
        fixture.device.Clear();
    }

    LibraryFixture fixture;
    std::unique_ptr<CEmberParticleEmitter> emitter;
};

struct Vertex {
    float x, y, z, w;
    uint32_t color;
    float u, v;
};

std::vector<Vertex> Vertices(const RecordingEmberDevice::Draw& draw)
{
    std::vector<Vertex> out(draw.bytes.size() / 28);
    std::memcpy(out.data(), draw.bytes.data(), out.size() * 28);
    return out;
}

auto NoEdit = [](EmberDocument&, CEmberParticleEmitterPrototype&, Layer&) {};

TEST(EmberRender, CornersOfAParticle)
{
    StillParticles still(1, NoEdit);
    EXPECT_EQ(still.emitter->Render(), 1);
    ASSERT_EQ(still.fixture.device.draws.size(), 1u);
    const auto v = Vertices(still.fixture.device.draws[0]);
    const float expected[4][4] = {{36, -14, 0, 0}, {164, -14, 1, 0}, {164, 114, 1, 1}, {36, 114, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].u, expected[i][2]);
        EXPECT_EQ(v[i].v, expected[i][3]);
        EXPECT_EQ(v[i].w, 1.0f);
        EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
    }
    EXPECT_EQ(still.fixture.device.calls[0], "PrepareDraw 0 1");
    EXPECT_EQ(still.fixture.device.calls[1], "SetBlendModes 1 5");
    EXPECT_EQ(still.fixture.device.calls[2], "SetTexture 0 none");
}

TEST(EmberRender, BatchesOf512)
{
    StillParticles still(600, NoEdit);
    EXPECT_EQ(still.emitter->Render(), 600);
    const auto& device = still.fixture.device;
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].count, 512u);
    EXPECT_EQ(device.draws[0].first, 0u);
    EXPECT_EQ(device.draws[1].count, 88u);
    EXPECT_EQ(device.draws[1].first, 0u);
    EXPECT_EQ(device.calls[3], "CopyData 0 57344 1");
    // The running offset carries over to the next draw call.
    EXPECT_EQ(still.fixture.library->runningOffset, 88u * 4);
    still.fixture.device.Clear();
    still.emitter->Render();
    EXPECT_EQ(still.fixture.device.draws[0].first, 88u);
    EXPECT_EQ(still.fixture.device.draws[0].count, 424u);
}

TEST(EmberRender, QuadsWrittenInRunsMatchSingleQuads)
{
    // Render() writes runs of plain quads together; a count of every
    // particle writes the same quads one at a time. Spinning particles of
    // several sizes, colours and opacities (one too faint to draw, which
    // breaks a run), with and without the emitter's colour blended in, in
    // either vertex layout and colour order, over a batch boundary: the
    // bytes must be the same.
    for (const uint32_t flags : {0u, static_cast<uint32_t>(EmberShortVertices)})
        for (const int32_t order : {0, 1})
            for (const float blend : {0.0f, 0.3f}) {
                StillParticles still(
                    531,
                    [blend](EmberDocument&, CEmberParticleEmitterPrototype& prototype, Layer& layer) {
                        prototype.curves[colorBlend] = ParamCurve::Constant(blend);
                        layer.curves[spin] = ParamCurve::Constant(2.5f);
                        layer.curves[spinVariation] = ParamCurve::Constant(1.0f);
                        layer.curves[sizeVariation] = ParamCurve::Constant(0.7f);
                        layer.curves[visibilityVariation] = ParamCurve::Constant(1.0f);
                        layer.pivotX = 0.25f;
                        layer.color.randomPick = true;
                        layer.color.keys.push_back(GradientKey{1.0f, 0.1f, 0.9f, 0.4f, 0.6f});
                    },
                    flags);
                still.emitter->UpdateParticles(0.02f, 0.02f);
                still.fixture.device.colorOrder = order;
                still.emitter->SetTint(0.9f, 1.0f, 0.7f, 1.0f);
                const auto drawn = [&](int32_t count) {
                    still.fixture.device.Clear();
                    still.fixture.library->runningOffset = 0;
                    const int32_t quads = count < 0 ? still.emitter->Render() : still.emitter->RenderRange(count, false);
                    std::vector<uint8_t> bytes;
                    for (const auto& draw : still.fixture.device.draws)
                        bytes.insert(bytes.end(), draw.bytes.begin(), draw.bytes.end());
                    return std::pair{quads, bytes};
                };
                const auto runs = drawn(-1);
                const auto single = drawn(531);
                EXPECT_GT(runs.first, 500);
                EXPECT_LT(runs.first, 531);
                EXPECT_EQ(runs.first, single.first);
                EXPECT_TRUE(runs.second == single.second) << flags << " " << order << " " << blend;
            }
}

// Whether the wide turns must be on: a processor with the wide
// instructions and the C library's own choice of its form for it (a form
// chosen through GLIBC_TUNABLES, such as the one for processors without
// fused multiply-add, may compute otherwise, and the start-up check then
// turns the wide form off).
bool WideFormExpected()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && std::getenv("GLIBC_TUNABLES") == nullptr;
}

TEST(EmberRender, TurnsFourAtOnceMatchTheLibrary)
{
    // Runs of quads take their turns' cosines and sines four at once where
    // the processor allows: they must be std::cos's and std::sin's bytes.
    // Turns of both signs from below 2^-12 to beyond 120 (the wide form's
    // range), the quarter turns and their neighbours, and turns the wide
    // form leaves to the library (zeros, tiny, large, not numbers), with a
    // count that leaves a tail.
    std::vector<float> turns;
    for (uint32_t bits = 0x39000000u; bits < 0x43100000u; bits += 127u) {
        turns.push_back(std::bit_cast<float>(bits));
        turns.push_back(-std::bit_cast<float>(bits));
    }
    for (int k = -160; k <= 160; ++k) {
        const float quarter = static_cast<float>(k) * 0.785398163f;
        turns.push_back(quarter);
        turns.push_back(std::nextafter(quarter, 1000.0f));
        turns.push_back(std::nextafter(quarter, -1000.0f));
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (const float odd : {0.0f, -0.0f, 1.0e-40f, 1.0e-30f, 0x1p-12f, std::nextafter(0x1p-12f, 0.0f), 119.99999f,
                            120.0f, -120.0f, 1.0e6f, 3.0e9f, inf, -inf, std::numeric_limits<float>::quiet_NaN()})
        turns.push_back(odd);
    turns.push_back(2.5f);
    ASSERT_NE(turns.size() % 4, 0u);
    const uint32_t count = static_cast<uint32_t>(turns.size());
    std::vector<float> cosines(count), sines(count);
    if (!TurnCosSin(turns.data(), cosines.data(), sines.data(), count, true)) {
        ASSERT_FALSE(WideFormExpected());
        GTEST_SKIP() << "no wide form: the processor has none, or the start-up check found the C library computing "
                        "otherwise";
    }
    uint32_t different = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const float c = std::cos(turns[i]), s = std::sin(turns[i]);
        if (std::memcmp(&c, &cosines[i], 4) != 0 || std::memcmp(&s, &sines[i], 4) != 0) {
            if (++different <= 5)
                ADD_FAILURE() << "turn " << std::hexfloat << turns[i] << ": " << cosines[i] << " " << sines[i]
                              << " against " << c << " " << s;
        }
    }
    EXPECT_EQ(different, 0u) << " of " << count;
}

// A library that differs from std::cos or std::sin by one unit in the last
// place at one turn.
float differingTurn = 0.0f;
bool differInSine = false;

float Off(float value, bool here)
{
    return here ? std::nextafter(value, 2.0f) : value;
}

float DifferingCos(float turn)
{
    return Off(std::cos(turn), !differInSine && std::memcmp(&turn, &differingTurn, 4) == 0);
}

float DifferingSin(float turn)
{
    return Off(std::sin(turn), differInSine && std::memcmp(&turn, &differingTurn, 4) == 0);
}

TEST(EmberRender, TurnsCheckAtStartUpRefusesALibraryDifferingNearAQuarterTurn)
{
    const std::vector<float> turns = WideTurnCheckTurns();
    ASSERT_EQ(turns.size() % 4, 0u);
    EXPECT_LT(turns.size(), 5000u); // it runs at every start
    if (!WideTurnsMatch(
            turns, [](float t) { return std::cos(t); }, [](float t) { return std::sin(t); })) {
        ASSERT_FALSE(WideFormExpected());
        GTEST_SKIP() << "no wide form: the processor has none, or the C library computes otherwise";
    }
    // Each quarter turn the wide form computes (from 2^-12 to below 120)
    // and its neighbours up to the checked units in the last place, the
    // cosine or the sine one unit off there.
    uint32_t refused = 0, cases = 0;
    for (int k = -152; k <= 152; ++k) {
        if (k == 0)
            continue;
        const float quarter = static_cast<float>(k) * 0.785398163f;
        float up = quarter, down = quarter;
        std::vector<float> near{quarter};
        for (int ulp = 1; ulp <= kWideTurnCheckUlps; ++ulp) {
            near.push_back(up = std::nextafter(up, 1000.0f));
            near.push_back(down = std::nextafter(down, -1000.0f));
        }
        for (const float turn : near) {
            differingTurn = turn;
            differInSine = (cases % 2) != 0;
            ++cases;
            if (!WideTurnsMatch(turns, &DifferingCos, &DifferingSin))
                ++refused;
            else if (cases - refused <= 5)
                ADD_FAILURE() << "a library differing at " << std::hexfloat << turn << " passed the check";
        }
    }
    EXPECT_EQ(refused, cases);
}

TEST(EmberRender, BlendCodes)
{
    struct Case {
        bool additive, sourceAlpha;
        const char* call;
    };
    for (const Case& c : {Case{true, true, "SetBlendModes 4 1"}, Case{false, false, "SetBlendModes 1 5"},
                          Case{true, false, "SetBlendModes 1 1"}, Case{false, true, "SetBlendModes 4 5"}}) {
        StillParticles still(1, [&](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
            layer.additive = c.additive;
            layer.sourceAlpha = c.sourceAlpha;
        });
        still.emitter->Render();
        EXPECT_EQ(still.fixture.device.calls.at(1), c.call);
    }
}

TEST(EmberRender, ColoursOpacityAndTint)
{
    StillParticles still(1, [](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        layer.curves[visibility] = ParamCurve::Constant(0.5f);
        layer.color.keys[0] = GradientKey{0.0f, 1.0f, 0.5f, 0.0f, 1.0f};
    });
    still.emitter->Render();
    EXPECT_EQ(Vertices(still.fixture.device.draws[0])[0].color, 0x80FF8000u);
    // A tint above 1 saturates its channel instead of carrying into the next.
    still.fixture.device.Clear();
    still.emitter->SetTint(1.0f, 3.0f, 1.0f, 1.0f);
    still.emitter->Render();
    EXPECT_EQ(Vertices(still.fixture.device.draws[0])[0].color, 0x80FFFF00u);
    // A negative channel and one that is not a number both become 0.
    still.fixture.device.Clear();
    still.emitter->SetTint(-2.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f);
    still.emitter->Render();
    EXPECT_EQ(Vertices(still.fixture.device.draws[0])[0].color, 0x80000000u);
    // The other colour order puts blue in the high byte.
    still.fixture.device.Clear();
    still.fixture.device.colorOrder = 1;
    still.emitter->SetTint(1.0f, 1.0f, 1.0f, 1.0f);
    still.emitter->Render();
    EXPECT_EQ(Vertices(still.fixture.device.draws[0])[0].color, 0x800080FFu);
    // Tint alpha 0 draws nothing.
    still.fixture.device.Clear();
    still.emitter->SetTint(1.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(still.emitter->Render(), 0);
    EXPECT_TRUE(still.fixture.device.calls.empty());
}

TEST(EmberRender, FlipsAndFrames)
{
    StillParticles still(1, [](EmberDocument& d, CEmberParticleEmitterPrototype&, Layer& layer) {
        d.shapes.push_back(MakeShape(4, "star", {GlowImage(8)}, 10.0f, 20.0f, 0.0f));
        layer.hasShape = true;
        layer.shapeId = 4;
        layer.flipHorizontal = true;
        layer.flipVertical = true;
    });
    still.emitter->Render();
    const auto v = Vertices(still.fixture.device.draws[0]);
    EXPECT_EQ(v[0].u, 1.0f);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[2].u, 0.0f);
    EXPECT_EQ(v[2].v, 0.0f);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 20.0f); // twice the frame's half width
    EXPECT_FLOAT_EQ(v[3].y - v[0].y, 40.0f);
    EXPECT_NE(still.fixture.device.draws[0].texture, nullptr);
}

TEST(EmberRender, LimitedCountsDrawTheNewest)
{
    StillParticles still(10, NoEdit);
    EXPECT_EQ(still.emitter->RenderRange(4, false), 4);
    EXPECT_EQ(still.emitter->RenderRange(0, false), 0);
    const int drawn = still.emitter->RenderRange(5, true);
    EXPECT_LE(drawn, 10);
}

TEST(EmberRender, SeveralEmittersDrawAsOneList)
{
    StillParticles still(3, NoEdit);
    std::unique_ptr<IEmberParticleEmitter> second(still.fixture.file->CreateEmitter("still"));
    second->MoveAndEmit(0.0f, 0.02f, 0.0f, 0.0f, 0.0f, true);
    still.fixture.device.Clear();
    EXPECT_EQ(still.fixture.file->RenderEmitters({still.emitter.get(), second.get()}), 6);
    EXPECT_EQ(still.fixture.device.draws.size(), 1u);
    EXPECT_EQ(still.fixture.device.draws[0].count, 6u);
    // The lists are whole again afterwards.
    EXPECT_EQ(still.emitter->GetParticleCount(), 3u);
    still.fixture.device.Clear();
    EXPECT_EQ(second->Render(), 3);
}

TEST(EmberRender, FailedCopyThrows)
{
    StillParticles still(1, NoEdit);
    still.fixture.device.failCopy = true;
    try {
        still.emitter->Render();
        FAIL();
    } catch (const EmberGraphics::CEmberGraphicsException& error) {
        EXPECT_EQ(error.GetMessage(), "Can't copy data to particles vertex buffer");
        EXPECT_EQ(error.GetCode(), -7);
    }
}

TEST(EmberRender, MeshParticlesDrawTheirMeshInListOrder)
{
    StillParticles still(2, [](EmberDocument& d, CEmberParticleEmitterPrototype&, Layer& layer) {
        auto object = std::make_unique<CEmberAse::CGeomObject>();
        object->id = 1;
        object->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        object->faces = {{{0, 1, 2}}};
        CEmberAse::Channel channel;
        channel.vertices = {{0, 0}};
        channel.faces = {{{0, 0, 0}}};
        object->channels.push_back(channel);
        d.meshes.objects.push_back(std::move(object));
        auto reference = std::make_unique<CEmberAse::MeshReference>();
        reference->id = 2;
        reference->objectId = 1;
        reference->scale[0] = 3.0f;
        d.meshes.references.push_back(std::move(reference));
        layer.meshes.entries.push_back(MeshListEntry{2, 1, 2.0f, false, nullptr});
        layer.meshes.weightSum = 1;
    });
    still.emitter->Render();
    const auto& device = still.fixture.device;
    // Each particle's quad, then its mesh: a mesh never goes ahead of the
    // quads of the particles before it.
    ASSERT_EQ(device.draws.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(device.draws[i].flags, i % 2 == 0 ? 0u : EmberGraphics::kDrawMeshFlag) << i;
        EXPECT_EQ(device.draws[i].count, 1u) << i;
    }
    ASSERT_EQ(device.transforms.size(), 4u);
    EXPECT_FLOAT_EQ(device.transforms[0][0], 6.0f); // reference x scale x particle scale
    EXPECT_FLOAT_EQ(device.transforms[0][3], 100.0f);
    EXPECT_FLOAT_EQ(device.transforms[0][7], 50.0f);
    EXPECT_EQ(device.transforms[1], std::vector<float>(12, 0.0f));
    EXPECT_EQ(device.DrawnParticles(), 2u);
}

} // namespace

namespace {

TEST(EmberRender, ThreeDimensionalQuadsFaceTheirTilt)
{
    // A tilt of a quarter turn about z: the quad's axes are the tilt's rows,
    // and in 3-D the picture is flipped vertically unless asked not to be.
    StillParticles still(1, [](EmberDocument&, CEmberParticleEmitterPrototype& p, Layer& layer) {
        p.flags = 1;
        layer.tiltZ = 1.5707963f;
    });
    still.emitter->Render();
    const auto v = Vertices(still.fixture.device.draws.at(0));
    EXPECT_NEAR(v[0].x, 36.0f, 1e-3f);
    EXPECT_NEAR(v[0].y, 114.0f, 1e-3f);
    EXPECT_NEAR(v[1].x, 36.0f, 1e-3f); // + first row (0, -1, 0) x 64
    EXPECT_NEAR(v[1].y, -14.0f, 1e-3f);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[2].v, 0.0f);
}

} // namespace
