// Compiled into every test program: sets the environment the tests expect
// (headless video and audio drivers, where the sources and the build lie,
// the program's reference-picture folder) before any test runs, unless the
// caller already set it. Temporary files and the GL driver's shader cache
// go below the build folder, so a test run writes nothing outside it.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("VELKOR_TEST_SOURCE", VELKOR_TEST_SOURCE_DIR, 0);
        setenv("VELKOR_BUILD_DIR", VELKOR_TEST_BUILD_DIR, 0);
#ifdef VELKOR_GOLDEN_FOLDER
        setenv("VELKOR_GOLDEN_FOLDER", VELKOR_GOLDEN_FOLDER, 1);
#endif
        const std::string scratch = std::string(VELKOR_TEST_BUILD_DIR) + "/test-scratch";
        std::error_code ignored;
        std::filesystem::create_directories(scratch + "/cache", ignored);
        setenv("TMPDIR", scratch.c_str(), 1);
        setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
    }
};

const TestEnvironment environment;

} // namespace
