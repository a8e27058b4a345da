// Models: flags, triangle counts, animation and skinning into the vertex
// buffer, drawing passes, and the model manager's per-frame lists.
#include "ModelTestSupport.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Paths.h"
#include "engine/files/FileManager.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <cstring>
#include <optional>
#include <vector>

using namespace VelkorEngine;
using namespace modeltest;
namespace gfx = platform::gfx;
namespace mw = tools::models;

namespace {

using ModelTest = ModelServices;

TEST_F(ModelTest, FlagsExcludeTheirRivals)
{
    const struct {
        uint32_t start, given, expected;
    } cases[] = {
        {ModelBlended, ModelOpaque, ModelOpaque},
        {ModelOpaque, ModelBlended, ModelBlended},
        {ModelCullClockwise, ModelTwoSided, ModelTwoSided},
        {ModelTwoSided | ModelLit, ModelCullCounterClockwise, ModelCullCounterClockwise | ModelLit},
        {ModelLit, ModelShown, ModelLit | ModelShown},
    };
    for (const auto& c : cases) {
        Model model(ModelStatic | c.start, 4, 6, nullptr, nullptr, false, false);
        model.SetFlags(c.given);
        EXPECT_EQ(model.flags, ModelStatic | c.expected);
    }
    // Every model without the static bit gets a dynamic vertex buffer.
    Model dynamic(0, 4, 6, nullptr, nullptr, false, false);
    EXPECT_TRUE(dynamic.flags & ModelDynamicVertices);
    EXPECT_TRUE(dynamic.vertexBuffer->dynamic);
}

TEST_F(ModelTest, TriangleCountsOfListsAndStrips)
{
    const struct {
        uint32_t flags, indices, triangles;
    } cases[] = {{ModelTriangleList, 6, 2}, {0, 6, 4}, {0, 2, 0}, {ModelTriangleList, 0, 0}};
    for (const auto& c : cases) {
        Model model(ModelStatic | c.flags, 4, c.indices, nullptr, nullptr, false, false);
        EXPECT_EQ(model.triangleCount, c.triangles);
    }
}

TEST_F(ModelTest, VertexFramesAreWrittenOnlyWhenTheFramePairMoves)
{
    auto model = FromRecord(mw::MakeAnimatedQuad(3, 0.0f), ModelShown);
    AnimationControl& animation = *model->animationControl;
    animation.position = 1.0f;
    model->Update(true);
    VertexBuffer& buffer = *model->vertexBuffer;
    EXPECT_FLOAT_EQ(PositionOf(buffer, 2).x, 2.0f); // (1, 1) moved by frame 1
    EXPECT_GT(model->visibleTriangles, 0u);

    // Same pair, same blend: the buffer is left alone.
    float marker = 99.0f;
    std::memcpy(buffer.vertices.get(), &marker, 4);
    model->Update(true);
    EXPECT_FLOAT_EQ(PositionOf(buffer, 0).x, 99.0f);

    // A new blend writes again: half way from frame 1 to frame 2.
    animation.position = 1.5f;
    model->Update(true);
    EXPECT_FLOAT_EQ(PositionOf(buffer, 0).x, 1.5f);
    EXPECT_FLOAT_EQ(model->boundingBox.min.x, 1.5f);

    // Deform off: nothing is written.
    model->deform = false;
    animation.position = 0.0f;
    model->Update(true);
    EXPECT_FLOAT_EQ(PositionOf(buffer, 0).x, 1.5f);
}

// Owners that steer a model by hand (the inventory's slide) set the position
// anywhere from 0 to the frame count and read the box: a position at the
// frame count holds the last frame, not the first, and the box follows the
// frame only while the model is shown.
TEST_F(ModelTest, BoxFollowsAHandSetFrameUpToTheLastWhileShown)
{
    const struct {
        uint32_t flags;
        float position;
        uint32_t frame;
        float boxX;
    } cases[] = {
        {ModelShown, 4.0f, 3, 3.0f}, // at the frame count: the last frame
        {ModelShown, 9.5f, 3, 3.0f}, // beyond it: still the last
        {ModelShown, 2.5f, 2, 2.5f}, // between frames the box is blended
        {0, 4.0f, 3, 0.0f},          // hidden: the box stays where it was
    };
    for (const auto& c : cases) {
        auto model = FromRecord(mw::MakeAnimatedQuad(4, 0.0f), c.flags);
        AnimationControl& animation = *model->animationControl;
        animation.playing = false;
        animation.position = c.position;
        model->Update(false);
        EXPECT_EQ(animation.frameA, c.frame) << c.position;
        EXPECT_FLOAT_EQ(model->boundingBox.worldMin.x, c.boxX) << c.position << " flags " << c.flags;
        // Set back below the end, the control follows again.
        animation.position = 1.0f;
        model->Update(false);
        EXPECT_EQ(animation.frameA, 1u);
    }
}

TEST_F(ModelTest, SkinnedVerticesFollowTheirBones)
{
    for (uint32_t influences : {1u, 4u}) {
        auto model = FromRecord(mw::MakeSkinnedQuad(4, 3, influences), ModelShown);
        ASSERT_EQ(model->skeleton->boneCount, 4u);
        model->animationControl->position = 2.0f;
        model->Update(true);
        // Every bone moves by the frame number along x; weights sum to 1.
        const Vector3 corner = PositionOf(*model->vertexBuffer, 2);
        EXPECT_NEAR(corner.x, 3.0f, 1e-5f);
        EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    }
}

TEST_F(ModelTest, TwoSidedModelsDrawTwiceWithOppositeCulling)
{
    const struct {
        uint32_t flags;
        std::vector<gfx::Cull> culls;
    } cases[] = {
        {ModelTwoSided, {gfx::Cull::CCW, gfx::Cull::CW}},
        {ModelCullClockwise, {gfx::Cull::CW}},
        {ModelCullCounterClockwise, {gfx::Cull::CCW}},
        {0, {gfx::Cull::None}},
    };
    for (const auto& c : cases) {
        auto model = FromRecord(mw::MakeQuad(0, 0, 1, 1), ModelShown | c.flags);
        model->boundingBox.Update(true);
        model->Update(true);
        rs.system->cullMode = -1; // forget the cached cull mode
        rs.device->ClearCalls();
        model->Render();
        std::vector<gfx::Cull> culls;
        for (const auto& call : rs.device->CallsOf(gfx::CallKind::SetRenderState))
            if (call.state == uint32_t(gfx::RenderState::CullMode))
                culls.push_back(gfx::Cull(call.value));
        EXPECT_EQ(culls, c.culls);
        EXPECT_EQ(rs.device->CountOf(gfx::CallKind::DrawIndexedPrimitive), c.culls.size());
    }
}

TEST_F(ModelTest, HiddenStencilAndOverLayeredModelsAreNotDrawn)
{
    ShaderDescriptor tooMany;
    for (uint32_t i = 0; i <= rs.system->textureUnits; ++i)
        tooMany.AddTexture("bad_texture", false, true);
    // clang-format off
    const struct {
        const char* name;
        uint32_t flags;
        bool manyLayers;
    } cases[] = {{"hidden", 0, false}, {"stencil without stencil", ModelShown | ModelStencil, false},
                 {"more layers than units", ModelShown, true}};
    rs.system->stencilPresent = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = FromRecord(mw::MakeQuad(0, 0, 1, 1), c.flags);
        if (c.manyLayers)
            model->SetShader(tooMany);
        model->boundingBox.Update(true);
        model->Update(true);
        rs.device->ClearCalls();
        model->Render();
        EXPECT_EQ(rs.device->CountOf(gfx::CallKind::DrawIndexedPrimitive), 0u);
    }
}

// Draw order through callbacks on models with fixed sort keys.
struct DrawLog {
    std::vector<const Model*> order;
    static void Record(Model* model, void* log) { static_cast<DrawLog*>(log)->order.push_back(model); }
};

TEST_F(ModelTest, ManagerSortsOpaqueNearFirstAndBlendedFarFirst)
{
    DrawLog log;
    auto make = [&](uint32_t list, float key) {
        Model* model = models.CreateModel(ModelShown | ModelFixedDepth | list, 0, 0);
        model->depth = key - 0.5f;
        model->depthBias = 0.5f;
        model->SetDrawCallback(&DrawLog::Record, &log);
        return model;
    };
    // clang-format on
    Model* o1 = make(ModelOpaque, 1);
    Model* o3 = make(ModelOpaque, 3);
    Model* o2 = make(ModelOpaque, 2);
    Model* b1 = make(ModelBlended, 1);
    Model* b3 = make(0, 3); // neither list flag: blended
    Model* b2 = make(ModelBlended, 2);
    models.Update();
    models.Render();
    EXPECT_EQ(log.order, (std::vector<const Model*>{o1, o2, o3, b3, b2, b1}));
    EXPECT_EQ(models.shownModels, 6u);
    EXPECT_EQ(models.visibleModels, 0u); // listed for their callbacks only

    // Keys within 1e-6 are equal: the later made draws first when blended,
    // the earlier made first when opaque, wherever they lie in memory.
    for (Model* model : {o1, o3, o2, b1, b3, b2}) {
        models.RemoveModel(model);
        delete model;
    }
    log.order.clear();
    Model* a = make(ModelBlended, 5.0f);
    Model* b = make(ModelBlended, 5.0000005f);
    Model* c = make(ModelOpaque, 5.0f);
    Model* d = make(ModelOpaque, 5.0000005f);
    models.Update();
    models.Render();
    EXPECT_EQ(log.order, (std::vector<const Model*>{c, d, b, a}));

    std::optional<Model> slots[2];
    slots[1].emplace(Vector3{}, Vector3{1.0f, 1.0f, 1.0f}, 0u); // made first, at the higher address
    slots[0].emplace(Vector3{}, Vector3{1.0f, 1.0f, 1.0f}, 0u);
    EXPECT_TRUE(ModelManager::CompareBlended(&*slots[0], &*slots[1]));
    EXPECT_FALSE(ModelManager::CompareBlended(&*slots[1], &*slots[0]));
    EXPECT_TRUE(ModelManager::CompareOpaque(&*slots[1], &*slots[0]));
    EXPECT_FALSE(ModelManager::CompareOpaque(&*slots[0], &*slots[1]));
}

TEST_F(ModelTest, ManagerCountsShownModelsAndSkipsALostDevice)
{
    DrawLog log;
    Model* shown = models.CreateModel(ModelStatic | ModelTriangleList | ModelShown | ModelOpaque, 4, 6);
    shown->camera = &open;
    shown->boundingBox = BoundingBox(Vector3{0, 0, 0}, Vector3{1, 1, 0});
    shown->boundingBox.Update(true);
    Model* hidden = models.CreateModel(ModelStatic | ModelTriangleList, 4, 6);
    hidden->SetDrawCallback(&DrawLog::Record, &log);
    models.Update();
    EXPECT_EQ(models.triangles, 2u);
    EXPECT_EQ(models.visibleTriangles, 2u);
    EXPECT_EQ(models.shownModels, 1u);
    EXPECT_EQ(models.visibleModels, 1u);
    rs.device->ClearCalls();
    models.Render();
    EXPECT_EQ(rs.device->CountOf(gfx::CallKind::DrawIndexedPrimitive), 1u);
    EXPECT_TRUE(log.order.empty()); // listed for its callback, but hidden

    rs.system->deviceUsable = false;
    rs.device->ClearCalls();
    models.Update();
    models.Render();
    EXPECT_EQ(models.triangles + models.visibleTriangles + models.shownModels + models.visibleModels, 0u);
    EXPECT_EQ(rs.device->Calls().size(), 0u);
    rs.system->deviceUsable = true;
}

TEST_F(ModelTest, LoadModelStandsInABoxForADamagedFile)
{
    testsupport::TempFolder folder;
    testsupport::PublishedValue<FileManager> files(FromOsPath(folder.Path()), false);
    std::string bytes = mw::EncodeModel(mw::MakeQuad(0, 0, 1, 1));
    folder.Write("models/good.vem", bytes);
    bytes[3] ^= 1;
    folder.Write("models/bad.vem", bytes);

    std::unique_ptr<Model> good(models.LoadModel("models\\good.vem", ModelShown, false));
    EXPECT_EQ(good->vertexBuffer->vertexCount, 4u);
    EXPECT_EQ(good->triangleCount, 2u);

    std::unique_ptr<Model> box(models.LoadModel("models\\bad.vem", ModelBlended, false));
    EXPECT_EQ(box->vertexBuffer->vertexCount, 24u);
    EXPECT_EQ(box->triangleCount, 12u);
    EXPECT_EQ(box->flags, (0x422C9u & ~uint32_t(ModelOpaque)) | ModelBlended);
    EXPECT_FLOAT_EQ(box->boundingBox.min.x, -1.0f);
    EXPECT_FLOAT_EQ(box->boundingBox.max.z, 1.0f);
    EXPECT_EQ(models.GetModelCount(), 0u);

    // The caller can register a copy and show it like any model.
    Model* shownCopy = models.CloneModel(nullptr, ModelShown, box.get());
    EXPECT_EQ(models.GetModelCount(), 1u);
    EXPECT_EQ(shownCopy->shader->layers.size(), 0u);
}

TEST_F(ModelTest, CopiesShareTexturesAndKeepTheirOwnAnimation)
{
    ShaderDescriptor material;
    material.AddTexture("bad_texture", true, true);
    auto source = FromRecord(mw::MakeAnimatedQuad(2, 5.0f), ModelShown);
    source->SetShader(material);
    source->transform = MakeTranslationMatrix(3, 0, 0);
    std::unique_ptr<Model> copy = source->Clone();
    EXPECT_NE(copy->animationControl.get(), source->animationControl.get());
    EXPECT_FLOAT_EQ(copy->animationControl->speed, 5.0f);
    EXPECT_EQ(copy->shader->GetLayerTextures(0), source->shader->GetLayerTextures(0));
    EXPECT_EQ(copy->vertexFrames, source->vertexFrames);
    EXPECT_FLOAT_EQ(copy->boundingBox.worldMin.x, 3.0f);
    EXPECT_EQ(copy->camera, source->camera);
}

} // namespace
