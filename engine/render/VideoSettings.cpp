/*
 * Fills a record of pointers to live video settings, taking them from the published configuration
 * or, when none exists, from one shared block of defaults.
 */
#include "engine/render/VideoSettings.h"

#include "engine/config/Config.h"

namespace VelkorEngine {

VideoSettingsBlock& DefaultVideoSettings()
{
    // Constructed on the first call and shared from then on, so pointers bound into it outlive the
    // function.
    static VideoSettingsBlock block;
    return block;
}

VideoSettings BindVideoSettings()
{
    VideoSettings s;
    // The source is chosen once per call: a record bound before a configuration is published keeps
    // pointing at the defaults, and one bound to a configuration must not outlive it.
    if (Config* c = Config::instance) {
        s.fullScreen = &c->fullScreen;
        s.vsync = &c->vsync;
        s.brightness = &c->brightness;
        s.contrast = &c->contrast;
        s.gamma = &c->gamma;
        s.useMipMapping = &c->useMipMapping;
        s.showOctreeNodes = &c->showOctreeNodes;
        s.showFacesEdges = &c->showFacesEdges;
        s.showFacesNormals = &c->showFacesNormals;
        s.showMipMaps = &c->showMipMaps;
        s.textureAnisotropy = &c->textureAnisotropy;
        s.limitFrameRate = &c->limitFrameRate;
        return s;
    }
    VideoSettingsBlock& b = DefaultVideoSettings();
    s.fullScreen = &b.fullScreen;
    s.vsync = &b.vsync;
    s.brightness = &b.brightness;
    s.contrast = &b.contrast;
    s.gamma = &b.gamma;
    s.useMipMapping = &b.useMipMapping;
    s.showOctreeNodes = &b.showOctreeNodes;
    s.showFacesEdges = &b.showFacesEdges;
    s.showFacesNormals = &b.showFacesNormals;
    s.showMipMaps = &b.showMipMaps;
    s.textureAnisotropy = &b.textureAnisotropy;
    s.limitFrameRate = &b.limitFrameRate;
    return s;
}

} // namespace VelkorEngine
