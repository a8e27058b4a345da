// Sprite groups: slot hand-out, far-to-near order, rotation and the model's
// index count.
#include "ModelTestSupport.h"

#include "engine/models/SpriteGroup.h"
#include "engine/render/RenderResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace VelkorEngine;
using namespace modeltest;

namespace {

using SpriteGroupTest = ModelServices;

TEST_F(SpriteGroupTest, SlotsComeFromAFirstInFirstOutQueue)
{
    SpriteGroup group(3, nullptr, false);
    EXPECT_EQ(models.GetModelCount(), 1u);
    EXPECT_EQ(group.GetModel()->flags, 0x2C04A9u); // the format's flag word of a sprite group
    const Color4 white{1, 1, 1, 1};
    std::vector<int32_t> given;
    for (int i = 0; i < 4; ++i)
        given.push_back(group.AddSprite(Vector3{float(i), 0, 0}, 1.0f, white));
    EXPECT_EQ(given, (std::vector<int32_t>{0, 1, 2, 0}));
    EXPECT_FLOAT_EQ(group.sprites[0].position.x, 0.0f); // the full group changed nothing

    // Released slots come back in release order; a double release is ignored.
    group.ReleaseSprite(1);
    group.ReleaseSprite(1);
    group.ReleaseSprite(0);
    EXPECT_EQ(group.freeIndices.size(), 2u);
    EXPECT_EQ(group.AddSprite(Vector3{}, 1.0f, white), 1);
    EXPECT_EQ(group.AddSprite(Vector3{}, 1.0f, white), 0);
}

TEST_F(SpriteGroupTest, SpritesAreWrittenFarToNear)
{
    SpriteGroup group(4, nullptr, false);
    group.SetCamera(&open);
    group.AddSprite(Vector3{0, 0, -2}, 1.0f, Color4{1, 0, 0, 1});
    group.AddSprite(Vector3{0, 0, -5}, 1.0f, Color4{0, 1, 0, 1});
    group.Update();
    const VertexBuffer& buffer = *group.GetModel()->vertexBuffer;
    EXPECT_FLOAT_EQ(PositionOf(buffer, 0).z, -5.0f);
    EXPECT_FLOAT_EQ(PositionOf(buffer, 4).z, -2.0f);
    EXPECT_FLOAT_EQ(group.centre.z, -3.5f);
    EXPECT_EQ(group.GetModel()->GetIndexBuffer()->usedCount, 12u);
    // Corner order: (-r - u), (-r + u), (r - u), (r + u).
    EXPECT_FLOAT_EQ(PositionOf(buffer, 1).x, -1.0f);
    EXPECT_FLOAT_EQ(PositionOf(buffer, 1).y, 1.0f);
    EXPECT_FLOAT_EQ(PositionOf(buffer, 2).x, 1.0f);
    EXPECT_FLOAT_EQ(PositionOf(buffer, 2).y, -1.0f);
    // Each sprite's colour, times the group's.
    float r, g, b, a;
    uint32_t packed;
    std::memcpy(&packed, buffer.Data() + 24, 4);
    buffer.UnpackColor(packed, r, g, b, a);
    EXPECT_FLOAT_EQ(g, 1.0f);
    EXPECT_FLOAT_EQ(r, 0.0f);
}

TEST_F(SpriteGroupTest, NaNPositionsSortAfterEveryNumberInSlotOrder)
{
    // Enough sprites that the sort goes past its small-range path, where an
    // inconsistent ordering reads outside the range.
    const uint32_t count = 64;
    SpriteGroup group(count, nullptr, false);
    group.SetCamera(&open);
    std::vector<float> expected;
    std::vector<uint32_t> nanSlots;
    for (uint32_t i = 0; i < count; ++i) {
        const bool nan = i % 3 == 0;
        const float z = nan ? NAN : -float((i * 37) % 50) - 1.0f;
        group.AddSprite(Vector3{0, 0, z}, 1.0f, Color4{1, 1, 1, float(i) / 255.0f});
        if (nan)
            nanSlots.push_back(i);
        else
            expected.push_back(z);
    }
    std::sort(expected.begin(), expected.end()); // far (most negative) first
    group.Update();
    const VertexBuffer& buffer = *group.GetModel()->vertexBuffer;
    for (std::size_t k = 0; k < expected.size(); ++k)
        ASSERT_FLOAT_EQ(PositionOf(buffer, uint32_t(k * 4)).z, expected[k]) << k;
    for (std::size_t k = 0; k < nanSlots.size(); ++k) {
        const uint32_t vertex = uint32_t((expected.size() + k) * 4);
        EXPECT_TRUE(std::isnan(PositionOf(buffer, vertex).z)) << k;
        float r, g, b, a;
        uint32_t packed;
        std::memcpy(&packed, buffer.Data() + std::size_t(vertex) * buffer.vertexSize + 24, 4);
        buffer.UnpackColor(packed, r, g, b, a);
        EXPECT_NEAR(a * 255.0f, float(nanSlots[k]), 1.01f) << k; // slot order (3 apart)
    }
}

TEST_F(SpriteGroupTest, AnglesTurnTheQuadAboutTheViewAxis)
{
    const struct {
        float angle;
        float turned;
    } cases[] = {{0.00005f, 0.0f}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        SpriteGroup group(1, nullptr, false);
        group.SetCamera(&open);
        const int32_t index = group.AddSprite(Vector3{0, 0, -1}, 1.0f, Color4{1, 1, 1, 1});
        group.sprites[size_t(index)].angle = c.angle;
        group.Update();
        const Vector3 corner = PositionOf(*group.GetModel()->vertexBuffer, 3); // p + (r + u)
        const float expected = 0.7853982f + c.turned;                          // 45 degrees, turned
        EXPECT_NEAR(std::atan2(corner.y, corner.x), expected, 1e-5f);
        EXPECT_NEAR(std::hypot(corner.x, corner.y), std::sqrt(2.0f), 1e-5f);
    }
}

TEST_F(SpriteGroupTest, AnEmptyOrHiddenGroupDrawsNothingNew)
{
    SpriteGroup group(2, nullptr, false);
    group.SetCamera(&open);
    group.Update();
    Model& model = *group.GetModel();
    EXPECT_EQ(model.GetIndexBuffer()->usedCount, 0u);
    model.Update(true);
    EXPECT_EQ(model.visibleTriangles, 0u);

    // Hidden: the last written vertices stay.
    group.AddSprite(Vector3{4, 0, -1}, 1.0f, Color4{1, 1, 1, 1});
    group.Update();
    model.ClearFlags(ModelShown);
    group.sprites[0].position.x = 40.0f;
    group.Update();
    EXPECT_FLOAT_EQ(PositionOf(*model.vertexBuffer, 0).x, 3.0f);

    // The manager owns registered groups; a copy has its own registered model.
    SpriteGroupManager manager;
    auto* copy = new SpriteGroup(group);
    manager.AddGroup(copy);
    EXPECT_NE(copy->GetModel(), &model);
    EXPECT_EQ(models.GetModelCount(), 2u);
}

} // namespace
