#include <gmock/gmock.h>

#include <cstdlib>

#include "support/files.hpp"

// Keeps the graphics driver loaded: once it is gone, LeakSanitizer takes what its globals held for leaks.
extern "C" int dlclose(void*) { return 0; }

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);

    // No test may see the user's settings, library or screen.
    const kestrune::test::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);

    return RUN_ALL_TESTS();
}
