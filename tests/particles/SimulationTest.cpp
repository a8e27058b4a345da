// Curves, variation, emission and the movement of particles.
#include "EmberTestSupport.h"

#include "particles/library/Emitter.h"
#include "particles/library/Runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

using namespace EmberParticles;
using namespace tools::ember;
using particletest::LibraryFixture;

namespace {

// An effect of one prototype with one layer, both made by the caller's edit.
struct SimpleEffect {
    // The edit gets the document, the prototype and its one layer before any of them is loaded, so
    // whatever it sets is in place when the emitter is made. Further layers, shapes or
    // sub-emitters can be added through the same three references.
    template <typename Edit>
    explicit SimpleEffect(Edit edit, uint32_t flags = 0) : fixture(flags)
    {
        // Seeding comes first so that the random draws of variations, directions and picks repeat
        // from run to run. A test with several effects seeds again for each one.
        SeedParticleRandom(7);
        EmberDocument document;
        auto prototype = MakePrototype("effect");
        prototype->layers.push_back(MakeLayer("layer"));
        // The edit has to run before the move below: afterwards the local pointer is empty, and
        // the document owns the prototype.
        edit(document, *prototype, *prototype->layers[0]);
        document.prototypes.push_back(std::move(prototype));
        fixture.Load(document);
        emitter.reset(static_cast<CEmberParticleEmitter*>(fixture.file->CreateEmitter("effect")));
    }
    // One step as the layer effect runs it.
    void Step(float step, float x = 0.0f, float y = 0.0f)
    {
        // The update moves the particles already there, then MoveAndEmit ages them and gives birth
        // to new ones. A particle born in this step is therefore not moved until the next one,
        // which the gravity test relies on.
        emitter->UpdateParticles(time, step);
        emitter->MoveAndEmit(time, step, x, y, 0.0f, true);
        ++steps;
        // The time is a multiple of the step, not a running sum, so rounding does not build up: 50
        // steps of 0.02 land on 1 s to within one rounding. It also means that all calls on one
        // effect must pass the same step.
        time = static_cast<float>(steps) * step;
    }
    // The reference leads into the emitter's live state, so it shows later steps as well.
    // Particles() returns a vector of its own, which suits comparisons between before and after.
    const LayerState& State(std::size_t layer = 0) const { return emitter->GetLayerStates()[layer]; }
    // The layer's particles as they are now, newest first.
    std::vector<ParticleInfo> Particles(std::size_t layer = 0) const { return emitter->GetParticles(layer); }
    // The only particle of a layer that emitted one.
    ParticleInfo Only(std::size_t layer = 0) const
    {
        // The count is checked with EXPECT because ASSERT cannot be used in a function that
        // returns a value. The test goes on after a failure, so an empty list yields a default
        // particle instead of calling front() on nothing.
        std::vector<ParticleInfo> particles = Particles(layer);
        EXPECT_EQ(particles.size(), 1u);
        return particles.empty() ? ParticleInfo{} : particles.front();
    }

    // Declared before the emitter and so destroyed after it: the emitter comes from the fixture's
    // file and must go first.
    LibraryFixture fixture;
    std::unique_ptr<CEmberParticleEmitter> emitter;
    float time = 0.0f;
    // Counts the calls of Step() only; a test that drives the emitter directly has to advance the
    // time itself.
    int steps = 0;
};

TEST(EmberCurves, ExampleValues)
{
    // Two keys, (0, 0) and (10, 100), joined by a straight line: 2.5 is a quarter of the way and
    // gives 25. Outside the keys the nearest key's value holds, with no extrapolation.
    ParamCurve curve = Curve2(0.0f, 0.0f, 10.0f, 100.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.5f), 25.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(30.0f), 100.0f);
    // Smoothing replaces the fraction t by 3t² - 2t³: for t = 0.25 that is 0.1875 - 0.03125 =
    // 0.15625, hence 15.625.
    curve.smooth = true;
    EXPECT_FLOAT_EQ(curve.Evaluate(2.5f), 15.625f);
    // Keys at 0, 1 and 3 make spans of unequal length, so the fraction must be taken within the
    // span found: 2.0 is halfway between 1 and 3 and gives 20.
    ParamCurve three = Curve2(0.0f, 0.0f, 1.0f, 10.0f);
    three.keys.push_back(CurveKey{3.0f, 30.0f, {}});
    EXPECT_FLOAT_EQ(three.Evaluate(0.5f), 5.0f); // a span of exactly 1
    EXPECT_FLOAT_EQ(three.Evaluate(2.0f), 20.0f);
    // Up to three keys live in the curve itself; longer curves keep their
    // keys when they grow and shrink across that size.
    EXPECT_FALSE(three.keys.UsesHeap());
    // A copy that then grows: the checks on it show that the keys survive the move to the heap,
    // and the size check on the source at the end shows that the two share no storage.
    ParamCurve five = three;
    five.keys.push_back(CurveKey{4.0f, 40.0f, {}});
    five.keys.push_back(CurveKey{6.0f, 0.0f, {}});
    EXPECT_TRUE(five.keys.UsesHeap());
    EXPECT_FLOAT_EQ(five.Evaluate(5.0f), 20.0f);
    EXPECT_FLOAT_EQ(five.Evaluate(2.0f), 20.0f);
    // Cutting back to two keys leaves (0, 0) and (1, 10), which must have come back from the heap
    // unchanged for 0.5 to give 5 again.
    five.keys.resize(2);
    EXPECT_FALSE(five.keys.UsesHeap());
    EXPECT_FLOAT_EQ(five.Evaluate(0.5f), 5.0f);
    EXPECT_EQ(three.keys.size(), 3u);

    ColorGradient gradient;
    gradient.keys = {GradientKey{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, GradientKey{1.0f, 1.0f, 0.5f, 0.0f, 1.0f}};
    gradient.repeat = 3;
    float color[4];
    gradient.Evaluate(0.5f, color); // fmod(1.5, 1) = 0.5
    EXPECT_FLOAT_EQ(color[0], 0.5f);
    EXPECT_FLOAT_EQ(color[1], 0.25f);
    gradient.repeat = 1;
    // With a single repeat, a position past the end keeps the last key's colour. Wrapping it would
    // give fmod(2, 1) = 0 and so the first key's black.
    gradient.Evaluate(2.0f, color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
}

TEST(EmberCurves, VariationRanges)
{
    SeedParticleRandom(3);
    // The extremes start beyond what can be drawn, so the first value replaces each of them.
    float low = 1e9f, high = -1e9f, lowWide = 1e9f, highWide = -1e9f;
    for (int i = 0; i < 5000; ++i) {
        const float narrow = ApplyVariation(10.0f, 0.5f);
        const float wide = ApplyVariation(10.0f, 2.0f);
        low = std::min(low, narrow);
        high = std::max(high, narrow);
        lowWide = std::min(lowWide, wide);
        highWide = std::max(highWide, wide);
    }
    // A variation of 0.5 spreads 10 over 5 to 15. The outer bounds check that no draw leaves that
    // range, the inner ones at 5.5 and 14.5 that the draws reach close to both ends.
    EXPECT_GE(low, 5.0f);
    EXPECT_LE(high, 15.0f);
    EXPECT_LT(low, 5.5f);
    EXPECT_GT(high, 14.5f);
    // A variation above 1 is not simply 10 plus or minus 20, which would run from -10 to 30: the
    // result stays at or above 0 and reaches up to 40, which is 10 x 2 x 2.
    EXPECT_GE(lowWide, 0.0f);
    EXPECT_LE(highWide, 40.0f);
    EXPECT_GT(highWide, 38.0f);
    // Compared exactly: without variation the value must come back unchanged, not merely close.
    EXPECT_EQ(ApplyVariation(10.0f, 0.0f), 10.0f);
}

TEST(EmberEmission, CarryKeepsFractionalRates)
{
    SimpleEffect effect([](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        // 30 a second at 0.02 s is 0.6 births a step. The life of 1000 ticks, 20 s, keeps deaths
        // out of the counts.
        layer.curves[number] = ParamCurve::Constant(30.0f);
        layer.curves[life] = ParamCurve::Constant(1000.0f);
    });
    // The fraction left after whole births waits for the next step: 0.6 gives none, 1.2 gives one
    // and leaves 0.2, 0.8 gives none. The counts are totals, so the third stays at 1.
    const float carries[] = {0.6f, 0.2f, 0.8f};
    const uint32_t counts[] = {0, 1, 1};
    for (int i = 0; i < 3; ++i) {
        effect.Step(0.02f);
        EXPECT_NEAR(effect.State().carry, carries[i], 1e-5f) << i;
        EXPECT_EQ(effect.State().count, counts[i]) << i;
    }
    // Together with the three steps above this makes 50, or 1 s. The margin of one particle allows
    // for a carry that rounds to just below a whole number.
    for (int i = 0; i < 47; ++i)
        effect.Step(0.02f);
    EXPECT_NEAR(effect.State().count, 30u, 1u); // one second at 30 a second
}

TEST(EmberEmission, EmitOnceAndZeroLife)
{
    SimpleEffect once([](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        layer.flags = LayerEmitOnce;
        layer.emitOnceCount = 10;
        layer.curves[life] = ParamCurve::Constant(1000.0f);
    });
    once.Step(0.02f);
    EXPECT_EQ(once.State().count, 10u);
    // The second step must add nothing: the emission is spent until Reset() both clears the
    // particles and arms it again, as the step after it shows.
    once.Step(0.02f);
    EXPECT_EQ(once.State().count, 10u);
    once.emitter->Reset();
    EXPECT_FALSE(once.emitter->HasParticles());
    once.Step(0.02f);
    EXPECT_EQ(once.State().count, 10u);

    // The rate would give ten births a step, so an empty emitter here can only come from the life
    // of 0: such particles are not kept even for the step of their birth.
    SimpleEffect never([](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        layer.curves[life] = ParamCurve::Constant(0.0f);
        layer.curves[number] = ParamCurve::Constant(500.0f);
    });
    for (int i = 0; i < 10; ++i)
        never.Step(0.02f);
    EXPECT_FALSE(never.emitter->HasParticles());
}

TEST(EmberEmission, UniformRectangleAndLinePoints)
{
    SimpleEffect grid([](EmberDocument&, CEmberParticleEmitterPrototype& p, Layer& layer) {
        p.shapeKind = ShapeRectangle;
        p.uniformDistribution = true;
        // Three points across and two along make six places. The emit-once count of 1 applies to
        // each point, so six particles are expected, not one.
        p.pointsAcross = 3;
        p.pointsAlong = 2;
        p.curves[shapeWidth] = ParamCurve::Constant(40.0f);
        p.curves[shapeHeight] = ParamCurve::Constant(10.0f);
        layer.flags = LayerEmitOnce;
        layer.emitOnceCount = 1;
    });
    // Emitting away from the origin shows that the points are laid out around the emitter's
    // position, which is subtracted again below.
    grid.Step(0.02f, 100.0f, 200.0f);
    std::vector<std::pair<float, float>> offsets;
    const std::vector<ParticleInfo> placed = grid.Particles();
    for (auto p = placed.rbegin(); p != placed.rend(); ++p) // oldest first: in the order of the points
        offsets.emplace_back(p->position[0] - 100.0f, p->position[1] - 200.0f);
    // The points span the full 40 x 10 with the outer ones on the edges, and the position across
    // changes fastest: -20, 0, 20 at -5, then the same at 5.
    const std::vector<std::pair<float, float>> expected = {{-20, -5}, {0, -5}, {20, -5}, {-20, 5}, {0, 5}, {20, 5}};
    // Fatal on a mismatch, since the loop below indexes both lists by the expected size.
    ASSERT_EQ(offsets.size(), expected.size());
    EXPECT_TRUE(grid.Particles(1).empty()); // no such layer
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(offsets[i].first, expected[i].first, 1e-4f) << i;
        EXPECT_NEAR(offsets[i].second, expected[i].second, 1e-4f) << i;
    }

    SimpleEffect line([](EmberDocument&, CEmberParticleEmitterPrototype& p, Layer& layer) {
        p.shapeKind = ShapeLine;
        p.uniformDistribution = true;
        // One point has no spacing to divide the width by (the number of gaps is 0). It sits at
        // the start of the line, -20, not in the middle.
        p.pointsAcross = 1;
        p.curves[shapeWidth] = ParamCurve::Constant(40.0f);
        layer.flags = LayerEmitOnce;
        layer.emitOnceCount = 1;
    });
    line.Step(0.02f);
    EXPECT_NEAR(line.Only().position[0], -20.0f, 1e-4f);
}

TEST(EmberSimulation, GravityAddsTwentyFivePerStep)
{
    SimpleEffect effect([](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        layer.flags = LayerEmitOnce;
        layer.emitOnceCount = 1;
        // The weight accelerates through the direction, which is therefore not kept at unit
        // length; the speed stays a separate factor of 2.
        layer.curves[weight] = ParamCurve::Constant(1.0f);
        layer.curves[velocity] = ParamCurve::Constant(2.0f);
        layer.curves[life] = ParamCurve::Constant(1000.0f);
    });
    effect.Step(0.02f);
    const ParticleInfo born = effect.Only();
    EXPECT_NEAR(born.direction[1], 25.0f, 1e-4f); // the birth step ages it once
    effect.Step(0.02f);
    const ParticleInfo moved = effect.Only();
    // Each ageing adds the same 25, so the second step brings it to 50. The move expected below is
    // 0.02 x 2 x 25 = 1; had gravity been added first it would be 2.
    EXPECT_NEAR(moved.direction[1], 50.0f, 1e-4f);
    // Moved by step x speed x direction before this step's gravity.
    EXPECT_NEAR(moved.position[1] - born.position[1], 0.02f * 2.0f * 25.0f, 1e-4f);
}

TEST(EmberSimulation, EveryUpdateMovesOnceWhateverComesNext)
{
    // Each update moves every particle once, whether the particles are read
    // or drawn before the next ageing or not, and however many updates come
    // before it.
    SimpleEffect effect([](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        layer.flags = LayerEmitOnce;
        layer.emitOnceCount = 1;
        layer.curves[velocity] = ParamCurve::Constant(10.0f);
        layer.curves[life] = ParamCurve::Constant(1000.0f);
    });
    effect.Step(0.02f);
    const ParticleInfo born = effect.Only();
    // What one update adds to x. No weight is set here, so the direction of the birth holds for
    // all the cases below.
    const float stride = 0.02f * 10.0f * born.direction[0];
    // A particle sent almost straight up or down would make a stride near 0, and every check below
    // would pass whether it moved or not.
    ASSERT_GT(std::fabs(stride), 0.01f);
    // The expected position is carried from case to case, so a move lost or doubled in one case
    // also shows in those after it.
    float x = born.position[0];
    struct Case {
        const char* what;
        int updates;
        bool readBetween, drawBetween;
    };
    for (const Case c : {Case{"update, age", 1, false, false}, Case{"update, read, age", 1, true, false},
                         Case{"update, draw, age", 1, false, true}, Case{"two updates, age", 2, false, false},
                         Case{"two updates, read, age", 2, true, false}}) {
        for (int i = 0; i < c.updates; ++i)
            effect.emitter->UpdateParticles(effect.time, 0.02f);
        // Reading must show the moves already made although the ageing has not run yet; the check
        // after MoveAndEmit then shows that reading did not cause them to be made twice.
        if (c.readBetween) {
            EXPECT_NEAR(effect.Only().position[0], x + c.updates * stride, 1e-4f) << c.what;
        }
        // The number of quads does not matter here, only that drawing between the update and the
        // ageing leaves the position right.
        if (c.drawBetween)
            effect.emitter->Render();
        effect.emitter->MoveAndEmit(effect.time, 0.02f, 0.0f, 0.0f, 0.0f, true);
        x += c.updates * stride;
        EXPECT_NEAR(effect.Only().position[0], x, 1e-4f) << c.what;
        // Advanced by hand because this loop bypasses Step(). The step counter stays at 1, so a
        // call of Step() after this loop would set the time back.
        effect.time += 0.02f;
    }
}

TEST(EmberSimulation, HeightFollowsWidthUnlessSeparate)
{
    for (bool separate : {false, true}) {
        SimpleEffect effect([separate](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
            layer.flags = separate ? static_cast<uint32_t>(LayerSeparateHeight) : 0u;
            layer.curves[size] = ParamCurve::Constant(2.0f);
            // Varies each particle's width, so equal heights show that one draw serves both. With
            // a separate height this variation must not reach it: half of 7 would fall below the
            // bound.
            layer.curves[sizeVariation] = ParamCurve::Constant(0.5f);
            layer.curves[sizeY] = ParamCurve::Constant(7.0f);
            // Grows the height from 7 to 21 over the life. Without the flag both height curves
            // have to be ignored.
            layer.curves[sizeYOverLife] = Curve2(0.0f, 1.0f, 1.0f, 3.0f);
            layer.curves[number] = ParamCurve::Constant(200.0f);
        });
        for (int i = 0; i < 20; ++i) {
            effect.Step(0.02f);
            for (const ParticleInfo& p : effect.Particles()) {
                if (separate)
                    ASSERT_GE(p.height, 7.0f);
                else
                    ASSERT_EQ(p.height, p.width);
            }
        }
    }
}

TEST(EmberSimulation, LifeAndDeathWithSubEmitters)
{
    // Life 50 ticks: alive before 1 s, dead from 1 s; a death-triggered
    // sub-emitter keeps the parent until its own particles are gone.
    SimpleEffect effect([](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        layer.flags = LayerEmitOnce;
        layer.emitOnceCount = 1;
        auto child = MakePrototype("death");
        // Trigger 1 starts the sub-emitter at the particle's death; the next test leaves the
        // trigger alone and gets one that starts at birth.
        child->subEmitterTrigger = 1;
        auto childLayer = MakeLayer("puff");
        childLayer->flags = LayerEmitOnce;
        childLayer->emitOnceCount = 2;
        childLayer->curves[life] = ParamCurve::Constant(10.0f); // 0.2 s
        child->layers.push_back(std::move(childLayer));
        layer.subEmitters.push_back(std::move(child));
    });
    effect.Step(0.02f);
    ASSERT_EQ(effect.Particles().size(), 1u);
    float lastAlive = 0.0f;
    // The limit of 100 steps, 2 s, ends the loop if the particle never dies. Only() also checks in
    // each round that the layer still holds exactly one particle.
    for (int i = 0; i < 100 && effect.Only().alive; ++i) {
        // Taken before the step, this is the time that step runs at, so when the loop ends it
        // holds the time of the step in which the particle died.
        lastAlive = effect.time;
        effect.Step(0.02f);
    }
    const ParticleInfo parent = effect.Only();
    EXPECT_FALSE(parent.alive);
    EXPECT_NEAR(lastAlive, 1.0f, 1e-3f); // aged at 1 s (50 ticks) it dies
    ASSERT_EQ(parent.subEmitters.size(), 1u);
    // The emitter's count includes the particles of sub-emitters, while the layer's State().count
    // further down is its own alone and stays at 1 for the parent.
    EXPECT_EQ(effect.emitter->GetParticleCount(), 3u); // the dead parent and two puffs
    // Ten steps are the puffs' 0.2 s. The parent is still held at the end of them, and the five
    // steps after that leave time for the puffs and then the parent to be let go.
    for (int i = 0; i < 10; ++i)
        effect.Step(0.02f);
    EXPECT_EQ(effect.State().count, 1u);
    for (int i = 0; i < 5; ++i)
        effect.Step(0.02f);
    EXPECT_FALSE(effect.emitter->HasParticles());
}

TEST(EmberSimulation, BirthSubEmitterStopsWithItsParticle)
{
    SimpleEffect effect([](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        layer.flags = LayerEmitOnce;
        layer.emitOnceCount = 1;
        layer.curves[life] = ParamCurve::Constant(25.0f); // 0.5 s
        auto trail = MakePrototype("trail");
        auto trailLayer = MakeLayer("trail");
        // One birth a step with a life as long as the parent's, so the trail is sure to have
        // living particles when the parent dies.
        trailLayer->curves[number] = ParamCurve::Constant(50.0f);
        trailLayer->curves[life] = ParamCurve::Constant(25.0f);
        trail->layers.push_back(std::move(trailLayer));
        layer.subEmitters.push_back(std::move(trail));
    });
    effect.Step(0.02f);
    const ParticleInfo parent = effect.Only();
    ASSERT_EQ(parent.subEmitters.size(), 1u);
    // The pointer comes from a snapshot and stays good only while the particle keeps its
    // sub-emitter. That is why the test compares it with the particle's current list, fatally,
    // before using it after the death.
    const CEmberParticleEmitter* trail = parent.subEmitters[0];
    EXPECT_EQ(trail->GetParent(), effect.emitter.get());
    for (int i = 0; i < 100 && effect.Only().alive; ++i)
        effect.Step(0.02f);
    // The particle is dead but kept while its sub-emitter has particles.
    ASSERT_EQ(effect.Only().subEmitters, std::vector<CEmberParticleEmitter*>{const_cast<CEmberParticleEmitter*>(trail)});
    // Death turns the emission off but leaves the particles already out, so from here on the
    // trail's count can stay or fall but not rise.
    EXPECT_FALSE(trail->IsEmissionOn());
    const uint32_t left = const_cast<CEmberParticleEmitter*>(trail)->GetParticleCount();
    EXPECT_GT(left, 0u);
    effect.Step(0.02f);
    EXPECT_LE(const_cast<CEmberParticleEmitter*>(trail)->GetParticleCount(), left);
    // 30 steps are 0.6 s, longer than the 0.5 s the last trail particle can live. The parent goes
    // with them, so the trail pointer is not used beyond this point.
    for (int i = 0; i < 30; ++i)
        effect.Step(0.02f);
    EXPECT_FALSE(effect.emitter->HasParticles());
}

TEST(EmberSimulation, LayersReuseTheirDeadParticlesRoom)
{
    // 10 births a step living 0.1 s: once the first ones die, the layer's
    // births take the room of the dead and its arrays grow no more, while
    // the particles stay in the order of their birth.
    SimpleEffect effect([](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        // All lives are equal, so the oldest die first and the living stay in one unbroken run
        // from first to end.
        layer.curves[number] = ParamCurve::Constant(500.0f);
        layer.curves[life] = ParamCurve::Constant(5.0f);
        layer.curves[velocity] = ParamCurve::Constant(10.0f);
    });
    for (int i = 0; i < 20; ++i)
        effect.Step(0.02f);
    // The room and the address of one lane are noted once births and deaths balance. An unchanged
    // address later means the arrays were not allocated anew, which an equal room alone would not
    // prove.
    const uint32_t room = effect.State().particles.room;
    const float* const lane = effect.State().particles[ParticleLanes::positionX];
    for (int i = 0; i < 500; ++i) {
        effect.Step(0.02f);
        // Newest first: the birth ticks fall along the list.
        const ParticleLanes& lanes = effect.State().particles;
        // Each lane holds one property, and the same index in all lanes is the same particle. The
        // oldest is at first and the newest at end - 1, so birth ticks may not fall as the index
        // rises.
        for (uint32_t k = lanes.first + 1; k < lanes.end; ++k)
            ASSERT_LE(lanes[ParticleLanes::birthTick][k - 1], lanes[ParticleLanes::birthTick][k]) << i;
    }
    EXPECT_EQ(effect.State().particles.room, room);
    EXPECT_EQ(effect.State().particles[ParticleLanes::positionX], lane);
    EXPECT_EQ(effect.State().count, 60u); // six steps of ten, the oldest dead for one step
    EXPECT_EQ(effect.Particles().size(), 60u);

    // Reset gives the room back.
    effect.emitter->Reset();
    // Unlike deaths, which leave the room for later births, Reset() must bring it down to 0.
    EXPECT_EQ(effect.State().particles.room, 0u);
    EXPECT_EQ(effect.State().count, 0u);
    EXPECT_TRUE(effect.Particles().empty());
}

TEST(EmberSimulation, DeathsAmongTheLivingKeepTheOrderOfBirth)
{
    // Lives of 5 to 15 ticks: particles end in any order, leaving holes
    // among the living that the walks skip and that are closed in order.
    SimpleEffect effect([](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        layer.curves[number] = ParamCurve::Constant(400.0f);
        layer.curves[life] = ParamCurve::Constant(10.0f);
        layer.curves[lifeVariation] = ParamCurve::Constant(0.5f);
        layer.curves[velocity] = ParamCurve::Constant(10.0f);
    });
    bool sawHoles = false;
    for (int i = 0; i < 300; ++i) {
        effect.Step(0.02f);
        const ParticleLanes& lanes = effect.State().particles;
        sawHoles = sawHoles || lanes.holes > 0;
        uint32_t kept = 0;
        // Below the earliest birth tick, so the first kept particle passes the comparison.
        float previous = -1.0f;
        for (uint32_t k = lanes.first; k < lanes.end; ++k) {
            // A freed slot is a hole: it lies between first and end but no longer counts, and its
            // birth tick must be left out of the order check.
            if (lanes.flags[k] & ParticleLanes::freed)
                continue;
            ++kept;
            ASSERT_LE(previous, lanes[ParticleLanes::birthTick][k]) << i;
            previous = lanes[ParticleLanes::birthTick][k];
        }
        // Three views must agree: the slots not marked freed, the layer's count and the list
        // handed to callers. They include the particles that have died but are kept for a step.
        ASSERT_EQ(kept, effect.State().count) << i;
        ASSERT_EQ(effect.Particles().size(), kept) << i;
        // Each slot from first to end is either kept or a hole. Code that frees a slot or closes
        // holes has to update the hole count and the range together, or this sum breaks.
        ASSERT_EQ(kept + lanes.holes, lanes.end - lanes.first) << i;
        // Every living particle is drawn, the dead kept for a step are not.
        uint32_t living = 0;
        for (const ParticleInfo& particle : effect.Particles())
            living += particle.alive ? 1 : 0;
        ASSERT_EQ(effect.emitter->Render(), static_cast<int32_t>(living)) << i;
    }
    // Without a hole ever seen, the checks above would say nothing about skipping or closing them.
    EXPECT_TRUE(sawHoles);
}

TEST(EmberSimulation, OverLifeCurvesChangedBetweenSteps)
{
    // A curve that becomes 1 after another value gives the base value
    // again, and one that leaves 1 takes effect at the next step.
    SimpleEffect effect([](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        layer.flags = LayerEmitOnce;
        layer.emitOnceCount = 3;
        layer.curves[life] = ParamCurve::Constant(1000.0f);
        layer.curves[velocity] = ParamCurve::Constant(10.0f);
        layer.curves[size] = ParamCurve::Constant(2.0f);
    });
    // The emitter's own prototype, edited in place between steps: each step must read the curves
    // afresh and not keep a result from an earlier one.
    Layer& layer = *effect.emitter->prototype.layers[0];
    // clang-format off
    const struct {
        // The factors are multiplied with the base speed of 10 and the base size of 2: 3 gives 30,
        // and 0.5 gives a width of 1. In the third row one curve returns to 1 while the other
        // leaves it, and the last row repeats plain 1s.
        float velocityOver, sizeOver, speed, width;
    } steps[] = {{1.0f, 1.0f, 10.0f, 2.0f}, {3.0f, 1.0f, 30.0f, 2.0f}, {1.0f, 0.5f, 10.0f, 1.0f},
                 {1.0f, 1.0f, 10.0f, 2.0f}, {1.0f, 1.0f, 10.0f, 2.0f}};
    for (const auto& step : steps) {
        layer.curves[velocityOverLife] = ParamCurve::Constant(step.velocityOver);
        layer.curves[sizeOverLife] = ParamCurve::Constant(step.sizeOver);
        effect.Step(0.02f);
        ASSERT_EQ(effect.Particles().size(), 3u);
        for (const ParticleInfo& particle : effect.Particles()) {
            EXPECT_FLOAT_EQ(particle.speed, step.speed) << step.velocityOver;
            EXPECT_FLOAT_EQ(particle.width, step.width) << step.sizeOver;
            EXPECT_FLOAT_EQ(particle.height, step.width) << step.sizeOver;
        }
    }
}

TEST(EmberSimulation, DeflectorsKnowAParticleByOneIndexForLife)
{
    // A deflector that is never hit records the index each particle is
    // asked with, newest first; particles end in any order.
    struct Recorder final : IEmberDeflector {
        // Returning 0 reports no hit, so the particles go on as if there were no deflector. The
        // recorder is declared before the effect and so outlives the emitter that holds its
        // address.
        int32_t Deflect(float, float*, float*, float*, float, float, float, uint32_t index, float*, int32_t) override
        {
            indices.push_back(index);
            return 0;
        }
        std::vector<uint32_t> indices;
    } recorder;
    SimpleEffect effect([](EmberDocument&, CEmberParticleEmitterPrototype&, Layer& layer) {
        layer.curves[number] = ParamCurve::Constant(200.0f);
        layer.curves[life] = ParamCurve::Constant(10.0f);
        // Lives of 4 to 16 ticks let younger particles die before older ones, so the slots shift
        // while the index must not.
        layer.curves[lifeVariation] = ParamCurve::Constant(0.6f);
        layer.curves[velocity] = ParamCurve::Constant(10.0f);
    });
    // clang-format on
    effect.emitter->AddDeflector(&recorder);
    // The indices of the layer's particles, newest first.
    const auto present = [&] {
        // Read from the serial lane, not from the slot number, which changes when holes are
        // closed.
        std::vector<uint32_t> indices;
        const ParticleLanes& lanes = effect.State().particles;
        // Compares before it decrements, so k runs from end - 1 down to first. This form also ends
        // properly when first is 0, where an unsigned k >= first never would.
        for (uint32_t k = lanes.end; k-- > lanes.first;)
            if (!(lanes.flags[k] & ParticleLanes::freed))
                indices.push_back(lanes.Words(ParticleLanes::serial)[k]);
        return indices;
    };
    std::vector<uint32_t> before;
    bool sawHoles = false;
    for (int i = 0; i < 60; ++i) {
        // Leaves only the questions of the coming step. Particles born in that step are not among
        // them, since they come after the move.
        recorder.indices.clear();
        effect.Step(0.02f);
        // The particles there were before the step were asked, newest first.
        ASSERT_EQ(recorder.indices, before) << i;
        const std::vector<uint32_t> after = present();
        // Each index once, newest first; a particle that lived on kept its
        // index, the others are new.
        for (std::size_t k = 1; k < after.size(); ++k)
            ASSERT_GT(after[k - 1], after[k]) << i;
        // The list is newest first, so its front is the highest index so far and every new
        // particle must lie above it. If index 12 was the highest, a 9 is accepted only when it
        // was there before.
        const uint32_t firstNew = before.empty() ? 0 : before.front() + 1;
        for (uint32_t index : after)
            ASSERT_TRUE(index >= firstNew || std::find(before.begin(), before.end(), index) != before.end()) << i;
        sawHoles = sawHoles || effect.State().particles.holes > 0;
        before = after;
    }
    EXPECT_TRUE(sawHoles);
}

TEST(EmberNoise, IntegralMatchesNumericIntegration)
{
    // clang-format off
    const float bounds[][2] = {{0.3f, 0.9f}, {2.7f, 5.2f}, {10.0f, 10.05f}, {123.4f, 140.9f}, {7.0f, 3.0f},
                              // cells below zero once shifted, and bounds beyond the integers' range
                              {-10003.6f, -10000.2f}, {-3.0e9f, -3.0e9f + 1024.0f}};
    // clang-format on
    for (const auto& b : bounds) {
        // Simpson's rule on the noise at the same single-precision bounds.
        const double lo = static_cast<double>(std::min(b[0], b[1]) + 10000.0f);
        // The shift by 10000 is added in single precision and widened only afterwards. Near 10000
        // floats lie about 0.001 apart, so adding it in double precision would integrate over
        // slightly different bounds. Taking the smaller bound first means that reversed bounds, as
        // in 7 to 3, are expected to give the same sign.
        const double hi = static_cast<double>(std::max(b[0], b[1]) + 10000.0f);
        // Simpson's rule needs an even number of steps: the ends weigh 1, and the inner points
        // alternate between 4 and 2.
        const int steps = 20000;
        const double h = (hi - lo) / steps;
        double sum = NoiseValue(lo) + NoiseValue(hi);
        for (int i = 1; i < steps; ++i)
            sum += (i % 2 ? 4.0 : 2.0) * NoiseValue(lo + i * h);
        EXPECT_NEAR(NoiseIntegral(b[0], b[1]), sum * h / 3.0, 1e-4) << b[0] << " " << b[1];
    }
    // Whole cells integrate to 0.15 (g0 - g1): over many cells the integral
    // stays small.
    EXPECT_LT(std::fabs(NoiseIntegral(0.0f, 400.0f)), 1.0f);
    // Bounds that are not finite integrate to 0.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& b : {std::pair{inf, 1.0f}, std::pair{1.0f, -inf}, std::pair{nan, 2.0f}, std::pair{3.0f, nan}})
        EXPECT_EQ(NoiseIntegral(b.first, b.second), 0.0f) << b.first << " " << b.second;
    // Finite bounds far beyond the integers' range (the sanitizers catch an
    // out-of-range conversion): one cell gives 0, a span stays finite.
    EXPECT_EQ(NoiseIntegral(3.0e30f, 3.0e30f), 0.0f);
    EXPECT_TRUE(std::isfinite(NoiseIntegral(-1.0e20f, 1.0e20f)));
    EXPECT_TRUE(std::isfinite(NoiseIntegral(-3.4e38f, 3.4e38f)));
    EXPECT_TRUE(std::isfinite(NoiseValue(-1.0e25)));
}

TEST(EmberNoise, WideFactorsAreTheNarrowOnesBitForBit)
{
    // Pairs of every kind: both noisy within one cell, one or both
    // without noise, crossing a cell, bounds beyond the integer range or
    // not finite; in 2-D and 3-D, and over steps of several cells.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> noise, phase;
    SeedParticleRandom(11);
    for (int i = 0; i < 400; ++i) {
        // Every seventh particle has no noise. Seven shares no factor with a group of four or
        // eight, so the zero falls at a different place in each group.
        noise.push_back(i % 7 == 3 ? 0.0f : ParticleRandomUnit() * 80.0f);
        phase.push_back(static_cast<float>(ParticleRandomRaw() & 0x7FFF) * 0.1432f);
    }
    // clang-format off
    const float odd[][2] = {{50.0f, 0.999f}, {50.0f, -0.0f}, {50.0f, 3.0e9f}, {50.0f, -3.0e9f}, {50.0f, inf},
                            {50.0f, nan},    {nan, 1.0f},    {50.0f, -10000.3f}};
    // clang-format on
    for (const auto& value : odd) {
        noise.push_back(value[0]);
        phase.push_back(value[1]);
        // An ordinary pair after each odd one puts both kinds side by side, so an odd value must
        // not disturb its neighbours when several are computed together.
        noise.push_back(20.0f);
        phase.push_back(4.5f);
    }
    const uint32_t count = static_cast<uint32_t>(noise.size());
    for (const bool threeD : {false, true})
        for (const auto& timing : {std::pair{0.0f, 0.05f}, std::pair{37.5f, 0.05f}, std::pair{2.0f, 3.5f}}) {
            // The three axes lie one after the other in one block, count values each. Both blocks
            // start as zeros, so a lane that neither form writes compares equal.
            std::vector<float> narrow(3 * count), wide(3 * count);
            ASSERT_TRUE(NoiseFactors(noise.data(), phase.data(), narrow.data(), narrow.data() + count,
                                     narrow.data() + 2 * count, count, timing.first, timing.second, threeD, false));
            // A false result means the wide form cannot be had here. The skip leaves the whole
            // test, so it happens at the first combination or not at all.
            if (!NoiseFactors(noise.data(), phase.data(), wide.data(), wide.data() + count, wide.data() + 2 * count,
                              count, timing.first, timing.second, threeD, true))
                GTEST_SKIP() << "the processor has no wider form";
            // The bytes are compared because == would fail on two equal not-a-number values and
            // would let 0 and -0 pass as the same.
            EXPECT_EQ(std::memcmp(narrow.data(), wide.data(), narrow.size() * sizeof(float)), 0)
                << threeD << " " << timing.first << " " << timing.second;
            // The narrow factors are those of the integral.
            for (uint32_t i = 0; i < count; i += 37) {
                // The noise is a percentage: 50 scales the integral by 0.5. The product with 0.01
                // is formed first, as the order of the multiplications can change the last bit.
                // Only the first axis is checked, as the others are not computed from this phase
                // alone.
                const float p = timing.first + phase[i];
                const float expected = noise[i] != 0.0f ? NoiseIntegral(p, p + timing.second) * (noise[i] * 0.01f)
                                                        : 0.0f;
                EXPECT_EQ(std::memcmp(&narrow[i], &expected, sizeof(float)), 0) << i;
            }
        }
    float one = 1.0f, out[3];
    // A single particle is refused even in the narrow form, so a false result does not always
    // speak of the processor, and a caller has to be ready to work such counts out itself.
    EXPECT_FALSE(NoiseFactors(&one, &one, out, out + 1, out + 2, 1, 0.0f, 0.05f, false, false));
}

TEST(EmberShapes, FrameAtAge)
{
    Shape shape;
    shape.frames.resize(4);
    shape.framesPerSecond = 10.0f;
    struct Case {
        bool pingPong;
        // 0 loops without end. With 2 the four frames play twice, eight in all, and then frame 0
        // stays.
        uint32_t loops;
        bool reverse;
        // A start beyond the last frame is held to the last: 5 of four frames begins at 3.
        // Wrapping it would begin at 1.
        uint32_t start;
        std::vector<uint32_t> frames; // at ages 0, 0.1, 0.2, ...
    };
    // Back and forth, the end frames are not repeated, so the cycle is six long: 0, 1, 2, 3, 2, 1.
    const Case cases[] = {
        {false, 0, false, 0, {0, 1, 2, 3, 0, 1}},
        {true, 0, false, 0, {0, 1, 2, 3, 2, 1, 0, 1}},
        {false, 2, false, 0, {0, 1, 2, 3, 0, 1, 2, 3, 0, 0, 0}},
        {false, 0, true, 0, {3, 2, 1, 0, 3}},
        {false, 0, false, 5, {3, 0, 1}},
    };
    for (const Case& c : cases) {
        shape.pingPong = c.pingPong;
        shape.loopCount = c.loops;
        shape.reverse = c.reverse;
        // The extra 0.001 s keeps each age clear of the frame boundary, where rounding in i x 0.1
        // could pick the frame before.
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(shape.ShapeFrameAt(static_cast<float>(i) * 0.1f + 0.001f, c.start), c.frames[i])
                << c.pingPong << c.loops << c.reverse << c.start << " at " << i;
    }
    // At a rate of 0 the start frame stays whatever the age; with a single frame left, the same
    // start of 2 must still give a valid index.
    shape.framesPerSecond = 0.0f;
    EXPECT_EQ(shape.ShapeFrameAt(5.0f, 2), 2u);
    shape.frames.resize(1);
    EXPECT_EQ(shape.ShapeFrameAt(5.0f, 2), 0u);
}

TEST(EmberShapes, PickMeshByWeight)
{
    SeedParticleRandom(11);
    MeshList list;
    list.entries = {MeshListEntry{1, 1, 1.0f, false, nullptr}, MeshListEntry{2, 3, 2.0f, true, nullptr}};
    // The sum of the entries' weights, 1 + 3, set by hand because the list is filled directly. The
    // second entry should then come up three times in four.
    list.weightSum = 4;
    int second = 0;
    for (int i = 0; i < 8000; ++i) {
        float axis[3], angle, scale;
        const MeshListEntry* entry = list.PickMesh(axis, angle, scale);
        // The result points into the list's own entries, so the address tells which one was
        // picked.
        if (entry == &list.entries[1]) {
            ++second;
            // The second entry asks for a random turn and must get an axis of unit length. The
            // first does not and gets the z axis with an angle of 0.
            EXPECT_FLOAT_EQ(scale, 2.0f);
            EXPECT_NEAR(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2], 1.0f, 1e-4f);
        } else {
            EXPECT_EQ(axis[2], 1.0f);
            EXPECT_EQ(angle, 0.0f);
        }
    }
    // Over 8000 picks the share's standard deviation is about 0.005, so the margin of 0.03 is wide
    // enough for chance but not for a wrong weighting.
    EXPECT_NEAR(second / 8000.0, 0.75, 0.03);
    float axis[3], angle, scale;
    // An empty list gives no entry but still sets the scale to 1, so a caller can multiply by it
    // without checking first.
    EXPECT_EQ(MeshList().PickMesh(axis, angle, scale), nullptr);
    EXPECT_EQ(scale, 1.0f);
}

} // namespace
