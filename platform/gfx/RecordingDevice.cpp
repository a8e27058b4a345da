/*
 * Stands in for a drawing device by logging calls and keeping state in plain memory. Most calls
 * take one path: build a RecordedCall, pass it to Record, return early if an injected failure
 * comes back, then check the arguments and store the new state. Such calls are therefore logged
 * even when they are rejected, and a rejected call leaves the stored state as it was. Textures log
 * through a pointer to their device, so the device has to outlive them.
 */
#include "platform/gfx/RecordingDevice.h"

#include <cstring>
#include <sstream>

namespace platform::gfx {

const char* CallKindName(CallKind kind)
{
    // The order has to match CallKind value for value, since the enum value is the index; a value
    // past the end prints as "?".
    static const char* const names[] = {
        "TestCooperativeLevel", "Reset", "Clear", "BeginScene", "EndScene", "Present",
        "SetTransform", "SetRenderState", "SetTextureStageState", "SetMaterial", "SetLight",
        "LightEnable", "CreateTexture", "SetTexture", "SetVertexLayout", "DrawPrimitive",
        "DrawIndexedPrimitive", "LockRect", "UnlockRect", "ReadBackBuffer", "SetDrawingDiscarded",
        "UpdateRect"};
    auto i = static_cast<size_t>(kind);
    return i < sizeof(names) / sizeof(names[0]) ? names[i] : "?";
}

// The fields printed depend on the kind because the same field holds different things for
// different calls. A SetTexture on stage 1 with no texture gives "SetTexture 1 null", and kinds
// without a case give the bare name.
std::string RecordedCall::ToString() const
{
    std::ostringstream out;
    out << CallKindName(kind);
    switch (kind) {
    case CallKind::SetRenderState:
        out << ' ' << RenderStateName(static_cast<RenderState>(state)) << '=' << value;
        break;
    case CallKind::SetTextureStageState:
        out << ' ' << stage << ' ' << TextureStageStateName(static_cast<TextureStageState>(state)) << '='
            << value;
        break;
    case CallKind::SetTexture:
        out << ' ' << stage << ' ' << (texture ? "texture" : "null");
        break;
    case CallKind::SetTransform:
        out << ' ' << stage;
        break;
    case CallKind::UpdateRect:
        out << ' ' << stage << ' ' << x << ',' << y << ' ' << width << 'x' << height;
        break;
    case CallKind::DrawPrimitive:
    case CallKind::DrawIndexedPrimitive:
        out << " type=" << state << " count=" << count;
        break;
    default:
        break;
    }
    return out.str();
}

// Level memory held in the texture itself, so tests can read back what the
// code above wrote.
class RecordingTexture : public Texture {
public:
    RecordingTexture(RecordingDevice* device, uint32_t width, uint32_t height, uint32_t levels, Format format)
        : Texture(width, height, levels, format), device_(device), data_(levels), locked_(levels, false)
    {
        for (uint32_t i = 0; i < levels; ++i)
            data_[i].assign(LevelByteSize(format, LevelWidth(i), LevelHeight(i)), 0);
    }

    // The lock covers a whole level and hands out a pointer straight into data_, so writes land
    // there at once and not at UnlockRect. A second LockRect of the same level before the unlock
    // returns InvalidCall and leaves out untouched.
    Result LockRect(uint32_t level, LockedRect& out) override
    {
        RecordedCall call(CallKind::LockRect);
        call.stage = level;
        call.texture = this;
        Result r = device_->Record(std::move(call));
        if (Failed(r))
            return r;
        if (level >= levels_ || locked_[level])
            return Result::InvalidCall;
        locked_[level] = true;
        out.pitch = static_cast<int32_t>(LevelPitch(format_, LevelWidth(level)));
        out.bits = data_[level].data();
        return Result::Ok;
    }

    Result UnlockRect(uint32_t level) override
    {
        RecordedCall call(CallKind::UnlockRect);
        call.stage = level;
        call.texture = this;
        Result r = device_->Record(std::move(call));
        if (Failed(r))
            return r;
        if (level >= levels_ || !locked_[level])
            return Result::InvalidCall;
        locked_[level] = false;
        return Result::Ok;
    }

    Result UpdateRect(uint32_t level, uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* bits,
                      uint32_t pitch) override
    {
        RecordedCall call(CallKind::UpdateRect);
        call.stage = level;
        call.texture = this;
        call.x = x;
        call.y = y;
        call.width = width;
        call.height = height;
        Result r = device_->Record(std::move(call));
        if (Failed(r))
            return r;
        if (!UpdateRectValid(level, x, y, width, height, bits, pitch) || locked_[level])
            return Result::InvalidCall;
        const uint32_t bpp = BytesPerTexel(format_);
        const size_t levelPitch = LevelPitch(format_, LevelWidth(level));
        // Source rows are pitch bytes apart and target rows levelPitch apart, so the copy goes row
        // by row. With 4-byte texels and a level pitch of 64, x=3, y=2 and row=1 write at 3*64 +
        // 3*4 = 204. The size_t casts widen the operands before the products are formed.
        for (uint32_t row = 0; row < height; ++row)
            std::memcpy(data_[level].data() + (size_t(y) + row) * levelPitch + size_t(x) * bpp,
                        static_cast<const uint8_t*>(bits) + size_t(row) * pitch, size_t(width) * bpp);
        return Result::Ok;
    }

    const std::vector<uint8_t>& LevelData(uint32_t level) const { return data_.at(level); }

private:
    RecordingDevice* device_;
    std::vector<std::vector<uint8_t>> data_;
    std::vector<bool> locked_;
};

// The cast is unchecked, so the texture must really be a RecordingTexture. The reference points
// into the texture and ends with it.
const std::vector<uint8_t>& RecordedLevelData(const Texture& texture, uint32_t level)
{
    return static_cast<const RecordingTexture&>(texture).LevelData(level);
}

Caps RecordingDevice::DefaultCaps()
{
    Caps caps;
    caps.maxSimultaneousTextures = 4;
    caps.maxTextureWidth = 4096;
    caps.maxTextureHeight = 4096;
    caps.maxAnisotropy = 16;
    caps.hardwareTransformAndLight = true;
    return caps;
}

RecordingDevice::RecordingDevice(const PresentParameters& parameters, Caps caps)
    : caps_(caps), parameters_(parameters)
{
    SetDefaults();
}

// Shared by the constructor and Reset, so a reset device matches a new one in these fields. Bound
// textures are only forgotten here, not destroyed, and an open scene is closed without an EndScene
// in the log.
void RecordingDevice::SetDefaults()
{
    for (size_t i = 0; i < renderStates_.size(); ++i)
        renderStates_[i] = DefaultRenderState(static_cast<RenderState>(i));
    for (uint32_t s = 0; s < kMaxStages; ++s)
        for (size_t i = 0; i < stageStates_[s].size(); ++i)
            stageStates_[s][i] = DefaultTextureStageState(s, static_cast<TextureStageState>(i));
    transforms_.clear();
    textures_.fill(nullptr);
    material_ = Material{};
    lights_.fill(Light{});
    lightEnabled_.fill(false);
    layout_ = VertexLayout::PositionNormalTex;
    inScene_ = false;
}

// The log entry is added whether or not a failure is set for the kind. The result is looked up
// before the move because it needs call.kind. Callers return a failure ahead of their own argument
// checks, so an injected one wins over InvalidCall.
Result RecordingDevice::Record(RecordedCall call)
{
    Result r = Result::Ok;
    auto it = failures_.find(call.kind);
    if (it != failures_.end())
        r = it->second;
    calls_.push_back(std::move(call));
    return r;
}

void RecordingDevice::FailCalls(CallKind kind, Result result)
{
    if (result == Result::Ok)
        failures_.erase(kind);
    else
        failures_[kind] = result;
}

std::vector<RecordedCall> RecordingDevice::CallsOf(CallKind kind) const
{
    std::vector<RecordedCall> out;
    for (const auto& c : calls_)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

size_t RecordingDevice::CountOf(CallKind kind) const
{
    size_t n = 0;
    for (const auto& c : calls_)
        n += c.kind == kind;
    return n;
}

// Not logged and not open to FailCalls; RefuseFormat is how a test makes it fail. CreateTexture
// asks here too, so a refused format also stops creation.
Result RecordingDevice::CheckTextureFormat(Format format) const
{
    if (format == Format::Unknown)
        return Result::NotAvailable;
    for (Format f : refused_)
        if (f == format)
            return Result::NotAvailable;
    return Result::Ok;
}

Result RecordingDevice::TestCooperativeLevel()
{
    Result r = Record(RecordedCall(CallKind::TestCooperativeLevel));
    return Failed(r) ? r : cooperative_;
}

// While the level is DeviceLost the reset fails, so a test has to set another level before
// recovery can work. A successful reset sets the level to Ok but keeps the log, the injected
// failures, the refused formats and the present count.
Result RecordingDevice::Reset(const PresentParameters& parameters)
{
    Result r = Record(RecordedCall(CallKind::Reset));
    if (Failed(r))
        return r;
    if (cooperative_ == Result::DeviceLost)
        return Result::DeviceLost;
    parameters_ = parameters;
    cooperative_ = Result::Ok;
    discarding_ = false;
    SetDefaults();
    return Result::Ok;
}

Result RecordingDevice::Clear(uint32_t flags, uint32_t color, float, uint32_t)
{
    RecordedCall call(CallKind::Clear);
    call.state = flags;
    call.value = color;
    return Record(std::move(call));
}

Result RecordingDevice::BeginScene()
{
    Result r = Record(RecordedCall(CallKind::BeginScene));
    if (Failed(r))
        return r;
    // Scenes do not nest. A second BeginScene fails and leaves the first scene open, so one
    // EndScene still closes it.
    if (inScene_)
        return Result::InvalidCall;
    inScene_ = true;
    return Result::Ok;
}

Result RecordingDevice::EndScene()
{
    Result r = Record(RecordedCall(CallKind::EndScene));
    if (Failed(r))
        return r;
    if (!inScene_)
        return Result::InvalidCall;
    inScene_ = false;
    return Result::Ok;
}

Result RecordingDevice::Present()
{
    Result r = Record(RecordedCall(CallKind::Present));
    if (Failed(r))
        return r;
    // Any level other than Ok is reported as DeviceLost here, while TestCooperativeLevel gives the
    // exact value. Only successful presents are counted.
    if (cooperative_ != Result::Ok)
        return Result::DeviceLost;
    ++presents_;
    return Result::Ok;
}

Result RecordingDevice::SetDrawingDiscarded(bool discard)
{
    RecordedCall call(CallKind::SetDrawingDiscarded);
    call.value = discard ? 1 : 0;
    Result r = Record(call);
    if (Failed(r))
        return r;
    discarding_ = discard;
    return Result::Ok;
}

Result RecordingDevice::SetTransform(TransformType type, const Matrix& matrix)
{
    RecordedCall call(CallKind::SetTransform);
    call.stage = static_cast<uint32_t>(type);
    call.matrix = matrix;
    Result r = Record(std::move(call));
    if (Failed(r))
        return r;
    auto t = static_cast<uint32_t>(type);
    // Besides the three named types, the values from 16 to 16 + kMaxStages - 1 are accepted, one
    // per texture stage. The matrix is in the log even for a type refused here.
    bool valid = type == TransformType::World || type == TransformType::View ||
                 type == TransformType::Projection || (t >= 16 && t < 16 + kMaxStages);
    if (!valid)
        return Result::InvalidCall;
    transforms_[t] = matrix;
    return Result::Ok;
}

const Matrix& RecordingDevice::GetTransform(TransformType type) const
{
    static const Matrix identity;
    auto it = transforms_.find(static_cast<uint32_t>(type));
    return it == transforms_.end() ? identity : it->second;
}

Result RecordingDevice::SetRenderState(RenderState state, uint32_t value)
{
    RecordedCall call(CallKind::SetRenderState);
    call.state = static_cast<uint32_t>(state);
    call.value = value;
    Result r = Record(std::move(call));
    if (Failed(r))
        return r;
    if (static_cast<size_t>(state) >= renderStates_.size())
        return Result::InvalidCall;
    renderStates_[static_cast<size_t>(state)] = value;
    return Result::Ok;
}

uint32_t RecordingDevice::GetRenderState(RenderState state) const
{
    return renderStates_.at(static_cast<size_t>(state));
}

Result RecordingDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value)
{
    RecordedCall call(CallKind::SetTextureStageState);
    call.stage = stage;
    call.state = static_cast<uint32_t>(state);
    call.value = value;
    Result r = Record(std::move(call));
    if (Failed(r))
        return r;
    if (stage >= kMaxStages || static_cast<size_t>(state) >= stageStates_[0].size())
        return Result::InvalidCall;
    stageStates_[stage][static_cast<size_t>(state)] = value;
    return Result::Ok;
}

uint32_t RecordingDevice::GetTextureStageState(uint32_t stage, TextureStageState state) const
{
    return stageStates_.at(stage).at(static_cast<size_t>(state));
}

Result RecordingDevice::SetMaterial(const Material& material)
{
    Result r = Record(RecordedCall(CallKind::SetMaterial));
    if (!Failed(r))
        material_ = material;
    return r;
}

Result RecordingDevice::SetLight(uint32_t index, const Light& light)
{
    RecordedCall call(CallKind::SetLight);
    call.stage = index;
    Result r = Record(std::move(call));
    if (Failed(r))
        return r;
    if (index >= kMaxLights)
        return Result::InvalidCall;
    lights_[index] = light;
    return Result::Ok;
}

Result RecordingDevice::LightEnable(uint32_t index, bool enable)
{
    RecordedCall call(CallKind::LightEnable);
    call.stage = index;
    call.value = enable ? 1 : 0;
    Result r = Record(std::move(call));
    if (Failed(r))
        return r;
    if (index >= kMaxLights)
        return Result::InvalidCall;
    lightEnabled_[index] = enable;
    return Result::Ok;
}

Result RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format,
                                      std::unique_ptr<Texture>& out)
{
    // This call borrows fields: stage holds the level count, state the format, value the width and
    // count the height. The level count is the one asked for, before the clamp below.
    RecordedCall call(CallKind::CreateTexture);
    call.stage = levels;
    call.state = static_cast<uint32_t>(format);
    call.value = width;
    call.count = height;
    Result r = Record(std::move(call));
    if (Failed(r))
        return r;
    if (width == 0 || height == 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight ||
        Failed(CheckTextureFormat(format)))
        return Result::InvalidCall;
    // Zero or too many levels both give the full chain. If that chain has 7 levels, a request for
    // 0 or 9 gives 7 and a request for 3 stays 3.
    uint32_t full = FullChainLevels(width, height);
    if (levels == 0 || levels > full)
        levels = full;
    out = std::make_unique<RecordingTexture>(this, width, height, levels, format);
    return Result::Ok;
}

Result RecordingDevice::SetTexture(uint32_t stage, Texture* texture)
{
    RecordedCall call(CallKind::SetTexture);
    call.stage = stage;
    call.texture = texture;
    Result r = Record(std::move(call));
    if (Failed(r))
        return r;
    if (stage >= kMaxStages)
        return Result::InvalidCall;
    // The pointer is kept without ownership, and null unbinds the stage. A texture has to live as
    // long as a test uses it through GetTexture or the log.
    textures_[stage] = texture;
    return Result::Ok;
}

Texture* RecordingDevice::GetTexture(uint32_t stage) const
{
    return textures_.at(stage);
}

Result RecordingDevice::SetVertexLayout(VertexLayout layout)
{
    RecordedCall call(CallKind::SetVertexLayout);
    call.value = static_cast<uint32_t>(layout);
    Result r = Record(std::move(call));
    if (!Failed(r))
        layout_ = layout;
    return r;
}

Result RecordingDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                        uint32_t stride)
{
    RecordedCall call(CallKind::DrawPrimitive);
    call.state = static_cast<uint32_t>(type);
    call.count = primitiveCount;
    call.stride = stride;
    call.vertexCount = VertexCountFor(type, primitiveCount);
    Result r = Record(std::move(call));
    if (Failed(r))
        return r;
    // The stride is compared with the layout set last, so SetVertexLayout has to come before the
    // draw. The vertices themselves are neither read nor copied.
    if (!vertices || stride != VertexStride(layout_) || VertexCountFor(type, primitiveCount) == 0)
        return Result::InvalidCall;
    return Result::Ok;
}

Result RecordingDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                               uint32_t primitiveCount, const void* indices,
                                               IndexFormat indexFormat, const void* vertices, uint32_t stride)
{
    RecordedCall call(CallKind::DrawIndexedPrimitive);
    call.state = static_cast<uint32_t>(type);
    call.count = primitiveCount;
    call.minIndex = minIndex;
    call.vertexCount = vertexCount;
    call.stride = stride;
    call.value = static_cast<uint32_t>(indexFormat);
    uint32_t n = VertexCountFor(type, primitiveCount);
    bool outOfRange = false;
    if (indices) {
        // Indices are copied before Record because the call is moved into the log there, so a draw
        // that then fails still shows the indices it was given.
        call.indices.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t index;
            if (indexFormat == IndexFormat::Index16) {
                uint16_t v;
                std::memcpy(&v, static_cast<const uint8_t*>(indices) + i * 2, 2);
                index = v;
            } else {
                std::memcpy(&index, static_cast<const uint8_t*>(indices) + i * 4, 4);
            }
            call.indices[i] = index;
            // The allowed range is minIndex to minIndex + vertexCount - 1. With minIndex 4 and
            // vertexCount 3, index 6 passes (2 < 3) and 7 does not (3 >= 3). Testing index <
            // minIndex first keeps the unsigned subtraction from wrapping. The loop goes on after
            // a bad index so that the log holds them all.
            outOfRange |= index < minIndex || index - minIndex >= vertexCount;
        }
    }
    Result r = Record(std::move(call));
    if (Failed(r))
        return r;
    if (!indices || !vertices || n == 0 || stride != VertexStride(layout_) || outOfRange)
        return Result::InvalidCall;
    return Result::Ok;
}

Result RecordingDevice::ReadBackBuffer(FrameCapture& out)
{
    Result r = Record(RecordedCall(CallKind::ReadBackBuffer));
    if (Failed(r))
        return r;
    // A frame given through SetFrame is returned at its own size, which need not match the back
    // buffer. A frame without pixels counts as none.
    if (!frame_.rgba.empty()) {
        out = frame_;
        return Result::Ok;
    }
    out.width = parameters_.backBufferWidth;
    out.height = parameters_.backBufferHeight;
    // Four zero bytes per pixel, alpha included: 640 by 480 gives 1,228,800 bytes.
    out.rgba.assign(size_t(out.width) * out.height * 4, 0);
    return Result::Ok;
}

} // namespace platform::gfx
