/*
 * Creates models and, once per frame, updates, counts, sorts and draws the registered ones. Update
 * fills the opaque and blended lists and Render walks them, so Update has to run first in a frame.
 * The lists hold plain pointers, so a model in them must stay alive until they are rebuilt or no
 * longer drawn.
 */
#include "engine/models/ModelManager.h"

#include "engine/core/Errors.h"
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>

namespace VelkorEngine {

namespace {

constexpr float kKeyEpsilon = 1e-6f;

bool DeviceUsable()
{
    return RenderSystem::instance != nullptr && RenderSystem::instance->deviceUsable;
}

// Sorts in place without allocating. A heap sort touches only positions
// inside the range whatever the ordering answers, which matters here: keys
// within 1e-6 of each other count as equal, so the ordering is not
// transitive across chains of close keys.
template <class Compare>
void SortModels(std::vector<Model*>& list, Compare compare)
{
    std::make_heap(list.begin(), list.end(), compare);
    std::sort_heap(list.begin(), list.end(), compare);
}

} // namespace

ModelManager::ModelManager()
{
    // Points at the registry's own list rather than a copy of it, and Update walks the models
    // through this pointer.
    modelList = &models.Objects();
}

ModelManager::~ModelManager()
{
    opaqueList.clear();
    opaqueList.shrink_to_fit();
    blendedList.clear();
    blendedList.shrink_to_fit();
}

Model* ModelManager::CreateModel(uint32_t flags, uint32_t vertexCount, uint32_t indexCount,
                                 const ShaderDescriptor* descriptor, Camera* camera, bool texturesOnFirstUse,
                                 bool staticShader)
{
    Model* model = new Model(flags, vertexCount, indexCount, descriptor, camera, texturesOnFirstUse, staticShader);
    // Registered only after construction has succeeded, so a throwing constructor leaves no entry
    // behind.
    models.Add(model);
    return model;
}

Model* ModelManager::CloneModel(Camera* camera, uint32_t extraFlags, const Model* source)
{
    if (source == nullptr)
        return nullptr;
    Model* model = new Model(*source, camera, extraFlags);
    models.Add(model);
    return model;
}

// Unlike CloneModel, the copy is not added to the registry, so Update does not reach it through
// this call.
Model* ModelManager::Clone(const Model* source)
{
    if (source == nullptr)
        return nullptr;
    return new Model(*source, nullptr, 0u);
}

// A file error still yields a model, a box from -1 to 1 on each axis with the same extra flags.
// The result is not registered here.
Model* ModelManager::LoadModel(const std::string& path, uint32_t extraFlags, bool texturesOnFirstUse)
{
    try {
        return new Model(path, extraFlags, texturesOnFirstUse);
    } catch (const Error&) {
        // Already logged by the reader; the box stands in for the model.
        return new Model(Vector3{-1.0f, -1.0f, -1.0f}, Vector3{1.0f, 1.0f, 1.0f}, extraFlags);
    }
}

// Larger keys come first: 5.0 is drawn before 3.0. On equal keys the newer model goes first,
// number 7 before number 4.
bool ModelManager::CompareBlended(const Model* a, const Model* b)
{
    const float ka = a->SortKey();
    const float kb = b->SortKey();
    if (std::fabs(ka - kb) < kKeyEpsilon)
        return a->creationNumber > b->creationNumber;
    return ka > kb;
}

// The reverse of CompareBlended: 3.0 before 5.0, and on equal keys number 4 before number 7.
bool ModelManager::CompareOpaque(const Model* a, const Model* b)
{
    const float ka = a->SortKey();
    const float kb = b->SortKey();
    if (std::fabs(ka - kb) < kKeyEpsilon)
        return a->creationNumber < b->creationNumber;
    return ka < kb;
}

void ModelManager::Update()
{
    // Reset before the device test, so an unusable device reports zeros instead of the last
    // frame's counts.
    triangles = 0;
    visibleTriangles = 0;
    shownModels = 0;
    visibleModels = 0;
    if (!DeviceUsable())
        return;

    const std::vector<Model*>& list = *modelList;
    opaqueList.clear();
    blendedList.clear();
    // Either list could receive every model, so reserving the full count keeps the loop from
    // reallocating.
    opaqueList.reserve(list.size());
    blendedList.reserve(list.size());

    for (Model* model : list) {
        model->Update(true);
        if (model->flags & ModelShown) {
            triangles += model->triangleCount;
            visibleTriangles += model->visibleTriangles;
            ++shownModels;
            if (model->visibleTriangles != 0)
                ++visibleModels;
        }
        // A callback draws without the model's buffers, so zero visible triangles must not keep
        // such a model out.
        if (model->visibleTriangles != 0 || model->drawCallback != nullptr) {
            // A model with neither list flag ends up in the blended list.
            if (model->flags & ModelOpaque)
                opaqueList.push_back(model);
            else
                blendedList.push_back(model);
        }
    }

    SortModels(blendedList, &ModelManager::CompareBlended);
    SortModels(opaqueList, &ModelManager::CompareOpaque);
}

void ModelManager::Render()
{
    RenderSystem* rs = RenderSystem::instance;
    if (!DeviceUsable())
        return;
    rs->BeginScene();
    // Opaque models go first so that the blended ones mix with a finished picture behind them.
    for (Model* model : opaqueList)
        model->Render();
    for (Model* model : blendedList)
        model->Render();
    rs->EndScene();
}

} // namespace VelkorEngine
