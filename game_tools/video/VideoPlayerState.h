#pragma once
// Saved state of a video player, embedded in the saved states of its owners.
// 36 bytes in the file: u8 loop, u8 0, u32 0, u32 0, f32 speed, f64 diffuse
// video time, f64 alpha video time, u8 has diffuse video, u8 has alpha video,
// u32 play state. The reserved fields are written as 0 and skipped on reading.
#include "engine/files/FileBinary.h"

#include <cstdint>

namespace GameTools {

class VideoPlayerState {
public:
    static constexpr uint32_t RecordSize = 36;

    virtual ~VideoPlayerState() = default;
    virtual void Write(VelkorEngine::FileBinary& file);
    // Raises the file's short-read FileError when the record is cut off.
    virtual void Read(VelkorEngine::FileBinary& file);

    bool loop = false;
    float speed = 0.0f;
    double diffuseTime = 0.0;
    double alphaTime = 0.0;
    bool hasDiffuse = false;
    bool hasAlpha = false;
    // 0 never played, 3 playing, 4 paused, 5 stopped.
    int32_t playState = 0;
};

} // namespace GameTools
