// Linked into every test program: sets the environment the tests expect
// (headless video and audio drivers, where the sources and the build lie)
// before any test runs, unless the caller already set it.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("VELKOR_TEST_SOURCE", VELKOR_TEST_SOURCE_DIR, 0);
        setenv("VELKOR_BUILD_DIR", VELKOR_TEST_BUILD_DIR, 0);
    }
};

const TestEnvironment environment;

} // namespace
