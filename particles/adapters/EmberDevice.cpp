/*
 * Connects a particle library to the engine's renderer and files. InitModel registers a model
 * whose draw callback, DrawHook, has the host's emitter render at the model's place in the scene.
 * Bitmaps become textures with a shader of their own, and vertex buffers keep the library's
 * vertices in plain memory until a draw converts them to the engine's layout. The setters for
 * texture, blending and mesh transform just record state; DrawParticles puts it into effect, so
 * they must come before the draw they are meant for. EmberFileIO gives the library C-style reading
 * over an engine file.
 */
#include "particles/adapters/EmberDevice.h"

#include "engine/core/PowerOfTwo.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/images/Image.h"
#include "engine/materials/MaterialStates.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextureManager.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"

#include <algorithm>
#include <cstring>

namespace SceneTools {

using namespace EmberParticles::EmberGraphics;
using VelkorEngine::Matrix4;

namespace {

// Shared by all textures and never reset, so each texture that gets as far as being named has a
// name of its own in the texture manager.
uint32_t textureCounter = 0;

// The engine's 36-byte vertex: position, normal, colour, u v.
constexpr uint32_t kEngineVertex = 36;
// Position and normal take 12 bytes each, so the colour starts at 24; its 4 bytes put u v at 28,
// and their 8 bytes end the vertex at 36.
constexpr uint32_t kColorOffset = 24;
constexpr uint32_t kUvOffset = 28;

uint32_t ScaleAlpha(uint32_t color, float alpha)
{
    const uint32_t byte = color >> 24;
    const float scaled = static_cast<float>(byte) * alpha;
    const uint32_t result = scaled <= 0.0f     ? 0
                            : scaled >= 255.0f ? 255
                                               : static_cast<uint32_t>(scaled);
    return (color & 0x00FFFFFFu) | (result << 24);
}

} // namespace

// ---- Texture ----------------------------------------------------------------

uint32_t EmberTexture::TextureSide(uint32_t side)
{
    return VelkorEngine::PowerOfTwoAtLeast(side, kMaxSide);
}

std::string EmberTexture::NextName()
{
    // The name the next texture will take, without using it up: the counter moves on in the
    // constructor alone.
    return "dummy_particle_texture_name_" + std::to_string(textureCounter + 1);
}

// Every early return leaves `shader` null, which is how CreateTexture learns that no texture was
// made.
EmberTexture::EmberTexture(const CBitmap& bitmap)
{
    // A picture larger than the largest texture cannot be copied into one.
    if (bitmap.width == 0 || bitmap.height == 0 || bitmap.width > kMaxSide || bitmap.height > kMaxSide ||
        bitmap.pixels == nullptr || bitmap.encoded != 0)
        return;
    VelkorEngine::ShaderManager* shaders = VelkorEngine::ShaderManager::instance;
    if (shaders == nullptr || shaders->GetTextureManager() == nullptr)
        return;
    bitmapWidth = bitmap.width;
    bitmapHeight = bitmap.height;
    width = TextureSide(bitmap.width);
    height = TextureSide(bitmap.height);
    auto image = std::make_unique<VelkorEngine::Image>();
    image->Create(width, height, 32, true);
    // Clears the whole image first, so the padding to the right of and below the picture stays
    // fully transparent after the rows are copied in.
    image->Fill(0.0f, 0.0f, 0.0f, 0.0f);
    uint8_t* target = image->Pixels();
    // Copied row by row because the row lengths differ: a picture 100 wide in a texture 128 wide
    // has source rows 400 bytes apart and target rows 512 bytes apart.
    for (uint32_t y = 0; y < bitmap.height; ++y)
        std::memcpy(target + static_cast<std::size_t>(y) * width * 4,
                    bitmap.pixels + static_cast<std::size_t>(y) * bitmap.width * 4,
                    static_cast<std::size_t>(bitmap.width) * 4);

    name = "dummy_particle_texture_name_" + std::to_string(++textureCounter);
    VelkorEngine::Texture2D* texture =
        shaders->GetTextureManager()->GetTextureFromImage(name, std::move(image), false, false);
    VelkorEngine::ShaderDescriptor descriptor;
    descriptor.AddTexture(name, false, true);
    shader = shaders->GetShader(descriptor, VelkorEngine::ShaderSharedAnimated, false, true);
    VelkorEngine::ShaderTextures* textures = shader != nullptr ? shader->GetLayerTextures(0) : nullptr;
    // The texture made above goes straight into the shader's first slot. With no slot to hold it,
    // it is released here, since this object keeps no pointer to it.
    if (textures != nullptr && !textures->textures.empty()) {
        textures->textures[0] = texture;
    } else if (texture != nullptr) {
        shaders->GetTextureManager()->ReleaseTexture(texture);
    }
    if (shader != nullptr) {
        shader->alphaBlend = true;
        // Starting values: ApplyStates overwrites both factors with the device's current ones
        // before each draw with this texture.
        shader->blendSource = 4;
        shader->blendDestination = 5;
        // The picture fills only the top-left part of a padded texture: the
        // texture transform maps the quad's 0..1 onto that part.
        if (!shader->layerStates.empty()) {
            // A picture 100 wide in a texture 128 wide gets the scale 100 / 128 = 0.78125, so u =
            // 1 falls on the picture's right edge and not in the padding.
            shader->layerStates[0]->scaleU = static_cast<float>(bitmap.width) / static_cast<float>(width);
            shader->layerStates[0]->scaleV = static_cast<float>(bitmap.height) / static_cast<float>(height);
        }
    }
}

// The shader manager may already be gone at shutdown; the shader is then left alone.
EmberTexture::~EmberTexture()
{
    if (shader != nullptr && VelkorEngine::ShaderManager::instance != nullptr)
        VelkorEngine::ShaderManager::instance->ReleaseShader(shader);
}

// ---- Vertex buffer ------------------------------------------------------------

EmberVertexBuffer::EmberVertexBuffer(uint32_t count, uint32_t size, uint32_t formatCode)
    : data(new uint8_t[static_cast<std::size_t>(count) * size]()), vertexCount(count), vertexSize(size),
      format(formatCode)
{
    // Without a render system the buffer is still usable as memory for the library, but has no
    // engine buffers; Upload, UploadMesh and DrawParticles test for that and do nothing.
    VelkorEngine::RenderSystem* rs = VelkorEngine::RenderSystem::instance;
    if (rs == nullptr)
        return;
    vertexBuffer = rs->CreateVertexBuffer(true, true, count);
    // Six indices for every four vertices: 4000 vertices make 1000 quads and 6000 indices. The
    // indices never change afterwards, so a draw just picks where to start.
    const uint32_t indexCount = count * 6 / 4;
    indexBuffer = rs->CreateIndexBuffer(true, indexCount);
    std::vector<uint32_t> indices(indexCount);
    for (uint32_t quad = 0; quad < indexCount / 6; ++quad) {
        const uint32_t base = quad * 4;
        // Two triangles sharing the edge between vertices 1 and 2; the second quad gets 4, 5, 6,
        // 6, 5, 7. Upload orders the corners to suit this pattern, so the two must change
        // together.
        const uint32_t pattern[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
        std::memcpy(&indices[quad * 6], pattern, sizeof(pattern));
    }
    indexBuffer->SetIndices(indexCount, indices.data());
}

EmberVertexBuffer::~EmberVertexBuffer() = default;

// Converts a run of quads from the library's layout into the engine's vertex buffer. The alpha is
// applied to the copy, never to `data`, so drawing the same quads again does not fade them twice.
void EmberVertexBuffer::Upload(uint32_t firstQuad, uint32_t quadCount, float alpha)
{
    // The furthest read below is u v at bytes 20 to 27, so a smaller vertex would be read past its
    // end.
    if (!vertexBuffer || vertexSize < 28)
        return;
    const uint32_t quads = vertexCount / 4;
    if (firstQuad >= quads)
        return;
    // The test above guarantees firstQuad < quads, so the subtraction cannot wrap. With 100 quads,
    // a request for 20 from quad 90 is cut to 10.
    quadCount = std::min(quadCount, quads - firstQuad);
    if (quadCount == 0)
        return;
    // Only the quads a draw call reads are converted: a batch may draw a few
    // particles from a buffer of thousands.
    uint8_t* target = vertexBuffer->Lock(firstQuad * 4, quadCount * 4);
    // The source is offset to the first quad, while `target` already stands at the start of the
    // locked range; both are then indexed from zero.
    const uint8_t* source = data.get() + static_cast<std::size_t>(firstQuad) * 4 * vertexSize;
    const std::size_t stride = vertexSize;
    // An alpha of exactly 1 leaves every colour as it is.
    const bool scale = alpha != 1.0f;
    // One vertex: position (y negated, z 0), colour and u v; the normal is
    // left as the buffer holds it.
    const auto convert = [&](const uint8_t* in, uint8_t* out) {
        // Source layout: x at 0, y at 4, colour at 16, u v at 20; bytes 8 to 15 are not used. The
        // copies through memcpy make no demand on the alignment of either buffer.
        float x, y, uv[2];
        uint32_t color;
        std::memcpy(&x, in, 4);
        std::memcpy(&y, in + 4, 4);
        std::memcpy(&color, in + 16, 4);
        std::memcpy(uv, in + 20, 8);
        const float position[3] = {x, -y, 0.0f};
        std::memcpy(out, position, 12);
        if (scale)
            color = ScaleAlpha(color, alpha);
        std::memcpy(out + kColorOffset, &color, 4);
        std::memcpy(out + kUvOffset, uv, 8);
    };
    // Library corners 0, 1, 2, 3 become engine vertices 0, 2, 3, 1.
    for (uint32_t quad = 0; quad < quadCount; ++quad) {
        const uint8_t* in = source + static_cast<std::size_t>(quad) * 4 * stride;
        uint8_t* out = target + static_cast<std::size_t>(quad) * 4 * kEngineVertex;
        // The library's corners run round the quad, while the index pattern wants 1 and 2 on the
        // diagonal. In library corners the triangles 0, 1, 2 and 2, 1, 3 become 0, 3, 1 and 1, 3,
        // 2, which share the diagonal 1-3.
        convert(in, out);
        convert(in + stride, out + 2 * kEngineVertex);
        convert(in + 2 * stride, out + 3 * kEngineVertex);
        convert(in + 3 * stride, out + kEngineVertex);
    }
    vertexBuffer->Unlock();
}

// Converts the whole buffer of 24-byte mesh vertices: position at 0, colour at 12, u v at 16.
// Unlike in Upload, y keeps its sign, because DrawParticles flips meshes through the world matrix;
// negating it here too would cancel that flip.
void EmberVertexBuffer::UploadMesh(float alpha)
{
    if (!vertexBuffer || vertexSize != 24)
        return;
    uint8_t* target = vertexBuffer->Lock(0, vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const uint8_t* in = data.get() + static_cast<std::size_t>(i) * 24;
        uint8_t* out = target + static_cast<std::size_t>(i) * kEngineVertex;
        float position[3];
        uint32_t color;
        std::memcpy(position, in, 12);
        std::memcpy(&color, in + 12, 4);
        std::memcpy(out, position, 12);
        color = ScaleAlpha(color, alpha);
        std::memcpy(out + kColorOffset, &color, 4);
        std::memcpy(out + kUvOffset, in + 16, 8);
    }
    vertexBuffer->Unlock();
}

// ---- Device -------------------------------------------------------------------

EmberDevice::EmberDevice(EmberHost* owner, int32_t source, int32_t destination, EmberTexture* texture)
    : host(owner), sourceBlend(source), destinationBlend(destination), currentTexture(texture)
{
}

EmberDevice::~EmberDevice()
{
    // The model is taken out of the manager's care before it is deleted, so the manager is not
    // left with a dead pointer. It is deleted even when the manager no longer exists, as the
    // device owns it.
    if (model != nullptr) {
        if (VelkorEngine::ModelManager::instance != nullptr)
            VelkorEngine::ModelManager::instance->RemoveModel(model);
        delete model;
        model = nullptr;
    }
}

int32_t EmberDevice::SetBlendModes(int32_t source, int32_t destination)
{
    // Values outside 1 to 10 are stored as 0, so 11 or -1 becomes 0. Nothing reaches the renderer
    // until ApplyStates runs.
    sourceBlend = source >= 1 && source <= 10 ? source : 0;
    destinationBlend = destination >= 1 && destination <= 10 ? destination : 0;
    return 0;
}

int32_t EmberDevice::CreateVertexBuffer(IVertexBuffer** out, uint32_t vertexCount, uint32_t vertexSize,
                                        uint32_t format, uint32_t)
{
    *out = new EmberVertexBuffer(vertexCount, vertexSize, format);
    return 0;
}

int32_t EmberDevice::CreateTexture(ITexture** out, CBitmap* bitmap, uint32_t)
{
    if (bitmap == nullptr) {
        *out = nullptr;
        return -1;
    }
    // Held by a unique_ptr so that a texture without a shader is destroyed on the failure path.
    auto texture = std::make_unique<EmberTexture>(*bitmap);
    if (texture->shader == nullptr) {
        // Too large a picture, or no texture service.
        *out = nullptr;
        return -1;
    }
    // A new texture also becomes the current one, so a draw that follows uses it without a call to
    // SetTexture.
    currentTexture = texture.get();
    *out = texture.release();
    return 0;
}

int32_t EmberDevice::CreateBitmap(CBitmap** out, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t encoded)
{
    *out = new CBitmap(pixels, width, height, encoded);
    return 0;
}

int32_t EmberDevice::SetWorldTransform(const float* m)
{
    // A non-zero rotation part places the next mesh draw; the library's
    // all-zero transform ends it.
    bool any = false;
    // Tests the first three entries of each row; the fourth is ignored, so a transform with
    // nothing but an offset counts as none.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            any = any || m[row * 4 + column] != 0.0f;
    meshTransformSet = any;
    if (any) {
        // The library passes three rows of four values; starting from a default matrix supplies
        // the fourth row.
        meshTransform = Matrix4();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                meshTransform.m[row * 4 + column] = m[row * 4 + column];
    }
    return 0;
}

int32_t EmberDevice::SetTexture(uint32_t, ITexture* texture)
{
    // The cast is unchecked: the pointer must come from CreateTexture. Null is allowed and makes
    // ApplyStates draw with plain colours.
    currentTexture = static_cast<EmberTexture*>(texture);
    return 0;
}

void EmberDevice::ApplyStates()
{
    VelkorEngine::RenderSystem* rs = VelkorEngine::RenderSystem::instance;
    if (currentTexture != nullptr && currentTexture->shader != nullptr) {
        // The blend factors are written into the texture's shader right before it is applied, so
        // one texture can serve layers that blend differently.
        currentTexture->shader->blendSource = static_cast<uint32_t>(sourceBlend);
        currentTexture->shader->blendDestination = static_cast<uint32_t>(destinationBlend);
        currentTexture->shader->Apply();
        return;
    }
    if (rs == nullptr)
        return;
    // No texture: the particles' own colours with the layer's blending.
    VelkorEngine::ShaderDescriptor plain;
    plain.alphaBlend = true;
    plain.blendSource = static_cast<uint32_t>(sourceBlend);
    plain.blendDestination = static_cast<uint32_t>(destinationBlend);
    VelkorEngine::ApplyMaterialBlend(*rs, plain);
    VelkorEngine::ClearTextureStages(*rs, 0);
}

// Draws `count` quads starting at quad `first`, or, with kDrawMesh, the first `count` triangles of
// a mesh, where `first` is ignored. The result is 0 even when a check makes it draw nothing.
int32_t EmberDevice::DrawParticles(IVertexBuffer* buffer, uint32_t first, uint32_t count, uint32_t flags)
{
    auto* vertices = static_cast<EmberVertexBuffer*>(buffer);
    VelkorEngine::RenderSystem* rs = VelkorEngine::RenderSystem::instance;
    if (vertices == nullptr || rs == nullptr || !vertices->indexBuffer || !vertices->vertexBuffer)
        return 0;
    ApplyStates();
    const float alpha = host != nullptr ? host->GetLayerAlpha() : 1.0f;
    if (flags == kDrawMesh) {
        // Mesh triangles, in the model's world placed by the mesh transform.
        if (!meshTransformSet || count * 3 > vertices->vertexCount)
            return 0;
        vertices->UploadMesh(alpha);
        // The world matrix belongs to the model being drawn; it is put back after the draw so that
        // later quads are not placed by the mesh transform.
        const Matrix4 saved = rs->worldMatrix;
        // Library y runs down the screen; the engine's up.
        Matrix4 flip;
        flip.m[5] = -1.0f;
        rs->worldMatrix = VelkorEngine::MultiplyMatrix4(saved, VelkorEngine::MultiplyMatrix4(flip, meshTransform));
        rs->UpdateWorldMatrix();
        if (!vertices->meshIndices) {
            // Made once per buffer: a mesh's faces are its vertices in order,
            // so the indices of every draw are the first of these.
            std::vector<uint32_t> indices(vertices->vertexCount);
            for (uint32_t i = 0; i < vertices->vertexCount; ++i)
                indices[i] = i;
            vertices->meshIndices = rs->CreateIndexBuffer(false, vertices->vertexCount);
            vertices->meshIndices->SetIndices(vertices->vertexCount, indices.data());
        }
        rs->DrawIndexedPrimitive(false, vertices->meshIndices.get(), vertices->vertexBuffer.get(), count);
        rs->worldMatrix = saved;
        rs->UpdateWorldMatrix();
        return 0;
    }
    // The sum is taken in 64 bits so that huge arguments cannot wrap round and pass the test.
    // Quads 10 to 14 need (10 + 5) * 4 = 60 vertices.
    if ((static_cast<uint64_t>(first) + count) * 4 > vertices->vertexCount)
        return 0;
    // Quad 10 starts at index 60, whose value is vertex 40, the same vertex at which Upload starts
    // writing.
    vertices->indexBuffer->firstIndex = first * 6;
    vertices->Upload(first, count, alpha);
    rs->DrawIndexedPrimitive(false, vertices->indexBuffer.get(), vertices->vertexBuffer.get(), 2 * count);
    return 0;
}

// Makes the model that gives the particles their depth, camera and turn in the scene. If it cannot
// be made, `model` stays null and UpdateTransform does nothing.
void EmberDevice::InitModel()
{
    VelkorEngine::ModelManager* models = VelkorEngine::ModelManager::instance;
    if (models == nullptr)
        return;
    VelkorEngine::Camera* camera = host != nullptr ? host->GetLayerCamera() : nullptr;
    model = models->CreateModel(0x200C29, 4, 6, nullptr, camera);
    if (model == nullptr)
        return;
    VelkorEngine::VertexBuffer* vertices = model->GetSourceVertexBuffer();
    if (vertices != nullptr && vertices->vertexCount >= 4) {
        // Each corner serves as both position and u v. Under the index pattern below, the
        // triangles (1,0) (1,1) (0,0) and (0,0) (1,1) (0,1) cover the unit square.
        static const float corners[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
        uint8_t* data = vertices->Lock(0, 4);
        for (uint32_t i = 0; i < 4; ++i) {
            const float position[3] = {corners[i][0], corners[i][1], 0.0f};
            std::memcpy(data + i * vertices->vertexSize, position, 12);
            std::memcpy(data + i * vertices->vertexSize + kUvOffset, corners[i], 8);
        }
        vertices->Unlock();
    }
    if (VelkorEngine::IndexBuffer* indices = model->GetIndexBuffer()) {
        const uint32_t pattern[6] = {0, 1, 2, 2, 1, 3};
        indices->SetIndices(6, pattern);
    }
    model->SetDepth(host != nullptr ? host->GetLayerDepth() : 0.0f);
    // The callback receives a bare pointer to this device, so the model must not outlive it; the
    // destructor deletes the model for that reason.
    model->SetDrawCallback(&EmberDevice::DrawHook, this);
    model->SetFlags(VelkorEngine::ModelShown);
    UpdateTransform();
}

// Copies the host's camera, depth and position into the model. It has to run again whenever one of
// these changes, as the model does not ask the host itself.
void EmberDevice::UpdateTransform()
{
    if (model == nullptr || host == nullptr)
        return;
    VelkorEngine::Camera* camera = host->GetLayerCamera();
    // A layer without a camera of its own uses the default one; if there is none either, the model
    // keeps the camera it has.
    if (camera == nullptr && VelkorEngine::CameraManager::instance != nullptr)
        camera = VelkorEngine::CameraManager::instance->GetDefaultCamera();
    if (camera != nullptr)
        model->SetCamera(camera);
    model->SetDepth(host->GetLayerDepth());
    Matrix4 translation;
    // Without offset movement the translation stays the default matrix, and baseMatrix alone
    // places the model.
    if (host->IsOffsetMovement()) {
        const VelkorEngine::Vector2 position = host->GetLayerPosition();
        translation = VelkorEngine::MakeTranslationMatrix(position.x, position.y, 0.0f);
    }
    const Matrix4 world = VelkorEngine::MultiplyMatrix4(translation, baseMatrix);
    model->SetTransform(world);
    // The box gets the same world matrix as the model, so both must be renewed together when the
    // layer moves.
    model->ComputeBoundingBox(model->boundingBox);
    model->boundingBox.matrix = world;
    model->boundingBox.Update(true);
}

void EmberDevice::DrawHook(VelkorEngine::Model*, void* userData)
{
    // `userData` is the device that InitModel registered. The emitter is fetched from the host at
    // each draw, so the host may replace it or have none between draws.
    auto* device = static_cast<EmberDevice*>(userData);
    if (device == nullptr || device->host == nullptr)
        return;
    if (EmberParticles::IEmberParticleEmitter* emitter = device->host->GetEmitter())
        emitter->Render();
}

// ---- File reading -------------------------------------------------------------

EmberFileIO::EmberFileIO(const std::string& path)
{
    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
    if (files == nullptr)
        throw VelkorEngine::FileError(L"Failed to open '" + std::wstring(path.begin(), path.end()) + L"' file");
    file = files->OpenFile(path, 0x200000, false);
}

EmberFileIO::~EmberFileIO() = default;

int32_t EmberFileIO::Read(void* buffer, int32_t size)
{
    // Stops negative sizes before the cast below, which would turn -1 into 4294967295.
    if (size <= 0)
        return 0;
    uint32_t got = 0;
    file->Read(static_cast<uint32_t>(size), buffer, 1, &got);
    return static_cast<int32_t>(got);
}

int32_t EmberFileIO::Seek(int32_t offset, int32_t whence)
{
    // The engine's origins: 0 from the start, 1 from the end, 2 relative.
    const int32_t origin = whence == 1   ? 2
                           : whence == 2 ? 1
                                         : 0;
    // Answers as C's fseek does, 0 for success and -1 for failure. SEEK_CUR (1) is passed on as 2
    // and SEEK_END (2) as 1; an unknown whence counts from the start.
    return file->Seek(origin, offset) ? 0 : -1;
}

int32_t EmberFileIO::Tell()
{
    return static_cast<int32_t>(file->GetPosition());
}

} // namespace SceneTools
