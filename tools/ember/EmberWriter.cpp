/*
 * Turns an effect document held in memory into the bytes of an effect file, and builds the default
 * records and small images that go into one. The Make functions return records with neutral
 * values, the Encode functions return image files as byte strings, MakeShape wraps such strings as
 * frames, and WriteEmber writes the finished document. The effect file is written strictly front
 * to back, with variable-length lists behind their counts, so the order of the write calls is the
 * file layout. The document's version decides which fields go out, and Writer carries it down to
 * nested records.
 */
#include "tools/ember/EmberWriter.h"
#include "tools/bytes/ByteWriter.h"

#include "particles/library/Streams.h"

#include <cstring>
#include <stdexcept>

namespace tools::ember {

using namespace EmberParticles;
using Engine::CArchiveWriter;

namespace {

// The key count comes first and the smooth flag follows the last key. A curve without keys still
// takes two words, a count of 0 and the flag.
void WriteCurve(CArchiveWriter& out, const ParamCurve& curve)
{
    out.WriteU32(static_cast<uint32_t>(curve.keys.size()));
    for (const CurveKey& key : curve.keys) {
        out.WriteF32(key.time);
        out.WriteF32(key.value);
        for (uint32_t extra : key.extra)
            out.WriteU32(extra);
    }
    out.WriteU32(curve.smooth ? 1 : 0);
}

void WriteMap(CArchiveWriter& out, const CEmberAse::Map& map)
{
    for (uint32_t value : map.values)
        out.WriteU32(value);
    out.WriteU32(map.imageId);
}

// The length in front lets a reader copy or step over the bytes without knowing their format. It
// is passed on as a signed 32-bit value, so a block must stay below 2 GiB.
void WriteBlock(CArchiveWriter& out, const std::vector<uint8_t>& bytes)
{
    out.WriteU32(static_cast<uint32_t>(bytes.size()));
    out.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Holds the archive and the version for two methods that call each other: a prototype writes its
// layers, and a layer writes its sub-emitters, which are prototypes again. The archive is held by
// reference and must outlive the writer.
class Writer {
public:
    Writer(CArchiveWriter& archive, uint32_t fileVersion) : out(archive), version(fileVersion) {}

    void Prototype(const CEmberParticleEmitterPrototype& p);
    void Layer(const EmberParticles::Layer& layer);

    CArchiveWriter& out;
    uint32_t version;
};

// Curves are written as runs of enumerators, from a first to a last name, so their numeric order
// is part of the file layout: moving one or adding one inside a run changes the output.
void Writer::Layer(const EmberParticles::Layer& layer)
{
    out.WriteU32(layer.hasShape ? 1 : 0);
    if (layer.hasShape)
        out.WriteU32(layer.shapeId);
    out.WriteString(layer.name);
    out.WriteU32(layer.additive ? 1 : 0);
    out.WriteU32(layer.rotationMode);
    out.WriteF32(layer.rotationOffset);
    out.WriteU32(layer.flipHorizontal ? 1 : 0);
    out.WriteU32(layer.flipVertical ? 1 : 0);
    out.WriteU32(layer.flags);
    out.WriteU32(static_cast<uint32_t>(layer.color.keys.size()));
    for (const GradientKey& key : layer.color.keys) {
        out.WriteF32(key.time);
        out.WriteF32(key.red);
        out.WriteF32(key.green);
        out.WriteF32(key.blue);
        out.WriteF32(key.alpha);
    }
    out.WriteU32(layer.color.repeat);
    out.WriteU32(layer.color.randomPick ? 1 : 0);
    const auto& c = layer.curves;
    for (uint32_t k = life; k <= spinOverLife; ++k)
        WriteCurve(out, c[k]);
    // The second size axis exists from version 0x26000 on. An older file gets no placeholder; the
    // weight curves then follow spinOverLife directly.
    if (version >= 0x26000)
        for (uint32_t k = sizeY; k <= sizeYOverLife; ++k)
            WriteCurve(out, c[k]);
    for (uint32_t k = weight; k <= visibilityOverLife; ++k)
        WriteCurve(out, c[k]);
    // Kept out of the run above because it needs a later version: a 0x26000 file has the sizeY
    // curves but not this one.
    if (version >= 0x27000)
        WriteCurve(out, c[visibilityVariation]);
    out.WriteF32(layer.emitterAttachment);
    out.WriteU32(layer.drawNewestFirst ? 1 : 0);
    for (uint32_t k = unusedLayerCurve1; k <= unusedLayerCurve3; ++k)
        WriteCurve(out, c[k]);
    // Sub-emitters are written whole in the middle of the layer, so the offset of the fields after
    // them depends on the nesting. The recursion ends at layers that have none.
    out.WriteU32(static_cast<uint32_t>(layer.subEmitters.size()));
    for (const auto& sub : layer.subEmitters)
        Prototype(*sub);
    out.WriteI32(layer.facingMode);
    out.WriteF32(layer.tiltX);
    out.WriteF32(layer.tiltY);
    out.WriteF32(layer.tiltZ);
    for (uint32_t k = elevationMin; k <= spinVariation; ++k)
        WriteCurve(out, c[k]);
    out.WriteU32(static_cast<uint32_t>(layer.meshes.entries.size()));
    for (const MeshListEntry& entry : layer.meshes.entries) {
        out.WriteU32(entry.referenceId);
        out.WriteU32(entry.weight);
        out.WriteF32(entry.scale);
        out.WriteU32(entry.randomOrientation ? 1 : 0);
    }
    out.WriteU32(layer.sourceAlpha ? 1 : 0);
    out.WriteI32(layer.emitOnceCount);
    for (uint32_t k = meshSpin; k <= meshSpinOverLife; ++k)
        WriteCurve(out, c[k]);
    out.WriteF32(layer.pivotX);
    out.WriteF32(layer.pivotY);
}

// The layers sit between the curves and the name, and three more curves come near the end. Files
// older than 0x25000 carry shapeWidth and pointsAcross without their second-axis partners.
void Writer::Prototype(const CEmberParticleEmitterPrototype& p)
{
    const auto& c = p.curves;
    for (uint32_t k = lifeScale; k <= shapeWidth; ++k)
        WriteCurve(out, c[k]);
    if (version >= 0x25000)
        WriteCurve(out, c[shapeHeight]);
    WriteCurve(out, c[colorBlend]);
    WriteCurve(out, c[forceInfluenceScale]);
    out.WriteF32(p.forceX);
    out.WriteF32(p.forceY);
    WriteCurve(out, c[unusedEmitterCurve]);
    out.WriteU32(static_cast<uint32_t>(p.layers.size()));
    for (const auto& layer : p.layers)
        Layer(*layer);
    out.WriteString(p.name);
    for (float value : p.color)
        out.WriteF32(value);
    out.WriteU32(p.uniformDistribution ? 1 : 0);
    out.WriteU32(p.pointsAcross);
    if (version >= 0x25000)
        out.WriteU32(p.pointsAlong);
    out.WriteU32(p.reverseDirection ? 1 : 0);
    out.WriteU32(p.alternateDirection ? 1 : 0);
    out.WriteU32(p.shapeKind);
    out.WriteU32(p.flags);
    WriteCurve(out, c[orbitSpeedScale]);
    WriteCurve(out, c[attractionScale]);
    WriteCurve(out, c[meshSpinScale]);
    out.WriteU32(p.subEmitterTrigger);
    out.WriteF32(p.reportedValue);
}

} // namespace

// Sections go out in a fixed order: magic and version, mesh data, shapes, prototypes, trailer. The
// version in the header is the same one tested further down, so a reader that applies the same
// tests stays in step.
std::string WriteEmber(const EmberDocument& d)
{
    Engine::CMemoryFile memory;
    CArchiveWriter out(memory);
    out.WriteU32(kEmberMagic);
    out.WriteU32(d.version);

    out.WriteU32(static_cast<uint32_t>(d.meshes.images.size()));
    for (const auto& image : d.meshes.images) {
        out.WriteU32(image->id);
        out.WriteString(image->name);
        WriteBlock(out, image->bytes);
    }
    out.WriteU32(static_cast<uint32_t>(d.meshes.materials.size()));
    for (const auto& material : d.meshes.materials) {
        for (uint32_t value : material->values)
            out.WriteU32(value);
        out.WriteU32(material->hasFirstMap ? 1 : 0);
        if (material->hasFirstMap)
            WriteMap(out, material->firstMap);
        out.WriteU32(material->hasSecondMap ? 1 : 0);
        if (material->hasSecondMap)
            WriteMap(out, material->secondMap);
    }
    out.WriteU32(static_cast<uint32_t>(d.meshes.objects.size()));
    for (const auto& object : d.meshes.objects) {
        out.WriteU32(object->GetKind());
        out.WriteU32(object->id);
        out.WriteString(object->name);
        for (float value : object->transform)
            out.WriteF32(value);
        out.WriteU32(static_cast<uint32_t>(object->vertices.size()));
        for (const auto& v : object->vertices) {
            out.WriteF32(v.x);
            out.WriteF32(v.y);
            out.WriteF32(v.z);
        }
        out.WriteU32(static_cast<uint32_t>(object->faces.size()));
        for (const auto& face : object->faces)
            for (uint32_t index : face.index)
                out.WriteU32(index);
        out.WriteU32(static_cast<uint32_t>(object->channels.size()));
        for (const auto& channel : object->channels) {
            out.WriteU32(static_cast<uint32_t>(channel.vertices.size()));
            for (const auto& v : channel.vertices) {
                out.WriteF32(v.u);
                out.WriteF32(v.v);
            }
            out.WriteU32(static_cast<uint32_t>(channel.faces.size()));
            for (const auto& face : channel.faces)
                for (uint32_t index : face.index)
                    out.WriteU32(index);
        }
        out.WriteU32(object->materialId);
    }
    out.WriteU32(static_cast<uint32_t>(d.meshes.references.size()));
    for (const auto& reference : d.meshes.references) {
        out.WriteU32(reference->id);
        out.WriteU32(reference->objectId);
        for (float value : reference->scale)
            out.WriteF32(value);
    }

    out.WriteU32(static_cast<uint32_t>(d.shapes.size()));
    for (const auto& shape : d.shapes) {
        // The place of the frame count depends on the version. Below 0x28000 it opens the shape;
        // later it follows the external flag, and an external shape has a texture name there
        // instead.
        if (d.version < 0x28000)
            out.WriteU32(static_cast<uint32_t>(shape->frames.size()));
        out.WriteString(shape->name);
        out.WriteU32(shape->id);
        if (d.version >= 0x28000) {
            out.WriteU32(shape->external ? 1 : 0);
            if (shape->external)
                out.WriteString(shape->textureName);
            else
                out.WriteU32(static_cast<uint32_t>(shape->frames.size()));
        }
        // A file below 0x28000 has no external flag, so its frames are written even for an
        // external shape: their count has already gone out and the loop must deliver that many
        // records.
        if (!shape->external || d.version < 0x28000)
            for (const ShapeFrame& frame : shape->frames) {
                WriteBlock(out, frame.bytes);
                out.WriteF32(frame.width);
                out.WriteF32(frame.height);
            }
        out.WriteU32(shape->loopCount);
        out.WriteF32(shape->framesPerSecond);
        out.WriteU8(shape->reverse ? 1 : 0);
        out.WriteU8(shape->pingPong ? 1 : 0);
        if (d.version >= 0x25000)
            out.WriteU8(shape->randomStartFrame ? 1 : 0);
    }

    out.WriteU32(static_cast<uint32_t>(d.prototypes.size()));
    Writer writer(out, d.version);
    for (const auto& prototype : d.prototypes)
        writer.Prototype(*prototype);
    for (uint32_t word : d.trailer)
        out.WriteU32(word);
    // The length is passed explicitly because the bytes contain zeros, at which a C string would
    // end.
    return std::string(reinterpret_cast<const char*>(memory.GetData()), static_cast<std::size_t>(memory.GetSize()));
}

ParamCurve Curve2(float t0, float v0, float t1, float v1, bool smooth)
{
    ParamCurve curve;
    curve.keys.resize(2);
    curve.keys[0].time = t0;
    curve.keys[0].value = v0;
    curve.keys[1].time = t1;
    curve.keys[1].value = v1;
    curve.smooth = smooth;
    return curve;
}

// Works in passes that overwrite one another: every curve to 0, then the base values, then 1 for
// the multipliers. The first pass must stay first or it would wipe the others.
std::unique_ptr<Layer> MakeLayer(const std::string& name)
{
    auto layer = std::make_unique<Layer>();
    layer->name = name;
    for (ParamCurve& curve : layer->curves)
        curve = ParamCurve::Constant(0.0f);
    auto& c = layer->curves;
    c[life] = ParamCurve::Constant(50.0f);
    c[size] = ParamCurve::Constant(0.5f);
    c[sizeY] = ParamCurve::Constant(0.5f);
    c[number] = ParamCurve::Constant(10.0f);
    c[visibility] = ParamCurve::Constant(1.0f);
    for (uint32_t k : {sizeOverLife, motionRandomOverLife, velocityOverLife, spinOverLife, sizeYOverLife,
                       weightOverLife, forceInfluenceOverLife, visibilityOverLife, orbitSpeedOverLife,
                       attractionOverLife, meshSpinOverLife})
        c[k] = ParamCurve::Constant(1.0f);
    layer->color.keys.push_back(GradientKey{0.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    layer->color.repeat = 1;
    return layer;
}

// Goes the other way round from MakeLayer: every curve starts at 1, then the angles, spread, shape
// sizes and colour blend are set back to 0.
std::unique_ptr<CEmberParticleEmitterPrototype> MakePrototype(const std::string& name)
{
    auto prototype = std::make_unique<CEmberParticleEmitterPrototype>();
    prototype->name = name;
    for (ParamCurve& curve : prototype->curves)
        curve = ParamCurve::Constant(1.0f);
    for (uint32_t k : {directionAngle, directionSpread, shapeAngle, shapeWidth, shapeHeight, colorBlend})
        prototype->curves[k] = ParamCurve::Constant(0.0f);
    prototype->color[0] = prototype->color[1] = prototype->color[2] = prototype->color[3] = 1.0f;
    return prototype;
}

// The files are copied as raw bytes and no image is decoded. Frame width and height are separate
// from the pixel size: the sample star has 32 x 32 pixels in a 16 x 16 frame.
std::unique_ptr<Shape> MakeShape(uint32_t id, const std::string& name, const std::vector<std::string>& frameFiles,
                                 float frameWidth, float frameHeight, float framesPerSecond)
{
    auto shape = std::make_unique<Shape>();
    shape->id = id;
    shape->name = name;
    shape->framesPerSecond = framesPerSecond;
    for (const std::string& file : frameFiles) {
        ShapeFrame frame;
        frame.bytes.assign(file.begin(), file.end());
        frame.width = frameWidth;
        frame.height = frameHeight;
        shape->frames.push_back(std::move(frame));
    }
    return shape;
}

namespace {

// Sixteen-bit fields take the low half of the value given.
void PutU16(std::string& out, uint32_t value)
{
    VelkorTools::PutU16(out, static_cast<uint16_t>(value & 0xFFFF));
}
void PutBigU16(std::string& out, uint32_t value)
{
    VelkorTools::PutBigU16(out, static_cast<uint16_t>(value & 0xFFFF));
}
using VelkorTools::PutBigU32;
using VelkorTools::PutU32;

// Run-length packets over fixed-size elements: runs of equal elements
// become repeat packets, the rest raw packets, at most 128 elements each.
std::string RunLength(const std::string& elements, std::size_t size)
{
    std::string out;
    const std::size_t count = elements.size() / size;
    std::size_t i = 0;
    auto same = [&](std::size_t a, std::size_t b) {
        return elements.compare(a * size, size, elements, b * size, size) == 0;
    };
    // Each turn writes one packet and moves on by the elements it covered. With one-byte elements
    // A B C C, the first turn writes 01 A B as a raw packet and the second writes 81 C as a
    // repeat.
    while (i < count) {
        std::size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run > 1) {
            // The top bit marks a repeat and the other seven hold the count less one, hence the
            // limit of 128. A run of 300 becomes packets of 128, 128 and 44.
            out.push_back(static_cast<char>(0x80 | (run - 1)));
            out.append(elements, i * size, size);
            i += run;
            continue;
        }
        std::size_t raw = 1;
        // A raw packet stops before an element that equals its successor, so the next turn can
        // start a run there. The last element has no successor; the bound test comes first and
        // lets it join.
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
            ++raw;
        out.push_back(static_cast<char>(raw - 1));
        out.append(elements, i * size, raw * size);
        i += raw;
    }
    return out;
}

// Makes the 18-byte TGA header. The ID length is 0, so the colour map or the pixels follow
// directly; the fixed 0 words are the first map entry and the image origin.
std::string TgaHeader(uint32_t imageType, uint32_t mapType, uint32_t mapLength, uint32_t mapBits, uint32_t width,
                      uint32_t height, uint32_t bits, uint32_t descriptor)
{
    std::string out;
    out.push_back(0);
    out.push_back(static_cast<char>(mapType));
    out.push_back(static_cast<char>(imageType));
    PutU16(out, 0);
    PutU16(out, mapLength);
    out.push_back(static_cast<char>(mapBits));
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, width);
    PutU16(out, height);
    out.push_back(static_cast<char>(bits));
    out.push_back(static_cast<char>(descriptor));
    return out;
}

} // namespace

// Throws on an empty picture, a side above 32767 or another depth before it reads a pixel. The
// pointer carries no length, so the caller must supply width x height x 4 bytes. Rows are gathered
// from the last to the first, and bit 5 of the descriptor stays clear to say so.
std::string EncodeTga(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t bits, bool rle)
{
    if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF || (bits != 16 && bits != 24 && bits != 32))
        throw std::invalid_argument("EncodeTga: bad size or depth");
    std::string pixels;
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* line = rgba + static_cast<std::size_t>(height - 1 - row) * width * 4;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = line + x * 4;
            if (bits == 16) {
                // Keeps the top five bits of each colour, red highest, and drops alpha: 255, 128,
                // 0 becomes (31 << 10) | (16 << 5) | 0 = 0x7E00.
                PutU16(pixels, ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3));
            } else {
                pixels.push_back(static_cast<char>(p[2]));
                pixels.push_back(static_cast<char>(p[1]));
                pixels.push_back(static_cast<char>(p[0]));
                if (bits == 32)
                    pixels.push_back(static_cast<char>(p[3]));
            }
        }
    }
    std::string out = TgaHeader(rle ? 10 : 2, 0, 0, 0, width, height, bits, bits == 32 ? 8 : 0);
    out += rle ? RunLength(pixels, bits / 8) : pixels;
    return out;
}

// Descriptor 0x20 declares a top-left origin, so unlike in EncodeTga the rows are copied in the
// order given. Only whole palette triples count: 768 bytes give 256 entries. Each entry is turned
// from R, G, B to B, G, R.
std::string EncodeTgaMapped(const uint8_t* indices, uint32_t width, uint32_t height,
                            const std::vector<uint8_t>& paletteRgb, bool rle)
{
    const uint32_t entries = static_cast<uint32_t>(paletteRgb.size() / 3);
    std::string out = TgaHeader(rle ? 9 : 1, 1, entries, 24, width, height, 8, 0x20);
    for (uint32_t i = 0; i < entries; ++i) {
        out.push_back(static_cast<char>(paletteRgb[i * 3 + 2]));
        out.push_back(static_cast<char>(paletteRgb[i * 3 + 1]));
        out.push_back(static_cast<char>(paletteRgb[i * 3]));
    }
    const std::string pixels(reinterpret_cast<const char*>(indices), static_cast<std::size_t>(width) * height);
    out += rle ? RunLength(pixels, 1) : pixels;
    return out;
}

namespace {

// Makes 128 bytes, the magic and a 124-byte header, for a picture with one mip level. The code is
// padded or cut to four bytes so that the fields after it keep their offsets.
std::string DdsHeader(uint32_t width, uint32_t height, uint32_t formatFlags, const std::string& fourCC,
                      uint32_t bitCount, const uint32_t masks[4])
{
    std::string out = "DDS ";
    PutU32(out, 124);
    PutU32(out, 0x1007); // caps, height, width, pixel format
    PutU32(out, height);
    PutU32(out, width);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 1);
    for (int i = 0; i < 11; ++i)
        PutU32(out, 0);
    PutU32(out, 32);
    PutU32(out, formatFlags);
    std::string code = fourCC;
    code.resize(4, '\0');
    out += code;
    PutU32(out, bitCount);
    for (int i = 0; i < 4; ++i)
        PutU32(out, masks[i]);
    PutU32(out, 0x1000);
    for (int i = 0; i < 4; ++i)
        PutU32(out, 0);
    return out;
}

} // namespace

// Format flag 4 says that the four-character code is valid, so bit count and masks stay 0. The
// blocks are neither compressed nor measured here; the caller supplies what the size needs. DXT1
// takes 8 bytes for 4 x 4 pixels, so 8 x 8 pixels need 32.
std::string EncodeDdsBlocks(const std::string& fourCC, uint32_t width, uint32_t height,
                            const std::vector<uint8_t>& blocks)
{
    const uint32_t none[4] = {0, 0, 0, 0};
    std::string out = DdsHeader(width, height, 4, fourCC, 0, none);
    out.append(reinterpret_cast<const char*>(blocks.data()), blocks.size());
    return out;
}

std::string EncodeDdsArgb(const uint8_t* rgba, uint32_t width, uint32_t height)
{
    const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    std::string out = DdsHeader(width, height, 0x41, "", 32, masks);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        const uint8_t* p = rgba + i * 4;
        // R, G, B, A of 0x11, 0x22, 0x33, 0x44 become 0x44112233, as the masks declare. Alpha is
        // made unsigned first, because a promoted int shifted by 24 could reach the sign bit.
        PutU32(out, (static_cast<uint32_t>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2]);
    }
    return out;
}

// Numbers are big-endian here, unlike in TGA and DDS, and height comes before width. The size
// check at the top also keeps the row reads further down inside the planes.
std::string EncodePsd(uint32_t mode, uint32_t channels, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& planes, bool rle, const std::vector<uint8_t>& palette)
{
    const std::size_t count = static_cast<std::size_t>(width) * height;
    if (planes.size() != count * channels)
        throw std::invalid_argument("EncodePsd: plane bytes do not match the size");
    std::string out = "8BPS";
    PutBigU16(out, 1);
    out.append(6, '\0');
    PutBigU16(out, channels);
    PutBigU32(out, height);
    PutBigU32(out, width);
    PutBigU16(out, 8);
    PutBigU16(out, mode);
    PutBigU32(out, static_cast<uint32_t>(palette.size()));
    out.append(reinterpret_cast<const char*>(palette.data()), palette.size());
    PutBigU32(out, 0); // image resources
    PutBigU32(out, 0); // layers
    PutBigU16(out, rle ? 1 : 0);
    if (!rle) {
        out.append(reinterpret_cast<const char*>(planes.data()), planes.size());
        return out;
    }
    // Rows are packed one by one; the table of their byte counts comes first.
    std::vector<std::string> rows;
    // Rows are gathered plane by plane, so the count table and the data share that order: 3
    // channels of 2 rows give 6 entries, the first plane's two in front.
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t y = 0; y < height; ++y) {
            const std::string row(reinterpret_cast<const char*>(planes.data()) + (c * count + y * width), width);
            std::string packed;
            std::size_t i = 0;
            while (i < row.size()) {
                std::size_t run = 1;
                while (i + run < row.size() && run < 128 && row[i + run] == row[i])
                    ++run;
                // In this packing a head of 257 - n repeats the next byte n times, and a head of 0
                // copies one byte. The row A A A B becomes FE A 00 B. Lone bytes each get their
                // own packet, so a row without repeats doubles in size.
                if (run > 1) {
                    packed.push_back(static_cast<char>(257 - run));
                    packed.push_back(row[i]);
                } else {
                    packed.push_back(0);
                    packed.push_back(row[i]);
                }
                i += run;
            }
            rows.push_back(packed);
        }
    for (const std::string& row : rows)
        PutBigU16(out, static_cast<uint32_t>(row.size()));
    for (const std::string& row : rows)
        out += row;
    return out;
}

} // namespace tools::ember
