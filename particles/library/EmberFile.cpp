/*
 * Loads an .ember file into linked mesh, shape and emitter objects, then makes and releases the
 * textures they draw with and creates emitters by name. Load checks the header and reads meshes,
 * shapes and emitter prototypes in that order, because later records look up earlier ones by id
 * and keep raw pointers to them. Pictures are weighed against the file size before any mesh buffer
 * is made. CreateTextures then turns the kept bytes, or a picture already decoded during the
 * weighing, into device objects. The stored version decides which fields are present, so one read
 * too many or too few shifts everything after it.
 */
#include "particles/library/EmberFile.h"

#include "particles/images/BitmapDecode.h"
#include "particles/images/PictureCost.h"
#include "particles/library/Emitter.h"
#include "particles/library/Library.h"

#include <cstring>

namespace EmberParticles {

using Engine::CArchiveReader;
using EmberGraphics::CEmberGraphicsException;

namespace {

// Smallest byte size of each record kind, to check a count against the bytes
// left before anything is allocated for it.
constexpr int64_t kMinImage = 9;
constexpr int64_t kMinMaterial = 64;
constexpr int64_t kMinObject = 73;
constexpr int64_t kMinReference = 20;
constexpr int64_t kMinShape = 14;
// ReadCurve refuses an empty curve, so the least is a 4-byte count, one 28-byte key and the 4-byte
// smooth flag.
constexpr int64_t kMinCurve = 36;
// Comes to 720 bytes, the size of 20 one-key curves.
constexpr int64_t kMinPrototype = 40 * kMinCurve / 2;
constexpr int64_t kMinLayer = 40 * kMinCurve / 2;

// Refuses a count whose records could not fit in the rest of the stream. The product is taken in
// 64 bits, so even a count of 0xFFFFFFFF cannot wrap round to a small size. This is only a lower
// bound: records of variable length can still run out of bytes later.
void CheckCount(CArchiveReader& in, uint32_t count, int64_t recordSize)
{
    if (static_cast<int64_t>(count) * recordSize > in.Remaining())
        throw CorruptEmberFile{};
}

// Takes four bytes from the stream; a word other than 0 counts as true.
bool ReadBool32(CArchiveReader& in)
{
    return in.ReadU32() != 0;
}

// Reads a key count, the keys and the smooth flag. A count of 0 is an error, so a curve that comes
// from a file has at least one key.
ParamCurve ReadCurve(CArchiveReader& in)
{
    const uint32_t count = in.ReadU32();
    if (count == 0)
        throw CorruptEmberFile{};
    // A key takes 28 bytes: two floats and five extra words.
    CheckCount(in, count, 28);
    ParamCurve curve;
    curve.keys.resize(count);
    for (CurveKey& key : curve.keys) {
        key.time = in.ReadF32();
        key.value = in.ReadF32();
        for (uint32_t& extra : key.extra)
            extra = in.ReadU32();
    }
    curve.smooth = ReadBool32(in);
    return curve;
}

// Unlike a curve, a gradient may have no keys; its Evaluate then gives white. A key takes 20
// bytes, five floats.
ColorGradient ReadGradient(CArchiveReader& in)
{
    const uint32_t count = in.ReadU32();
    CheckCount(in, count, 20);
    ColorGradient gradient;
    gradient.keys.resize(count);
    for (GradientKey& key : gradient.keys) {
        key.time = in.ReadF32();
        key.red = in.ReadF32();
        key.green = in.ReadF32();
        key.blue = in.ReadF32();
        key.alpha = in.ReadF32();
    }
    gradient.repeat = in.ReadU32();
    gradient.randomPick = ReadBool32(in);
    return gradient;
}

// Reads a byte count and then that many bytes. The count must fit the signed 32-bit length that
// ReadBytes takes, and an empty block skips the read, since the data pointer of an empty vector
// may be null.
std::vector<uint8_t> ReadBlock(CArchiveReader& in)
{
    const uint32_t count = in.ReadU32();
    if (count > 0x7FFFFFFF)
        throw CorruptEmberFile{};
    CheckCount(in, count, 1);
    std::vector<uint8_t> bytes(count);
    if (count > 0)
        in.ReadBytes(bytes.data(), static_cast<int32_t>(count));
    return bytes;
}

// Stores only the image id; the caller looks up the image itself, because the lookup needs the
// section's image list.
void ReadMap(CArchiveReader& in, CEmberAse::Map& map)
{
    for (uint32_t& value : map.values)
        value = in.ReadU32();
    map.imageId = in.ReadU32();
}

} // namespace

// Reads records of one file; its version decides the optional fields.
class CEmberFileReader {
public:
    // Keeps references to both arguments, so the reader must not outlive them. The file's version
    // must be set before ReadShape, ReadLayer or ReadPrototype runs, since they choose fields by
    // it.
    CEmberFileReader(CEmberFile& target, CArchiveReader& reader) : file(target), in(reader) {}

    void ReadMeshSection();
    void ReadShape(Shape& shape);
    std::unique_ptr<CEmberParticleEmitterPrototype> ReadPrototype(uint32_t depth, Layer* owner);
    void ReadLayer(Layer& layer, CEmberParticleEmitterPrototype& prototype, uint32_t depth);

    CEmberFile& file;
    CArchiveReader& in;
};

// Reads images, materials, geometry objects and mesh references, in that order. Each kind is
// linked by id to one read before it, and where ids repeat the first match wins. The links are raw
// pointers, which stay valid as the lists grow because every record is allocated on its own and
// the lists hold only the owning pointers.
void CEmberFileReader::ReadMeshSection()
{
    CEmberAse::Section& section = file.meshes;

    uint32_t count = in.ReadU32();
    CheckCount(in, count, kMinImage);
    for (uint32_t i = 0; i < count; ++i) {
        auto image = std::make_unique<CEmberAse::Image>();
        image->id = in.ReadU32();
        image->name = in.ReadString();
        image->bytes = ReadBlock(in);
        section.images.push_back(std::move(image));
    }

    // An id without a match gives null rather than an error, so a map can end up with no image.
    auto findImage = [&](uint32_t id) -> CEmberAse::Image* {
        for (auto& image : section.images)
            if (image->id == id)
                return image.get();
        return nullptr;
    };

    count = in.ReadU32();
    CheckCount(in, count, kMinMaterial);
    for (uint32_t i = 0; i < count; ++i) {
        auto material = std::make_unique<CEmberAse::Material>();
        for (uint32_t& value : material->values)
            value = in.ReadU32();
        material->hasFirstMap = ReadBool32(in);
        if (material->hasFirstMap) {
            ReadMap(in, material->firstMap);
            material->firstMap.image = findImage(material->firstMap.imageId);
        }
        material->hasSecondMap = ReadBool32(in);
        if (material->hasSecondMap) {
            ReadMap(in, material->secondMap);
            material->secondMap.image = findImage(material->secondMap.imageId);
        }
        section.materials.push_back(std::move(material));
    }

    count = in.ReadU32();
    CheckCount(in, count, kMinObject);
    for (uint32_t i = 0; i < count; ++i) {
        // An object record starts with a word that must be 1; another value means the stream is
        // not at an object.
        if (in.ReadU32() != 1)
            throw CorruptEmberFile{};
        auto object = std::make_unique<CEmberAse::CGeomObject>();
        object->id = in.ReadU32();
        object->name = in.ReadString();
        for (float& value : object->transform)
            value = in.ReadF32();
        uint32_t n = in.ReadU32();
        CheckCount(in, n, 12);
        object->vertices.resize(n);
        for (auto& vertex : object->vertices) {
            vertex.x = in.ReadF32();
            vertex.y = in.ReadF32();
            vertex.z = in.ReadF32();
        }
        n = in.ReadU32();
        CheckCount(in, n, 12);
        object->faces.resize(n);
        for (auto& face : object->faces)
            for (uint32_t& index : face.index) {
                index = in.ReadU32();
                // Load later indexes the vertices with these numbers and does no range check of
                // its own, so a bad index has to be stopped here.
                if (index >= object->vertices.size())
                    throw CorruptEmberFile{};
            }
        const uint32_t channels = in.ReadU32();
        if (channels > kMaxMeshChannels)
            throw CorruptEmberFile{};
        // A channel takes at least 8 bytes: its vertex count and its face count.
        CheckCount(in, channels, 8);
        object->channels.resize(channels);
        for (auto& channel : object->channels) {
            n = in.ReadU32();
            CheckCount(in, n, 8);
            channel.vertices.resize(n);
            for (auto& vertex : channel.vertices) {
                vertex.u = in.ReadF32();
                vertex.v = in.ReadF32();
            }
            n = in.ReadU32();
            CheckCount(in, n, 12);
            channel.faces.resize(n);
            for (auto& face : channel.faces)
                for (uint32_t& index : face.index) {
                    index = in.ReadU32();
                    // Texture faces index their own channel's vertices, not the object's, so the
                    // limit differs from the one above.
                    if (index >= channel.vertices.size())
                        throw CorruptEmberFile{};
                }
        }
        // The mesh buffer takes every face's texture coordinates from
        // channel 0.
        if (!object->faces.empty() &&
            (object->channels.empty() || object->channels[0].faces.size() < object->faces.size()))
            throw CorruptEmberFile{};
        object->materialId = in.ReadU32();
        // Id 0 means no material. The first word of a material record serves as its id, and an
        // unknown id is accepted without a link.
        if (object->materialId != 0)
            for (auto& material : section.materials)
                if (material->values[0] == object->materialId) {
                    object->material = material.get();
                    break;
                }
        section.objects.push_back(std::move(object));
    }

    count = in.ReadU32();
    CheckCount(in, count, kMinReference);
    for (uint32_t i = 0; i < count; ++i) {
        auto reference = std::make_unique<CEmberAse::MeshReference>();
        reference->id = in.ReadU32();
        reference->objectId = in.ReadU32();
        for (float& value : reference->scale)
            value = in.ReadF32();
        // A reference whose object is not found stays in the list; Load makes no buffer for it.
        for (auto& object : section.objects)
            if (object->id == reference->objectId) {
                reference->object = object.get();
                break;
            }
        section.references.push_back(std::move(reference));
    }
}

// Reads one shape and, for an external one, opens it at the library's provider. The frame count
// moved between versions: before 0x28000 it is the first field, from then on it follows the flags
// and is present only when bit 0 is clear. An external shape stores a texture name instead of
// frames.
void CEmberFileReader::ReadShape(Shape& shape)
{
    const uint32_t version = file.version;
    uint32_t frameCount = 0;
    if (version < 0x28000)
        frameCount = in.ReadU32();
    shape.name = in.ReadString();
    shape.id = in.ReadU32();
    if (version >= 0x28000) {
        const uint32_t shapeFlags = in.ReadU32();
        if (shapeFlags & 1) {
            shape.external = true;
            shape.textureName = in.ReadString();
        } else {
            frameCount = in.ReadU32();
        }
    }
    // A frame takes at least 12 bytes: the length of its picture block and two floats.
    CheckCount(in, frameCount, 12);
    shape.frames.resize(frameCount);
    for (ShapeFrame& frame : shape.frames) {
        frame.bytes = ReadBlock(in);
        frame.width = in.ReadF32();
        frame.height = in.ReadF32();
    }
    shape.loopCount = in.ReadU32();
    shape.framesPerSecond = in.ReadF32();
    shape.reverse = in.ReadU8() != 0;
    shape.pingPong = in.ReadU8() != 0;
    if (version >= 0x25000)
        shape.randomStartFrame = in.ReadU8() != 0;

    IEmberTextureProvider* provider = file.library != nullptr ? file.library->provider : nullptr;
    // The provider decides how many frames an external shape has. They hold no bytes, only slots
    // that CreateTextures fills later. Without a provider or a handle the frame list stays empty
    // and the shape gets no textures.
    if (shape.external && provider != nullptr) {
        shape.providerHandle = provider->OpenShape(shape.textureName.c_str(), shape.name.c_str());
        if (shape.providerHandle != nullptr)
            shape.frames.resize(shape.providerHandle->GetFrameCount(shape.name.c_str()));
    }
}

// Reads one layer in the exact field order of the file. Shapes and mesh references must already be
// loaded, since they are looked up by id here. Sub-emitters are read recursively through
// ReadPrototype, one level deeper.
void CEmberFileReader::ReadLayer(Layer& layer, CEmberParticleEmitterPrototype& prototype, uint32_t depth)
{
    const uint32_t version = file.version;
    // Must be set before the sub-emitters are read: ReadPrototype takes the parent of a
    // sub-emitter from owner->prototype.
    layer.prototype = &prototype;
    layer.file = &file;
    layer.hasShape = ReadBool32(in);
    if (layer.hasShape) {
        layer.shapeId = in.ReadU32();
        for (auto& shape : file.shapes)
            if (shape->id == layer.shapeId) {
                layer.shape = shape.get();
                break;
            }
    }
    layer.name = in.ReadString();
    layer.additive = ReadBool32(in);
    layer.rotationMode = in.ReadU32();
    layer.rotationOffset = in.ReadF32();
    layer.flipHorizontal = ReadBool32(in);
    layer.flipVertical = ReadBool32(in);
    layer.flags = in.ReadU32();
    layer.color = ReadGradient(in);
    auto& c = layer.curves;
    // The loops over curve indices rely on the enumerators following the order of the file.
    // Reordering them would put curves in the wrong slots without an error.
    for (uint32_t k = life; k <= spinOverLife; ++k)
        c[k] = ReadCurve(in);
    if (version >= 0x26000) {
        c[sizeY] = ReadCurve(in);
        c[sizeYVariation] = ReadCurve(in);
        c[sizeYOverLife] = ReadCurve(in);
    } else {
        // Files older than 0x26000 have a single size, so Y takes copies of the three size curves
        // read just above and the particle keeps equal scaling on both axes.
        c[sizeY] = c[size];
        c[sizeYVariation] = c[sizeVariation];
        c[sizeYOverLife] = c[sizeOverLife];
    }
    for (uint32_t k = weight; k <= visibilityOverLife; ++k)
        c[k] = ReadCurve(in);
    if (version >= 0x27000)
        c[visibilityVariation] = ReadCurve(in);
    else
        c[visibilityVariation] = ParamCurve::Constant(0.0f);
    layer.emitterAttachment = in.ReadF32();
    layer.drawNewestFirst = ReadBool32(in);
    // These curves have to be read even though their names call them unused, because the fields
    // behind them are found only by position.
    for (uint32_t k = unusedLayerCurve1; k <= unusedLayerCurve3; ++k)
        c[k] = ReadCurve(in);
    const uint32_t subCount = in.ReadU32();
    CheckCount(in, subCount, kMinPrototype);
    // The sub-emitter keeps the address of this layer. ReadPrototype allocates each layer
    // separately, so the address holds while more layers are added.
    for (uint32_t i = 0; i < subCount; ++i)
        layer.subEmitters.push_back(ReadPrototype(depth + 1, &layer));
    layer.facingMode = in.ReadI32();
    layer.tiltX = in.ReadF32();
    layer.tiltY = in.ReadF32();
    layer.tiltZ = in.ReadF32();
    for (uint32_t k = elevationMin; k <= spinVariation; ++k)
        c[k] = ReadCurve(in);
    const uint32_t entryCount = in.ReadU32();
    // An entry takes 16 bytes: two words, a float and a flag word.
    CheckCount(in, entryCount, 16);
    layer.meshes.entries.resize(entryCount);
    for (MeshListEntry& entry : layer.meshes.entries) {
        entry.referenceId = in.ReadU32();
        entry.weight = in.ReadU32();
        entry.scale = in.ReadF32();
        entry.randomOrientation = ReadBool32(in);
        for (auto& reference : file.meshes.references)
            if (reference->id == entry.referenceId) {
                entry.reference = reference.get();
                break;
            }
        // The sum covers every entry, also one whose reference id was not found. With weights 1, 3
        // and 4 it ends at 8.
        layer.meshes.weightSum += entry.weight;
    }
    layer.sourceAlpha = ReadBool32(in);
    layer.emitOnceCount = in.ReadI32();
    for (uint32_t k = meshSpin; k <= meshSpinOverLife; ++k)
        c[k] = ReadCurve(in);
    layer.pivotX = in.ReadF32();
    layer.pivotY = in.ReadF32();
}

// Reads one emitter prototype with its layers and, through them, its sub-emitters. Top-level
// prototypes come in with depth 0 and no owner; a sub-emitter gets its layer as owner and that
// layer's prototype as parent.
std::unique_ptr<CEmberParticleEmitterPrototype> CEmberFileReader::ReadPrototype(uint32_t depth, Layer* owner)
{
    // ReadPrototype and ReadLayer call each other, so this limit keeps a deeply nested file from
    // using up the stack.
    if (depth > kMaxSubEmitterDepth)
        throw CorruptEmberFile{};
    const uint32_t version = file.version;
    auto prototype = std::make_unique<CEmberParticleEmitterPrototype>();
    prototype->ownerLayer = owner;
    prototype->parent = owner != nullptr ? owner->prototype : nullptr;
    prototype->file = &file;
    prototype->library = file.library;
    auto& c = prototype->curves;
    for (uint32_t k = lifeScale; k <= shapeWidth; ++k)
        c[k] = ReadCurve(in);
    if (version >= 0x25000) {
        c[shapeHeight] = ReadCurve(in);
    } else {
        // Before 0x25000 there is one curve for both dimensions, and its key values are doubled.
        // The doubling must come before the copy: a key of 10 becomes 20 in both width and height.
        for (CurveKey& key : c[shapeWidth].keys)
            key.value *= 2.0f;
        c[shapeHeight] = c[shapeWidth];
    }
    c[colorBlend] = ReadCurve(in);
    c[forceInfluenceScale] = ReadCurve(in);
    // Only X and Y are stored in the file; forceZ keeps its initial value until SetForce changes
    // it.
    prototype->forceX = in.ReadF32();
    prototype->forceY = in.ReadF32();
    c[unusedEmitterCurve] = ReadCurve(in);
    const uint32_t layerCount = in.ReadU32();
    CheckCount(in, layerCount, kMinLayer);
    for (uint32_t i = 0; i < layerCount; ++i) {
        auto layer = std::make_unique<Layer>();
        Layer* raw = layer.get();
        // The list takes ownership first, and the raw pointer stays good because moving the owner
        // does not move the layer.
        prototype->layers.push_back(std::move(layer));
        ReadLayer(*raw, *prototype, depth);
    }
    prototype->name = in.ReadString();
    for (float& value : prototype->color)
        value = in.ReadF32();
    prototype->uniformDistribution = ReadBool32(in);
    prototype->pointsAcross = in.ReadU32();
    // Older files store one point count, which then serves both directions.
    prototype->pointsAlong = version >= 0x25000 ? in.ReadU32() : prototype->pointsAcross;
    prototype->reverseDirection = ReadBool32(in);
    prototype->alternateDirection = ReadBool32(in);
    prototype->shapeKind = in.ReadU32();
    prototype->flags = in.ReadU32();
    c[orbitSpeedScale] = ReadCurve(in);
    c[attractionScale] = ReadCurve(in);
    c[meshSpinScale] = ReadCurve(in);
    prototype->subEmitterTrigger = in.ReadU32();
    prototype->reportedValue = in.ReadF32();
    return prototype;
}

// Climbs the parent links to the top-level prototype and asks only that one, so a sub-emitter
// always gives the same answer as the emitter it belongs to.
bool CEmberParticleEmitterPrototype::Is3D()
{
    const CEmberParticleEmitterPrototype* top = this;
    while (top->parent != nullptr)
        top = top->parent;
    return top->ThreeD();
}

void CEmberParticleEmitterPrototype::SetForce(float x, float y, float z)
{
    forceX = x;
    forceY = y;
    forceZ = z;
}

void CEmberParticleEmitterPrototype::GetForce(float& x, float& y, float& z)
{
    x = forceX;
    y = forceY;
    z = forceZ;
}

void CEmberParticleEmitterPrototype::SetColor(float r, float g, float b, float a)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void CEmberParticleEmitterPrototype::GetColor(float& r, float& g, float& b, float& a)
{
    r = color[0];
    g = color[1];
    b = color[2];
    a = color[3];
}

// Looks at this prototype's own layers; those of its sub-emitters are not searched.
bool CEmberParticleEmitterPrototype::HasLoopingLayer()
{
    for (auto& layer : layers)
        if (layer->Immortal())
            return true;
    return false;
}

namespace {

// Searches the layers and, depth first, their sub-emitters, stopping at the first match. Shapes
// are compared by address, which works because layers point straight at the file's Shape objects.
bool PrototypeUsesShape(const CEmberParticleEmitterPrototype& prototype, const Shape* shape)
{
    for (auto& layer : prototype.layers) {
        if (layer->shape == shape)
            return true;
        for (auto& sub : layer->subEmitters)
            if (PrototypeUsesShape(*sub, shape))
                return true;
    }
    return false;
}

} // namespace

// Walks all prototypes, so the answer means something only after Load has read them; asked
// earlier, every shape would look unused.
bool CEmberFile::ShapeUsed(const Shape* shape) const
{
    for (auto& prototype : prototypes)
        if (PrototypeUsesShape(*prototype, shape))
            return true;
    return false;
}

// Refuses a file whose pictures would take more time or memory to decode than its size allows. A
// first pass charges every picture its worst case from the headers. Only if the time does not fit
// are the countable pictures examined one by one, and what they decode to is kept for LoadBitmap.
// It must run after the frames of unused shapes are dropped, or those would be charged too.
void CEmberFile::CheckPictureCost(int64_t fileBytes)
{
    // Only pictures the library decodes itself are counted: encoded ones
    // go to the device as they are.
    if (library == nullptr || (library->flags & EmberHandEncodedImages) != 0)
        return;
    const uint64_t bytes = fileBytes > 0 ? uint64_t(fileBytes) : 0;
    const double secondsAllowed = CBitmapIO::PictureSecondsAllowed(bytes);
    const uint64_t memoryAllowed = CBitmapIO::PictureMemoryAllowed(bytes);
    // Points into the frames and mesh images, so those lists must not change size while the
    // weighing runs.
    struct Weighed {
        const std::vector<uint8_t>* bytes;
        std::shared_ptr<CBitmapIO::DecodedImage>* decoded;
        CBitmapIO::PictureCost cost;
    };
    std::vector<Weighed> weighed;
    CBitmapIO::PicturesCost worst;
    // What CreateTextures decodes: every frame of the shapes kept, and every
    // mesh image, each weighed first from its headers alone.
    auto add = [&](const std::vector<uint8_t>& picture, std::shared_ptr<CBitmapIO::DecodedImage>& decoded) {
        decoded.reset();
        CBitmapIO::PictureCost cost = CBitmapIO::EstimatePictureCost(picture.data(), picture.size());
        // A picture the estimate does not mark as decoded is left out of both totals.
        if (!cost.decoded)
            return;
        worst.Add(cost, cost.worstSeconds);
        weighed.push_back({&picture, &decoded, std::move(cost)});
    };
    for (const auto& shape : shapes)
        if (!shape->external)
            for (ShapeFrame& frame : shape->frames)
                add(frame.bytes, frame.decoded);
    for (const auto& image : meshes.images)
        add(image->bytes, image->decoded);
    auto refuse = [&](double seconds) {
        throw CEmberException(Engine::Format(
            "The pictures of a %llu-byte .ember file cost more than its size allows: %u pictures estimated at %.2f s "
            "and %llu MB, %.2f s and %llu MB allowed",
            static_cast<unsigned long long>(bytes), worst.pictures, seconds,
            static_cast<unsigned long long>(worst.Memory() >> 20), secondsAllowed,
            static_cast<unsigned long long>(memoryAllowed >> 20)));
    };
    // Memory does not depend on how a picture's time is weighed.
    if (worst.Memory() > memoryAllowed)
        refuse(worst.seconds);
    // The usual way out: nothing has been decoded yet, and CreateTextures decodes each picture
    // when it needs it.
    if (worst.seconds <= secondsAllowed)
        return;
    // The worst cases do not fit: every arithmetic-coded JPEG is counted.
    // Each is charged what its own count gives, whatever the room and the
    // order, so that a file that loads keeps loading with more room and in
    // any order. A count may spend what the allowance leaves once every
    // other picture is charged the least it can be (the counts not yet run
    // at their least); one that passes that cannot load in any order.
    double least = 0;
    // With 10 s allowed, take A at least 2 s, B at least 3 s and a fixed C of 1 s, so the sum
    // starts at 6. A may spend 10 - 4 = 6; counted at 5, it lifts the sum to 9. B may then spend
    // 10 - 6 = 4; counted at 3.5, it ends at 9.5 and the file loads.
    for (const Weighed& w : weighed)
        least += w.cost.countable ? w.cost.leastCountedSeconds : w.cost.worstSeconds;
    for (Weighed& w : weighed) {
        // Once even the least total is too high, further counting cannot help; the check after the
        // loop then refuses the file.
        if (least > secondsAllowed)
            break;
        if (!w.cost.countable)
            continue;
        const double others = least - w.cost.leastCountedSeconds;
        CBitmapIO::PictureCost counted = CBitmapIO::EstimatePictureCost(
            w.bytes->data(), w.bytes->size(), secondsAllowed - others, memoryAllowed);
        *w.decoded = std::move(counted.picture);
        // Replaces this picture's least charge with its counted one, so the sum remains a lower
        // bound for the pictures still to come.
        least = others + counted.seconds;
    }
    if (least > secondsAllowed)
        refuse(least);
}

// Reads the whole file from the stream's current position. Any failure throws and leaves what was
// read so far in the lists, where the destructor finds it.
void CEmberFile::Load(Engine::CAbstractFile& stream)
{
    // Measured before the first read, so it covers the header too; bytes in front of the starting
    // position do not count towards the picture allowance.
    const int64_t fileBytes = static_cast<int64_t>(stream.GetSize()) - stream.Tell();
    CArchiveReader in(stream);
    if (in.ReadU32() != kEmberMagic)
        throw CEmberException("Invalid .ember file ID");
    version = in.ReadU32();
    if (version < kEmberOldestVersion)
        throw CEmberException("File was saved using old Ember editor. Please, update this .ember file.");
    if (version > kEmberNewestVersion)
        throw CEmberException("File was saved using new Ember editor. Please, make sure your are using SDK from "
                              "the same distribution.");
    CEmberFileReader reader(*this, in);
    reader.ReadMeshSection();

    uint32_t count = in.ReadU32();
    CheckCount(in, count, kMinShape);
    for (uint32_t i = 0; i < count; ++i) {
        auto shape = std::make_unique<Shape>();
        Shape* raw = shape.get();
        // The shape joins the list before it is read. If reading throws after the provider has
        // opened a handle, the destructor can still reach and close it.
        shapes.push_back(std::move(shape));
        reader.ReadShape(*raw);
    }

    count = in.ReadU32();
    CheckCount(in, count, kMinPrototype);
    for (uint32_t i = 0; i < count; ++i)
        prototypes.push_back(reader.ReadPrototype(0, nullptr));

    const uint32_t libraryFlags = library != nullptr ? library->flags : 0;
    // Only the frames go. The Shape itself stays, since its provider handle still has to be
    // closed. Clearing before CheckPictureCost keeps unused pictures out of the cost.
    if ((libraryFlags & EmberKeepUnusedShapes) == 0)
        for (auto& shape : shapes)
            if (!ShapeUsed(shape.get()))
                shape->frames.clear();
    CheckPictureCost(fileBytes);

    // Mesh buffers of every referenced object, made once per object.
    for (auto& reference : meshes.references) {
        CEmberAse::CGeomObject* object = reference->object;
        // Several references may share one object; the buffer made for the first makes the others
        // skip it.
        if (object == nullptr || object->vertexBuffer || object->faces.empty())
            continue;
        EmberGraphics::IDevice* device = library != nullptr ? library->device : nullptr;
        if (device == nullptr)
            throw CEmberGraphicsException("Unable to create mesh vertex buffer", -1);
        // The buffer has no index list: each face writes its own three corners. Two faces give 6
        // vertices of 24 bytes, 144 bytes in all.
        const uint32_t vertexCount = static_cast<uint32_t>(object->faces.size()) * 3;
        std::vector<uint8_t> bytes(static_cast<std::size_t>(vertexCount) * 24);
        uint8_t* out = bytes.data();
        // Channel 0 exists and has a face for each object face, because ReadMeshSection refuses an
        // object with faces where this does not hold.
        const CEmberAse::Channel& channel = object->channels[0];
        for (std::size_t f = 0; f < object->faces.size(); ++f)
            for (int corner = 0; corner < 3; ++corner) {
                const CEmberAse::Vertex3& v = object->vertices[object->faces[f].index[corner]];
                const CEmberAse::TexVertex& t = channel.vertices[channel.faces[f].index[corner]];
                const float position[3] = {v.x, v.y, v.z};
                const uint32_t white = 0xFFFFFFFF;
                // Vertex layout: position at 0, a white colour at 12, u at 16 and v at 20. The
                // offsets must agree with the stride of 24 given to the device.
                std::memcpy(out, position, 12);
                std::memcpy(out + 12, &white, 4);
                std::memcpy(out + 16, &t.u, 4);
                std::memcpy(out + 20, &t.v, 4);
                out += 24;
            }
        EmberGraphics::IVertexBuffer2* buffer = nullptr;
        int32_t code = device->CreateVertexBuffer2(&buffer, vertexCount, 24, 0x10009, 0);
        // A success code without a buffer is treated as a failure too and reported as -1.
        if (code < 0 || buffer == nullptr)
            throw CEmberGraphicsException("Unable to create mesh vertex buffer", code < 0 ? code : -1);
        // The object takes the buffer before the copy, so a failing copy does not lose it.
        object->vertexBuffer.reset(buffer);
        code = buffer->CopyData(bytes.data(), 0, static_cast<uint32_t>(bytes.size()), true);
        if (code < 0)
            throw CEmberGraphicsException("Can't copy buffer data to mesh vertex buffer", code);
    }

    // The trailer is the last part of the stream, so it can be read only after the prototypes.
    for (uint32_t& word : trailer)
        word = in.ReadU32();
}

// Frames drop their textures before the shapes are closed, because textures of external shapes
// belong to the provider. The frames' own destructors would run only after this body, too late for
// that order.
CEmberFile::~CEmberFile()
{
    DestroyTextures();
    IEmberTextureProvider* provider = library != nullptr ? library->provider : nullptr;
    for (auto& shape : shapes)
        if (shape->providerHandle != nullptr && provider != nullptr)
            provider->CloseShape(shape->providerHandle);
    // Decoded mesh pixels are arrays that this file has to free. CreateTextures sets the pointer
    // to null for bitmaps that use the file's own bytes, and delete[] on null does nothing.
    for (auto& image : meshes.images)
        if (image->bitmap) {
            delete[] image->bitmap->pixels;
            image->bitmap->pixels = nullptr;
        }
}

namespace {

// Turns image bytes into a device bitmap; 0 or a negative device code. A
// picture decoded while its cost was weighed (`decoded`) is taken as it is,
// not decoded again.
int32_t LoadBitmap(CEmberParticleLibrary& library, EmberGraphics::CBitmap** bitmap, std::vector<uint8_t>& bytes,
                   std::shared_ptr<CBitmapIO::DecodedImage>& decoded)
{
    EmberGraphics::IDevice* device = library.device;
    if (device == nullptr)
        return -1;
    // The encoded bytes are passed on as they are, with their size in the place of the width and a
    // height of 0. The resulting bitmap may point into them, so callers compare its pixels with
    // the byte vector before freeing.
    if (library.flags & EmberHandEncodedImages)
        return device->CreateBitmap(bitmap, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 1);
    CBitmapIO::DecodedImage image;
    if (decoded) {
        // The kept picture is used up here; a later call for the same bytes decodes them again.
        // One without pixels fails just like a decode that fails.
        image = std::move(*decoded);
        decoded.reset();
        if (!image.pixels)
            throw CEmberGraphicsException("Unable to load bitmap", -1);
    } else {
        Engine::CMemoryFile memory(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        CBitmapFile stream(memory);
        if (!CBitmapIO::DecodeBitmap(stream, 255, false, 0, image))
            throw CEmberGraphicsException("Unable to load bitmap", -1);
    }
    // From here the pixels are a raw array. When the device accepts them, the caller has to free
    // them along with the bitmap; when it fails, they are freed below.
    uint8_t* pixels = image.Release();
    const int32_t code = device->CreateBitmap(bitmap, pixels, image.width, image.height, 0);
    if (code < 0) {
        delete[] pixels;
        *bitmap = nullptr;
    }
    return code;
}

} // namespace

// Makes the missing textures of all shapes in use, then the bitmaps of the mesh images. Frames and
// images that already have theirs are skipped, so the call can be repeated, for instance after
// DestroyTextures. It throws at the first failure and keeps what was made before.
void CEmberFile::CreateTextures()
{
    const uint32_t libraryFlags = library != nullptr ? library->flags : 0;
    EmberGraphics::IDevice* device = library != nullptr ? library->device : nullptr;
    for (auto& shape : shapes) {
        if (shape->frames.empty())
            continue;
        if ((libraryFlags & EmberKeepUnusedShapes) == 0 && !ShapeUsed(shape.get()))
            continue;
        for (uint32_t i = 0; i < shape->frames.size(); ++i) {
            ShapeFrame& frame = shape->frames[i];
            if (frame.texture != nullptr)
                continue;
            if (shape->external) {
                // Without a handle no frame of this shape can be had, so the rest are skipped as
                // well.
                if (shape->providerHandle == nullptr)
                    break;
                uint32_t w = 0, h = 0;
                // The provider keeps its textures: the frame only lends them.
                frame.ownsTexture = false;
                frame.texture = shape->providerHandle->GetFrame(shape->name.c_str(), i, w, h, frame.uStart,
                                                                frame.vStart, frame.uEnd, frame.vEnd);
                // Scales the longer side to 64 and keeps the proportions: 128 x 32 gives 64 x 16,
                // and 32 x 128 gives 16 x 64. A provider that reports 0 x 0 gets 64 x 64.
                if (h < w) {
                    frame.width = 64.0f;
                    frame.height = w != 0 ? 64.0f * static_cast<float>(h) / static_cast<float>(w) : 64.0f;
                } else {
                    frame.width = h != 0 ? 64.0f * static_cast<float>(w) / static_cast<float>(h) : 64.0f;
                    frame.height = 64.0f;
                }
                continue;
            }
            EmberGraphics::CBitmap* bitmap = nullptr;
            int32_t code = library != nullptr ? LoadBitmap(*library, &bitmap, frame.bytes, frame.decoded) : -1;
            if (code >= 0 && device != nullptr) {
                code = device->CreateTexture(&frame.texture, bitmap, 0);
                // The bitmap is only a step towards the texture and is freed even when
                // CreateTexture failed. Its pixels are freed only if they are not the frame's own
                // bytes, which the vector owns.
                if (bitmap != nullptr) {
                    if (bitmap->pixels != frame.bytes.data())
                        delete[] bitmap->pixels;
                    delete bitmap;
                }
            }
            if (code < 0)
                throw CEmberGraphicsException("Can't create shape texture", code);
        }
    }
    // Mesh images stay bitmaps and are kept until the file is destroyed; DestroyTextures does not
    // touch them.
    for (auto& image : meshes.images) {
        if (image->bitmap)
            continue;
        EmberGraphics::CBitmap* bitmap = nullptr;
        const int32_t code = library != nullptr ? LoadBitmap(*library, &bitmap, image->bytes, image->decoded) : -1;
        if (code < 0)
            throw CEmberGraphicsException("Can't create mesh bitmap", code);
        // Pixels decoded for this image stay with the bitmap, and the destructor of the file frees
        // them.
        if (bitmap != nullptr && bitmap->encoded == 0 && bitmap->pixels != image->bytes.data()) {
            image->bitmap.reset(bitmap);
        } else {
            // The device holds the file's own bytes: nothing of ours to free.
            if (bitmap != nullptr)
                bitmap->pixels = nullptr;
            image->bitmap.reset(bitmap);
        }
    }
}

// Frames keep their encoded bytes, so CreateTextures can build the textures again.
void CEmberFile::DestroyTextures()
{
    for (auto& shape : shapes)
        for (ShapeFrame& frame : shape->frames)
            frame.ReleaseTexture();
}

// Finds a top-level prototype by its exact, case-sensitive name; sub-emitters are not searched.
// Comparing lengths first rules out a match on a mere prefix. Of two equal names the first wins,
// and no match gives null. The name must not be null, and the result still belongs to the file.
IEmberParticleEmitterPrototype* CEmberFile::FindEmitter(const char* name)
{
    const std::size_t length = std::strlen(name);
    for (auto& prototype : prototypes)
        if (prototype->name.size() == length && std::memcmp(prototype->name.data(), name, length) == 0)
            return prototype.get();
    return nullptr;
}

// Throws for an unknown name where FindEmitter returns null. The cast down is valid because
// FindEmitter returns only entries of the prototypes list. The new emitter is handed out as a raw
// pointer that this method does not store.
IEmberParticleEmitter* CEmberFile::CreateEmitter(const char* name)
{
    auto* prototype = static_cast<CEmberParticleEmitterPrototype*>(FindEmitter(name));
    if (prototype == nullptr)
        throw CEmberException(Engine::Format("Unable to find Ember emitter '%s'", name));
    return new CEmberParticleEmitter(*prototype, nullptr);
}

// Reaches every texture present, including those lent by the provider; mesh bitmaps are not
// touched.
void CEmberFile::NotifyTextures()
{
    for (auto& shape : shapes)
        for (ShapeFrame& frame : shape->frames)
            if (frame.texture != nullptr)
                frame.texture->Restore();
}

// Neither total is set to zero here, so the caller chooses the starting values. Textures lent by
// the provider are included.
void CEmberFile::GetTextureStats(uint32_t& used, uint32_t& reserved)
{
    for (auto& shape : shapes)
        for (ShapeFrame& frame : shape->frames)
            if (frame.texture != nullptr)
                frame.texture->AddStats(used, reserved);
}

// Uses nothing of this file: the list goes to the emitter class as it is.
int32_t CEmberFile::RenderEmitters(const std::vector<IEmberParticleEmitter*>& emitters)
{
    return CEmberParticleEmitter::RenderList(emitters);
}

ShapeFrame::~ShapeFrame()
{
    ReleaseTexture();
}

// Deletes the texture only if the frame owns it. Ownership then returns to true, because
// CreateTextures clears the flag for lent textures but never sets it for those it makes itself.
void ShapeFrame::ReleaseTexture()
{
    if (ownsTexture)
        delete texture;
    texture = nullptr;
    ownsTexture = true;
}

// Takes over the texture and empties the source, so that only one of the two frames deletes it.
// Being noexcept lets std::vector move frames instead of copying them when it grows.
ShapeFrame::ShapeFrame(ShapeFrame&& other) noexcept
    : texture(other.texture), ownsTexture(other.ownsTexture), bytes(std::move(other.bytes)),
      decoded(std::move(other.decoded)), width(other.width),
      height(other.height), uStart(other.uStart), vStart(other.vStart), uEnd(other.uEnd), vEnd(other.vEnd)
{
    other.texture = nullptr;
    other.ownsTexture = true;
}

ShapeFrame& ShapeFrame::operator=(ShapeFrame&& other) noexcept
{
    // Without this test, moving a frame onto itself would release the very texture it is meant to
    // keep.
    if (this != &other) {
        // The old texture has to go before the pointer is overwritten, while ownsTexture still
        // describes it.
        ReleaseTexture();
        texture = other.texture;
        ownsTexture = other.ownsTexture;
        other.texture = nullptr;
        other.ownsTexture = true;
        bytes = std::move(other.bytes);
        decoded = std::move(other.decoded);
        width = other.width;
        height = other.height;
        uStart = other.uStart;
        vStart = other.vStart;
        uEnd = other.uEnd;
        vEnd = other.vEnd;
    }
    return *this;
}

} // namespace EmberParticles
