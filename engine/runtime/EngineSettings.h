#pragma once
// The start-up record of the engine. The game object fills a fresh record and
// creates the engine from it; the engine keeps a copy.
#include <cstdint>
#include <string>

namespace VelkorEngine {

struct EngineSettings {
    std::wstring title;            // window title base and log title
    int32_t version = 0;           // major x 100 + minor
    std::wstring baseFolder;       // folder holding "data" and the pack files
    bool saveConfigOnExit = false; // the configuration is saved at shut-down
    std::wstring configName;       // configuration file name without extension
    bool logEnabled = false;       // the log writes its HTML file
    bool logReopenPerMessage = false;
    std::wstring logFolder;
    std::wstring logName; // empty: the title
    std::wstring configFolder;
    bool usePackFiles = true;
    uint32_t parentWindow = 0;            // host window handle; 0 for a top-level window
    uint32_t iconResource = 0;            // 0: the system's application icon
    bool forceVideoMode = false;          // reset the mode to its default after the configuration is read
    std::string videoMode = "800x600x32"; // width x height x colour depth
    bool forceFullScreen = false;
    bool fullScreenDefault = false;
    bool centreWindow = false;
    int32_t windowX = 0;
    int32_t windowY = 0;
    uint32_t restoreMessage = 0; // message that brings the running copy to the front
};

} // namespace VelkorEngine
