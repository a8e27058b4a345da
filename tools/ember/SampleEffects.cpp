/*
 * Builds complete effect documents in code: three named samples, and a heavy one whose size the
 * caller chooses. The pictures are computed pixel by pixel, encoded as image files and wrapped in
 * shapes; layers then refer to a shape by its id, and prototypes own their layers. Each layer and
 * prototype starts from the defaults of MakeLayer and MakePrototype, so the code here sets just
 * what differs. Records are moved into their owner once they are filled in, which fixes the order
 * of the steps.
 */
#include "tools/ember/SampleEffects.h"

#include "tools/images/ImageWriters.h"

#include <cmath>
#include <stdexcept>

namespace tools::ember {

using namespace EmberParticles;

namespace {

GradientKey Key(float t, float r, float g, float b, float a)
{
    return GradientKey{t, r, g, b, a};
}

} // namespace

// Each pixel is white and only alpha fades, from the centre to the inscribed circle. Distances are
// taken from pixel centres, hence the 0.5: at size 2 all four pixels lie at about 0.707 and get
// alpha 22.
std::string GlowImage(uint32_t size, bool tga)
{
    std::vector<uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    const float half = static_cast<float>(size) * 0.5f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float d = std::sqrt(dx * dx + dy * dy);
            // The cut at 1 is needed because the square would grow again outside the circle: a
            // corner at distance 1.4 would get 0.16 instead of 0.
            const float a = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
            uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(a * 255.0f + 0.5f);
        }
    if (tga)
        return EncodeTga(pixels.data(), size, size, 32, true);
    return images::EncodePng(pixels.data(), size, size, 4);
}

// Draws a four-armed star in one colour, with its form in alpha. The absolute cosine of twice the
// angle peaks every quarter turn, and the eighth power narrows the peaks into arms. A turn of
// about 1.57 radians therefore gives the same star again.
std::string StarImage(uint32_t size, float turn)
{
    std::vector<uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    const float half = static_cast<float>(size) * 0.5f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float angle = std::atan2(dy, dx) + turn;
            const float arms = std::pow(std::fabs(std::cos(2.0f * angle)), 8.0f);
            // The star reaches 1 along an arm and 0.25 midway between two arms. At radius 0.5 on
            // an arm, alpha is (1 - 0.5) x 1.5 = 0.75; between arms, 1 - 2 is negative and becomes
            // 0. The factor 1.5 makes the inner third solid.
            float a = std::max(0.0f, 1.0f - r / (0.25f + 0.75f * arms));
            a = std::min(1.0f, a * 1.5f);
            uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = 255;
            p[1] = 250;
            p[2] = 220;
            p[3] = static_cast<uint8_t>(a * 255.0f + 0.5f);
        }
    return images::EncodePng(pixels.data(), size, size, 4);
}

std::vector<std::string> SampleEffectNames()
{
    return {"sparkles", "fire", "swirl"};
}

// Each branch builds one effect, and its name must match an entry of SampleEffectNames. Another
// name throws rather than returning an empty document. Shape ids are chosen by hand and repeated
// in the layers, so the two must be changed together.
EmberDocument MakeSampleEffect(const std::string& name)
{
    EmberDocument document;
    if (name == "sparkles") {
        std::vector<std::string> frames;
        // The four frames are turned by 0, 0.2, 0.4 and 0.6 radians, short of the quarter turn at
        // which the star repeats, so they all differ.
        for (int i = 0; i < 4; ++i)
            frames.push_back(StarImage(32, static_cast<float>(i) * 0.2f));
        auto shape = MakeShape(1, "star", frames, 16.0f, 16.0f, 8.0f);
        shape->pingPong = true;
        shape->randomStartFrame = true;
        document.shapes.push_back(std::move(shape));

        auto prototype = MakePrototype("sparkles");
        prototype->shapeKind = ShapeRectangle;
        prototype->curves[shapeWidth] = ParamCurve::Constant(160.0f);
        prototype->curves[shapeHeight] = ParamCurve::Constant(120.0f);
        prototype->curves[directionAngle] = ParamCurve::Constant(-1.5708f);
        prototype->curves[directionSpread] = ParamCurve::Constant(1.0f);
        auto layer = MakeLayer("twinkles");
        layer->hasShape = true;
        layer->shapeId = 1;
        layer->additive = true;
        layer->sourceAlpha = true;
        layer->rotationMode = 1;
        layer->flags = LayerRandomSpinDirection;
        auto& c = layer->curves;
        c[life] = ParamCurve::Constant(60.0f);
        c[lifeVariation] = ParamCurve::Constant(0.3f);
        c[number] = ParamCurve::Constant(12.0f);
        c[size] = ParamCurve::Constant(1.0f);
        c[sizeVariation] = ParamCurve::Constant(0.4f);
        c[sizeOverLife] = Curve2(0.0f, 0.2f, 1.0f, 1.0f, true);
        // Curve2 gives two keys, so a third is added and the times are reset. The result is 0.2 at
        // time 0, 1 at 0.4 and 0 at 1; the middle value is still the one passed to Curve2.
        c[sizeOverLife].keys.push_back(CurveKey{});
        c[sizeOverLife].keys[1].time = 0.4f;
        c[sizeOverLife].keys[2].time = 1.0f;
        c[sizeOverLife].keys[2].value = 0.0f;
        c[velocity] = ParamCurve::Constant(8.0f);
        c[spin] = ParamCurve::Constant(2.0f);
        c[visibilityOverLife] = Curve2(0.0f, 0.0f, 0.3f, 1.0f);
        c[visibilityOverLife].keys.push_back(CurveKey{1.0f, 0.0f, {}});
        layer->color.keys = {Key(0.0f, 1.0f, 1.0f, 0.8f, 1.0f), Key(1.0f, 1.0f, 0.8f, 0.4f, 1.0f)};
        prototype->layers.push_back(std::move(layer));
        document.prototypes.push_back(std::move(prototype));
    } else if (name == "fire") {
        // 24 pixels: a picture the device pads to a 32-pixel texture.
        document.shapes.push_back(MakeShape(7, "glow", {GlowImage(24, true)}, 20.0f, 20.0f, 0.0f));
        auto prototype = MakePrototype("fire");
        prototype->shapeKind = ShapeEllipseArea;
        prototype->curves[shapeWidth] = ParamCurve::Constant(60.0f);
        prototype->curves[shapeHeight] = ParamCurve::Constant(16.0f);
        prototype->curves[directionAngle] = ParamCurve::Constant(-1.5708f);
        prototype->curves[directionSpread] = ParamCurve::Constant(0.5f);
        auto layer = MakeLayer("flames");
        layer->hasShape = true;
        layer->shapeId = 7;
        layer->additive = true;
        layer->sourceAlpha = true;
        layer->rotationMode = 1;
        auto& c = layer->curves;
        c[life] = ParamCurve::Constant(45.0f);
        c[lifeVariation] = ParamCurve::Constant(0.25f);
        c[number] = ParamCurve::Constant(40.0f);
        c[velocity] = ParamCurve::Constant(70.0f);
        c[velocityVariation] = ParamCurve::Constant(0.3f);
        c[size] = ParamCurve::Constant(1.2f);
        c[sizeOverLife] = Curve2(0.0f, 1.0f, 1.0f, 0.3f);
        c[motionRandom] = ParamCurve::Constant(60.0f);
        // Negative here and positive for the sparks below, so weight acts on the two layers in
        // opposite directions.
        c[weight] = ParamCurve::Constant(-0.05f);
        c[visibilityOverLife] = Curve2(0.0f, 1.0f, 1.0f, 0.0f, true);
        layer->color.keys = {Key(0.0f, 1.0f, 0.9f, 0.5f, 1.0f), Key(0.5f, 1.0f, 0.45f, 0.1f, 0.9f),
                             Key(1.0f, 0.6f, 0.1f, 0.05f, 0.6f)};
        prototype->layers.push_back(std::move(layer));

        // Sparks thrown up from the flames, fading as they fall back.
        auto sparks = MakeLayer("sparks");
        sparks->hasShape = true;
        sparks->shapeId = 7;
        sparks->additive = true;
        sparks->sourceAlpha = true;
        auto& s = sparks->curves;
        s[life] = ParamCurve::Constant(70.0f);
        s[number] = ParamCurve::Constant(6.0f);
        s[velocity] = ParamCurve::Constant(120.0f);
        s[velocityVariation] = ParamCurve::Constant(0.4f);
        s[size] = ParamCurve::Constant(0.25f);
        s[weight] = ParamCurve::Constant(0.04f);
        s[visibilityOverLife] = Curve2(0.0f, 1.0f, 1.0f, 0.0f);
        sparks->color.keys = {Key(0.0f, 1.0f, 0.95f, 0.6f, 1.0f)};
        prototype->layers.push_back(std::move(sparks));
        document.prototypes.push_back(std::move(prototype));
    } else if (name == "swirl") {
        document.shapes.push_back(MakeShape(3, "glow", {GlowImage(16)}, 12.0f, 12.0f, 0.0f));
        // The burst is built first because the orbs layer takes ownership of it later. It is not
        // added to the document's own prototypes; WriteEmber reaches it through that layer.
        auto burst = MakePrototype("burst");
        burst->subEmitterTrigger = 1;
        auto bits = MakeLayer("bits");
        bits->hasShape = true;
        bits->shapeId = 3;
        bits->additive = true;
        bits->sourceAlpha = true;
        bits->flags = LayerEmitOnce;
        bits->emitOnceCount = 6;
        bits->curves[life] = ParamCurve::Constant(25.0f);
        bits->curves[velocity] = ParamCurve::Constant(60.0f);
        bits->curves[size] = ParamCurve::Constant(0.3f);
        // 6.283 is about two pi, a full turn in radians.
        burst->curves[directionSpread] = ParamCurve::Constant(6.283f);
        bits->curves[visibilityOverLife] = Curve2(0.0f, 1.0f, 1.0f, 0.0f);
        bits->color.keys = {Key(0.0f, 0.7f, 0.9f, 1.0f, 1.0f)};
        burst->layers.push_back(std::move(bits));

        auto prototype = MakePrototype("swirl");
        prototype->shapeKind = ShapeEllipseOutline;
        prototype->uniformDistribution = true;
        prototype->pointsAcross = 3;
        prototype->pointsAlong = 1;
        prototype->curves[shapeWidth] = ParamCurve::Constant(80.0f);
        prototype->curves[shapeHeight] = ParamCurve::Constant(80.0f);
        auto layer = MakeLayer("orbs");
        layer->hasShape = true;
        layer->shapeId = 3;
        layer->additive = true;
        layer->sourceAlpha = true;
        auto& c = layer->curves;
        c[life] = ParamCurve::Constant(75.0f);
        c[number] = ParamCurve::Constant(2.0f);
        c[size] = ParamCurve::Constant(1.0f);
        c[orbitSpeed] = ParamCurve::Constant(2.5f);
        c[attraction] = ParamCurve::Constant(0.4f);
        c[visibilityOverLife] = Curve2(0.0f, 0.0f, 0.2f, 1.0f);
        layer->color.keys = {Key(0.0f, 0.5f, 0.7f, 1.0f, 1.0f), Key(1.0f, 0.9f, 0.5f, 1.0f, 1.0f)};
        layer->subEmitters.push_back(std::move(burst));
        prototype->layers.push_back(std::move(layer));
        document.prototypes.push_back(std::move(prototype));
    } else {
        throw std::invalid_argument("unknown sample effect: " + name);
    }
    return document;
}

// Aims at a total picture size of roughly the given bytes, shared evenly among the frames. For
// 4,000,000 bytes and 4 frames, each gets 1,000,000, and the square root of a quarter of that
// gives a side of 500 pixels. With 0 frames the division is guarded and the shape stays without
// pictures.
EmberDocument MakeHeavyEffect(std::size_t bytes, uint32_t frames)
{
    EmberDocument document;
    const std::size_t perFrame = bytes / (frames == 0 ? 1 : frames);
    // Noise compresses poorly: a picture of n x n RGBA noise is about 4 n^2
    // bytes as PNG.
    const uint32_t side = static_cast<uint32_t>(std::sqrt(static_cast<double>(perFrame) / 4.0));
    std::vector<std::string> files;
    uint32_t state = 12345;
    for (uint32_t f = 0; f < frames; ++f) {
        std::vector<uint8_t> pixels(static_cast<std::size_t>(side) * side * 4);
        for (uint8_t& byte : pixels) {
            // The generator starts from a fixed state, so equal arguments give equal pixels, and
            // it runs on across frames so that they differ. The top byte is used because the low
            // bits of such a generator repeat after short periods.
            state = state * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        files.push_back(images::EncodePng(pixels.data(), side, side, 4));
    }
    document.shapes.push_back(MakeShape(1, "noise", files, 32.0f, 32.0f, 10.0f));
    auto prototype = MakePrototype("heavy");
    auto layer = MakeLayer("noise");
    layer->hasShape = true;
    layer->shapeId = 1;
    prototype->layers.push_back(std::move(layer));
    document.prototypes.push_back(std::move(prototype));
    return document;
}

} // namespace tools::ember
