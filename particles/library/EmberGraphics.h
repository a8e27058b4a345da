#pragma once
// The seams through which the particle library draws and reads files. The
// program implements the device, texture, vertex-buffer and file interfaces;
// the library never touches a graphics API or the disk directly. Every
// operation answers a 32-bit code, 0 or positive for success.
#include <cstdint>
#include <string>

namespace EmberParticles {

// Byte source of an effect file supplied by the program.
class IEmberFileIO {
public:
    // Returns the number of bytes read (a short read at the end is no error).
    virtual int32_t Read(void* buffer, int32_t size) = 0;
    virtual int32_t Write(const void* buffer, int32_t size) = 0;
    // whence 0 from the start, 1 from the position, 2 from the end; 0 on
    // success, -1 on failure.
    virtual int32_t Seek(int32_t offset, int32_t whence) = 0;
    virtual int32_t Tell() = 0;

protected:
    ~IEmberFileIO() = default;
};

// Failure reported by the library: a message.
class CEmberException {
public:
    explicit CEmberException(std::string text) : message(std::move(text)) {}
    virtual ~CEmberException() = default;
    const std::string& GetMessage() const { return message; }

private:
    std::string message;
};

namespace EmberGraphics {

// Failure of a device operation: a message and the device's code.
class CEmberGraphicsException {
public:
    CEmberGraphicsException(std::string text, int32_t deviceCode) : message(std::move(text)), code(deviceCode) {}
    virtual ~CEmberGraphicsException() = default;
    const std::string& GetMessage() const { return message; }
    int32_t GetCode() const { return code; }

private:
    std::string message;
    int32_t code;
};

class IDeviceObject {
public:
    // Two notifications the library may send to device objects (the second
    // after the device's resources were restored); program objects answer 0.
    virtual int32_t Release() = 0;
    virtual int32_t Restore() = 0;

protected:
    ~IDeviceObject() = default;
};

class ITexture : public IDeviceObject {
public:
    virtual ~ITexture() = default;
    // Adds this texture's share to two memory counters (bytes in use, bytes
    // reserved).
    virtual void AddStats(uint32_t& used, uint32_t& reserved) = 0;
};

class IVertexBuffer : public IDeviceObject {
public:
    virtual int32_t Lock() = 0;
    virtual int32_t Unlock() = 0;
    virtual uint8_t* GetData() = 0;
    virtual ~IVertexBuffer() = default;
};

class IVertexBuffer2 : public IDeviceObject {
public:
    virtual int32_t CopyData(const void* data, uint32_t byteOffset, uint32_t byteCount, bool discard) = 0;
    virtual ~IVertexBuffer2() = default;
};

// An image handed to the device: decoded 32-bit pixels (encoded 0), or the
// image file's bytes with their length in `width` (encoded 1).
class CBitmap {
public:
    CBitmap() = default;
    CBitmap(uint8_t* pixelData, uint32_t w, uint32_t h, uint32_t isEncoded)
        : pixels(pixelData), width(w), height(h), encoded(isEncoded)
    {
    }
    virtual ~CBitmap() = default;

    uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t encoded = 0;
};

// Presents a plain vertex buffer as one that takes copies.
class CVertexBuffer2Adaptor : public IVertexBuffer2 {
public:
    explicit CVertexBuffer2Adaptor(IVertexBuffer* wrapped) : buffer(wrapped) {}
    ~CVertexBuffer2Adaptor() override { delete buffer; }
    CVertexBuffer2Adaptor(const CVertexBuffer2Adaptor&) = delete;
    CVertexBuffer2Adaptor& operator=(const CVertexBuffer2Adaptor&) = delete;

    int32_t Release() override { return buffer->Release(); }
    int32_t Restore() override { return buffer->Restore(); }
    int32_t CopyData(const void* data, uint32_t byteOffset, uint32_t byteCount, bool discard) override;
    IVertexBuffer* GetWrapped() const { return buffer; }

private:
    IVertexBuffer* buffer;
};

// DrawParticles flag: the buffer holds a mesh's triangles (three 24-byte
// vertices a face, `particleCount` faces) placed by the last world transform.
constexpr uint32_t kDrawMeshFlag = 1;

// The drawing device. Codes: 0 or positive success, negative failure.
class IDevice {
public:
    virtual int32_t PrepareDraw(int32_t a, int32_t b) = 0;
    virtual int32_t SetBlendModes(int32_t source, int32_t destination) = 0;
    virtual int32_t CreateVertexBuffer(IVertexBuffer** out, uint32_t vertexCount, uint32_t vertexSize,
                                       uint32_t format, uint32_t flags);
    virtual int32_t CreateVertexBuffer2(IVertexBuffer2** out, uint32_t vertexCount, uint32_t vertexSize,
                                        uint32_t format, uint32_t flags);
    // Reserved; the library never calls it.
    virtual int32_t Reserved(void* a, uint32_t b, uint32_t c, uint32_t d);
    virtual int32_t CreateTexture(ITexture** out, CBitmap* bitmap, uint32_t flags) = 0;
    virtual int32_t CreateBitmap(CBitmap** out, uint8_t* pixels, uint32_t width, uint32_t height,
                                 uint32_t encoded) = 0;
    // A 3x4 transform, row-major (rows of x, y, z with the translation last).
    virtual int32_t SetWorldTransform(const float* matrix3x4) = 0;
    virtual int32_t SetTexture(uint32_t stage, ITexture* texture) = 0;
    virtual int32_t DrawParticles(IVertexBuffer* buffer, uint32_t firstParticle, uint32_t particleCount,
                                  uint32_t flags) = 0;
    virtual int32_t DrawParticles2(IVertexBuffer2* buffer, uint32_t firstParticle, uint32_t particleCount,
                                   uint32_t flags);
    // 0: colours packed alpha, red, green, blue from the top byte down;
    // non-zero: alpha, blue, green, red.
    virtual int32_t GetColorOrder() = 0;
    virtual ~IDevice() = default;
};

} // namespace EmberGraphics
} // namespace EmberParticles
