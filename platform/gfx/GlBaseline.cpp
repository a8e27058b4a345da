/*
 * Draws textured, coloured quads with plain fixed-function OpenGL and reads the finished picture
 * back. CreateGlBaseline makes a context and hands it to the object, Init sets the state that all
 * later drawing relies on, AddTexture yields the indices that quads refer to, and DrawFrame
 * clears, draws in one of two ways and captures. Both ways submit the same corners in the same
 * order and share the cached texture binding. The public methods first make their own context
 * current, since another one may have been selected in between.
 */
#include "platform/gfx/GlBaseline.h"

#include "platform/gfx/GlFunctions.h"

namespace platform::gfx {
namespace {

// One corner as the client arrays hold it: colour bytes R, G, B, A.
struct ArrayVertex {
    // The offsets 0, 8 and 16 of position, texture coordinates and colour are repeated as numbers
    // in DrawArrays; change them together.
    float x, y;
    float u, v;
    uint8_t rgba[4];
};
static_assert(sizeof(ArrayVertex) == 20);

// Reorders a packed A, R, G, B colour into the byte order GL reads: 0x80FF0000 becomes 255, 0, 0,
// 128.
void ColorBytes(uint32_t color, uint8_t out[4])
{
    out[0] = uint8_t(color >> 16);
    out[1] = uint8_t(color >> 8);
    out[2] = uint8_t(color);
    out[3] = uint8_t(color >> 24);
}

// Owns the context and the textures made in it, but not the window, which must outlive the object
// because MakeCurrent and the destructor still use it.
class GlBaselineImpl : public GlBaseline {
public:
    GlBaselineImpl(SDL_Window* window, SDL_GLContext context, uint32_t width, uint32_t height)
        : window_(window), context_(context), width_(width), height_(height)
    {
    }

    ~GlBaselineImpl() override
    {
        // Deleting textures acts on the current context, so this comes first. After a failed Init
        // the texture list is empty, and no GL function is called that might not have been loaded.
        MakeCurrent();
        if (!textures_.empty())
            gl_.DeleteTextures(GLsizei(textures_.size()), textures_.data());
        SDL_GL_DeleteContext(context_);
    }

    // Runs once, right after construction and with the context current. The blend, texture and
    // matrix state set here is not set again per frame.
    bool Init()
    {
        if (!gl_.Load())
            return false;
        gl_.Viewport(0, 0, GLsizei(width_), GLsizei(height_));
        // Pixel centres on integer coordinates, y downward.
        gl_.MatrixMode(GL_PROJECTION);
        gl_.LoadIdentity();
        // Shifting the edges by half a pixel puts the centre of pixel 0 at coordinate 0. Passing
        // the larger value as bottom turns y downward: for a height of 100, bottom is 99.5 and top
        // is -0.5.
        gl_.Ortho(-0.5, double(width_) - 0.5, double(height_) - 0.5, -0.5, -1.0, 1.0);
        gl_.MatrixMode(GL_MODELVIEW);
        gl_.LoadIdentity();
        gl_.Disable(GL_DEPTH_TEST);
        gl_.Disable(GL_LIGHTING);
        gl_.Disable(GL_CULL_FACE);
        gl_.Enable(GL_TEXTURE_2D);
        gl_.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl_.Enable(GL_BLEND);
        gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
        return gl_.GetError() == GL_NO_ERROR;
    }

    // The index is the position in textures_. Entries are only ever appended, so an index stays
    // valid for the life of the object.
    bool AddTexture(uint32_t width, uint32_t height, const std::vector<uint8_t>& bgra, uint32_t& index) override
    {
        GLint maxSize = 0;
        MakeCurrent();
        gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        // maxSize starts at 0, so if the query writes nothing, every size is refused. The byte
        // count must match exactly, as the upload reads width x height x 4 bytes from the vector.
        if (width == 0 || height == 0 || width > uint32_t(maxSize) || height > uint32_t(maxSize) ||
            bgra.size() != size_t(width) * height * 4)
            return false;
        GLuint name = 0;
        // Drops an error left from earlier calls, so that the check after the upload speaks for
        // this texture.
        gl_.GetError();
        gl_.GenTextures(1, &name);
        gl_.BindTexture(GL_TEXTURE_2D, name);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // One level, as the device makes a texture of one level: the driver
        // sees the same texture object from both.
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                       bgra.data());
        // The bind above bypassed Bind, so the cached name has to be updated by hand.
        bound_ = name;
        if (gl_.GetError() != GL_NO_ERROR) {
            gl_.DeleteTextures(1, &name);
            // GL reverts the binding to 0 when a bound texture is deleted; the cache follows, or a
            // later texture given the same name would be taken as already bound.
            bound_ = 0;
            return false;
        }
        index = uint32_t(textures_.size());
        textures_.push_back(name);
        return true;
    }

    bool DrawFrame(const std::vector<BaselineQuad>& quads, uint32_t clearColor, BaselineMode mode,
                   FrameCapture& out) override
    {
        // All quads are checked before anything is drawn, so a bad index leaves both the back
        // buffer and `out` untouched. Bind relies on this and does not check again.
        for (const BaselineQuad& q : quads)
            if (q.texture >= textures_.size())
                return false;
        MakeCurrent();
        uint8_t c[4];
        ColorBytes(clearColor, c);
        gl_.ClearColor(float(c[0]) / 255.0f, float(c[1]) / 255.0f, float(c[2]) / 255.0f, float(c[3]) / 255.0f);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        if (mode == BaselineMode::Immediate)
            DrawImmediate(quads);
        else
            DrawArrays(quads);

        out.width = width_;
        out.height = height_;
        out.rgba.resize(size_t(width_) * height_ * 4);
        // Reads the back buffer without any swap before it, so the pixels are those just drawn. GL
        // returns the bottom row first, which is the row order FrameCapture asks for.
        gl_.ReadBuffer(GL_BACK);
        gl_.ReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
        return gl_.GetError() == GL_NO_ERROR;
    }

private:
    void MakeCurrent()
    {
        if (SDL_GL_GetCurrentContext() != context_)
            SDL_GL_MakeCurrent(window_, context_);
    }

    // Skips the GL call when consecutive quads share a texture. This holds only as long as every
    // bind in this context also updates bound_.
    void Bind(uint32_t texture)
    {
        const GLuint name = textures_[texture];
        if (bound_ != name) {
            gl_.BindTexture(GL_TEXTURE_2D, name);
            bound_ = name;
        }
    }

    void DrawImmediate(const std::vector<BaselineQuad>& quads)
    {
        for (const BaselineQuad& q : quads) {
            Bind(q.texture);
            uint8_t c[4];
            ColorBytes(q.color, c);
            // The corners go top left, top right, bottom left, bottom right, so the strip's two
            // triangles share the diagonal from top right to bottom left.
            gl_.Begin(GL_TRIANGLE_STRIP);
            // Set for each quad: it applies to all four corners, and drawing from a colour array
            // leaves GL's current colour undefined.
            gl_.Color4ub(c[0], c[1], c[2], c[3]);
            gl_.TexCoord2f(q.u0, q.v0);
            gl_.Vertex2f(q.x0, q.y0);
            gl_.TexCoord2f(q.u1, q.v0);
            gl_.Vertex2f(q.x1, q.y0);
            gl_.TexCoord2f(q.u0, q.v1);
            gl_.Vertex2f(q.x0, q.y1);
            gl_.TexCoord2f(q.u1, q.v1);
            gl_.Vertex2f(q.x1, q.y1);
            gl_.End();
        }
    }

    void DrawArrays(const std::vector<BaselineQuad>& quads)
    {
        // Quad i owns vertices 4i to 4i + 3. The vector is a member so that its memory is reused
        // from frame to frame.
        vertices_.resize(quads.size() * 4);
        for (size_t i = 0; i < quads.size(); ++i) {
            const BaselineQuad& q = quads[i];
            ArrayVertex* v = &vertices_[i * 4];
            v[0] = {q.x0, q.y0, q.u0, q.v0, {}};
            v[1] = {q.x1, q.y0, q.u1, q.v0, {}};
            v[2] = {q.x0, q.y1, q.u0, q.v1, {}};
            v[3] = {q.x1, q.y1, q.u1, q.v1, {}};
            for (int k = 0; k < 4; ++k)
                ColorBytes(q.color, v[k].rgba);
        }
        // GL reads straight from this memory during the draws, so vertices_ must not be resized
        // until the loop below is done.
        const auto* base = reinterpret_cast<const uint8_t*>(vertices_.data());
        const GLsizei stride = sizeof(ArrayVertex);
        gl_.EnableClientState(GL_VERTEX_ARRAY);
        gl_.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl_.EnableClientState(GL_COLOR_ARRAY);
        gl_.VertexPointer(2, GL_FLOAT, stride, base);
        gl_.TexCoordPointer(2, GL_FLOAT, stride, base + 8);
        gl_.ColorPointer(4, GL_UNSIGNED_BYTE, stride, base + 16);
        for (size_t i = 0; i < quads.size(); ++i) {
            Bind(quads[i].texture);
            // One draw per quad: a single strip over all vertices would join neighbouring quads
            // with extra triangles, and the texture may change between them.
            gl_.DrawArrays(GL_TRIANGLE_STRIP, GLint(i * 4), 4);
        }
        gl_.DisableClientState(GL_COLOR_ARRAY);
        gl_.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl_.DisableClientState(GL_VERTEX_ARRAY);
    }

    SDL_Window* window_;
    SDL_GLContext context_;
    uint32_t width_, height_;
    GlFunctions gl_;
    std::vector<GLuint> textures_;
    // Name of the texture now bound in this context, 0 for none.
    GLuint bound_ = 0;
    std::vector<ArrayVertex> vertices_;
};

} // namespace

std::unique_ptr<GlBaseline> CreateGlBaseline(WindowHandle window, uint32_t width, uint32_t height)
{
    auto* sdlWindow = static_cast<SDL_Window*>(window);
    if (!sdlWindow || width == 0 || height == 0)
        return nullptr;
    SDL_GLContext context = CreateCurrentGlContext(sdlWindow);
    if (!context)
        return nullptr;
    // From here the object owns the context, so the failure path below needs no cleanup of its
    // own.
    auto baseline = std::make_unique<GlBaselineImpl>(sdlWindow, context, width, height);
    if (!baseline->Init())
        return nullptr; // the destructor releases the context
    return baseline;
}

} // namespace platform::gfx
