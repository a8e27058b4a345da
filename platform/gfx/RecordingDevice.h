#pragma once
// A device that draws nothing and records every call, for unit tests of the
// code above the platform layer. It keeps the same state a real device
// keeps (render states, stage states, transforms, bound textures, lights),
// checks arguments the same way, gives textures real level memory, and can
// be told to fail chosen calls or to report a lost device.
#include "platform/gfx/Device.h"

#include <array>
#include <utility>
#include <map>
#include <string>
#include <vector>

namespace platform::gfx {

enum class CallKind : uint32_t {
    TestCooperativeLevel,
    Reset,
    Clear,
    BeginScene,
    EndScene,
    Present,
    SetTransform,
    SetRenderState,
    SetTextureStageState,
    SetMaterial,
    SetLight,
    LightEnable,
    CreateTexture,
    SetTexture,
    SetVertexLayout,
    DrawPrimitive,
    DrawIndexedPrimitive,
    LockRect,
    UnlockRect,
    ReadBackBuffer,
    SetDrawingDiscarded,
    UpdateRect
};
const char* CallKindName(CallKind kind);

struct RecordedCall {
    RecordedCall() = default;
    explicit RecordedCall(CallKind k) : kind(k) {}
    CallKind kind{};
    uint32_t stage = 0;    // stage, light index, texture level or transform type
    uint32_t state = 0;    // state enum value, primitive type, clear flags
    uint32_t value = 0;    // state value, colour, layout, index format
    uint32_t count = 0;    // primitive count
    uint32_t minIndex = 0; // indexed draws
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
    const Texture* texture = nullptr;
    // UpdateRect: the rectangle written.
    uint32_t x = 0, y = 0, width = 0, height = 0;
    Matrix matrix;                 // SetTransform
    std::vector<uint32_t> indices; // indexed draws: the indices read, widened
    std::string ToString() const;
};

class RecordingTexture;

class RecordingDevice : public Device {
public:
    explicit RecordingDevice(const PresentParameters& parameters = {}, Caps caps = DefaultCaps());
    static Caps DefaultCaps();

    const Caps& GetCaps() const override { return caps_; }
    Result CheckTextureFormat(Format format) const override;
    Result TestCooperativeLevel() override;
    Result Reset(const PresentParameters& parameters) override;
    const PresentParameters& GetPresentParameters() const override { return parameters_; }
    Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    Result SetDrawingDiscarded(bool discard) override;
    Result SetTransform(TransformType type, const Matrix& matrix) override;
    Result SetRenderState(RenderState state, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
    Result SetMaterial(const Material& material) override;
    Result SetLight(uint32_t index, const Light& light) override;
    Result LightEnable(uint32_t index, bool enable) override;
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format,
                         std::unique_ptr<Texture>& out) override;
    Result SetTexture(uint32_t stage, Texture* texture) override;
    Result SetVertexLayout(VertexLayout layout) override;
    Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t primitiveCount, const void* indices, IndexFormat indexFormat,
                                  const void* vertices, uint32_t stride) override;
    Result ReadBackBuffer(FrameCapture& out) override;

    // The calls made so far, in order; Clear() forgets them.
    const std::vector<RecordedCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // Calls of one kind.
    std::vector<RecordedCall> CallsOf(CallKind kind) const;
    size_t CountOf(CallKind kind) const;

    // Current state, as the calls left it.
    uint32_t GetRenderState(RenderState state) const;
    uint32_t GetTextureStageState(uint32_t stage, TextureStageState state) const;
    const Matrix& GetTransform(TransformType type) const;
    Texture* GetTexture(uint32_t stage) const;
    const Material& GetMaterial() const { return material_; }
    const Light& GetLight(uint32_t index) const { return lights_.at(index); }
    bool IsLightEnabled(uint32_t index) const { return lightEnabled_.at(index); }
    VertexLayout GetVertexLayout() const { return layout_; }
    bool InScene() const { return inScene_; }
    uint32_t PresentCount() const { return presents_; }
    // Whether clears and draws are discarded now (SetDrawingDiscarded).
    bool DrawingDiscarded() const { return discarding_; }

    // Failure injection: every later call of the kind returns the result
    // (Result::Ok clears it). TestCooperativeLevel returns the lost state.
    void FailCalls(CallKind kind, Result result);
    void SetCooperativeLevel(Result result) { cooperative_ = result; }
    // Formats CheckTextureFormat refuses.
    void RefuseFormat(Format format) { refused_.push_back(format); }
    // The frame ReadBackBuffer returns; without one it returns a black frame
    // of the back-buffer size.
    void SetFrame(FrameCapture frame) { frame_ = std::move(frame); }

private:
    friend class RecordingTexture;
    Result Record(RecordedCall call);
    void SetDefaults();

    Caps caps_;
    PresentParameters parameters_;
    std::vector<RecordedCall> calls_;
    std::map<CallKind, Result> failures_;
    std::vector<Format> refused_;
    Result cooperative_ = Result::Ok;
    std::array<uint32_t, static_cast<size_t>(RenderState::Count)> renderStates_{};
    std::array<std::array<uint32_t, static_cast<size_t>(TextureStageState::Count)>, kMaxStages> stageStates_{};
    std::map<uint32_t, Matrix> transforms_;
    std::array<Texture*, kMaxStages> textures_{};
    Material material_;
    std::array<Light, kMaxLights> lights_{};
    std::array<bool, kMaxLights> lightEnabled_{};
    VertexLayout layout_ = VertexLayout::PositionNormalTex;
    bool inScene_ = false;
    uint32_t presents_ = 0;
    bool discarding_ = false;
    FrameCapture frame_;
};

} // namespace platform::gfx

namespace platform::gfx {
// The bytes of one level of a texture made by a RecordingDevice.
const std::vector<uint8_t>& RecordedLevelData(const Texture& texture, uint32_t level);
} // namespace platform::gfx
