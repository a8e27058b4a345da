/*
 * Lets a device that implements just plain vertex buffers serve callers of the copying kind. The
 * default CreateVertexBuffer2 wraps a plain buffer in an adaptor, which fills it under a lock, and
 * the default DrawParticles2 unwraps it again for DrawParticles.
 */
#include "particles/library/EmberGraphics.h"

namespace EmberParticles::EmberGraphics {

int32_t CVertexBuffer2Adaptor::CopyData(const void* data, uint32_t byteOffset, uint32_t byteCount, bool)
{
    const int32_t locked = buffer->Lock();
    if (locked != 0)
        return locked;
    uint8_t* target = buffer->GetData();
    const auto* source = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < byteCount; ++i)
        target[byteOffset + i] = source[i];
    return buffer->Unlock();
}

int32_t IDevice::CreateVertexBuffer(IVertexBuffer**, uint32_t, uint32_t, uint32_t, uint32_t)
{
    return -1;
}

int32_t IDevice::CreateVertexBuffer2(IVertexBuffer2** out, uint32_t vertexCount, uint32_t vertexSize,
                                     uint32_t format, uint32_t flags)
{
    IVertexBuffer* buffer = nullptr;
    const int32_t code = CreateVertexBuffer(&buffer, vertexCount, vertexSize, format, flags);
    if (code < 0) {
        *out = nullptr;
        return code;
    }
    *out = new CVertexBuffer2Adaptor(buffer);
    return code;
}

int32_t IDevice::Reserved(void*, uint32_t, uint32_t, uint32_t)
{
    return -1;
}

int32_t IDevice::DrawParticles2(IVertexBuffer2* buffer, uint32_t firstParticle, uint32_t particleCount,
                                uint32_t flags)
{
    auto* adaptor = dynamic_cast<CVertexBuffer2Adaptor*>(buffer);
    // A null pointer or another kind of buffer cannot be unwrapped and answers -1, so a device
    // with its own IVertexBuffer2 type has to override this method too.
    if (adaptor == nullptr)
        return -1;
    return DrawParticles(adaptor->GetWrapped(), firstParticle, particleCount, flags);
}

} // namespace EmberParticles::EmberGraphics
