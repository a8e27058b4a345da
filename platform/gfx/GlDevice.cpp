#include "platform/gfx/GlDevice.h"

#include "platform/gfx/DxtDecode.h"
#include "platform/gfx/GlFunctions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::gfx {
namespace {

struct GlFormat {
    GLint internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    GLenum compressed = 0; // compressed internal format, 0 for plain ones
};

GlFormat GlFormatOf(Format f)
{
    switch (f) {
    case Format::R8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 0};
    case Format::A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 0};
    case Format::X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 0};
    case Format::R5G6B5: return {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
    case Format::A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 0};
    case Format::A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 0};
    case Format::L8: return {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0};
    case Format::A8: return {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    case Format::DXT1: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT};
    case Format::DXT2:
    case Format::DXT3: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT};
    case Format::DXT4:
    case Format::DXT5: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
    default: return {};
    }
}

GLenum GlBlend(uint32_t value)
{
    switch (static_cast<Blend>(value)) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    }
    return GL_ZERO;
}

GLenum GlCompare(uint32_t value)
{
    switch (static_cast<Compare>(value)) {
    case Compare::Never: return GL_NEVER;
    case Compare::Less: return GL_LESS;
    case Compare::Equal: return GL_EQUAL;
    case Compare::LessEqual: return GL_LEQUAL;
    case Compare::Greater: return GL_GREATER;
    case Compare::NotEqual: return GL_NOTEQUAL;
    case Compare::GreaterEqual: return GL_GEQUAL;
    case Compare::Always: return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

GLenum GlStencilOp(uint32_t value)
{
    switch (static_cast<StencilOp>(value)) {
    case StencilOp::Keep: return GL_KEEP;
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrSat: return GL_INCR;
    case StencilOp::DecrSat: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::Incr: return GL_INCR_WRAP;
    case StencilOp::Decr: return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

GLenum GlPrimitive(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

GLenum GlTextureArg(uint32_t arg)
{
    switch (static_cast<TextureArg>(arg & 0xF)) {
    case TextureArg::Diffuse: return GL_PRIMARY_COLOR;
    case TextureArg::Current: return GL_PREVIOUS;
    case TextureArg::Texture: return GL_TEXTURE;
    case TextureArg::TFactor: return GL_CONSTANT;
    }
    return GL_PREVIOUS;
}

void Unpack(uint32_t color, float out[4])
{
    out[0] = float((color >> 16) & 255) / 255.0f;
    out[1] = float((color >> 8) & 255) / 255.0f;
    out[2] = float(color & 255) / 255.0f;
    out[3] = float(color >> 24) / 255.0f;
}

void ToFloats(const ColorValue& c, float out[4])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// The texture filter state a GL texture object currently holds.
struct SamplerState {
    GLint minFilter = -1, magFilter = -1, wrapS = -1, wrapT = -1;
    float anisotropy = -1;
};

// Keeps presented frames to the display's refresh rate when the driver does
// not wait for the retrace itself (a software driver, vsync off in full
// screen). Where the driver waits, each swap already takes a refresh period
// and no further wait happens.
class FramePacer {
public:
    void Wait(SDL_Window* window, const PresentParameters& parameters)
    {
        if (!parameters.limitFrameRate || !HasDisplay()) {
            next_ = 0;
            return;
        }
        const uint64_t frequency = SDL_GetPerformanceFrequency();
        const uint64_t period = frequency / RefreshRate(window);
        uint64_t now = SDL_GetPerformanceCounter();
        // Far behind (a long frame, the first one): start counting afresh.
        if (next_ == 0 || now > next_ + period) {
            next_ = now + period;
            return;
        }
        while (now < next_) {
            const uint64_t left = next_ - now;
            const uint32_t millis = static_cast<uint32_t>(left * 1000 / frequency);
            if (millis > 1)
                SDL_Delay(millis - 1);
            else
                SDL_Delay(0);
            now = SDL_GetPerformanceCounter();
        }
        next_ += period;
    }

private:
    static bool HasDisplay()
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    }

    static uint64_t RefreshRate(SDL_Window* window)
    {
        SDL_DisplayMode mode{};
        int display = SDL_GetWindowDisplayIndex(window);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 20 &&
            mode.refresh_rate <= 500)
            return static_cast<uint64_t>(mode.refresh_rate);
        return 60; // the display did not say
    }

    uint64_t next_ = 0;
};

class GlDevice;

struct DeviceToken {
    GlDevice* device = nullptr;
};

class GlTexture : public Texture {
public:
    GlTexture(std::weak_ptr<DeviceToken> token, const GlFunctions& gl, GLuint name, bool software,
              uint32_t width, uint32_t height, uint32_t levels, Format format)
        : Texture(width, height, levels, format), token_(std::move(token)), gl_(gl), name_(name),
          software_(software), staging_(levels), uploaded_(levels, false), locked_(levels, false)
    {
    }
    ~GlTexture() override;

    Result LockRect(uint32_t level, LockedRect& out) override;
    Result UnlockRect(uint32_t level) override;
    Result UpdateRect(uint32_t level, uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* bits,
                      uint32_t pitch) override;

    GLuint Name() const { return name_; }
    SamplerState sampler;

private:
    bool DeviceAlive() const { return !token_.expired() && token_.lock()->device; }
    void Bind();

    std::weak_ptr<DeviceToken> token_;
    const GlFunctions& gl_;
    GLuint name_;
    bool software_; // compressed data decoded here, the staging copy is kept
    std::vector<std::vector<uint8_t>> staging_;
    std::vector<bool> uploaded_;
    std::vector<bool> locked_;
};

class GlDevice : public Device {
public:
    GlDevice(SDL_Window* window, SDL_GLContext context, const GlFunctions& gl)
        : window_(window), context_(context), gl_(gl), token_(std::make_shared<DeviceToken>())
    {
        token_->device = this;
    }

    ~GlDevice() override
    {
        token_->device = nullptr;
        SDL_GL_MakeCurrent(window_, context_);
        SDL_GL_DeleteContext(context_);
    }

    void Init(const PresentParameters& parameters)
    {
        std::string ext = reinterpret_cast<const char*>(gl_.GetString(GL_EXTENSIONS) ? gl_.GetString(GL_EXTENSIONS) : reinterpret_cast<const GLubyte*>(""));
        auto has = [&](const char* name) {
            size_t len = std::strlen(name);
            for (size_t pos = ext.find(name); pos != std::string::npos; pos = ext.find(name, pos + 1))
                if ((pos == 0 || ext[pos - 1] == ' ') && (pos + len == ext.size() || ext[pos + len] == ' '))
                    return true;
            return false;
        };
        s3tc_ = has("GL_EXT_texture_compression_s3tc") && !SDL_getenv("VELKOR_GL_NO_S3TC");
        anisotropic_ = has("GL_EXT_texture_filter_anisotropic") || has("GL_ARB_texture_filter_anisotropic");
        bgraColors_ = has("GL_EXT_vertex_array_bgra") || has("GL_ARB_vertex_array_bgra");
        // Discarding whole frames needs OpenGL 3.0 or the extension that
        // brought the switch in.
        const char* version = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
        discardable_ = (version != nullptr && std::atoi(version) >= 3) || has("GL_EXT_transform_feedback");

        GLint units = 1, size = 0;
        gl_.GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        caps_.maxSimultaneousTextures = std::clamp<uint32_t>(uint32_t(std::max(units, 1)), 1, kMaxStages);
        caps_.maxTextureWidth = caps_.maxTextureHeight = uint32_t(std::max(size, 64));
        caps_.maxAnisotropy = 1;
        if (anisotropic_) {
            GLfloat aniso = 1;
            gl_.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
            caps_.maxAnisotropy = uint32_t(std::max(1.0f, aniso));
        }
        caps_.hardwareTransformAndLight = true;
        ApplyPresent(parameters);
        SetDefaults();
    }

    const Caps& GetCaps() const override { return caps_; }

    Result CheckTextureFormat(Format format) const override
    {
        return GlFormatOf(format).internal ? Result::Ok : Result::NotAvailable;
    }

    // A context that could not be made current, or a frame call that
    // failed, leaves the device needing a reset: the engine stops drawing on
    // such a failure and only a reset brings the device back.
    Result TestCooperativeLevel() override { return needsReset_ ? Result::DeviceNotReset : Result::Ok; }

    Result Reset(const PresentParameters& parameters) override
    {
        if (!MakeCurrent())
            return Result::DeviceLost;
        // A scene left open by a failed frame is closed by the reset.
        inScene_ = false;
        needsReset_ = false;
        RestartStream();
        ApplyPresent(parameters);
        SetDefaults();
        return Result::Ok;
    }


    const PresentParameters& GetPresentParameters() const override { return parameters_; }

    Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override
    {
        // Another context may be current (a second device, a video player).
        if (!MakeCurrent())
            return Failure(Result::DeviceLost);
        SubmitBatch();
        GLbitfield mask = 0;
        if (flags & ClearTarget) {
            float c[4];
            Unpack(color, c);
            gl_.ClearColor(c[0], c[1], c[2], c[3]);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & ClearZBuffer) {
            gl_.ClearDepth(std::clamp(z, 0.0f, 1.0f));
            gl_.DepthMask(GL_TRUE); // a clear ignores the depth write state
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (flags & ClearStencil) {
            gl_.ClearStencil(GLint(stencil));
            gl_.StencilMask(~0u);
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        if (mask && !discarding_)
            gl_.Clear(mask);
        gl_.DepthMask(RS(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
        gl_.StencilMask(RS(RenderState::StencilWriteMask));
        return Result::Ok;
    }

    Result BeginScene() override
    {
        if (inScene_)
            return Failure(Result::InvalidCall);
        inScene_ = true;
        return Result::Ok;
    }

    Result EndScene() override
    {
        if (!inScene_)
            return Failure(Result::InvalidCall);
        // The driver has taken its copy of every vertex by the time a draw
        // returns, so the next scene writes its vertices over this one's:
        // scenes drawn without a present in between (a frame read back, a
        // picture drawn for a texture) keep reusing the same warm memory
        // instead of walking through the whole stream.
        RestartStream();
        inScene_ = false;
        return Result::Ok;
    }

    Result Present() override
    {
        if (inScene_)
            return Failure(Result::InvalidCall);
        if (!MakeCurrent()) // the swap acts on the current context
            return Failure(Result::DeviceLost);
        RestartStream();
        SDL_GL_SwapWindow(window_);
        pacer_.Wait(window_, parameters_);
        return Result::Ok;
    }

    Result SetDrawingDiscarded(bool discard) override
    {
        if (!discardable_)
            return discard ? Result::NotAvailable : Result::Ok;
        if (discard != discarding_) {
            if (!MakeCurrent())
                return Failure(Result::DeviceLost);
            if (discard)
                gl_.Enable(kRasterizerDiscard);
            else
                gl_.Disable(kRasterizerDiscard);
            discarding_ = discard;
        }
        return Result::Ok;
    }

    Result SetTransform(TransformType type, const Matrix& matrix) override
    {
        // A matrix set again unchanged costs nothing at the next draw.
        auto t = static_cast<uint32_t>(type);
        if (type == TransformType::World) {
            if (world_ == matrix)
                return Result::Ok;
            world_ = matrix;
            modelViewDirty_ = true;
        } else if (type == TransformType::View) {
            if (view_ == matrix)
                return Result::Ok;
            view_ = matrix;
            modelViewDirty_ = true;
            lightsDirty_ = true; // lights are placed in view space
        } else if (type == TransformType::Projection) {
            if (projection_ == matrix)
                return Result::Ok;
            projection_ = matrix;
            projectionDirty_ = true;
        } else if (t >= 16 && t < 16 + kMaxStages) {
            if (textureMatrix_[t - 16] == matrix)
                return Result::Ok;
            textureMatrix_[t - 16] = matrix;
            stagesDirty_ = true;
        } else {
            return Result::InvalidCall;
        }
        return Result::Ok;
    }

    Result SetRenderState(RenderState state, uint32_t value) override
    {
        auto i = static_cast<size_t>(state);
        if (i >= renderStates_.size())
            return Result::InvalidCall;
        if (renderStates_[i] == value)
            return Result::Ok;
        renderStates_[i] = value;
        renderDirty_[i] = true;
        anyRenderDirty_ = true;
        return Result::Ok;
    }

    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override
    {
        auto i = static_cast<size_t>(state);
        if (stage >= kMaxStages || i >= stageStates_[0].size())
            return Result::InvalidCall;
        if (stageStates_[stage][i] == value)
            return Result::Ok;
        stageStates_[stage][i] = value;
        stagesDirty_ = true;
        return Result::Ok;
    }

    Result SetMaterial(const Material& material) override
    {
        material_ = material;
        materialDirty_ = true;
        return Result::Ok;
    }

    Result SetLight(uint32_t index, const Light& light) override
    {
        if (index >= kMaxLights)
            return Result::InvalidCall;
        lights_[index] = light;
        lightsDirty_ = true;
        return Result::Ok;
    }

    Result LightEnable(uint32_t index, bool enable) override
    {
        if (index >= kMaxLights)
            return Result::InvalidCall;
        lightEnabled_[index] = enable;
        lightsDirty_ = true;
        return Result::Ok;
    }

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format,
                         std::unique_ptr<Texture>& out) override
    {
        GlFormat f = GlFormatOf(format);
        if (!f.internal || width == 0 || height == 0 || width > caps_.maxTextureWidth ||
            height > caps_.maxTextureHeight)
            return Result::InvalidCall;
        MakeCurrent();
        uint32_t full = FullChainLevels(width, height);
        if (levels == 0 || levels > full)
            levels = full;
        bool software = f.compressed && !s3tc_;
        GLuint name = 0;
        gl_.GetError();
        gl_.GenTextures(1, &name);
        BindForSetup(name);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        std::vector<uint8_t> zeros;
        for (uint32_t i = 0; i < levels; ++i) {
            GLsizei w = GLsizei(std::max(width >> i, 1u)), h = GLsizei(std::max(height >> i, 1u));
            if (f.compressed && !software) {
                zeros.assign(LevelByteSize(format, uint32_t(w), uint32_t(h)), 0);
                gl_.CompressedTexImage2D(GL_TEXTURE_2D, GLint(i), f.compressed, w, h, 0, GLsizei(zeros.size()),
                                         zeros.data());
            } else {
                gl_.TexImage2D(GL_TEXTURE_2D, GLint(i), f.internal, w, h, 0, f.format, f.type, nullptr);
            }
        }
        GLenum error = gl_.GetError();
        if (error != GL_NO_ERROR) {
            gl_.DeleteTextures(1, &name);
            return error == GL_OUT_OF_MEMORY ? Result::OutOfVideoMemory : Result::InvalidCall;
        }
        out = std::make_unique<GlTexture>(token_, gl_, name, software, width, height, levels, format);
        return Result::Ok;
    }

    Result SetTexture(uint32_t stage, Texture* texture) override
    {
        if (stage >= kMaxStages)
            return Result::InvalidCall;
        auto* glTexture = dynamic_cast<GlTexture*>(texture);
        if (texture && !glTexture) {
            textures_[stage] = nullptr;
            stagesDirty_ = true;
            return Result::InvalidCall;
        }
        // Renderers set the texture before every draw; the same one again
        // changes nothing.
        if (textures_[stage] == glTexture)
            return Result::Ok;
        // One texture exchanged for another leaves which units are on and
        // how they combine as they were: the next draw only binds it.
        if (textures_[stage] && glTexture)
            texturesDirty_ = true;
        else
            stagesDirty_ = true;
        textures_[stage] = glTexture;
        return Result::Ok;
    }

    Result SetVertexLayout(VertexLayout layout) override
    {
        if (layout != VertexLayout::PositionNormalTex && layout != VertexLayout::PositionNormalColorTex)
            return Result::InvalidCall;
        if (layout != layout_)
            lightingDirty_ = true; // colour material depends on the layout
        layout_ = layout;
        return Result::Ok;
    }

    Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride) override
    {
        uint32_t n = VertexCountFor(type, primitiveCount);
        if (!inScene_ || !vertices || n == 0 || stride != VertexStride(layout_))
            return Result::InvalidCall;
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        if (BeginBatchedDraw(type)) {
            const uint32_t base = AppendVertices(bytes, n);
            for (uint32_t i = 0; i < n; ++i)
                batchIndices_.push_back(base + i);
            return Result::Ok;
        }
        SetArrays(bytes, 0, n, layout_, RS(RenderState::Lighting) != 0);
        if (!discarding_)
            gl_.DrawArrays(GlPrimitive(type), 0, GLsizei(n));
        return Result::Ok;
    }

    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t primitiveCount, const void* indices, IndexFormat indexFormat,
                                  const void* vertices, uint32_t stride) override
    {
        uint32_t n = VertexCountFor(type, primitiveCount);
        if (!inScene_ || !vertices || !indices || n == 0 || vertexCount == 0 ||
            stride != VertexStride(layout_) ||
            (indexFormat != IndexFormat::Index16 && indexFormat != IndexFormat::Index32))
            return Result::InvalidCall;
        // Indices outside the announced range would read vertex memory the
        // caller never gave us: refuse the draw.
        const uint64_t end = uint64_t(minIndex) + vertexCount;
        if (indexFormat == IndexFormat::Index16) {
            const auto* p = static_cast<const uint16_t*>(indices);
            for (uint32_t i = 0; i < n; ++i)
                if (p[i] < minIndex || p[i] >= end)
                    return Result::InvalidCall;
        } else {
            const auto* p = static_cast<const uint32_t*>(indices);
            for (uint32_t i = 0; i < n; ++i)
                if (p[i] < minIndex || p[i] >= end)
                    return Result::InvalidCall;
        }
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        if (BeginBatchedDraw(type)) {
            // Only the announced range is copied; the indices are rebased
            // onto where it lands in the stream.
            const uint32_t base =
                AppendVertices(bytes + size_t(minIndex) * VertexStride(layout_), vertexCount) - minIndex;
            const size_t first = batchIndices_.size();
            batchIndices_.resize(first + n);
            uint32_t* out = batchIndices_.data() + first;
            if (indexFormat == IndexFormat::Index16) {
                const auto* p = static_cast<const uint16_t*>(indices);
                for (uint32_t i = 0; i < n; ++i)
                    out[i] = base + p[i];
            } else {
                const auto* p = static_cast<const uint32_t*>(indices);
                for (uint32_t i = 0; i < n; ++i)
                    out[i] = base + p[i];
            }
            return Result::Ok;
        }
        SetArrays(bytes, minIndex, vertexCount, layout_, RS(RenderState::Lighting) != 0);
        // The range is known (checked above), so the driver need not scan
        // the indices to find which vertices to take.
        if (!discarding_)
            gl_.DrawRangeElements(GlPrimitive(type), minIndex, GLuint(end - 1), GLsizei(n),
                                  indexFormat == IndexFormat::Index16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                  indices);
        return Result::Ok;
    }

    Result ReadBackBuffer(FrameCapture& out) override
    {
        MakeCurrent();
        SubmitBatch();
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        out.width = std::min<uint32_t>(parameters_.backBufferWidth, uint32_t(std::max(dw, 0)));
        out.height = std::min<uint32_t>(parameters_.backBufferHeight, uint32_t(std::max(dh, 0)));
        // Every byte is read back, so a capture reused frame after frame is
        // not cleared first.
        out.rgba.resize(size_t(out.width) * out.height * 4);
        if (out.rgba.empty())
            return Result::Ok;
        gl_.ReadBuffer(GL_BACK);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl_.ReadPixels(0, 0, GLsizei(out.width), GLsizei(out.height), GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
        return Result::Ok;
    }

    // Called as the texture goes; its name is deleted right after, in this
    // device's context.
    void ForgetTexture(const GlTexture* texture)
    {
        MakeCurrent();
        SubmitBatch(); // draws recorded with it go first
        for (auto& t : textures_)
            if (t == texture) {
                t = nullptr;
                stagesDirty_ = true;
            }
        for (auto& b : boundNames_)
            if (b == texture->Name())
                b = 0;
    }

    void BindForSetup(GLuint name)
    {
        MakeCurrent();
        SubmitBatch(); // a texture changes after the draws recorded before
        SelectUnit(0);
        gl_.BindTexture(GL_TEXTURE_2D, name);
        boundNames_[0] = name;
        stagesDirty_ = true;
    }

private:
    uint32_t RS(RenderState s) const { return renderStates_[static_cast<size_t>(s)]; }
    uint32_t TS(uint32_t stage, TextureStageState s) const { return stageStates_[stage][static_cast<size_t>(s)]; }

    bool MakeCurrent()
    {
        if (SDL_GL_GetCurrentContext() != context_)
            return SDL_GL_MakeCurrent(window_, context_) == 0;
        return true;
    }

    Result Failure(Result result)
    {
        needsReset_ = true;
        return result;
    }

    void ApplyPresent(const PresentParameters& parameters)
    {
        parameters_ = parameters;
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        if (parameters_.backBufferWidth == 0)
            parameters_.backBufferWidth = uint32_t(std::max(dw, 1));
        if (parameters_.backBufferHeight == 0)
            parameters_.backBufferHeight = uint32_t(std::max(dh, 1));
        const bool waitForRetrace =
            parameters_.windowed ? parameters_.limitFrameRate : parameters_.vsync;
        SDL_GL_SetSwapInterval(waitForRetrace ? 1 : 0);
        gl_.Viewport(0, 0, GLsizei(parameters_.backBufferWidth), GLsizei(parameters_.backBufferHeight));
    }

    // Every state back to its default, sent to GL in full.
    void SetDefaults()
    {
        for (size_t i = 0; i < renderStates_.size(); ++i) {
            renderStates_[i] = DefaultRenderState(static_cast<RenderState>(i));
            renderDirty_[i] = true;
        }
        anyRenderDirty_ = true;
        for (uint32_t s = 0; s < kMaxStages; ++s)
            for (size_t i = 0; i < stageStates_[s].size(); ++i)
                stageStates_[s][i] = DefaultTextureStageState(s, static_cast<TextureStageState>(i));
        world_ = view_ = projection_ = Matrix{};
        textureMatrix_.fill(Matrix{});
        textures_.fill(nullptr);
        boundNames_.fill(~0u);
        unitEnabled_.fill(-1);
        appliedStages_.fill(AppliedStage{});
        activeUnit_ = ~0u;
        material_ = Material{};
        lights_.fill(Light{});
        lightEnabled_.fill(false);
        layout_ = VertexLayout::PositionNormalTex;
        inScene_ = false;
        if (discarding_)
            gl_.Disable(kRasterizerDiscard);
        discarding_ = false;
        modelViewDirty_ = projectionDirty_ = stagesDirty_ = materialDirty_ = lightsDirty_ = lightingDirty_ = true;
        activeUnits_ = 0;

        gl_.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
        gl_.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        gl_.EnableClientState(GL_VERTEX_ARRAY);
        gl_.EnableClientState(GL_NORMAL_ARRAY);
        normalArray_ = true;
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
        colorArray_ = false;
        gl_.DisableClientState(GL_COLOR_ARRAY);
        gl_.Color4f(1, 1, 1, 1);
        for (uint32_t u = 0; u < caps_.maxSimultaneousTextures; ++u) {
            gl_.ClientActiveTexture(GL_TEXTURE0 + u);
            gl_.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        clientUnit_ = caps_.maxSimultaneousTextures - 1;
        texCoordArrays_ = 0;
        arraysBase_ = nullptr; // the arrays are set again at the next draw
    }

    void Flush()
    {
        if (anyRenderDirty_)
            FlushRenderStates();
        if (projectionDirty_) {
            // Depth from [0, 1] to GL's [-1, 1], and half a pixel so that
            // pixel centres fall on integer screen coordinates.
            //
            // An edge on a row of pixel centres belongs to the triangle below
            // it on screen (the top edge is inside, the bottom edge outside),
            // while GL gives such a row to the triangle above it. Lifting the
            // picture by one step of the rasteriser's sub-pixel grid (1/256
            // of a pixel) takes the centres off the edges so that every
            // driver fills the rows the screen convention asks for; sampling
            // moves by the same negligible amount. Columns already follow the
            // same rule in both (the left edge is inside).
            constexpr float kEdgeLift = 1.0f / 256.0f;
            Matrix fix;
            fix(3, 0) = 1.0f / float(parameters_.backBufferWidth);
            fix(3, 1) = (-1.0f + 2.0f * kEdgeLift) / float(parameters_.backBufferHeight);
            fix(2, 2) = 2.0f;
            fix(3, 2) = -1.0f;
            Matrix p = Multiply(projection_, fix);
            gl_.MatrixMode(GL_PROJECTION);
            gl_.LoadMatrixf(p.m);
            projectionDirty_ = false;
        }
        if (lightsDirty_)
            FlushLights();
        if (modelViewDirty_) {
            Matrix mv = Multiply(world_, view_);
            gl_.MatrixMode(GL_MODELVIEW);
            gl_.LoadMatrixf(mv.m);
            modelViewDirty_ = false;
        }
        if (lightingDirty_ || materialDirty_)
            FlushLighting();
        if (stagesDirty_)
            FlushStages();
        else if (texturesDirty_)
            FlushTextures();
    }

    void Toggle(GLenum cap, bool on) { on ? gl_.Enable(cap) : gl_.Disable(cap); }

    void FlushRenderStates()
    {
        auto dirty = [&](RenderState s) { return renderDirty_[static_cast<size_t>(s)]; };
        if (dirty(RenderState::ZEnable))
            Toggle(GL_DEPTH_TEST, RS(RenderState::ZEnable) != 0);
        if (dirty(RenderState::ZWriteEnable))
            gl_.DepthMask(RS(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
        if (dirty(RenderState::ZFunc))
            gl_.DepthFunc(GlCompare(RS(RenderState::ZFunc)));
        if (dirty(RenderState::AlphaBlendEnable))
            Toggle(GL_BLEND, RS(RenderState::AlphaBlendEnable) != 0);
        if (dirty(RenderState::SrcBlend) || dirty(RenderState::DestBlend))
            gl_.BlendFunc(GlBlend(RS(RenderState::SrcBlend)), GlBlend(RS(RenderState::DestBlend)));
        if (dirty(RenderState::AlphaTestEnable))
            Toggle(GL_ALPHA_TEST, RS(RenderState::AlphaTestEnable) != 0);
        if (dirty(RenderState::AlphaFunc) || dirty(RenderState::AlphaRef))
            gl_.AlphaFunc(GlCompare(RS(RenderState::AlphaFunc)), float(RS(RenderState::AlphaRef) & 255) / 255.0f);
        if (dirty(RenderState::CullMode)) {
            // No y flip happens between the two conventions, so a triangle
            // that is clockwise on screen is clockwise in GL window space.
            auto cull = static_cast<Cull>(RS(RenderState::CullMode));
            if (cull == Cull::CW || cull == Cull::CCW) {
                gl_.Enable(GL_CULL_FACE);
                gl_.CullFace(GL_BACK);
                gl_.FrontFace(cull == Cull::CW ? GL_CCW : GL_CW);
            } else {
                gl_.Disable(GL_CULL_FACE);
            }
        }
        if (dirty(RenderState::Ambient)) {
            float c[4];
            Unpack(RS(RenderState::Ambient), c);
            gl_.LightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
        }
        if (dirty(RenderState::NormalizeNormals))
            Toggle(GL_NORMALIZE, RS(RenderState::NormalizeNormals) != 0);
        if (dirty(RenderState::Lighting) || dirty(RenderState::ColorVertex) ||
            dirty(RenderState::DiffuseMaterialSource) || dirty(RenderState::AmbientMaterialSource) ||
            dirty(RenderState::SpecularMaterialSource) || dirty(RenderState::EmissiveMaterialSource))
            lightingDirty_ = true;
        if (dirty(RenderState::SpecularEnable))
            materialDirty_ = true;
        if (dirty(RenderState::StencilEnable))
            Toggle(GL_STENCIL_TEST, RS(RenderState::StencilEnable) != 0);
        if (dirty(RenderState::StencilFunc) || dirty(RenderState::StencilRef) || dirty(RenderState::StencilMask))
            gl_.StencilFunc(GlCompare(RS(RenderState::StencilFunc)), GLint(RS(RenderState::StencilRef)),
                            RS(RenderState::StencilMask));
        if (dirty(RenderState::StencilWriteMask))
            gl_.StencilMask(RS(RenderState::StencilWriteMask));
        if (dirty(RenderState::StencilFail) || dirty(RenderState::StencilZFail) || dirty(RenderState::StencilPass))
            gl_.StencilOp(GlStencilOp(RS(RenderState::StencilFail)), GlStencilOp(RS(RenderState::StencilZFail)),
                          GlStencilOp(RS(RenderState::StencilPass)));
        if (dirty(RenderState::TextureFactor))
            stagesDirty_ = true;
        if (dirty(RenderState::FillMode)) {
            auto mode = static_cast<FillMode>(RS(RenderState::FillMode));
            gl_.PolygonMode(GL_FRONT_AND_BACK, mode == FillMode::Point       ? GL_POINT
                                               : mode == FillMode::Wireframe ? GL_LINE
                                                                             : GL_FILL);
        }
        if (dirty(RenderState::ShadeMode))
            gl_.ShadeModel(static_cast<ShadeMode>(RS(RenderState::ShadeMode)) == ShadeMode::Flat ? GL_FLAT : GL_SMOOTH);
        renderDirty_.fill(false);
        anyRenderDirty_ = false;
    }

    void FlushLights()
    {
        // Light positions and directions are world-space: GL transforms
        // them by the model-view matrix current when they are given.
        gl_.MatrixMode(GL_MODELVIEW);
        gl_.LoadMatrixf(view_.m);
        const float black[4] = {0, 0, 0, 1};
        for (uint32_t i = 0; i < kMaxLights; ++i) {
            GLenum id = GL_LIGHT0 + i;
            if (!lightEnabled_[i]) {
                gl_.Disable(id);
                continue;
            }
            const Light& l = lights_[i];
            float c[4];
            ToFloats(l.diffuse, c);
            gl_.Lightfv(id, GL_DIFFUSE, c);
            ToFloats(l.ambient, c);
            gl_.Lightfv(id, GL_AMBIENT, c);
            if (RS(RenderState::SpecularEnable)) {
                ToFloats(l.specular, c);
                gl_.Lightfv(id, GL_SPECULAR, c);
            } else {
                gl_.Lightfv(id, GL_SPECULAR, black);
            }
            if (l.type == LightType::Directional) {
                // GL wants the direction towards the light.
                float p[4] = {-l.direction[0], -l.direction[1], -l.direction[2], 0};
                gl_.Lightfv(id, GL_POSITION, p);
                gl_.Lightf(id, GL_SPOT_CUTOFF, 180);
                gl_.Lightf(id, GL_CONSTANT_ATTENUATION, 1);
                gl_.Lightf(id, GL_LINEAR_ATTENUATION, 0);
                gl_.Lightf(id, GL_QUADRATIC_ATTENUATION, 0);
            } else {
                float p[4] = {l.position[0], l.position[1], l.position[2], 1};
                gl_.Lightfv(id, GL_POSITION, p);
                bool noAttenuation = l.attenuation0 == 0 && l.attenuation1 == 0 && l.attenuation2 == 0;
                gl_.Lightf(id, GL_CONSTANT_ATTENUATION, noAttenuation ? 1.0f : l.attenuation0);
                gl_.Lightf(id, GL_LINEAR_ATTENUATION, l.attenuation1);
                gl_.Lightf(id, GL_QUADRATIC_ATTENUATION, l.attenuation2);
                if (l.type == LightType::Spot) {
                    float d[3] = {l.direction[0], l.direction[1], l.direction[2]};
                    gl_.Lightfv(id, GL_SPOT_DIRECTION, d);
                    float cutoff = std::clamp(l.phi * 0.5f * 57.2957795f, 0.0f, 90.0f);
                    gl_.Lightf(id, GL_SPOT_CUTOFF, cutoff);
                    gl_.Lightf(id, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
                } else {
                    gl_.Lightf(id, GL_SPOT_CUTOFF, 180);
                }
            }
            gl_.Enable(id);
        }
        lightsDirty_ = false;
        modelViewDirty_ = true;
    }

    void UploadMaterial()
    {
        float c[4];
        ToFloats(material_.diffuse, c);
        gl_.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
        ToFloats(material_.ambient, c);
        gl_.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
        ColorValue specular = RS(RenderState::SpecularEnable) ? material_.specular : ColorValue{};
        ToFloats(specular, c);
        gl_.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
        ToFloats(material_.emissive, c);
        gl_.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
        gl_.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));
    }

    void FlushLighting()
    {
        bool lighting = RS(RenderState::Lighting) != 0;
        Toggle(GL_LIGHTING, lighting);
        // Vertex colours feed the material only when the vertices have one.
        bool vertexColors = lighting && RS(RenderState::ColorVertex) &&
                            layout_ == VertexLayout::PositionNormalColorTex;
        bool diffuse = vertexColors && RS(RenderState::DiffuseMaterialSource) ==
                                           static_cast<uint32_t>(MaterialColorSource::Color1);
        bool ambient = vertexColors && RS(RenderState::AmbientMaterialSource) ==
                                           static_cast<uint32_t>(MaterialColorSource::Color1);
        // GL's colour material overwrites the material, so it is switched
        // off first and the material sent again before it applies.
        gl_.Disable(GL_COLOR_MATERIAL);
        UploadMaterial();
        if (diffuse || ambient) {
            gl_.ColorMaterial(GL_FRONT_AND_BACK, diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE
                                                 : diffuse          ? GL_DIFFUSE
                                                                    : GL_AMBIENT);
            gl_.Enable(GL_COLOR_MATERIAL);
        }
        lightingDirty_ = materialDirty_ = false;
    }

    static GLint MinFilter(uint32_t min, uint32_t mip)
    {
        bool linear = static_cast<TextureFilter>(min) != TextureFilter::Point &&
                      static_cast<TextureFilter>(min) != TextureFilter::None;
        switch (static_cast<TextureFilter>(mip)) {
        case TextureFilter::Point: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        case TextureFilter::Linear:
        case TextureFilter::Anisotropic: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        default: return linear ? GL_LINEAR : GL_NEAREST;
        }
    }

    void SetCombine(GLenum combine, GLenum scale, GLenum src0, GLenum src1, GLenum src2, GLenum operand,
                    uint32_t op, uint32_t arg1, uint32_t arg2)
    {
        GLenum mode = GL_MODULATE;
        GLint factor = 1;
        GLenum a = GlTextureArg(arg1), b = GlTextureArg(arg2), c = GL_PRIMARY_COLOR;
        switch (static_cast<TextureOp>(op)) {
        case TextureOp::SelectArg1: mode = GL_REPLACE; break;
        case TextureOp::SelectArg2:
            mode = GL_REPLACE;
            a = b;
            break;
        case TextureOp::Modulate2x: factor = 2; break;
        case TextureOp::Modulate4x: factor = 4; break;
        case TextureOp::Add: mode = GL_ADD; break;
        case TextureOp::AddSigned: mode = GL_ADD_SIGNED; break;
        case TextureOp::Subtract: mode = GL_SUBTRACT; break;
        case TextureOp::BlendDiffuseAlpha:
            mode = GL_INTERPOLATE;
            c = GL_PRIMARY_COLOR;
            break;
        case TextureOp::BlendTextureAlpha:
            mode = GL_INTERPOLATE;
            c = GL_TEXTURE;
            break;
        case TextureOp::Disable:
            mode = GL_REPLACE;
            a = GL_PREVIOUS;
            break;
        default: break;
        }
        gl_.TexEnvi(GL_TEXTURE_ENV, combine, GLint(mode));
        gl_.TexEnvi(GL_TEXTURE_ENV, scale, factor);
        gl_.TexEnvi(GL_TEXTURE_ENV, src0, GLint(a));
        gl_.TexEnvi(GL_TEXTURE_ENV, src1, GLint(b));
        gl_.TexEnvi(GL_TEXTURE_ENV, src2, GLint(c));
        GLenum op0 = src0 == GL_SRC0_RGB ? GL_OPERAND0_RGB : GL_OPERAND0_ALPHA;
        gl_.TexEnvi(GL_TEXTURE_ENV, op0, GLint(operand));
        gl_.TexEnvi(GL_TEXTURE_ENV, op0 + 1, GLint(operand));
        gl_.TexEnvi(GL_TEXTURE_ENV, op0 + 2, GLint(GL_SRC_ALPHA));
    }

    // Sends the stages to GL. Each unit's combiner setup and texture matrix
    // are sent only when they differ from what the unit already holds, so a
    // texture change between draws costs a bind and nothing more.
    void FlushStages()
    {
        const uint32_t factorValue = RS(RenderState::TextureFactor);
        bool stopped = false;
        bool matrixModeChanged = false;
        activeUnits_ = 0;
        for (uint32_t s = 0; s < caps_.maxSimultaneousTextures; ++s) {
            GlTexture* texture = textures_[s];
            bool on = !stopped && texture && TS(s, TextureStageState::ColorOp) != uint32_t(TextureOp::Disable);
            if (TS(s, TextureStageState::ColorOp) == uint32_t(TextureOp::Disable))
                stopped = true; // the stages after a disabled one do nothing
            if (!on) {
                // A stage without a texture passes the colour through.
                if (unitEnabled_[s] != 0) {
                    SelectUnit(s);
                    gl_.Disable(GL_TEXTURE_2D);
                    unitEnabled_[s] = 0;
                }
                continue;
            }
            SelectUnit(s);
            activeUnits_ = s + 1;
            if (unitEnabled_[s] != 1) {
                gl_.Enable(GL_TEXTURE_2D);
                unitEnabled_[s] = 1;
            }
            if (boundNames_[s] != texture->Name()) {
                gl_.BindTexture(GL_TEXTURE_2D, texture->Name());
                boundNames_[s] = texture->Name();
            }
            samplers_[s] = WantedSampler(s);
            ApplySampler(samplers_[s], *texture);
            AppliedStage& applied = appliedStages_[s];
            if (!applied.valid || applied.states != stageStates_[s] || applied.factor != factorValue) {
                float factor[4];
                Unpack(factorValue, factor);
                gl_.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
                gl_.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
                SetCombine(GL_COMBINE_RGB, GL_RGB_SCALE, GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB, GL_SRC_COLOR,
                           TS(s, TextureStageState::ColorOp), TS(s, TextureStageState::ColorArg1),
                           TS(s, TextureStageState::ColorArg2));
                // A disabled alpha operation keeps the alpha of the stages before.
                SetCombine(GL_COMBINE_ALPHA, GL_ALPHA_SCALE, GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA,
                           GL_SRC_ALPHA, TS(s, TextureStageState::AlphaOp), TS(s, TextureStageState::AlphaArg1),
                           TS(s, TextureStageState::AlphaArg2));
                applied.states = stageStates_[s];
                applied.factor = factorValue;
            }
            const Matrix textureMatrix = TextureMatrixFor(s);
            if (!applied.valid || applied.textureMatrix != textureMatrix) {
                gl_.MatrixMode(GL_TEXTURE);
                gl_.LoadMatrixf(textureMatrix.m);
                applied.textureMatrix = textureMatrix;
                matrixModeChanged = true;
            }
            applied.valid = true;
        }
        if (matrixModeChanged)
            gl_.MatrixMode(GL_MODELVIEW);
        stagesDirty_ = texturesDirty_ = false;
    }

    // Only textures were exchanged since the stages were sent: each unit
    // that is on binds its stage's texture and gives it the stage's filter
    // and addressing.
    void FlushTextures()
    {
        for (uint32_t s = 0; s < activeUnits_; ++s) {
            GlTexture* texture = textures_[s];
            if (unitEnabled_[s] != 1 || !texture)
                continue;
            SelectUnit(s);
            if (boundNames_[s] != texture->Name()) {
                gl_.BindTexture(GL_TEXTURE_2D, texture->Name());
                boundNames_[s] = texture->Name();
            }
            ApplySampler(samplers_[s], *texture);
        }
        texturesDirty_ = false;
    }

    void SelectUnit(uint32_t unit)
    {
        if (activeUnit_ != unit) {
            gl_.ActiveTexture(GL_TEXTURE0 + unit);
            activeUnit_ = unit;
        }
    }

    // The stage's matrix works on (u, v, 1, 0) with two results; GL feeds
    // (s, t, 0, 1) and divides by the fourth result.
    Matrix TextureMatrixFor(uint32_t stage) const
    {
        Matrix out;
        auto flags = TS(stage, TextureStageState::TextureTransformFlags);
        if (flags == uint32_t(TextureTransform::Disable))
            return out;
        const Matrix& m = textureMatrix_[stage];
        for (int c = 0; c < 3; ++c) {
            out(0, c) = m(0, c);
            out(1, c) = m(1, c);
            out(2, c) = 0;
            out(3, c) = m(2, c);
        }
        out(0, 3) = out(1, 3) = out(2, 3) = 0;
        out(3, 3) = 1;
        return out;
    }

    // The filter and addressing stage `s` asks of its texture.
    SamplerState WantedSampler(uint32_t s) const
    {
        SamplerState want;
        uint32_t mag = TS(s, TextureStageState::MagFilter), min = TS(s, TextureStageState::MinFilter);
        want.magFilter = static_cast<TextureFilter>(mag) == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
        want.minFilter = MinFilter(min, TS(s, TextureStageState::MipFilter));
        auto wrap = [](uint32_t a) {
            switch (static_cast<TextureAddress>(a)) {
            case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
            case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
            default: return GL_REPEAT;
            }
        };
        want.wrapS = wrap(TS(s, TextureStageState::AddressU));
        want.wrapT = wrap(TS(s, TextureStageState::AddressV));
        bool aniso = static_cast<TextureFilter>(mag) == TextureFilter::Anisotropic ||
                     static_cast<TextureFilter>(min) == TextureFilter::Anisotropic;
        want.anisotropy = aniso ? float(std::clamp<uint32_t>(TS(s, TextureStageState::MaxAnisotropy), 1,
                                                             caps_.maxAnisotropy))
                                : 1.0f;
        return want;
    }

    // Sets the texture's filter and addressing to `want` where they differ;
    // the texture is bound on the selected unit.
    void ApplySampler(const SamplerState& want, GlTexture& texture)
    {
        SamplerState& have = texture.sampler;
        if (have.magFilter != want.magFilter)
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, want.magFilter);
        if (have.minFilter != want.minFilter)
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, want.minFilter);
        if (have.wrapS != want.wrapS)
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, want.wrapS);
        if (have.wrapT != want.wrapT)
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, want.wrapT);
        if (anisotropic_ && have.anisotropy != want.anisotropy)
            gl_.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, want.anisotropy);
        have = want;
    }

    // Draw batching. Lists drawn one after another with unchanged state
    // (no state set since the last draw, the same primitive kind and vertex
    // layout) are gathered into one batch and drawn with one call when
    // something else happens (a state change, a strip or fan, a clear, the
    // end of the scene, a texture update or a read-back). State is applied
    // to GL only when a draw needs it, so a batch is always drawn under the
    // state it was recorded with.
    //
    // The vertices of every batch of a frame go into one stream buffer,
    // kept from frame to frame, with indices rebased onto it. Batches of one
    // layout form a run whose array pointers are set once, so a frame of
    // texture changes costs one draw call each and no pointer setting.
    bool StateDirty() const
    {
        return anyRenderDirty_ || projectionDirty_ || lightsDirty_ || modelViewDirty_ || lightingDirty_ ||
               materialDirty_ || stagesDirty_ || texturesDirty_;
    }

    // Prepares a draw: false for a strip or fan, which is drawn at once
    // under the applied state; true when the draw joins the batch.
    bool BeginBatchedDraw(PrimitiveType type)
    {
        MakeCurrent();
        const bool list = type == PrimitiveType::TriangleList || type == PrimitiveType::LineList ||
                          type == PrimitiveType::PointList;
        if (!list || StateDirty() || type != batchType_ || layout_ != batchLayout_) {
            SubmitBatch();
            Flush();
            batchType_ = type;
            batchLayout_ = layout_;
            batchNormals_ = RS(RenderState::Lighting) != 0;
        }
        return list;
    }

    // Appends `count` vertices of the batch's layout to the stream; answers
    // the index of the first one within the current run.
    uint32_t AppendVertices(const uint8_t* vertices, uint32_t count)
    {
        const size_t stride = VertexStride(batchLayout_);
        if (!runOpen_ || runLayout_ != batchLayout_) {
            runStart_ = stream_.size();
            runLayout_ = batchLayout_;
            runOpen_ = true;
        }
        const size_t at = stream_.size();
        const uint32_t base = uint32_t((at - runStart_) / stride);
        stream_.insert(stream_.end(), vertices, vertices + size_t(count) * stride);
        if (batchLayout_ == VertexLayout::PositionNormalColorTex && !bgraColors_) {
            // Colours are packed A, R, G, B in a u32; without BGRA arrays
            // they are reordered in the stream.
            for (size_t v = at; v < stream_.size(); v += stride)
                std::swap(stream_[v + 24], stream_[v + 26]);
        }
        batchFirst_ = std::min(batchFirst_, base);
        batchLast_ = std::max(batchLast_, base + count - 1);
        return base;
    }

    void SubmitBatch()
    {
        if (batchIndices_.empty())
            return;
        const uint8_t* base = stream_.data() + runStart_;
        if (base != arraysBase_ || batchLayout_ != arraysLayout_ || batchNormals_ != arraysNormals_ ||
            activeUnits_ != arraysUnits_) {
            SetArrays(base, 0, 0, batchLayout_, batchNormals_, true);
            arraysBase_ = base;
            arraysLayout_ = batchLayout_;
            arraysNormals_ = batchNormals_;
            arraysUnits_ = activeUnits_;
        }
        // While drawing is discarded the driver is not given the draw at
        // all: the rasteriser would drop it, but the driver would still
        // take in and transform every vertex first.
        if (!discarding_)
            gl_.DrawRangeElements(GlPrimitive(batchType_), batchFirst_, batchLast_, GLsizei(batchIndices_.size()),
                                  GL_UNSIGNED_INT, batchIndices_.data());
        batchIndices_.clear();
        batchFirst_ = ~0u;
        batchLast_ = 0;
        // A long stretch without a present starts the stream over.
        if (stream_.size() > kStreamLimit)
            RestartStream();
    }

    // At the end of a scene: the stream's memory stays for the next one.
    void RestartStream()
    {
        SubmitBatch();
        stream_.clear();
        runOpen_ = false;
    }

    // Array pointers over vertices of `layout`; `normals` when lighting is
    // on; `colorsReady` when the colours are already in the order GL reads.
    void SetArrays(const uint8_t* base, uint32_t first, uint32_t count, VertexLayout layout, bool normals,
                   bool colorsReady = false)
    {
        if (!colorsReady)
            arraysBase_ = nullptr; // the stream's pointers are gone
        const bool withColor = layout == VertexLayout::PositionNormalColorTex;
        const GLsizei stride = GLsizei(VertexStride(layout));
        if (withColor && !bgraColors_ && !colorsReady) {
            // Colours are packed A, R, G, B in a u32; without BGRA arrays
            // they are reordered into a copy of the vertices used.
            scratch_.assign(base, base + size_t(first + count) * size_t(stride));
            for (uint32_t i = first; i < first + count; ++i)
                std::swap(scratch_[size_t(i) * size_t(stride) + 24], scratch_[size_t(i) * size_t(stride) + 26]);
            base = scratch_.data();
        }
        gl_.VertexPointer(3, GL_FLOAT, stride, base);
        // Normals feed only the lighting: without it they are not handed
        // over, which spares the driver a third of the vertex data.
        if (normals != normalArray_) {
            normals ? gl_.EnableClientState(GL_NORMAL_ARRAY) : gl_.DisableClientState(GL_NORMAL_ARRAY);
            normalArray_ = normals;
        }
        if (normals)
            gl_.NormalPointer(GL_FLOAT, stride, base + 12);
        if (withColor) {
            if (!colorArray_) {
                gl_.EnableClientState(GL_COLOR_ARRAY);
                colorArray_ = true;
            }
            gl_.ColorPointer(bgraColors_ ? GL_BGRA : 4, GL_UNSIGNED_BYTE, stride, base + 24);
        } else if (colorArray_) {
            gl_.DisableClientState(GL_COLOR_ARRAY);
            gl_.Color4f(1, 1, 1, 1); // vertices without colour are white
            colorArray_ = false;
        }
        const uint8_t* uv = base + (withColor ? 28 : 24);
        for (uint32_t u = 0; u < std::max(activeUnits_, texCoordArrays_); ++u) {
            if (clientUnit_ != u) {
                gl_.ClientActiveTexture(GL_TEXTURE0 + u);
                clientUnit_ = u;
            }
            if (u < activeUnits_) {
                if (u >= texCoordArrays_)
                    gl_.EnableClientState(GL_TEXTURE_COORD_ARRAY);
                gl_.TexCoordPointer(2, GL_FLOAT, stride, uv);
            } else {
                gl_.DisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
        }
        texCoordArrays_ = activeUnits_;
    }

    SDL_Window* window_;
    SDL_GLContext context_;
    const GlFunctions& gl_;
    std::shared_ptr<DeviceToken> token_;
    Caps caps_;
    PresentParameters parameters_;
    bool s3tc_ = false, anisotropic_ = false, bgraColors_ = false;

    std::array<uint32_t, static_cast<size_t>(RenderState::Count)> renderStates_{};
    std::array<bool, static_cast<size_t>(RenderState::Count)> renderDirty_{};
    bool anyRenderDirty_ = true;
    std::array<std::array<uint32_t, static_cast<size_t>(TextureStageState::Count)>, kMaxStages> stageStates_{};
    Matrix world_, view_, projection_;
    std::array<Matrix, kMaxStages> textureMatrix_{};
    std::array<GlTexture*, kMaxStages> textures_{};
    std::array<GLuint, kMaxStages> boundNames_{};
    std::array<int, kMaxStages> unitEnabled_{};
    Material material_;
    std::array<Light, kMaxLights> lights_{};
    std::array<bool, kMaxLights> lightEnabled_{};
    VertexLayout layout_ = VertexLayout::PositionNormalTex;
    bool inScene_ = false;
    // GL_RASTERIZER_DISCARD, whether the device may set it, and whether it is on.
    static constexpr GLenum kRasterizerDiscard = 0x8C89;
    bool discardable_ = false;
    bool discarding_ = false;
    bool needsReset_ = false;
    FramePacer pacer_;
    // Textures exchanged on stages whose other state is unchanged.
    bool texturesDirty_ = false;
    // The filter and addressing each unit's stage asked for at the last
    // full sending of the stages.
    std::array<SamplerState, kMaxStages> samplers_{};
    bool modelViewDirty_ = true, projectionDirty_ = true, stagesDirty_ = true, materialDirty_ = true,
         lightsDirty_ = true, lightingDirty_ = true;
    // What each texture unit's combiner and texture matrix were last set to.
    struct AppliedStage {
        bool valid = false;
        std::array<uint32_t, static_cast<size_t>(TextureStageState::Count)> states{};
        uint32_t factor = 0;
        Matrix textureMatrix;
    };
    std::array<AppliedStage, kMaxStages> appliedStages_{};
    uint32_t activeUnit_ = ~0u; // the unit glActiveTexture last selected
    uint32_t activeUnits_ = 0, texCoordArrays_ = 0;
    bool colorArray_ = false, normalArray_ = true;
    uint32_t clientUnit_ = 0; // the unit glClientActiveTexture last selected
    std::vector<uint8_t> scratch_;
    // The batch not yet drawn (see BeginBatchedDraw).
    static constexpr size_t kStreamLimit = 16u << 20;
    std::vector<uint8_t> stream_; // this frame's batched vertices
    size_t runStart_ = 0;         // where the run of the current layout starts in it
    VertexLayout runLayout_ = VertexLayout::PositionNormalTex;
    bool runOpen_ = false;
    std::vector<uint32_t> batchIndices_;
    uint32_t batchFirst_ = ~0u, batchLast_ = 0; // the range of vertices the batch uses
    // What the array pointers were last set to for the stream (base null
    // when they were set for anything else since).
    const uint8_t* arraysBase_ = nullptr;
    VertexLayout arraysLayout_ = VertexLayout::PositionNormalTex;
    bool arraysNormals_ = false;
    uint32_t arraysUnits_ = 0;
    PrimitiveType batchType_ = PrimitiveType::TriangleList;
    VertexLayout batchLayout_ = VertexLayout::PositionNormalTex;
    bool batchNormals_ = false;

    friend class GlTexture;
};

GlTexture::~GlTexture()
{
    if (DeviceAlive()) {
        GlDevice* device = token_.lock()->device;
        device->ForgetTexture(this);
        gl_.DeleteTextures(1, &name_);
    }
}

void GlTexture::Bind()
{
    token_.lock()->device->BindForSetup(name_);
}

Result GlTexture::LockRect(uint32_t level, LockedRect& out)
{
    if (level >= levels_ || locked_[level] || !DeviceAlive())
        return Result::InvalidCall;
    const uint32_t w = LevelWidth(level), h = LevelHeight(level);
    auto& data = staging_[level];
    if (data.empty()) {
        data.assign(LevelByteSize(format_, w, h), 0);
        if (uploaded_[level]) {
            // The level's contents come back from GL, as a lock keeps them.
            Bind();
            GlFormat f = GlFormatOf(format_);
            gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
            if (f.compressed)
                gl_.GetCompressedTexImage(GL_TEXTURE_2D, GLint(level), data.data());
            else
                gl_.GetTexImage(GL_TEXTURE_2D, GLint(level), f.format, f.type, data.data());
        }
    }
    locked_[level] = true;
    out.pitch = int32_t(LevelPitch(format_, w));
    out.bits = data.data();
    return Result::Ok;
}

Result GlTexture::UnlockRect(uint32_t level)
{
    if (level >= levels_ || !locked_[level] || !DeviceAlive())
        return Result::InvalidCall;
    locked_[level] = false;
    const uint32_t w = LevelWidth(level), h = LevelHeight(level);
    GlFormat f = GlFormatOf(format_);
    auto& data = staging_[level];
    Bind();
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.GetError();
    if (f.compressed && !software_) {
        gl_.CompressedTexImage2D(GL_TEXTURE_2D, GLint(level), f.compressed, GLsizei(w), GLsizei(h), 0,
                                 GLsizei(data.size()), data.data());
    } else if (f.compressed) {
        std::vector<uint8_t> bgra;
        if (!DecodeDxt(format_, data.data(), data.size(), w, h, bgra))
            return Result::InvalidCall;
        gl_.TexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE,
                          bgra.data());
    } else {
        gl_.TexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h), f.format, f.type,
                          data.data());
    }
    uploaded_[level] = true;
    if (!software_) {
        data.clear();
        data.shrink_to_fit();
    }
    return gl_.GetError() == GL_NO_ERROR ? Result::Ok : Result::DriverInternalError;
}

Result GlTexture::UpdateRect(uint32_t level, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                             const void* bits, uint32_t pitch)
{
    if (!UpdateRectValid(level, x, y, width, height, bits, pitch) || locked_[level] || !DeviceAlive())
        return Result::InvalidCall;
    const uint32_t bpp = BytesPerTexel(format_);
    // A kept copy of the level (the software textures keep theirs) takes the
    // same texels, so that a later lock sees them.
    auto& data = staging_[level];
    if (!data.empty()) {
        const size_t levelPitch = LevelPitch(format_, LevelWidth(level));
        for (uint32_t row = 0; row < height; ++row)
            std::memcpy(data.data() + (size_t(y) + row) * levelPitch + size_t(x) * bpp,
                        static_cast<const uint8_t*>(bits) + size_t(row) * pitch, size_t(width) * bpp);
    }
    GlFormat f = GlFormatOf(format_);
    Bind();
    gl_.GetError();
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / bpp));
    gl_.TexSubImage2D(GL_TEXTURE_2D, GLint(level), GLint(x), GLint(y), GLsizei(width), GLsizei(height), f.format,
                      f.type, bits);
    gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    uploaded_[level] = true;
    return gl_.GetError() == GL_NO_ERROR ? Result::Ok : Result::DriverInternalError;
}

} // namespace

std::unique_ptr<Device> CreateGlDevice(WindowHandle window, const PresentParameters& parameters, Result& result)
{
    auto* sdlWindow = static_cast<SDL_Window*>(window);
    result = Result::NotAvailable;
    if (!sdlWindow)
        return nullptr;
    SDL_GLContext context = CreateCurrentGlContext(sdlWindow);
    if (!context)
        return nullptr;
    // The function table lives as long as the process: contexts of the same
    // driver share their entry points.
    static GlFunctions functions;
    if (!functions.Load()) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    auto device = std::make_unique<GlDevice>(sdlWindow, context, functions);
    device->Init(parameters);
    result = Result::Ok;
    return device;
}

} // namespace platform::gfx
