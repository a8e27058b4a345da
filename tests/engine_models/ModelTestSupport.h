#pragma once
// The services a model needs, over the recording device: cameras, lights,
// shaders and the model manager, each published while the fixture lives.
#include "engine/lights/LightManager.h"
#include "engine/models/Model.h"
#include "engine/models/ModelFile.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/shaders/ShaderManager.h"
#include "engine_render/RenderTestSupport.h"
#include "engine/files/FileBinary.h"
#include "support/PublishedValue.h"
#include "tools/models/ModelWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace modeltest {

class ModelServices : public testing::Test {
protected:
    ModelServices()
    {
        // A camera whose frustum has not been computed culls nothing.
        open.position = {0, 0, 0};
        open.zAxis = {0, 0, 1};
        open.rightAxis = {1, 0, 0};
        open.upAxis = {0, 1, 0};
    }

    // A model over the bytes of a model file, read from memory.
    std::unique_ptr<VelkorEngine::Model> FromRecord(const tools::models::ModelRecord& record, uint32_t extraFlags = 0)
    {
        const std::string bytes = tools::models::EncodeModel(record);
        auto file = VelkorEngine::FileBinary::FromMemory(L"m.vem", bytes.data(), bytes.size());
        auto model = std::make_unique<VelkorEngine::Model>(VelkorEngine::ReadModelFile(*file, "m.vem"), "m.vem",
                                                           extraFlags, false);
        model->camera = &open;
        return model;
    }

    rendertest::PublishedFakeWindow window{1024, 768, 1920, 1080};
    rendertest::RecordingRenderSystem rs;
    testsupport::PublishedValue<VelkorEngine::CameraManager> cameras;
    testsupport::PublishedValue<VelkorEngine::LightManager> lights;
    testsupport::PublishedValue<VelkorEngine::ShaderManager> shaders;
    testsupport::PublishedValue<VelkorEngine::ModelManager> models;
    VelkorEngine::Camera open{0};
};

// Position of vertex i of a buffer.
inline VelkorEngine::Vector3 PositionOf(const VelkorEngine::VertexBuffer& buffer, uint32_t i)
{
    VelkorEngine::Vector3 p;
    std::memcpy(&p, buffer.Data() + size_t(i) * buffer.vertexSize, 12);
    return p;
}

} // namespace modeltest
