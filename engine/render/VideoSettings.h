#pragma once
// The video settings the render system and the texture images read: pointers
// into the configuration's bound storage, so a change made through the
// console is seen at once and a value written here (the clamped anisotropy)
// is what the configuration saves.
#include <cstdint>

namespace VelkorEngine {

struct VideoSettings {
    bool* fullScreen = nullptr;           // v_fullscreen
    bool* vsync = nullptr;                // v_vsync
    float* brightness = nullptr;          // v_brightness
    float* contrast = nullptr;            // v_contrast
    float* gamma = nullptr;               // v_gamma
    bool* useMipMapping = nullptr;        // r_use_mip_mapping
    bool* showOctreeNodes = nullptr;      // r_show_octree_nodes
    bool* showFacesEdges = nullptr;       // r_show_faces_edges
    bool* showFacesNormals = nullptr;     // r_show_faces_normals
    bool* showMipMaps = nullptr;          // r_show_mip_maps
    int32_t* textureAnisotropy = nullptr; // r_texture_anisotropy
    bool* limitFrameRate = nullptr;       // v_limit_frame_rate
};

// Binds to the published configuration. Without one (tools, tests of a
// single part) the pointers go to one process-wide block holding the
// configuration's defaults.
VideoSettings BindVideoSettings();

// The process-wide block used when no configuration exists; tests change
// its values to steer the parts that read them.
struct VideoSettingsBlock {
    bool fullScreen = false;
    bool vsync = true;
    float brightness = 1.0f;
    float contrast = 1.0f;
    float gamma = 1.0f;
    bool useMipMapping = true;
    bool showOctreeNodes = false;
    bool showFacesEdges = false;
    bool showFacesNormals = false;
    bool showMipMaps = false;
    int32_t textureAnisotropy = 1;
    bool limitFrameRate = true;
};
VideoSettingsBlock& DefaultVideoSettings();

} // namespace VelkorEngine
