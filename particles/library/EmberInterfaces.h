#pragma once
// The library's public face: the library object, a loaded effect file and
// its emitters.
#include "particles/library/EmberGraphics.h"

#include <cstdint>
#include <vector>

namespace EmberParticles {

class IEmberFile;

// Object that a particle's path may meet. Answers non-zero on a hit within
// `remaining`, and then rewrites position, velocity and direction as they are
// at the hit and stores the time to it.
class IEmberDeflector {
public:
    virtual int32_t Deflect(float time, float* position, float* velocity, float* direction, float remaining,
                            float width, float value, uint32_t index, float* hitTime, int32_t reserved) = 0;

protected:
    ~IEmberDeflector() = default;
};

// Position (3), direction (3), rotation and centre (3) of a new particle.
struct EmitRecord {
    float values[10];
};
using EmitCallback = void (*)(EmitRecord* record, void* userData);

class IEmberParticleEmitter {
public:
    virtual void Reset() = 0;
    virtual int32_t RenderRange(int32_t count, bool randomSubset) = 0;
    virtual int32_t Render() = 0;
    virtual void MoveAndEmit(float time, float step, float x, float y, float z, bool emit) = 0;
    virtual void Emit(float time, float step) = 0;
    virtual void UpdateParticles(float time, float step) = 0;
    virtual bool Is3D() = 0;
    virtual const char* GetName() = 0;
    virtual void SetRotation(const float* matrix3x4) = 0;
    virtual void SetTransform(const float* matrix3x4) = 0;
    virtual void SetForce(float x, float y, float z) = 0;
    virtual void GetForce(float& x, float& y, float& z) = 0;
    virtual void SetColor(float r, float g, float b, float a) = 0;
    virtual void GetColor(float& r, float& g, float& b, float& a) = 0;
    virtual void SetTint(float r, float g, float b, float a) = 0;
    virtual void GetTint(float& r, float& g, float& b, float& a) = 0;
    virtual bool HasParticles() = 0;
    virtual uint32_t GetParticleCount() = 0;
    virtual void AddDeflector(IEmberDeflector* deflector) = 0;
    virtual void SetOffset(float x, float y, float z) = 0;
    virtual void GetOffset(float& x, float& y, float& z) = 0;
    virtual void SetScale(float scale) = 0;
    virtual float GetScale() = 0;
    virtual void SetEmitCallback(EmitCallback callback, void* userData) = 0;
    virtual void SetUserData(uint32_t value) = 0;
    virtual uint32_t GetUserData() = 0;
    virtual float GetReportedValue() = 0;
    virtual bool HasLoopingLayer() = 0;
    virtual ~IEmberParticleEmitter() = default;
};

class IEmberParticleEmitterPrototype : public IEmberParticleEmitter {};

// Handle of an externally provided shape.
class IEmberShapeHandle {
public:
    virtual void Reserved() = 0;
    virtual uint32_t GetFrameCount(const char* shapeName) = 0;
    virtual EmberGraphics::ITexture* GetFrame(const char* shapeName, uint32_t frame, uint32_t& width,
                                              uint32_t& height, float& uStart, float& vStart, float& uEnd,
                                              float& vEnd) = 0;

protected:
    ~IEmberShapeHandle() = default;
};

// Source of shape textures that effect files name instead of embedding.
class IEmberTextureProvider {
public:
    virtual IEmberShapeHandle* OpenShape(const char* textureName, const char* shapeName) = 0;
    virtual void CloseShape(IEmberShapeHandle* handle) = 0;

protected:
    ~IEmberTextureProvider() = default;
};

class IEmberFile {
public:
    virtual void CreateTextures() = 0;
    virtual void DestroyTextures() = 0;
    virtual IEmberParticleEmitter* CreateEmitter(const char* name) = 0;
    virtual uint32_t GetEmitterCount() = 0;
    virtual IEmberParticleEmitterPrototype* FindEmitter(const char* name) = 0;
    virtual IEmberParticleEmitterPrototype* GetEmitter(uint32_t index) = 0;
    virtual void NotifyTextures() = 0;
    virtual int32_t RenderEmitters(const std::vector<IEmberParticleEmitter*>& emitters) = 0;
    virtual ~IEmberFile() = default;
    virtual void GetTextureStats(uint32_t& used, uint32_t& reserved) = 0;
    virtual void SetUserData(uint32_t value) = 0;
    virtual uint32_t GetUserData() = 0;
};

class IEmberParticleLibrary {
public:
    virtual IEmberFile* LoadFile(IEmberFileIO* io) = 0;
    virtual IEmberFile* LoadFileByPath(const char* path) = 0;
    virtual void Init(EmberGraphics::IDevice* device, IEmberTextureProvider* provider) = 0;
    virtual void ReleaseDeviceObjects() = 0;
    virtual uint32_t GetBatchSize() = 0;
    virtual ~IEmberParticleLibrary() = default;
};

// The only version word this library accepts.
constexpr uint32_t kEmberLibraryVersion = 0x1010F;

// Library creation flags.
enum EmberLibraryFlags : uint32_t {
    EmberHandEncodedImages = 1, // give the device undecoded image files
    EmberShortVertices = 2,     // 24-byte vertices without the w value
    EmberKeepUnusedShapes = 4,  // keep the frames of shapes no layer uses
};

// Makes a library object; throws CEmberException for any version but
// kEmberLibraryVersion.
IEmberParticleLibrary* NewParticleLibrary(uint32_t version, uint32_t flags);

} // namespace EmberParticles
