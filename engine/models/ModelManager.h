#pragma once
// Owns every registered model and runs the model half of each frame: Update
// animates and culls every model, collects the visible ones into an opaque and
// a blended draw list and sorts them by depth; Render draws the opaque list,
// then the blended one, between the render system's BeginScene and EndScene.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/ObjectManager.h"
#include "engine/models/Model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VelkorEngine {

class Camera;
class ShaderDescriptor;

class ModelManager : public GlobalPointerHolder<ModelManager> {
public:
    ModelManager();
    virtual ~ModelManager();
    ModelManager(const ModelManager&) = delete;
    ModelManager& operator=(const ModelManager&) = delete;

    // A new model from vertex data, registered.
    Model* CreateModel(uint32_t flags, uint32_t vertexCount, uint32_t indexCount,
                       const ShaderDescriptor* descriptor = nullptr, Camera* camera = nullptr,
                       bool texturesOnFirstUse = false, bool staticShader = false);
    // A copy of the source, registered.
    Model* CloneModel(Camera* camera, uint32_t extraFlags, const Model* source);
    // A copy with no camera and no extra flags, not registered; the caller
    // owns it.
    Model* Clone(const Model* source);
    // A model read from a model file, not registered; the caller owns it. A
    // file that cannot be read (logged) gives the box from (-1, -1, -1) to
    // (1, 1, 1) with the extra flags instead.
    Model* LoadModel(const std::string& path, uint32_t extraFlags, bool texturesOnFirstUse);

    // Takes a registered model out of the list (the caller then deletes it).
    bool RemoveModel(Model* model) { return models.Remove(model); }
    // Registers a model made elsewhere; the manager owns it from now on.
    void AddModel(Model* model) { models.Add(model); }
    std::size_t GetModelCount() const { return models.Size(); }

    void Update();
    void Render();

    // The draw orders: blended models far to near (larger key first), opaque
    // models near to far; keys within 1e-6 are ordered by the models'
    // creation numbers (later made first for blended, earlier made first for
    // opaque), never by anything that differs from run to run.
    static bool CompareBlended(const Model* a, const Model* b);
    static bool CompareOpaque(const Model* a, const Model* b);

    ObjectManager<Model> models;
    const std::vector<Model*>* modelList = nullptr;
    std::vector<Model*> opaqueList;
    std::vector<Model*> blendedList;
    // Frame statistics, zeroed by every Update.
    uint32_t triangles = 0;
    uint32_t visibleTriangles = 0;
    uint32_t shownModels = 0;
    uint32_t visibleModels = 0;
};

} // namespace VelkorEngine
