// Reading effect files: every section, the version rules and upgrades, and
// the rejection of damaged files.
#include "EmberTestSupport.h"
#include "Jp2Writer.h"

#include "particles/images/PictureCost.h"
#include "tools/ember/SampleEffects.h"

#include <gtest/gtest.h>

#include <new>

using namespace EmberParticles;
using namespace tools::ember;
using particletest::LibraryFixture;

namespace {

// A document with every kind of record: mesh images, materials with maps,
// a geometry object, mesh references, shapes, and a prototype whose layer
// carries a sub-emitter and a mesh list.
EmberDocument FullDocument(uint32_t version = kEmberNewestVersion)
{
    EmberDocument d;
    // The version steers the values below as well as the layout written. A field that a version's
    // reader would fill in by its own rule is given what that rule yields, so that a document of
    // 0x25000 or later can be loaded and written back byte for byte.
    d.version = version;
    auto image = std::make_unique<CEmberAse::Image>();
    image->id = 5;
    image->name = "skin";
    const std::string png = GlowImage(8);
    image->bytes.assign(png.begin(), png.end());
    d.meshes.images.push_back(std::move(image));
    auto material = std::make_unique<CEmberAse::Material>();
    // The values run from 40 to 53. The first of them, 40, is what the geometry object's
    // materialId names below, and the link to this material is expected after loading.
    for (uint32_t i = 0; i < 14; ++i)
        material->values[i] = 40 + i;
    material->hasFirstMap = true;
    material->firstMap.values = {1, 2, 3, 4, 5};
    material->firstMap.imageId = 5;
    material->hasSecondMap = true;
    // No image has the id 99, so this map must load with a null image instead of failing the file;
    // the first map's id, 5, is the image above.
    material->secondMap.imageId = 99;
    d.meshes.materials.push_back(std::move(material));
    auto object = std::make_unique<CEmberAse::CGeomObject>();
    object->id = 9;
    object->name = "shard";
    for (int i = 0; i < 12; ++i)
        object->transform[i] = static_cast<float>(i);
    // Four vertices make 0 to 3 the valid indices, and the second face uses the highest.
    // InvalidRecordsAreCorrupted writes a 4 there to step just past the end.
    object->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    object->faces = {{{0, 1, 2}}, {{0, 2, 3}}};
    // The channel has its own vertices and one face for each of the object's two faces. With three
    // vertices its highest valid index is 2, one below the object's, so the two ranges are told
    // apart by the tests that damage them.
    CEmberAse::Channel channel;
    channel.vertices = {{0, 0}, {1, 0}, {0, 1}};
    channel.faces = {{{0, 1, 2}}, {{0, 2, 1}}};
    object->channels.push_back(channel);
    object->materialId = 40;
    d.meshes.objects.push_back(std::move(object));
    auto reference = std::make_unique<CEmberAse::MeshReference>();
    reference->id = 77;
    reference->objectId = 9;
    reference->scale[0] = 2.0f;
    d.meshes.references.push_back(std::move(reference));

    // Shape 1 has two frames and is named by the layer's shapeId; shape 2 has one frame and no
    // layer names it. The texture counts of 2 and 3 in ShapesNoLayerUsesLoseTheirFrames come from
    // these frames.
    d.shapes.push_back(MakeShape(1, "used", {GlowImage(4), GlowImage(4, true)}, 8.0f, 6.0f, 12.0f));
    d.shapes.back()->loopCount = 3;
    d.shapes.back()->pingPong = true;
    d.shapes.back()->randomStartFrame = version >= 0x25000;
    d.shapes.push_back(MakeShape(2, "unused", {GlowImage(4)}, 1.0f, 1.0f, 0.0f));

    auto sub = MakePrototype("child");
    sub->subEmitterTrigger = 1;
    sub->layers.push_back(MakeLayer("child layer"));
    auto prototype = MakePrototype("main");
    prototype->color[0] = 0.25f;
    prototype->forceX = 3.0f;
    prototype->forceY = -4.0f;
    prototype->uniformDistribution = true;
    prototype->pointsAcross = 3;
    // Below 0x25000 the loaded value equals pointsAcross, so the document for such a version says
    // 3 here and not 2.
    prototype->pointsAlong = version >= 0x25000 ? 2 : 3;
    prototype->shapeKind = ShapeRectangle;
    prototype->flags = 3;
    prototype->reportedValue = 12.5f;
    prototype->curves[shapeWidth] = Curve2(0.0f, 10.0f, 50.0f, 30.0f, true);
    // The key's extra words are set to something other than zero, so that a reader or writer
    // dropping them would show when the bytes are compared.
    prototype->curves[shapeWidth].keys[1].extra[2] = 0xABCD;
    if (version >= 0x25000)
        prototype->curves[shapeHeight] = ParamCurve::Constant(7.0f);
    else
        prototype->curves[shapeHeight] = prototype->curves[shapeWidth];
    auto layer = MakeLayer("layer");
    layer->hasShape = true;
    layer->shapeId = 1;
    layer->additive = true;
    layer->rotationMode = 2;
    layer->rotationOffset = 45.0f;
    layer->flipHorizontal = true;
    layer->flags = LayerSeparateHeight | LayerRandomOrbitDirection;
    layer->color.keys.push_back(GradientKey{1.0f, 0.0f, 0.5f, 1.0f, 0.5f});
    layer->color.repeat = 2;
    layer->color.randomPick = true;
    layer->curves[size] = Curve2(0.0f, 1.0f, 100.0f, 2.0f);
    layer->curves[sizeY] = ParamCurve::Constant(version >= 0x26000 ? 3.0f : 1.0f);
    // Below 0x26000 the height curves are loaded as copies of the size curves, so all three are
    // made equal to them here. This replaces the constant set just above.
    if (version < 0x26000) {
        layer->curves[sizeY] = layer->curves[size];
        layer->curves[sizeYVariation] = layer->curves[sizeVariation];
        layer->curves[sizeYOverLife] = layer->curves[sizeOverLife];
    }
    layer->curves[visibilityVariation] = ParamCurve::Constant(version >= 0x27000 ? 0.25f : 0.0f);
    layer->emitterAttachment = 0.5f;
    layer->drawNewestFirst = true;
    layer->facingMode = 2;
    layer->tiltZ = 0.5f;
    // The weights 3 and 1 add up to the weightSum of 4 checked after loading. The second entry
    // names 1234, which no mesh reference has: its link stays null, yet its weight still counts.
    layer->meshes.entries.push_back(MeshListEntry{77, 3, 1.5f, true, nullptr});
    layer->meshes.entries.push_back(MeshListEntry{1234, 1, 1.0f, false, nullptr});
    layer->sourceAlpha = true;
    layer->emitOnceCount = 4;
    layer->pivotX = 0.25f;
    layer->pivotY = -0.5f;
    // The sub-emitter is moved in, so sub is null from here on. The same holds for the layer and
    // the prototype below, which is why each is filled before it is handed to its owner.
    layer->subEmitters.push_back(std::move(sub));
    prototype->layers.push_back(std::move(layer));
    d.prototypes.push_back(std::move(prototype));
    d.prototypes.push_back(MakePrototype("Second"));
    // The trailer gets 0, 3, 6 and so on up to 36, no two alike, so that swapped or shifted values
    // would change the rewritten bytes.
    for (uint32_t i = 0; i < 13; ++i)
        d.trailer[i] = i * 3;
    return d;
}

// The loaded records, written back as a document of the same version.
std::string Rewrite(CEmberFile& file, uint32_t version)
{
    // The records are held by unique_ptr and cannot be copied, so they are lent to the document by
    // moving them and moved back after writing. Their addresses do not change, so links between
    // records, and references a caller holds to single records, stay good. The trailer is plain
    // data and is copied.
    EmberDocument again;
    again.version = version;
    again.meshes = std::move(file.meshes);
    again.shapes = std::move(file.shapes);
    again.prototypes = std::move(file.prototypes);
    again.trailer = file.trailer;
    const std::string bytes = WriteEmber(again);
    file.meshes = std::move(again.meshes);
    file.shapes = std::move(again.shapes);
    file.prototypes = std::move(again.prototypes);
    return bytes;
}

TEST(EmberFile, EverySectionReadsBackEqual)
{
    // 0x24000 is left out because its upgrade changes what is loaded: a width of 10 comes back as
    // 20, and the rewritten bytes would differ.
    for (uint32_t version : {0x28000u, 0x27000u, 0x26000u, 0x25000u}) {
        SCOPED_TRACE(version);
        // Without this flag the unused shape would lose its frame on loading and the rewritten
        // file would be shorter than the original.
        LibraryFixture fixture(EmberKeepUnusedShapes);
        const std::string bytes = WriteEmber(FullDocument(version));
        CEmberFile& file = fixture.Load(bytes);
        // Comparing whole files covers every field the writer stores, without naming them one by
        // one. The checks that follow are for what the bytes cannot show: pointers, sums and the
        // vertex buffer.
        EXPECT_EQ(Rewrite(file, version), bytes);

        // Links resolved while reading.
        const auto& material = *file.meshes.materials[0];
        EXPECT_EQ(material.firstMap.image, file.meshes.images[0].get());
        EXPECT_EQ(material.secondMap.image, nullptr);
        EXPECT_EQ(file.meshes.objects[0]->material, &material);
        EXPECT_EQ(file.meshes.references[0]->object, file.meshes.objects[0].get());
        const Layer& layer = *file.prototypes[0]->layers[0];
        EXPECT_EQ(layer.shape, file.shapes[0].get());
        EXPECT_EQ(layer.meshes.entries[0].reference, file.meshes.references[0].get());
        EXPECT_EQ(layer.meshes.entries[1].reference, nullptr);
        EXPECT_EQ(layer.meshes.weightSum, 4u);
        auto& sub = *layer.subEmitters[0];
        EXPECT_EQ(sub.ownerLayer, &layer);
        EXPECT_EQ(sub.parent, file.prototypes[0].get());
        EXPECT_TRUE(sub.Is3D()); // the top-level prototype's flag
        EXPECT_STREQ(file.GetEmitter(1)->GetName(), "Second");
        EXPECT_EQ(file.GetEmitterCount(), 2u);

        // The mesh buffer: three 24-byte vertices a face, white.
        ASSERT_TRUE(file.meshes.objects[0]->vertexBuffer);
        auto* buffer =
            static_cast<testsupport::RecordingEmberDevice::Buffer*>(file.meshes.objects[0]->vertexBuffer.get());
        // Two faces of three corners give 6 vertices, none shared between faces. The 24 bytes are
        // 12 of position, 4 of colour and 8 of texture coordinates, which gives the offsets 0, 12
        // and 16 used below.
        EXPECT_EQ(buffer->vertexCount, 6u);
        EXPECT_EQ(buffer->vertexSize, 24u);
        float secondVertex[3];
        uint32_t color;
        float uv[2];
        // The second vertex starts at byte 24. It is the first face's corner 1, so its position is
        // object vertex 1, (1, 0, 0), and its texture coordinates are channel vertex 1, (1, 0).
        // The values are copied out with memcpy because the byte buffer holds no floats to point
        // at.
        std::memcpy(secondVertex, buffer->bytes.data() + 24, 12);
        std::memcpy(&color, buffer->bytes.data() + 24 + 12, 4);
        std::memcpy(uv, buffer->bytes.data() + 24 + 16, 8);
        EXPECT_EQ(secondVertex[0], 1.0f);
        EXPECT_EQ(color, 0xFFFFFFFFu);
        EXPECT_EQ(uv[0], 1.0f);
    }
}

TEST(EmberFile, VersionBounds)
{
    struct Case {
        uint32_t version;
        const char* message;
    };
    // Both ends of the accepted range are inclusive: 0x24000 and 0x28000 load, which the empty
    // message stands for, and the version one step outside either end is refused.
    const Case cases[] = {
        {0x23FFF, "File was saved using old Ember editor. Please, update this .ember file."},
        {0x28001, "File was saved using new Ember editor. Please, make sure your are using SDK from the same "
                  "distribution."},
        {0x24000, ""},
        {0x28000, ""},
    };
    for (const Case& c : cases) {
        LibraryFixture fixture;
        EmberDocument document = FullDocument(0x24000);
        document.version = c.version;
        std::string bytes = WriteEmber(document);
        // With only its first eight bytes left, the file must still be refused for its version and
        // not for being short, so the version is judged before anything after it is read.
        if (c.version > 0x28000) // the body does not matter past the version
            bytes.resize(8);
        EXPECT_EQ(fixture.LoadError(bytes), c.message) << std::hex << c.version;
    }
    LibraryFixture fixture;
    std::string bytes = WriteEmber(FullDocument());
    bytes[0] = 'X';
    EXPECT_EQ(fixture.LoadError(bytes), "Invalid .ember file ID");
}

TEST(EmberFile, OldVersionsAreUpgraded)
{
    {
        // Below 0x25000: width doubled and copied to height, along = across,
        // no random start byte.
        LibraryFixture fixture;
        CEmberFile& file = fixture.Load(FullDocument(0x24000));
        const auto& p = *file.prototypes[0];
        // FullDocument gives the width curve the values 10 and 30, and doubling makes them 20 and
        // 60. The height is copied from the doubled curve, its smooth flag included, hence 60
        // there too.
        EXPECT_EQ(p.curves[shapeWidth].keys[0].value, 20.0f);
        EXPECT_EQ(p.curves[shapeWidth].keys[1].value, 60.0f);
        EXPECT_EQ(p.curves[shapeHeight].keys[1].value, 60.0f);
        EXPECT_TRUE(p.curves[shapeHeight].smooth);
        EXPECT_EQ(p.pointsAlong, 3u);
        EXPECT_FALSE(file.shapes[0]->randomStartFrame);
    }
    // 0x24000 is the oldest version that loads and 0x25FFF the last one below the limit, so the
    // rule is checked at both ends of its range.
    for (uint32_t version : {0x24000u, 0x25FFFu}) {
        // Below 0x26000 the height curves copy the size curves; below 0x27000
        // the visibility variation is one zero key.
        LibraryFixture fixture;
        // The reference outlives this statement because the fixture keeps the loaded file; the
        // layer is good until the fixture goes at the end of the loop body.
        const Layer& layer = *fixture.Load(FullDocument(version)).prototypes[0]->layers[0];
        ASSERT_EQ(layer.curves[sizeY].keys.size(), 2u);
        EXPECT_EQ(layer.curves[sizeY].keys[1].value, 2.0f);
        EXPECT_EQ(layer.curves[sizeYOverLife].keys[0].value, 1.0f);
        ASSERT_EQ(layer.curves[visibilityVariation].keys.size(), 1u);
        EXPECT_EQ(layer.curves[visibilityVariation].keys[0].value, 0.0f);
        EXPECT_FALSE(layer.curves[visibilityVariation].smooth);
    }
}

TEST(EmberFile, ShapesNoLayerUsesLoseTheirFrames)
{
    // With no flags the unused shape keeps its record but loses its frames. The record has to
    // stay, so the list has two shapes either way.
    for (uint32_t flags : {0u, static_cast<uint32_t>(EmberKeepUnusedShapes)}) {
        LibraryFixture fixture(flags);
        CEmberFile& file = fixture.Load(FullDocument());
        ASSERT_EQ(file.shapes.size(), 2u);
        EXPECT_EQ(file.shapes[1]->frames.size(), flags == 0 ? 0u : 1u);
        // Calls made while loading, such as those for mesh buffers, are forgotten here, so the log
        // holds just what CreateTextures does.
        fixture.device.Clear();
        file.CreateTextures();
        int textures = 0;
        for (const std::string& call : fixture.device.calls)
            textures += call.rfind("CreateTexture", 0) == 0;
        // Shape 1 brings two textures, and shape 2 adds a third only when its frame was kept.
        EXPECT_EQ(textures, flags == 0 ? 2 : 3);
        EXPECT_EQ(fixture.device.liveTextures, textures);
        file.DestroyTextures();
        EXPECT_EQ(fixture.device.liveTextures, 0);
    }
}

TEST(EmberFile, TruncatedAndOverlongFiles)
{
    const std::string bytes = WriteEmber(FullDocument());
    {
        LibraryFixture fixture;
        // The file ends in a four-byte value. With two bytes cut off, the last read finds the
        // other two and reports that count.
        EXPECT_EQ(fixture.LoadError(bytes.substr(0, bytes.size() - 2)),
                  "Archive serialization error: Cannot read 4 bytes, 2 readed");
    }
    // Every cut fails cleanly with one of the reader's messages.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 97) {
        LibraryFixture fixture;
        EXPECT_FALSE(fixture.LoadError(bytes.substr(0, cut)).empty()) << cut;
    }
    LibraryFixture fixture;
    // One byte too many is enough for a refusal: the reader has to end exactly where the file
    // does.
    EXPECT_EQ(fixture.LoadError(bytes + '\0'), "Invalid or corrupted .ember file ");
}

TEST(EmberFile, InvalidRecordsAreCorrupted)
{
    using Edit = void (*)(EmberDocument&);
    // Each edit breaks one rule of a fresh document: a curve without keys, too many channels, no
    // channel at all, a face index of 4 among four vertices, a channel index of 3 among three, and
    // sub-emitters nested too deep. The writer stores such records as they are, so the refusal
    // comes from the reader.
    const Edit edits[] = {
        [](EmberDocument& d) { d.prototypes[0]->layers[0]->curves[life].keys.clear(); },
        [](EmberDocument& d) { d.meshes.objects[0]->channels.resize(129); },
        [](EmberDocument& d) { d.meshes.objects[0]->channels.clear(); },
        [](EmberDocument& d) { d.meshes.objects[0]->faces[1].index[2] = 4; },
        [](EmberDocument& d) { d.meshes.objects[0]->channels[0].faces[0].index[0] = 3; },
        [](EmberDocument& d) {
            // Sub-emitters nested deeper than any effect needs.
            auto* layer = d.prototypes[0]->layers[0].get();
            for (int depth = 0; depth < 20; ++depth) {
                auto sub = MakePrototype("deep");
                sub->layers.push_back(MakeLayer("deep"));
                // The layer's address is taken before its prototype is moved into the parent. The
                // move hands over ownership and leaves the layer where it is, so the next level
                // can be hung on it.
                Layer* next = sub->layers[0].get();
                layer->subEmitters.push_back(std::move(sub));
                layer = next;
            }
        },
    };
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        EmberDocument document = FullDocument();
        edits[i](document);
        LibraryFixture fixture;
        EXPECT_EQ(fixture.LoadError(WriteEmber(document)), "Invalid or corrupted .ember file ") << i;
    }
    // An object kind other than 1 and a count larger than the file.
    std::string bytes = WriteEmber(FullDocument());
    // The pattern is the object's kind, 1, followed by its id, 9 in FullDocument, both as four
    // bytes with the lowest first. The length is given because the zero bytes would otherwise end
    // the string early.
    const std::size_t kindAt = bytes.find(std::string("\x01\x00\x00\x00\x09\x00\x00\x00", 8));
    ASSERT_NE(kindAt, std::string::npos);
    std::string wrongKind = bytes;
    wrongKind[kindAt] = 2;
    LibraryFixture fixture;
    EXPECT_EQ(fixture.LoadError(wrongKind), "Invalid or corrupted .ember file ");
    std::string hugeCount = bytes;
    // The count after the first eight bytes has its three low bytes filled, which makes it at
    // least 16,777,215, far more records than the file has bytes for.
    hugeCount[8] = '\xFF';
    hugeCount[9] = '\xFF';
    hugeCount[10] = '\xFF';
    EXPECT_EQ(fixture.LoadError(hugeCount), "Invalid or corrupted .ember file ");
}

TEST(EmberFile, LongStringsAndNames)
{
    EmberDocument document = FullDocument();
    document.prototypes[1]->name = std::string(255, 'n');
    const std::string bytes = WriteEmber(document);
    // A length of 255 does not go into the single length byte, where FF announces a longer form:
    // the byte FF comes first, then the length in two bytes, FF 00, lowest first.
    EXPECT_NE(bytes.find(std::string("\xFF\xFF\x00", 3) + std::string(255, 'n')), std::string::npos);
    LibraryFixture fixture;
    CEmberFile& file = fixture.Load(bytes);
    EXPECT_EQ(file.FindEmitter(std::string(255, 'n').c_str()), file.GetEmitter(1));
    // Names are compared with regard to case, and the emitter is called "Second". FindEmitter
    // answers an unknown name with null, while CreateEmitter below throws.
    EXPECT_EQ(file.FindEmitter("second"), nullptr);
    EXPECT_EQ(file.FindEmitter("main"), file.GetEmitter(0));
    try {
        file.CreateEmitter("nothing");
        FAIL();
    } catch (const CEmberException& error) {
        EXPECT_EQ(error.GetMessage(), "Unable to find Ember emitter 'nothing'");
    }
}

TEST(EmberFile, DeviceFailuresAreGraphicsErrors)
{
    {
        LibraryFixture fixture;
        // Mesh vertex buffers are made during loading, so the failure has to be set before the
        // load. Textures come later, in CreateTextures, and the next case sets its failure after
        // loading.
        fixture.device.failBuffers = true;
        EXPECT_EQ(fixture.LoadError(WriteEmber(FullDocument())), "graphics: Unable to create mesh vertex buffer");
    }
    {
        LibraryFixture fixture;
        CEmberFile& file = fixture.Load(FullDocument());
        fixture.device.failTextures = true;
        try {
            file.CreateTextures();
            FAIL();
        } catch (const EmberGraphics::CEmberGraphicsException& error) {
            EXPECT_EQ(error.GetMessage(), "Can't create shape texture");
            EXPECT_EQ(error.GetCode(), -5);
        }
    }
    {
        LibraryFixture fixture;
        EmberDocument document = FullDocument();
        // Forty bytes of 'x' are no picture, but loading accepts them, as the frame is not decoded
        // until its texture is made. The code is then -1, where a device that cannot make the
        // texture gives -5.
        document.shapes[0]->frames[0].bytes.assign(40, 'x');
        CEmberFile& file = fixture.Load(document);
        try {
            file.CreateTextures();
            FAIL();
        } catch (const EmberGraphics::CEmberGraphicsException& error) {
            EXPECT_EQ(error.GetMessage(), "Unable to load bitmap");
            EXPECT_EQ(error.GetCode(), -1);
        }
    }
}

// An effect file under a kilobyte whose mesh image is a JPEG 2000 picture
// declaring the smallest precincts over 450 x 450 pixels is refused when its
// textures are made, before the image library lays the picture out; the same
// picture with default precincts makes its bitmap.
TEST(EmberFile, AMeshImageIsBoundedByItsBytes)
{
    for (bool smallest : {false, true}) {
        SCOPED_TRACE(smallest);
        jp2test::Jp2Picture picture;
        picture.width = picture.height = 450;
        if (smallest)
            picture.style.precincts = jp2test::CodingStyle::Smallest(picture.style.levels);
        picture.packetBytes = 100;
        const std::string jp2 = jp2test::Jp2File(picture);
        EmberDocument document;
        auto image = std::make_unique<CEmberAse::Image>();
        image->id = 1;
        image->name = "hull";
        image->bytes.assign(jp2.begin(), jp2.end());
        document.meshes.images.push_back(std::move(image));
        const std::string bytes = WriteEmber(document);
        EXPECT_LT(bytes.size(), CBitmapIO::kSmallFileBytes);
        LibraryFixture fixture;
        // Both pictures pass the load; the one with the smallest precincts is turned down only in
        // CreateTextures.
        CEmberFile& file = fixture.Load(bytes);
        if (!smallest) {
            file.CreateTextures();
            ASSERT_TRUE(file.meshes.images[0]->bitmap);
            continue;
        }
        try {
            file.CreateTextures();
            FAIL() << "made a bitmap";
        } catch (const EmberGraphics::CEmberGraphicsException& error) {
            EXPECT_EQ(error.GetMessage(), "Unable to load bitmap");
            EXPECT_EQ(error.GetCode(), -1);
        }
        EXPECT_FALSE(file.meshes.images[0]->bitmap);
    }
}

TEST(EmberFile, EncodedImagesGoToTheDeviceUndecoded)
{
    LibraryFixture fixture(EmberHandEncodedImages);
    CEmberFile& file = fixture.Load(FullDocument());
    fixture.device.Clear();
    file.CreateTextures();
    const std::size_t pngBytes = file.shapes[0]->frames[0].bytes.size();
    // An undecoded picture is handed over with its byte count in place of a width and a height of
    // 0. Since the log was cleared, the first call is the one for the first shape's first frame.
    EXPECT_EQ(fixture.device.calls[0], "CreateBitmap " + std::to_string(pngBytes) + "x0 1");
    ASSERT_TRUE(file.meshes.images[0]->bitmap);
    EXPECT_EQ(file.meshes.images[0]->bitmap->encoded, 1u);
}

// A texture provider whose textures live in its own storage: deleting one
// counts a delete and frees nothing, so a file that deleted them would show
// in the count without harming the test.
class LendingProvider final : public IEmberTextureProvider, public IEmberShapeHandle {
public:
    struct LentTexture final : EmberGraphics::ITexture {
        static void operator delete(void*) { ++deletes; }
        int32_t Release() override { return 0; }
        int32_t Restore() override { return 0; }
        void AddStats(uint32_t&, uint32_t&) override {}
        static inline int deletes = 0;
    };

    // The provider is its own shape handle, so nothing is allocated on opening and CloseShape has
    // only to count.
    IEmberShapeHandle* OpenShape(const char*, const char*) override { return this; }
    void CloseShape(IEmberShapeHandle*) override { ++closed; }
    void Reserved() override {}
    uint32_t GetFrameCount(const char*) override { return 2; }
    EmberGraphics::ITexture* GetFrame(const char*, uint32_t frame, uint32_t& width, uint32_t& height, float&,
                                      float&, float&, float&) override
    {
        width = 32;
        height = 16;
        return textures[frame];
    }

    alignas(LentTexture) unsigned char storage[2][sizeof(LentTexture)];
    // The textures are built in place in the storage above, so their memory belongs to the
    // provider and is never freed by itself. There are as many of them as GetFrameCount reports,
    // because GetFrame uses the frame number as an index without checking it.
    LentTexture* textures[2] = {new (storage[0]) LentTexture, new (storage[1]) LentTexture};
    int closed = 0;
};

TEST(EmberFile, ProviderTexturesAreLentNotOwned)
{
    // The provider is declared outside the inner block so that it outlives the fixture and its
    // file, which still use it while they are torn down. The delete count is static and is
    // therefore set back to zero first.
    LendingProvider provider;
    LendingProvider::LentTexture::deletes = 0;
    {
        LibraryFixture fixture(0, false);
        fixture.library->Init(&fixture.device, &provider);
        EmberDocument document = FullDocument();
        document.shapes[0]->external = true;
        document.shapes[0]->textureName = "atlas";
        CEmberFile& file = fixture.Load(document);
        file.CreateTextures();
        ASSERT_EQ(file.shapes[0]->frames.size(), 2u);
        EXPECT_EQ(file.shapes[0]->frames[1].texture, provider.textures[1]);
        EXPECT_FLOAT_EQ(file.shapes[0]->frames[1].height, 32.0f);
        // Dropped and asked for again, then dropped with the file.
        file.DestroyTextures();
        EXPECT_EQ(file.shapes[0]->frames[0].texture, nullptr);
        file.CreateTextures();
        EXPECT_EQ(file.shapes[0]->frames[0].texture, provider.textures[0]);
    }
    // The counts are read after the block, when the file is gone too. Two rounds of CreateTextures
    // and the file's end must add up to no deletes and a single CloseShape.
    EXPECT_EQ(LendingProvider::LentTexture::deletes, 0);
    EXPECT_EQ(provider.closed, 1);
}

TEST(EmberFile, SampleEffectsLoad)
{
    for (const std::string& name : SampleEffectNames()) {
        LibraryFixture fixture;
        CEmberFile& file = fixture.Load(MakeSampleEffect(name));
        file.CreateTextures();
        // Each sample effect's first emitter bears the name the effect is asked for by.
        EXPECT_STREQ(file.GetEmitter(0)->GetName(), name.c_str());
        EXPECT_GT(fixture.device.liveTextures, 0) << name;
    }
}

} // namespace
