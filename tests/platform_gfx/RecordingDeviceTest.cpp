/*
 * Checks a graphics device that keeps a list of the calls made to it, so that code drawing through
 * the Device interface can be tested without a window or a driver. Each test builds its own
 * RecordingDevice, drives it through the interface, then reads back states, texture bytes or the
 * calls of one kind through CallsOf(). Refused draws and rectangle updates appear in that list
 * next to the accepted ones, so the expected counts include them. The tests also pin down the
 * argument checks, the return to defaults on Reset() and the failures a caller can inject.
 */
#include "platform/gfx/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

using namespace platform::gfx;

namespace {

// Mirrors VertexLayout::PositionNormalTex, eight floats without a colour, so its stride is 32 and
// not 36.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};
static_assert(sizeof(Vertex) == 32);

} // namespace

TEST(RecordingDevice, StatesStartAtDefaultsRecordAndResetBack)
{
    RecordingDevice device;
    // These values hold before anything is set: stage 0 modulates, while stage 1 starts disabled.
    EXPECT_EQ(device.GetRenderState(RenderState::CullMode), uint32_t(Cull::CCW));
    EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::ColorOp), uint32_t(TextureOp::Modulate));
    EXPECT_EQ(device.GetTextureStageState(1, TextureStageState::AlphaOp), uint32_t(TextureOp::Disable));

    struct Case {
        RenderState state;
        uint32_t value;
    } cases[] = {{RenderState::AlphaBlendEnable, 1},
                 {RenderState::SrcBlend, uint32_t(Blend::SrcAlpha)},
                 {RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha)},
                 {RenderState::CullMode, uint32_t(Cull::None)},
                 {RenderState::Ambient, 0xFF102030u}};
    for (const auto& c : cases)
        ASSERT_EQ(device.SetRenderState(c.state, c.value), Result::Ok);
    ASSERT_EQ(device.SetTextureStageState(2, TextureStageState::AddressU, uint32_t(TextureAddress::Clamp)), Result::Ok);
    // Stages count from 0, so kMaxStages is the first number out of range.
    EXPECT_EQ(device.SetTextureStageState(kMaxStages, TextureStageState::AddressU, 1), Result::InvalidCall);

    const auto calls = device.CallsOf(CallKind::SetRenderState);
    ASSERT_EQ(calls.size(), std::size(cases));
    for (size_t i = 0; i < calls.size(); ++i) {
        // The records must come in calling order, since each is matched with the case at the same
        // position.
        EXPECT_EQ(calls[i].state, uint32_t(cases[i].state));
        EXPECT_EQ(device.GetRenderState(cases[i].state), cases[i].value);
    }
    EXPECT_EQ(calls[0].ToString(), "SetRenderState AlphaBlendEnable=1");

    ASSERT_EQ(device.Reset({640, 480, true, false}), Result::Ok);
    // Reset() has to undo the values set above, here 1 back to 0, and take over the new back
    // buffer size.
    EXPECT_EQ(device.GetRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device.GetTextureStageState(2, TextureStageState::AddressU), uint32_t(TextureAddress::Wrap));
    EXPECT_EQ(device.GetPresentParameters().backBufferWidth, 640u);
}

TEST(RecordingDevice, IndexedDrawsRead16And32BitIndicesAndCheckTheirRange)
{
    RecordingDevice device;
    Vertex vertices[4]{};
    const uint16_t small[6] = {0, 1, 2, 2, 1, 3};
    // These indices do not fit in 16 bits: 70000 would be cut to 70000 - 65536 = 4464, so a 32-bit
    // index read too narrowly shows in the recorded list.
    const uint32_t large[6] = {70000, 70001, 70002, 70002, 70001, 70003};
    ASSERT_EQ(device.BeginScene(), Result::Ok);
    ASSERT_EQ(device.SetVertexLayout(VertexLayout::PositionNormalTex), Result::Ok);
    EXPECT_EQ(device.DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, small, IndexFormat::Index16,
                                            vertices, 32),
              Result::Ok);
    // The allowed range starts at the given minimum: 4 vertices from 70000 permit 70000 to 70003.
    // A strip of 4 triangles uses 4 + 2 = 6 indices, the whole array.
    EXPECT_EQ(device.DrawIndexedPrimitiveUP(PrimitiveType::TriangleStrip, 70000, 4, 4, large, IndexFormat::Index32,
                                            vertices, 32),
              Result::Ok);
    // An index beyond the announced vertices, and a stride of the other layout.
    EXPECT_EQ(device.DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 3, 2, small, IndexFormat::Index16,
                                            vertices, 32),
              Result::InvalidCall);
    EXPECT_EQ(device.DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, small, IndexFormat::Index16,
                                            vertices, 36),
              Result::InvalidCall);
    const auto draws = device.CallsOf(CallKind::DrawIndexedPrimitive);
    // Four records for two accepted and two refused draws.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].indices, std::vector<uint32_t>(small, small + 6));
    EXPECT_EQ(draws[1].indices, std::vector<uint32_t>(large, large + 6));
    // For a draw, value holds the stride that was passed.
    EXPECT_EQ(draws[1].value, 32u);
}

TEST(RecordingDevice, TexturesLockEachLevelWithItsPitch)
{
    RecordingDevice device;
    // Pitches are bytes per row of texels, or per row of 4 x 4 blocks. DXT1 at width 16 has 4
    // blocks of 8 bytes, so 32, and its 1 x 1 last level still takes a whole block, 8. DXT5 blocks
    // are 16 bytes.
    struct Case {
        Format format;
        uint32_t width, height, levels;
        int32_t pitch0, pitchLast;
    } cases[] = {{Format::A8R8G8B8, 8, 4, 4, 32, 4},
                 {Format::R5G6B5, 4, 4, 1, 8, 8},
                 {Format::DXT1, 16, 8, 5, 32, 8},
                 {Format::DXT5, 8, 8, 0, 32, 16}};
    for (const auto& c : cases) {
        std::unique_ptr<Texture> texture;
        ASSERT_EQ(device.CreateTexture(c.width, c.height, c.levels, c.format, texture), Result::Ok);
        // A count of 0 stands for the full chain; 8 x 8 then gives 4 levels, down to 1 x 1.
        const uint32_t levels = c.levels ? c.levels : FullChainLevels(c.width, c.height);
        ASSERT_EQ(texture->Levels(), levels);
        for (uint32_t level = 0; level < levels; ++level) {
            LockedRect rect;
            ASSERT_EQ(texture->LockRect(level, rect), Result::Ok);
            // The lines below go on using rect, so the refused second lock must not spoil what the
            // first one filled in.
            EXPECT_EQ(texture->LockRect(level, rect), Result::InvalidCall); // already locked
            if (level == 0) {
                EXPECT_EQ(rect.pitch, c.pitch0);
            }
            if (level == levels - 1) {
                EXPECT_EQ(rect.pitch, c.pitchLast);
            }
            std::memset(rect.bits, int(level + 1),
                        LevelByteSize(c.format, texture->LevelWidth(level), texture->LevelHeight(level)));
            ASSERT_EQ(texture->UnlockRect(level), Result::Ok);
            // The last byte is checked, so the recorded data must be no longer than the size just
            // written.
            EXPECT_EQ(RecordedLevelData(*texture, level).back(), level + 1);
        }
        EXPECT_EQ(texture->UnlockRect(0), Result::InvalidCall);
    }
}

TEST(RecordingDevice, RectanglesAreCheckedRecordedAndWritten)
{
    RecordingDevice device;
    std::unique_ptr<Texture> texture, dxt;
    ASSERT_EQ(device.CreateTexture(8, 4, 2, Format::A8R8G8B8, texture), Result::Ok);
    ASSERT_EQ(device.CreateTexture(8, 8, 1, Format::DXT1, dxt), Result::Ok);
    const std::vector<uint8_t> source(8 * 4 * 4, 7);
    // Level 0 is 8 x 4 and level 1 is 4 x 2, so (3, 1) is the last texel of the last level. The
    // refused cases each break one rule: 6 + 3 passes the width of 8, 3 + 2 passes the height of
    // 4, and a pitch of 6 is not a multiple of the 4-byte texel.
    struct Case {
        const char* what;
        uint32_t level, x, y, width, height, pitch;
        Result result;
    } cases[] = {
        {"inside, pitch wider than the rectangle", 0, 2, 1, 3, 2, 20, Result::Ok},
        {"the whole level", 0, 0, 0, 8, 4, 32, Result::Ok},
        {"the last level", 1, 3, 1, 1, 1, 4, Result::Ok},
        {"past the right edge", 0, 6, 0, 3, 1, 12, Result::InvalidCall},
        {"past the bottom", 0, 0, 3, 1, 2, 4, Result::InvalidCall},
        {"empty", 0, 0, 0, 0, 1, 4, Result::InvalidCall},
        {"pitch shorter than a row", 0, 0, 0, 3, 1, 8, Result::InvalidCall},
        {"pitch not whole texels", 0, 0, 0, 1, 1, 6, Result::InvalidCall},
        {"no such level", 2, 0, 0, 1, 1, 4, Result::InvalidCall},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texture->UpdateRect(c.level, c.x, c.y, c.width, c.height, source.data(), c.pitch), c.result)
            << c.what;
    EXPECT_EQ(dxt->UpdateRect(0, 0, 0, 4, 4, source.data(), 16), Result::InvalidCall);
    LockedRect rect;
    ASSERT_EQ(texture->LockRect(0, rect), Result::Ok);
    EXPECT_EQ(texture->UpdateRect(0, 0, 0, 1, 1, source.data(), 4), Result::InvalidCall); // locked
    ASSERT_EQ(texture->UnlockRect(0), Result::Ok);
    const auto calls = device.CallsOf(CallKind::UpdateRect);
    // The two extra records are the refused updates of the compressed and of the locked texture.
    ASSERT_EQ(calls.size(), std::size(cases) + 2);
    EXPECT_EQ(calls[0].ToString(), "UpdateRect 0 2,1 3x2");

    // Only the rectangle's texels change, each row taken at the pitch.
    ASSERT_EQ(device.CreateTexture(8, 4, 1, Format::A8R8G8B8, texture), Result::Ok);
    std::vector<uint8_t> rows(5 * 2 * 4);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(100 + i);
    ASSERT_EQ(texture->UpdateRect(0, 2, 1, 3, 2, rows.data(), 20), Result::Ok);
    const std::vector<uint8_t>& level = RecordedLevelData(*texture, 0);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            // A new texture starts zeroed, so 0 is expected outside the rectangle. Inside, the
            // first byte of each texel is compared: (2, 2) takes rows[20], which is 120.
            const uint8_t expected = inside ? rows[((y - 1) * 5 + (x - 2)) * 4] : 0;
            EXPECT_EQ(level[(y * 8 + x) * 4], expected) << x << "," << y;
        }
}

TEST(RecordingDevice, InjectedFailuresAndLostDevice)
{
    RecordingDevice device;
    device.FailCalls(CallKind::Present, Result::DriverInternalError);
    EXPECT_EQ(device.Present(), Result::DriverInternalError);
    // An injected failure stays in force until it is replaced, here by Ok.
    device.FailCalls(CallKind::Present, Result::Ok);
    EXPECT_EQ(device.Present(), Result::Ok);

    device.SetCooperativeLevel(Result::DeviceNotReset);
    EXPECT_EQ(device.TestCooperativeLevel(), Result::DeviceNotReset);
    // While a reset is due, Present() reports DeviceLost, not the DeviceNotReset that
    // TestCooperativeLevel() gives.
    EXPECT_EQ(device.Present(), Result::DeviceLost);
    ASSERT_EQ(device.Reset({800, 600, true, false}), Result::Ok);
    EXPECT_EQ(device.TestCooperativeLevel(), Result::Ok);
    // Three presents were tried and one succeeded: failed ones are not counted, and Reset() keeps
    // the count.
    EXPECT_EQ(device.PresentCount(), 1u);
}
