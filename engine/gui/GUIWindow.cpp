/*
 * Builds a window's model, keeps the window tree linked and turns each window's own state into
 * what is drawn and hit. Visibility, enabling, alpha and depth are combined with the parent's
 * value and pushed down the children, so a parent has to be up to date before its children are
 * refreshed. Setters mostly change these numbers; UpdateModel later carries alpha, position and
 * size into the model. Hit tests go through Reach, which reads the same effective state and leaves
 * recording the hover result to HitTest. The texture edits at the end rewrite the quad's vertices
 * directly.
 */
#include "engine/gui/GUIWindow.h"

#include "engine/clipping/ClipRegion.h"
#include "engine/gui/GUIManager.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSystem.h"
#include "engine/shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VelkorEngine {

namespace {

// Flags of a unit-quad model: static, triangle strip, with colour, blended,
// depth set by the owner.
constexpr uint32_t kQuadModelFlags = 0xC31;
// Extra flag of a cloned model: vertices with colour.
constexpr uint32_t kCloneExtraFlags = 0x20;

// Writes one vertex in the z = 0 plane with its normal along +z, in whichever of the two layouts
// the buffer uses. The byte position is index times vertexSize: with 32-byte vertices, index 3
// starts at byte 96.
void WriteQuadVertex(VertexBuffer& buffer, uint32_t index, float x, float y, float u, float v)
{
    ClipVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.z = 0.0f;
    vertex.nz = 1.0f;
    vertex.u = u;
    vertex.v = v;
    if (buffer.withColor) {
        vertex.color = buffer.PackColor(1.0f, 1.0f, 1.0f, 1.0f);
        std::memcpy(buffer.vertices.get() + std::size_t(index) * buffer.vertexSize, &vertex, sizeof(vertex));
    } else {
        // Position, normal, then u v: the 32-byte layout without colour.
        float plain[8] = {x, y, 0.0f, 0.0f, 0.0f, 1.0f, u, v};
        std::memcpy(buffer.vertices.get() + std::size_t(index) * buffer.vertexSize, plain, sizeof(plain));
    }
}

// Offset of u within a vertex of the buffer's layout.
std::size_t TexCoordOffset(const VertexBuffer& buffer)
{
    // Position and normal fill six floats, 24 bytes; the packed colour, where present, adds four
    // more before u.
    return buffer.withColor ? 28 : 24;
}

struct CornerUV {
    float u = 0.0f, v = 0.0f;
};

Vector3 Transform(const Matrix4& m, float x, float y)
{
    return TransformPoint3D(m, Vector3{x, y, 0.0f});
}

} // namespace

Vector2 GetWindowAbsolutePosition(const GUIWindow* window)
{
    if (window == nullptr)
        return Vector2{};
    Vector2 parentPosition = window->GetParentPosition();
    return Vector2{window->position.x + parentPosition.x, window->position.y + parentPosition.y};
}

GUIWindow::GUIWindow(Camera* windowCamera, GUIWindow* parentWindow, Vector2 windowPosition, Vector2 windowSize,
                     const Model* sourceModel, const ShaderDescriptor* descriptor)
{
    ModelManager* models = ModelManager::instance;
    // A source model wins over a descriptor; the descriptor then only replaces the copy's shader.
    // Without a model manager the window is built with no model.
    if (sourceModel != nullptr && models != nullptr) {
        model = models->CloneModel(windowCamera, kCloneExtraFlags, sourceModel);
        if (model != nullptr) {
            model->ClearFlags(ModelLit | ModelDepthTest | ModelShown | ModelOpaque);
            model->SetFlags(ModelBlended | ModelFixedDepth);
            if (descriptor != nullptr)
                model->SetShader(*descriptor);
            alpha = model->GetAlpha();
            model->SetFlags(ModelShown);
            // From here GetRectangle works from the model's own extents instead of taking size as
            // the rectangle.
            rectangleFromSize = false;
        }
    } else if (descriptor != nullptr && models != nullptr) {
        model = models->CreateModel(kQuadModelFlags, 4, 4, descriptor, windowCamera);
        if (model != nullptr) {
            if (IndexBuffer* indices = model->GetIndexBuffer()) {
                // The strip runs through (1,0), (1,1), (0,0), (0,1), so its two triangles share
                // the diagonal from (1,1) to (0,0).
                const uint32_t strip[4] = {0, 1, 2, 3};
                indices->Lock(0, 4);
                indices->SetIndices(4, strip);
                indices->Unlock();
            }
            if (VertexBuffer* vertices = model->GetSourceVertexBuffer(); vertices != nullptr &&
                                                                         vertices->vertexCount >= 4) {
                vertices->Lock(0, 4);
                WriteQuadVertex(*vertices, 0, 1.0f, 0.0f, 1.0f, 0.0f);
                WriteQuadVertex(*vertices, 1, 1.0f, 1.0f, 1.0f, 1.0f);
                WriteQuadVertex(*vertices, 2, 0.0f, 0.0f, 0.0f, 0.0f);
                WriteQuadVertex(*vertices, 3, 0.0f, 1.0f, 0.0f, 1.0f);
                vertices->Unlock();
            }
            model->ComputeBoundingBox(model->boundingBox);
            model->boundingBox.matrix = model->GetTransform();
            model->boundingBox.Update(true);
            alpha = 1.0f;
            model->SetFlags(ModelShown);
        }
    }
    // Extents and transform are recorded before any placement. UpdateModel starts from this base
    // each time, so repeated refreshes do not pile one placement on another.
    if (model != nullptr) {
        const BoundingBox& box = model->GetBoundingBox();
        modelExtent[0] = box.min.x;
        modelExtent[1] = box.min.y;
        modelExtent[2] = box.max.x;
        modelExtent[3] = box.max.y;
        modelBaseTransform = model->GetTransform();
    }
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    effectiveAlpha = alpha;
    layer = 1;
    camera = windowCamera;
    // The layer must be set by now, as SetParent derives the depth from it. Virtual calls made
    // during this constructor run GUIWindow's own versions, not those of a derived class.
    SetParent(parentWindow);
    SetPosition(windowPosition);
    size = windowSize;
    if (model != nullptr && model->shader != nullptr) {
        // Source-over blending: at alpha 0.25 the result is a quarter window colour and three
        // quarters of what was already drawn.
        model->shader->alphaBlend = true;
        model->shader->blendSource = uint32_t(BlendFactor::SrcAlpha);
        model->shader->blendDestination = uint32_t(BlendFactor::OneMinusSrcAlpha);
    }
    modal = false;
}

GUIWindow::~GUIWindow()
{
    if (parent != nullptr)
        parent->RemoveChild(this);
    parent = nullptr;
    std::vector<GUIWindow*> orphans;
    // The list is emptied first and each child's parent is cleared by hand, so no child has to be
    // searched for and erased while the loop runs.
    orphans.swap(children);
    for (GUIWindow* child : orphans) {
        child->parent = nullptr;
        child->depth = kGUIRootDepth;
        child->SetModelDepth();
        // Each child's effective state still includes this window's contribution; with the parent
        // now null these calls reduce it to the child's own flags and alpha.
        child->UpdateVisible();
        child->UpdateEnabled();
        child->UpdateAlpha();
    }
    if (model != nullptr) {
        if (ModelManager::instance != nullptr && ModelManager::instance->RemoveModel(model))
            delete model;
        model = nullptr;
    }
}

void GUIWindow::ShowModel(bool show)
{
    if (model == nullptr)
        return;
    if (show)
        model->SetFlags(ModelShown);
    else
        model->ClearFlags(ModelShown);
}

void GUIWindow::SetModelDepth()
{
    if (model != nullptr)
        model->SetDepth(depth);
}

void GUIWindow::GetRectangle(Vector2& minimum, Vector2& maximum) const
{
    const Vector2 a = GetWindowAbsolutePosition(this);
    if (rectangleFromSize) {
        minimum = a;
        maximum = Vector2{a.x + size.x, a.y + size.y};
        return;
    }
    minimum = Vector2{a.x + modelExtent[0], a.y + modelExtent[1]};
    maximum = Vector2{minimum.x + size.x * (modelExtent[2] - modelExtent[0]),
                      minimum.y + size.y * (modelExtent[3] - modelExtent[1])};
}

// Shared by the hover-changing HitTest and the const queries, so it writes nothing to the window.
// When it returns false, `inside` is false and `mapped` is the untouched input point.
bool GUIWindow::Reach(Vector2 c, bool withClip, Vector2& mapped, bool& inside, bool needEnabled) const
{
    inside = false;
    mapped = c;
    if (!effectiveVisible || (needEnabled && (!effectiveEnabled || IsPointerShut())) ||
        effectiveAlpha < kGUIAlphaThreshold)
        return false;
    Vector2 minimum;
    Vector2 maximum;
    Vector2 p;
    if (hasCustomMatrix) {
        // Rather than transforming the rectangle, the point is taken back into the model's space
        // and compared with the extents there, which also works for a rotated window.
        Matrix4 inverse = customMatrix;
        InvertMatrix4(inverse);
        Vector3 q = Transform(inverse, c.x, c.y);
        p = Vector2{q.x, q.y};
        minimum = Vector2{modelExtent[0], modelExtent[1]};
        maximum = Vector2{modelExtent[2], modelExtent[3]};
        if (camera != nullptr && camera->zoom > 1.0f) {
            Matrix4 zoomInverse = camera->zoomMatrix;
            InvertMatrix4(zoomInverse);
            Vector3 moved = Transform(zoomInverse, mapped.x, mapped.y);
            mapped = Vector2{moved.x, moved.y};
            moved = Transform(zoomInverse, p.x, p.y);
            p = Vector2{moved.x, moved.y};
        }
    } else {
        GetRectangle(minimum, maximum);
        if (camera != nullptr) {
            const Camera* guiCamera = GUIManager::instance != nullptr ? GUIManager::instance->GetCamera() : nullptr;
            // A window seen through another camera has its rectangle carried through that camera's
            // extra matrix. Two opposite corners are enough as long as the matrix only moves and
            // scales by positive factors.
            if (camera != guiCamera) {
                Vector3 lo = Transform(camera->extraMatrix, minimum.x, minimum.y);
                Vector3 hi = Transform(camera->extraMatrix, maximum.x, maximum.y);
                minimum = Vector2{lo.x, lo.y};
                maximum = Vector2{hi.x, hi.y};
            }
            // The pointer is taken back through the zoom, so the rectangle itself can stay in
            // unzoomed units. At a zoom of 1 or less the point is used as it is.
            if (camera->zoom > 1.0f) {
                Matrix4 zoomInverse = camera->zoomMatrix;
                InvertMatrix4(zoomInverse);
                Vector3 moved = Transform(zoomInverse, mapped.x, mapped.y);
                mapped = Vector2{moved.x, moved.y};
            }
        }
        p = mapped;
    }
    // Strict comparisons put the border outside: two windows sharing an edge never both claim a
    // point on it, and a window of zero size is never hit.
    inside = minimum.x < p.x && p.x < maximum.x && minimum.y < p.y && p.y < maximum.y;
    // The clip box is tested with the original point, not the mapped one.
    if (withClip && clipRegion != nullptr)
        inside = inside && clipRegion->box.IsPointInside(c.x, c.y);
    return true;
}

bool GUIWindow::IsPointerShut() const
{
    // Walks up on every call, unlike visibility and enabling, so setting pointerShut on one window
    // covers its whole subtree without a refresh.
    for (const GUIWindow* window = this; window != nullptr; window = window->parent)
        if (window->pointerShut)
            return true;
    return false;
}

bool GUIWindow::TakesPointerAt(Vector2 point) const
{
    Vector2 mapped;
    bool inside = false;
    return Reach(point, true, mapped, inside) && inside;
}

bool GUIWindow::ShowsAt(Vector2 point) const
{
    Vector2 mapped;
    bool inside = false;
    // The final false drops the enabled test and the IsPointerShut test together, so a window kept
    // from the pointer still counts as covering what is beneath it.
    return Reach(point, true, mapped, inside, false) && inside;
}

// `over` follows the test each time, while `hover` can be held by hoverKept. That hold lasts only
// while the window takes part: once Reach returns false, hover is cleared regardless. `cursor`
// then keeps its last mapped value.
bool GUIWindow::HitTest(Vector2 c, bool withClip)
{
    over = false;
    if (!hoverKept)
        hover = false;
    Vector2 mapped;
    bool inside = false;
    if (!Reach(c, withClip, mapped, inside)) {
        hover = false;
        return false;
    }
    cursor = mapped;
    over = inside;
    if (!hoverKept)
        hover = over;
    return true;
}

bool GUIWindow::ProcessMouse(Vector2 cursorPoint, bool, bool)
{
    // The button states are ignored here; only the hover flags and the cursor change.
    return HitTest(cursorPoint, true);
}

bool GUIWindow::ProcessMouseUnclipped(Vector2 cursorPoint, bool, bool)
{
    return HitTest(cursorPoint, false);
}

bool GUIWindow::IsPointInside(Vector2 point) const
{
    Vector2 minimum;
    Vector2 maximum;
    Vector2 p = point;
    if (hasCustomMatrix) {
        Matrix4 inverse = customMatrix;
        InvertMatrix4(inverse);
        // The inverse is applied by hand for z = 0: elements 3 and 7 hold the shift in x and y.
        p = Vector2{inverse[0] * point.x + inverse[1] * point.y + inverse[3],
                    inverse[4] * point.x + inverse[5] * point.y + inverse[7]};
        minimum = Vector2{modelExtent[0], modelExtent[1]};
        maximum = Vector2{modelExtent[2], modelExtent[3]};
    } else {
        GetRectangle(minimum, maximum);
    }
    return minimum.x < p.x && p.x < maximum.x && minimum.y < p.y && p.y < maximum.y;
}

bool GUIWindow::UpdateModel()
{
    // Leaving before appliedAlpha is touched means an alpha change made while hidden is still
    // noticed at the first refresh after the window shows again.
    if (!effectiveVisible)
        return false;
    if (model != nullptr) {
        if (std::fabs(effectiveAlpha - appliedAlpha) > kGUIAlphaThreshold) {
            if (VertexBuffer* vertices = model->GetSourceVertexBuffer())
                vertices->SetAlpha(effectiveAlpha);
            // The model may draw from a buffer other than its source buffer; both must get the
            // alpha, or the drawn one would keep the old value.
            if (VertexBuffer* drawn = model->GetVertexBuffer(); drawn != nullptr && drawn != model->GetSourceVertexBuffer())
                drawn->SetAlpha(effectiveAlpha);
        }
        if (effectiveAlpha > kGUIAlphaThreshold) {
            model->SetFlags(ModelShown);
            Matrix4 w;
            if (hasCustomMatrix) {
                w = customMatrix;
            } else {
                const Vector2 a = GetWindowAbsolutePosition(this);
                w = MakeTranslationMatrix(a.x, a.y, 0.0f);
                // Elements 0 and 5 scale x and y. At position (10, 20) with size (4, 2), the quad
                // corner (1, 1) lands on (14, 22).
                w[0] = size.x;
                w[5] = size.y;
            }
            model->SetTransform(MultiplyMatrix4(w, modelBaseTransform));
            model->boundingBox.matrix = model->GetTransform();
            model->boundingBox.Update(true);
        } else {
            model->ClearFlags(ModelShown);
        }
    }
    appliedAlpha = effectiveAlpha;
    return true;
}

// Moves the window with its subtree. The new parent must not be one of its own descendants: the
// walks up the parent chain end only at a null parent, and the downward refreshes would not end
// either.
void GUIWindow::SetParent(GUIWindow* newParent)
{
    if (newParent == this)
        return;
    if (parent != nullptr)
        parent->RemoveChild(this);
    parent = newParent;
    if (parent != nullptr) {
        parent->children.push_back(this);
        // A parent without a clip region leaves the window's current one in place.
        if (parent->clipRegion != nullptr)
            SetClipRegion(parent->clipRegion);
        // The layer number stays; the call is made to recompute the depth of the window and its
        // descendants from the new parent.
        SetLayer(layer);
    } else {
        depth = kGUIRootDepth;
        SetModelDepth();
    }
    UpdateVisible();
    UpdateEnabled();
    UpdateAlpha();
}

// Only the list entry goes. The child's parent pointer still refers to this window, and SetParent
// and the destructor overwrite it themselves. An unknown child is ignored.
void GUIWindow::RemoveChild(GUIWindow* child)
{
    auto found = std::find(children.begin(), children.end(), child);
    if (found != children.end())
        children.erase(found);
}

Vector2 GUIWindow::GetParentPosition() const
{
    Vector2 sum;
    for (const GUIWindow* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent) {
        sum.x += ancestor->position.x;
        sum.y += ancestor->position.y;
    }
    return sum;
}

int32_t GUIWindow::GetAbsoluteLayer() const
{
    int32_t sum = 0;
    // A root's own layer counts here although it does not affect its depth: a root of layer 1, a
    // child of layer 1 and a grandchild of layer 2 give 4.
    for (const GUIWindow* window = this; window != nullptr; window = window->parent)
        sum += window->layer;
    return sum;
}

void GUIWindow::UpdateVisible()
{
    const bool wasVisible = effectiveVisible;
    // Reads the parent's result, not its flag, so the window is updated before the loop below
    // reaches its children.
    effectiveVisible = visible && (parent == nullptr || parent->effectiveVisible);
    // A window that reappears starts without hover, until a hit test sets it again.
    if (effectiveVisible && !wasVisible)
        hover = false;
    ShowModel(effectiveVisible);
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->UpdateVisible();
}

void GUIWindow::UpdateEnabled()
{
    const bool wasEnabled = effectiveEnabled;
    effectiveEnabled = enabled && (parent == nullptr || parent->effectiveEnabled);
    if (effectiveEnabled && !wasEnabled)
        hover = false;
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->UpdateEnabled();
}

void GUIWindow::SetEnabled(bool value)
{
    if (enabled == value)
        return;
    enabled = value;
    UpdateEnabled();
}

void GUIWindow::UpdateAlpha()
{
    // Multiplies down the tree: own alpha 0.5 under a parent at 0.5 gives 0.25. The vertices are
    // not touched until UpdateModel compares the result with appliedAlpha.
    effectiveAlpha = alpha * (parent != nullptr ? parent->effectiveAlpha : 1.0f);
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->UpdateAlpha();
}

// For a child of layer 1 under a root the depth is -175 - 0.01 = -175.01, and a layer 2 window
// inside it gets -175.03. On a root only the number is stored, its depth staying as it is.
void GUIWindow::SetLayer(int32_t newLayer)
{
    layer = newLayer;
    if (parent != nullptr) {
        depth = parent->depth - float(newLayer) * kGUILayerStep;
        SetModelDepth();
    }
    // Each child is given its own layer again, since its depth hangs on the depth just changed.
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->SetLayer(children[i]->layer);
}

void GUIWindow::SetCamera(Camera* newCamera)
{
    camera = newCamera;
    if (model != nullptr) {
        Camera* drawn = newCamera;
        // With a null camera the window keeps null but its model is given the default camera; the
        // children receive null and do the same for their models.
        if (drawn == nullptr && CameraManager::instance != nullptr)
            drawn = CameraManager::instance->GetDefaultCamera();
        model->SetCamera(drawn);
    }
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->SetCamera(newCamera);
}

void GUIWindow::SetClipRegion(ClipRegion* region)
{
    clipRegion = region;
    if (model != nullptr)
        model->SetClipRegion(region);
    // Replaces the region throughout the subtree, including one that a descendant had of its own.
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->SetClipRegion(region);
}

void GUIWindow::SetPosition(Vector2 newPosition)
{
    if (!PointsDiffer2D(newPosition, position))
        return;
    position = newPosition;
    // Clip boxes are stored in absolute units, so moving this window also shifts the boxes of
    // regions set further down.
    UpdateClipBoxes();
}

void GUIWindow::SetSize(Vector2 newSize)
{
    // Only stored; the model takes the new size at its next UpdateModel.
    size = newSize;
}

void GUIWindow::UpdateClipBoxes()
{
    // A region equal to the parent's is inherited and belongs to the window higher up, which sizes
    // the box. Rebuilding it here would shrink or move the clip area to a child's rectangle.
    if (clipRegion != nullptr && (parent == nullptr || parent->clipRegion != clipRegion)) {
        const Vector2 a = GetWindowAbsolutePosition(this);
        clipRegion->box = BoundingBox(Vector3{a.x, a.y, 0.0f}, Vector3{a.x + size.x, a.y + size.y, 0.0f});
        clipRegion->box.Update(false);
    }
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->UpdateClipBoxes();
}

void GUIWindow::SetColor(float r, float g, float b, float a)
{
    alpha = std::clamp(a, 0.0f, 1.0f);
    UpdateAlpha();
    // The colour reaches the vertices at once, without the parent's alpha. With alpha 0.8 under a
    // parent at 0.5 they hold 0.8 until UpdateModel writes 0.4.
    if (model != nullptr) {
        if (VertexBuffer* vertices = model->GetSourceVertexBuffer())
            vertices->SetColor(r, g, b, a);
        if (VertexBuffer* drawn = model->GetVertexBuffer(); drawn != nullptr && drawn != model->GetSourceVertexBuffer())
            drawn->SetColor(r, g, b, a);
        // The vertices now hold the colour's alpha: the next refresh compares
        // the effective alpha with that, so a later SetAlpha is drawn the same
        // whether or not a frame was drawn in between.
        appliedAlpha = alpha;
    }
}

void GUIWindow::SetAlpha(float newAlpha)
{
    alpha = std::clamp(newAlpha, 0.0f, 1.0f);
    UpdateAlpha();
}

float GUIWindow::ChangeAlpha(float delta)
{
    alpha = std::clamp(alpha + delta, 0.0f, 1.0f);
    UpdateAlpha();
    // This is the window's own alpha after clamping, not the effective one: 0.9 changed by 0.3
    // returns 1.
    return alpha;
}

namespace {

// The four corners of a quad model by position: bottom-left, bottom-right,
// top-left, top-right. False when the model has fewer than four vertices.
bool FindCorners(VertexBuffer& buffer, uint32_t corners[4])
{
    if (buffer.vertexCount < 4 || buffer.vertices == nullptr)
        return false;
    float xs[4];
    float ys[4];
    for (uint32_t i = 0; i < 4; ++i) {
        // Relies on x and y being the first two floats of a vertex, which holds in both layouts.
        std::memcpy(&xs[i], buffer.vertices.get() + std::size_t(i) * buffer.vertexSize, sizeof(float));
        std::memcpy(&ys[i], buffer.vertices.get() + std::size_t(i) * buffer.vertexSize + 4, sizeof(float));
    }
    // Comparing with the mean position makes the result independent of vertex order and of the
    // quad's size. For the unit quad the middle is 0.5: vertex (1, 0) gives corner 1, and (0, 1)
    // gives 2.
    const float midX = (xs[0] + xs[1] + xs[2] + xs[3]) * 0.25f;
    const float midY = (ys[0] + ys[1] + ys[2] + ys[3]) * 0.25f;
    bool seen[4] = {false, false, false, false};
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t corner = (xs[i] > midX ? 1u : 0u) + (ys[i] > midY ? 2u : 0u);
        // Two vertices in one quadrant mean the shape is not an upright quad. The output may be
        // partly filled by then, so it must not be used after a false result.
        if (seen[corner])
            return false;
        seen[corner] = true;
        corners[corner] = i;
    }
    return true;
}

// Copies through memcpy because the vertices are raw bytes whose layout is known only at run time.
CornerUV GetUV(const VertexBuffer& buffer, uint32_t index)
{
    CornerUV uv;
    const uint8_t* base = buffer.vertices.get() + std::size_t(index) * buffer.vertexSize + TexCoordOffset(buffer);
    std::memcpy(&uv.u, base, sizeof(float));
    std::memcpy(&uv.v, base + 4, sizeof(float));
    return uv;
}

void SetUV(VertexBuffer& buffer, uint32_t index, CornerUV uv)
{
    uint8_t* base = buffer.vertices.get() + std::size_t(index) * buffer.vertexSize + TexCoordOffset(buffer);
    std::memcpy(base, &uv.u, sizeof(float));
    std::memcpy(base + 4, &uv.v, sizeof(float));
}

// The values must match the index FindCorners computes, where 1 stands for right and 2 for top.
enum Corner {
    BottomLeft = 0,
    BottomRight = 1,
    TopLeft = 2,
    TopRight = 3
};

// Hands `edit` the four texture coordinates in Corner order, whatever order the vertices have, and
// writes them back to the same vertices. Without a model or a source buffer, or with a shape
// FindCorners rejects, nothing changes.
template <class Edit>
void EditQuad(Model* model, Edit edit)
{
    if (model == nullptr)
        return;
    VertexBuffer* buffer = model->GetSourceVertexBuffer();
    if (buffer == nullptr)
        return;
    uint32_t corners[4];
    if (!FindCorners(*buffer, corners))
        return;
    // Locked only after the corners are found, so none of the early returns leaves the buffer
    // locked.
    buffer->Lock(0, 4);
    CornerUV uv[4];
    for (int i = 0; i < 4; ++i)
        uv[i] = GetUV(*buffer, corners[i]);
    edit(uv);
    for (int i = 0; i < 4; ++i)
        SetUV(*buffer, corners[i], uv[i]);
    buffer->Unlock();
}

} // namespace

void GUIWindow::FlipHorizontal()
{
    // Swaps u between left and right and leaves v alone, which mirrors whatever part of the
    // texture the quad shows; a second call restores it.
    EditQuad(model, [](CornerUV* uv) {
        std::swap(uv[BottomRight].u, uv[BottomLeft].u);
        std::swap(uv[TopRight].u, uv[TopLeft].u);
    });
}

void GUIWindow::FlipVertical()
{
    // The same exchange between bottom and top, on v only.
    EditQuad(model, [](CornerUV* uv) {
        std::swap(uv[BottomRight].v, uv[TopRight].v);
        std::swap(uv[BottomLeft].v, uv[TopLeft].v);
    });
}

void GUIWindow::RotateTexture90(bool direction)
{
    EditQuad(model, [direction](CornerUV* uv) {
        // The coordinates move round in a cycle, so the old values are copied first; assigning in
        // place would overwrite one before it is read.
        const CornerUV old[4] = {uv[0], uv[1], uv[2], uv[3]};
        // False turns the picture counterclockwise: what was at the bottom left moves to the
        // bottom right. True turns it clockwise, so one undoes the other, and four calls in one
        // direction restore the start.
        if (!direction) {
            uv[BottomRight] = old[BottomLeft];
            uv[BottomLeft] = old[TopLeft];
            uv[TopLeft] = old[TopRight];
            uv[TopRight] = old[BottomRight];
        } else {
            uv[BottomRight] = old[TopRight];
            uv[TopRight] = old[TopLeft];
            uv[TopLeft] = old[BottomLeft];
            uv[BottomLeft] = old[BottomRight];
        }
    });
}

} // namespace VelkorEngine
